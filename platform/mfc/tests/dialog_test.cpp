// CDialog: data exchange and its prompts, modeless dialogs that delete themselves, the
// modal loop on the test thread and on a worker.
#include <afxwin.h>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "testing/boxes.h"
#include "testing/threads.h"
#include "testing/wait.h"
#include "user/resource.h"

namespace {

// The ids count up from IDC_NAME without gaps. The three radio ids must stay adjacent and in
// order, because the radio calls take a first and a last id. IDD_MISSING has no entry in kDialogs,
// so that creating it fails.
enum : int {
  IDD_DATA = 300, IDD_SMALL = 301, IDD_MISSING = 399,
  IDC_NAME = 1000, IDC_INT, IDC_UINT, IDC_DOUBLE, IDC_BYTE, IDC_SHORT, IDC_FLOAT,
  IDC_CHECK, IDC_RADIO1, IDC_RADIO2, IDC_RADIO3, IDC_COMBO, IDC_LIST, IDC_SCROLL,
};

// Stand-ins for the edit, list-box and combo-box controls: they answer the messages the
// data exchange sends.
struct Items {
  // State for one fake control. An edit uses the limit and the selectedAll flag, a list or combo
  // box the strings and the selection, where -1 means none.
  std::vector<std::string> items;
  int sel = -1;
  int limit = 0;
  bool selectedAll = false;
};
// Keyed by window handle, so that a test can look up what a control was told.
std::map<HWND, Items> g_items;

// One procedure serves both window classes, because the edit, list and combo messages have
// distinct numbers within each control kind in use. The window text is left to DefWindowProcA, so
// setting and reading a field's text works without code here.
LRESULT CALLBACK FakeControlProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Creates an empty entry with the first message a window receives.
  Items& it = g_items[h];
  // Compares the whole string or just its start, with case, and returns -1 when nothing matches,
  // which equals LB_ERR and CB_ERR.
  auto find = [&](const char* s, bool exact) {
    std::string want = s;
    for (size_t i = 0; i < it.items.size(); ++i)
      if (exact ? it.items[i] == want : it.items[i].compare(0, want.size(), want) == 0) return int(i);
    return -1;
  };
  switch (msg) {
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL;
    // A range from 0 to -1 covers the whole text. Any other selection clears the flag, so it
    // reflects the latest call.
    case EM_SETSEL: it.selectedAll = wParam == 0 && lParam == -1; return 0;
    case EM_LIMITTEXT: it.limit = int(wParam); return 0;
    case LB_ADDSTRING: case CB_ADDSTRING:
      it.items.push_back(reinterpret_cast<const char*>(lParam));
      return LRESULT(it.items.size() - 1);
    case LB_GETCURSEL: case CB_GETCURSEL: return it.sel;
    case LB_SETCURSEL: case CB_SETCURSEL:
      // An index at or past the end clears the selection and reports -1. With three strings, 2 is
      // accepted and 3 is not.
      it.sel = int(wParam) < int(it.items.size()) ? int(wParam) : -1;
      return it.sel == int(wParam) ? it.sel : -1;
    case LB_GETTEXTLEN: case CB_GETLBTEXTLEN:
      // As a size_t an index of -1 becomes huge, so one comparison rejects both ends.
      return size_t(wParam) < it.items.size() ? LRESULT(it.items[wParam].size()) : -1;
    case LB_GETTEXT: case CB_GETLBTEXT:
      if (size_t(wParam) >= it.items.size()) return -1;
      // The message carries no buffer size, so the sender must make room from the length message
      // above, plus the terminator.
      std::strcpy(reinterpret_cast<char*>(lParam), it.items[wParam].c_str());
      return LRESULT(it.items[wParam].size());
    case LB_SELECTSTRING: case CB_SELECTSTRING: {
      // Matches by prefix, as the real message does. A failed search leaves the old selection in
      // place.
      int i = find(reinterpret_cast<const char*>(lParam), false);
      if (i >= 0) it.sel = i;
      return i;
    }
    case LB_FINDSTRINGEXACT: case CB_FINDSTRINGEXACT: return find(reinterpret_cast<const char*>(lParam), true);
    // Drops the state so that a later window reusing the handle starts empty. The reference it is
    // dead after the erase and must not be used below.
    case WM_NCDESTROY: g_items.erase(h); break;
  }
  return DefWindowProcA(h, msg, wParam, lParam);
}

