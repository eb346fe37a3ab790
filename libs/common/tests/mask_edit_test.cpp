// CMaskEdit subclassing an edit of a dialog: keys typed through the queue as a user types
// them, and the data set and read back.
#include <afxwin.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "mask_edit.h"
#include "testing/ui_driver.h"
#include "user/resource.h"
#include "win32/memory.h"

namespace {

using krt::testing::UiDriver;

enum : int { IDD_MASK = 300, IDC_FIELD = 1000 };

using namespace user::dlg;
// IDC_FIELD is the only item that takes typed text; the dialog's OnInitDialog subclasses it.
const user::DialogItem kItems[] = {
    EditText(IDC_FIELD, {5, 5, 80, 12}, ES_AUTOHSCROLL),
    DefPushButton("OK", IDOK, {5, 22, 40, 14}),
};
const user::DialogTemplate kDialog = {
    .style = WS_POPUP | WS_CAPTION | WS_VISIBLE | DS_SETFONT,
    .rect = {0, 0, 100, 40},
    .caption = "Mask",
    .font = {.pointSize = 8, .face = "MS Sans Serif"},
    .items = kItems,
};
const user::DialogEntry kDialogs[] = {{IDD_MASK, &kDialog}};
const user::ResourceTable kResources = {.dialogs = kDialogs};
KRT_RESOURCES(kResources);

// A dialog that attaches the control to its edit as the suite's dialogs do.
class CMaskDialog : public CDialog {
 public:
  // Only the pointers are kept, so both strings must live until Create has run OnInitDialog, which
  // reads them.
  CMaskDialog(const char* mask, const char* data) : mask_(mask), data_(data) {}
  CMaskEdit field;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    field.SubclassDlgItem(IDC_FIELD, this);
    // The mask goes in before the data, since SetData lays the characters out over the mask's
    // input positions. With null data the field keeps what SetMask shows, such as "0000" for
    // "hhhh".
    field.SetMask(mask_, ' ');
    if (data_) field.SetData(data_);
    return TRUE;
  }
  // The tests hold the dialog on the stack, so the object must not delete itself when its window
  // goes.
  void PostNcDestroy() override {}

 private:
  const char* mask_;
  const char* data_;
};

// Puts text on the clipboard as CF_TEXT, which ends at a null, hence the extra byte. After
// SetClipboardData the memory belongs to the system and must not be freed here. A failed
// ASSERT_TRUE leaves this function only, not the test that called it.
void SetClipboardText(const char* text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, std::strlen(text) + 1);
  std::memcpy(GlobalLock(mem), text, std::strlen(text) + 1);
  GlobalUnlock(mem);
  SetClipboardData(CF_TEXT, mem);
  CloseClipboard();
}

struct TypingCase {
  const char* name;
  const char* mask;
  const char* data;  // null: what SetMask shows
  // Selection set before the first key; equal values place a plain caret.
  int selFrom, selTo;
  const char* keys;  // '\b' Backspace, '\x7f' Delete, '\x16' Ctrl+V (pastes `clip`), else typed
  const char* clip;
  const char* shown;
  // Expected caret after the last key, with nothing selected.
  int caret;
};

