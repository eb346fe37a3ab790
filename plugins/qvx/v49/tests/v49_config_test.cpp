// A_V49's configuration dialog over the V-49's EEPROM: what it shows, the checks of the bus
// timing, the standard timings and the bit rate, the write on OK with Yes, and the EEPROM
// value files that change only the fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "v49_test_fixture.h"

namespace {

using namespace v49test;
using namespace v49;

// Drives the V-49's configuration dialog as a user would and compares three things: the texts in
// its fields, the message boxes it raises and the EEPROM words behind it. Open starts a bench from
// a set of words, opens the main dialog and then the configuration dialog; main_ keeps the main
// dialog so that a test can open the configuration again after closing it. Edits live in the
// dialog's fields until OK is answered with Yes; Cancel, No and the value files leave the EEPROM
// as it was.
class V49Config : public V49Test {
 protected:
  // KRT32 on the V-49's bench, its configuration dialog open.
  HWND Open(const Words& words = ModuleWords500()) {
    // The bench is started anew on each call, so a test that calls Open in a loop begins from the
    // given words again, whatever an earlier pass wrote.
    StartOn(Bench(words));
    main_ = OpenModule();
    return main_ ? OpenConfig(main_) : nullptr;
  }
  // Joins the timing fields into one string so that a single comparison covers them: tQ, tSEG1,
  // tSEG2 and tSJW with commas, then the samples and the bit rate. "125,13,2,1 1 500.00" is a bit
  // of 1 + 13 + 2 quanta of 125 ns, 2000 ns in all, which makes 500 kBit/s.
  static std::string Timing(HWND config) {
    return Item(config, IDC_TQ) + "," + Item(config, IDC_TSEG1) + "," + Item(config, IDC_TSEG2) + "," +
           Item(config, IDC_TSJW) + " " + Selected(config, IDC_SAMPLES) + " " + Item(config, IDC_BIT_RATE);
  }
  HWND main_ = nullptr;
};

TEST_F(V49Config, ShowsTheEepromAndOkWithYesWritesWordsZeroToNineOnly) {
  Words words = ModuleWords500({{1, 1}, {8, 3}});
  // Words 11 to 31 get distinct values that are not zero (0x110B, 0x110C and so on), so a write
  // that cleared or shifted them would show in the comparison at the end.
  for (int w = 11; w < 32; ++w) words[w] = 0x1100 + w;
  HWND config = Open(words);
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(Item(config, IDC_TYPE), "49");
  EXPECT_EQ(Item(config, IDC_REVISION), "B");
  EXPECT_EQ(Item(config, IDC_QUARTZ), "8");
  EXPECT_EQ(Timing(config), "125,13,2,1 1 500.00");
  EXPECT_EQ(Selected(config, IDC_ID_FORMAT), "11");
  EXPECT_TRUE(Checked(config, IDC_TERMINATION));
  EXPECT_TRUE(Checked(config, IDC_INIT_AFTER_RESET));
  // The list of standard rates shows no choice on opening, although the timing read gives 500.00
  // and the list has an item for 500 kBit/s.
  EXPECT_EQ(Selected(config, IDC_STANDARD_RATES), "");
  EXPECT_TRUE(UiDriver::Visible(UiDriver::Control(config, IDC_OUTPUT1)));
  // The test dialog does not open beside it, nor a second configuration dialog.
  Click(main_, IDC_TEST);
  EXPECT_EQ(Window(kTestCaption), nullptr);

  // No: nothing written.
  const std::vector<WORD> before = Eeprom();
  Choose(config, IDC_ID_FORMAT, "29");
  Click(config, IDC_TERMINATION);
  // The answer has to be queued before OK is clicked, because the question comes up while the
  // click is being handled. No closes the dialog too, so the edits are lost and the next part
  // opens a new one.
  boxes.Answer(IDNO);
  Click(config, IDOK);
  EXPECT_FALSE(::IsWindow(config));
  EXPECT_EQ(Eeprom(), before);
  EXPECT_EQ(NewBoxTexts(), std::vector<std::string>{"Do you want to transfer this configuration into module EEPROM?"});

  // Yes: words 0 to 9 encoded (word 0 with bits 13-15 set), words 10 to 31 kept.
  config = OpenConfig(main_);
  ASSERT_NE(config, nullptr);
  Choose(config, IDC_ID_FORMAT, "29");
  Click(config, IDC_TERMINATION);
  Click(config, IDC_INIT_AFTER_RESET);
  Accept(config);
  EXPECT_FALSE(::IsWindow(config));
  std::vector<WORD> expected = before;
  // The sum is 0x2231: 49 in the low byte, 2 for revision B above it and bit 13. Words 1 and 7
  // fall to 0 because termination and initialisation after reset were switched off, and word 9
  // becomes 1 for 29-bit identifiers.
  expected[0] = 0x2000 | 0x0200 | 49;
  expected[1] = 0;
  expected[7] = 0;
  expected[9] = 1;
  EXPECT_EQ(Eeprom(), expected);
}

// Each timing field's check as it is left: the box and the value it gets.
TEST_F(V49Config, EachTimingFieldIsCheckedWhenItIsLeft) {
  HWND config = Open();
  ASSERT_NE(config, nullptr);
  struct Case {
    int field;
    const char* typed;
    const char* box;  // empty: none
    const char* after;
  } cases[] = {
      {IDC_TQ, "130", "Parameter error!\r\ntQ = n / quarz clock", "125"},
      {IDC_TQ, "9000", "Parameter error!\r\ntQ <= 8000", "125"},
      {IDC_TQ, "250", "", "250"},
      {IDC_TQ, "5000", "", "5000"},
      {IDC_TSEG1, "17", "Parameter error!\r\n3 <= tSEG1/tQ <= 16", "13"},
      {IDC_TSEG1, "2", "Parameter error!\r\n3 <= tSEG1/tQ <= 16", "13"},
      {IDC_TSEG1, "16", "", "16"},
      {IDC_TSEG2, "9", "Parameter error!\r\n2 <= tSEG2/tQ <= 8", "2"},
      {IDC_TSEG2, "1", "Parameter error!\r\n2 <= tSEG2/tQ <= 8", "2"},
      {IDC_TSJW, "5", "Parameter error!\r\n1 <= tSJW/tQ <= 4", "1"},
      {IDC_TSJW, "0", "Parameter error!\r\n1 <= tSJW/tQ <= 4", "1"},
      {IDC_TSJW, "4", "", "4"},
  };
  // Each case in a dialog of its own, opened afresh from the main dialog.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.field) + " " + c.typed);
    // The quartz of 8 MHz has a clock of 125 ns, so 130 is no multiple and is refused, while 250
    // and 5000 pass. 9000 is 72 clocks and fails on the upper limit alone. A refused entry goes
    // back to the value before it and is not moved to the nearest limit: 17 for tSEG1 gives 13,
    // not 16.
    EnterAndLeave(config, c.field, c.typed);
    const std::vector<std::string> shown = NewBoxTexts();
    if (*c.box)
      EXPECT_EQ(shown, std::vector<std::string>{c.box});
    else
      EXPECT_TRUE(shown.empty());
    EXPECT_EQ(Item(config, c.field), c.after);
    // Cancelling and opening again brings back the EEPROM's values, so an accepted entry such as
    // 5000 can't carry over into the next case.
    Click(config, IDCANCEL);
    EXPECT_FALSE(::IsWindow(config));
    config = OpenConfig(main_);
    ASSERT_NE(config, nullptr);
  }
  EXPECT_EQ(Eeprom()[2], 125) << "Cancel writes nothing";
}

