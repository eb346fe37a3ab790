// Property sheets, pages and wizards: the sheet window, its tab row, buttons and layout,
// page windows made on first show, and the PSN_ notifications in the order the common
// controls send them.
#include "mfc/propsheet.h"

#include <algorithm>

#include "dialog_template.h"
#include "mfc/app.h"
#include "mfc/resource.h"
#include "mfc/wndmsg.h"
#include "user/cc_tab.h"

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

namespace {

// Layout in dialog units of the templates' font (6 by 13 pixels a character).
constexpr int kMarginX = 7 * 6 / 4;
// The divisions drop fractions: 7 units become 42 / 4 = 10 pixels across and 91 / 8 = 11 down, a
// button is 75 by 22 and the gap is 6.
constexpr int kMarginY = 7 * 13 / 8;
constexpr int kButtonW = 50 * 6 / 4;
constexpr int kButtonH = 14 * 13 / 8;
constexpr int kGapX = 4 * 6 / 4;
constexpr DWORD kEtchedHorz = 0x10;  // SS_ETCHEDHORZ

// The outer window counts as inside itself, and a null on either side gives false.
bool InWindow(HWND outer, HWND h) { return h && outer && (h == outer || ::IsChild(outer, h)); }

}  // namespace

// ============================================================================ pages

CPropertyPage::CPropertyPage() = default;

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption) { Construct(nIDTemplate, nIDCaption); }

CPropertyPage::CPropertyPage(LPCTSTR lpszTemplateName, UINT nIDCaption) {
  Construct(lpszTemplateName, nIDCaption);
}

CPropertyPage::~CPropertyPage() = default;

void CPropertyPage::Construct(UINT nIDTemplate, UINT nIDCaption) {
  Construct(MAKEINTRESOURCE(nIDTemplate), nIDCaption);
}

void CPropertyPage::Construct(LPCTSTR lpszTemplateName, UINT nIDCaption) {
  m_lpszTemplateName = lpszTemplateName;
  // A numbered template also serves as the page's help ID; a named one leaves m_nIDHelp as it was.
  if (IS_INTRESOURCE(lpszTemplateName)) m_nIDHelp = UINT(reinterpret_cast<UINT_PTR>(lpszTemplateName));
  m_psp.pszTemplate = lpszTemplateName;
  // pszTitle points into the buffer of m_strCaption, so that string must not change while the
  // title is in use. With ID 0 or a failed load the flag stays off and GetTitle falls back on the
  // template's caption.
  if (nIDCaption && m_strCaption.LoadString(nIDCaption)) {
    m_psp.dwFlags |= PSP_USETITLE;
    m_psp.pszTitle = m_strCaption;
  }
}

// A template in memory wins over a named or numbered one, but only if both the flag and the
// pointer are set.
LPCDLGTEMPLATE CPropertyPage::FindPageTemplate(HINSTANCE* module) const {
  if ((m_psp.dwFlags & PSP_DLGINDIRECT) && m_psp.pResource) {
    *module = AfxGetResourceHandle();
    return m_psp.pResource;
  }
  return mfc::FindDialogTemplate(m_lpszTemplateName ? m_lpszTemplateName : m_psp.pszTemplate, module);
}

// A page with a named template yields 0, so it cannot be the target when a notification answers
// with a page ID.
UINT CPropertyPage::GetTemplateID() const {
  LPCTSTR name = m_lpszTemplateName ? m_lpszTemplateName : m_psp.pszTemplate;
  return name && IS_INTRESOURCE(name) ? UINT(reinterpret_cast<UINT_PTR>(name)) : 0;
}

// Tries the page's own title first, which may be a string or a resource ID, then the template's
// caption, and ends with an empty string.
CString CPropertyPage::GetTitle() const {
  if ((m_psp.dwFlags & PSP_USETITLE) && m_psp.pszTitle) {
    if (IS_INTRESOURCE(m_psp.pszTitle)) {
      CString s;
      s.LoadString(UINT(reinterpret_cast<UINT_PTR>(m_psp.pszTitle)));
      return s;
    }
    return CString(m_psp.pszTitle);
  }
  HINSTANCE module = nullptr;
  LPCDLGTEMPLATE t = FindPageTemplate(&module);
  return CString(t && t->caption ? t->caption : "");
}

BOOL CPropertyPage::CreatePage(CPropertySheet* pSheet) {
  HINSTANCE module = AfxGetResourceHandle();
  LPCDLGTEMPLATE t = FindPageTemplate(&module);
  if (!t || !pSheet->m_hWnd) return FALSE;
  // The template as a hidden child of the sheet whose controls take part in the
  // sheet's dialog keys.
  m_pageTemplate = *t;
  // WS_VISIBLE goes because ShowPage shows the page only after placing it and asking it to become
  // active. The popup and caption styles make no sense for a child, and DS_CONTROL lets the Tab
  // key move into the page's controls.
  m_pageTemplate.style = (t->style & ~DWORD(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX |
                                             WS_MAXIMIZEBOX | WS_VISIBLE | WS_DISABLED | DS_MODALFRAME |
                                             DS_SYSMODAL | DS_CENTER | DS_CENTERMOUSE | DS_ABSALIGN)) |
                         WS_CHILD | DS_CONTROL | DS_3DLOOK;
  m_pageTemplate.exStyle |= WS_EX_CONTROLPARENT;
  m_pageTemplate.menu = {};
  // A window made anew starts over: its first activation skips the refresh in OnSetActive, since
  // creation has just filled the controls.
  m_bFirstSetActive = TRUE;
  // The hook ties this object to the window while it is being created, which is what the
  // comparison with m_hWnd checks at the end. It must be taken off right after, or it could catch
  // another window.
  AfxHookWindowCreate(this);
  HWND h = ::CreateDialogIndirectParamA(module, &m_pageTemplate, pSheet->m_hWnd, &AfxDlgProc, 0);
  AfxUnhookWindowCreate();
  return h != nullptr && m_hWnd == h;
}

