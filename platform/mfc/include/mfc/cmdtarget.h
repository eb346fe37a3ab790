// Command targets and message maps.
//
// A message map is a table of entries, one per handled message, command or notification,
// searched from the class's own map through its base classes' maps. Each entry holds a
// small function (a thunk) made for that very handler, which unpacks the message into
// the handler's parameters and calls it through a typed member pointer, so a handler of
// the wrong signature does not compile. BEGIN_MESSAGE_MAP(theClass, baseClass) opens the
// table (ThisClass names theClass inside it), the ON_ macros add entries and
// END_MESSAGE_MAP closes it.
//
// Commands and notifications reach the maps through OnCmdMsg(nID, nCode, pExtra,
// pHandlerInfo), with the message packed into nCode's high word as the class library
// does it: 0 (WM_COMMAND), WM_NOTIFY, or a reflected message; CN_UPDATE_COMMAND_UI asks a
// command's update handler with a CCmdUI in pExtra.
#pragma once

#include <windows.h>

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

#include "mfc/object.h"

#define afx_msg
#define AFX_MSG_CALL

// Command codes beyond the control notifications.
#define CN_COMMAND 0
#define CN_UPDATE_COMMAND_UI ((UINT)(-1))
// Reflected messages: a parent gives its child control the message as WM_REFLECT_BASE + msg.
#define WM_REFLECT_BASE 0xBC00
// Messages of the class library.
#define WM_QUERYAFXWNDPROC 0x0360
#define WM_SIZEPARENT 0x0361
#define WM_SETMESSAGESTRING 0x0362
#define WM_IDLEUPDATECMDUI 0x0363
#define WM_INITIALUPDATE 0x0364
#define WM_COMMANDHELP 0x0365
#define WM_HELPHITTEST 0x0366
#define WM_EXITHELPMODE 0x0367
#define WM_RECALCPARENT 0x0368
#define WM_SIZECHILD 0x0369
#define WM_KICKIDLE 0x036A
#define WM_QUERYCENTERWND 0x036B
#define WM_DISABLEMODAL 0x036C
#define WM_FLOATSTATUS 0x036D
#define WM_ACTIVATETOPLEVEL 0x036E

KRT_BEGIN_EXPORTS

class CCmdTarget;
class CCmdUI;
class CWnd;
class CMenu;
class CDC;
class CScrollBar;
class CListBox;

// One call of a map entry: the window message, or the command with its extra data; the
// thunk leaves the window procedure's result in `result`.
struct AFX_MSGCALL {
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  UINT nID = 0;     // command or control id
  UINT nCode = 0;   // notification code (WM_CTLCOLOR: the CTLCOLOR_ kind)
  void* pExtra = nullptr;
  LRESULT result = 0;
};

// Runs the entry's handler; FALSE when the handler declined (an _EX handler returning
// FALSE, a reflected colour handler returning no brush), so the search goes on.
typedef BOOL (*AFX_PMSG)(CCmdTarget* pTarget, AFX_MSGCALL& call);

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;   // the message (0xC000: registered, its number at nSig)
  UINT nCode;      // control code or WM_NOTIFY code (16 bits)
  UINT nID;        // control id, or 0 for window messages
  UINT nLastID;    // last id of a range
  UINT_PTR nSig;   // 0 ends the table; registered messages: address of the message number
  AFX_PMSG pfn;
};

struct AFX_MSGMAP {
  const AFX_MSGMAP*(PASCAL* pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

// What OnCmdMsg reports instead of calling the handler when asked (pHandlerInfo).
struct AFX_CMDHANDLERINFO {
  CCmdTarget* pTarget;
  AFX_PMSG pmf;
};

// The extra data of a WM_NOTIFY command.
struct AFX_NOTIFY {
  LRESULT* pResult;
  NMHDR* pNMHDR;
};

// Signature markers of the entries (anything but 0).
enum AfxSig : UINT_PTR {
  AfxSig_end = 0,
  AfxSig_msg,      // window message
  AfxSig_cmd,      // command or control notification
  AfxSig_cmdUI,    // command update
  AfxSig_notify,   // WM_NOTIFY
  AfxSig_reflect,  // reflected message
};

class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)

