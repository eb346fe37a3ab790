// Command targets: the message-map search and command-UI updates.
#include "mfc/cmdtarget.h"

#include "mfc/app.h"
#include "mfc/wnd.h"

// Finds and calls the handler for a command by walking message maps from the object's own class up
// through its bases. OnCmdMsg does that walk for commands and notifications, while
// FindMessageEntry only returns the entry for a plain or registered message. CCmdUI::DoUpdate
// enters OnCmdMsg with the update code and itself as the extra pointer, so a handler can call
// Enable, SetCheck or SetText on it.
IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

CCmdTarget::CCmdTarget() = default;
CCmdTarget::~CCmdTarget() = default;

const AFX_MSGMAP* PASCAL CCmdTarget::GetThisMessageMap() {
  // The root of the chain holds just an end entry and has no base function, which is what stops
  // the walks below.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

namespace {

bool IdMatches(const AFX_MSGMAP_ENTRY& e, UINT nID) { return nID >= e.nID && nID <= e.nLastID; }

}  // namespace

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT message) const {
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e) {
      // An entry marked 0xC000 stands for a registered message. Its number is known only at run
      // time, so nSig holds a pointer to the variable with that number, not a signature.
      if (e->nMessage == 0xC000) {
        if (message >= 0xC000 && *reinterpret_cast<const UINT*>(e->nSig) == message) return e;
      } else if (e->nMessage == message && e->nCode == 0 && e->nID == 0 && e->nLastID == 0) {
        return e;
      }
    }
  }
  return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  // The message in the high word (0: WM_COMMAND), the code in the low word; the update
  // request is a command of its own code.
  UINT message = WM_COMMAND;
  UINT code = 0xFFFF;
  if (UINT(nCode) != CN_UPDATE_COMMAND_UI) {
    // A WM_NOTIFY code such as 0x004EFFFE splits into message 0x004E and code 0xFFFE. A plain
    // command has 0 in both words and becomes WM_COMMAND with code 0.
    message = HIWORD(UINT(nCode));
    code = LOWORD(UINT(nCode));
    if (message == 0) message = WM_COMMAND;
  }
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e) {
      if (e->nMessage != message || e->nCode != code || !IdMatches(*e, nID)) continue;
      // With pHandlerInfo the handler is reported but not run; DoUpdate relies on this to ask
      // whether a command has a handler.
      if (pHandlerInfo) {
        pHandlerInfo->pTarget = this;
        pHandlerInfo->pmf = e->pfn;
        return TRUE;
      }
      AFX_MSGCALL call;
      call.message = message;
      call.nID = nID;
      call.nCode = code;
      call.pExtra = pExtra;
      // FALSE from an _EX handler or an update handler that lets routing go on: the
      // caller routes the command further.
      return e->pfn(this, call);
    }
  }
  return FALSE;
}

void CCmdTarget::BeginWaitCursor() {
  if (CWinApp* app = AfxGetApp()) app->DoWaitCursor(1);
}
void CCmdTarget::EndWaitCursor() {
  if (CWinApp* app = AfxGetApp()) app->DoWaitCursor(-1);
}
void CCmdTarget::RestoreWaitCursor() {
  if (CWinApp* app = AfxGetApp()) app->DoWaitCursor(0);
}

// ---- CCmdUI ----

CCmdUI::CCmdUI() = default;

void CCmdUI::Enable(BOOL bOn) {
  // Set before the window test, so DoUpdate sees that a handler has decided even when there is no
  // window to change.
  m_bEnableChanged = TRUE;
  if (!m_pOther || !m_pOther->m_hWnd) return;
  HWND hwnd = m_pOther->m_hWnd;
  // A control that loses its enabling must not keep the focus.
  if (!bOn && ::GetFocus() == hwnd) {
    // Moves the focus to the next control; this must come before the window is disabled.
    if (HWND parent = ::GetParent(hwnd)) ::SendMessageA(parent, WM_NEXTDLGCTL, 0, FALSE);
  }
  ::EnableWindow(hwnd, bOn);
}

void CCmdUI::SetCheck(int nCheck) {
  if (!m_pOther || !m_pOther->m_hWnd) return;
  HWND hwnd = m_pOther->m_hWnd;
  // Asks the control for its kind first, since BM_SETCHECK has meaning for buttons only.
  if (::SendMessageA(hwnd, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON) ::SendMessageA(hwnd, BM_SETCHECK, WPARAM(nCheck), 0);
}

void CCmdUI::SetRadio(BOOL bOn) { SetCheck(bOn ? 1 : 0); }

void CCmdUI::SetText(LPCTSTR lpszText) {
  if (m_pOther && m_pOther->m_hWnd) AfxSetWindowText(m_pOther->m_hWnd, lpszText);
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler) {
  if (!pTarget) return FALSE;
  m_bEnableChanged = FALSE;
  BOOL handled = pTarget->OnCmdMsg(m_nID, int(CN_UPDATE_COMMAND_UI), this, nullptr);
  // Disables the item only if no update handler called Enable and the command itself has no
  // handler in the target's routing.
  if (bDisableIfNoHndler && !m_bEnableChanged) {
    AFX_CMDHANDLERINFO info{nullptr, nullptr};
    if (!pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info)) Enable(FALSE);
  }
  return handled;
}
