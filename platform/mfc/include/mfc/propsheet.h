// Property sheets, their pages and wizards.
//
// A sheet is a dialog window of its own holding a tab control (none in wizard mode), the
// page windows and its standard buttons, laid out from the largest page template. Page
// windows are made from their templates only when first shown; what pages have been made
// get the PSN_ notifications (WM_NOTIFY from the sheet), which CPropertyPage turns into
// its virtual operations. A modal sheet has OK, Cancel, Apply and (when a page has help)
// Help; a wizard Back, Next or Finish, Cancel and Help; a modeless sheet (Create) has
// none, as its owner adds what it wants.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "mfc/dialog.h"

// ---- Sheet header and page flags ----
#ifndef PSH_WIZARD
#define PSH_DEFAULT 0x00000000
#define PSH_PROPTITLE 0x00000001
#define PSH_USEHICON 0x00000002
#define PSH_USEICONID 0x00000004
#define PSH_PROPSHEETPAGE 0x00000008
#define PSH_WIZARDHASFINISH 0x00000010
#define PSH_WIZARD 0x00000020
#define PSH_USEPSTARTPAGE 0x00000040
#define PSH_NOAPPLYNOW 0x00000080
#define PSH_USECALLBACK 0x00000100
#define PSH_HASHELP 0x00000200
#define PSH_MODELESS 0x00000400

#define PSP_DEFAULT 0x00000000
#define PSP_DLGINDIRECT 0x00000001
#define PSP_USEHICON 0x00000002
#define PSP_USEICONID 0x00000004
#define PSP_USETITLE 0x00000008
#define PSP_RTLREADING 0x00000010
#define PSP_HASHELP 0x00000020
#define PSP_USEREFPARENT 0x00000040
#define PSP_USECALLBACK 0x00000080

// ---- Messages to the sheet ----
#define PSM_SETCURSEL (WM_USER + 101)
#define PSM_REMOVEPAGE (WM_USER + 102)
#define PSM_ADDPAGE (WM_USER + 103)
#define PSM_CHANGED (WM_USER + 104)
#define PSM_RESTARTWINDOWS (WM_USER + 105)
#define PSM_REBOOTSYSTEM (WM_USER + 106)
#define PSM_CANCELTOCLOSE (WM_USER + 107)
#define PSM_QUERYSIBLINGS (WM_USER + 108)
#define PSM_UNCHANGED (WM_USER + 109)
#define PSM_APPLY (WM_USER + 110)
#define PSM_SETTITLEA (WM_USER + 111)
#define PSM_SETTITLE PSM_SETTITLEA
#define PSM_SETWIZBUTTONS (WM_USER + 112)
#define PSM_PRESSBUTTON (WM_USER + 113)
#define PSM_SETCURSELID (WM_USER + 114)
#define PSM_SETFINISHTEXTA (WM_USER + 115)
#define PSM_SETFINISHTEXT PSM_SETFINISHTEXTA
#define PSM_GETTABCONTROL (WM_USER + 116)
#define PSM_ISDIALOGMESSAGE (WM_USER + 117)
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118)

#define PSWIZB_BACK 0x00000001
#define PSWIZB_NEXT 0x00000002
#define PSWIZB_FINISH 0x00000004
#define PSWIZB_DISABLEDFINISH 0x00000008

#define PSBTN_BACK 0
#define PSBTN_NEXT 1
#define PSBTN_FINISH 2
#define PSBTN_OK 3
#define PSBTN_APPLYNOW 4
#define PSBTN_CANCEL 5
#define PSBTN_HELP 6

// ---- Notifications to the pages ----
#define PSN_FIRST (0U - 200U)
#define PSN_SETACTIVE (PSN_FIRST - 0)
#define PSN_KILLACTIVE (PSN_FIRST - 1)
#define PSN_APPLY (PSN_FIRST - 2)
#define PSN_RESET (PSN_FIRST - 3)
#define PSN_HELP (PSN_FIRST - 5)
#define PSN_WIZBACK (PSN_FIRST - 6)
#define PSN_WIZNEXT (PSN_FIRST - 7)
#define PSN_WIZFINISH (PSN_FIRST - 8)
#define PSN_QUERYCANCEL (PSN_FIRST - 9)

