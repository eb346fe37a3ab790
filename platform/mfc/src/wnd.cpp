// CWnd: handle maps, the window procedure, creation, routing and the window wrappers.
#include "mfc/wnd.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "mfc/app.h"
#include "mfc/ctrls.h"
#include "mfc/dc.h"
#include "mfc/dialog.h"
#include "mfc/wndmsg.h"
#include "user/hook.h"

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

// ---------------------------------------------------------------- handle maps

struct CWndMaps {
  // What the shared map holds for an attached window: its object, and the module state that was
  // current at Attach. AfxWndProc makes that state current again while it dispatches.
  struct Permanent {
    CWnd* wnd;
    AFX_MODULE_STATE* state;
  };

  static std::mutex& Mutex() {
    static std::mutex m;
    return m;
  }
  static std::unordered_map<HWND, Permanent>& Map() {
    static auto* m = new std::unordered_map<HWND, Permanent>;  // outlives static destructors
    return *m;
  }

  // The calling thread's temporary objects, per module state.
  struct Temps {
    // The module state is part of the key, so one window can have a separate temporary object for
    // each module that asks on this thread.
    std::map<std::pair<AFX_MODULE_STATE*, HWND>, CWnd*> wnds;
    ~Temps() { Clear(); }
    void Clear() {
      // The map is emptied before the first delete, so a lookup made while the objects are being
      // destroyed can't return one that is already gone.
      auto all = std::move(wnds);
      wnds.clear();
      for (auto& [key, w] : all) {
        // A temporary object doesn't own its window. With the handle cleared, the destructor has
        // no window to destroy.
        w->m_hWnd = nullptr;
        delete w;
      }
    }
  };
  static Temps& ThreadTemps() {
    thread_local Temps temps;
    return temps;
  }

  // Copies the entry out under the lock and lets go of it before returning. Handlers can then
  // attach and detach windows freely; the mutex isn't recursive and would deadlock if it were held
  // during dispatch.
  static bool Lookup(HWND h, Permanent* out) {
    std::lock_guard<std::mutex> g(Mutex());
    auto it = Map().find(h);
    if (it == Map().end()) return false;
    *out = it->second;
    return true;
  }

  // After WM_NCDESTROY: the previous procedure back, the object detached, then its
  // PostNcDestroy (which may delete it).
  static void FinishDestroy(HWND h) {
    Permanent p;
    // Both OnNcDestroy and AfxCallWndProc come here for the same window. The first call removes
    // the map entry, so the second ends at this test and doesn't touch an object that may be
    // deleted.
    if (!Lookup(h, &p) || !p.wnd) return;
    CWnd* w = p.wnd;
    // The old procedure goes back only while AfxWndProc is still the installed one. If other code
    // has subclassed the window since, its procedure stays in place.
    if (w->m_pfnSuper && reinterpret_cast<WNDPROC>(GetWindowLongPtrA(h, GWLP_WNDPROC)) == &AfxWndProc)
      SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(w->m_pfnSuper));
    // Detaching comes first because PostNcDestroy may delete the object, and the destructor would
    // otherwise find a handle and try to destroy the window again. Nothing may use w after
    // PostNcDestroy.
    w->Detach();
    w->PostNcDestroy();
  }
};

namespace {

// The message this thread is dispatching now. Default() and the reflection functions replay it
// from here instead of taking it as parameters.
thread_local MSG t_lastSent{};
thread_local HWND t_lockoutNotify = nullptr;  // the window whose UpdateData is running
// The object waiting for its window between AfxHookWindowCreate and the hook's first
// HCBT_CREATEWND; null once the hook has taken it.
thread_local CWnd* t_pWndInit = nullptr;
thread_local HHOOK t_createHook = nullptr;
thread_local int t_createHookDepth = 0;

bool IsKeyOrMouse(UINT m) {
  return (m >= WM_KEYFIRST && m <= WM_KEYLAST) || (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST);
}

// ::GetParent returns an owner just for popup windows, so for a window without WS_CHILD the owner
// is asked for directly.
HWND ParentOrOwner(HWND h) {
  if (GetWindowLongA(h, GWL_STYLE) & WS_CHILD) return ::GetParent(h);
  return ::GetWindow(h, GW_OWNER);
}

// Runs inside CreateWindowEx before the window gets WM_NCCREATE, so the object is attached in time
// to see its creation messages.
LRESULT CALLBACK CreateHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND && t_pWndInit) {
    CWnd* w = t_pWndInit;
    // Cleared before anything else happens, so that further windows created during this creation
    // aren't attached to the same object.
    t_pWndInit = nullptr;
    HWND h = reinterpret_cast<HWND>(wParam);
    if (w->Attach(h)) {
      w->PreSubclassWindow();
      auto old = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
      // Keeping AfxWndProc as its own predecessor would make DefWindowProc call back into it
      // without end.
      if (old != &AfxWndProc) w->m_pfnSuper = old;
    }
  }
  return CallNextHookEx(t_createHook, code, wParam, lParam);
}

// A command UI that only records whether the command is enabled.
class CTestCmdUI : public CCmdUI {
 public:
  // Starts as enabled, so a command that has no update handler counts as available.
  BOOL m_bEnabled = TRUE;
  void Enable(BOOL bOn) override {
    m_bEnabled = bOn;
    m_bEnableChanged = TRUE;
  }
  void SetCheck(int) override {}
  void SetRadio(BOOL) override {}
  void SetText(LPCTSTR) override {}
};

// Packs the device context, the control and its colour type behind a single lParam. It lives on
// the stack of ReflectChildNotify and is valid just for that synchronous call.
struct AFX_CTLCOLOR {
  HWND hWnd;
  HDC hDC;
  UINT nCtlType;
};

}  // namespace

CWnd::CWnd() = default;

CWnd::~CWnd() {
  // The map has to name this very object before the window is destroyed, so an object that merely
  // borrows a handle leaves the window alone. By this point the derived parts are gone, and
  // messages sent during the destroy reach CWnd's own virtual functions.
  if (m_hWnd && !m_bTemporary) {
    CWndMaps::Permanent p;
    if (CWndMaps::Lookup(m_hWnd, &p) && p.wnd == this) {
      // Still attached: the window goes with its object.
      ::DestroyWindow(m_hWnd);
      // Normally FinishDestroy has cleared the handle by now. If the destroy failed, for instance
      // from a thread that doesn't own the window, this removes the entry that would point to a
      // dead object.
      if (m_hWnd) Detach();
    }
  }
}

// A compiler may assume that this is never null and drop the test. Passing the pointer through an
// empty asm statement hides its origin from the optimiser.
HWND CWnd::GetSafeHwnd() const {
  const CWnd* self = this;
  asm("" : "+r"(self));  // a null object is allowed here; keep the test
  return self ? self->m_hWnd : nullptr;
}

