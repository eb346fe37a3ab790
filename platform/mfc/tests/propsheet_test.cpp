// Property sheets and wizards driven as a user does: tabs and buttons clicked through
// the UI driver, pages made when first shown, Apply, wizard steps that refuse.
#include <afxdlgs.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/boxes.h"
#include "testing/ui_driver.h"
#include "testing/wait.h"
#include "user/resource.h"

namespace {

using krt::testing::UiDriver;
// Numbering runs on from each explicit value: the pages are 410 to 413, the host dialog 414, the
// field 1100 and the settings button 1101. The wizard test also returns IDD_PAGE_D from a page as
// the id to jump to.
enum : int { IDD_PAGE_A = 410, IDD_PAGE_B, IDD_PAGE_C, IDD_PAGE_D, IDD_HOST, IDC_FIELD = 1100, IDC_SETTINGS };

using namespace user::dlg;
const user::DialogItem kPageItems[] = {
    LText("Value:", -1, {5, 5, 40, 10}),
    EditText(IDC_FIELD, {50, 5, 60, 12}),
};
constexpr DWORD kPageStyle = 0x40000000u | 0x00C00000u;  // WS_CHILD | WS_CAPTION
// Alpha is the widest page (200) and Beta the tallest (120). The first test computes the common
// page area from these two numbers, so a change to either rect changes what it must expect.
const user::DialogTemplate kPageA = {.style = kPageStyle, .rect = {0, 0, 200, 90}, .caption = "Alpha", .items = kPageItems};
const user::DialogTemplate kPageB = {.style = kPageStyle, .rect = {0, 0, 160, 120}, .caption = "Beta", .items = kPageItems};
const user::DialogTemplate kPageC = {.style = kPageStyle, .rect = {0, 0, 120, 60}, .caption = "Gamma", .items = kPageItems};
const user::DialogTemplate kPageD = {.style = kPageStyle, .rect = {0, 0, 120, 60}, .caption = "Delta", .items = kPageItems};
const user::DialogItem kHostItems[] = {PushButton("Settings", IDC_SETTINGS, {5, 5, 50, 14}),
                                       PushButton("Close", IDCANCEL, {60, 5, 50, 14})};
const user::DialogTemplate kHost = {
    .style = 0x80000000u | 0x00C00000u, .rect = {0, 0, 120, 30}, .caption = "Host", .items = kHostItems};
// Pages and dialogs are constructed from an id alone, so an id used below needs its template
// listed here.
const user::DialogEntry kDialogs[] = {{IDD_PAGE_A, &kPageA}, {IDD_PAGE_B, &kPageB}, {IDD_PAGE_C, &kPageC},
                                      {IDD_PAGE_D, &kPageD}, {IDD_HOST, &kHost}};
const user::ResourceTable kResources = {.dialogs = kDialogs};
KRT_RESOURCES(kResources);

// A page that writes down what the sheet asks of it.
class CLogPage : public CPropertyPage {
 public:
  // The log is borrowed and has to outlive the page. Pages that share one vector make the order of
  // calls across pages visible.
  CLogPage(UINT id, std::vector<std::string>* log) : CPropertyPage(id), log_(log) {}
  // Read afresh for each entry, so the log follows the title in force: once Beta's title is
  // overridden with "Step 2", it logs "Step 2:init".
  std::string Name() const { return std::string(GetTitle().GetString()); }
  void Note(const char* what) { log_->push_back(Name() + ":" + what); }
  BOOL OnInitDialog() override {
    Note("init");
    return CPropertyPage::OnInitDialog();
  }
  // The cast relies on the page's parent being the sheet itself. With buttons at 0 the sheet is
  // not called, so a wizard keeps the buttons it had.
  BOOL OnSetActive() override {
    Note("set");
    if (buttons) static_cast<CPropertySheet*>(GetParent())->SetWizardButtons(buttons);
    return CPropertyPage::OnSetActive();
  }
  BOOL OnKillActive() override {
    Note("kill");
    return CPropertyPage::OnKillActive();
  }
  BOOL OnApply() override {
    Note("apply");
    return CPropertyPage::OnApply();
  }
  void OnReset() override { Note("reset"); }
  // Returning 0 goes on to the following page, -1 stays, and another value names the page to jump
  // to by its dialog id. With refuseNext at 1, the first click returns -1 and lowers the count to
  // 0; the second returns nextId.
  LRESULT OnWizardNext() override {
    Note("next");
    if (refuseNext > 0) {
      --refuseNext;
      return -1;
    }
    return nextId;
  }
  // The old value is compared, then lowered. With refuseFinish at 1, the first call tests 1 <= 0
  // and refuses; the second tests 0 <= 0 and lets the wizard end.
  BOOL OnWizardFinish() override {
    Note("finish");
    return refuseFinish-- <= 0;
  }
  DWORD buttons = 0;
  int refuseNext = 0;
  int refuseFinish = 0;
  LRESULT nextId = 0;

