// The output modules' sheets through KRT32's plug-in host: a_tm02 (T-M02), a_tm01 (T-M01)
// and a_to05 (T-O05) on benches built in the tests. Their pages, the "AOUT" page's start,
// sending values, keys, ranges, erasing and the output calibration wizard, checked against
// what the bench's outputs hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "calib_sheets.h"
#include "commctrl.h"
#include "mfc/propsheet.h"
#include "shell_fixture.h"
#include "tarbus/aout_ids.h"
#include "tmodule_resource.h"
#include "testing/ui_driver.h"
#include "win32/module.h"

namespace {

using krt::testing::UiDriver;


// A carrier without a CPU module (the drivers run on the PC): T-M02/U without factory
// calibration of output 0 on 0 ... +5 V and output 1 on +-10 V; a T-M02/I; a T-M01
// without it on output 2; a T-O05 of sub type 0 and version C5; one of sub type 1, B2.
const char kBench[] = R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
    {"slot": 1, "kind": "T-M02", "uncalibratedRanges": {"0": [37], "1": [102]}},
    {"slot": 2, "kind": "T-M02", "type": 45},
    {"slot": 3, "kind": "T-M01", "uncalibratedRanges": {"2": [102]}},
    {"slot": 4, "kind": "T-O05", "variant": 0, "version": "C5"},
    {"slot": 5, "kind": "T-O05", "variant": 1, "version": "B2", "uncalibratedRanges": {"0": [102]}}]}]})";

// The numbers are the module slots in kBench, so enum and JSON must change together. PluginAt also
// relies on their order: slots up to kTM02I are T-M02 modules, kTM01 stands alone, and whatever is
// above it counts as a T-O05.
enum Slot : WORD { kTM02 = 1, kTM02I = 2, kTM01 = 3, kTO05 = 4, kTO05Old = 5 };

// The library of a module and the control ids its "AOUT" page uses. `value` and `range` are the
// ids of output 0; the tests reach output n by adding n, so the ids of the four outputs have to be
// consecutive.
struct Plugin {
  const char* library;
  int value, range, calibration;
};
const Plugin kPluginTM02 = {"a_tm02", IDC_AOUT_VALUE0, IDC_AOUT_RANGE0, IDC_AOUT_CALIBRATION};
const Plugin kPluginTM01 = {"a_tm01", IDC_AOUT_VALUE0, IDC_AOUT_RANGE0, IDC_AOUT_CALIBRATION};
const Plugin kPluginTO05 = {"a_to05", IDC_TO05_VALUE0, IDC_TO05_RANGE0, IDC_TO05_CALIBRATION};
const Plugin& PluginAt(WORD slot) {
  return slot <= kTM02I ? kPluginTM02 : slot == kTM01 ? kPluginTM01 : kPluginTO05;
}