// Registers the classes during static initialization, before a test can create a dialog whose
// template names them.
const bool g_classes = [] {
  for (const char* name : {"TestEdit", "TestItems"}) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &FakeControlProc;
    wc.hInstance = w32::ThisModule();
    wc.lpszClassName = name;
    RegisterClassA(&wc);
  }
  return true;
}();

using namespace user::dlg;
constexpr DWORD kEdit = kTabStop | kBorder;
// The order is also the tab order, which the focus test depends on: IDC_UINT follows IDC_INT.
// kGroup on the first radio button opens the group, and kGroup on the combo box closes it, so the
// group holds exactly the three buttons.
const user::DialogItem kDataItems[] = {
    Control("TestEdit", "", IDC_NAME, {5, 5, 40, 12}, kEdit),
    Control("TestEdit", "", IDC_INT, {5, 20, 40, 12}, kEdit),
    Control("TestEdit", "", IDC_UINT, {5, 35, 40, 12}, kEdit),
    Control("TestEdit", "", IDC_DOUBLE, {5, 50, 40, 12}, kEdit),
    Control("TestEdit", "", IDC_BYTE, {5, 65, 40, 12}, kEdit),
    Control("TestEdit", "", IDC_SHORT, {5, 80, 40, 12}, kEdit),
    Control("TestEdit", "", IDC_FLOAT, {5, 95, 40, 12}, kEdit),
    CheckBox("Check", IDC_CHECK, {60, 5, 40, 10}),
    RadioButton("One", IDC_RADIO1, {60, 20, 40, 10}, kGroup | kTabStop),
    RadioButton("Two", IDC_RADIO2, {60, 35, 40, 10}),
    RadioButton("Three", IDC_RADIO3, {60, 50, 40, 10}),
    Control("TestItems", "", IDC_COMBO, {60, 65, 40, 40}, kGroup | kTabStop | 0x3u),
    Control("TestItems", "", IDC_LIST, {60, 80, 40, 40}, kTabStop),
    Control(user::kScrollBarAtom, "", IDC_SCROLL, {110, 5, 10, 60}, 0x1u),  // SBS_VERT
    DefPushButton("OK", IDOK, {110, 80, 40, 14}),
    PushButton("Cancel", IDCANCEL, {110, 95, 40, 14}),
};
const user::DialogTemplate kDataDialog = {
    .style = 0x80000000u | 0x00C00000u,
    .rect = {0, 0, 160, 120},
    .caption = "Data",
    .items = kDataItems,
};
const user::DialogItem kSmallItems[] = {DefPushButton("OK", IDOK, {5, 5, 40, 14})};
const user::DialogTemplate kSmallDialog = {
    .style = 0x80000000u | 0x00C00000u,
    .rect = {0, 0, 60, 30},
    .caption = "Small",
    .items = kSmallItems,
};
const user::DialogEntry kDialogs[] = {{IDD_DATA, &kDataDialog}, {IDD_SMALL, &kSmallDialog}};
const user::ResourceTable kResources = {.dialogs = kDialogs};
KRT_RESOURCES(kResources);

// Covers the exchange routines with one member per control. The initial values satisfy the checks
// in DoDataExchange, so a test that spoils one field gets a prompt for that field alone.
class CDataDialog : public CDialog {
 public:
  CDataDialog() : CDialog(IDD_DATA) {}
  CString name = "Ab";
  int hour = 5;
  UINT count = 7;
  double ratio = 2.5;
  BYTE level = 9;
  short delta = -4;
  float gain = 1.5f;
  int checked = 1;
  // Counts from zero within the group, so 2 is the third button.
  int choice = 2;
  int comboIndex = 1;
  CString listText = "beta";
  int scroll = 30;
  CButton okButton;

