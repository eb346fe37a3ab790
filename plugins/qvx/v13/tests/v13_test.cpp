// A_V13, the relay output module's plug-in, opened by KRT32's plug-in host for a V-13 on a
// bench QVX-8: the configuration dialog over the module's EEPROM (operation mode, levels
// after reset) and value files, and the output dialog switching the relays and the
// operation mode. (The entry, the main dialog's texts and refusals are in the framework's
// table of plug-ins.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qvx_module_test.h"
#include "testing/home.h"
#include "testing/ui_driver.h"
#include "v13_ids.h"
#include "v13_image.h"
#include "win32/path.h"

// QVXW32 after windows.h, whose definitions it shares.
#include "qvxw32.h"

namespace {

using krt::testing::UiDriver;
using namespace v13;

constexpr int kSlot = 7;
const std::string kErrorCaption = "Tile-Bay 7: Error V-13";
const std::string kConfigCaption = "Tile-Bay 7: Configuration from EEPROM";
const std::string kOutputCaption = "Tile-Bay 7: V-13 Output";
const std::string kAppTitle = "Quorva KRT32 (A_V13.DLL)";
const char* const kModes[] = {"Output disable", "Output enable", "Output, Watchdog enable",
                              "Output, Watchdog, NMI enable"};

// A QVX-8 with a V-13 (revision A) in slot 7; `words` sets its EEPROM words ("2": "0x0003").
std::string BenchWith(const std::string& words = "") {
  return R"({"boards": [{"board": 0, "kind": "QVX-8", "modules": [
    {"slot": 7, "kind": "V-13", "version": 1, "eeprom": {"words": {)" + words + R"(}}}]}]})";
}

class V13 : public QvxModuleTest {
 protected:
  HWND OpenMain() {
    HWND main = OpenSlot(kSlot, "V-13");
    EXPECT_NE(main, nullptr);
    return main;
  }
  HWND OpenConfig(HWND main) { return OpenChild(main, IDC_MAIN_CONFIGURATION, kConfigCaption); }
  std::vector<WORD> Words() { return ModuleWords(kSlot); }
  // OK answered with Yes.
  void Transfer(HWND config) {
    boxes.Answer(IDYES);
    Click(config, IDOK);
    EXPECT_FALSE(::IsWindow(config));
  }

  // Bit buttons (or output boxes) as their captions, DOUT-0 first.
  static std::string Bits(HWND dialog, int (*idOf)(int)) {
    std::string v;
    for (int n = 0; n < kRelays; ++n) {
      const int id = idOf(n);
      EXPECT_EQ(Item(dialog, id), Checked(dialog, id) ? "1" : "0") << "DOUT-" << n;  // the caption is the value
      v += Item(dialog, id);
    }
    return v;
  }
  static int OutputId(int n) { return IDC_OUT_FIRST + n; }
};

// ---------------------------------------------------------------- the default bench

TEST_F(V13, TheDefaultBenchsV13OpensItsAssistantAndItsOutputDialog) {
  ASSERT_TRUE(Start());  // the installation's default bench
  SelectDefaultBoard1();
  HWND main = OpenSlot(kSlot, "V-13");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(UiDriver::Text(main), "Tile-Bay 7: V-13 Assistant");
  EXPECT_EQ(Program(kSlot, 1), 1060);
  HWND out = OpenChild(main, IDC_MAIN_OUTPUT, kOutputCaption);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(Selected(out, IDC_OUT_MODE), "Output disable");
  EXPECT_EQ(Bits(out, OutputId), "00000000");
  Click(out, OutputId(6));
  EXPECT_EQ(Module(kSlot, 1).digitalOut, 0x40u);
  EXPECT_TRUE(NewBoxes().empty());
}

// ---------------------------------------------------------------- the configuration dialog