// Fixture for the sheets. StartKrt32 comes first, then OpenAout brings up a module's "AOUT" page,
// Send types into it, and Held, OpenOutputs and NewBoxes tell what reached the bench and the user.
// Tests that need a fresh KRT32 halfway call TearDown and SetUp themselves.
class AoutTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    const std::string build = krt::testing::BuildDir();
    setenv("KRT32_LIBRARY_PATH", (build + "/bin").c_str(), 1);
  }
  void TearDown() override {
    // The frame is missing when a test has just called TearDown and SetUp itself and started
    // nothing since, as the sheet test does at its end. Plug-in windows have to go while the frame
    // still exists.
    if (MainFrame()) Frame().CloseAllPluginWindows();
    UiDriver::RunUntilIdle();
    ShellTest::TearDown();
  }

  // Puts the bench in place before KRT32 starts. An ASSERT in here leaves only this helper, not
  // the calling test. Calling it again within a test gives the next case a bench without the
  // values sent before.
  void StartKrt32(bool supervisor = false, const char* json = kBench) {
    UseBench(json);
    ASSERT_TRUE(Start(supervisor ? "/svmode" : ""));
    Pump();
  }
  // Opens the module as KRT32 opens its node; the library's filter is in KRT32's chain
  // (an earlier test of this process may have loaded the library for a KRT32 of its own).
  HWND Open(WORD slot, WORD board = 0) {
    const Plugin& p = PluginAt(slot);
    // Has to be read before OpenModulePlugin, which may load the library itself; afterwards the
    // two cases could not be told apart.
    const bool loaded = ::GetModuleHandleA(p.library) != nullptr;
    HWND sheet = Frame().OpenModulePlugin(p.library, p.library, board, slot, 0, 238);
    Frame().TrackPluginWindow(sheet);
    if (loaded) {
      std::string name = std::string(p.library) + "_filter_msg";
      auto filter = reinterpret_cast<PluginFilterProc>(::GetProcAddress(::GetModuleHandleA(p.library), name.c_str()));
      bool there = false;
      // Adds the filter only if this frame's chain lacks it. A second sheet of the same library in
      // one test finds it there already, and a double entry would pass each message through the
      // filter twice.
      for (INT_PTR i = 0; i < Frame().filterChain.GetSize(); ++i) there = there || Frame().filterChain[i] == filter;
      if (!there) Frame().filterChain.Add(filter);
    }
    Pump();
    return sheet;
  }
  // Only peeks, without removing, so that the application's own PumpMessage fetches the message
  // and handles it as in normal running. Peeking first also keeps PumpMessage from waiting on an
  // empty queue.
  void Pump() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) App().PumpMessage();
    UiDriver::RunUntilIdle();
  }
  // The handle belongs to the page shown at this moment. After a change of tab or wizard step it
  // has to be asked for again.
  static HWND PageOf(HWND sheet) { return HWND(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }
  // The "AOUT" tab: after Info, EEPROM, EEPROM (User) and on the mixed modules "DIO", "AIN".
  HWND AoutPage(HWND sheet) {
    // The page index is looked up by its label, since it differs by module: "AOUT" is index 5 on
    // the mixed modules and 3 on T-O05. Without such a tab the index would be one past the last
    // page.
    const auto tabs = UiDriver::TabItems(::GetDlgItem(sheet, AFX_IDC_TAB_CONTROL));
    ::SendMessageA(sheet, PSM_SETCURSEL, std::find(tabs.begin(), tabs.end(), "AOUT") - tabs.begin(), 0);
    Pump();
    return PageOf(sheet);
  }
  HWND OpenAout(WORD slot) {
    HWND sheet = Open(slot);
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so cannot be
    // used in a function that returns a handle.
    EXPECT_TRUE(::IsWindow(sheet));
    return AoutPage(sheet);
  }

  // Types into output n's field in KRT32's loop, then Enter.
  void Send(HWND page, int field, int n, const std::string& text) {
    // The text goes in as key presses, so the page's key handling takes part. The keys are pumped
    // before Enter is pressed, so that the field is complete when the page reads it.
    HWND edit = ::GetDlgItem(page, field + n);
    UiDriver::Foreground(::GetAncestor(edit, GA_ROOT));
    ::SetWindowTextA(edit, "");  // the page swallows Ctrl+A
    ui.TypeInto(edit, text, false);
    Pump();
    ui.Press(VK_RETURN);
    Pump();
  }

  static bench::Bench& B() { return *bench::Bench::Current(); }
  // Value the bench holds for output n, in millionths of a volt or milliampere, or in raw steps
  // for the user range. An output without an entry gives nullopt, which keeps "nothing sent" apart
  // from a sent 0.
  static std::optional<int32_t> Held(WORD slot, WORD n) {
    return B().View(0, [&](const bench::Board* b) -> std::optional<int32_t> {
      const auto& held = b->ModuleAt(slot, 0)->held;
      auto it = held.find(n);
      return it == held.end() ? std::nullopt : std::optional<int32_t>(it->second);
    });
  }
  // The output records open on the module, by output: flags and range code.
  struct Open_ {
    // In the tests below, bit 4 of `flags` marks an output opened without calibration for its
    // range. T-M01 and T-O05 also carry bit 1 on their outputs, so an uncalibrated one shows 5
    // there and 4 on T-M02.
    WORD output, flags, range;
    bool operator==(const Open_&) const = default;
  };
  // Lists the outputs in the order in which they were opened, so a reopened output moves to the
  // end. Comparisons with a whole vector check that order too.
  static std::vector<Open_> OpenOutputs(WORD slot) {
    std::vector<Open_> out;
    for (const auto& d : B().OpenChannels(0, slot, 0)) {
      // Reads word i of the raw record, low byte first: the bytes 0x66 0x00 give 102.
      auto w = [&](size_t i) { return WORD(d[2 * i] | d[2 * i + 1] << 8); };
      // The 30-byte record has output, flags and range one word further back than the other
      // record, hence the two sets of indices.
      if (d.size() == 30) out.push_back({w(2), w(4), w(7)});
      else out.push_back({w(1), w(3), w(6)});
    }
    return out;
  }
  // Returns the texts of the boxes shown since the last call and moves the mark on, so each box is
  // reported once. A test that skips a call finds the older boxes mixed into its next check.
  std::vector<std::string> NewBoxes() {
    std::vector<std::string> texts;
    const auto all = boxes.Boxes();
    for (size_t i = seen_; i < all.size(); ++i) texts.push_back(all[i].text);
    seen_ = all.size();
    return texts;
  }
  static std::string Text(HWND page, int id) { return UiDriver::Text(::GetDlgItem(page, id)); }
  static std::vector<std::string> States(HWND page, std::vector<int> ids) {
    std::vector<std::string> s;
    for (int id : ids) s.push_back(Text(page, id));
    return s;
  }

  // Whether the page colours the edit's text red (a value not sent).
  static bool Red(HWND page, HWND edit) {
    // Asks the page for the colour the way the edit control does when it paints. The text colour
    // is first set to black, so a page that leaves it alone reads as not red.
    HDC dc = ::GetDC(edit);
    ::SetTextColor(dc, RGB(0, 0, 0));
    ::SendMessageA(page, WM_CTLCOLOREDIT, WPARAM(dc), LPARAM(edit));
    const bool red = ::GetTextColor(dc) == RGB(255, 0, 0);
    ::ReleaseDC(edit, dc);
    return red;
  }

  UiDriver ui;
  // Number of boxes NewBoxes has already handed out.
  size_t seen_ = 0;
};