// The checks of the whole timing before a write, in their order.
TEST_F(V49Config, TheTimingRulesBeforeAWrite) {
  struct Case {
    const char *seg1, *seg2, *sjw, *samples;
    const char* box;  // empty: written
  } cases[] = {
      {"3", "3", "1", "1", "Parameter error! tSEG1/tQ + tSEG2/tQ >= 7"},
      {"4", "3", "1", "1", ""},
      {"13", "2", "3", "1", "Parameter error! tSEG2/tQ >= tSJW/tQ"},
      {"4", "3", "3", "3", "Parameter error!\r\ntSEG1/tQ >= tSJW/tQ + 2"},
      {"4", "3", "3", "1", ""},
      {"5", "4", "4", "1", ""},
      {"4", "4", "4", "1", ""},
      {"3", "4", "4", "1", "Parameter error! tSEG1/tQ >= tSJW/tQ"},
  };
  // The values typed are within their own fields' limits, so what is refused here is their
  // combination. 3 + 3 is below 7; tSEG2 2 is below tSJW 3; with 3 samples tSEG1 4 is below 3 + 2,
  // though the same timing passes with 1 sample. The last case has a sum of 7 and tSEG2 equal to
  // tSJW, which leaves tSEG1 3 below tSJW 4.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.seg1) + " " + c.seg2 + " " + c.sjw + " " + c.samples);
    HWND config = Open();
    ASSERT_NE(config, nullptr);
    EnterAndLeave(config, IDC_TSEG2, c.seg2);
    EnterAndLeave(config, IDC_TSJW, c.sjw);
    EnterAndLeave(config, IDC_TSEG1, c.seg1);
    Choose(config, IDC_SAMPLES, c.samples);
    // Boxes from the field entries above must not count, since the code below takes the first new
    // one to be the question about the transfer.
    MarkBoxes();
    Accept(config);
    std::vector<std::string> shown = NewBoxTexts();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0], "Do you want to transfer this configuration into module EEPROM?");
    // The question comes before the rules are checked, so a refused timing shows two boxes. With
    // the question removed, what is left is the refusal or nothing.
    shown.erase(shown.begin());
    if (*c.box) {
      EXPECT_EQ(shown, std::vector<std::string>{c.box});
      EXPECT_TRUE(::IsWindow(config)) << "a refused timing keeps the dialog";
      EXPECT_EQ(Eeprom()[3], 13);
    } else {
      EXPECT_TRUE(shown.empty());
      EXPECT_FALSE(::IsWindow(config));
      EXPECT_EQ(Eeprom()[3], std::stoi(c.seg1));
      EXPECT_EQ(Eeprom()[6], std::stoi(c.samples));
    }
    NextCase();
  }
}