  // The strings and the scroll range go in before the base call, because that call copies the
  // members to the controls. Selecting index 1, finding "beta" and setting position 30 all need
  // them in place.
  BOOL OnInitDialog() override {
    for (const char* s : {"alpha", "beta", "gamma"}) {
      SendDlgItemMessage(IDC_COMBO, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
      SendDlgItemMessage(IDC_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    }
    ::SetScrollRange(::GetDlgItem(m_hWnd, IDC_SCROLL), SB_CTL, 0, 100, FALSE);
    return CDialog::OnInitDialog();
  }
  // Runs in both directions, as pDX says. Each DDV call must directly follow the DDX call for its
  // field, because a failed check puts the focus on the control handled last. A failure throws, so
  // the members after it keep their old values.
  void DoDataExchange(CDataExchange* pDX) override {
    // Attaches okButton to the window on the first pass, and later passes leave it attached.
    DDX_Control(pDX, IDOK, okButton);
    DDX_Text(pDX, IDC_NAME, name);
    DDV_MaxChars(pDX, name, 4);
    DDX_Text(pDX, IDC_INT, hour);
    DDV_MinMaxInt(pDX, hour, 0, 23);
    DDX_Text(pDX, IDC_UINT, count);
    DDX_Text(pDX, IDC_DOUBLE, ratio);
    DDV_MinMaxDouble(pDX, ratio, 1, 5);
    DDX_Text(pDX, IDC_BYTE, level);
    DDX_Text(pDX, IDC_SHORT, delta);
    DDX_Text(pDX, IDC_FLOAT, gain);
    DDX_Check(pDX, IDC_CHECK, checked);
    DDX_Radio(pDX, IDC_RADIO1, choice);
    DDX_CBIndex(pDX, IDC_COMBO, comboIndex);
    DDX_LBString(pDX, IDC_LIST, listText);
    DDX_Scroll(pDX, IDC_SCROLL, scroll);
  }
  std::string Text(int id) {
    CString s;
    GetDlgItemText(id, s);
    return s.GetString();
  }
};

class Dialogs : public ::testing::Test {
 protected:
  // Supplies the application name, which becomes the caption of the prompts.
  CWinApp app_{"DDX test"};
  krt::testing::BoxResponder boxes_;
};

TEST_F(Dialogs, DataExchangeRoundTrip) {
  CDataDialog dlg;
  ASSERT_TRUE(dlg.Create(IDD_DATA));
  // Members into the controls.
  EXPECT_EQ(dlg.Text(IDC_NAME), "Ab");
  EXPECT_EQ(dlg.Text(IDC_INT), "5");
  EXPECT_EQ(dlg.Text(IDC_UINT), "7");
  EXPECT_EQ(dlg.Text(IDC_DOUBLE), "2.5");
  EXPECT_EQ(dlg.Text(IDC_SHORT), "-4");
  EXPECT_EQ(dlg.Text(IDC_FLOAT), "1.5");
  // While loading the controls, DDV_MaxChars passes its maximum on to the edit as a text limit.
  EXPECT_EQ(g_items[dlg.GetDlgItem(IDC_NAME)->m_hWnd].limit, 4);
  EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_CHECK), 1u);
  EXPECT_EQ(dlg.GetCheckedRadioButton(IDC_RADIO1, IDC_RADIO3), IDC_RADIO3);
  EXPECT_EQ(dlg.SendDlgItemMessage(IDC_COMBO, CB_GETCURSEL), 1);
  EXPECT_EQ(dlg.SendDlgItemMessage(IDC_LIST, LB_GETCURSEL), 1);
  EXPECT_EQ(::GetScrollPos(dlg.GetDlgItem(IDC_SCROLL)->m_hWnd, SB_CTL), 30);
  EXPECT_EQ(CWnd::FromHandlePermanent(dlg.GetDlgItem(IDOK)->m_hWnd), &dlg.okButton);

  // Controls back into the members.
  dlg.SetDlgItemText(IDC_NAME, "Cd");
  // The spaces around the number are skipped.
  dlg.SetDlgItemText(IDC_INT, "  12 ");
  // Too large for an int, so it shows that the field is parsed as unsigned. The byte and short
  // values below sit at the ends of their ranges.
  dlg.SetDlgItemText(IDC_UINT, "4000000000");
  dlg.SetDlgItemText(IDC_DOUBLE, "3.25");
  dlg.SetDlgItemText(IDC_BYTE, "255");
  dlg.SetDlgItemText(IDC_SHORT, "-32768");
  dlg.SetDlgItemText(IDC_FLOAT, "0.5");
  dlg.CheckDlgButton(IDC_CHECK, 0);
  dlg.CheckRadioButton(IDC_RADIO1, IDC_RADIO3, IDC_RADIO1);
  dlg.SendDlgItemMessage(IDC_COMBO, CB_SETCURSEL, 0);
  dlg.SendDlgItemMessage(IDC_LIST, LB_SETCURSEL, 2);
  ::SetScrollPos(dlg.GetDlgItem(IDC_SCROLL)->m_hWnd, SB_CTL, 60, FALSE);
  // TRUE copies from the controls to the members, and the call returns FALSE if a field fails.
  ASSERT_TRUE(dlg.UpdateData(TRUE));
  EXPECT_STREQ(dlg.name, "Cd");
  EXPECT_EQ(dlg.hour, 12);
  EXPECT_EQ(dlg.count, 4000000000u);
  EXPECT_EQ(dlg.ratio, 3.25);
  EXPECT_EQ(dlg.level, 255);
  EXPECT_EQ(dlg.delta, -32768);
  EXPECT_EQ(dlg.gain, 0.5f);
  EXPECT_EQ(dlg.checked, 0);
  EXPECT_EQ(dlg.choice, 0);
  EXPECT_EQ(dlg.comboIndex, 0);
  EXPECT_STREQ(dlg.listText, "gamma");
  EXPECT_EQ(dlg.scroll, 60);
  EXPECT_EQ(boxes_.Count(), 0u);
  dlg.DestroyWindow();
}