 private:
  std::vector<std::string>* log_;
};

// A modeless sheet that deletes itself, as plug-ins' sheets do.
class CSelfDeletingSheet : public CPropertySheet {
 public:
  // The pages are members, so they live exactly as long as the sheet. The order of the AddPage
  // calls gives them the indexes 0, 1 and 2.
  CSelfDeletingSheet(bool* deleted, std::vector<std::string>* log)
      : CPropertySheet("Module"), deleted_(deleted), a(IDD_PAGE_A, log), b(IDD_PAGE_B, log), c(IDD_PAGE_C, log) {
    AddPage(&a);
    AddPage(&b);
    AddPage(&c);
  }
  // The flag belongs to the test, which can therefore learn of the deletion without touching the
  // freed sheet.
  ~CSelfDeletingSheet() override { *deleted_ = true; }
  // The base class runs first because nothing may touch the object after it has deleted itself.
  // For the same reason instances have to come from new.
  void PostNcDestroy() override {
    CPropertySheet::PostNcDestroy();
    delete this;
  }
  bool* deleted_;
  CLogPage a, b, c;
};

// A modal dialog whose button runs a modal sheet.
class CHostDialog : public CDialog {
 public:
  explicit CHostDialog(std::vector<std::string>* log) : CDialog(IDD_HOST), log_(log) {}
  // DoModal runs a nested message loop inside this button handler and returns when the sheet has
  // ended. Only then is the dialog's state read, to show whether it was enabled again.
  afx_msg void OnSettings() {
    CPropertySheet sheet("Settings", this);
    CLogPage a(IDD_PAGE_A, log_);
    sheet.AddPage(&a);
    sheetResult = sheet.DoModal();
    ownerEnabledAfter = IsWindowEnabled();
  }
  // Stays 0 while the sheet runs, so the last test can poll it. IDOK is 1, which keeps a finished
  // sheet distinct from a running one.
  INT_PTR sheetResult = 0;
  BOOL ownerEnabledAfter = FALSE;
  std::vector<std::string>* log_;
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHostDialog, CDialog)
  ON_BN_CLICKED(IDC_SETTINGS, OnSettings)
END_MESSAGE_MAP()

class PropertySheets : public ::testing::Test {
 protected:
  static HWND Tab(CPropertySheet& s) { return reinterpret_cast<HWND>(s.SendMessage(PSM_GETTABCONTROL)); }
  CWinApp app_{"Sheet test"};
  krt::testing::BoxResponder boxes_;
  UiDriver ui_;
  // Shared by the pages of a test. Clearing it between steps makes an expectation list just the
  // calls of the latest step.
  std::vector<std::string> log_;
};

TEST_F(PropertySheets, ModelessSheetMakesPagesWhenShownAndDeletesItself) {
  bool deleted = false;
  auto* sheet = new CSelfDeletingSheet(&deleted, &log_);
  sheet->SetTitle("T-X01", PSH_PROPTITLE);
  ASSERT_TRUE(sheet->Create());
  EXPECT_EQ(UiDriver::Text(sheet->m_hWnd), "Properties for T-X01");
  EXPECT_EQ(log_, (std::vector<std::string>{"Alpha:init", "Alpha:set"}));
  EXPECT_EQ(sheet->b.m_hWnd, nullptr);
  // No standard buttons on a modeless sheet.
  for (int id : {IDOK, IDCANCEL, ID_APPLY_NOW}) EXPECT_EQ(::GetDlgItem(sheet->m_hWnd, id), nullptr) << id;
  HWND tab = Tab(*sheet);
  EXPECT_EQ(UiDriver::TabItems(tab), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));