TEST_F(V49Config, StandardTimingsAndTheBitRate) {
  HWND config = Open();
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(Items(config, IDC_STANDARD_RATES),
            (std::vector<std::string>{"10 kBit/s", "20 kBit/s", "50 kBit/s", "125 kBit/s", "250 kBit/s", "500 kBit/s",
                                      "800 kBit/s", "1000 kBit/s", ""}));
  // Samples starts at 3 so that the 1 in the first case proves that a standard timing sets this
  // field as well.
  Choose(config, IDC_SAMPLES, "3");
  struct Case {
    const char* item;
    const char* timing;
  } cases[] = {
      {"10 kBit/s", "5000,16,3,2 1 10.00"}, {"125 kBit/s", "500,13,2,1 1 125.00"},
      {"800 kBit/s", "125,7,2,1 1 800.00"}, {"1000 kBit/s", "125,5,2,1 1 1000.00"},
      {"", "125,5,2,1 1 1000.00"},
  };
  // The order matters: the empty item comes last and must leave the fields as 1000 kBit/s set
  // them. The rates follow from the quanta, for example 125 ns * (1 + 7 + 2) = 1250 ns, which is
  // 800 kBit/s.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    Choose(config, IDC_STANDARD_RATES, c.item);
    EXPECT_EQ(Timing(config), c.timing);
  }
  // The rate follows the fields as they are typed; a quantum of 0 shows none.
  Enter(config, IDC_TSEG1, "13");
  EXPECT_EQ(Item(config, IDC_BIT_RATE), "500.00");
  Enter(config, IDC_TQ, "0");
  EXPECT_EQ(Item(config, IDC_BIT_RATE), "");
}

TEST_F(V49Config, ValueFilesChangeOnlyTheFields) {
  krt::testing::FileDialogResponder files;
  HWND config = Open();
  ASSERT_NE(config, nullptr);
  const std::vector<WORD> before = Eeprom();
  const std::string values = w32::HostToWindows(home() + "/values");
  std::vector<WORD> loaded(32, 0);
  // 0x0331 holds type 49 (0x31) in the low byte and 3 for revision C above it. Words 2 to 6 are
  // tQ, tSEG1, tSEG2, tSJW and the samples, and word 9 selects 29-bit identifiers. They differ
  // from the bench's values in enough fields to show that the file was taken over.
  loaded[0] = 0x0331;
  loaded[2] = 250;
  loaded[3] = 13;
  loaded[4] = 2;
  loaded[5] = 1;
  loaded[6] = 3;
  loaded[9] = 1;
  krt::testing::WriteHostFile(home() + "/values/v49.krt", ValueFile("[0031]", loaded));
  krt::testing::WriteHostFile(home() + "/values/v03.krt", ValueFile("[0003]", loaded));

  struct Bad {
    std::string file, message;
  };
  // Both files hold the same words and differ in the key: [0031] is 49 in hex, and [0003] is
  // refused for this module. A failed load must leave the fields and the caption untouched.
  for (const Bad& b : {Bad{values + "\\missing.krt", "File could not be opened!"},
                       Bad{values + "\\v03.krt", "This file is not a correct configuration file!"}}) {
    SCOPED_TRACE(b.file);
    files.Answer(b.file);
    Click(config, IDC_CFG_LOAD);
    const std::vector<krt::testing::Box> shown = NewBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, b.message);
    EXPECT_EQ(shown[0].type & (MB_ICONMASK | MB_TASKMODAL), UINT(MB_ICONEXCLAMATION | MB_TASKMODAL));
    EXPECT_EQ(Timing(config), "125,13,2,1 1 500.00");
    EXPECT_EQ(UiDriver::Text(config), kConfigCaption);
  }
  files.Answer(values + "\\v49.krt");
  Click(config, IDC_CFG_LOAD);
  EXPECT_EQ(UiDriver::Text(config), "Tile-Bay 4: V-49 Configuration from " + values + "\\v49.krt");
  EXPECT_EQ(Timing(config), "250,13,2,1 3 250.00");
  EXPECT_EQ(Item(config, IDC_REVISION), "C");
  EXPECT_EQ(Selected(config, IDC_ID_FORMAT), "29");
  EXPECT_EQ(Eeprom(), before);

  // Saved, the file carries the encoded fields under the module's key.
  files.Answer(values + "\\saved.krt");
  Click(config, IDC_CFG_SAVE);
  EXPECT_EQ(UiDriver::Text(config), "Tile-Bay 4: V-49 Configuration from " + values + "\\saved.krt");
  const std::string saved = krt::testing::ReadHostFile(home() + "/values/saved.krt");
  EXPECT_NE(saved.find("[0031]"), std::string::npos) << saved;
  // 250 is written in hex as 00FA.
  EXPECT_NE(saved.find("W02=00FA"), std::string::npos) << saved;
  EXPECT_NE(saved.find("W06=0003"), std::string::npos) << saved;
  EXPECT_EQ(Eeprom(), before);
}

}  // namespace
