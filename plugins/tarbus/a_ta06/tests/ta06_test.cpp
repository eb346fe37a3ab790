// The T-A06 plug-in through KRT32's plug-in host, on benches built in the tests and on the
// installation's default bench: its sheet, the AIN page's channels, rows, readings, raw
// columns and strip chart per sub type, uncorrected channels, driver and read failures,
// the repetition period, the T-X01's supply currents and erasing the calibration.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "commctrl.h"
#include "mfc/propsheet.h"
#include "ain_plugin_test.h"
#include "testing/ui_driver.h"
#include "user/driver.h"
#include "gdi/surface.h"

namespace {


constexpr int kReset = 4001, kRepetition = 4035;

std::string ModuleBench(const std::string& module, const std::string& more = "") {
  return R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [)" + module + more + "]}]}";
}

// What a T-A06 channel record says, from the bytes the bench saw opened.
struct Opened {
  uint16_t first;
  uint32_t flags, sampleMode, sensor;
  uint16_t oversampling;
  bool operator==(const Opened&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Opened& o) {
  return os << "{ch " << o.first << " flags " << o.flags << " mode " << o.sampleMode << " sensor " << o.sensor
            << " overs " << o.oversampling << "}";
}
uint32_t U32(const std::vector<uint8_t>& d, size_t at) {
  return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | uint32_t(d[at + 3]) << 24;
}
Opened Decode(const std::vector<uint8_t>& d) {
  return {uint16_t(d[4] | d[5] << 8), U32(d, 12), U32(d, 16), U32(d, 24), uint16_t(d[36] | d[37] << 8)};
}

class Ta06Test : public AinPluginTest {
 protected:
  Ta06Test() : AinPluginTest("a_ta06") {}
  static std::vector<Opened> OpenedRecords(int slot, int layer = 0) {
    std::vector<Opened> out;
    for (auto& d : bench::Bench::Current()->OpenChannels(0, WORD(slot), WORD(layer)))
      if (d.size() == 38) out.push_back(Decode(d));
    return out;
  }
  void Click(HWND page, int id) {
    ui.ClickButton(page, id);
    Pump();
  }
  void ChooseGraph(HWND page, const std::string& item) {
    ASSERT_TRUE(ui.ChooseInCombo(Item(page, kCombo), item));
    Pump();
  }
  // Pixels of the graph window (the page's child without an id) that are not black.
  static int LitPixels(HWND page) {
    HWND graph = nullptr;
    for (HWND c = ::GetWindow(page, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
      if (::GetDlgCtrlID(c) == 0) graph = c;
    if (!graph) return -1;
    ::UpdateWindow(graph);
    HWND top = ::GetAncestor(graph, GA_ROOT);
    auto surface = user::WindowSurface(top);
    if (!surface) return -1;
    // The surface holds the whole top-level window; the graph's client area lies inside its
    // two-pixel edges.
    RECT r{}, outer{};
    ::GetWindowRect(graph, &r);
    ::GetWindowRect(top, &outer);
    ::OffsetRect(&r, 2 - outer.left, 2 - outer.top);
    r.right -= 4;
    r.bottom -= 4;
    // The plot's inner part, where only traces light pixels (the grid lies on three rows).
    int lit = 0;
    for (int y = r.top + 14; y < r.bottom - 27; ++y)
      for (int x = r.right - 60; x < r.right - 12; ++x)
        if ((surface->PixelColor(x, y) & 0xFFFFFF) == 0xFFFFFF) ++lit;
    return lit;
  }
};

// Per sub type: the channels opened (records), the rows and columns, a reading's converted
// values and raw converter codes, and the graph's labels.
TEST_F(Ta06Test, PerSubTypeTheListShowsTheOpenedChannelsAndTheirReadings) {
  struct Case {
    int subType;
    const char* title;
    size_t channels;
    Opened first;
    const char* quantity;
    std::vector<std::string> row0;  // columns 0-2 and 8-12 of row 0
    std::string value0, hex0, raw0, rawHex0;
  } cases[] = {
      {0, "T-A06/S", 4, {0, 0, 4, 0, 8}, "Value", {"AIN-0", "DIFF", " - ", "8", "Resistor", "Actual Value", "None", "None"},
       "1.250000", "1312D0", "1048576", "100000"},
      {1, "T-A06/T", 8, {0, 0, 4, 6, 8}, "Temperature [\xB0" "C] / Resistance [Ohm]",
       {"AIN-0", "DIFF", "-200 ... 2000 \xB0" "C", "8", "Thermocouple K", "Actual Value", "None", "None"},
       "125.000000", "1312D0", "1048576", "100000"},
      {2, "T-A06/R", 4, {0, 0, 4, 14, 8}, "Temperature [\xB0" "C]",
       {"AIN-0", "DIFF", "-200 ... 850 \xB0" "C", "8", "PT100", "Actual Value", "None", "None"},
       "125.000000", "1312D0", "1048576", "100000"},
      {7, "T-A06/2R", 8, {0, 0, 4, 14, 8}, "Temperature [\xB0" "C]",
       {"AIN-0", "DIFF", "-200 ... 850 \xB0" "C", "8", "PT100", "Actual Value", "None", "None"},
       "125.000000", "1312D0", "1048576", "100000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    StartKrt32(ModuleBench(R"({"slot": 1, "kind": "T-A06", "variant": )" + std::to_string(c.subType) +
                           R"(, "signals": {"0": 1250000, "1": -2500000, "5": 2000000}})"));
    HWND sheet = Open(1);
    ASSERT_TRUE(::IsWindow(sheet));
    EXPECT_EQ(UiDriver::Text(sheet), std::string(c.title) + " (Board: 0 Slot: 1 Layer: 0)");
    EXPECT_EQ(UiDriver::TabItems(::GetDlgItem(sheet, AFX_IDC_TAB_CONTROL)),
              (std::vector<std::string>{"Info", "EEPROM", "EEPROM (User)", "AIN"}));
    HWND page = Ain(sheet);
    std::vector<Opened> opened = OpenedRecords(1);
    ASSERT_EQ(opened.size(), c.channels);
    EXPECT_EQ(opened[0], c.first);
    if (c.subType == 1) {
      EXPECT_EQ(opened[4].sensor, 0u);  // the PT100 inputs
    }
    EXPECT_EQ(Columns(Item(page, kList)),
              (std::vector<std::string>{"AIN", "Type", "Range", c.quantity, "MDD data [hex]", "Calibration",
                                        "Raw data [dec]", "Raw data [hex]", "Oversampl.", "Sensor", "Sample mode",
                                        "Filter frequ.", "Trigger"}));
    auto rows = Rows(page);
    ASSERT_EQ(rows.size(), c.channels);
    std::vector<std::string> row0 = {rows[0][0], rows[0][1], rows[0][2], rows[0][8], rows[0][9], rows[0][10],
                                     rows[0][11], rows[0][12]};
    EXPECT_EQ(row0, c.row0);
    EXPECT_EQ(rows[0][5], "on");
    if (c.channels == 8) {
      EXPECT_EQ(rows[4][0], "AIN-4 (PT100)");
    }

    Click(page, kSingle);
    rows = Rows(page);
    EXPECT_EQ((std::vector<std::string>{rows[0][3], rows[0][4], rows[0][6], rows[0][7]}),
              (std::vector<std::string>{c.value0, c.hex0, c.raw0, c.rawHex0}));
    // A negative code's 24 bits are extended on the page.
    EXPECT_EQ(rows[1][6], "-2097152");
    EXPECT_EQ(rows[1][7], "FFE00000");
    // The raw channel lives only during the reading.
    EXPECT_EQ(OpenedRecords(1).size(), c.channels);
    EXPECT_EQ(NewBoxes(), std::vector<std::string>{});
    TearDown();
    SetUp();
  }
}

// The graph follows the variant; the empty item resets it.
TEST_F(Ta06Test, TheGraphChannelSetsLabelsAndRangeByVariant) {
  StartKrt32(ModuleBench(R"({"slot": 1, "kind": "T-A06", "variant": 1, "signals": {"0": 1250000, "4": 500000}})"));
  HWND page = Ain(Open(1));
  EXPECT_EQ(UiDriver::Items(Item(page, kCombo)),
            (std::vector<std::string>{"", "AIN-0", "AIN-1", "AIN-2", "AIN-3", "AIN-4 (PT100)", "AIN-5 (PT100)",
                                      "AIN-6 (PT100)", "AIN-7 (PT100)"}));
  ChooseGraph(page, "AIN-0");
  const int before = LitPixels(page);
  for (int i = 0; i < 40; ++i) Click(page, kSingle);
  // 125 degrees on -200 .. 2000: a flat trace across the newest 40 x 2 pixels.
  EXPECT_GT(LitPixels(page), before + 30);
  ChooseGraph(page, "");
  EXPECT_EQ(LitPixels(page), 0);  // every setter clears the traces
}

// On the default bench: the T-A06/R's sheet from its tree node; continuous reading moves its
// values around the bench's signals and draws the chosen channel; closing frees it all.
TEST_F(Ta06Test, OnTheDefaultBenchTheTA06ReadsContinuouslyAndClosingClosesEveryChannel) {
  StartKrt32("");
  ASSERT_TRUE(ui.DoubleClickTreeItem(Frame().m_wndTree.m_hWnd, "T-A06/R"));
  Pump();
  ASSERT_EQ(Frame().pluginWindows.GetSize(), 1);
  HWND sheet = Frame().pluginWindows[0];
  EXPECT_EQ(UiDriver::Text(sheet), "T-A06/R (Board: 0 Slot: 1 Layer: 0)");
  HWND page = Ain(sheet);
  EXPECT_EQ(OpenedRecords(1).size(), 4u);
  ChooseGraph(page, "AIN-1");
  ui.Click(Item(page, kContinuous));
  Pump();
  std::vector<std::string> seen;
  for (int i = 0; i < 5; ++i) {
    Run(110);
    seen.push_back(Rows(page)[1][3]);
  }
  for (const std::string& v : seen) EXPECT_NEAR(std::atof(v.c_str()), 250.0, 20.0) << v;
  EXPECT_NE(seen.front(), seen.back());  // the bench's noise
  EXPECT_GT(LitPixels(page), 0);
  Frame().CloseAllPluginWindows();
  Pump();
  EXPECT_FALSE(::IsWindow(sheet));
  EXPECT_TRUE(bench::Bench::Current()->OpenChannels(0, 1, 0).empty());
}

// Failures: an uncalibrated module opens uncorrected with a box per channel; a driver that
// does not load leaves no columns and no reading; a failed read is silent only in the
// "Continuous" sample mode.
TEST_F(Ta06Test, UncalibratedDriverFailureAndReadFailure) {
  {
    SCOPED_TRACE("uncalibrated");
    StartKrt32(ModuleBench(R"({"slot": 1, "kind": "T-A06", "uncalibrated": true})"));
    HWND page = Ain(Open(1));
    std::vector<std::string> expected;
    for (int i = 0; i < 4; ++i)
      expected.push_back(" Channel AN-" + std::to_string(i) +
                         " was opened in UNCORRECTED MODE \n because it is not calibrated yet.");
    EXPECT_EQ(NewBoxes(), expected);
    for (auto& row : Rows(page)) EXPECT_EQ(row[5], "off");
    for (auto& o : OpenedRecords(1)) EXPECT_EQ(o.flags, 4u);
    TearDown();
    SetUp();
  }
  {
    SCOPED_TRACE("driver");
    StartKrt32(ModuleBench(R"({"slot": 1, "kind": "T-A06", "faults": [{"call": "orb_load_mdd", "code": 3842}]})"));
    HWND page = Ain(Open(1));
    // The loader's box, then the page's for the loader's result.
    const std::vector<std::string> shown = NewBoxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0].find("No CPU-module available!"), std::string::npos);
    EXPECT_EQ(shown[1], "ERROR (0x1):\nUnknown Error Code (0x1)");
    EXPECT_TRUE(Columns(Item(page, kList)).empty());
    EXPECT_FALSE(UiDriver::Enabled(Item(page, kSingle)));
    EXPECT_FALSE(UiDriver::Enabled(Item(page, kContinuous)));
    TearDown();
    SetUp();
  }
  {
    SCOPED_TRACE("read");
    StartKrt32(ModuleBench(R"({"slot": 1, "kind": "T-A06"})"));
    HWND page = Ain(Open(1));
    NewBoxes();
    bench::Bench::Current()->Inject(bench::Fault{.call = "orb_read_channel_long", .code = 0x0106, .count = -1});
    ui.Click(Item(page, kContinuous));
    Pump();
    Run(120);
    EXPECT_EQ(NewBoxes(), std::vector<std::string>{"ERROR (0x106):\nInvalid handle."});
    EXPECT_EQ(UiDriver::CheckState(Item(page, kContinuous)), BST_UNCHECKED);
    Run(300);
    EXPECT_TRUE(NewBoxes().empty());  // the timer stays off
  }
}

// 5 and Enter in the repetition edit, through KRT32's loop and the plug-in's filter.
TEST_F(Ta06Test, ARepetitionPeriodBelowTenBecomesTen) {
  StartKrt32(ModuleBench(R"({"slot": 1, "kind": "T-A06"})"));
  HWND sheet = Open(1);
  auto filter = reinterpret_cast<PluginFilterProc>(::GetProcAddress(::GetModuleHandleA("a_ta06"), "a_ta06_filter_msg"));
  bool chained = false;
  for (INT_PTR i = 0; i < Frame().filterChain.GetSize(); ++i) chained |= Frame().filterChain[i] == filter;
  if (!chained) Frame().filterChain.Add(filter);  // loaded by an earlier test's KRT32
  HWND page = Ain(sheet);
  ui.TypeInto(Item(page, kRepetition), "5");
  ui.Press(VK_RETURN);
  Pump();
  EXPECT_EQ(UiDriver::Text(Item(page, kRepetition)), "10");
}

// The T-X01 below the module: revision 323's currents (with '>' at the raw limit), any other
// revision one warning over many ticks and empty edits.
TEST_F(Ta06Test, SupplyCurrentsOfTheTestAdapter) {
  struct Case {
    const char* name;
    std::string adapter;
    std::vector<std::string> texts;
    std::vector<std::string> boxes;
  } cases[] = {
      {"revision 323: the currents the adapter draws", R"("version": "C1")", {" 85.000", " 42.000", " -21.000"}, {}},
      {"at the raw limit", R"("version": "C1", "adapter": {"supplyMilliamps": [2000, 42, -21]})",
       {">1846.599", " 42.000", " -21.000"}, {}},
      {"another revision", R"("version": "B1")", {"", "", ""}, {"Unbekante Revision f\xFCr T-X01-Madul."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // (The adapter's driver runs on the board's CPU module.)
    StartKrt32(ModuleBench(R"({"slot": 3, "kind": "ORB-P11", "cpu": {"os": "rom"}}, {"slot": 1, "kind": "T-X01", )" +
                               c.adapter + "},",
                           R"({"slot": 1, "layer": 1, "kind": "T-A06", "variant": 0})"));
    HWND page = Ain(Open(1, 1));
    NewBoxes();
    Run(1000);  // ten ticks of the power readout
    EXPECT_EQ((std::vector<std::string>{UiDriver::Text(Item(page, 4037)), UiDriver::Text(Item(page, 4038)),
                                        UiDriver::Text(Item(page, 4039))}),
              c.texts);
    EXPECT_EQ(NewBoxes(), c.boxes);
    EXPECT_TRUE(UiDriver::Visible(Item(page, 4040)));
    TearDown();
    SetUp();
  }
  // Without the adapter the power group is hidden.
  StartKrt32(ModuleBench(R"({"slot": 1, "kind": "T-A06"})"));
  EXPECT_FALSE(UiDriver::Visible(Item(Ain(Open(1)), 4040)));
}

// Erasing: No writes nothing; Yes writes word 40 = 0 with both messages, and the next reset
// drops the calibration; a failing write says so.
TEST_F(Ta06Test, ResetAllCalibrationData) {
  StartKrt32(ModuleBench(R"({"slot": 1, "kind": "T-A06"})"));
  HWND sheet = Open(1);
  HWND page = Ain(sheet);
  auto word40 = [] {
    return bench::Bench::Current()->View(0, [](const bench::Board* b) { return b->modules[0].eeprom.Word(40); });
  };
  const uint16_t before = word40();
  boxes.SetFallback([](const krt::testing::Box& b) { return b.type & MB_YESNO ? IDNO : IDOK; });
  Click(page, kReset);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{"Erase the calibration data for all channels ?"});
  EXPECT_EQ(word40(), before);

  bench::Bench::Current()->Inject(bench::Fault{.call = "orb_write_eeprom", .code = 0x1C03});
  boxes.SetFallback([](const krt::testing::Box& b) { return b.type & MB_YESNO ? IDYES : IDOK; });
  Click(page, kReset);
  EXPECT_EQ(NewBoxes(), (std::vector<std::string>{"Erase the calibration data for all channels ?",
                                                  "Not all calibration data could be erased successfully."}));
  EXPECT_EQ(word40(), before);

  Click(page, kReset);
  EXPECT_EQ(NewBoxes(), (std::vector<std::string>{"Erase the calibration data for all channels ?",
                                                  "Calibration data for all channels successfully erased.",
                                                  "The calibration data will be erased after next restart or reset."}));
  EXPECT_EQ(word40(), 0u);
  // The open channels stay as they are until the carrier's reset; after it the module opens
  // uncorrected.
  for (auto& row : Rows(page)) EXPECT_EQ(row[5], "on");
  ::SendMessageA(sheet, WM_CLOSE, 0, 0);
  Pump();
  auto reset = reinterpret_cast<DWORD(WINAPI*)(WORD, WORD)>(::GetProcAddress(::GetModuleHandleA("orbw32.dll"), "orb_reset_board"));
  ASSERT_NE(reset, nullptr);
  ASSERT_EQ(reset(0, 100), 0u);
  page = Ain(Open(1));
  EXPECT_EQ(NewBoxes().size(), 4u);
  for (auto& row : Rows(page)) EXPECT_EQ(row[5], "off");
}

}  // namespace

// The input wizard per variant through the UI driver: the channel page's items and texts,
// the references reaching the bench scaled for the variant, an entry outside the range
// refused, and afterwards every channel opened with its own sensor, the calibrated one
// corrected after Finish, the others (and all after Cancel) uncorrected as before.
TEST_F(Ta06Test, InputWizardScalesTheReferencesAndGivesTheChannelsTheirSensorsBack) {
  struct Case {
    int subType;
    const char* item;
    int channel;
    const char* range;
    std::vector<const char*> first, second;  // typed on the value pages, Next after each
    bool finish;
    std::vector<int32_t> stored;  // the bench's reference values for the channel, none: empty
    std::vector<std::string> boxes;
  };
  const Case cases[] = {
      {1, "AIN-5 PT100", 5, "-200 ...  850 \xB0" "C", {"100"}, {"300"}, true, {100000, 300000}, {}},
      {1, "AIN-1 DIFF", 1, "-200 ...  850 \xB0" "C", {"1"}, {"2.5"}, true, {1000, 2500}, {}},
      {1, "AIN-1 DIFF", 1, "-200 ...  850 \xB0" "C", {}, {}, false, {}, {}},
      {5, "AIN-2 DIFF", 2, "-12.5 ... +12.5 V", {"10.5", "-5"}, {"5"}, true, {-5000000, 5000000},
       {"Reference signal is out of range"}},
  };
  auto press = [](HWND sheet, int id) {
    ::SendMessageA(::GetDlgItem(sheet, id), BM_CLICK, 0, 0);
    UiDriver::RunUntilIdle();
  };
  auto current = [](HWND sheet) { return HWND(::SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " sub type " + std::to_string(c.subType) + (c.finish ? " finish" : " cancel"));
    StartKrt32(ModuleBench(R"({"slot": 1, "kind": "T-A06", "uncalibrated": true, "variant": )" +
                           std::to_string(c.subType) + "}"));
    HWND page = Ain(Open(1));
    auto apply = [&](int32_t signal) {
      bench::Bench::Current()->ChangeVolatile(0, [&](bench::Board& b) -> bench::Code {
        b.ModuleAt(1, 0)->signals[uint16_t(c.channel)] = signal;
        return 0;
      });
    };
    const std::vector<Opened> before = OpenedRecords(1);
    NewBoxes();
    std::string range, shown;
    std::vector<std::string> items;
    ui.WhenShown("Step 1 of 5", [&](HWND sheet) {
      press(sheet, ID_WIZNEXT);
      HWND p = current(sheet);
      for (int i = 0; i < int(::SendMessageA(::GetDlgItem(p, 4001), CB_GETCOUNT, 0, 0)); ++i) {
        char text[40] = {};
        ::SendMessageA(::GetDlgItem(p, 4001), CB_GETLBTEXT, WPARAM(i), LPARAM(text));
        items.push_back(text);
      }
      EXPECT_TRUE(ui.ChooseInCombo(::GetDlgItem(p, 4001), c.item));
      UiDriver::RunUntilIdle();
      range = UiDriver::Text(::GetDlgItem(p, 4002));
      shown = UiDriver::Text(::GetDlgItem(p, 4003));
      press(sheet, ID_WIZNEXT);
      if (!c.finish) return press(sheet, IDCANCEL);
      apply(1000000);
      for (const char* v : c.first) {
        ::SetWindowTextA(::GetDlgItem(current(sheet), 7049), v);
        press(sheet, ID_WIZNEXT);
      }
      apply(3000000);
      for (const char* v : c.second) {
        ::SetWindowTextA(::GetDlgItem(current(sheet), 7051), v);
        press(sheet, ID_WIZNEXT);
      }
      press(sheet, ID_WIZFINISH);
    });
    ui.ClickButton(page, 4000);
    Pump();
    EXPECT_EQ(items.size(), c.subType == 1 ? 8u : 4u);
    if (c.subType == 1) {
      EXPECT_EQ(items[5], "AIN-5 PT100");
    }
    EXPECT_EQ(range, c.range);
    EXPECT_EQ(shown, "Current calibration parameters:\r\nChannel is not calibrated\r\n");
    EXPECT_EQ(NewBoxes(), c.boxes);
    std::vector<int32_t> stored;
    uint16_t stampFormat = 0;
    bench::Bench::Current()->ChangeVolatile(0, [&](bench::Board& b) -> bench::Code {
      const bench::Module* m = b.ModuleAt(1, 0);
      for (auto& [key, cal] : m->calibration)
        if ((key >> 16 & 0xFF) == uint32_t(c.channel)) stored = {cal.ref1, cal.ref2};
      for (auto& [key, bytes] : m->stamps)
        if ((key >> 16 & 0xFF) == uint32_t(c.channel) && bytes.size() >= 2) stampFormat = uint16_t(bytes[0] | bytes[1] << 8);
      return 0;
    });
    EXPECT_EQ(stored, c.stored);
    EXPECT_EQ(stampFormat, 2u);
    // Each channel as it was opened before, with its own sensor; the calibrated one corrected.
    std::vector<Opened> expected = before;
    for (Opened& o : expected)
      if (c.finish && o.first == c.channel) o.flags = 0;
    std::vector<Opened> after = OpenedRecords(1);
    auto byChannel = [](std::vector<Opened>& v) {
      std::sort(v.begin(), v.end(), [](const Opened& a, const Opened& b) { return a.first < b.first; });
    };
    byChannel(expected);
    byChannel(after);
    EXPECT_EQ(after, expected);
    EXPECT_EQ(Rows(page)[size_t(c.channel)][5], c.finish ? "on" : "off");
    TearDown();
    SetUp();
  }
}
