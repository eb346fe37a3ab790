// The channel settings dialogs of the input plug-ins (a_ta06, a_ta07, a_ta01, a_ta05)
// through KRT32's plug-in host and the UI driver, on benches built in the tests: per
// plug-in and sub type the items and the record's values selected, OK reopening the
// channel with the new record (as the bench sees it opened) and the page's row, the
// uncorrected fallback and its failures, Cancel, and erasing the channel's calibration.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "ain_plugin_test.h"
#include "bench/bench.h"
#include "commctrl.h"
#include "testing/ui_driver.h"

namespace {

// A channel record as the bench saw it opened, in either form.
struct Record {
  // The defaults matter: a field that a record's form does not carry stays 0 or is set to 0, so
  // records of both forms compare with one `==`. The order of the fields is also the order of the
  // braced records in the test tables: channel, kind, flags, mode, filter, sensor, trigger,
  // oversampling, range.
  uint16_t first = 0, kind = 0;
  uint32_t flags = 0, mode = 0, filter = 0, sensor = 0, trigger = 0;
  uint16_t oversampling = 0, range = 0;
  bool operator==(const Record&) const = default;
};
// Found by gtest through argument lookup, so a failed comparison prints the named fields instead
// of the struct's raw bytes.
std::ostream& operator<<(std::ostream& os, const Record& r) {
  return os << "{ch " << r.first << " kind " << r.kind << " flags " << r.flags << " mode " << r.mode << " filter "
            << r.filter << " sensor " << r.sensor << " trigger " << r.trigger << " overs " << r.oversampling
            << " range " << r.range << "}";
}

// Low byte first: the bytes 01 02 give 0x0201. Nothing checks the bounds, so the caller must know
// that `at + 1` lies inside the record; OpenRecord tests the size first for that reason.
uint16_t U16(const std::vector<uint8_t>& d, size_t at) { return uint16_t(d[at] | d[at + 1] << 8); }
// Low word first: the bytes 10 A4 00 00 give 42000. The high word is widened before the shift,
// because a uint16_t would be promoted to a signed int and a set top bit would be shifted into its
// sign.
uint32_t U32(const std::vector<uint8_t>& d, size_t at) { return U16(d, at) | uint32_t(U16(d, at + 2)) << 16; }

// The channel's record open on the module at slot 1 (raw-data channels left out).
std::optional<Record> OpenRecord(int channel) {
  // The length of the record is the only thing that tells the two forms apart. Channel and kind
  // swap places in the numbering of the offsets, so each form needs its own list.
  for (auto& d : bench::Bench::Current()->OpenChannels(0, 1, 0)) {
    Record r;
    if (d.size() == 38) {
      // The long form: kind at 2, channel at 4, four 32-bit fields from 12 to 28 after the flags'
      // slot, and oversampling in the last two bytes, 36 and 37. No range is read from it, so
      // `range` is 0.
      r = {U16(d, 4), U16(d, 2), U32(d, 12), U32(d, 16), U32(d, 20), U32(d, 24), U32(d, 28), U16(d, 36), 0};
    } else if (d.size() == 14) {
      // The short form: kind at 0, channel at 2, 16-bit flags and mode at 6 and 8, range at 10,
      // oversampling at 12. Filter, sensor and trigger are 0 here, so a nonzero `range` in an
      // expected record implies this form.
      r = {U16(d, 2), U16(d, 0), U16(d, 6), U16(d, 8), 0, 0, 0, U16(d, 12), U16(d, 10)};
    } else {
      // Skipped before any field is looked at, since the fixed offsets could run past the end of a
      // record of another length.
      continue;
    }
    // Flag 4, which the tests expect on an uncorrected channel, is let through on purpose so that
    // they can check it. The first match is returned; later records of the same channel are not
    // looked at.
    if (r.first == channel && !(r.flags & 2) && r.kind != 0x0401) return r;
  }
  // An empty result is how the tests see that a channel is closed, so they assert that there is a
  // record before they dereference it.
  return std::nullopt;
}

// A calibration of the channel kept in the module at slot 1.
void SeedCalibration(int channel, uint16_t kind) {
  // The key holds the channel above bit 16 and the kind below: channel 2 with kind 0x0202 gives
  // 0x00020202. StoredReferences takes the key apart the same way, so the two must change
  // together. An entry already under that key is replaced.
  bench::Bench::Current()->ChangeVolatile(0, [&](bench::Board& b) -> bench::Code {
    b.ModuleAt(1, 0)->calibration[uint32_t(channel) << 16 | kind] = {100, 200, 110, 210, 15, 110, 210};
    return 0;
  });
}

// The code in the text is the one the tests inject as a fault (0x1C03); a fault with another code
// would need another text. The only argument is the channel number. With a one-digit channel the
// text has 50 characters, well within the 80 of Failure's buffer.
const char kFailure[] = "ERROR (0x1c03) at channel %d:\nEEPROM access failed.";
std::string Failure(int channel) {
  char text[80];
  std::snprintf(text, sizeof text, kFailure, channel);
  return text;
}
// Both ends are included: Numbers(1, 64) gives the 64 texts "1" to "64". With `from` above `to`
// the list is empty.
std::vector<std::string> Numbers(int from, int to) {
  std::vector<std::string> out;
  for (int n = from; n <= to; ++n) out.push_back(std::to_string(n));
  return out;
}

class SettingsTest : public AinPluginTest {
 protected:
  explicit SettingsTest(const char* library) : AinPluginTest(library) {}
  // `more` goes inside the module's object and so must start with a comma, as in `,
  // "uncalibrated": true`. ModuleBench's own second parameter is a different place: it follows the
  // whole module. The slot is fixed at 1 because OpenRecord, SeedCalibration and the fixture's
  // Apply and StoredReferences look there.
  static std::string Bench(const std::string& kind, int variant, const std::string& more = "") {
    return ModuleBench(R"({"slot": 1, "kind": ")" + kind + R"(", "variant": )" + std::to_string(variant) + more + "}");
  }
  // Settings finds the dialog by this text, so it both identifies the dialog and checks that the
  // double-clicked row belongs to the channel.
  static std::string Caption(int channel) { return "Channel AIN-" + std::to_string(channel); }
  // The row's cells of these columns.
  static std::vector<std::string> Cells(HWND page, int row, const std::vector<int>& columns) {
    // The list is read once, so the cells come from one state of it. The result follows the order
    // of `columns`, and `at` throws on a row or column that does not exist, which fails the test
    // instead of reading past the end.
    std::vector<std::string> out;
    auto rows = Rows(page);
    for (int c : columns) out.push_back(rows.at(size_t(row)).at(size_t(c)));
    return out;
  }
};

// ---- T-A06
class Ta06SettingsTest : public SettingsTest {
 protected:
  Ta06SettingsTest() : SettingsTest("a_ta06") {}
  // These ids are unique only within their dialog: 4003 is also the calibration text on a wizard
  // page, and the reset button has another id in the T-A07's dialog.
  static constexpr int kSample = 4003, kFilter = 4004, kOversampling = 4005, kTrigger = 4006, kSensor = 4007, kReset = 3;
};

// Per sub type: the items with the record's values selected, the trigger edges following
// the sample mode, then OK: the channel reopened with the record chosen (an empty sensor
// combo keeps the record's code) and the row's texts.
TEST_F(Ta06SettingsTest, PerSubTypeTheItemsAndOkReopenTheChannelWithTheChosenRecord) {
  const std::vector<std::string> filters = {"No filter", "50 Hz filter", "60 Hz filter"};
  const std::vector<std::string> allModes = {"New value", "Actual value", "Trigger", "Continuous"};
  const std::vector<std::string> edges = {"No trigger", "Pos. edge at DIN", "Neg. edge at DIN", "Pos. and neg. edge at DIN"};
  struct Case {
    // The channel also serves as the list row, both for the double-click and for reading the cells
    // afterwards.
    int subType, channel;
    Combo sample, filter, sensor;
    std::string oversampling;
    // Applied in this order, which matters because the sample mode decides which trigger edges are
    // offered. Sub type 3 must choose "Trigger" before it can choose an edge; sub type 6 goes to
    // "Trigger" and on to "Continuous" to show that the edges disappear again.
    std::vector<std::pair<int, std::string>> choices;
    std::vector<std::string> triggerItems;  // after the choices
    // The chosen texts as the codes in the record. Sub type 2: "Actual value" is mode 4, "50 Hz
    // filter" is 50, PT1000 is sensor 15, oversampling 4. In the other cases "New value" is 8,
    // "Trigger" 1, "Continuous" 2, "No filter" 42000 and the negative edge 4.
    Record opened;
    std::vector<std::string> row;  // columns 5, 8, 9, 10, 11, 12
  } cases[] = {
      {2, 0, {{"Actual value"}, "Actual value"}, {filters, "No filter"}, {{"Resistor", "PT100", "PT1000", "NTC 5K"}, "PT100"},
       "8", {{kFilter, "50 Hz filter"}, {kOversampling, "4"}, {kSensor, "PT1000"}}, {"No trigger"},
       {0, 0x0202, 0, 4, 50, 15, 0, 4, 0}, {"on", "4", "PT 1000", "Actual Value", "50 Hz", "None"}},
      {4, 1, {{"New value"}, "New value"}, {{"No filter"}, "No filter"}, {{}, ""}, "16", {{kOversampling, "64"}},
       {"No trigger"}, {1, 0x0202, 0, 8, 42000, 0, 0, 64, 0}, {"on", "64", "Resistor", "New Value", "None", "None"}},
      {3, 2, {allModes, "New value"}, {filters, "No filter"}, {{}, ""}, "16",
       {{kSample, "Trigger"}, {kTrigger, "Neg. edge at DIN"}}, edges, {2, 0x0202, 0, 1, 42000, 0, 4, 16, 0},
       {"on", "16", "Resistor", "Trigger", "None", "neg.edge"}},
      {6, 0, {allModes, "New value"}, {filters, "No filter"}, {{}, ""}, "16",
       {{kSample, "Trigger"}, {kSample, "Continuous"}, {kFilter, "60 Hz filter"}}, {"No trigger"},
       {0, 0x0202, 0, 2, 60, 0, 0, 16, 0}, {"on", "16", "Resistor", "Continuous", "60 Hz", "None"}},
      {1, 0, {{"Actual value"}, "Actual value"}, {filters, "No filter"},
       {{"Resistor", "PT100", "PT1000", "Thermocouple K", "Thermocouple J", "Thermocouple T", "Thermocouple E",
         "Thermocouple R", "Thermocouple S", "Thermocouple B", "Thermocouple C", "Thermocouple N"},
        "Thermocouple K"},
       "8", {{kSensor, "Thermocouple N"}}, {"No trigger"}, {0, 0x0202, 0, 4, 42000, 13, 0, 8, 0},
       {"on", "8", "Thermocouple N", "Actual Value", "None", "None"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("sub type " + std::to_string(c.subType));
    StartKrt32(Bench("T-A06", c.subType));
    HWND page = Ain(Open(1));
    // Discards the boxes shown while the program started and the page opened, so the check at the
    // end covers the dialog alone.
    NewBoxes();
    Combo sample, filter, sensor, trigger, oversampling;
    Combo triggerAfter;
    bool resetEnabled = false;
    ASSERT_TRUE(Settings(page, c.channel, Caption(c.channel), [&](HWND d) {
      // The combos are read before the choices, while they still show the channel's record, and
      // into variables outside the step, because the controls are gone once OK has closed the
      // dialog.
      sample = ReadCombo(d, kSample);
      filter = ReadCombo(d, kFilter);
      sensor = ReadCombo(d, kSensor);
      trigger = ReadCombo(d, kTrigger);
      oversampling = ReadCombo(d, kOversampling);
      resetEnabled = UiDriver::Enabled(::GetDlgItem(d, kReset));
      for (auto& [id, text] : c.choices) Choose(d, id, text);
      // Read again after the choices and before OK, to see the edges that the last sample mode
      // left on offer.
      triggerAfter = ReadCombo(d, kTrigger);
      ui.ClickButton(d, IDOK);
    }));
    EXPECT_EQ(sample, c.sample);
    EXPECT_EQ(filter, c.filter);
    EXPECT_EQ(sensor, c.sensor);
    // None of the cases starts in the mode "Trigger", so before the choices no edge is offered in
    // any of them.
    EXPECT_EQ(trigger, (Combo{{"No trigger"}, "No trigger"}));
    EXPECT_EQ(oversampling, (Combo{Numbers(1, 64), c.oversampling}));
    EXPECT_TRUE(resetEnabled);
    EXPECT_EQ(triggerAfter.items, c.triggerItems);
    EXPECT_EQ(OpenRecord(c.channel), c.opened);
    EXPECT_EQ(Cells(page, c.channel, {5, 8, 9, 10, 11, 12}), c.row);
    EXPECT_EQ(NewBoxes(), std::vector<std::string>{});
    // Each case gets a fresh program and bench within one test. The closing SetUp pairs with the
    // TearDown that gtest itself runs after the test body; without it the last case would be torn
    // down twice.
    TearDown();
    SetUp();
  }
}

// Cancel changes nothing; a failed calibrated open falls back to uncorrected ("off"); when
// that fails too the channel is reported and no longer read; a failed close ends the
// dialog without applying.
TEST_F(Ta06SettingsTest, CancelTheUncorrectedFallbackAndDriverFailures) {
  StartKrt32(Bench("T-A06", 2));
  HWND page = Ain(Open(1));
  const std::optional<Record> before = OpenRecord(0);
  const std::vector<std::string> row = Rows(page)[0];
  // The button is copied into the step, while the fixture is captured by reference. The same
  // filter is chosen each time, so the outcomes differ only by the button and the injected faults.
  auto chooseFilterAnd = [&](int button) {
    return Settings(page, 0, Caption(0), [&, button](HWND d) {
      Choose(d, kFilter, "60 Hz filter");
      ui.ClickButton(d, button);
    });
  };
  ASSERT_TRUE(chooseFilterAnd(IDCANCEL));
  EXPECT_EQ(OpenRecord(0), before);
  EXPECT_EQ(Rows(page)[0], row);

  // Without a count the fault uses itself up on one open. The calibrated attempt fails and the
  // second, uncorrected one gets through, so no box appears and the record has flag 4 with the
  // chosen filter still in it.
  bench::Bench::Current()->Inject(bench::Fault{.call = "orb_open_channel", .code = 0x1C03});
  ASSERT_TRUE(chooseFilterAnd(IDOK));
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{});
  ASSERT_TRUE(OpenRecord(0));
  EXPECT_EQ(OpenRecord(0)->flags, 4u);
  EXPECT_EQ(OpenRecord(0)->filter, 60u);
  EXPECT_EQ(Cells(page, 0, {5, 11}), (std::vector<std::string>{"off", "60 Hz"}));

  // Two faults are needed to reach the failure box: one for the calibrated open and one for the
  // uncorrected attempt that follows it. The box appears once, not once per attempt.
  bench::Bench::Current()->Inject(bench::Fault{.call = "orb_open_channel", .code = 0x1C03, .count = 2});
  ASSERT_TRUE(chooseFilterAnd(IDOK));
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{Failure(0)});
  EXPECT_FALSE(OpenRecord(0));
  ui.ClickButton(page, kSingle);  // the closed channel is not read; the others are
  Pump();
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{});
  EXPECT_NE(Rows(page)[1][3], "");