#define PSNRET_NOERROR 0
#define PSNRET_INVALID 1
#define PSNRET_INVALID_NOCHANGEPAGE 2

#define ID_PSRESTARTWINDOWS 0x2
#define ID_PSREBOOTSYSTEM (ID_PSRESTARTWINDOWS | 0x1)
#endif

// The ids of the sheet's own buttons and tab control.
#ifndef ID_WIZBACK
#define ID_APPLY_NOW 0x3021
#define ID_WIZBACK 0x3023
#define ID_WIZNEXT 0x3024
#define ID_WIZFINISH 0x3025
#endif
#ifndef AFX_IDC_TAB_CONTROL
#define AFX_IDC_TAB_CONTROL 0x3020
#endif
#ifndef IDHELP
#define IDHELP 9
#endif

struct PROPSHEETPAGEA {
  DWORD dwSize = sizeof(PROPSHEETPAGEA);
  DWORD dwFlags = PSP_DEFAULT;
  HINSTANCE hInstance = nullptr;
  LPCSTR pszTemplate = nullptr;
  LPCDLGTEMPLATE pResource = nullptr;  // with PSP_DLGINDIRECT
  HICON hIcon = nullptr;
  LPCSTR pszTitle = nullptr;  // with PSP_USETITLE
  DLGPROC pfnDlgProc = nullptr;
  LPARAM lParam = 0;
  void* pfnCallback = nullptr;
  UINT* pcRefParent = nullptr;
};
typedef PROPSHEETPAGEA PROPSHEETPAGE;
typedef PROPSHEETPAGEA* LPPROPSHEETPAGE;

struct PROPSHEETHEADERA {
  DWORD dwSize = sizeof(PROPSHEETHEADERA);
  DWORD dwFlags = PSH_DEFAULT;
  HWND hwndParent = nullptr;
  HINSTANCE hInstance = nullptr;
  HICON hIcon = nullptr;
  LPCSTR pszCaption = nullptr;
  UINT nPages = 0;
  UINT nStartPage = 0;
  PROPSHEETPAGEA* ppsp = nullptr;
  void* pfnCallback = nullptr;
};
typedef PROPSHEETHEADERA PROPSHEETHEADER;

// What a PSN_ notification carries.
struct PSHNOTIFY {
  NMHDR hdr;
  LPARAM lParam;  // PSN_APPLY: TRUE when OK was pressed
};
typedef PSHNOTIFY* LPPSHNOTIFY;

KRT_BEGIN_EXPORTS

class CPropertySheet;
class CTabCtrl;

class CPropertyPage : public CDialog {
  DECLARE_DYNAMIC(CPropertyPage)

 public:
  CPropertyPage();
  explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);
  explicit CPropertyPage(LPCTSTR lpszTemplateName, UINT nIDCaption = 0);
  ~CPropertyPage() override;
  void Construct(UINT nIDTemplate, UINT nIDCaption = 0);
  void Construct(LPCTSTR lpszTemplateName, UINT nIDCaption = 0);

  PROPSHEETPAGE m_psp;

  // Tells the sheet that the page's data changed (Apply follows), or no longer differs.
  void SetModified(BOOL bChanged = TRUE);
  void CancelToClose();
  // Sends PSM_QUERYSIBLINGS to the sheet: the first page's non-zero answer, else 0.
  LRESULT QuerySiblings(WPARAM wParam, LPARAM lParam);

  // The virtual operations, in the order the sheet calls them.
  virtual BOOL OnSetActive();
  virtual BOOL OnKillActive();
  void OnOK() override;
  void OnCancel() override;
  virtual BOOL OnApply();
  virtual void OnReset();
  virtual BOOL OnQueryCancel();
  // 0: the next (previous) page; -1: stay; otherwise the template id of the page to go to.
  virtual LRESULT OnWizardBack();
  virtual LRESULT OnWizardNext();
  // FALSE keeps the wizard open.
  virtual BOOL OnWizardFinish();

  BOOL PreTranslateMessage(MSG* pMsg) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

  // The page's title: PSP_USETITLE's text, else the template's caption.
  CString GetTitle() const;
  // The template's id, or 0 for a named template.
  UINT GetTemplateID() const;

 protected:
  CString m_strCaption;
  BOOL m_bFirstSetActive = TRUE;

 private:
  friend class CPropertySheet;
  BOOL CreatePage(CPropertySheet* pSheet);
  LPCDLGTEMPLATE FindPageTemplate(HINSTANCE* module) const;
  DLGTEMPLATE m_pageTemplate{};  // the page's template as a child of the sheet
};