 public:
  CCmdTarget();
  ~CCmdTarget() override;

  // Searches the message maps for a handler of command nID (see the top of this file).
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

  // The wait cursor, counted: shown while any Begin is not yet ended.
  void BeginWaitCursor();
  void EndWaitCursor();
  void RestoreWaitCursor();

  // The first entry of this object's maps for a window message (registered ones
  // included), or NULL.
  const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT message) const;

 protected:
  static const AFX_MSGMAP* PASCAL GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
};

// Enables, checks and names the user-interface item of one command: a control (m_pOther)
// or a menu item, during the command-update pass.
class CCmdUI {
 public:
  CCmdUI();
  virtual ~CCmdUI() = default;

  UINT m_nID = 0;
  UINT m_nIndex = 0;
  CMenu* m_pMenu = nullptr;
  CMenu* m_pSubMenu = nullptr;
  CMenu* m_pParentMenu = nullptr;
  CWnd* m_pOther = nullptr;
  BOOL m_bEnableChanged = FALSE;
  BOOL m_bContinueRouting = FALSE;
  UINT m_nIndexMax = 0;

  virtual void Enable(BOOL bOn = TRUE);
  virtual void SetCheck(int nCheck = 1);  // 0 unchecked, 1 checked, 2 indeterminate
  virtual void SetRadio(BOOL bOn = TRUE);
  virtual void SetText(LPCTSTR lpszText);
  // Lets the command's update go on to the next target.
  void ContinueRouting() { m_bContinueRouting = TRUE; }

  // Asks pTarget's update handler; without one, and when bDisableIfNoHndler, disables the
  // item unless a command handler exists. Returns whether an update handler ran.
  BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);
};

KRT_END_EXPORTS

// ---- The thunks ----
namespace mfc::detail {

template <class M>
struct MemberTraits;
template <class C, class R, class... A>
struct MemberTraits<R (C::*)(A...)> {
  using Class = C;
  using Result = R;
  template <size_t I>
  using Arg = std::tuple_element_t<I, std::tuple<A...>>;
};
template <class C, class R, class... A>
struct MemberTraits<R (C::*)(A...) const> : MemberTraits<R (C::*)(A...)> {};

template <auto F>
using ClassOf = typename MemberTraits<decltype(F)>::Class;
template <auto F, size_t I>
using ArgOf = typename MemberTraits<decltype(F)>::template Arg<I>;

// Calls handler F of the target's class.
template <auto F, class... A>
decltype(auto) Invoke(CCmdTarget* t, A&&... a) {
  return (static_cast<ClassOf<F>*>(t)->*F)(std::forward<A>(a)...);
}

// void f()
template <auto F>
BOOL Void(CCmdTarget* t, AFX_MSGCALL& c) {
  Invoke<F>(t);
  c.result = 0;
  return TRUE;
}
// BOOL f(): the _EX forms of reflected control notifications.
template <auto F>
BOOL BoolVoid(CCmdTarget* t, AFX_MSGCALL& c) {
  return Invoke<F>(t) ? TRUE : FALSE;
}
// void f(UINT id): command and control ranges.
template <auto F>
BOOL Id(CCmdTarget* t, AFX_MSGCALL& c) {
  Invoke<F>(t, c.nID);
  return TRUE;
}
// BOOL f(UINT id): ON_COMMAND_EX.
template <auto F>
BOOL BoolId(CCmdTarget* t, AFX_MSGCALL& c) {
  return Invoke<F>(t, c.nID) ? TRUE : FALSE;
}
// void f(CCmdUI*): the update handler runs unless it lets routing go on.
template <auto F>
BOOL CmdUI(CCmdTarget* t, AFX_MSGCALL& c) {
  auto* ui = static_cast<CCmdUI*>(c.pExtra);
  if (!ui) return FALSE;
  ui->m_bContinueRouting = FALSE;
  Invoke<F>(t, ui);
  BOOL handled = !ui->m_bContinueRouting;
  ui->m_bContinueRouting = FALSE;
  return handled;
}
// void f(NMHDR*, LRESULT*)
template <auto F>
BOOL Notify(CCmdTarget* t, AFX_MSGCALL& c) {
  auto* n = static_cast<AFX_NOTIFY*>(c.pExtra);
  if (!n) return FALSE;
  Invoke<F>(t, n->pNMHDR, n->pResult);
  return TRUE;
}
// BOOL f(NMHDR*, LRESULT*): ON_NOTIFY_REFLECT_EX.
template <auto F>
BOOL BoolNotify(CCmdTarget* t, AFX_MSGCALL& c) {
  auto* n = static_cast<AFX_NOTIFY*>(c.pExtra);
  if (!n) return FALSE;
  return Invoke<F>(t, n->pNMHDR, n->pResult) ? TRUE : FALSE;
}
// void f(UINT id, NMHDR*, LRESULT*)
template <auto F>
BOOL NotifyRange(CCmdTarget* t, AFX_MSGCALL& c) {
  auto* n = static_cast<AFX_NOTIFY*>(c.pExtra);
  if (!n) return FALSE;
  Invoke<F>(t, c.nID, n->pNMHDR, n->pResult);
  return TRUE;
}
// BOOL f(UINT id, NMHDR*, LRESULT*): ON_NOTIFY_EX.
template <auto F>
BOOL BoolNotifyId(CCmdTarget* t, AFX_MSGCALL& c) {
  auto* n = static_cast<AFX_NOTIFY*>(c.pExtra);
  if (!n) return FALSE;
  return Invoke<F>(t, c.nID, n->pNMHDR, n->pResult) ? TRUE : FALSE;
}
// LRESULT f(WPARAM, LPARAM): ON_MESSAGE and ON_REGISTERED_MESSAGE.
template <auto F>
BOOL Message(CCmdTarget* t, AFX_MSGCALL& c) {
  c.result = static_cast<LRESULT>(Invoke<F>(t, c.wParam, c.lParam));
  return TRUE;
}
// void f(WPARAM, LPARAM): thread messages.
template <auto F>
BOOL ThreadMessage(CCmdTarget* t, AFX_MSGCALL& c) {
  Invoke<F>(t, c.wParam, c.lParam);
  return TRUE;
}

}  // namespace mfc::detail