CWnd* PASCAL CWnd::FromHandlePermanent(HWND hWnd) {
  CWndMaps::Permanent p;
  if (!hWnd || !CWndMaps::Lookup(hWnd, &p)) return nullptr;
  // An object attached under another module state is reported as unknown, so FromHandle gives the
  // current module a temporary object of its own for that window.
  return p.state == AfxGetModuleState() ? p.wnd : nullptr;
}

// Prefers the attached object, then this thread's existing temporary one, and creates a new one
// last. Repeated calls return the same pointer until DeleteTempMap runs, so a caller must not keep
// the result beyond that.
CWnd* PASCAL CWnd::FromHandle(HWND hWnd) {
  if (!hWnd) return nullptr;
  if (CWnd* w = FromHandlePermanent(hWnd)) return w;
  auto& temps = CWndMaps::ThreadTemps();
  auto key = std::make_pair(AfxGetModuleState(), hWnd);
  auto it = temps.wnds.find(key);
  if (it != temps.wnds.end()) return it->second;
  CWnd* w = new CWnd;
  w->m_hWnd = hWnd;
  // Marks the object as a borrower: the destructor then leaves the window alone and Detach leaves
  // the shared map alone.
  w->m_bTemporary = true;
  w->m_pModuleState = key.first;
  temps.wnds.emplace(key, w);
  return w;
}

// Frees the calling thread's temporary objects for every module state, not just the current one.
void PASCAL CWnd::DeleteTempMap() { CWndMaps::ThreadTemps().Clear(); }

BOOL CWnd::Attach(HWND hWndNew) {
  if (!hWndNew || m_hWnd || !::IsWindow(hWndNew)) return FALSE;
  AFX_MODULE_STATE* state = AfxGetModuleState();
  {
    std::lock_guard<std::mutex> g(CWndMaps::Mutex());
    // emplace doesn't replace an existing entry, so a window that already has an object refuses a
    // second one, even from another module.
    if (!CWndMaps::Map().emplace(hWndNew, CWndMaps::Permanent{this, state}).second) return FALSE;
  }
  m_hWnd = hWndNew;
  m_pModuleState = state;
  return TRUE;
}

// Gives up the handle but leaves the window procedure as it is; UnsubclassWindow is the call that
// also restores that. The entry is erased only if it names this object.
HWND CWnd::Detach() {
  HWND h = m_hWnd;
  if (h && !m_bTemporary) {
    std::lock_guard<std::mutex> g(CWndMaps::Mutex());
    auto it = CWndMaps::Map().find(h);
    if (it != CWndMaps::Map().end() && it->second.wnd == this) CWndMaps::Map().erase(it);
  }
  m_hWnd = nullptr;
  return h;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
  // Attaching comes before the procedure is swapped. AfxWndProc sends messages of a window it
  // can't find to DefWindowProcA, which would bypass the control's original procedure.
  if (!Attach(hWnd)) return FALSE;
  PreSubclassWindow();
  auto old = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
  if (old != &AfxWndProc) m_pfnSuper = old;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
  if (!pParent || !pParent->m_hWnd) return FALSE;
  HWND h = ::GetDlgItem(pParent->m_hWnd, int(nID));
  return h ? SubclassWindow(h) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
  if (!m_hWnd) return nullptr;
  // Restored while still attached, for the same reason: once the map entry is gone, AfxWndProc
  // could no longer reach the original procedure.
  if (m_pfnSuper) SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  return Detach();
}

WNDPROC* CWnd::GetSuperWndProcAddr() { return &m_pfnSuper; }

// ---------------------------------------------------------------- the window procedure

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  CWndMaps::Permanent p;
  // Reached when the procedure is still installed but the object has been detached.
  if (!CWndMaps::Lookup(hWnd, &p)) return ::DefWindowProcA(hWnd, nMsg, wParam, lParam);
  if (nMsg == WM_QUERYAFXWNDPROC) return 1;
  // Holds the window's module state as the current one until this function returns.
  // FromHandlePermanent compares against it, so without this the handlers could fail to find their
  // own module's windows.
  AFX_MAINTAIN_STATE2 state(p.state);
  return AfxCallWndProc(p.wnd, hWnd, nMsg, wParam, lParam);
}

LRESULT AFXAPI AfxCallWndProc(CWnd* pWnd, HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  // Sends nest: a handler may send another message before it calls Default(). Saving here and
  // restoring at the end gives the outer handler its own message back.
  MSG saved = t_lastSent;
  t_lastSent = MSG{hWnd, nMsg, wParam, lParam, DWORD(GetMessageTime()), {}};
  // The object may be deleted during this call, so the code after it works with the handle alone.
  LRESULT result = pWnd->WindowProc(nMsg, wParam, lParam);
  // Whatever the handlers did, an object never outlives its window attached.
  if (nMsg == WM_NCDESTROY) CWndMaps::FinishDestroy(hWnd);
  t_lastSent = saved;
  return result;
}

INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM) {
  // FALSE leaves a message to the dialog manager. For WM_INITDIALOG, the TRUE returned when no
  // CDialog is attached lets the manager set the initial focus.
  if (message != WM_INITDIALOG) return FALSE;
  CDialog* dlg = DYNAMIC_DOWNCAST(CDialog, CWnd::FromHandlePermanent(hWnd));
  return dlg ? dlg->OnInitDialog() : TRUE;
}

void AFXAPI AfxHookWindowCreate(CWnd* pWnd) {
  // One hook per thread serves nested creations; the depth counter decides when it is removed.
  // Each call needs a matching AfxUnhookWindowCreate, and an earlier object must already have been
  // taken, because the slot holds just one.
  if (!t_createHook) t_createHook = SetWindowsHookExA(WH_CBT, &CreateHook, nullptr, GetCurrentThreadId());
  ++t_createHookDepth;
  t_pWndInit = pWnd;
}