// The sheet tracks changes by window handle, so a call before the page has a window has no effect.
void CPropertyPage::SetModified(BOOL bChanged) {
  CWnd* sheet = m_hWnd ? GetParent() : nullptr;
  if (sheet) sheet->SendMessage(bChanged ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(m_hWnd));
}

void CPropertyPage::CancelToClose() {
  if (CWnd* sheet = m_hWnd ? GetParent() : nullptr) sheet->SendMessage(PSM_CANCELTOCLOSE);
}

// Gives the first non-zero answer of the pages, or 0 if there is none. The asking page is among
// those asked.
LRESULT CPropertyPage::QuerySiblings(WPARAM wParam, LPARAM lParam) {
  CWnd* sheet = m_hWnd ? GetParent() : nullptr;
  return sheet ? sheet->SendMessage(PSM_QUERYSIBLINGS, wParam, lParam) : 0;
}

BOOL CPropertyPage::OnSetActive() {
  // The controls show the members again each time the page comes back.
  if (m_bFirstSetActive)
    m_bFirstSetActive = FALSE;
  else
    UpdateData(FALSE);
  return TRUE;
}

// Reads the controls into the members. A failed validation returns FALSE, and the user stays on
// the page.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }
void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}
// By default applying comes down to OnOK, and resetting to OnCancel, so a page may override either
// the specific or the general method.
BOOL CPropertyPage::OnApply() {
  OnOK();
  return TRUE;
}
void CPropertyPage::OnReset() { OnCancel(); }
BOOL CPropertyPage::OnQueryCancel() { return TRUE; }
LRESULT CPropertyPage::OnWizardBack() { return 0; }
LRESULT CPropertyPage::OnWizardNext() { return 0; }
BOOL CPropertyPage::OnWizardFinish() { return TRUE; }

BOOL CPropertyPage::PreTranslateMessage(MSG*) {
  // The sheet above gives the page its dialog keys, with its own buttons.
  return FALSE;
}

BOOL CPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  HWND sheet = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
  // Only notifications from the sheet itself are handled here; those of the page's controls take
  // the usual dialog route, even if a code happens to match.
  if (!hdr || !sheet || hdr->hwndFrom != sheet) return CDialog::OnNotify(wParam, lParam, pResult);
  switch (hdr->code) {
    // The answer travels in *pResult, while TRUE only says the message was handled. Here -1 tells
    // ShowPage that the page refuses.
    case PSN_SETACTIVE: *pResult = OnSetActive() ? 0 : -1; return TRUE;
    // The sheet reads 0 as consent, so a handler's TRUE has to be inverted.
    case PSN_KILLACTIVE: *pResult = !OnKillActive(); return TRUE;
    // A refusal from OnApply stops the sheet without changing pages; PSNRET_INVALID would also
    // bring this page to the front.
    case PSN_APPLY: *pResult = OnApply() ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE; return TRUE;
    case PSN_RESET: OnReset(); *pResult = 0; return TRUE;
    case PSN_QUERYCANCEL: *pResult = !OnQueryCancel(); return TRUE;
    // The wizard results go through unchanged: 0 moves on, -1 stays, and another value is the
    // template ID of the page to show.
    case PSN_WIZBACK: *pResult = OnWizardBack(); return TRUE;
    case PSN_WIZNEXT: *pResult = OnWizardNext(); return TRUE;
    case PSN_WIZFINISH: *pResult = !OnWizardFinish(); return TRUE;
    // Help arrives as the ID_HELP command, the same one that AddPage looks for in the page's
    // message map.
    case PSN_HELP: SendMessage(WM_COMMAND, ID_HELP); *pResult = 0; return TRUE;
    default: return CDialog::OnNotify(wParam, lParam, pResult);
  }
}

// ============================================================================ sheet

struct CPropertySheet::State {
  DLGTEMPLATE tmpl{};
  // Backs the caption pointer in tmpl, so it has to live as long as the template does.
  CString caption;
  HWND tab = nullptr;
  HWND etched = nullptr;
  // An index into m_pages, or -1 while no page is active.
  int active = -1;
  std::vector<HWND> changed;  // pages that told of changes not yet applied
  DWORD wizButtons = PSWIZB_BACK | PSWIZB_NEXT;
  // Once the Finish text has been set, Finish takes over from Back and Next until the sheet's
  // window is created again.
  bool finishText = false;
  bool done = false;  // a modeless sheet whose OK or Cancel was pressed
  SIZE page{};        // the largest page, in pixels
};

BEGIN_MESSAGE_MAP(CPropertySheet, CWnd)
  ON_WM_CLOSE()
END_MESSAGE_MAP()

CPropertySheet::CPropertySheet() : m_state(std::make_unique<State>()) {}

CPropertySheet::CPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
    : m_state(std::make_unique<State>()) {
  Construct(nIDCaption, pParentWnd, iSelectPage);
}

CPropertySheet::CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : m_state(std::make_unique<State>()) {
  Construct(pszCaption, pParentWnd, iSelectPage);
}

CPropertySheet::~CPropertySheet() {
  // The window goes while the object is still a sheet; the pages stay the owner's.
  if (m_hWnd) DestroyWindow();
}

void CPropertySheet::Construct(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage) {
  m_strCaption.LoadString(nIDCaption);
  m_pParentWnd = pParentWnd;
  m_psh.nStartPage = iSelectPage;
}

void CPropertySheet::Construct(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage) {
  m_strCaption = pszCaption ? pszCaption : "";
  m_pParentWnd = pParentWnd;
  m_psh.nStartPage = iSelectPage;
}

BOOL CPropertySheet::IsWizard() const { return (m_psh.dwFlags & PSH_WIZARD) != 0; }

// ---- pages ----