// ---- Tables ----

#define DECLARE_MESSAGE_MAP()                                  \
 protected:                                                    \
  static const AFX_MSGMAP* PASCAL GetThisMessageMap();         \
  static const AFX_MSGMAP* PASCAL _GetBaseMessageMap();        \
  virtual const AFX_MSGMAP* GetMessageMap() const override;    \
                                                               \
 private:

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                        \
  const AFX_MSGMAP* PASCAL theClass::_GetBaseMessageMap() { return baseClass::GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }                 \
  const AFX_MSGMAP* PASCAL theClass::GetThisMessageMap() {                                           \
    using ThisClass [[maybe_unused]] = theClass;                                                     \
    using TheBaseClass [[maybe_unused]] = baseClass;                                                 \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                                  \
  {0, 0, 0, 0, AfxSig_end, nullptr}                                                        \
  }                                                                                        \
  ;                                                                                        \
  static const AFX_MSGMAP messageMap = {&ThisClass::_GetBaseMessageMap, &_messageEntries[0]};   \
  return &messageMap;                                                                      \
  }

#define AFX_MSG_ENTRY(msg, code, id, last, sig, thunk) {UINT(msg), UINT(WORD(code)), UINT(id), UINT(last), sig, thunk},

// ---- Commands ----
#define ON_COMMAND(id, memberFxn) \
  AFX_MSG_ENTRY(WM_COMMAND, CN_COMMAND, id, id, AfxSig_cmd, (&::mfc::detail::Void<&ThisClass::memberFxn>))
#define ON_COMMAND_EX(id, memberFxn) \
  AFX_MSG_ENTRY(WM_COMMAND, CN_COMMAND, id, id, AfxSig_cmd, (&::mfc::detail::BoolId<&ThisClass::memberFxn>))
#define ON_COMMAND_RANGE(id, idLast, memberFxn) \
  AFX_MSG_ENTRY(WM_COMMAND, CN_COMMAND, id, idLast, AfxSig_cmd, (&::mfc::detail::Id<&ThisClass::memberFxn>))