BOOL AFXAPI AfxUnhookWindowCreate() {
  // The hook clears the slot when it takes the object, so null here means that a window was seen.
  // This has to be read before the slot is reset.
  BOOL fired = t_pWndInit == nullptr;
  t_pWndInit = nullptr;
  if (--t_createHookDepth <= 0) {
    t_createHookDepth = 0;
    if (t_createHook) UnhookWindowsHookEx(t_createHook);
    t_createHook = nullptr;
  }
  return fired;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A subclassed window continues with the procedure it had before; any other gets the system
  // default.
  if (m_pfnSuper) return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

// Replays the message as it arrived, so changes a handler made to its own parameters have no
// effect on the default processing.
LRESULT CWnd::Default() { return DefWindowProc(t_lastSent.message, t_lastSent.wParam, t_lastSent.lParam); }

// Points at the thread's slot, whose content changes with the next dispatched message; copy it to
// keep it.
const MSG* PASCAL CWnd::GetCurrentMessage() { return &t_lastSent; }

// FALSE means unhandled and makes WindowProc run the default processing. Commands and
// notifications have their own routes; the rest goes through the message map.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  LRESULT result = 0;
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam)) return FALSE;
    if (pResult) *pResult = 1;
    return TRUE;
  }
  if (message == WM_NOTIFY) {
    auto* nmhdr = reinterpret_cast<NMHDR*>(lParam);
    if (!nmhdr || !OnNotify(wParam, lParam, &result)) return FALSE;
    if (pResult) *pResult = result;
    return TRUE;
  }
  AFX_MSGCALL call;
  call.message = message;
  call.wParam = wParam;
  call.lParam = lParam;
  UINT lookup = message;
  // The seven colour messages share one WM_CTLCOLOR map entry, and the offset tells the handler
  // which kind it was. WM_CTLCOLORMSGBOX gives 0, WM_CTLCOLOREDIT 1 and WM_CTLCOLORSTATIC 6.
  if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
    lookup = WM_CTLCOLOR;
    call.nCode = message - WM_CTLCOLORMSGBOX;
  } else if (message == WM_REFLECT_BASE + WM_CTLCOLOR) {
    // The reflected form arrives as a pointer to the packed structure and is spread out again, so
    // its handler sees the same layout as a direct colour message.
    auto* cc = reinterpret_cast<AFX_CTLCOLOR*>(lParam);
    call.wParam = reinterpret_cast<WPARAM>(cc->hDC);
    call.lParam = reinterpret_cast<LPARAM>(cc->hWnd);
    call.nCode = cc->nCtlType;
  }
  const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(lookup);
  // An entry may also decline by returning false, and the message then gets default processing as
  // if no entry existed.
  if (!entry || !entry->pfn(this, call)) return FALSE;
  if (pResult) *pResult = call.result;
  return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT nID = LOWORD(wParam);
  auto hWndCtrl = reinterpret_cast<HWND>(lParam);
  int nCode = HIWORD(wParam);
  if (!hWndCtrl) {
    // A menu item or accelerator: nothing happens for a command that is disabled now.
    if (nID == 0) return FALSE;
    // Runs the update handlers along the same route as the command itself, so the test agrees with
    // what the menu would show at this moment.
    CTestCmdUI state;
    state.m_nID = nID;
    OnCmdMsg(nID, int(CN_UPDATE_COMMAND_UI), &state, nullptr);
    // TRUE swallows the disabled command, so it doesn't reach the default processing either.
    if (!state.m_bEnabled) return TRUE;
    // The high word is 0 for a menu and 1 for an accelerator; both become the same code, so one
    // handler serves the two.
    nCode = CN_COMMAND;
  } else {
    if (t_lockoutNotify == m_hWnd) return TRUE;  // during UpdateData
    if (ReflectLastMsg(hWndCtrl)) return TRUE;   // the control took its own notification
    if (nID == 0) return FALSE;
  }
  return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
  auto* nmhdr = reinterpret_cast<NMHDR*>(lParam);
  HWND hWndCtrl = nmhdr->hwndFrom;
  UINT nID = hWndCtrl ? UINT(::GetDlgCtrlID(hWndCtrl)) : 0;
  // Falls back to the id in the header when the sender has no window or its control id is 0.
  if (!nID) nID = UINT(nmhdr->idFrom);
  if (t_lockoutNotify == m_hWnd) return TRUE;
  if (ReflectLastMsg(hWndCtrl, pResult)) return TRUE;
  AFX_NOTIFY notify{pResult, nmhdr};
  // The low word carries the notification code and the high word the message, which keeps these
  // codes apart from WM_COMMAND ones. NM_CLICK is -2, so its low word is 0xFFFE.
  return OnCmdMsg(nID, MAKELONG(nmhdr->code, WM_NOTIFY), &notify, nullptr);
}

// Offers the message the parent is handling to the child's own object first. A child without an
// attached object in this module yields FALSE, and the parent carries on itself.
BOOL PASCAL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult) {
  CWnd* child = FromHandlePermanent(hWndChild);
  return child ? child->SendChildNotifyLastMsg(pResult) : FALSE;
}

BOOL CWnd::SendChildNotifyLastMsg(LRESULT* pResult) {
  // Works from the thread's current message, so it makes sense just while the parent is handling
  // the message to be reflected.
  const MSG m = t_lastSent;
  return OnChildNotify(m.message, m.wParam, m.lParam, pResult);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return ReflectChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  switch (message) {
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_PARENTNOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_COMPAREITEM:
      // Adding the base keeps a reflected message apart from one sent to the control directly.
      // Without it, a scroll bar's handler couldn't tell its own notification from a scroll
      // message of its own.
      return CWnd::OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, pResult);
    case WM_COMMAND: {
      int code = HIWORD(wParam);
      // Id 0 is used because a control handles its own notification whatever id its parent gave
      // it. The class-qualified call goes straight to the message map and skips overrides of
      // OnCmdMsg.
      if (!CCmdTarget::OnCmdMsg(0, MAKELONG(code, WM_REFLECT_BASE + WM_COMMAND), nullptr, nullptr)) return FALSE;
      if (pResult) *pResult = 1;
      return TRUE;
    }
    case WM_NOTIFY: {
      auto* nmhdr = reinterpret_cast<NMHDR*>(lParam);
      // A stand-by target for the result, since callers of ReflectLastMsg may pass no result
      // pointer.
      LRESULT ignored = 0;
      AFX_NOTIFY notify{pResult ? pResult : &ignored, nmhdr};
      return CCmdTarget::OnCmdMsg(0, MAKELONG(nmhdr->code, WM_REFLECT_BASE + WM_NOTIFY), &notify, nullptr);
    }
    default:
      if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        AFX_CTLCOLOR cc{reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam), message - WM_CTLCOLORMSGBOX};
        return CWnd::OnWndMsg(WM_REFLECT_BASE + WM_CTLCOLOR, 0, reinterpret_cast<LPARAM>(&cc), pResult);
      }
      return FALSE;
  }
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL PASCAL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg) {
  // Works outwards from the window the message is for, so the innermost object gets the first
  // chance. The stop window is still asked before the walk ends, and a message without a window
  // ends it at once.
  for (HWND h = pMsg->hwnd; h; h = ::GetParent(h)) {
    if (CWnd* w = FromHandlePermanent(h))
      if (w->PreTranslateMessage(pMsg)) return TRUE;
    if (h == hWndStop) break;
  }
  return FALSE;
}