void CPropertySheet::AddPage(CPropertyPage* pPage) {
  if (!pPage) return;
  // A page that handles the help command gets the Help button.
  AFX_CMDHANDLERINFO info{};
  // With a non-null info the call only looks for a handler and does not run it. Naming CCmdTarget
  // bypasses an override, so just the page's own map decides.
  if (pPage->CCmdTarget::OnCmdMsg(ID_HELP, CN_COMMAND, nullptr, &info)) pPage->m_psp.dwFlags |= PSP_HASHELP;
  // The sheet keeps the bare pointer, so the page object must outlive its stay in the sheet.
  m_pages.push_back(pPage);
  // A live sheet gets the tab at once but is not measured again, so the new page takes the
  // existing area.
  if (m_hWnd) InsertTab(int(m_pages.size()) - 1);
}

void CPropertySheet::RemovePage(CPropertyPage* pPage) { RemovePage(GetPageIndex(pPage)); }

// A live sheet goes through the message, since DoRemovePage also has to move the selection, the
// tab and the list of changes. The range test also absorbs the -1 for a page that is not in the
// sheet.
void CPropertySheet::RemovePage(int nPage) {
  if (nPage < 0 || nPage >= GetPageCount()) return;
  if (m_hWnd)
    SendMessage(PSM_REMOVEPAGE, WPARAM(nPage));
  else
    m_pages.erase(m_pages.begin() + nPage);
}

int CPropertySheet::GetPageCount() const { return int(m_pages.size()); }

CPropertyPage* CPropertySheet::GetPage(int nPage) const {
  return nPage >= 0 && nPage < GetPageCount() ? m_pages[size_t(nPage)] : nullptr;
}

int CPropertySheet::GetPageIndex(CPropertyPage* pPage) {
  auto it = std::find(m_pages.begin(), m_pages.end(), pPage);
  return it == m_pages.end() ? -1 : int(it - m_pages.begin());
}

// Before the window exists the answer is the page that will open first; afterwards it is the page
// shown, or -1.
int CPropertySheet::GetActiveIndex() const { return m_hWnd ? m_state->active : int(m_psh.nStartPage); }

CPropertyPage* CPropertySheet::GetActivePage() const { return GetPage(GetActiveIndex()); }

BOOL CPropertySheet::SetActivePage(int nPage) {
  if (nPage < 0 || nPage >= GetPageCount()) return FALSE;
  if (!m_hWnd) {
    m_psh.nStartPage = UINT(nPage);
    return TRUE;
  }
  return BOOL(SendMessage(PSM_SETCURSEL, WPARAM(nPage)));
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* pPage) { return SetActivePage(GetPageIndex(pPage)); }

int CPropertySheet::FindPageById(UINT id) const {
  for (size_t i = 0; i < m_pages.size(); ++i)
    if (m_pages[i]->GetTemplateID() == id) return int(i);
  return -1;
}

// ---- modes, title, buttons ----

void CPropertySheet::SetTitle(LPCTSTR lpszText, UINT nStyle) {
  m_strCaption = lpszText ? lpszText : "";
  // The mask lets nStyle change the title flag only, so other bits in it cannot switch the sheet's
  // mode.
  m_psh.dwFlags = (m_psh.dwFlags & ~DWORD(PSH_PROPTITLE)) | (nStyle & PSH_PROPTITLE);
  if (m_hWnd) UpdateCaption();
}

void CPropertySheet::UpdateCaption() {
  CString text = m_strCaption;
  if (m_psh.dwFlags & PSH_PROPTITLE) text = CString("Properties for ") + m_strCaption;
  ::SetWindowTextA(m_hWnd, text);
}

void CPropertySheet::SetWizardMode() { m_psh.dwFlags |= PSH_WIZARD; }

void CPropertySheet::SetWizardButtons(DWORD dwFlags) {
  if (m_hWnd) SendMessage(PSM_SETWIZBUTTONS, 0, LPARAM(dwFlags));
  else m_state->wizButtons = dwFlags;
}

void CPropertySheet::SetFinishText(LPCTSTR lpszText) {
  if (m_hWnd) SendMessage(PSM_SETFINISHTEXT, 0, reinterpret_cast<LPARAM>(lpszText));
}

void CPropertySheet::EnableStackedTabs(BOOL bStacked) {
  // Remembered for the tab control that BuildSheet will make; one that already exists has its
  // style switched now.
  m_bStacked = bStacked;
  if (m_state->tab) CWnd::ModifyStyle(m_state->tab, bStacked ? 0 : TCS_MULTILINE, bStacked ? TCS_MULTILINE : 0, 0);
}

CTabCtrl* CPropertySheet::GetTabControl() const {
  // A tab control object is a window object without members of its own.
  HWND tab = m_hWnd ? reinterpret_cast<HWND>(::SendMessageA(m_hWnd, PSM_GETTABCONTROL, 0, 0)) : nullptr;
  return tab ? reinterpret_cast<CTabCtrl*>(CWnd::FromHandle(tab)) : nullptr;
}

void CPropertySheet::PressButton(int nButton) {
  if (m_hWnd) SendMessage(PSM_PRESSBUTTON, WPARAM(nButton));
}

// For a modeless sheet this destroys the window at once, unlike FinishSheet, which only marks it
// as done.
void CPropertySheet::EndDialog(int nEndID) {
  m_nModalResult = nEndID;
  if (m_bModeless)
    DestroyWindow();
  else
    EndModalLoop(nEndID);
}

// ---- creation ----

BOOL CPropertySheet::CreateSheetWindow(CWnd* pParentWnd, DWORD dwStyle, DWORD dwExStyle) {
  State& s = *m_state;
  // Each window starts from a fresh State, so handles and pending changes of an earlier one do not
  // carry over.
  s = State{};
  s.caption = m_strCaption;
  s.tmpl.style = dwStyle | DS_SETFONT | DS_3DLOOK;
  s.tmpl.exStyle = dwExStyle | WS_EX_CONTROLPARENT;
  // A provisional size: LayOut works out the real one from the pages and buttons.
  s.tmpl.rect = {0, 0, 100, 50};
  s.tmpl.caption = s.caption;
  s.tmpl.font.pointSize = 8;
  s.tmpl.font.face = "MS Sans Serif";
  HWND parent = pParentWnd ? pParentWnd->m_hWnd : nullptr;
  AfxHookWindowCreate(this);
  // WM_INITDIALOG arrives inside this call, so the tabs, buttons and first page are in place by
  // the time it returns.
  HWND h = ::CreateDialogIndirectParamA(AfxGetResourceHandle(), &s.tmpl, parent, &AfxSheetDlgProc, 0);
  AfxUnhookWindowCreate();
  return h != nullptr;
}