#define ON_COMMAND_EX_RANGE(id, idLast, memberFxn) \
  AFX_MSG_ENTRY(WM_COMMAND, CN_COMMAND, id, idLast, AfxSig_cmd, (&::mfc::detail::BoolId<&ThisClass::memberFxn>))
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                        \
  AFX_MSG_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, id, id, AfxSig_cmdUI, \
                (&::mfc::detail::CmdUI<&ThisClass::memberFxn>))
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                               \
  AFX_MSG_ENTRY(WM_COMMAND, CN_UPDATE_COMMAND_UI, id, idLast, AfxSig_cmdUI, \
                (&::mfc::detail::CmdUI<&ThisClass::memberFxn>))

// ---- Control notifications (WM_COMMAND from a control) ----
#define ON_CONTROL(wNotifyCode, id, memberFxn) \
  AFX_MSG_ENTRY(WM_COMMAND, wNotifyCode, id, id, AfxSig_cmd, (&::mfc::detail::Void<&ThisClass::memberFxn>))
#define ON_CONTROL_RANGE(wNotifyCode, id, idLast, memberFxn) \
  AFX_MSG_ENTRY(WM_COMMAND, wNotifyCode, id, idLast, AfxSig_cmd, (&::mfc::detail::Id<&ThisClass::memberFxn>))

#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(BN_SETFOCUS, id, memberFxn)
#define ON_BN_KILLFOCUS(id, memberFxn) ON_CONTROL(BN_KILLFOCUS, id, memberFxn)
#define ON_BN_PAINT(id, memberFxn) ON_CONTROL(BN_PAINT, id, memberFxn)
#define ON_BN_HILITE(id, memberFxn) ON_CONTROL(BN_HILITE, id, memberFxn)
#define ON_BN_UNHILITE(id, memberFxn) ON_CONTROL(BN_UNHILITE, id, memberFxn)
#define ON_BN_DISABLE(id, memberFxn) ON_CONTROL(BN_DISABLE, id, memberFxn)
#define ON_BN_PUSHED(id, memberFxn) ON_CONTROL(BN_PUSHED, id, memberFxn)
#define ON_BN_UNPUSHED(id, memberFxn) ON_CONTROL(BN_UNPUSHED, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_ERRSPACE(id, memberFxn) ON_CONTROL(EN_ERRSPACE, id, memberFxn)
#define ON_EN_MAXTEXT(id, memberFxn) ON_CONTROL(EN_MAXTEXT, id, memberFxn)
#define ON_EN_HSCROLL(id, memberFxn) ON_CONTROL(EN_HSCROLL, id, memberFxn)
#define ON_EN_VSCROLL(id, memberFxn) ON_CONTROL(EN_VSCROLL, id, memberFxn)
#define ON_LBN_ERRSPACE(id, memberFxn) ON_CONTROL(LBN_ERRSPACE, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_LBN_SELCANCEL(id, memberFxn) ON_CONTROL(LBN_SELCANCEL, id, memberFxn)
#define ON_LBN_SETFOCUS(id, memberFxn) ON_CONTROL(LBN_SETFOCUS, id, memberFxn)
#define ON_LBN_KILLFOCUS(id, memberFxn) ON_CONTROL(LBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_ERRSPACE(id, memberFxn) ON_CONTROL(CBN_ERRSPACE, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_DBLCLK(id, memberFxn) ON_CONTROL(CBN_DBLCLK, id, memberFxn)
#define ON_CBN_SETFOCUS(id, memberFxn) ON_CONTROL(CBN_SETFOCUS, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_EDITUPDATE(id, memberFxn) ON_CONTROL(CBN_EDITUPDATE, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_CBN_SELENDCANCEL(id, memberFxn) ON_CONTROL(CBN_SELENDCANCEL, id, memberFxn)
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)
#define ON_STN_DBLCLK(id, memberFxn) ON_CONTROL(STN_DBLCLK, id, memberFxn)
#define ON_STN_ENABLE(id, memberFxn) ON_CONTROL(STN_ENABLE, id, memberFxn)
#define ON_STN_DISABLE(id, memberFxn) ON_CONTROL(STN_DISABLE, id, memberFxn)