// ---------------------------------------------------------------- sheets

TEST_F(AoutTest, SheetsHoldTheirPagesUnderTitleAndStyle) {
  struct Case {
    WORD slot;
    const char* title;
    DWORD style;
  } cases[] = {
      {kTM02, "T-M02/U (Board: 0 Slot: 1 Layer: 0)", 0x90CA0000u},
      {kTM01, "T-M01/B10 (Board: 0 Slot: 3 Layer: 0)", 0x90C80000u},
      {kTO05, "T-O02/Ui (Board: 0 Slot: 4 Layer: 0)", 0x90CA0000u},
  };
  // User and supervisor mode are chosen when KRT32 starts, so each mode gets its own start.
  // "Performance" is expected as the last tab in supervisor mode only.
  for (bool supervisor : {false, true}) {
    StartKrt32(supervisor);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.title) + (supervisor ? " supervisor" : " user"));
      HWND sheet = Open(c.slot);
      ASSERT_TRUE(::IsWindow(sheet));
      std::vector<std::string> tabs = {"Info", "EEPROM", "EEPROM (User)", "AOUT"};
      // T-O05 has no digital or analog input pages; on the other two modules they come directly
      // before "AOUT".
      if (c.slot != kTO05) tabs.insert(tabs.begin() + 3, {"DIO", "AIN"});
      if (supervisor) tabs.push_back("Performance");
      EXPECT_EQ(UiDriver::TabItems(::GetDlgItem(sheet, AFX_IDC_TAB_CONTROL)), tabs);
      EXPECT_EQ(UiDriver::Text(sheet), c.title);
      // Only the upper word holds the general window styles; the lower one depends on the window
      // class. The expected values differ in 0x00020000, WS_MINIMIZEBOX, which T-M01's sheet
      // lacks.
      EXPECT_EQ(DWORD(::GetWindowLongA(sheet, GWL_STYLE)) & 0xFFFF0000u, c.style);
      // Both sides are booleans that must differ: the left is true if a_tm02_dummy is exported,
      // the right if the module is not a T-M02. So the export has to be in a_tm02 and must be
      // absent from the other two libraries.
      EXPECT_NE(::GetProcAddress(::GetModuleHandleA(PluginAt(c.slot).library), "a_tm02_dummy") != nullptr,
                c.slot != kTM02);
    }
    TearDown();
    SetUp();
  }
}

// ---------------------------------------------------------------- page start

TEST_F(AoutTest, PageStartOpensEachOutputCalibratedWhereTheModuleIsSo) {
  StartKrt32();
  HWND tm02 = OpenAout(kTM02);
  // Outputs start on -10 ... +10 V, code 102. Output 1 lacks the calibration for it and is "off";
  // output 0 lacks only that of code 37, which is not in use yet, and is "on".
  EXPECT_EQ(States(tm02, {IDC_TM02_STATE0, IDC_TM02_STATE1, IDC_TM02_STATE2, IDC_TM02_STATE3}),
            (std::vector<std::string>{"on", "off", "on", "on"}));
  EXPECT_TRUE(UiDriver::Enabled(::GetDlgItem(tm02, IDC_TM02_RESET0)));
  // T-M02 disables the erase button of an output without calibration. T-M01 does not: its button
  // for output 2 is expected enabled below, although the state is "off".
  EXPECT_FALSE(UiDriver::Enabled(::GetDlgItem(tm02, IDC_TM02_RESET1)));
  EXPECT_FALSE(UiDriver::Enabled(::GetDlgItem(tm02, IDC_TM02_STATE0)));
  EXPECT_EQ(UiDriver::Items(::GetDlgItem(tm02, IDC_AOUT_RANGE0)),
            (std::vector<std::string>{"   0 ... +10 V", "-10 ... +10 V", "   0 .... +5 V", "  -5 .... +5 V"}));
  EXPECT_EQ(Text(tm02, IDC_AOUT_RANGE0), "-10 ... +10 V");
  EXPECT_EQ(OpenOutputs(kTM02), (std::vector<Open_>{{0, 0, 102}, {1, 4, 102}, {2, 0, 102}, {3, 0, 102}}));

  HWND current = OpenAout(kTM02I);
  EXPECT_EQ(UiDriver::Items(::GetDlgItem(current, IDC_AOUT_RANGE0 + 2)), (std::vector<std::string>{"0 ... 20 mA"}));
  EXPECT_EQ(OpenOutputs(kTM02I), (std::vector<Open_>{{0, 0, 129}, {1, 0, 129}, {2, 0, 129}, {3, 0, 129}}));

  HWND tm01 = OpenAout(kTM01);
  EXPECT_EQ(States(tm01, {IDC_TM01_STATE0, IDC_TM01_STATE0 + 1, IDC_TM01_STATE0 + 2, IDC_TM01_STATE0 + 3}),
            (std::vector<std::string>{"on", "on", "off", "on"}));
  EXPECT_TRUE(UiDriver::Enabled(::GetDlgItem(tm01, IDC_TM01_RESET0 + 2)));
  // Output 2 is the uncalibrated one: 1, which the module's other outputs have too, plus 4 gives
  // 5.
  EXPECT_EQ(OpenOutputs(kTM01), (std::vector<Open_>{{0, 1, 102}, {1, 1, 102}, {2, 5, 102}, {3, 1, 102}}));

  HWND to05 = OpenAout(kTO05);
  EXPECT_EQ(UiDriver::Items(::GetDlgItem(to05, IDC_TO05_RANGE0)),
            (std::vector<std::string>{"-2.5 ... +2.5 V", "-5 ... +5 V", "-10 ... +10 V", "0 ... +2.5 V", "0 ... +5 V",
                                      "0 ... +10 V", "0 ... 20 mA", "User Range 0 ... 100%"}));
  EXPECT_TRUE(UiDriver::Visible(::GetDlgItem(to05, IDC_TO05_CALIBRATION)));
  HWND old = OpenAout(kTO05Old);
  EXPECT_EQ(UiDriver::Items(::GetDlgItem(old, IDC_TO05_RANGE0 + 3)).size(), 6u);  // no 20 mA, no user range
  EXPECT_FALSE(UiDriver::Visible(::GetDlgItem(old, IDC_TO05_CALIBRATION)));
  EXPECT_EQ(OpenOutputs(kTO05Old), (std::vector<Open_>{{0, 5, 102}, {1, 1, 102}, {2, 1, 102}, {3, 1, 102}}));
  // Opening outputs without calibration at page start happens silently; the warning comes only
  // with a later change of range.
  EXPECT_TRUE(NewBoxes().empty());
}