BOOL CPropertySheet::Create(CWnd* pParentWnd, DWORD dwStyle, DWORD dwExStyle) {
  if (m_hWnd) return FALSE;
  // DWORD(-1) asks for the default style; other values are used as given.
  if (dwStyle == DWORD(-1)) dwStyle = WS_SYSMENU | WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CONTEXTHELP | WS_VISIBLE;
  m_bModeless = TRUE;
  if (pParentWnd) m_pParentWnd = pParentWnd;
  return CreateSheetWindow(m_pParentWnd, dwStyle, dwExStyle);
}

INT_PTR CPropertySheet::DoModal() {
  // A sheet that already has a window cannot be run again; -1 reports it without touching that
  // window.
  if (m_hWnd) return -1;
  m_bModeless = FALSE;
  return RunModalWindow(m_pParentWnd, [&](CWnd* owner) {
    return CreateSheetWindow(owner, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CONTEXTHELP, 0);
  });
}

INT_PTR CALLBACK AfxSheetDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return FALSE;
  // The object is found by its handle, which works because the creation hook has already tied the
  // two together.
  auto* sheet = DYNAMIC_DOWNCAST(CPropertySheet, CWnd::FromHandlePermanent(hWnd));
  if (!sheet) return TRUE;
  // The sheet is built before OnInitDialog, so an override can already reach the tab control, the
  // buttons and the active page.
  sheet->BuildSheet();
  return sheet->OnInitDialog();
}

BOOL CPropertySheet::OnInitDialog() { return TRUE; }

void CPropertySheet::BuildSheet() {
  State& s = *m_state;
  const bool wizard = IsWizard();
  HINSTANCE inst = AfxGetInstanceHandle();
  auto font = reinterpret_cast<WPARAM>(reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0)));
  // Children start with no size or position; LayOut gives them both once all of them exist.
  auto child = [&](LPCSTR cls, LPCSTR text, DWORD style, int id) {
    HWND h = ::CreateWindowExA(0, cls, text, WS_CHILD | style, 0, 0, 0, 0, m_hWnd,
                               reinterpret_cast<HMENU>(INT_PTR(id)), inst, nullptr);
    if (h) ::SendMessageA(h, WM_SETFONT, font, FALSE);
    return h;
  };

  // The largest page sets the size of every page.
  s.page = {};
  for (CPropertyPage* p : m_pages) {
    HINSTANCE module = nullptr;
    if (LPCDLGTEMPLATE t = p->FindPageTemplate(&module)) {
      // Template sizes are in dialog units, and MapDialogRect converts them with the sheet's font:
      // with characters 6 pixels wide, 200 units become 300 pixels. Width and height are maximized
      // separately, so they may come from different pages.
      RECT r{0, 0, t->rect.cx, t->rect.cy};
      ::MapDialogRect(m_hWnd, &r);
      s.page.cx = std::max<LONG>(s.page.cx, r.right);
      s.page.cy = std::max<LONG>(s.page.cy, r.bottom);
    }
  }

  // A wizard leaves s.tab null, and the other methods take that as the sign to work without a tab
  // row.
  if (!wizard) {
    s.tab = child(WC_TABCONTROLA, "", WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS | (m_bStacked ? TCS_MULTILINE : 0),
                  AFX_IDC_TAB_CONTROL);
    for (int i = 0; i < GetPageCount(); ++i) InsertTab(i);
  }
  // One page with help is enough to create the button; ShowPage then enables or disables it for
  // each page.
  bool help = (m_psh.dwFlags & PSH_HASHELP) != 0;
  for (CPropertyPage* p : m_pages) help = help || (p->m_psp.dwFlags & PSP_HASHELP);
  if (wizard) {
    s.etched = child("STATIC", "", WS_VISIBLE | kEtchedHorz, -1);
    child("BUTTON", "< &Back", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, ID_WIZBACK);
    child("BUTTON", "&Next >", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, ID_WIZNEXT);
    // Finish is created hidden. SetWizButtons decides when it shows.
    child("BUTTON", "Finish", WS_TABSTOP | BS_PUSHBUTTON, ID_WIZFINISH);
    child("BUTTON", "Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL);
    if (help) child("BUTTON", "Help", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, IDHELP);
    ::SendMessageA(m_hWnd, DM_SETDEFID, ID_WIZNEXT, 0);
  } else if (!m_bModeless) {
    child("BUTTON", "OK", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK);
    child("BUTTON", "Cancel", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL);
    // Apply starts disabled and is enabled by PSM_CHANGED, when a page reports a change.
    if (!(m_psh.dwFlags & PSH_NOAPPLYNOW))
      child("BUTTON", "&Apply", WS_VISIBLE | WS_TABSTOP | WS_DISABLED | BS_PUSHBUTTON, ID_APPLY_NOW);
    if (help) child("BUTTON", "Help", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, IDHELP);
    ::SendMessageA(m_hWnd, DM_SETDEFID, IDOK, 0);
  }
  // The layout needs the tabs and buttons to exist, and has to come before ShowPage, which takes
  // the page area from the tab control's final size.
  LayOut();
  UpdateCaption();
  if (wizard) SetWizButtons(s.wizButtons);

  int start = int(m_psh.nStartPage);
  // A start index outside the list, including one that turns negative in the cast, falls back to
  // the first page. Direction +1 then lets a start page that refuses be passed over.
  if (start < 0 || start >= GetPageCount()) start = 0;
  if (GetPageCount() > 0) ShowPage(start, +1, false);
  // Centring has to wait until LayOut has set the final size.
  if (!m_bModeless) CenterWindow();
}