// ---- WM_NOTIFY ----
#define ON_NOTIFY(wNotifyCode, id, memberFxn) \
  AFX_MSG_ENTRY(WM_NOTIFY, wNotifyCode, id, id, AfxSig_notify, (&::mfc::detail::Notify<&ThisClass::memberFxn>))
#define ON_NOTIFY_RANGE(wNotifyCode, id, idLast, memberFxn) \
  AFX_MSG_ENTRY(WM_NOTIFY, wNotifyCode, id, idLast, AfxSig_notify,  \
                (&::mfc::detail::NotifyRange<&ThisClass::memberFxn>))
#define ON_NOTIFY_EX(wNotifyCode, id, memberFxn) \
  AFX_MSG_ENTRY(WM_NOTIFY, wNotifyCode, id, id, AfxSig_notify, (&::mfc::detail::BoolNotifyId<&ThisClass::memberFxn>))
#define ON_NOTIFY_EX_RANGE(wNotifyCode, id, idLast, memberFxn) \
  AFX_MSG_ENTRY(WM_NOTIFY, wNotifyCode, id, idLast, AfxSig_notify,     \
                (&::mfc::detail::BoolNotifyId<&ThisClass::memberFxn>))

// ---- Reflected to the control itself ----
#define ON_CONTROL_REFLECT(wNotifyCode, memberFxn)                                        \
  AFX_MSG_ENTRY(WM_COMMAND + WM_REFLECT_BASE, wNotifyCode, 0, 0, AfxSig_reflect, \
                (&::mfc::detail::Void<&ThisClass::memberFxn>))
#define ON_CONTROL_REFLECT_EX(wNotifyCode, memberFxn)                                     \
  AFX_MSG_ENTRY(WM_COMMAND + WM_REFLECT_BASE, wNotifyCode, 0, 0, AfxSig_reflect, \
                (&::mfc::detail::BoolVoid<&ThisClass::memberFxn>))
#define ON_NOTIFY_REFLECT(wNotifyCode, memberFxn)                                        \
  AFX_MSG_ENTRY(WM_NOTIFY + WM_REFLECT_BASE, wNotifyCode, 0, 0, AfxSig_reflect, \
                (&::mfc::detail::Notify<&ThisClass::memberFxn>))
#define ON_NOTIFY_REFLECT_EX(wNotifyCode, memberFxn)                                     \
  AFX_MSG_ENTRY(WM_NOTIFY + WM_REFLECT_BASE, wNotifyCode, 0, 0, AfxSig_reflect, \
                (&::mfc::detail::BoolNotify<&ThisClass::memberFxn>))
#define ON_UPDATE_COMMAND_UI_REFLECT(memberFxn)                                                    \
  AFX_MSG_ENTRY(WM_COMMAND + WM_REFLECT_BASE, CN_UPDATE_COMMAND_UI, 0, 0, AfxSig_cmdUI, \
                (&::mfc::detail::CmdUI<&ThisClass::memberFxn>))

// ---- User and registered messages ----
#define ON_MESSAGE(message, memberFxn) \
  AFX_MSG_ENTRY(message, 0, 0, 0, AfxSig_msg, (&::mfc::detail::Message<&ThisClass::memberFxn>))
#define ON_MESSAGE_VOID(message, memberFxn) \
  AFX_MSG_ENTRY(message, 0, 0, 0, AfxSig_msg, (&::mfc::detail::Void<&ThisClass::memberFxn>))
// nMessageVariable: a UINT that holds what RegisterWindowMessage returned.
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn)                                        \
  {0xC000, 0, 0, 0, reinterpret_cast<UINT_PTR>(static_cast<const UINT*>(&nMessageVariable)), \
   (&::mfc::detail::Message<&ThisClass::memberFxn>)},
#define ON_THREAD_MESSAGE(message, memberFxn) \
  AFX_MSG_ENTRY(message, 0, 0, 0, AfxSig_msg, (&::mfc::detail::ThreadMessage<&ThisClass::memberFxn>))
#define ON_REGISTERED_THREAD_MESSAGE(nMessageVariable, memberFxn)                                 \
  {0xC000, 0, 0, 0, reinterpret_cast<UINT_PTR>(static_cast<const UINT*>(&nMessageVariable)), \
   (&::mfc::detail::ThreadMessage<&ThisClass::memberFxn>)},