TEST_F(AoutTest, PageStartWhenTheDriverDoesNotLoadOrAnOutputDoesNotOpen) {
  StartKrt32();
  struct Case {
    WORD slot;
    size_t boxesShown;
  } cases[] = {{kTM02, 2}, {kTM01, 1}, {kTO05, 1}};  // the loader's own box, and T-M02 its code
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    // The fault must be set before the page opens, because the page loads the driver at its start.
    // ClearFaults at the end of the round removes it before the next slot is tried.
    B().Inject(bench::Fault{.call = "orb_load_mdd", .code = 0x0F02, .count = -1, .slot = c.slot});
    HWND page = OpenAout(c.slot);
    EXPECT_EQ(NewBoxes().size(), c.boxesShown);
    EXPECT_TRUE(OpenOutputs(c.slot).empty());
    // Without a driver T-O05 disables its value fields, while T-M02 and T-M01 leave them enabled.
    EXPECT_EQ(UiDriver::Enabled(::GetDlgItem(page, PluginAt(c.slot).value)), c.slot != kTO05);
    B().ClearFaults();
  }
  // Both opens of output 2 fail: T-M02 shows it and leaves the outputs after it closed.
  B().Inject(bench::Fault{.call = "orb_open_channel", .code = 0x1402, .count = 2, .skip = 3, .slot = kTM02});  // output 1 opens on its second try
  OpenAout(kTM02);
  EXPECT_EQ(NewBoxes().size(), 1u);
  // The three opens let through are output 0, the refused first try of output 1 and its second
  // try. The two faults then hit both tries of output 2, which leaves outputs 0 and 1 open and
  // output 3 untried.
  EXPECT_EQ(OpenOutputs(kTM02).size(), 2u);
}

// ---------------------------------------------------------------- sending