void CPropertySheet::InsertTab(int index) {
  State& s = *m_state;
  if (!s.tab) return;
  CString title = m_pages[size_t(index)]->GetTitle();
  TCITEMA item{};
  item.mask = TCIF_TEXT;
  // The cast only satisfies the structure's type: inserting a tab reads the text, and title lives
  // until the message returns.
  item.pszText = const_cast<LPSTR>(title.GetString());
  ::SendMessageA(s.tab, TCM_INSERTITEMA, WPARAM(index), reinterpret_cast<LPARAM>(&item));
}

RECT CPropertySheet::PageRect() const {
  const State& s = *m_state;
  RECT r{};
  // The tab control's rectangle is taken from screen to sheet coordinates, then shrunk to the area
  // inside the tabs. A wizard uses the margins instead: a page of 300 by 200 gets left 10, top 11,
  // right 310, bottom 211.
  if (s.tab) {
    ::GetWindowRect(s.tab, &r);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(&r), 2);
    ::SendMessageA(s.tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
  } else {
    r = {kMarginX, kMarginY, kMarginX + s.page.cx, kMarginY + s.page.cy};
  }
  return r;
}

void CPropertySheet::LayOut() {
  State& s = *m_state;
  int bottom = 0;
  int right = 0;
  if (s.tab) {
    // The tab control around the page area; its rows depend on its width.
    RECT r{0, 0, s.page.cx, s.page.cy};
    // The first pass sets the width, which settles how many rows stacked tabs need. The second
    // asks again with those rows in place and gets the right height.
    for (int pass = 0; pass < 2; ++pass) {
      RECT w = r;
      ::SendMessageA(s.tab, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&w));
      ::SetWindowPos(s.tab, nullptr, kMarginX, kMarginY, w.right - w.left, w.bottom - w.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    RECT t{};
    ::GetWindowRect(s.tab, &t);
    // The size is read back from the control, not taken from the request.
    right = kMarginX + (t.right - t.left);
    bottom = kMarginY + (t.bottom - t.top);
  } else {
    right = kMarginX + s.page.cx;
    bottom = kMarginY + s.page.cy;
  }
  if (s.etched) {
    bottom += kMarginY;
    ::SetWindowPos(s.etched, nullptr, kMarginX, bottom, right - kMarginX, 2, SWP_NOZORDER | SWP_NOACTIVATE);
    bottom += 2;
  }
  // The buttons in a row at the bottom right: Back and Next (or Finish) side by side.
  const int order[] = {IDOK, ID_WIZBACK, ID_WIZNEXT, IDCANCEL, ID_APPLY_NOW, IDHELP};
  // IDs without a button are skipped, so one list serves all modes. Finish is left out because it
  // takes Next's place below.
  std::vector<HWND> row;
  for (int id : order)
    if (HWND b = ::GetDlgItem(m_hWnd, id)) row.push_back(b);
  int height = bottom + kMarginY;
  if (!row.empty()) {
    const int y = bottom + kMarginY;
    int x = right;
    // The row is filled from the right edge leftwards. In a wizard with right at 310 and no Help,
    // Cancel lands at 310 - 75 = 235, Next at 235 - 6 - 75 = 154 and Back at 154 - 75 = 79.
    for (size_t i = row.size(); i-- > 0;) {
      x -= kButtonW;
      ::SetWindowPos(row[i], nullptr, x, y, kButtonW, kButtonH, SWP_NOZORDER | SWP_NOACTIVATE);
      const int id = ::GetDlgCtrlID(row[i]);
      if (id == ID_WIZNEXT) {
        if (HWND finish = ::GetDlgItem(m_hWnd, ID_WIZFINISH))
          ::SetWindowPos(finish, nullptr, x, y, kButtonW, kButtonH, SWP_NOZORDER | SWP_NOACTIVATE);
      }
      if (id != ID_WIZNEXT) x -= kGapX;  // Back sits against Next
    }
    height = y + kButtonH + kMarginY;
  }
  // So far the sizes describe the client area; the frame and caption are added before the window
  // is resized.
  RECT win{0, 0, right + kMarginX, height};
  ::AdjustWindowRectEx(&win, GetStyle(), FALSE, GetExStyle());
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, win.right - win.left, win.bottom - win.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- pages at run time ----

LRESULT CPropertySheet::SendPageNotify(CPropertyPage* pPage, UINT code, LPARAM lParam) {
  // A page without a window yields 0, which callers read as consent: a page that was never shown
  // cannot block anything.
  if (!pPage || !pPage->m_hWnd) return 0;
  PSHNOTIFY n{};
  // The page recognizes the sheet's notifications by this handle, so it must be the sheet's own.
  n.hdr.hwndFrom = m_hWnd;
  n.hdr.idFrom = 0;
  n.hdr.code = code;
  n.lParam = lParam;
  return ::SendMessageA(pPage->m_hWnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

// Makes nPage the active page, creating its window if needed. The sign of dir says which way to
// pass over pages that refuse, and 0 insists on the page given. askCurrent is false when the
// current page has already agreed or must not be asked.
BOOL CPropertySheet::ShowPage(int nPage, int dir, bool askCurrent) {
  State& s = *m_state;
  if (nPage < 0 || nPage >= GetPageCount()) return FALSE;
  CPropertyPage* old = GetPage(s.active);
  // The current page is asked before anything changes, so a refusal leaves the sheet as it was.
  // Showing the active page again asks nothing.
  if (askCurrent && old && s.active != nPage && SendPageNotify(old, PSN_KILLACTIVE)) return FALSE;
  const RECT area = PageRect();
  // The number of tries is limited to the page count, so pages that keep naming each other cannot
  // loop forever.
  for (int tries = GetPageCount(); tries > 0; --tries) {
    CPropertyPage* page = m_pages[size_t(nPage)];
    if (!page->m_hWnd && !page->CreatePage(this)) return FALSE;
    ::SetWindowPos(page->m_hWnd, s.tab ? s.tab : HWND_BOTTOM, area.left, area.top, area.right - area.left,
                   area.bottom - area.top, SWP_NOACTIVATE);
    LRESULT r = SendPageNotify(page, PSN_SETACTIVE);
    // With dir 0 the answer is ignored. Otherwise, moving forward from page 0, an answer of -1
    // from page 1 leads on to page 2.
    if (r == 0 || dir == 0) break;
    // A page that refuses is passed over in the direction of travel, or names the next.
    int next = r == -1 ? nPage + dir : FindPageById(UINT(r));
    // If there is no further page that way, or the ID is unknown, the last page asked is shown all
    // the same.
    if (next < 0 || next >= GetPageCount()) break;
    nPage = next;
  }
  CPropertyPage* page = m_pages[size_t(nPage)];
  if (!page->m_hWnd) return FALSE;
  // The focus is read before the old page is hidden, since hiding it can change the focus.
  HWND focus = ::GetFocus();
  const bool focusLost = !focus || (old && old != page && InWindow(old->m_hWnd, focus));
  ::ShowWindow(page->m_hWnd, SW_SHOWNA);
  if (old && old != page && old->m_hWnd) ::ShowWindow(old->m_hWnd, SW_HIDE);
  // The index changes only now, because the steps above still need to know which page was active.
  s.active = nPage;
  // Selecting a tab by message sends no TCN_SELCHANGE, so this does not lead back into ShowPage.
  if (s.tab) ::SendMessageA(s.tab, TCM_SETCURSEL, WPARAM(nPage), 0);
  // A wizard takes the title of a page that has one (its own, PSP_USETITLE, else its
  // template's caption) as its caption; a page without either leaves it.
  if (IsWizard()) {
    CString text = page->GetTitle();
    if (!text.IsEmpty()) {
      if (m_psh.dwFlags & PSH_PROPTITLE) text = CString("Properties for ") + text;
      ::SetWindowTextA(m_hWnd, text);
    }
  }
  if (HWND help = ::GetDlgItem(m_hWnd, IDHELP))
    ::EnableWindow(help, (page->m_psp.dwFlags & PSP_HASHELP) || (m_psh.dwFlags & PSH_HASHELP));
  // The focus moves only if it was on the old page or nowhere, and the sheet is visible. A change
  // of page made by the program thus does not take the focus from another window.
  if (focusLost && ::IsWindowVisible(m_hWnd) && InWindow(m_hWnd, focus ? focus : m_hWnd)) {
    // The first control that takes the Tab key gets the focus, else the tab control, else the
    // sheet.
    HWND first = ::GetNextDlgTabItem(page->m_hWnd, nullptr, FALSE);
    ::SetFocus(first ? first : (s.tab ? s.tab : m_hWnd));
  }
  return TRUE;
}

void CPropertySheet::DoRemovePage(int nPage) {
  State& s = *m_state;
  if (nPage < 0 || nPage >= GetPageCount()) return;
  // The switch to a neighbour happens while the page is still in the list, so the indices are
  // still valid. The page being removed is not asked, and with direction 0 the neighbour cannot
  // decline.
  CPropertyPage* page = m_pages[size_t(nPage)];
  // The active page gives way to its neighbour (the one before it, else the next).
  if (s.active == nPage && GetPageCount() > 1) ShowPage(nPage > 0 ? nPage - 1 : nPage + 1, 0, false);
  if (s.tab) ::SendMessageA(s.tab, TCM_DELETEITEM, WPARAM(nPage), 0);
  m_pages.erase(m_pages.begin() + nPage);
  // Later pages have moved down by one: with page 2 active, removing page 0 makes the active index
  // 1. It becomes -1 when the page removed was the only one.
  if (s.active == nPage)
    s.active = -1;
  else if (s.active > nPage)
    --s.active;
  if (s.tab && s.active >= 0) ::SendMessageA(s.tab, TCM_SETCURSEL, WPARAM(s.active), 0);
  if (page->m_hWnd) {
    // The list is keyed by window handle, so the entry must go before the window is destroyed. A
    // change pending on the removed page no longer keeps Apply enabled.
    std::erase(s.changed, page->m_hWnd);
    if (s.changed.empty())
      if (HWND apply = ::GetDlgItem(m_hWnd, ID_APPLY_NOW)) ::EnableWindow(apply, FALSE);
    // Only the window goes; the page object stays with its owner.
    page->DestroyWindow();
  }
}

BOOL CPropertySheet::Apply(bool bOK) {
  State& s = *m_state;
  // The current page comes first, since PSN_KILLACTIVE is what makes it validate its controls and
  // store them in its members by default.
  if (CPropertyPage* cur = GetPage(s.active))
    if (SendPageNotify(cur, PSN_KILLACTIVE)) return FALSE;
  // Every page that has been made, in order; one that refuses stops the rest.
  for (size_t i = 0; i < m_pages.size(); ++i) {
    CPropertyPage* page = m_pages[i];
    // A page that was never shown has no window and no edits, so it is not asked.
    if (!page->m_hWnd) continue;
    LRESULT r = SendPageNotify(page, PSN_APPLY, bOK);
    // PSNRET_INVALID also brings up the page that refused. Pages before it have already applied
    // their changes, and the list of changes is kept, so Apply stays enabled.
    if (r == PSNRET_INVALID) ShowPage(int(i), 0, false);
    if (r == PSNRET_INVALID || r == PSNRET_INVALID_NOCHANGEPAGE) return FALSE;
  }
  s.changed.clear();
  if (HWND apply = ::GetDlgItem(m_hWnd, ID_APPLY_NOW)) {
    // The focus moves to OK before Apply is disabled, because a disabled button that held it would
    // leave the keyboard without a target.
    if (::GetFocus() == apply) ::SetFocus(::GetDlgItem(m_hWnd, IDOK));
    ::EnableWindow(apply, FALSE);
  }
  return TRUE;
}

// A modeless sheet is only marked: PSM_GETCURRENTPAGEHWND then returns null, which tells the
// owner's message loop that it may destroy the window.
void CPropertySheet::FinishSheet(int result) {
  m_nModalResult = result;
  if (m_bModeless)
    m_state->done = true;
  else
    EndModalLoop(result);
}

void CPropertySheet::HandleButton(int id) {
  State& s = *m_state;
  CPropertyPage* cur = GetPage(s.active);
  switch (id) {
    case IDOK:
      if (Apply(true)) FinishSheet(IDOK);
      break;
    case ID_APPLY_NOW: Apply(false); break;
    case IDCANCEL:
      // The active page may veto the cancel. After that there is no way back, and every page that
      // has a window gets PSN_RESET.
      if (cur && SendPageNotify(cur, PSN_QUERYCANCEL)) break;
      // The loop runs over a copy, as a handler that adds or removes pages would invalidate
      // iterators into m_pages.
      for (CPropertyPage* page : std::vector<CPropertyPage*>(m_pages)) SendPageNotify(page, PSN_RESET);
      FinishSheet(IDCANCEL);
      break;
    case IDHELP: SendPageNotify(cur, PSN_HELP); break;
    case ID_WIZBACK:
    case ID_WIZNEXT: {
      if (!cur) break;
      const int dir = id == ID_WIZNEXT ? 1 : -1;
      LRESULT r = SendPageNotify(cur, id == ID_WIZNEXT ? PSN_WIZNEXT : PSN_WIZBACK);
      if (r == -1) break;  // the page stays
      // From page 1, Next with answer 0 goes to page 2, while an answer of 105 looks for the page
      // whose template ID is 105. A target outside the list does nothing, so Next on the last page
      // stays there.
      int target = r == 0 ? s.active + dir : FindPageById(UINT(r));
      if (target >= 0 && target < GetPageCount()) ShowPage(target, dir, true);
      break;
    }
    case ID_WIZFINISH:
      // Finish sends neither PSN_KILLACTIVE nor PSN_APPLY, so a page that needs its controls
      // stored must do it in OnWizardFinish.
      if (cur && SendPageNotify(cur, PSN_WIZFINISH)) break;  // refused
      FinishSheet(ID_WIZFINISH);
      break;
    default: break;
  }
}

void CPropertySheet::SetWizButtons(DWORD dwFlags) {
  State& s = *m_state;
  // The flags are kept because setting the Finish text runs this method again with the same ones.
  s.wizButtons = dwFlags;
  HWND back = ::GetDlgItem(m_hWnd, ID_WIZBACK);
  HWND next = ::GetDlgItem(m_hWnd, ID_WIZNEXT);
  HWND finish = ::GetDlgItem(m_hWnd, ID_WIZFINISH);
  if (!back || !next || !finish) return;
  const bool hasFinish = (m_psh.dwFlags & PSH_WIZARDHASFINISH) != 0;
  // With BACK and NEXT alone, Next shows and Finish is hidden. Without PSH_WIZARDHASFINISH, adding
  // either finish flag shows Finish instead of Next. A custom Finish text hides Back and Next and
  // keeps Finish enabled.
  const bool showFinish = hasFinish || s.finishText || (dwFlags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH));
  const bool showNext = !s.finishText && (hasFinish || !showFinish);
  ::EnableWindow(back, (dwFlags & PSWIZB_BACK) != 0);
  ::EnableWindow(next, (dwFlags & PSWIZB_NEXT) != 0);
  ::EnableWindow(finish, s.finishText || (dwFlags & PSWIZB_FINISH) || (hasFinish && !(dwFlags & PSWIZB_DISABLEDFINISH)));
  // Taken before the buttons change, as hiding the focused one may move the focus.
  HWND focus = ::GetFocus();
  ::ShowWindow(back, s.finishText ? SW_HIDE : SW_SHOWNA);
  ::ShowWindow(next, showNext ? SW_SHOWNA : SW_HIDE);
  ::ShowWindow(finish, showFinish ? SW_SHOWNA : SW_HIDE);
  // The default button is Next while it is shown and enabled, else Finish if that is shown.
  const int def = showNext && ::IsWindowEnabled(next) ? ID_WIZNEXT : showFinish ? ID_WIZFINISH : ID_WIZNEXT;
  ::SendMessageA(m_hWnd, DM_SETDEFID, WPARAM(def), 0);
  // The focus does not stay on a button that went away.
  if (focus && (focus == back || focus == next || focus == finish) &&
      (!::IsWindowVisible(focus) || !::IsWindowEnabled(focus)))
    ::SetFocus(::GetDlgItem(m_hWnd, def));
}

// ---- messages ----

LRESULT CPropertySheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  State& s = *m_state;
  switch (message) {
    case PSM_SETCURSEL: {
      int index = int(wParam);
      // A page pointer wins over the index. One that is not in the sheet gives -1, which ShowPage
      // turns down.
      if (lParam) index = GetPageIndex(reinterpret_cast<CPropertyPage*>(lParam));
      return ShowPage(index, 0, true);
    }
    case PSM_SETCURSELID: return ShowPage(FindPageById(UINT(lParam)), 0, true);
    case PSM_ADDPAGE:
      if (lParam) AddPage(reinterpret_cast<CPropertyPage*>(lParam));
      return TRUE;
    case PSM_REMOVEPAGE: {
      int index = int(wParam);
      if (lParam) index = GetPageIndex(reinterpret_cast<CPropertyPage*>(lParam));
      DoRemovePage(index);
      return TRUE;
    }
    case PSM_CHANGED: {
      auto page = reinterpret_cast<HWND>(wParam);
      // A page is listed once however often it reports a change, so a single PSM_UNCHANGED clears
      // it.
      if (page && std::find(s.changed.begin(), s.changed.end(), page) == s.changed.end()) s.changed.push_back(page);
      if (HWND apply = ::GetDlgItem(m_hWnd, ID_APPLY_NOW)) ::EnableWindow(apply, TRUE);
      return TRUE;
    }
    case PSM_UNCHANGED: {
      std::erase(s.changed, reinterpret_cast<HWND>(wParam));
      // Apply is disabled only when no other page still has changes.
      if (s.changed.empty())
        if (HWND apply = ::GetDlgItem(m_hWnd, ID_APPLY_NOW)) ::EnableWindow(apply, FALSE);
      return TRUE;
    }
    case PSM_CANCELTOCLOSE:
      if (HWND cancel = ::GetDlgItem(m_hWnd, IDCANCEL)) ::EnableWindow(cancel, FALSE);
      if (HWND ok = ::GetDlgItem(m_hWnd, IDOK)) ::SetWindowTextA(ok, "Close");
      return TRUE;
    case PSM_QUERYSIBLINGS:
      // A copy is walked here too, since a page's answer may change the list. The first non-zero
      // answer ends the round.
      for (CPropertyPage* page : std::vector<CPropertyPage*>(m_pages))
        if (page->m_hWnd)
          if (LRESULT r = ::SendMessageA(page->m_hWnd, PSM_QUERYSIBLINGS, wParam, lParam)) return r;
      return 0;
    // Works like the Apply button: the pages are applied and the sheet stays open.
    case PSM_APPLY: return Apply(false);
    case PSM_SETTITLEA: {
      auto text = reinterpret_cast<LPCSTR>(lParam);
      CString t;
      // The title may be a string or a resource ID packed into the pointer, and only the ID has to
      // be loaded.
      if (text && IS_INTRESOURCE(text))
        t.LoadString(UINT(reinterpret_cast<UINT_PTR>(text)));
      else
        t = text ? text : "";
      SetTitle(t, UINT(wParam));
      return 0;
    }
    case PSM_SETWIZBUTTONS: SetWizButtons(DWORD(lParam)); return 0;
    case PSM_SETFINISHTEXTA:
      if (HWND finish = ::GetDlgItem(m_hWnd, ID_WIZFINISH)) {
        ::SetWindowTextA(finish, lParam ? reinterpret_cast<LPCSTR>(lParam) : "");
        // The flag changes which buttons show, so the stored button flags are applied again at
        // once.
        s.finishText = true;
        SetWizButtons(s.wizButtons);
      }
      return 0;
    case PSM_PRESSBUTTON: {
      // The position is the button number of the message: 0 is Back, 1 is Next, 3 is OK and 5 is
      // Cancel. The order must not change.
      static const int ids[] = {ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH, IDOK, ID_APPLY_NOW, IDCANCEL, IDHELP};
      // wParam is unsigned, so a negative button number becomes a huge one and is turned away here
      // too.
      if (wParam >= std::size(ids)) return 0;
      HWND b = ::GetDlgItem(m_hWnd, ids[wParam]);
      // A modeless sheet has no buttons; its OK and Cancel still end it.
      if (b ? ::IsWindowEnabled(b) : (ids[wParam] == IDOK || ids[wParam] == IDCANCEL)) HandleButton(ids[wParam]);
      return 0;
    }
    case PSM_GETTABCONTROL: return reinterpret_cast<LRESULT>(s.tab);
    case PSM_ISDIALOGMESSAGE: return ::IsDialogMessageA(m_hWnd, reinterpret_cast<LPMSG>(lParam));
    case PSM_GETCURRENTPAGEHWND: {
      // A finished modeless sheet reports no page even though its window still exists.
      CPropertyPage* page = s.done ? nullptr : GetPage(s.active);
      return reinterpret_cast<LRESULT>(page ? page->m_hWnd : nullptr);
    }
    case PSM_RESTARTWINDOWS:
    case PSM_REBOOTSYSTEM: return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
  }
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (CWnd::OnCommand(wParam, lParam)) return TRUE;  // the sheet's own map first
  const int id = LOWORD(wParam);
  if (HIWORD(wParam) != BN_CLICKED) return FALSE;
  switch (id) {
    case IDOK: case IDCANCEL: case ID_APPLY_NOW: case IDHELP:
    case ID_WIZBACK: case ID_WIZNEXT: case ID_WIZFINISH: {
      // A click of a disabled or hidden button (a dialog key for the default one) does nothing.
      HWND b = ::GetDlgItem(m_hWnd, id);
      // TRUE marks the click as handled, so it goes no further although nothing was done.
      if (b && (!::IsWindowEnabled(b) || !::IsWindowVisible(b))) return TRUE;
      // A modeless sheet has no buttons, yet OK and Cancel commands from the keyboard must still
      // work; other commands without a button are swallowed.
      if (!b && id != IDCANCEL && id != IDOK) return TRUE;
      HandleButton(id);
      return TRUE;
    }
    default: return FALSE;
  }
}

BOOL CPropertySheet::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  // The second test matters in a wizard: its tab is null and would otherwise match a notification
  // with a null sender.
  if (hdr && hdr->hwndFrom == m_state->tab && m_state->tab) {
    // A TRUE result forbids the change, so a page that refuses PSN_KILLACTIVE keeps its tab
    // selected.
    if (hdr->code == TCN_SELCHANGING) {
      CPropertyPage* cur = GetPage(m_state->active);
      *pResult = cur && SendPageNotify(cur, PSN_KILLACTIVE) ? TRUE : FALSE;
      return TRUE;
    }
    if (hdr->code == TCN_SELCHANGE) {
      // The control has already moved its selection. If the page cannot be shown, the old tab is
      // selected again so that tab and page agree.
      int sel = int(::SendMessageA(m_state->tab, TCM_GETCURSEL, 0, 0));
      // The current page already agreed to go (TCN_SELCHANGING).
      if (!ShowPage(sel, 0, false)) ::SendMessageA(m_state->tab, TCM_SETCURSEL, WPARAM(m_state->active), 0);
      *pResult = 0;
      return TRUE;
    }
  }
  return CWnd::OnNotify(wParam, lParam, pResult);
}

BOOL CPropertySheet::PreTranslateMessage(MSG* pMsg) {
  if (CWnd::PreTranslateMessage(pMsg)) return TRUE;
  return PreTranslateInput(pMsg);
}

// Closing a modal sheet counts as Cancel, so the active page can veto it and the pages get
// PSN_RESET. A modeless sheet is destroyed directly, without either notification.
void CPropertySheet::OnClose() {
  m_nModalResult = IDCANCEL;
  if (m_bModeless)
    DestroyWindow();
  else
    HandleButton(IDCANCEL);
}