// Other messages are kept away from ::IsDialogMessageA, which concerns itself with dialog
// navigation.
BOOL CWnd::PreTranslateInput(LPMSG lpMsg) { return IsKeyOrMouse(lpMsg->message) ? IsDialogMessage(lpMsg) : FALSE; }

BOOL CWnd::IsDialogMessage(LPMSG lpMsg) { return ::IsDialogMessageA(m_hWnd, lpMsg); }

// ---------------------------------------------------------------- creation

namespace {
LPCSTR DefaultClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSA wc{};
    // CS_GLOBALCLASS makes the class available to other modules of the process, whose instance
    // handles differ from the one it is registered with.
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS;
    // The class itself needs no special procedure, because the creation hook puts AfxWndProc over
    // this one for each object.
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = w32::ThisModule();
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = AFX_WND;
    RegisterClassA(&wc);
  });
  return AFX_WND;
}
}  // namespace

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs) {
  // Fills in a class just when the caller gave none. An override that returns FALSE cancels the
  // creation.
  if (!cs.lpszClass) cs.lpszClass = DefaultClass();
  return TRUE;
}

void CWnd::PreSubclassWindow() {}
void CWnd::PostNcDestroy() {}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, CCreateContext* pContext) {
  // WS_CHILD is forced, and for a child window the menu argument carries the control id. The
  // rectangle's right and bottom edges become a width and a height.
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), pContext);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam) {
  return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), lpParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
  if (m_hWnd) return FALSE;  // one window per object
  // CREATESTRUCT lists height before width and y before x, so the order here differs from the
  // parameters. The creation below reads its values back from cs, which lets PreCreateWindow
  // change them.
  CREATESTRUCT cs{lpParam,  AfxGetInstanceHandle(), nIDorHMenu, hWndParent, nHeight, nWidth, y, x, LONG(dwStyle),
                  lpszWindowName, lpszClassName, dwExStyle};
  if (!PreCreateWindow(cs)) {
    // A refused creation still gets the final call, so an object that deletes itself in
    // PostNcDestroy isn't leaked. Members must not be used after it.
    PostNcDestroy();
    return FALSE;
  }
  // If the window is attached and then destroyed during its own creation, FinishDestroy has
  // already made the final call; the hook's answer below prevents a second one.
  AfxHookWindowCreate(this);
  HWND h = ::CreateWindowExA(cs.dwExStyle, cs.lpszClass, cs.lpszName, DWORD(cs.style), cs.x, cs.y, cs.cx, cs.cy,
                             cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
  // The hook never saw a window: the object gets its end call all the same.
  if (!AfxUnhookWindowCreate()) PostNcDestroy();
  // Uses the local handle, since the object may have deleted itself by now.
  return h != nullptr;
}

BOOL CWnd::DestroyWindow() {
  HWND h = m_hWnd;
  if (!h) return FALSE;
  CWndMaps::Permanent p;
  // Has to be worked out before the destroy, because an attached object may be deleted inside it
  // and its members can't be read afterwards.
  bool attached = CWndMaps::Lookup(h, &p) && p.wnd == this;
  BOOL ok = ::DestroyWindow(h);
  // An attached object is detached (and may be gone) by now; a temporary one lets go.
  if (!attached) m_hWnd = nullptr;
  return ok;
}

// ---------------------------------------------------------------- data exchange

void CWnd::DoDataExchange(CDataExchange*) {}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate);
  HWND previous = t_lockoutNotify;
  // While this is set, OnCommand and OnNotify swallow this window's control notifications. Filling
  // an edit control would otherwise fire its change handler in the middle of the exchange.
  t_lockoutNotify = m_hWnd;
  BOOL ok = FALSE;
  try {
    DoDataExchange(&dx);
    ok = TRUE;
  } catch (CUserException* e) {
    // This exception signals that the exchange was abandoned, and it becomes a FALSE result here.
    // Restoring the previous value afterwards lets calls for different windows nest.
    e->Delete();
  }
  t_lockoutNotify = previous;
  return ok;
}

// ---------------------------------------------------------------- modal loops