TEST_F(AoutTest, SendingDrivesTheOutputWithinItsRange) {
  StartKrt32();
  // Volts and milliamperes are sent in millionths: "12.5" is limited to 10 V and held as 10000000.
  // Further digits are cut off, so "1.2345678" gives 1234567, while the field shows it rounded as
  // 1.235. The user range maps 0 ... 100% to 0 ... 65535: 50% is 32767.5 and is held as 32767.
  // Text without a digit sends nothing and stays as typed.
  struct Case {
    WORD slot;
    const char* range;  // chosen first, when given
    const char* typed;
    std::optional<int32_t> held;  // none: nothing sent
    const char* shown;
  } cases[] = {
      {kTM02, nullptr, "12.5", 10000000, "10.000"},
      {kTM02, nullptr, "1.2345678", 1234567, "1.235"},
      {kTM02, nullptr, "-1.2345678", -1234567, "-1.235"},
      {kTM02, "   0 .... +5 V", "-3", 0, "0.000"},
      {kTM02, "   0 .... +5 V", "5", 5000000, "5.000"},
      {kTM02, nullptr, "", std::nullopt, ""},
      {kTM02, nullptr, "-", std::nullopt, "-"},
      {kTM02, nullptr, ".", std::nullopt, "."},
      {kTM01, nullptr, "-11", -10000000, "-10.000"},
      {kTO05, nullptr, "12", 10000000, "10.000"},
      {kTO05, "0 ... 20 mA", "7.5", 7500000, "7.500"},
      {kTO05, "User Range 0 ... 100%", "100", 65535, "100"},
      {kTO05, "User Range 0 ... 100%", "50", 32767, "50"},
      {kTO05, "User Range 0 ... 100%", "0", 0, "0"},
      {kTO05, "User Range 0 ... 100%", "150", 65535, "100.000"},
      {kTO05, "User Range 0 ... 100%", "-", std::nullopt, "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(PluginAt(c.slot).library) + " " + (c.range ? c.range : "") + " " + c.typed);
    HWND page = OpenAout(c.slot);
    if (c.range) {
      // The cases work on output 1, hence the + 1 on the control ids. The range comes before the
      // value, since it sets the limits.
      ASSERT_TRUE(ui.ChooseInCombo(::GetDlgItem(page, PluginAt(c.slot).range + 1), c.range));
    }
    Pump();
    Send(page, PluginAt(c.slot).value, 1, c.typed);
    if (c.held) {
      EXPECT_EQ(Held(c.slot, 1), c.held);
    } else {
      // Checks what was asked of the driver and not what is held, so even a write with no effect
      // would be noticed.
      EXPECT_EQ(bench::OutputAsked(0, c.slot, 0, 1), std::nullopt);
    }
    EXPECT_EQ(Text(page, PluginAt(c.slot).value + 1), c.shown);
    // Asked and held being equal shows that the value was already limited when it reached the
    // driver. For T-O05 only the held value is checked.
    if (c.held && c.slot != kTO05) {
      EXPECT_EQ(bench::OutputAsked(0, c.slot, 0, 1), c.held);  // the page limited it
    }
    Frame().CloseAllPluginWindows();
    Pump();
    // A new bench for the next case, as several cases use the same output and an old value could
    // pass for a new one.
    StartKrt32();
  }
  EXPECT_TRUE(NewBoxes().empty());
}

// A refused write is shown and leaves the value unsent; a failed read-back keeps the text.
TEST_F(AoutTest, FailedWriteOrReadBackIsShown) {
  StartKrt32();
  for (WORD slot : {kTM02, kTM01, kTO05}) {
    SCOPED_TRACE(slot);
    const int field = PluginAt(slot).value;
    HWND page = OpenAout(slot);
    // The fault is used up by one write: the "4" sent further down goes through without
    // ClearFaults.
    B().Inject(bench::Fault{.call = "orb_write_channel_long", .code = 0x1402, .slot = slot});
    Send(page, field, 0, "3");
    EXPECT_EQ(NewBoxes().size(), 1u);
    EXPECT_EQ(Held(slot, 0), std::nullopt);
    EXPECT_EQ(Text(page, field), "3");
    B().Inject(bench::Fault{.call = "orb_read_channel_long", .code = 0x1402, .slot = slot});
    Send(page, field, 0, "4");
    EXPECT_EQ(NewBoxes().size(), 1u);
    // The write comes before the read-back, so the output already has its 4 V when reading fails.
    // The field then keeps "4" and is not rewritten as "4.000".
    EXPECT_EQ(Held(slot, 0), 4000000);
    EXPECT_EQ(Text(page, field), "4");
  }
}

// ---------------------------------------------------------------- keys

TEST_F(AoutTest, KeysReachTheFieldMappedOrSwallowed) {
  StartKrt32();
  for (WORD slot : {kTM02, kTO05}) {
    SCOPED_TRACE(slot);
    const int field = PluginAt(slot).value;
    HWND page = OpenAout(slot);
    HWND edit = ::GetDlgItem(page, field);
    ui.Click(edit);
    Pump();
    // The numeric keypad's keys have to arrive as "-", "1", "." and "5". Of the letters, T-M02
    // lets neither through, while T-O05 takes the "a" and drops the "x".
    for (UINT key : {UINT(VK_SUBTRACT), UINT(VK_NUMPAD1), UINT(VK_DECIMAL), UINT(VK_NUMPAD5), UINT('A'), UINT('X'), UINT(VK_TAB)})
      ui.Press(key);
    Pump();
    EXPECT_EQ(UiDriver::Text(edit), slot == kTO05 ? "-1.5a" : "-1.5");
    // On T-M02 tab moves the focus to another control, so the focus is put back before Enter is
    // pressed.
    EXPECT_EQ(::GetFocus() == edit, slot == kTO05);  // T-O05 swallows tab
    ::SetFocus(edit);
    ui.Press(VK_RETURN);
    Pump();
    // Holds for T-O05 as well, where the field reads "-1.5a": the number ends at the letter.
    EXPECT_EQ(Held(slot, 0), -1500000);
    // Any key, an arrow too, makes the text red until Enter sends it.
    EXPECT_FALSE(Red(page, edit));
    ui.Press(VK_LEFT);
    Pump();
    EXPECT_TRUE(Red(page, edit));
    // The red mark belongs to the one field that was edited; its neighbour keeps its colour.
    EXPECT_FALSE(Red(page, ::GetDlgItem(page, field + 1)));
    ui.Press(VK_RETURN);
    Pump();
    EXPECT_FALSE(Red(page, edit));
    Frame().CloseAllPluginWindows();
    Pump();
  }
}

// ---------------------------------------------------------------- ranges and erasing

TEST_F(AoutTest, RangeChangeReopensTheOutputAndWarnsWhenUncalibrated) {
  StartKrt32();
  HWND page = OpenAout(kTM02);
  // Output 0 changes from its calibrated range to one that kBench lists as uncalibrated, so it
  // warns and turns "off". Output 1 goes the other way below, from uncalibrated -10 ... +10 V to 0
  // ... +10 V, and turns "on" without a box.
  ASSERT_TRUE(ui.ChooseInCombo(::GetDlgItem(page, IDC_AOUT_RANGE0), "   0 .... +5 V"));
  Pump();
  EXPECT_EQ(NewBoxes(), (std::vector<std::string>{"Kanal: AOUT-0 mit Range: 0...+5V ist noch nicht Kalibriert."}));
  EXPECT_EQ(boxes.Boxes().back().caption, "Warnung");
  EXPECT_EQ(Text(page, IDC_TM02_STATE0), "off");
  ASSERT_TRUE(ui.ChooseInCombo(::GetDlgItem(page, IDC_AOUT_RANGE0 + 1), "   0 ... +10 V"));
  Pump();
  EXPECT_TRUE(NewBoxes().empty());
  EXPECT_EQ(Text(page, IDC_TM02_STATE1), "on");
  // The changed outputs were closed and opened again, so they follow 2 and 3. Output 0 carries
  // flag 4 with range 37, output 1 no flag with range 38.
  EXPECT_EQ(OpenOutputs(kTM02), (std::vector<Open_>{{2, 0, 102}, {3, 0, 102}, {0, 4, 37}, {1, 0, 38}}));

  // T-O05: an output refused without calibration data is opened uncorrected.
  HWND to05 = OpenAout(kTO05Old);
  ASSERT_TRUE(ui.ChooseInCombo(::GetDlgItem(to05, IDC_TO05_RANGE0), "0 ... +5 V"));
  Pump();
  // The last record is the reopened output 0. kBench leaves it uncalibrated for range 102 only, so
  // with range 37 the 4 it had at page start is gone and 5 becomes 1.
  EXPECT_EQ(OpenOutputs(kTO05Old).back(), (Open_{0, 1, 37}));
}

TEST_F(AoutTest, ErasingOneAndAllOutputs) {
  StartKrt32();
  HWND page = OpenAout(kTM02);
  ::SendMessageA(::GetDlgItem(page, IDC_TM02_RESET2), BM_CLICK, 0, 0);
  Pump();
  EXPECT_EQ(NewBoxes(), (std::vector<std::string>{"Erase the calibration data for AOUT-2 channel ?",
                                                  "Calibration data for AOUT-2 successfully erased."}));
  EXPECT_EQ(Text(page, IDC_TM02_STATE2), "off");
  // Erasing a single output disables its button, unlike erasing all of them further down.
  EXPECT_FALSE(UiDriver::Enabled(::GetDlgItem(page, IDC_TM02_RESET2)));

  // Erasing all with the erase of output 3 failing.
  B().Inject(bench::Fault{.call = "orb_channel_control", .code = 0x1401, .skip = 3, .slot = kTM02});
  ::SendMessageA(::GetDlgItem(page, IDC_TM02_RESET_ALL), BM_CLICK, 0, 0);
  Pump();
  const auto shown = NewBoxes();
  // The question, the driver's error for output 3 and the closing summary. With skip = 3 the
  // erases of outputs 0 to 2 go through and the fourth fails, so only output 3 stays "on".
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0], "Do you want to delete the calibration data for all channels ?");
  EXPECT_NE(shown[1].find("ERROR (0x1401)"), std::string::npos);
  EXPECT_EQ(shown[2], "Not all calibration data could be erased successfully.");
  EXPECT_EQ(States(page, {IDC_TM02_STATE0, IDC_TM02_STATE1, IDC_TM02_STATE2, IDC_TM02_STATE3}),
            (std::vector<std::string>{"off", "off", "off", "on"}));
  EXPECT_TRUE(UiDriver::Enabled(::GetDlgItem(page, IDC_TM02_RESET0)));  // the buttons keep their state

  // T-M01 asks in its own words; No erases nothing.
  HWND tm01 = OpenAout(kTM01);
  // The answer has to be set before the click, because SendMessage returns only after the handler
  // and its box are done.
  boxes.Answer(IDNO);
  ::SendMessageA(::GetDlgItem(tm01, IDC_TM01_RESET_ALL), BM_CLICK, 0, 0);
  Pump();
  EXPECT_EQ(NewBoxes(), (std::vector<std::string>{"Erase the calibration data for all AOUT channels ?"}));
  EXPECT_EQ(Text(tm01, IDC_TM01_STATE0), "on");
}