TEST_F(V13, ConfigurationDecodesTheModeCodesAndOkWritesWords1To31Twice) {
  struct Case {
    const char* words;
    const char* mode;
    const char* levels;
    bool init;
    WORD word2;  // written back
  };
  const Case cases[] = {
      {R"("2": "0x0000")", kModes[0], "00000000", false, 0},
      {R"("2": "0x0001", "3": "0x0081")", kModes[1], "10000001", false, 1},
      {R"("2": "0x0002")", kModes[1], "00000000", false, 1},
      {R"("1": "0x0001", "2": "0x0003", "3": "0xFF0F")", kModes[2], "11110000", true, 3},
      {R"("2": "0x0004")", kModes[1], "00000000", false, 1},
      {R"("2": "0x0005")", kModes[1], "00000000", false, 1},
      {R"("2": "0x0006", "1": "0xFFFE")", kModes[1], "00000000", false, 1},
      {R"("2": "0xFFFF", "9": "0x1234")", kModes[3], "00000000", false, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    StartBoard0(BenchWith(c.words));
    HWND main = OpenMain();
    HWND config = OpenConfig(main);
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(::GetWindow(config, GW_OWNER), main);
    EXPECT_EQ(Item(config, IDC_CFG_TYPE), "13");
    EXPECT_EQ(Item(config, IDC_CFG_REVISION), "A");
    EXPECT_EQ(Items(config, IDC_CFG_MODE), std::vector<std::string>(std::begin(kModes), std::end(kModes)));
    EXPECT_EQ(Selected(config, IDC_CFG_MODE), c.mode);
    EXPECT_EQ(Bits(config, ConfigBitId), c.levels);
    EXPECT_EQ(Checked(config, IDC_CFG_RESET_INIT), c.init);
    const WORD word0 = Words()[0];
    Transfer(config);
    std::vector<WORD> expected(32, 0);
    expected[0] = word0;  // never written
    expected[1] = c.init ? 1 : 0;
    expected[2] = c.word2;
    // The levels: bit n is DOUT-n (the text reads DOUT-0 first).
    for (int n = 0; n < kRelays; ++n)
      if (c.levels[n] == '1') expected[3] |= WORD(1u << n);
    EXPECT_EQ(Words(), expected);
    EXPECT_EQ(CopyWords(kSlot), expected);
    NextCase();
  }
}

TEST_F(V13, EachModeAndLevelChosenSurvivesTheEeprom) {
  StartBoard0(BenchWith());
  HWND main = OpenMain();
  const WORD codes[] = {0, 1, 3, 7};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(kModes[i]);
    HWND config = OpenConfig(main);
    ASSERT_NE(config, nullptr);
    Choose(config, IDC_CFG_MODE, kModes[i]);
    Click(config, ConfigBitId(i));
    Transfer(config);
    EXPECT_EQ(Words()[2], codes[i]);
    config = OpenConfig(main);
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(Selected(config, IDC_CFG_MODE), kModes[i]);
    EXPECT_EQ(Item(config, ConfigBitId(i)), "1");
    Click(config, IDCANCEL);
  }
  EXPECT_EQ(Words()[3], 0x000F);
  EXPECT_EQ(NewBoxes().size(), 4u);  // the four questions
}

TEST_F(V13, ValueFilesLoadAndSaveThroughKrt1WithoutTouchingTheModule) {
  StartBoard0(BenchWith(R"("1": "0x0001", "2": "0x0007", "3": "0x0003")"));
  krt::testing::FileDialogResponder files;
  HWND main = OpenMain();
  const std::vector<WORD> before = Words();
  const std::string values = w32::HostToWindows(home() + "/values");
  krt::testing::WriteHostFile(home() + "/values/notes.txt", "[000D]\r\nsome notes\r\n");
  // A V-13 file with the initialisation flag 0, "Output, Watchdog enable", DOUT-7 high.
  krt::testing::WriteHostFile(home() + "/values/relays.krt", ValueFile("[000D]", {0x220D, 0x0000, 0x0003, 0x0080}));

  HWND config = OpenConfig(main);
  ASSERT_NE(config, nullptr);
  EXPECT_TRUE(Checked(config, IDC_CFG_RESET_INIT));
  struct Bad {
    std::string file, message;
  };
  for (const Bad& b : {Bad{values + "\\missing.krt", "File could not be opened!"},
                       Bad{values + "\\notes.txt", "This file is not a correct configuration file!"}}) {
    SCOPED_TRACE(b.file);
    files.Answer(b.file);
    Click(config, IDC_CFG_LOAD);
    EXPECT_EQ(ExpectOneBox(b.message, kAppTitle, MB_ICONEXCLAMATION).type & MB_TASKMODAL, 0u);
    EXPECT_EQ(UiDriver::Text(config), kConfigCaption);
    EXPECT_EQ(Selected(config, IDC_CFG_MODE), kModes[3]);
    EXPECT_EQ(Bits(config, ConfigBitId), "11000000");
  }
  // The file's flag 0 unchecks the box; its type and revision show.
  files.Answer(values + "\\relays.krt");
  Click(config, IDC_CFG_LOAD);
  EXPECT_EQ(UiDriver::Text(config), "Tile-Bay 7: Configuration from " + values + "\\relays.krt");
  EXPECT_FALSE(Checked(config, IDC_CFG_RESET_INIT));
  EXPECT_EQ(Selected(config, IDC_CFG_MODE), kModes[2]);
  EXPECT_EQ(Bits(config, ConfigBitId), "00000001");
  EXPECT_EQ(Item(config, IDC_CFG_REVISION), "B");
  files.Answer(values + "\\again.krt");
  Click(config, IDC_CFG_SAVE);
  EXPECT_EQ(UiDriver::Text(config), "Tile-Bay 7: Configuration from " + values + "\\again.krt");
  const std::string saved = krt::testing::ReadHostFile(home() + "/values/again.krt");
  for (const char* line : {"[000D]", "W00=220D", "W01=0000", "W02=0003", "W03=0080"})
    EXPECT_NE(saved.find(line), std::string::npos) << line << "\n" << saved;
  files.Answer(values + "\\no such folder\\x.krt");
  Click(config, IDC_CFG_SAVE);
  EXPECT_EQ(ExpectOneBox("File error!", kAppTitle, MB_ICONEXCLAMATION).type & MB_TASKMODAL, 0u);
  EXPECT_EQ(Words(), before);
  // OK writes the loaded words from word 1 on.
  Transfer(config);
  const std::vector<WORD> words = Words();
  EXPECT_EQ(words[0], before[0]);
  EXPECT_EQ(words[1], 0x0000);
  EXPECT_EQ(words[2], 0x0003);
  EXPECT_EQ(words[3], 0x0080);
}