const TypingCase kTyping[] = {
    {"hex digit overwrites", "hhhh", "0000", 0, 0, "1", nullptr, "1000", 1},
    {"refused letter vanishes, caret moves on", "hhhh", "0000", 0, 0, "G", nullptr, "0000", 1},
    {"lower-case hex kept", "hhhh", nullptr, 1, 1, "ab", nullptr, "0ab0", 3},
    {"digit before the colon, caret jumps it", "##:##", nullptr, 1, 1, "5", nullptr, "05:00", 3},
    {"typed at a literal leaves it", "##:##", "1234", 2, 2, "9", nullptr, "12:34", 3},
    {"typing at the end changes nothing", "##:##", "1234", 5, 5, "7", nullptr, "12:34", 5},
    {"letter mask refuses a digit", "?\?-#", nullptr, 0, 0, "a1", nullptr, "a0-0", 3},
    {"backspace blanks the left character", "##:##", "1234", 2, 2, "\b", nullptr, "10:34", 1},
    {"backspace after a literal keeps it", "##:##", "1234", 3, 3, "\b", nullptr, "12:34", 2},
    {"backspace skips literals to the left", "##:##", "1234", 4, 4, "\b", nullptr, "12:04", 2},
    {"delete blanks the right character", "##:##", "1234", 0, 0, "\x7f", nullptr, "02:34", 1},
    {"delete skips literals to the right", "##:##", "1234", 1, 1, "\x7f", nullptr, "10:34", 3},
    {"paste takes each character as typed", "##:##", nullptr, 0, 0, "\x16", "1234", "12:34", 5},
    {"paste refuses what the mask refuses", "hhhh", "0000", 0, 0, "\x16", "1x2", "1020", 3},
    {"paste stops at the mask's end", "hhhh", "0000", 2, 2, "\x16", "abcdef", "00ab", 4},
    {"typing over a selection starts at it", "##:##", "1234", 0, 2, "9", nullptr, "92:34", 1},
    {"delete over a selection blanks it", "##:##", "1234", 3, 5, "\x7f", nullptr, "12:00", 5},
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// struct's bytes.
void PrintTo(const TypingCase& c, std::ostream* os) { *os << c.name; }

class MaskEditTyping : public ::testing::TestWithParam<TypingCase> {
 protected:
  // A fixture is built anew for each test, so each has its own application object, made before its
  // dialog.
  CWinApp app_{"Mask test"};
};

class MaskEdit : public ::testing::Test {
 protected:
  CWinApp app_{"Mask test"};
};

TEST_P(MaskEditTyping, ShowsWhatTheMaskAllows) {
  const TypingCase& c = GetParam();
  UiDriver ui;
  CMaskDialog dialog(c.mask, c.data);
  ASSERT_TRUE(dialog.Create(IDD_MASK, nullptr));
  HWND edit = ::GetDlgItem(dialog.m_hWnd, IDC_FIELD);
  UiDriver::Foreground(dialog.m_hWnd);
  ::SetFocus(edit);
  ::SendMessageA(edit, EM_SETSEL, c.selFrom, c.selTo);
  if (c.clip) SetClipboardText(c.clip);
  for (const char* k = c.keys; *k; ++k) {
    // The three marker characters become key presses; the others go through Type one at a time.
    if (*k == '\b') ui.Press(VK_BACK);
    else if (*k == '\x7f') ui.Press(VK_DELETE);
    else if (*k == '\x16') ui.Press('V', UiDriver::kControl);
    else ui.Type(std::string(1, *k));
    // The queue is drained after each key, so that the next one meets the text and caret the last
    // one left.
    UiDriver::RunUntilIdle();
  }
  EXPECT_EQ(UiDriver::Text(edit), c.shown);
  EXPECT_EQ(UiDriver::Selection(edit), std::make_pair(c.caret, c.caret));
  // The control's own copy of the text must agree with what the window shows.
  EXPECT_EQ(dialog.field.shownText, c.shown);
  dialog.DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(Cases, MaskEditTyping, ::testing::ValuesIn(kTyping), [](const auto& info) {
  std::string name;
  // Test names may hold only letters, digits and underscores, so "hex digit overwrites" becomes
  // "hex_digit_overwrites". The cast keeps isalnum defined for negative char values.
  for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
});

TEST_F(MaskEdit, DataFillsTheInputPositionsOnly) {
  struct Case {
    const char* mask;
    const char* data;
    const char* shown;
    const char* back;
  };
  // In "x-h" only the 'h' is an input position: of "zz" one 'z' is shown, the other is dropped,
  // and GetData gives back "z" without the literals.
  static const Case kCases[] = {
      {"##:##", "1234", "12:34", "1234"},
      {"##:##", "1", "10:00", "1000"},        // short: the rest is the prompt
      {"##:##", "123456", "12:34", "1234"},   // long: cut at the last input position
      {"hhhh", "", "0000", "0000"},
      {"x-h", "zz", "x-z", "z"},              // not checked against the mask
  };
  CMaskDialog dialog("", nullptr);
  ASSERT_TRUE(dialog.Create(IDD_MASK, nullptr));
  HWND edit = ::GetDlgItem(dialog.m_hWnd, IDC_FIELD);
  for (const Case& c : kCases) {
    dialog.field.SetMask(c.mask, ' ');
    // The prompt is '0' although SetMask is handed a blank.
    EXPECT_EQ(dialog.field.prompt, '0');
    EXPECT_STREQ(dialog.field.GetMask(), c.mask);
    dialog.field.SetData(c.data);
    EXPECT_EQ(UiDriver::Text(edit), c.shown) << c.mask << " " << c.data;
    EXPECT_STREQ(dialog.field.GetData(), c.back) << c.mask << " " << c.data;
  }
  // A new mask discards the data of the last case: no 'z' is left in the field.
  dialog.field.SetMask("h-#", ' ');
  EXPECT_EQ(UiDriver::Text(edit), "0-0");
  dialog.DestroyWindow();
}

TEST_F(MaskEdit, Positions) {
  CMaskEdit field;
  // No window is needed here: the mask is written straight into the field, with inputs at 0 to 2
  // and a literal at 3.
  field.mask = "#?h:";
  char out = 0;
  EXPECT_EQ(field.CheckMaskChar(0, '7', out), 1);
  EXPECT_EQ(out, '7');
  EXPECT_EQ(field.CheckMaskChar(1, 'q', out), 1);
  EXPECT_EQ(field.CheckMaskChar(1, '7', out), 0);
  EXPECT_EQ(field.CheckMaskChar(2, 'F', out), 1);
  EXPECT_EQ(field.CheckMaskChar(2, 'g', out), 0);
  // At a literal any character passes, but out receives the literal itself.
  EXPECT_EQ(field.CheckMaskChar(3, 'x', out), 1);
  EXPECT_EQ(out, ':');
  EXPECT_EQ(field.CheckMaskChar(4, '1', out), 0);  // past the end
  EXPECT_EQ(field.IsLiteralPos(3), 1);
  EXPECT_EQ(field.IsLiteralPos(2), 0);
  EXPECT_EQ(field.SkipLiterals(3), 4);
  // With this flag set literals are skipped to the left: from 4 back over the ':' to 3.
  field.backspacePressed = TRUE;
  EXPECT_EQ(field.SkipLiterals(4), 3);
}

}  // namespace