// ---------------------------------------------------------------- the wizard

class AoutWizardTest : public AoutTest {
 protected:
  using Act = std::function<void(HWND sheet, HWND page)>;
  // One action in the wizard, run while a window with this caption is visible. `act` gets the
  // wizard's sheet and the page it shows at that time.
  struct Step {
    std::string caption;
    Act act;
  };
  static std::string Of8(int n) { return "Step " + std::to_string(n) + " of 8"; }
  static void Press(HWND sheet, int id) {
    ::SendMessageA(::GetDlgItem(sheet, id), BM_CLICK, 0, 0);
    UiDriver::RunUntilIdle();
  }
  // Clicks "Calibration ..." and runs the steps once the wizard shows each page.
  void Run(HWND page, int button, const std::vector<Step>& steps) {
    // The steps are registered before the click that opens the wizard, since they have to run
    // while it is open. They are copied into the callback. `steps` must not be empty, because its
    // first caption is the signal to begin.
    ui.When([this, first = steps.front().caption] {
      HWND s = ui.FindByCaption(first);
      return s && ::IsWindowVisible(s);
    },
            [this, steps] {
              HWND last = nullptr;
              for (const Step& st : steps) {
                // The wizard's caption changes with each page, so the window is looked up again
                // for each step. A missing caption means the wizard stayed on an earlier page.
                HWND s = ui.FindByCaption(st.caption);
                if (!s || !::IsWindowVisible(s)) {
                  ADD_FAILURE() << "the wizard did not come to " << st.caption;
                  // Cancels the wizard at the last page reached, so that it does not stay open
                  // after the failure; the remaining steps are dropped.
                  if (last) Press(last, IDCANCEL);
                  return;
                }
                last = s;
                st.act(s, PageOf(s));
                UiDriver::RunUntilIdle();
              }
            });
    ::SendMessageA(::GetDlgItem(page, button), BM_CLICK, 0, 0);
    Pump();
  }
  Step Next(int n) {
    return {Of8(n), [](HWND s, HWND) { Press(s, ID_WIZNEXT); }};
  }
  // Sets the text directly, not by key presses, and goes on with Next. The text is captured by
  // value because the step runs after this function has returned.
  Step Enter(int n, int edit, const std::string& text) {
    return {Of8(n), [edit, text](HWND s, HWND page) {
              ::SetWindowTextA(::GetDlgItem(page, edit), text.c_str());
              Press(s, ID_WIZNEXT);
            }};
  }
  // Six decimals keep each single microvolt: 1234567 becomes "1.234567", so the typed measurement
  // loses nothing.
  static std::string Volts(int32_t microvolts) {
    char text[40];
    std::snprintf(text, sizeof text, "%.6f", microvolts / 1e6);
    return text;
  }
  // Plays the voltmeter the wizard asks the user to read. It takes the bench's `outputs`, not the
  // `held` values that Held reads, and gives 0 if output n has no entry.
  int32_t Meter(WORD slot, WORD n) {
    return B().View(0, [&](const bench::Board* b) {
      const auto& out = b->ModuleAt(slot, 0)->outputs;
      auto it = out.find(n);
      return it == out.end() ? 0 : it->second;
    });
  }
  // The whole wizard on output `n`, range item `range` of the range page's list.
  std::vector<Step> Calibrate(WORD slot, int n, const std::string& range, int selcha, int selran, int text,
                              std::string* before, std::string* after) {
    // Reads the meter when the step runs, not when the list is built, as the output is driven to
    // the reference value only by the step before.
    auto measured = [this, slot, n](int step, int edit) {
      return Step{Of8(step), [this, slot, n, edit](HWND s, HWND page) {
                    ::SetWindowTextA(::GetDlgItem(page, edit), Volts(Meter(slot, WORD(n))).c_str());
                    Press(s, ID_WIZNEXT);
                  }};
    };
    // Reference values of 1 and 4 are each followed by the measured value. `before` receives the
    // text of the range page, so the string it points to must live until Run returns.
    return {Next(1),
            {Of8(2), [this, n, selcha](HWND s, HWND page) {
               EXPECT_TRUE(ui.ChooseInCombo(::GetDlgItem(page, selcha), "AOUT-" + std::to_string(n)));
               Press(s, ID_WIZNEXT);
             }},
            {Of8(3), [this, range, selran, text, before](HWND s, HWND page) {
               EXPECT_TRUE(ui.ChooseInCombo(::GetDlgItem(page, selran), range));
               // Choosing a range updates the calibration text, so pending work is finished before
               // the text is read.
               UiDriver::RunUntilIdle();
               *before = UiDriver::Text(::GetDlgItem(page, text));
               Press(s, ID_WIZNEXT);
             }},
            Enter(4, IDC_AOUTCALIB_REF1_VALUE, "1"),
            measured(5, IDC_AOUTCALIB_ACT1_VALUE),
            Enter(6, IDC_AOUTCALIB_REF2_VALUE, "4"),
            measured(7, IDC_AOUTCALIB_ACT2_VALUE),
            {Of8(8), [](HWND s, HWND) { Press(s, ID_WIZFINISH); }}};
  }
};

