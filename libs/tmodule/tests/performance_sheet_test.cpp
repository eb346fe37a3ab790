// The Performance page against a recording performance.dll, and the generic module sheet
// that a_tmodule opens by itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages_fixture.h"

namespace {

const char kBench[] = R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
  {"slot": 2, "kind": "T-A07", "eeprom": {"words": {"20": "0x1111"}}},
  {"slot": 2, "layer": 1, "kind": "T-D02"}
]}]})";

class PerformancePage : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    UseBench(kBench);
  }
  // The stand-in's record of its calls, and what it answers next.
  std::string Calls() const {
    // GetModuleHandleA finds only a DLL that is already loaded, so a page has to be open before
    // the record is read.
    auto calls = reinterpret_cast<const char* (*)()>(GetProcAddress(GetModuleHandleA("performance"), "stand_in_calls"));
    return calls ? calls() : "<no stand-in>";
  }
  // Must come before the click that starts the run. The ASSERT leaves only this helper, so the
  // calling test goes on after a failure.
  void Answer(WORD result, const char* text) {
    auto answer =
        reinterpret_cast<void (*)(WORD, const char*)>(GetProcAddress(GetModuleHandleA("performance"), "stand_in_answer"));
    ASSERT_NE(answer, nullptr);
    answer(result, text);
  }
  std::string DriverFolder() const {
    char path[MAX_PATH + 1] = {};
    auto get = reinterpret_cast<WORD(WINAPI*)(char*)>(GetProcAddress(GetModuleHandleA("krt1"), "GetKrt32Path"));
    get(path);
    return std::string(path) + "\\driver\\";
  }
};

TEST_F(PerformancePage, TheTestRunsWithTheChosenSettingsAndShowsItsReport) {
  Open(2, "P", 1);
  EXPECT_EQ(UiDriver::Items(Item(IDC_COMBO_SPEED)),
            (std::vector<std::string>{"100 MHz", "66 MHz", "33 MHz", "16 MHz", "8 MHz", "4 MHz", "2 MHz", "1 MHz"}));
  EXPECT_EQ(UiDriver::Items(Item(IDC_COMBO_CACHE)),
            (std::vector<std::string>{"off (1)", "write through (2)", "write back (3)"}));
  EXPECT_EQ(UiDriver::Items(Item(IDC_COMBO_LEVEL)),
            (std::vector<std::string>{"0 (no error checking)", "10 (strict error checking)"}));
  Answer(0, "first report");
  Click(IDC_BUTTON_START_TEST);
  // 10300 is the size of the report buffer passed to the DLL, and the semicolon ends one recorded
  // call.
  const std::string tail = ",10300," + DriverFolder() + ";";
  EXPECT_EQ(Calls(), "0,2,1,100,3,0,0" + tail);
  EXPECT_EQ(Text(IDC_EDIT_REPORT), "first report");

  Click(IDC_CHECK_ASSEMBLER);
  ASSERT_TRUE(ui.ChooseInCombo(Item(IDC_COMBO_SPEED), "33 MHz"));
  ASSERT_TRUE(ui.ChooseInCombo(Item(IDC_COMBO_CACHE), "off (1)"));
  ASSERT_TRUE(ui.ChooseInCombo(Item(IDC_COMBO_LEVEL), "10 (strict error checking)"));
  Answer(1, "no module there");
  Click(IDC_BUTTON_START_TEST);
  // Reading does not clear the record, so both runs appear. The second holds board 0, slot 2,
  // layer 1, then 33 MHz, cache 1, level 10 and the ticked assembler box as 1.
  EXPECT_EQ(Calls(), "0,2,1,100,3,0,0" + tail + "0,2,1,33,1,10,1" + tail);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{"Error!\r\nno module there"});
  EXPECT_EQ(Text(IDC_EDIT_REPORT), "first report");  // the last good report stays

  // A report that fills the buffer is ended at its last byte.
  Answer(0, "<unterminated>");
  Click(IDC_BUTTON_START_TEST);
  // The 10300-byte buffer gives up its last byte to the terminator, which leaves 10299 characters.
  EXPECT_EQ(Text(IDC_EDIT_REPORT), std::string(10299, 'x'));
}

class GenericSheet : public PerformancePage {};

TEST_F(GenericSheet, ItsTabsFollowTheUserMode) {
  struct Case {
    WORD mode;
    std::vector<std::string> tabs;
  };
  for (const Case& c : {Case{0, {"Info", "EEPROM", "EEPROM (User)"}}, Case{2, {"Info", "EEPROM", "EEPROM (User)", "Performance"}}}) {
    SCOPED_TRACE(c.mode);
    UserMode(c.mode);
    // The mode is set before opening, and each pass destroys its own sheet because TearDown only
    // knows the last handle.
    HWND sheet = OpenGeneric(2);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(UiDriver::Text(sheet), "T-A07/S (Board: 0 Slot: 2 Layer: 0)");
    EXPECT_EQ(UiDriver::TabItems(Tab()), c.tabs);
    EXPECT_EQ(Text(IDC_EDIT_TYPE), "T-A07/S");
    // Masking first lets the window carry further style bits without failing the check.
    EXPECT_EQ(::GetWindowLongA(sheet, GWL_STYLE) & 0x90CE0000, 0x90CE0000);
    EXPECT_NE(::SendMessageA(sheet, WM_GETICON, ICON_BIG, 0), 0);
    ::DestroyWindow(sheet);
  }
  EXPECT_TRUE(NewBoxes().empty());
}

TEST_F(GenericSheet, AnEmptyPositionIsUnknownHardware) {
  HWND sheet = OpenGeneric(7);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(UiDriver::Text(sheet), "Unknown Hardware (Board: 0 Slot: 7 Layer: 0)");
}

TEST_F(GenericSheet, ClosingFreesEverythingAndReopeningBuildsItAnew) {
  HWND sheet = OpenGeneric(2);
  ShowPage(1);
  // Nine other rows precede EEPROM word 0, so word 20 is at index 29.
  EXPECT_EQ(Rows()[9 + 20], "EEPROM Word 20=1111h");
  // The EEPROM-user page closes the module's EEPROM when it is deleted: the one call that
  // closing the sheet makes of the driver takes the fault.
  B().Inject({.call = "orb_close_eeprom", .code = 0x1C03, .count = 1});
  ::DestroyWindow(sheet);
  UiDriver::RunUntilIdle();
  EXPECT_FALSE(::IsWindow(sheet));
  auto closeEeprom = reinterpret_cast<DWORD(WINAPI*)(WORD, WORD, WORD, DWORD)>(
      GetProcAddress(LoadLibraryA("orbw32.dll"), "orb_close_eeprom"));
  ASSERT_NE(closeEeprom, nullptr);
  // The injected fault answers one call only. If closing the sheet used it up, this direct call
  // gets 0; otherwise it would get 0x1C03.
  EXPECT_EQ(closeEeprom(0, 2, 0, 0), 0u) << "the sheet's pages were not deleted";
  B().Change(0, [](bench::Board& b) {
    // Word 20 starts at byte 40, low byte first, so 0x1111 becomes 0x1122.
    b.ModuleAt(2, 0)->eeprom.image[40] = 0x22;
    return bench::Code(0);
  });
  // A new module object reads the module again.
  OpenGeneric(2);
  ShowPage(1);
  EXPECT_EQ(Rows()[9 + 20], "EEPROM Word 20=1122h");
}

}  // namespace