INT_PTR CWnd::RunModalWindow(CWnd* pParent, const std::function<BOOL(CWnd* owner)>& create) {
  HWND top = nullptr;
  CWnd* ownerWnd = CWnd::GetSafeOwner(pParent, &top);
  HWND owner = ownerWnd ? ownerWnd->m_hWnd : nullptr;
  bool enableOwner = false;
  // An owner that is already disabled stays out of this: enabling it at the end would undo what an
  // outer modal window did. The desktop is left alone too.
  if (owner && owner != ::GetDesktopWindow() && ::IsWindowEnabled(owner)) {
    ::EnableWindow(owner, FALSE);
    enableOwner = true;
  }

  m_nModalResult = -1;
  m_nFlags |= WF_CONTINUEMODAL;
  m_bContinueModal.store(true);
  CWnd ownerHolder;  // the owner as this thread's module state sees it
  // Borrows the handle without being entered in a map, and gives it up after the creation so that
  // the destructor has nothing to act on.
  ownerHolder.m_hWnd = owner;
  BOOL created = create(owner ? &ownerHolder : nullptr);
  ownerHolder.m_hWnd = nullptr;
  // An end requested during creation has already cleared the flag, and the loop is then skipped
  // with the result kept.
  if (created && m_hWnd && ContinueModal()) {
    DWORD flags = MLF_SHOWONIDLE;
    if (GetStyle() & DS_NOIDLEMSG) flags |= MLF_NOIDLEMSG;
    RunModalLoop(flags);
  }
  m_nFlags &= ~WF_CONTINUEMODAL;
  m_bContinueModal.store(false);

  // The window is hidden first, then the owner enabled and activated, and the window destroyed
  // last. Destroying it while the owner was still disabled would make the system activate some
  // other window.
  if (m_hWnd) SetWindowPos(nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
  if (enableOwner) ::EnableWindow(owner, TRUE);
  if (owner && ::GetActiveWindow() == m_hWnd) ::SetActiveWindow(owner);
  if (m_hWnd) DestroyWindow();
  return created ? m_nModalResult : -1;
}

int CWnd::RunModalLoop(DWORD dwFlags) {
  // DoModal starts the loop as continuing before the window exists, so that an end
  // called in OnInitDialog (or from another thread meanwhile) is not lost.
  if (!(m_nFlags & WF_CONTINUEMODAL)) {
    m_nFlags |= WF_CONTINUEMODAL;
    m_bContinueModal.store(true, std::memory_order_release);
  }
  m_nFlags |= WF_MODALLOOP;
  bool idle = true;
  LONG idleCount = 0;
  // A window that isn't visible yet is shown when the queue first runs empty, after the messages
  // already waiting have been handled.
  bool showIdle = (dwFlags & MLF_SHOWONIDLE) && !(GetStyle() & WS_VISIBLE);
  HWND parent = ::GetParent(m_hWnd);
  MSG peek;
  for (;;) {
    while (idle && !::PeekMessageA(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!ContinueModal()) goto done;
      if (showIdle) {
        showIdle = false;
        ShowWindow(SW_SHOWNORMAL);
        UpdateWindow();
      }
      // The parent hears of idleness once per idle phase, because idleCount is 0 just on the first
      // round.
      if (!(dwFlags & MLF_NOIDLEMSG) && parent && idleCount == 0)
        ::SendMessageA(parent, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(m_hWnd));
      // Idle work repeats with a rising count for as long as the window returns nonzero. After
      // that the loop falls through to the message pump, which waits for the next message.
      if ((dwFlags & MLF_NOKICKIDLE) || !SendMessage(WM_KICKIDLE, MSGF_DIALOGBOX, LPARAM(idleCount++))) idle = false;
    }
    // Checked before pumping, so that a loop that has been ended doesn't block waiting for another
    // message.
    if (!ContinueModal()) break;
    if (!AfxPumpMessage()) {
      // The pump has consumed the quit message, so it is posted again for the outer message loop
      // to see.
      AfxPostQuitMessage(0);
      m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
      return -1;
    }
    if (!ContinueModal()) break;
    if (showIdle && ::IsWindow(m_hWnd) && (GetCurrentMessage()->message == WM_SYSKEYDOWN)) {
      showIdle = false;
      ShowWindow(SW_SHOWNORMAL);
    }
    CWinThread* thread = AfxGetThread();
    MSG* cur = thread ? &thread->m_msgCur : nullptr;
    // The thread object decides which messages start a new round of idle work; without one, each
    // message does.
    if (!cur || thread->IsIdleMessage(cur)) {
      idle = true;
      idleCount = 0;
    }
  }
done:
  m_nFlags &= ~(WF_MODALLOOP | WF_CONTINUEMODAL);
  return m_nModalResult;
}

BOOL CWnd::ContinueModal() { return m_bContinueModal.load(std::memory_order_acquire); }

void CWnd::EndModalLoop(int nResult) {
  // The result is stored before the flag is cleared. The release in the exchange pairs with the
  // acquire in ContinueModal, so a loop on another thread that sees the flag down also sees this
  // result.
  m_nModalResult = nResult;
  // The exchange lets just the first call post the wake-up; a later call still replaces the
  // result.
  if (m_bContinueModal.exchange(false, std::memory_order_acq_rel) && m_hWnd)
    ::PostMessageA(m_hWnd, WM_NULL, 0, 0);  // wakes the loop, on whatever thread it runs
}

// ---------------------------------------------------------------- command UI

void CWnd::UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
  CWnd control;  // borrows each child's handle for the update; never attached
  for (HWND child = ::GetTopWindow(m_hWnd); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    control.m_hWnd = child;
    CCmdUI state;
    state.m_nID = UINT(::GetDlgCtrlID(child));
    state.m_pOther = &control;
    // The control's own update handler, then its parent's, then the target's.
    if (CWnd* own = FromHandlePermanent(child))
      if (own->CCmdTarget::OnCmdMsg(0, MAKELONG(0xFFFF, WM_COMMAND + WM_REFLECT_BASE), &state, nullptr)) continue;
    // A child whose handler answers here is finished. Otherwise DoUpdate takes the command to
    // pTarget, with the disable choice made below.
    if (CCmdTarget::OnCmdMsg(state.m_nID, int(CN_UPDATE_COMMAND_UI), &state, nullptr)) continue;
    BOOL disable = bDisableIfNoHndler;
    if (disable) {
      // Only push buttons and plain radio and check boxes lose their enabling for want
      // of a handler; other controls and the automatic buttons keep it.
      if (!(::SendMessageA(child, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON)) {
        disable = FALSE;
      } else {
        UINT type = UINT(GetWindowLongA(child, GWL_STYLE) & BS_TYPEMASK);
        if (type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE || type == BS_GROUPBOX || type == BS_AUTORADIOBUTTON)
          disable = FALSE;
      }
    }
    state.DoUpdate(pTarget, disable);
  }
  // Clears the last borrowed handle so that the destructor sees an object without a window.
  control.m_hWnd = nullptr;
}

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep, BOOL bOnlyPerm) {
  for (HWND child = ::GetTopWindow(m_hWnd); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (bOnlyPerm) {
      // Calls the attached object directly instead of sending to the window, so a procedure
      // installed over AfxWndProc doesn't see the message.
      if (CWnd* w = FromHandlePermanent(child)) AfxCallWndProc(w, child, message, wParam, lParam);
    } else {
      ::SendMessageA(child, message, wParam, lParam);
    }
    if (bDeep && ::GetTopWindow(child)) {
      // Another borrowed handle, which lets the same function descend into children that have no
      // object of their own.
      CWnd walker;
      walker.m_hWnd = child;
      walker.SendMessageToDescendants(message, wParam, lParam, bDeep, bOnlyPerm);
      walker.m_hWnd = nullptr;
    }
  }
}

// ---------------------------------------------------------------- wrappers

DWORD CWnd::GetStyle() const { return DWORD(GetWindowLongA(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return DWORD(GetWindowLongA(m_hWnd, GWL_EXSTYLE)); }

namespace {
BOOL ModifyLong(HWND h, int index, DWORD remove, DWORD add, UINT flags) {
  DWORD style = DWORD(GetWindowLongA(h, index));
  // Bits are removed before others are added, so a bit named in both ends up set. Style 6 with 2
  // removed and 1 added gives (6 & ~2) | 1 = 5.
  DWORD updated = (style & ~remove) | add;
  if (style == updated) return FALSE;
  SetWindowLongA(h, index, LONG(updated));
  // The caller's flags, such as SWP_FRAMECHANGED, go along with ones that keep size, position and
  // order. With no flags the window isn't told to redraw its frame.
  if (flags) SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | flags);
  return TRUE;
}
}  // namespace

BOOL PASCAL CWnd::ModifyStyle(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  return ModifyLong(hWnd, GWL_STYLE, dwRemove, dwAdd, nFlags);
}
BOOL PASCAL CWnd::ModifyStyleEx(HWND hWnd, DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  return ModifyLong(hWnd, GWL_EXSTYLE, dwRemove, dwAdd, nFlags);
}
BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags) { return ModifyStyle(m_hWnd, dwRemove, dwAdd, nFlags); }
BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags) {
  return ModifyStyleEx(m_hWnd, dwRemove, dwAdd, nFlags);
}