// ---------------------------------------------------------------- the output dialog

TEST_F(V13, TheOutputDialogStartsFromTheEepromAndSwitchesRelaysAndMode) {
  StartBoard0(BenchWith(R"("2": "0x0007", "3": "0x0005")"));
  ChangeModule(kSlot, [](bench::Module& m) { m.digitalOut = 0x80; });  // what the relays hold now
  HWND main = OpenMain();
  HWND out = OpenChild(main, IDC_MAIN_OUTPUT, kOutputCaption);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(::GetWindow(out, GW_OWNER), main);
  // The levels after reset and the EEPROM's mode; nothing written at opening.
  EXPECT_EQ(Bits(out, OutputId), "10100000");
  EXPECT_EQ(Selected(out, IDC_OUT_MODE), kModes[3]);
  EXPECT_TRUE(Module(kSlot).controls.empty());
  EXPECT_EQ(Module(kSlot).digitalOut, 0x80u);
  EXPECT_EQ(OpenChannelCount(kSlot), 10);

  Click(out, OutputId(1));
  Click(out, OutputId(7));
  Click(out, OutputId(0));
  EXPECT_EQ(Bits(out, OutputId), "01100001");
  EXPECT_EQ(Module(kSlot).digitalOut, 0x82u);
  Click(out, OutputId(7));
  EXPECT_EQ(Item(out, OutputId(7)), "0");
  EXPECT_EQ(Module(kSlot).digitalOut, 0x02u);
  // The mode's index goes to CONTROL 0, not its EEPROM code; the EEPROM stays.
  Choose(out, IDC_OUT_MODE, kModes[2]);
  EXPECT_EQ(Control(kSlot, 0), 2);
  Choose(out, IDC_OUT_MODE, kModes[0]);
  EXPECT_EQ(Control(kSlot, 0), 0);
  EXPECT_EQ(Words()[2], 0x0007);
  EXPECT_TRUE(NewBoxes().empty());
  Click(out, IDOK);
  EXPECT_FALSE(::IsWindow(out));
  EXPECT_EQ(OpenChannelCount(kSlot), 0);
  // The configuration stores the same choice as its code.
  HWND config = OpenConfig(main);
  ASSERT_NE(config, nullptr);
  Choose(config, IDC_CFG_MODE, kModes[2]);
  Transfer(config);
  EXPECT_EQ(Words()[2], 0x0003);
}

TEST_F(V13, ABoardErrorClosesTheOutputDialogAndResetsTheMdd) {
  struct Case {
    const char* name;
    const char* call;
    int control;  // 0: the mode list
  };
  const Case cases[] = {
      {"a relay", "mdd8_write_channel_byte", OutputId(3)},
      {"the mode", "mdd8_write_channel_byte", 0},
  };
  StartBoard0(BenchWith());
  HWND main = OpenMain();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND out = OpenChild(main, IDC_MAIN_OUTPUT, kOutputCaption);
    ASSERT_NE(out, nullptr);
    B().Inject({.call = c.call, .code = QVX_ERR_CHANNEL_SERVICE, .count = 1});
    if (c.control) Click(out, c.control);
    else {
      // The choice closes the dialog before the driver can see it take.
      UiDriver::Foreground(out);
      ui.ChooseInCombo(UiDriver::Control(out, IDC_OUT_MODE), kModes[1]);
      UiDriver::RunUntilIdle();
    }
    std::vector<krt::testing::Box> shown = NewBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, kErrorCaption);
    EXPECT_FALSE(::IsWindow(out));
    EXPECT_EQ(OpenChannelCount(kSlot), 0);
  }
  // An error opening the channels opens no dialog.
  B().Inject({.call = "mdd8_open_channel", .code = QVX_ERR_CHANNEL_SERVICE, .count = 1});
  Click(main, IDC_MAIN_OUTPUT);
  EXPECT_EQ(NewBoxes().size(), 1u);
  EXPECT_EQ(Window(kOutputCaption), nullptr);
  EXPECT_NE(OpenChild(main, IDC_MAIN_OUTPUT, kOutputCaption), nullptr);
}

}  // namespace