TEST_F(Dialogs, EachPromptWithTheFocusOnTheFailingField) {
  // IDC_INT and IDC_DOUBLE appear twice, once for text that does not parse and once for a number
  // outside the DDV range. "hello" has five characters against a limit of four, and it gets in
  // because SetDlgItemText bypasses the edit's limit.
  struct Case {
    int id;
    const char* text;
    const char* prompt;
  } cases[] = {
      {IDC_INT, "abc", "Please enter an integer."},
      {IDC_INT, "24", "Please enter an integer between 0 and 23."},
      {IDC_UINT, "-1", "Please enter a positive integer."},
      {IDC_DOUBLE, "x", "Please enter a number."},
      {IDC_DOUBLE, "7.5", "Please enter a number between 1 and 5."},
      {IDC_BYTE, "300", "Please enter an integer between 0 and 255."},
      {IDC_SHORT, "40000", "Please enter an integer."},
      {IDC_NAME, "hello", "Enter no more than 4 characters."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A new dialog per case, so the bad text of one case cannot cause the prompt of the next.
    CDataDialog dlg;
    ASSERT_TRUE(dlg.Create(IDD_DATA));
    // A hidden window's fields could not be checked for the focus properly, so the dialog is shown
    // first.
    dlg.ShowWindow(SW_SHOW);
    dlg.SetDlgItemText(c.id, c.text);
    // The responder keeps its boxes across the loop, so the check is for one more than before.
    size_t before = boxes_.Count();
    EXPECT_FALSE(dlg.UpdateData(TRUE));
    ASSERT_EQ(boxes_.Count(), before + 1);
    krt::testing::Box box = boxes_.Boxes().back();
    EXPECT_EQ(box.text, c.prompt);
    EXPECT_EQ(box.caption, "DDX test");
    EXPECT_EQ(box.type, MB_OK | MB_ICONEXCLAMATION);
    HWND field = dlg.GetDlgItem(c.id)->m_hWnd;
    EXPECT_EQ(::GetFocus(), field);
    EXPECT_TRUE(g_items[field].selectedAll);
    dlg.DestroyWindow();
  }
}

TEST_F(Dialogs, DialogControlHelpers) {
  CDataDialog dlg;
  ASSERT_TRUE(dlg.Create(IDD_DATA));
  dlg.ShowWindow(SW_SHOW);
  dlg.GotoDlgCtrl(dlg.GetDlgItem(IDC_INT));
  EXPECT_EQ(::GetFocus(), dlg.GetDlgItem(IDC_INT)->m_hWnd);
  dlg.NextDlgCtrl();
  EXPECT_EQ(::GetFocus(), dlg.GetDlgItem(IDC_UINT)->m_hWnd);
  dlg.PrevDlgCtrl();
  EXPECT_EQ(::GetFocus(), dlg.GetDlgItem(IDC_INT)->m_hWnd);
  CRect r(0, 0, 4, 8);
  // A rectangle of 4 by 8 dialog units is one average character cell, here 6 by 13 pixels.
  dlg.MapDialogRect(&r);
  EXPECT_EQ(r, CRect(0, 0, 6, 13));
  dlg.DestroyWindow();
}

// A modeless dialog as the suite's tools make them: it deletes itself when its window goes.
class CSelfDeleting : public CDialog {
 public:
  // The flag belongs to the caller and must outlive the dialog, since the destructor writes to it.
  explicit CSelfDeleting(bool* deleted) : CDialog(IDD_SMALL), deleted_(deleted) {}
  ~CSelfDeleting() override { *deleted_ = true; }
  // The last call an object gets for its window, so deleting here is possible. The object must
  // come from new, and nothing may touch it afterwards.
  void PostNcDestroy() override { delete this; }

 private:
  bool* deleted_;
};

TEST_F(Dialogs, ModelessDialogDeletesItselfWhenTheHostDestroysIt) {
  bool deleted = false;
  auto* dlg = new CSelfDeleting(&deleted);
  ASSERT_TRUE(dlg->Create(IDD_SMALL));
  // Saved now because dlg dangles once the window is destroyed.
  HWND h = dlg->m_hWnd;
  EXPECT_EQ(CWnd::FromHandlePermanent(h), dlg);
  ::DestroyWindow(h);  // the host's DestroyWindow, not the object's
  EXPECT_TRUE(deleted);
  EXPECT_FALSE(::IsWindow(h));
  EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
}

// A modal dialog that ends itself through its OK button's command, seeing its messages in
// PreTranslateMessage on the way.
class COkAtStart : public CDataDialog {
 public:
  std::vector<UINT> pretranslated;
  BOOL OnInitDialog() override {
    BOOL r = CDataDialog::OnInitDialog();
    // Posted messages wait in the queue until the modal loop runs, so the key arrives first and
    // the OK command then ends the dialog.
    PostMessage(WM_KEYDOWN, VK_F5, 0);
    PostMessage(WM_COMMAND, IDOK, 0);
    return r;
  }
  BOOL PreTranslateMessage(MSG* pMsg) override {
    // Messages for the child controls pass through here too and are left out of the record.
    if (pMsg->hwnd == m_hWnd) pretranslated.push_back(pMsg->message);
    return CDataDialog::PreTranslateMessage(pMsg);
  }
};

TEST_F(Dialogs, DoModalRunsItsOwnLoop) {
  COkAtStart dlg;
  // Travels into the field during OnInitDialog and back when OK is handled.
  dlg.hour = 7;
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_hWnd, nullptr);
  EXPECT_EQ(dlg.hour, 7);  // read back from its field by OnOK
  ASSERT_FALSE(dlg.pretranslated.empty());
  EXPECT_EQ(dlg.pretranslated.front(), UINT(WM_KEYDOWN));

  CDialog missing(IDD_MISSING);
  // With no template there is no window and no loop, and the result is -1.
  EXPECT_EQ(missing.DoModal(), -1);
}