TEST_F(AoutWizardTest, CalibrationStoresTheRangesCalibrationAndReopensTheOutputs) {
  struct Case {
    WORD slot;
    int n;
    const char* range;
    int selcha, selran, text;
    // Open outputs expected after the wizard. None has flag 4 left, the calibrated output
    // included.
    std::vector<Open_> after;
  } cases[] = {
      {kTM02, 1, "-10 ... +10V", IDC_AOUT_SELCHA_LIST, IDC_AOUT_SELRAN_LIST, IDC_AOUT_SELRAN_TEXT,
       {{0, 0, 102}, {1, 0, 102}, {2, 0, 102}, {3, 0, 102}}},
      {kTM01, 2, "-10 ... +10V", IDC_AOUT_SELCHA_LIST, IDC_AOUT_SELRAN_LIST, IDC_AOUT_SELRAN_TEXT,
       {{0, 1, 102}, {1, 1, 102}, {2, 1, 102}, {3, 1, 102}}},
      {kTO05, 3, "0 ... +5V", IDC_TO05_SELCHA_LIST, IDC_TO05_SELRAN_LIST, IDC_TO05_SELRAN_TEXT,
       {{0, 1, 102}, {1, 1, 102}, {2, 1, 102}, {3, 1, 102}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(PluginAt(c.slot).library);
    StartKrt32();
    HWND page = OpenAout(c.slot);
    if (c.slot == kTO05) {
      // Output 3 of T-O05 is calibrated for 0 ... +5 V, so it is first switched to that range on
      // the page. That is why its expected range code is changed to 37 below.
      ASSERT_TRUE(ui.ChooseInCombo(::GetDlgItem(page, IDC_TO05_RANGE0 + 3), "0 ... +5 V"));
      Pump();
    }
    std::string before, after;
    Run(page, PluginAt(c.slot).calibration, Calibrate(c.slot, c.n, c.range, c.selcha, c.selran, c.text, &before, &after));
    EXPECT_EQ(before, "Current calibration parameters:\r\nChannel is not calibrated\r\n");
    EXPECT_TRUE(NewBoxes().empty());
    std::vector<Open_> expected = c.after;
    if (c.slot == kTO05) expected[3].range = 37;
    EXPECT_EQ(OpenOutputs(c.slot), expected);  // the calibration channel is closed
    // The stamp and the values are the range's: the page's next visit shows them.
    std::string shown;
    Run(page, PluginAt(c.slot).calibration,
        {Next(1),
         {Of8(2), [&](HWND s, HWND p) {
            EXPECT_TRUE(ui.ChooseInCombo(::GetDlgItem(p, c.selcha), "AOUT-" + std::to_string(c.n)));
            Press(s, ID_WIZNEXT);
          }},
         {Of8(3), [&](HWND s, HWND p) {
            EXPECT_TRUE(ui.ChooseInCombo(::GetDlgItem(p, c.selran), c.range));
            UiDriver::RunUntilIdle();
            shown = UiDriver::Text(::GetDlgItem(p, c.text));
            // The second visit only reads the stored values and leaves by Cancel; the outputs must
            // be open again as before after that too.
            Press(s, IDCANCEL);
          }}});
    // rfind with position 0 tests whether the text starts this way. \225 is the bullet in code
    // page 1252, and the "1" entered as reference appears as 1000000 uV.
    EXPECT_EQ(shown.rfind("Current calibration parameters:\r\n\225 Reference value 1: 1000000 uV\r\n", 0), 0u) << shown;
    EXPECT_NE(shown.find("\225 Reference value 2: 4000000 uV\r\n"), std::string::npos);
    EXPECT_NE(shown.find("\225 MDD version: "), std::string::npos);
    EXPECT_EQ(OpenOutputs(c.slot), expected);
    if (c.slot == kTM02) {
      EXPECT_EQ(Text(page, IDC_TM02_STATE1), "on");  // calibrated now
    }
    TearDown();
    SetUp();
  }
}

// ---------------------------------------------------------------- the default bench

TEST_F(AoutTest, DefaultBenchTm02HoldsTheValueTyped) {
  std::ifstream in(krt::testing::BuildDir() + "/bench/default.json");
  std::stringstream text;
  text << in.rdbuf();
  // A file that cannot be read gives an empty text, which stops the test here and not later with
  // an unclear error.
  ASSERT_FALSE(text.str().empty());
  UseBench(text.str());
  ASSERT_TRUE(Start(""));
  Pump();
  // Opened directly because Open passes 238 as the last argument, while this module on board 5
  // needs 1536.
  HWND sheet = Frame().OpenModulePlugin("a_tm02", "a_tm02", 5, 2, 0, 1536);
  ASSERT_TRUE(::IsWindow(sheet));
  Frame().TrackPluginWindow(sheet);
  Pump();
  HWND page = AoutPage(sheet);
  EXPECT_EQ(Text(page, IDC_TM02_STATE0), "on");
  Send(page, IDC_AOUT_VALUE0, 0, "2.5");
  // Compares the whole map, so a value on any other output of the module would fail the test as
  // well.
  EXPECT_EQ(B().View(5, [](const bench::Board* b) { return b->ModuleAt(2, 0)->held; }),
            (std::map<uint16_t, int32_t>{{0, 2500000}}));
  EXPECT_TRUE(NewBoxes().empty());
  EXPECT_EQ(Text(page, IDC_AOUT_VALUE0), "2.500");
}

}  // namespace