class CPropertySheet : public CWnd {
  DECLARE_DYNAMIC(CPropertySheet)

 public:
  CPropertySheet();
  explicit CPropertySheet(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  explicit CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  ~CPropertySheet() override;
  void Construct(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  void Construct(LPCTSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);

  PROPSHEETHEADER m_psh;

  // Modeless; dwStyle -1 is WS_SYSMENU | WS_POPUP | WS_CAPTION | DS_MODALFRAME |
  // DS_CONTEXTHELP | WS_VISIBLE.
  virtual BOOL Create(CWnd* pParentWnd = nullptr, DWORD dwStyle = DWORD(-1), DWORD dwExStyle = 0);
  // IDOK, IDCANCEL or ID_WIZFINISH; -1 when the sheet could not be made.
  virtual INT_PTR DoModal();
  virtual BOOL OnInitDialog();

  // Pages: added at the end of the tab row, also while the sheet runs; the sheet never
  // deletes a page object.
  void AddPage(CPropertyPage* pPage);
  void RemovePage(CPropertyPage* pPage);
  void RemovePage(int nPage);
  int GetPageCount() const;
  CPropertyPage* GetPage(int nPage) const;
  int GetPageIndex(CPropertyPage* pPage);
  CPropertyPage* GetActivePage() const;
  int GetActiveIndex() const;
  BOOL SetActivePage(int nPage);
  BOOL SetActivePage(CPropertyPage* pPage);

  // nStyle PSH_PROPTITLE makes the caption "Properties for <text>".
  void SetTitle(LPCTSTR lpszText, UINT nStyle = 0);
  void SetWizardMode();
  void SetWizardButtons(DWORD dwFlags);
  void SetFinishText(LPCTSTR lpszText);
  // TRUE (the default): tabs that do not fit stack into rows; FALSE: one scrolling row.
  void EnableStackedTabs(BOOL bStacked);
  CTabCtrl* GetTabControl() const;
  void PressButton(int nButton);
  void EndDialog(int nEndID);

  BOOL IsWizard() const;
  BOOL IsModeless() const { return m_bModeless; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  afx_msg void OnClose();
  DECLARE_MESSAGE_MAP()

  CString m_strCaption;
  CWnd* m_pParentWnd = nullptr;
  BOOL m_bStacked = TRUE;
  BOOL m_bModeless = FALSE;

 private:
  struct State;
  friend class CPropertyPage;
  friend INT_PTR CALLBACK AfxSheetDlgProc(HWND, UINT, WPARAM, LPARAM);
  BOOL CreateSheetWindow(CWnd* pParentWnd, DWORD dwStyle, DWORD dwExStyle);
  void BuildSheet();
  void LayOut();
  void UpdateCaption();
  void InsertTab(int index);
  LRESULT SendPageNotify(CPropertyPage* pPage, UINT code, LPARAM lParam = 0);
  // Activates page nPage (making its window when first shown); dir steps past pages
  // that refuse (PSN_SETACTIVE -1). FALSE when the current page refused to leave.
  BOOL ShowPage(int nPage, int dir, bool askCurrent);
  void HandleButton(int id);
  BOOL Apply(bool bOK);
  void SetWizButtons(DWORD dwFlags);
  void DoRemovePage(int nPage);
  int FindPageById(UINT id) const;
  void FinishSheet(int result);
  RECT PageRect() const;

  std::vector<CPropertyPage*> m_pages;
  std::unique_ptr<State> m_state;
};

INT_PTR CALLBACK AfxSheetDlgProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

KRT_END_EXPORTS