  // The largest page sets the area every page gets.
  RECT ra{}, rtab{};
  ::GetWindowRect(sheet->a.m_hWnd, &ra);
  // Dialog units become pixels by 6/4 across and 13/8 down, which gives 300 by 195. The width is
  // Alpha's own but the height is Beta's: Alpha's 90 units would come to 146.
  EXPECT_EQ(ra.right - ra.left, 200 * 6 / 4);
  EXPECT_EQ(ra.bottom - ra.top, 120 * 13 / 8);
  ::GetWindowRect(tab, &rtab);
  EXPECT_TRUE(ra.left > rtab.left && ra.top > rtab.top && ra.right < rtab.right && ra.bottom < rtab.bottom);

  log_.clear();
  UiDriver::Foreground(sheet->m_hWnd);
  ui_.ClickTab(tab, 1);
  UiDriver::RunUntilIdle();
  // The old page is asked to leave before the new one is made, and the new one is initialised
  // before it is set active.
  EXPECT_EQ(log_, (std::vector<std::string>{"Alpha:kill", "Beta:init", "Beta:set"}));
  EXPECT_EQ(sheet->GetActiveIndex(), 1);
  EXPECT_TRUE(::IsWindowVisible(sheet->b.m_hWnd));
  EXPECT_FALSE(::IsWindowVisible(sheet->a.m_hWnd));
  EXPECT_EQ(sheet->c.m_hWnd, nullptr);

  // Back to the first page: it is not made again.
  log_.clear();
  ui_.ClickTab(tab, 0);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(log_, (std::vector<std::string>{"Beta:kill", "Alpha:set"}));

  // SendMessage returns after the close has been handled, so the sheet is already gone on the next
  // line and the pointer must not be used again.
  sheet->SendMessage(WM_CLOSE);
  EXPECT_TRUE(deleted);
}

TEST_F(PropertySheets, PagesAddedAndTheActiveOneRemovedWhileRunning) {
  bool deleted = false;
  auto* sheet = new CSelfDeletingSheet(&deleted, &log_);
  ASSERT_TRUE(sheet->Create());
  HWND tab = Tab(*sheet);
  CLogPage d(IDD_PAGE_D, &log_);
  sheet->AddPage(&d);
  EXPECT_EQ(UiDriver::TabItems(tab), (std::vector<std::string>{"Alpha", "Beta", "Gamma", "Delta"}));
  EXPECT_EQ(d.m_hWnd, nullptr);
  ASSERT_TRUE(sheet->SetActivePage(&sheet->b));
  // The handle is saved because removal sets the page's m_hWnd to null, and the old value is
  // needed to check that the window was destroyed.
  HWND bWnd = sheet->b.m_hWnd;
  ASSERT_TRUE(bWnd);

  // Removing the active page shows the one before it; the page object stays usable.
  log_.clear();
  sheet->RemovePage(&sheet->b);
  // There is no "Beta:kill": removal does not ask the page for leave. Alpha already has its
  // window, so it is set active without a second init.
  EXPECT_EQ(log_, (std::vector<std::string>{"Alpha:set"}));
  EXPECT_FALSE(::IsWindow(bWnd));
  EXPECT_EQ(sheet->b.m_hWnd, nullptr);
  EXPECT_EQ(sheet->GetPageCount(), 3);
  EXPECT_EQ(sheet->GetActivePage(), &sheet->a);
  EXPECT_EQ(sheet->GetPageIndex(&d), 2);
  EXPECT_EQ(UiDriver::TabItems(tab), (std::vector<std::string>{"Alpha", "Gamma", "Delta"}));
  EXPECT_EQ(UiDriver::TabSelection(tab), 0);

  // The first page removed: the next one takes its place.
  sheet->RemovePage(0);
  EXPECT_EQ(sheet->GetActivePage(), &sheet->c);
  EXPECT_EQ(UiDriver::TabSelection(tab), 0);
  sheet->SetActivePage(&d);
  EXPECT_TRUE(::IsWindowVisible(d.m_hWnd));
  sheet->DestroyWindow();
  EXPECT_TRUE(deleted);
}