  // Goes on with channel 1, because channel 0 was left closed by the step before.
  const std::optional<Record> before1 = OpenRecord(1);
  const std::vector<std::string> row1 = Rows(page)[1];
  // The close comes before the reopening, so when it fails the channel is still open with its old
  // record, and both the record and the row must be as they were.
  bench::Bench::Current()->Inject(bench::Fault{.call = "orb_close_channel", .code = 0x1C03});
  ASSERT_TRUE(Settings(page, 1, Caption(1), [&](HWND d) {
    Choose(d, kFilter, "60 Hz filter");
    ui.ClickButton(d, IDOK);
  }));
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{Failure(1)});
  EXPECT_EQ(OpenRecord(1), before1);
  EXPECT_EQ(Rows(page)[1], row1);
}

// "Reset calibration data": disabled on an uncorrected channel; No erases nothing; Yes sends
// the erase for this channel alone, says so, shows "off" and disables the button.
TEST_F(Ta06SettingsTest, ResetCalibrationDataErasesTheChannelsCalibration) {
  StartKrt32(Bench("T-A06", 2));
  HWND page = Ain(Open(1));
  // Channel 2 is seeded only as a control: its entry must survive the erase of channel 1.
  SeedCalibration(1, 0x0202);
  SeedCalibration(2, 0x0202);
  // SetUp's fallback answers every box with IDOK, which is neither Yes nor No. Here the question
  // is told apart by its button type, so it gets a definite answer while plain messages still get
  // OK.
  boxes.SetFallback([](const krt::testing::Box& b) { return b.type & MB_YESNO ? IDNO : IDOK; });
  ASSERT_TRUE(Settings(page, 1, Caption(1), [&](HWND d) {
    ui.ClickButton(d, kReset);
    // The dialog is closed in a later step, after the reset click and its boxes have been dealt
    // with. `d` is captured by value because it is a parameter of the outer step, which has
    // returned by the time this one runs.
    ui.Later([&, d] { ui.ClickButton(d, IDCANCEL); });
  }));
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{"Erase all calibration data for channel AIN-1 ?"});
  EXPECT_FALSE(StoredReferences(1).empty());

  boxes.SetFallback([](const krt::testing::Box& b) { return b.type & MB_YESNO ? IDYES : IDOK; });
  // Starts at the opposite of what is expected, so the check fails if the later step never runs.
  bool enabledAfter = true;
  ASSERT_TRUE(Settings(page, 1, Caption(1), [&](HWND d) {
    ui.ClickButton(d, kReset);
    ui.Later([&, d] {
      enabledAfter = UiDriver::Enabled(::GetDlgItem(d, kReset));
      ui.ClickButton(d, IDCANCEL);
    });
  }));
  EXPECT_EQ(NewBoxes(), (std::vector<std::string>{"Erase all calibration data for channel AIN-1 ?",
                                                  "Calibration data for channel AIN-1 successfully erased."}));
  EXPECT_TRUE(StoredReferences(1).empty());
  EXPECT_FALSE(StoredReferences(2).empty());
  EXPECT_FALSE(enabledAfter);
  // The dialog was left with Cancel, yet the row shows "off": the erase takes effect at once and
  // does not wait for OK.
  EXPECT_EQ(Rows(page)[1][5], "off");

  TearDown();
  SetUp();
  StartKrt32(Bench("T-A06", 2, R"(, "uncalibrated": true)"));
  page = Ain(Open(1));
  bool enabled = true;
  ASSERT_TRUE(Settings(page, 0, Caption(0), [&](HWND d) {
    enabled = UiDriver::Enabled(::GetDlgItem(d, kReset));
    ui.ClickButton(d, IDOK);
  }));
  EXPECT_FALSE(enabled);
  ASSERT_TRUE(OpenRecord(0));
  EXPECT_EQ(OpenRecord(0)->flags, 4u);  // reopened as it runs, uncorrected
}