class CWorkerDialog : public CDialog {
 public:
  CWorkerDialog() : CDialog(IDD_SMALL) {}
  // Atomic because the worker sets it while the test thread polls it.
  std::atomic<HWND> shown{nullptr};
  BOOL OnInitDialog() override {
    shown = m_hWnd;
    return CDialog::OnInitDialog();
  }
};

TEST(ModalDialogThreads, WorkerDialogEndedFromTheUiThread) {
  CWorkerDialog dlg;
  // Starts at -2, which is neither the failure value -1 nor the expected 1.
  std::atomic<INT_PTR> result{-2};
  HANDLE worker = krt::testing::StartThread([&] {
    // The module state is kept per thread, so the worker has to select it for itself before the
    // template is looked up.
    AFX_MANAGE_STATE(AfxGetStaticModuleState());  // the template is the test program's
    result = dlg.DoModal();
    return DWORD(0);
  });
  // The handle is stored before the dialog is shown, so waiting for visibility as well lets the
  // initialization get that far.
  ASSERT_TRUE(krt::testing::WaitUntil([&] { return dlg.shown.load() && ::IsWindowVisible(dlg.shown.load()); }));
  HWND h = dlg.shown.load();
  dlg.EndDialog(1);  // on this thread, the dialog's loop runs on the worker
  // The worker uses dlg and result by reference, so it must have finished before either goes out
  // of scope.
  EXPECT_EQ(krt::testing::JoinThread(worker), 0u);
  EXPECT_EQ(result.load(), 1);
  EXPECT_FALSE(::IsWindow(h));
}

TEST(ModalDialogThreads, WorkerThreadsStartSuspendedAndReturnTheirCode) {
  std::atomic<int> ran{0};
  CWinThread* thread = AfxBeginThread(
      [](LPVOID p) -> UINT {
        *static_cast<std::atomic<int>*>(p) += 3;
        return 9;
      },
      &ran, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(thread, nullptr);
  // Must be cleared while the thread is still suspended. Otherwise the object would delete itself
  // when the thread ends, and the handle used below would go with it.
  thread->m_bAutoDelete = FALSE;
  EXPECT_EQ(ran.load(), 0);
  thread->ResumeThread();
  EXPECT_EQ(WaitForSingleObject(thread->m_hThread, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(thread->m_hThread, &code);
  EXPECT_EQ(code, 9u);
  EXPECT_EQ(ran.load(), 3);
  // With automatic deletion off, the object belongs to the test.
  delete thread;
}

}  // namespace
