// CDialog: templates from the resource chain, the modal loop, modeless dialogs.
#include "mfc/dialog.h"

#include "dialog_template.h"
#include "mfc/app.h"
#include "mfc/resource.h"
#include "mfc/wndmsg.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
  ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
  ON_MESSAGE(WM_SETFONT, HandleSetFont)
END_MESSAGE_MAP()

LPCDLGTEMPLATE mfc::FindDialogTemplate(LPCTSTR name, HINSTANCE* module) {
  // *module is written only on success, so callers give it a value beforehand. The returned memory
  // belongs to the loaded module and is not freed.
  if (!name) return nullptr;
  HINSTANCE inst = AfxFindResourceHandle(name, RT_DIALOG);
  HRSRC res = FindResourceA(inst, name, RT_DIALOG);
  if (!res) return nullptr;
  HGLOBAL data = LoadResource(inst, res);
  if (!data) return nullptr;
  *module = inst;
  return static_cast<LPCDLGTEMPLATE>(LockResource(data));
}


CDialog::CDialog() = default;

CDialog::CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(lpszTemplateName), m_pParentWnd(pParentWnd) {
  // Only a numeric template name can serve as a help id; for a string name the pointer value would
  // be meaningless.
  if (IS_INTRESOURCE(lpszTemplateName)) m_nIDHelp = UINT(reinterpret_cast<UINT_PTR>(lpszTemplateName));
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_lpszTemplateName(MAKEINTRESOURCE(nIDTemplate)), m_nIDHelp(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() {
  // A modeless dialog destroyed by its object: the window goes first, while the object
  // is still a CDialog.
  if (m_hWnd) DestroyWindow();
}

BOOL CDialog::Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd) {
  m_lpszTemplateName = lpszTemplateName;
  // A help id that is already set is kept.
  if (IS_INTRESOURCE(lpszTemplateName) && !m_nIDHelp)
    m_nIDHelp = UINT(reinterpret_cast<UINT_PTR>(lpszTemplateName));
  HINSTANCE module = nullptr;
  LPCDLGTEMPLATE t = mfc::FindDialogTemplate(lpszTemplateName, &module);
  if (!t) return FALSE;
  return CreateDlgIndirect(t, pParentWnd, module);
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) { return Create(MAKEINTRESOURCE(nIDTemplate), pParentWnd); }

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd) {
  return CreateDlgIndirect(lpDialogTemplate, pParentWnd, AfxGetResourceHandle());
}

BOOL CDialog::CreateDlgIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, HINSTANCE hInst) {
  // One object holds one window, so a second create is refused while the first window exists.
  if (!lpDialogTemplate || m_hWnd) return FALSE;
  // Without an explicit parent, the one given to the constructor is used.
  if (!pParentWnd) pParentWnd = m_pParentWnd;
  HWND parent = pParentWnd ? pParentWnd->m_hWnd : nullptr;
  if (!parent && !(lpDialogTemplate->style & WS_CHILD))
    if (CWnd* main = AfxGetMainWnd()) parent = main->m_hWnd;
  // The hook ties the window to this object while it is being created, so that its early messages
  // already arrive here. It is removed straight afterwards, so that no later window is tied to
  // this dialog.
  AfxHookWindowCreate(this);
  HWND h = ::CreateDialogIndirectParamA(hInst, lpDialogTemplate, parent, &AfxDlgProc, 0);
  AfxUnhookWindowCreate();
  return h != nullptr;
}

// Creates nothing and keeps only the pointers, so the template must stay valid until DoModal has
// used it.
BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd) {
  m_lpDialogTemplate = lpDialogTemplate;
  m_pParentWnd = pParentWnd;
  return TRUE;
}

INT_PTR CDialog::DoModal() {
  // This module serves a template given by pointer; a lookup by name replaces it with the module
  // where the template was found.
  HINSTANCE module = AfxGetResourceHandle();
  LPCDLGTEMPLATE t = m_lpDialogTemplate ? m_lpDialogTemplate : mfc::FindDialogTemplate(m_lpszTemplateName, &module);
  // -1 reports a dialog that never started, as opposed to a result such as IDCANCEL.
  if (!t) return -1;
  // RunModalWindow supplies the owner and calls back to create the window, so modal and modeless
  // dialogs share CreateDlgIndirect.
  return RunModalWindow(m_pParentWnd, [&](CWnd* owner) { return CreateDlgIndirect(t, owner, module); });
}

void CDialog::EndDialog(int nResult) {
  // Only a modal dialog has a loop to end, and that loop receives the result. The window is then
  // handled separately, if it still exists.
  if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL)) EndModalLoop(nResult);
  if (m_hWnd) ::EndDialog(m_hWnd, nResult);
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) {
  // Runs before the default handling, so an override can prepare members before OnInitDialog loads
  // them into the controls.
  PreInitDialog();
  return Default();  // the dialog procedure calls OnInitDialog
}

LRESULT CDialog::HandleSetFont(WPARAM wParam, LPARAM) {
  OnSetFont(reinterpret_cast<HFONT>(wParam));
  return Default();
}

void CDialog::OnSetFont(HFONT) {}
void CDialog::PreInitDialog() {}

BOOL CDialog::OnInitDialog() {
  // The members' values into the controls; a dialog that cannot show them ends at once.
  if (!UpdateData(FALSE)) {
    EndDialog(-1);
    return FALSE;
  }
  // TRUE lets Windows set the first focus; an override that sets the focus itself returns FALSE.
  return TRUE;
}

void CDialog::OnOK() {
  // A failed validation keeps the dialog open, with the focus already put on the refused control
  // by the exchange.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

// No exchange takes place, so the members keep their values from before the edits.
void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// With a last argument of 0 the message takes a direction, 0 for next and 1 for previous; with 1,
// as in GotoDlgCtrl, it takes a window handle.
void CDialog::NextDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
void CDialog::PrevDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
  if (pWndCtrl && pWndCtrl->m_hWnd)
    ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(pWndCtrl->m_hWnd), 1);
}
void CDialog::SetDefID(UINT nID) { ::SendMessageA(m_hWnd, DM_SETDEFID, nID, 0); }
DWORD CDialog::GetDefID() const { return DWORD(::SendMessageA(m_hWnd, DM_GETDEFID, 0, 0)); }
void CDialog::MapDialogRect(LPRECT lpRect) const { ::MapDialogRect(m_hWnd, lpRect); }

BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  // Commands (not control notifications) go on to the owner, then to the thread object.
  if ((nCode != CN_COMMAND && UINT(nCode) != CN_UPDATE_COMMAND_UI) || nID < 0x8000 || nID >= 0xF000) return FALSE;
  if (CWnd* owner = GetParent())
    if (owner->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  if (CWinThread* thread = AfxGetThread())
    if (thread->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return FALSE;
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
  // Dialog keys for the dialog and its controls.
  return PreTranslateInput(pMsg);
}
