// The IP address control: an address typed field by field through the UI driver (the
// moves between fields, IPN_FIELDCHANGED as each field is left, the ranges), and the
// IPM_ messages.
#include "cc_misc_fixture.h"
#include "testing/ui_driver.h"

namespace usertest {
namespace {

constexpr int kId = 100;

class IpAddressTest : public MiscCcTest {
 protected:
  void SetUp() override {
    MiscCcTest::SetUp();
    ip_ = Control(WC_IPADDRESSA, WS_TABSTOP, {10, 10, 170, 32}, kId);
    Log().Ignore(WM_COMMAND);  // EN_CHANGE of every keystroke: counted where it matters
  }
  // Types each character once the previous one has been handled, so that the keys reach
  // whichever field has the focus by then.
  void TypeSlowly(krt::testing::UiDriver& ui, const std::string& text) {
    for (char c : text) {
      ui.Type(std::string(1, c));
      ui.RunUntilIdle();
    }
  }
  int FieldChanges() {
    int n = 0;
    for (const Recorded& r : Log().Entries())
      if (r.message == WM_NOTIFY && r.wParam == static_cast<WPARAM>(IPN_FIELDCHANGED)) ++n;
    return n;
  }
  DWORD Address(LRESULT* filled = nullptr) {
    DWORD a = 0;
    LRESULT n = SendMessageA(ip_, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&a));
    if (filled) *filled = n;
    return a;
  }
  HWND ip_ = nullptr;
};

TEST_F(IpAddressTest, TypedFieldByField) {
  krt::testing::UiDriver ui;
  ui.Foreground(parent_);
  SendMessageA(ip_, IPM_SETRANGE, 0, MAKEIPRANGE(1, 223));
  SendMessageA(ip_, IPM_SETFOCUS, 0, 0);
  ui.RunUntilIdle();
  Log().Clear();
  // Three digits move on by themselves, a '.' in a blank field is ignored, a '.' after a
  // digit moves on; each field left reports its number.
  TypeSlowly(ui, "192.168.1.20");
  LRESULT filled = 0;
  EXPECT_EQ(Address(&filled), static_cast<DWORD>(MAKEIPADDRESS(192, 168, 1, 20)));
  EXPECT_EQ(filled, 4);
  EXPECT_EQ(FieldChanges(), 3);
  static const Msg kFields[] = {{WM_NOTIFY, sent | parent | wparam | lparam, IPN_FIELDCHANGED, kId},
                                {WM_NOTIFY, sent | parent | wparam | lparam, IPN_FIELDCHANGED, kId},
                                {WM_NOTIFY, sent | parent | wparam | lparam, IPN_FIELDCHANGED, kId},
                                {0}};
  EXPECT_TRUE(Log().Matches(kFields, "three fields left"));
  EXPECT_NE(SpyLine(ip_).find("address=192.168.1.20"), std::string::npos) << SpyLine(ip_);

  // Letters never enter a field; Backspace at a field's start goes back into the one before.
  SendMessageA(ip_, IPM_CLEARADDRESS, 0, 0);
  EXPECT_TRUE(SendMessageA(ip_, IPM_ISBLANK, 0, 0));
  SendMessageA(ip_, IPM_SETFOCUS, 0, 0);
  ui.RunUntilIdle();
  TypeSlowly(ui, "1x0.");
  ui.Press(VK_BACK);
  ui.RunUntilIdle();
  ui.Press(VK_BACK);
  ui.RunUntilIdle();
  TypeSlowly(ui, "7");
  EXPECT_EQ(Address(&filled), static_cast<DWORD>(MAKEIPADDRESS(17, 0, 0, 0)));
  EXPECT_EQ(filled, 1);  // blank fields read as 0

  // A number over the field's range is brought into it when the field is left.
  SendMessageA(ip_, IPM_CLEARADDRESS, 0, 0);
  SendMessageA(ip_, IPM_SETFOCUS, 0, 0);
  ui.RunUntilIdle();
  TypeSlowly(ui, "300");
  EXPECT_EQ(FIRST_IPADDRESS(Address()), 223u);
  HWND focus = GetFocus();
  EXPECT_EQ(GetParent(focus), ip_);
  EXPECT_EQ(GetDlgCtrlID(focus), 1);  // the second field
}

TEST_F(IpAddressTest, MessagesSetAndReadTheAddress) {
  EXPECT_TRUE(SendMessageA(ip_, IPM_ISBLANK, 0, 0));
  EXPECT_TRUE(SendMessageA(ip_, IPM_SETADDRESS, 0, MAKEIPADDRESS(10, 0, 0, 1)));
  EXPECT_FALSE(SendMessageA(ip_, IPM_ISBLANK, 0, 0));
  LRESULT filled = 0;
  EXPECT_EQ(Address(&filled), static_cast<DWORD>(MAKEIPADDRESS(10, 0, 0, 1)));
  EXPECT_EQ(filled, 4);
  EXPECT_EQ(FieldChanges(), 0);  // set by message: no field was left
  EXPECT_FALSE(SendMessageA(ip_, IPM_SETRANGE, 4, MAKEIPRANGE(0, 1)));
  // IPM_SETFOCUS past the last field: the first blank one.
  SendMessageA(ip_, IPM_CLEARADDRESS, 0, 0);
  SendMessageA(ip_, IPM_SETADDRESS, 0, MAKEIPADDRESS(1, 2, 3, 4));
  HWND third = GetDlgItem(ip_, 2);
  SetWindowTextA(third, "");
  SendMessageA(ip_, IPM_SETFOCUS, 9, 0);
  EXPECT_EQ(GetFocus(), third);
  // Focus entering and leaving the control as a whole reaches the parent once each.
  Log().Reset();
  Log().SetParentWindow(parent_);
  SendMessageA(ip_, IPM_SETFOCUS, 0, 0);
  SetFocus(parent_);
  int setFocus = 0, killFocus = 0;
  for (const Recorded& r : Log().Entries()) {
    if (r.message == WM_COMMAND && r.wParam == MAKEWPARAM(kId, EN_SETFOCUS)) ++setFocus;
    if (r.message == WM_COMMAND && r.wParam == MAKEWPARAM(kId, EN_KILLFOCUS)) ++killFocus;
  }
  EXPECT_EQ(setFocus, 0);  // the focus was already inside
  EXPECT_EQ(killFocus, 1);
}

}  // namespace
}  // namespace usertest