int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
int CWnd::SetDlgCtrlID(int nID) { return int(SetWindowLongA(m_hWnd, GWL_ID, nID)); }
void CWnd::SetWindowText(LPCTSTR lpszString) { ::SetWindowTextA(m_hWnd, lpszString); }
int CWnd::GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const {
  return ::GetWindowTextA(m_hWnd, lpszStringBuf, nMaxCount);
}
void CWnd::GetWindowText(CString& rString) const {
  int n = ::GetWindowTextLengthA(m_hWnd);
  LPSTR buf = rString.GetBuffer(n);
  ::GetWindowTextA(m_hWnd, buf, n + 1);
  // Takes the length from the terminator, because the length reported beforehand may be larger
  // than the text actually copied.
  rString.ReleaseBuffer();
}
int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }
BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }
BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
BOOL CWnd::IsZoomed() const { return ::IsZoomed(m_hWnd); }
BOOL CWnd::IsChild(const CWnd* pWnd) const { return pWnd ? ::IsChild(m_hWnd, pWnd->m_hWnd) : FALSE; }
HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
  return reinterpret_cast<HICON>(SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}
HICON CWnd::GetIcon(BOOL bBigIcon) const {
  return reinterpret_cast<HICON>(::SendMessageA(m_hWnd, WM_GETICON, bBigIcon ? ICON_BIG : ICON_SMALL, 0));
}
void CWnd::SetRedraw(BOOL bRedraw) { SendMessage(WM_SETREDRAW, WPARAM(bRedraw)); }

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
  ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}
void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint) {
  MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, bRepaint);
}
BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
  return ::SetWindowPos(m_hWnd, pWndInsertAfter ? pWndInsertAfter->m_hWnd : nullptr, x, y, cx, cy, nFlags);
}
void CWnd::GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }
void CWnd::GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
void CWnd::ClientToScreen(LPPOINT lpPoint) const { ::ClientToScreen(m_hWnd, lpPoint); }
// A rectangle is laid out as two points, hence the count of 2; a null window stands for the
// screen.
void CWnd::ClientToScreen(LPRECT lpRect) const { ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(lpRect), 2); }
void CWnd::ScreenToClient(LPPOINT lpPoint) const { ::ScreenToClient(m_hWnd, lpPoint); }
void CWnd::ScreenToClient(LPRECT lpRect) const { ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(lpRect), 2); }
void CWnd::MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const {
  ::MapWindowPoints(m_hWnd, pwndTo ? pwndTo->m_hWnd : nullptr, lpPoint, nCount);
}
void CWnd::MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const {
  ::MapWindowPoints(m_hWnd, pwndTo ? pwndTo->m_hWnd : nullptr, reinterpret_cast<LPPOINT>(lpRect), 2);
}
BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* lpwndpl) const { return ::GetWindowPlacement(m_hWnd, lpwndpl); }
BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT* lpwndpl) { return ::SetWindowPlacement(m_hWnd, lpwndpl); }