TEST_F(PropertySheets, ApplyFollowsSetModifiedAndReachesEveryMadePage) {
  CPropertySheet sheet("Settings");
  CLogPage a(IDD_PAGE_A, &log_), b(IDD_PAGE_B, &log_), c(IDD_PAGE_C, &log_);
  sheet.AddPage(&a);
  sheet.AddPage(&b);
  sheet.AddPage(&c);
  HWND apply = nullptr;
  // Registered before DoModal, which blocks until the sheet ends; the action runs while that call
  // is in progress. m_hWnd is tested first because it is null until the window exists.
  ui_.When([&] { return sheet.m_hWnd && ::IsWindowVisible(sheet.m_hWnd); },
           [&] {
             apply = ::GetDlgItem(sheet.m_hWnd, ID_APPLY_NOW);
             EXPECT_FALSE(UiDriver::Enabled(apply));
             ui_.ClickTab(Tab(sheet), 1);
             UiDriver::RunUntilIdle();
             b.SetModified();
             EXPECT_TRUE(UiDriver::Enabled(apply));
             log_.clear();
             ui_.Click(apply);
             UiDriver::RunUntilIdle();
             // The current page is asked to leave, then every page made so far applies.
             EXPECT_EQ(log_, (std::vector<std::string>{"Beta:kill", "Alpha:apply", "Beta:apply"}));
             EXPECT_FALSE(UiDriver::Enabled(apply));
             EXPECT_TRUE(::IsWindowVisible(b.m_hWnd));
             a.SetModified();
             a.SetModified(FALSE);
             EXPECT_FALSE(UiDriver::Enabled(apply));
             log_.clear();
             ui_.ClickButton(sheet.m_hWnd, IDOK);
           });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  EXPECT_EQ(log_, (std::vector<std::string>{"Beta:kill", "Alpha:apply", "Beta:apply"}));
  // Gamma was not shown, so it was not made and does not appear among the apply entries.
  EXPECT_EQ(c.m_hWnd, nullptr);
  EXPECT_EQ(sheet.m_hWnd, nullptr);

  // Cancel resets the made pages; without Apply button under PSH_NOAPPLYNOW.
  log_.clear();
  sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
  ui_.When([&] { return sheet.m_hWnd && ::IsWindowVisible(sheet.m_hWnd); },
           [&] {
             EXPECT_EQ(::GetDlgItem(sheet.m_hWnd, ID_APPLY_NOW), nullptr);
             ui_.ClickButton(sheet.m_hWnd, IDCANCEL);
           });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  // The second run starts afresh: Alpha is made again and comes first, although Beta was current
  // when the first run ended. Beta has no window this time, so the reset reaches Alpha alone.
  EXPECT_EQ(log_, (std::vector<std::string>{"Alpha:init", "Alpha:set", "Alpha:reset"}));
}