// ---- T-A07
class Ta07SettingsTest : public SettingsTest {
 protected:
  Ta07SettingsTest() : SettingsTest("a_ta07") {}
  static constexpr int kSample = 4003, kFilter = 4004, kTrigger = 4006, kSensor = 4007, kReset = 4012;
};

// Per sub type and input: the items, then OK: the record reopened and the row refreshed.
TEST_F(Ta07SettingsTest, PerSubTypeTheItemsAndOkReopenTheChannelWithTheChosenRecord) {
  const std::vector<std::string> filters = {"No filter", "50 Hz filter", "60 Hz filter"};
  struct Case {
    int subType, channel;
    // An empty selection stands for a record value that is not among the items. Sub type 7 offers
    // only "New value" while its record holds mode 4 ("Actual value"); nothing is selected, and OK
    // must keep the 4.
    Combo sample, sensor;
    std::vector<std::pair<int, std::string>> choices;
    std::vector<std::string> triggerItems;
    // The mode codes are those of the T-A06, but the filter is stored differently: the frequency
    // is in the high word, so 60 Hz is 60 << 16 = 0x3C0000 and 50 Hz is 0x320000, and "No filter"
    // is 0 instead of 42000. Trigger 3 is both edges.
    Record opened;
    std::vector<std::string> row;  // columns 5 to 10
  } cases[] = {
      {1, 5, {{"New value", "Actual value", "Continuous"}, "Actual value"}, {{"PT100"}, "PT100"}, {{4005, "3"}},
       {"No trigger"}, {5, 0x0202, 0, 4, 0, 14, 0, 3, 0}, {"on", "3", "PT100", "Actual Value", "None", "no trigger"}},
      {1, 0, {{"New value", "Actual value", "Continuous"}, "Actual value"},
       {{"Undefined", "Thermocouple J", "Thermocouple K", "Thermocouple T", "Thermocouple S"}, "Undefined"},
       {{kSensor, "Thermocouple S"}, {kFilter, "60 Hz filter"}}, {"No trigger"}, {0, 0x0202, 0, 4, 0x3C0000, 10, 0, 1, 0},
       {"on", "1", "Thermocouple S", "Actual Value", "60 Hz", "no trigger"}},
      {0, 2, {{"New value", "Actual value", "Trigger", "Continuous"}, "Actual value"}, {{"Undefined"}, "Undefined"},
       {{kSample, "Trigger"}, {kTrigger, "Pos. and neg. edge at DIN"}, {kFilter, "50 Hz filter"}},
       {"No trigger", "Pos. edge at DIN", "Neg. edge at DIN", "Pos. and neg. edge at DIN"},
       {2, 0x0202, 0, 1, 0x320000, 0, 3, 16, 0}, {"on", "16", "undef.", "Trigger", "50 Hz", "pos. and neg.edge"}},
      {7, 1, {{"New value"}, ""}, {{"Undefined", "PT100", "PT1000", "NTC 5K"}, "PT100"}, {{kSensor, "NTC 5K"}},
       {"No trigger"}, {1, 0x0202, 0, 4, 0, 16, 0, 1, 0}, {"on", "1", "NTC 5K", "Actual Value", "None", "no trigger"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("sub type " + std::to_string(c.subType) + " channel " + std::to_string(c.channel));
    StartKrt32(Bench("T-A07", c.subType));
    HWND page = Ain(Open(1));
    NewBoxes();
    Combo sample, sensor, filter, triggerAfter;
    bool resetEnabled = false;
    ASSERT_TRUE(Settings(page, c.channel, Caption(c.channel), [&](HWND d) {
      sample = ReadCombo(d, kSample);
      sensor = ReadCombo(d, kSensor);
      filter = ReadCombo(d, kFilter);
      resetEnabled = UiDriver::Enabled(::GetDlgItem(d, kReset));
      for (auto& [id, text] : c.choices) Choose(d, id, text);
      triggerAfter = ReadCombo(d, kTrigger);
      ui.ClickButton(d, IDOK);
    }));
    EXPECT_EQ(sample, c.sample);
    EXPECT_EQ(sensor, c.sensor);
    EXPECT_EQ(filter, (Combo{filters, "No filter"}));
    EXPECT_TRUE(resetEnabled);
    EXPECT_EQ(triggerAfter.items, c.triggerItems);
    EXPECT_EQ(OpenRecord(c.channel), c.opened);
    EXPECT_EQ(Cells(page, c.channel, {5, 6, 7, 8, 9, 10}), c.row);
    EXPECT_EQ(NewBoxes(), std::vector<std::string>{});
    TearDown();
    SetUp();
  }
}

// A double-click stops continuous reading and waits for the reading in progress; a failed
// open is reported (no uncorrected fallback); the erase always offered reopens the channel
// uncorrected.
TEST_F(Ta07SettingsTest, ContinuousReadingStopsFailuresAreShownAndTheEraseReopensUncorrected) {
  StartKrt32(Bench("T-A07", 0));
  HWND page = Ain(Open(1));
  ui.Click(Item(page, kContinuous));
  Pump();
  // 25 steps of 10 ms of virtual time with the loop pumped, so that continuous reading is under
  // way when the row is double-clicked.
  Run(250);
  ASSERT_TRUE(Settings(page, 1, Caption(1), [&](HWND d) { ui.ClickButton(d, IDCANCEL); }));
  // The dialog was cancelled, so it is the double-click itself that switches continuous reading
  // off, and it stays off.
  EXPECT_EQ(UiDriver::CheckState(Item(page, kContinuous)), BST_UNCHECKED);

  // One fault is enough here: there is no second, uncorrected attempt to use up another, as there
  // is with the T-A06.
  bench::Bench::Current()->Inject(bench::Fault{.call = "orb_open_channel", .code = 0x1C03});
  ASSERT_TRUE(Settings(page, 1, Caption(1), [&](HWND d) { ui.ClickButton(d, IDOK); }));
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{Failure(1)});
  EXPECT_FALSE(OpenRecord(1));

  // Channel 2, because the failed open has left channel 1 closed. The question is answered by
  // SetUp's fallback, IDOK, and the erase goes ahead on it.
  SeedCalibration(2, 0x0202);
  ASSERT_TRUE(Settings(page, 2, Caption(2), [&](HWND d) {
    ui.ClickButton(d, kReset);
    ui.Later([&, d] { ui.ClickButton(d, IDCANCEL); });
  }));
  EXPECT_EQ(NewBoxes(), (std::vector<std::string>{"Erase all calibration data for channel AIN-2 ?",
                                                  "Calibration data for channel AIN-2 successfully erased."}));
  EXPECT_TRUE(StoredReferences(2).empty());
  ASSERT_TRUE(OpenRecord(2));
  EXPECT_EQ(OpenRecord(2)->flags, 4u);
  EXPECT_EQ(Rows(page)[2][5], "off");
}

// ---- T-A01 family
class Ta01SettingsTest : public SettingsTest {
 protected:
  Ta01SettingsTest() : SettingsTest("a_ta01") {}
  static constexpr int kKind = 8002, kRange = 8003, kHw = 8014, kSw = 8015, kReset = 8017;
};

// Per model and input: the kinds, ranges and oversampling offered with the record's
// selected; a model without settings opens no dialog.
TEST_F(Ta01SettingsTest, PerModelTheItemsWithTheRecordsValuesSelected) {
  const std::vector<std::string> hw = {"1", "2", "4", "8", "16", "32"};
  const Combo all = {{"-10 ... 10 V", "-5 ... 5 V", "-2.5 ... 2.5 V", "-2 ... 2 V", "-1.25 ... 1.25 V", "-1 ... 1 V",
                      "-500 ... 500 mV", "-250 ... 250 mV"},
                     "-10 ... 10 V"};
  struct Case {
    int subType, row, channel;
    Combo kind, range;
    // Empty when the record's value matches none of the items, which are the same six for each
    // model.
    std::string hwSelected;
  } cases[] = {
      {1, 0, 0, {{"AIN-SE", "AIN-DIFF"}, "AIN-SE"}, all, "1"},
      {1, 12, 12, {{"AIN-SE"}, "AIN-SE"}, all, "1"},
      {7, 1, 1, {{"AIN-SE", "AIN-DIFF"}, "AIN-SE"}, {{"-10 ... 10 V", "-2.5 ... 2.5 V"}, "-10 ... 10 V"}, ""},
      {8, 0, 0, {{"AIN-SE", "AIN-DIFF"}, "AIN-SE"}, {{"-5 ... 5 V", "-2.5 ... 2.5 V"}, "-5 ... 5 V"}, ""},
      {13, 0, 0, {{"AIN-SE", "AIN-DIFF"}, "AIN-DIFF"},
       {{"-50 ... 50 V", "-25 ... 25 V", "-10 ... 10 V", "-5 ... 5 V"}, "-50 ... 50 V"}, "16"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("sub type " + std::to_string(c.subType) + " channel " + std::to_string(c.channel));
    StartKrt32(Bench("T-A01", c.subType));
    HWND page = Ain(Open(1));
    // Guards the table: the dialog is opened by row but expected by channel. The first four
    // characters of the name are dropped, so a name such as AIN-12 gives 12.
    ASSERT_EQ(std::stoi(Rows(page)[size_t(c.row)][0].substr(4)), c.channel);
    Combo kind, range, hwCombo;
    std::string sw;
    ASSERT_TRUE(Settings(page, c.row, Caption(c.channel), [&](HWND d) {
      kind = ReadCombo(d, kKind);
      range = ReadCombo(d, kRange);
      hwCombo = ReadCombo(d, kHw);
      sw = UiDriver::Text(::GetDlgItem(d, kSw));
      ui.ClickButton(d, IDCANCEL);
    }));
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(range, c.range);
    EXPECT_EQ(hwCombo, (Combo{hw, c.hwSelected}));
    EXPECT_EQ(sw, "1");
    TearDown();
    SetUp();
  }
  StartKrt32(Bench("T-A01", 9));
  HWND page = Ain(Open(1));
  ::SendMessageA(Item(page, kList), LVM_ENSUREVISIBLE, 0, FALSE);
  // Settings is not used because it returns false both when the double-click fails and when no
  // dialog comes. Here the click must succeed and the dialog must still be absent.
  ASSERT_TRUE(ui.DoubleClickListItem(Item(page, kList), 0));
  Pump();
  EXPECT_EQ(ui.FindByCaption(Caption(0)), nullptr);
}

// A range takes effect at once: one without calibration reopens the channel uncorrected,
// disables the reset and warns in German; a calibrated one enables it again. OK refuses an
// SW oversampling of 0, then stores kind and oversampling and reopens the input pair: a
// differential input closes its partner.
TEST_F(Ta01SettingsTest, RangeChangeWarningOversamplingAndTheInputPair) {
  // Marks range code 101 of channel 0, which is "-5 ... 5 V", as uncalibrated; the other ranges
  // used in this test stay calibrated.
  StartKrt32(Bench("T-A01", 1, R"(, "uncalibratedRanges": {"0": [101]})"));
  HWND page = Ain(Open(1));
  NewBoxes();
  bool enabledUncalibrated = true, enabledCalibrated = false, stillOpen = false;
  std::optional<Record> atUncalibrated;
  ASSERT_TRUE(Settings(page, 0, Caption(0), [&](HWND d) {
    Choose(d, kRange, "-5 ... 5 V");
    // Read between two choices, before OK has been clicked: the channel is already open on the new
    // range, with flag 4 because that range has no calibration.
    atUncalibrated = OpenRecord(0);
    enabledUncalibrated = UiDriver::Enabled(::GetDlgItem(d, kReset));
    Choose(d, kRange, "-2 ... 2 V");
    enabledCalibrated = UiDriver::Enabled(::GetDlgItem(d, kReset));
    Choose(d, kKind, "AIN-DIFF");
    Choose(d, kHw, "4");
    ::SetWindowTextA(::GetDlgItem(d, kSw), "0");
    ui.ClickButton(d, IDOK);
    // The second attempt has to wait until the refused OK and its message are over. Being able to
    // see the dialog at that point shows that the 0 did not close it.
    ui.Later([&, d] {
      stillOpen = ::IsWindowVisible(d) != 0;
      ::SetWindowTextA(::GetDlgItem(d, kSw), "7");
      ui.ClickButton(d, IDOK);
    });
  }));
  ASSERT_TRUE(atUncalibrated);
  EXPECT_EQ(atUncalibrated->range, 101u);
  EXPECT_EQ(atUncalibrated->flags, 4u);
  EXPECT_FALSE(enabledUncalibrated);
  EXPECT_TRUE(enabledCalibrated);
  EXPECT_TRUE(stillOpen);
  auto shown = boxes.Boxes();
  // Only the last two boxes are compared, and their order is part of the check: the range warning
  // comes first, the refused oversampling second. The size is asserted first because the indexes
  // count back from the end.
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[shown.size() - 2].text, "Kanal: AIN-0 mit Range: -5 ... 5 V ist noch nicht Kalibriert.");
  EXPECT_EQ(shown[shown.size() - 2].caption, "Warnung");
  EXPECT_EQ(shown.back().text, "Please enter an integer between 1 and 65535.");
  ASSERT_TRUE(OpenRecord(0));
  // Kind 0x0202 is the differential input (single-ended is 0x0201), 103 is the code of "-2 ... 2
  // V", and flags 0 show that this calibrated range is open with correction again.
  EXPECT_EQ(*OpenRecord(0), (Record{0, 0x0202, 0, 1, 0, 0, 0, 10000, 103}));
  EXPECT_FALSE(OpenRecord(10));  // the differential input's partner
  auto rows = Rows(page);
  EXPECT_EQ((std::vector<std::string>{rows[0][1], rows[0][2], rows[0][5], rows[0][10], rows[0][11]}),
            (std::vector<std::string>{"DIFF", "-2 ... 2 V", "on", "4", "7"}));
  // The partner's row stays in the list and only its type is blanked, so the row numbers do not
  // shift.
  EXPECT_EQ(rows[10][1], "---");

  // Back to single-ended: the partner opens again.
  ASSERT_TRUE(Settings(page, 0, Caption(0), [&](HWND d) {
    Choose(d, kKind, "AIN-SE");
    ui.ClickButton(d, IDOK);
  }));
  ASSERT_TRUE(OpenRecord(10));
  EXPECT_EQ(OpenRecord(10)->kind, 0x0201);
  EXPECT_EQ(Rows(page)[10][1], "SE");
}

// ---- T-A05
class Ta05SettingsTest : public SettingsTest {
 protected:
  Ta05SettingsTest() : SettingsTest("a_ta05") {}
  static constexpr int kReadMode = 4003, kOversampling = 4005, kRangeText = 4006, kReset = 3;
  // One range code per channel, from channel 0 on: 102 is what the reopened record of channel 0
  // must keep, 37 shows as 0 to 5 V, 36 as 0 to 2.5 V, and 38 has no text and brings up the box.
  static std::string RangeBench(const std::string& more = "") {
    return ModuleBench(R"({"slot": 1, "kind": "T-A05", "rangeCodes": [102, 37, 36, 38])" + more + "}");
  }
};

// Per input: "Direct" alone, oversampling to 128, the module's range shown (a code it
// cannot be set to: the box and an empty field); OK stores the oversampling at that range
// and updates the row; an open failing twice keeps the dialog open.
TEST_F(Ta05SettingsTest, ItemsRangeTextsOkAndAFailedOpen) {
  StartKrt32(RangeBench());
  HWND page = Ain(Open(1));
  NewBoxes();
  struct Case {
    int channel;
    // Compared character by character, including the leading blank and the decimal comma.
    std::string range;
    std::vector<std::string> boxes;
  } cases[] = {
      {1, " 0 .... +5 V", {}},
      {2, " 0 .... +2,5 V", {}},
      {3, "", {"ERROR: Range ist nicht richtig eingestellt!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    std::string range;
    Combo readMode, oversampling;
    ASSERT_TRUE(Settings(page, c.channel, Caption(c.channel), [&](HWND d) {
      range = UiDriver::Text(::GetDlgItem(d, kRangeText));
      readMode = ReadCombo(d, kReadMode);
      oversampling = ReadCombo(d, kOversampling);
      ui.ClickButton(d, IDCANCEL);
    }));
    EXPECT_EQ(range, c.range);
    EXPECT_EQ(readMode, (Combo{{"Direct"}, "Direct"}));
    EXPECT_EQ(oversampling, (Combo{Numbers(1, 128), "2"}));
    EXPECT_EQ(NewBoxes(), c.boxes);
  }

  ASSERT_TRUE(Settings(page, 0, Caption(0), [&](HWND d) {
    Choose(d, kOversampling, "128");
    ui.ClickButton(d, IDOK);
  }));
  // Only the oversampling has changed: the range is still the module's own 102, since the dialog
  // shows it as text and offers no choice.
  EXPECT_EQ(OpenRecord(0), (Record{0, 0x0202, 0, 1, 0, 0, 0, 128, 102}));
  EXPECT_EQ(Cells(page, 0, {5, 8, 9}), (std::vector<std::string>{"on", "128", "Direct"}));

  bench::Bench::Current()->Inject(bench::Fault{.call = "orb_open_channel", .code = 0x1C03, .count = 2});
  bool stillOpen = false;
  ASSERT_TRUE(Settings(page, 0, Caption(0), [&](HWND d) {
    Choose(d, kOversampling, "5");
    ui.ClickButton(d, IDOK);
    // The dialog does not close by itself after the failed open, so the step has to cancel it;
    // otherwise its modal loop would go on. The cancel does not bring the channel back, which is
    // why no record is found afterwards.
    ui.Later([&, d] {
      stillOpen = ::IsWindowVisible(d) != 0;
      ui.ClickButton(d, IDCANCEL);
    });
  }));
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{Failure(0)});
  EXPECT_FALSE(OpenRecord(0));
}

// The reset is offered on a calibrated channel: the erase disables it before its message.
TEST_F(Ta05SettingsTest, ResetCalibrationData) {
  StartKrt32(RangeBench());
  HWND page = Ain(Open(1));
  NewBoxes();
  SeedCalibration(1, 0x0202);
  // Each flag starts at the opposite of its expected value, so neither check can pass unless its
  // step has run.
  bool before = false, after = true;
  ASSERT_TRUE(Settings(page, 1, Caption(1), [&](HWND d) {
    before = UiDriver::Enabled(::GetDlgItem(d, kReset));
    ui.ClickButton(d, kReset);
    ui.Later([&, d] {
      after = UiDriver::Enabled(::GetDlgItem(d, kReset));
      ui.ClickButton(d, IDOK);
    });
  }));
  EXPECT_TRUE(before);
  EXPECT_FALSE(after);
  EXPECT_EQ(NewBoxes(), (std::vector<std::string>{"Erase all calibration data for channel AIN-1 ?",
                                                  "Calibration data for channel AIN-1 successfully erased."}));
  EXPECT_TRUE(StoredReferences(1).empty());
}

}  // namespace