void CWnd::CenterWindow(CWnd* pAlternateOwner) {
  RECT area;
  HWND owner = pAlternateOwner ? pAlternateOwner->m_hWnd : ParentOrOwner(m_hWnd);
  bool child = (GetStyle() & WS_CHILD) != 0;
  // The area is in the coordinates the final move uses: the parent's client area for a child, the
  // screen for other windows. An owner that is hidden or minimised gives no useful rectangle, so
  // the work area replaces it.
  if (child) {
    ::GetClientRect(::GetParent(m_hWnd), &area);
  } else if (owner && ::IsWindowVisible(owner) && !::IsIconic(owner)) {
    ::GetWindowRect(owner, &area);
  } else {
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  }
  RECT me;
  ::GetWindowRect(m_hWnd, &me);
  if (child) ::MapWindowPoints(nullptr, ::GetParent(m_hWnd), reinterpret_cast<LPPOINT>(&me), 2);
  int w = me.right - me.left, h = me.bottom - me.top;
  // With an area from 100 to 500 and a width of 200, x is 300 - 100 = 200.
  int x = (area.left + area.right) / 2 - w / 2;
  int y = (area.top + area.bottom) / 2 - h / 2;
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWnd::BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
BOOL CWnd::SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
// The result may be a temporary object from FromHandle, with the short lifetime that implies; this
// also holds for the other wrappers here that return a CWnd pointer.
CWnd* CWnd::SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
CWnd* CWnd::ChildWindowFromPoint(POINT point) const { return FromHandle(::ChildWindowFromPoint(m_hWnd, point)); }
CWnd* PASCAL CWnd::WindowFromPoint(POINT point) { return FromHandle(::WindowFromPoint(point)); }

void CWnd::Invalidate(BOOL bErase) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase) { ::InvalidateRect(m_hWnd, lpRect, bErase); }
void CWnd::ValidateRect(LPCRECT lpRect) { ::ValidateRect(m_hWnd, lpRect); }
BOOL CWnd::GetUpdateRect(LPRECT lpRect, BOOL bErase) { return ::GetUpdateRect(m_hWnd, lpRect, bErase); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
// The nullptr_t parameter accepts nothing but null, so an update region can't be passed by
// mistake.
BOOL CWnd::RedrawWindow(LPCRECT lpRectUpdate, std::nullptr_t, UINT flags) {
  return ::RedrawWindow(m_hWnd, lpRectUpdate, nullptr, flags);
}

CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::SetParent(CWnd* pWndNewParent) {
  return FromHandle(::SetParent(m_hWnd, pWndNewParent ? pWndNewParent->m_hWnd : nullptr));
}
CWnd* CWnd::GetOwner() const { return FromHandle(ParentOrOwner(m_hWnd)); }
void CWnd::SetOwner(CWnd* pOwnerWnd) {
  // For a top-level window this index sets the owner; changing the parent of a child is
  // SetParent's work.
  SetWindowLongPtrA(m_hWnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(pOwnerWnd ? pOwnerWnd->m_hWnd : nullptr));
}
CWnd* CWnd::GetTopLevelParent() const {
  if (!m_hWnd) return nullptr;
  HWND top = m_hWnd;
  // Climbs through owners as well as parents, so a dialog's control leads past the dialog to the
  // window that owns it. GetParentOwner stops sooner, at the first window that isn't a child.
  for (HWND up; (up = ParentOrOwner(top)) != nullptr;) top = up;
  return FromHandle(top);
}
CWnd* CWnd::GetParentOwner() const {
  if (!m_hWnd) return nullptr;
  HWND h = m_hWnd;
  while (h && (GetWindowLongA(h, GWL_STYLE) & WS_CHILD)) h = ParentOrOwner(h);
  return FromHandle(h);
}
CWnd* CWnd::GetWindow(UINT nCmd) const { return FromHandle(::GetWindow(m_hWnd, nCmd)); }
CWnd* CWnd::GetNextWindow(UINT nFlag) const { return FromHandle(::GetWindow(m_hWnd, nFlag)); }
CWnd* CWnd::GetTopWindow() const { return FromHandle(::GetTopWindow(m_hWnd)); }
CWnd* CWnd::GetLastActivePopup() const { return FromHandle(::GetLastActivePopup(m_hWnd)); }

CWnd* PASCAL CWnd::GetSafeOwner(CWnd* pParent, HWND* pWndTop) {
  HWND h = pParent ? pParent->m_hWnd : nullptr;
  bool fromMain = h == nullptr;
  if (!h)
    if (CWnd* main = AfxGetMainWnd()) h = main->m_hWnd;
  while (h && (GetWindowLongA(h, GWL_STYLE) & WS_CHILD)) h = ::GetParent(h);
  HWND top = h;
  while (top && ParentOrOwner(top)) top = ParentOrOwner(top);
  if (pWndTop) *pWndTop = top;
  // Just the default choice moves on to the most recently active popup, so a new dialog lands
  // above one that is already open. An explicit parent is respected as given.
  if (fromMain && h) h = ::GetLastActivePopup(h);
  return FromHandle(h);
}

CWnd* PASCAL CWnd::GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
CWnd* PASCAL CWnd::GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
CWnd* PASCAL CWnd::GetDesktopWindow() { return FromHandle(::GetDesktopWindow()); }
CWnd* PASCAL CWnd::FindWindow(LPCTSTR lpszClassName, LPCTSTR lpszWindowName) {
  return FromHandle(::FindWindowA(lpszClassName, lpszWindowName));
}
CWnd* PASCAL CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* PASCAL CWnd::GetCapture() { return FromHandle(::GetCapture()); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }

CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
void CWnd::GetDlgItem(int nID, HWND* phWnd) const { *phWnd = ::GetDlgItem(m_hWnd, nID); }
UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const {
  return ::GetDlgItemInt(m_hWnd, nID, lpTrans, bSigned);
}
void CWnd::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned) { ::SetDlgItemInt(m_hWnd, nID, nValue, bSigned); }
int CWnd::GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const {
  return int(::GetDlgItemTextA(m_hWnd, nID, lpStr, nMaxCount));
}
int CWnd::GetDlgItemText(int nID, CString& rString) const {
  // Emptied first, so a missing control leaves an empty string and not the caller's old text.
  rString.Empty();
  HWND h = ::GetDlgItem(m_hWnd, nID);
  if (!h) return 0;
  CWnd borrowed;
  borrowed.m_hWnd = h;
  borrowed.GetWindowText(rString);
  borrowed.m_hWnd = nullptr;
  return rString.GetLength();
}
void CWnd::SetDlgItemText(int nID, LPCTSTR lpszString) { ::SetDlgItemTextA(m_hWnd, nID, lpszString); }
LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendDlgItemMessageA(m_hWnd, nID, message, wParam, lParam);
}
void CWnd::CheckDlgButton(int nIDButton, UINT nCheck) { ::CheckDlgButton(m_hWnd, nIDButton, nCheck); }
UINT CWnd::IsDlgButtonChecked(int nIDButton) const { return ::IsDlgButtonChecked(m_hWnd, nIDButton); }
void CWnd::CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
  ::CheckRadioButton(m_hWnd, nIDFirstButton, nIDLastButton, nIDCheckButton);
}
int CWnd::GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) {
  for (int id = nIDFirstButton; id <= nIDLastButton; ++id)
    if (::IsDlgButtonChecked(m_hWnd, id)) return id;
  // The range includes both ends; 0 means that no button in it is checked.
  return 0;
}
CWnd* CWnd::GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious) const {
  return FromHandle(::GetNextDlgTabItem(m_hWnd, pWndCtl ? pWndCtl->m_hWnd : nullptr, bPrevious));
}
CWnd* CWnd::GetNextDlgGroupItem(CWnd* pWndCtl, BOOL bPrevious) const {
  return FromHandle(::GetNextDlgGroupItem(m_hWnd, pWndCtl ? pWndCtl->m_hWnd : nullptr, bPrevious));
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessageA(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::PostMessageA(m_hWnd, message, wParam, lParam);
}
UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer) {
  return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}
BOOL CWnd::KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }
int CWnd::SetScrollPos(int nBar, int nPos, BOOL bRedraw) { return ::SetScrollPos(m_hWnd, nBar, nPos, bRedraw); }
int CWnd::GetScrollPos(int nBar) const { return ::GetScrollPos(m_hWnd, nBar); }
void CWnd::SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
  ::SetScrollRange(m_hWnd, nBar, nMinPos, nMaxPos, bRedraw);
}
void CWnd::GetScrollRange(int nBar, LPINT lpMinPos, LPINT lpMaxPos) const {
  ::GetScrollRange(m_hWnd, nBar, lpMinPos, lpMaxPos);
}
BOOL CWnd::SetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, BOOL bRedraw) {
  ::SetScrollInfo(m_hWnd, nBar, lpScrollInfo, bRedraw);
  // The system call returns the scroll position, where 0 is a normal value, so its result isn't
  // passed on as success or failure.
  return TRUE;
}
BOOL CWnd::GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask) {
  lpScrollInfo->cbSize = sizeof(SCROLLINFO);
  lpScrollInfo->fMask = nMask;
  return ::GetScrollInfo(m_hWnd, nBar, lpScrollInfo);
}
void CWnd::ShowScrollBar(UINT nBar, BOOL bShow) { ::ShowScrollBar(m_hWnd, int(nBar), bShow); }
BOOL CWnd::EnableScrollBar(int nSBFlags, UINT nArrowFlags) {
  return ::EnableScrollBar(m_hWnd, UINT(nSBFlags), nArrowFlags);
}
int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) {
  return ::MessageBoxA(m_hWnd, lpszText, lpszCaption ? lpszCaption : AfxGetAppName(), nType);
}

void AFXAPI AfxSetWindowText(HWND hWndCtrl, LPCTSTR lpszNew) {
  if (!hWndCtrl) return;
  if (!lpszNew) lpszNew = "";
  int len = ::GetWindowTextLengthA(hWndCtrl);
  int newLen = int(std::strlen(lpszNew));
  // Compares the cheap lengths before fetching the text, and leaves the window alone if nothing
  // changed. This avoids flicker and needless change notifications.
  if (len == newLen) {
    CString old;
    LPSTR buf = old.GetBuffer(len);
    ::GetWindowTextA(hWndCtrl, buf, len + 1);
    old.ReleaseBuffer();
    if (old == lpszNew) return;
  }
  ::SetWindowTextA(hWndCtrl, lpszNew);
}