TEST_F(PropertySheets, WizardWalkedByItsButtons) {
  CPropertySheet wizard("Calibration");
  CLogPage a(IDD_PAGE_A, &log_), b(IDD_PAGE_B, &log_), c(IDD_PAGE_C, &log_), d(IDD_PAGE_D, &log_);
  a.buttons = PSWIZB_NEXT;
  b.buttons = PSWIZB_BACK | PSWIZB_NEXT;
  b.refuseNext = 1;
  b.nextId = IDD_PAGE_D;  // jumps over the third page
  d.buttons = PSWIZB_BACK | PSWIZB_FINISH;
  d.refuseFinish = 1;
  for (CLogPage* p : {&a, &b, &c, &d}) wizard.AddPage(p);
  // A page gives the wizard its caption: its own title, else its template's caption.
  b.m_psp.pszTitle = "Step 2";
  b.m_psp.dwFlags |= PSP_USETITLE;
  wizard.SetWizardMode();
  // Looks the button up at the time of the call, since the wizard has no window yet when the
  // lambda is created.
  auto button = [&](int id) { return ::GetDlgItem(wizard.m_hWnd, id); };
  ui_.When([&] { return wizard.m_hWnd && ::IsWindowVisible(wizard.m_hWnd); },
           [&] {
             EXPECT_EQ(Tab(wizard), nullptr);
             EXPECT_EQ(UiDriver::Text(wizard.m_hWnd), "Alpha");
             EXPECT_FALSE(UiDriver::Enabled(button(ID_WIZBACK)));
             EXPECT_TRUE(UiDriver::Visible(button(ID_WIZNEXT)));
             EXPECT_FALSE(UiDriver::Visible(button(ID_WIZFINISH)));
             ui_.ClickButton(wizard.m_hWnd, ID_WIZNEXT);
             UiDriver::RunUntilIdle();
             EXPECT_EQ(wizard.GetActivePage(), &b);
             EXPECT_EQ(UiDriver::Text(wizard.m_hWnd), "Step 2");
             EXPECT_TRUE(UiDriver::Enabled(button(ID_WIZBACK)));
             ui_.ClickButton(wizard.m_hWnd, ID_WIZNEXT);  // refused: stays
             UiDriver::RunUntilIdle();
             EXPECT_EQ(wizard.GetActivePage(), &b);
             ui_.ClickButton(wizard.m_hWnd, ID_WIZNEXT);  // to the page by its id
             UiDriver::RunUntilIdle();
             EXPECT_EQ(wizard.GetActivePage(), &d);
             EXPECT_EQ(UiDriver::Text(wizard.m_hWnd), "Delta");
             EXPECT_FALSE(UiDriver::Visible(button(ID_WIZNEXT)));
             EXPECT_TRUE(UiDriver::Visible(button(ID_WIZFINISH)));
             // Back follows the order of the pages, not the path taken: Delta (index 3) was
             // reached from Beta (index 1), yet the step leads to Gamma (index 2).
             ui_.ClickButton(wizard.m_hWnd, ID_WIZBACK);
             UiDriver::RunUntilIdle();
             EXPECT_EQ(wizard.GetActivePage(), &c);  // Back steps one page
             // Buttons set by a posted message, as pages of a running wizard do.
             wizard.PostMessage(PSM_SETWIZBUTTONS, 0, PSWIZB_BACK);
             UiDriver::RunUntilIdle();
             EXPECT_FALSE(UiDriver::Enabled(button(ID_WIZNEXT)));
             // A direct call gets past the disabled Next button. Becoming active makes Delta set
             // Back and Finish again, so Finish can be clicked.
             wizard.SetActivePage(&d);
             ui_.ClickButton(wizard.m_hWnd, ID_WIZFINISH);  // refused once
             UiDriver::RunUntilIdle();
             EXPECT_TRUE(::IsWindowVisible(wizard.m_hWnd));
             ui_.ClickButton(wizard.m_hWnd, ID_WIZFINISH);
           });
  EXPECT_EQ(wizard.DoModal(), ID_WIZFINISH);
  // A refused Next logs "next" without "kill", as the page is asked to leave only after it has
  // agreed to the step. The return to Delta logs no "init" because its window still exists.
  EXPECT_EQ(log_, (std::vector<std::string>{
                      "Alpha:init", "Alpha:set", "Alpha:next", "Alpha:kill", "Step 2:init", "Step 2:set",
                      "Step 2:next", "Step 2:next", "Step 2:kill", "Delta:init", "Delta:set", "Delta:kill",
                      "Gamma:init", "Gamma:set", "Gamma:kill", "Delta:set", "Delta:finish", "Delta:finish"}));
}

TEST_F(PropertySheets, ModalSheetInsideAModalDialogEndsWithEnter) {
  CHostDialog host(&log_);
  ui_.WhenShown("Host", [&](HWND dlg) { ui_.ClickButton(dlg, IDC_SETTINGS); });
  ui_.WhenShown("Settings", [&](HWND sheet) {
    EXPECT_FALSE(::IsWindowEnabled(host.m_hWnd));  // the dialog waits under the sheet
    ui_.TypeInto(UiDriver::Control(sheet, IDC_FIELD), "12");
    ui_.Press(VK_RETURN);  // the sheet's default button, from inside a page
    // The closing click waits until OnSettings has stored the result, because the host is disabled
    // while the sheet is open.
    ui_.When([&] { return host.sheetResult != 0; }, [&] { ui_.ClickButton(host.m_hWnd, IDCANCEL); });
  });
  EXPECT_EQ(host.DoModal(), IDCANCEL);
  EXPECT_EQ(host.sheetResult, IDOK);
  EXPECT_TRUE(host.ownerEnabledAfter);
  EXPECT_EQ(log_, (std::vector<std::string>{"Alpha:init", "Alpha:set", "Alpha:kill", "Alpha:apply"}));
}

}  // namespace