// ---------------------------------------------------------------- window classes

LPCTSTR AFXAPI AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon) {
  // The returned name lives in this buffer and is overwritten by the next call on the same thread;
  // copy it to keep it.
  thread_local char name[128];
  HINSTANCE instance = AfxGetInstanceHandle();
  // The name is built from the arguments, so equal requests lead to the same class and it is
  // registered once.
  if (!hCursor && !hbrBackground && !hIcon)
    std::snprintf(name, sizeof name, "Afx:%p:%x", static_cast<void*>(instance), nClassStyle);
  else
    std::snprintf(name, sizeof name, "Afx:%p:%x:%p:%p:%p", static_cast<void*>(instance), nClassStyle,
                  static_cast<void*>(hCursor), static_cast<void*>(hbrBackground), static_cast<void*>(hIcon));
  WNDCLASSA wc{};
  if (!GetClassInfoA(instance, name, &wc)) {
    wc.style = nClassStyle;
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hInstance = instance;
    wc.hIcon = hIcon;
    wc.hCursor = hCursor;
    wc.hbrBackground = hbrBackground;
    wc.lpszClassName = name;
    if (!AfxRegisterClass(&wc)) return nullptr;
  }
  return name;
}

BOOL AFXAPI AfxRegisterClass(WNDCLASS* lpWndClass) {
  WNDCLASSA existing{};
  // A class that is already registered counts as success, which makes repeated calls harmless.
  if (GetClassInfoA(lpWndClass->hInstance, lpWndClass->lpszClassName, &existing)) return TRUE;
  return RegisterClassA(lpWndClass) != 0;
}

// ---------------------------------------------------------------- default handlers

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
  ON_WM_DRAWITEM()
  ON_WM_MEASUREITEM()
  ON_WM_CTLCOLOR()
  ON_WM_COMPAREITEM()
  ON_WM_DELETEITEM()
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
  ON_WM_CHARTOITEM()
  ON_WM_VKEYTOITEM()
  ON_WM_NCDESTROY()
  ON_WM_PARENTNOTIFY()
END_MESSAGE_MAP()

int CWnd::OnCreate(LPCREATESTRUCT) { return int(Default()); }
// The plain handlers from here to OnEraseBkgnd aren't in CWnd's message map. They serve as the
// base version a derived handler calls, and hand the original message to the default processing.
BOOL CWnd::OnNcCreate(LPCREATESTRUCT) { return BOOL(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnNcPaint() { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
int CWnd::OnMouseActivate(CWnd*, UINT, UINT) { return int(Default()); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return BOOL(Default()); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return BOOL(Default()); }
UINT CWnd::OnGetDlgCode() { return UINT(Default()); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnWindowPosChanging(WINDOWPOS*) { Default(); }
void CWnd::OnWindowPosChanged(WINDOWPOS*) { Default(); }
LRESULT CWnd::OnNcHitTest(CPoint) { return Default(); }
void CWnd::OnCancelMode() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return BOOL(Default()); }

void CWnd::OnNcDestroy() {
  // The thread's main window going away ends the program's message loop.
  // (A library's application has no loop of its own to end.)
  CWinThread* thread = AfxGetThread();
  if (thread && thread->m_pMainWnd == this) {
    if (w32::ModuleFromAddress(AfxGetModuleState()) == GetModuleHandleA(nullptr)) AfxPostQuitMessage(0);
    thread->m_pMainWnd = nullptr;
  }
  if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
  HWND h = m_hWnd;
  // The original procedure must get this message while the object still holds its address, so the
  // default processing runs before FinishDestroy. The object may be deleted by that last call.
  Default();
  CWndMaps::FinishDestroy(h);
}

void CWnd::OnHScroll(UINT, UINT, CScrollBar* pScrollBar) {
  // The bar pointer is null for a window's own scroll bars, which have no control to reflect to.
  if (pScrollBar && ReflectLastMsg(pScrollBar->m_hWnd)) return;
  Default();
}
void CWnd::OnVScroll(UINT, UINT, CScrollBar* pScrollBar) {
  if (pScrollBar && ReflectLastMsg(pScrollBar->m_hWnd)) return;
  Default();
}

HBRUSH CWnd::OnCtlColor(CDC*, CWnd* pWnd, UINT) {
  LRESULT result = 0;
  if (pWnd && ReflectLastMsg(pWnd->m_hWnd, &result)) return reinterpret_cast<HBRUSH>(result);
  return reinterpret_cast<HBRUSH>(Default());
}

void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT lpDrawItemStruct) {
  // For a menu item hwndItem holds a menu handle and not a window, so it must not be looked up as
  // a control.
  if (lpDrawItemStruct && lpDrawItemStruct->CtlType != ODT_MENU && ReflectLastMsg(lpDrawItemStruct->hwndItem)) return;
  Default();
}
void CWnd::OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
  // This structure carries no window handle, so the control is found through its id.
  if (lpMeasureItemStruct && lpMeasureItemStruct->CtlType != ODT_MENU &&
      ReflectLastMsg(::GetDlgItem(m_hWnd, nIDCtl)))
    return;
  Default();
}
void CWnd::OnDeleteItem(int, LPDELETEITEMSTRUCT lpDeleteItemStruct) {
  if (lpDeleteItemStruct && ReflectLastMsg(lpDeleteItemStruct->hwndItem)) return;
  Default();
}
int CWnd::OnCompareItem(int, LPCOMPAREITEMSTRUCT lpCompareItemStruct) {
  LRESULT result = 0;
  if (lpCompareItemStruct && ReflectLastMsg(lpCompareItemStruct->hwndItem, &result)) return int(result);
  return int(Default());
}
int CWnd::OnVKeyToItem(UINT, CListBox* pListBox, UINT) {
  // -1 asks the list box to do its own default action, and stays the answer if the control handles
  // the message without setting a result.
  LRESULT result = -1;
  if (pListBox && ReflectLastMsg(pListBox->m_hWnd, &result)) return int(result);
  return int(Default());
}
int CWnd::OnCharToItem(UINT, CListBox* pListBox, UINT) {
  LRESULT result = -1;
  if (pListBox && ReflectLastMsg(pListBox->m_hWnd, &result)) return int(result);
  return int(Default());
}
void CWnd::OnParentNotify(UINT message, LPARAM lParam) {
  // lParam is a child's handle just for these two events; for mouse events it holds coordinates,
  // which must not be taken for a window.
  if ((LOWORD(message) == WM_CREATE || LOWORD(message) == WM_DESTROY) &&
      ReflectLastMsg(reinterpret_cast<HWND>(lParam)))
    return;
  Default();
}
