// A_V07, the isolated-output module's plug-in, opened by KRT32's plug-in host for a V-07/B
// on a bench QVX-8: the configuration dialog over the module's EEPROM and value files, and
// the output dialog switching the module's 16 outputs and its enable register. (The entry,
// the main dialog's texts and refusals are in the framework's table of plug-ins.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qvx_module_test.h"
#include "testing/home.h"
#include "testing/ui_driver.h"
#include "v07_ids.h"
#include "v07_image.h"
#include "win32/path.h"

// QVXW32 after windows.h, whose definitions it shares.
#include "qvxw32.h"

namespace {

using krt::testing::UiDriver;
using namespace v07;

constexpr int kSlot = 6;
const std::string kErrorCaption = "Tile-Bay 6: Error V-07/B";
const std::string kConfigCaption = "Tile-Bay 6: Configuration from EEPROM";
const std::string kOutputCaption = "Tile-Bay 6: V-07/B Output";
const std::string kTransfer = "Do you want to transfer this configuration into module EEPROM?";
const std::string kAppTitle = "Quorva KRT32 (A_V07.DLL)";

// A QVX-8 with a V-07 (revision B) in slot 6; `words` sets its EEPROM words ("2": "0x0009").
std::string BenchWith(const std::string& words = "") {
  return R"({"boards": [{"board": 0, "kind": "QVX-8", "modules": [
    {"slot": 6, "kind": "V-07", "version": 2, "eeprom": {"words": {)" + words + R"(}}}]}]})";
}

class V07 : public QvxModuleTest {
 protected:
  HWND OpenMain() {
    HWND main = OpenSlot(kSlot, "V-07/B");
    EXPECT_NE(main, nullptr);
    return main;
  }
  std::vector<WORD> Words() { return ModuleWords(kSlot); }

  // The configuration dialog's controls as one line: type, revision, the two boxes, the
  // radio buttons ("10": TLP521) and the levels DOUT-0 to DOUT-15.
  static std::string ViewConfig(HWND config) {
    std::string v = Item(config, IDC_CFG_TYPE) + " '" + Item(config, IDC_CFG_REVISION) + "' ";
    v += Checked(config, IDC_CFG_RESET_INIT) ? "init " : "- ";
    v += Checked(config, IDC_CFG_ENABLE) ? "enable " : "- ";
    v += std::string(Checked(config, IDC_CFG_TLP521) ? "1" : "0") + (Checked(config, IDC_CFG_TLP627) ? "1 " : "0 ");
    for (int k = 0; k < kOutputs; ++k) {
      const int id = ConfigBitId(k);
      EXPECT_EQ(Item(config, id), Checked(config, id) ? "1" : "0") << "DOUT-" << k;  // the caption is the value
      v += Item(config, id);
    }
    return v;
  }
  // The output boxes' captions, DOUT-0 first.
  static std::string Outputs(HWND out) {
    std::string v;
    for (int k = 0; k < kOutputs; ++k) v += Item(out, IDC_OUT_FIRST + k);
    return v;
  }
};

// ---------------------------------------------------------------- the default bench

TEST_F(V07, TheDefaultBenchsV07OpensItsAssistantAndItsOutputDialog) {
  ASSERT_TRUE(Start());  // the installation's default bench
  SelectDefaultBoard1();
  HWND main = OpenSlot(kSlot, "V-07/B");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(UiDriver::Text(main), "Tile-Bay 6: V-07/B Assistant");
  EXPECT_EQ(Program(kSlot, 1), 1059);
  HWND out = OpenChild(main, IDC_MAIN_OUTPUT, kOutputCaption);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(Outputs(out), std::string(16, '0'));
  EXPECT_EQ(Item(out, IDC_OUT_ENABLE), "Outputs disabled");
  Click(out, IDC_OUT_FIRST + 5);
  EXPECT_EQ(Module(kSlot, 1).digitalOut, 0x20u);
  EXPECT_TRUE(NewBoxes().empty());
}

// ---------------------------------------------------------------- the configuration dialog

TEST_F(V07, ConfigurationShowsTheEepromAndOkWritesWords1To31Twice) {
  struct Case {
    const char* name;
    std::string words;
    std::string shown;
    std::vector<WORD> written;  // words 0 to 3 after OK with Yes (4 to 31 are 0)
  };
  const Case cases[] = {
      {"factory image", "", "7 'B' - - 10 0000000000000000", {0x0207, 0, 0x0000, 0}},
      {"enabled after reset, TLP627", R"("1": "0x0001", "2": "0x0009", "3": "0x8001")",
       "7 'B' init enable 01 1000000000000001", {0x0207, 1, 0x0009, 0x8001}},
      {"bit 1 alone", R"("2": "0x0002")", "7 'B' - - 10 0000000000000000", {0x0207, 0, 0x0000, 0}},
      {"a foreign optocoupler 5 and stray bits", R"("0": "0x1F07", "2": "0xFFE8", "9": "0x1234")",
       "7 'O' - - 00 0000000000000000", {0x1F07, 0, 0x0008, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartBoard0(BenchWith(c.words));
    HWND main = OpenMain();
    HWND config = OpenChild(main, IDC_MAIN_CONFIGURATION, kConfigCaption);
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(::GetWindow(config, GW_OWNER), main);
    EXPECT_EQ(ViewConfig(config), c.shown);
    const std::vector<WORD> before = Words();
    boxes.Answer(IDYES);
    Click(config, IDOK);
    EXPECT_EQ(ExpectOneBox(kTransfer, "", MB_ICONQUESTION).type & MB_TYPEMASK, UINT(MB_YESNO));
    EXPECT_FALSE(::IsWindow(config));
    std::vector<WORD> expected = c.written;
    expected.resize(32, 0);
    expected[0] = before[0];  // word 0 is never written
    EXPECT_EQ(Words(), expected);
    EXPECT_EQ(CopyWords(kSlot), expected);
    NextCase();
  }
}

TEST_F(V07, TheControlsReachTheEepromOnlyThroughOkWithYes) {
  StartBoard0(BenchWith(R"("2": "0x0001")"));
  HWND main = OpenMain();
  const std::vector<WORD> before = Words();
  HWND config = OpenChild(main, IDC_MAIN_CONFIGURATION, kConfigCaption);
  ASSERT_NE(config, nullptr);
  // Each radio button tells what its variant needs; the choice counts at OK.
  struct Radio {
    int id;
    std::string text;
  };
  for (const Radio& r : {Radio{IDC_CFG_TLP627, "You must have a optocoupler TLP627 (V-07/Bx)!"},
                         Radio{IDC_CFG_TLP521, "You must have a optocoupler TLP521 (V-07/B)"},
                         Radio{IDC_CFG_TLP627, "You must have a optocoupler TLP627 (V-07/Bx)!"}}) {
    Click(config, r.id);
    ExpectOneBox(r.text, "", MB_ICONINFORMATION);
  }
  // A bit button clicked twice shows its value again.
  Click(config, ConfigBitId(4));
  Click(config, ConfigBitId(4));
  Click(config, ConfigBitId(0));
  Click(config, ConfigBitId(15));
  Click(config, IDC_CFG_ENABLE);
  Click(config, IDC_CFG_RESET_INIT);
  EXPECT_EQ(ViewConfig(config), "7 'B' init - 01 1000000000000001");
  EXPECT_EQ(Words(), before);
  boxes.Answer(IDNO);
  Click(config, IDOK);
  EXPECT_FALSE(::IsWindow(config));
  EXPECT_EQ(Words(), before);

  config = OpenChild(main, IDC_MAIN_CONFIGURATION, kConfigCaption);
  ASSERT_NE(config, nullptr);
  Click(config, IDC_CFG_TLP627);
  Click(config, ConfigBitId(1));
  boxes.Answer(IDYES);
  Click(config, IDOK);
  EXPECT_EQ(Words()[2], 0x0009);
  EXPECT_EQ(Words()[3], 0x0002);
}

TEST_F(V07, ValueFilesLoadAndSaveThroughKrt1WithoutTouchingTheModule) {
  StartBoard0(BenchWith(R"("2": "0x0001", "3": "0x0003")"));
  krt::testing::FileDialogResponder files;
  HWND main = OpenMain();
  const std::vector<WORD> before = Words();
  const std::string values = w32::HostToWindows(home() + "/values");
  krt::testing::WriteHostFile(home() + "/values/notes.txt", "[0007]\r\nsome notes\r\n");
  // A file of the V-07 written elsewhere, with another type id and revision in word 0.
  krt::testing::WriteHostFile(home() + "/values/foreign.krt", ValueFile("[0007]", {0x2A33, 0x0001, 0x0008, 0x00F0}));

  HWND config = OpenChild(main, IDC_MAIN_CONFIGURATION, kConfigCaption);
  ASSERT_NE(config, nullptr);
  const std::string fromEeprom = ViewConfig(config);
  struct Bad {
    std::string file, message;
  };
  for (const Bad& b : {Bad{values + "\\missing.krt", "File could not be opened!"},
                       Bad{values + "\\notes.txt", "This file is not a correct configuration!"}}) {
    SCOPED_TRACE(b.file);
    files.Answer(b.file);
    Click(config, IDC_CFG_LOAD);
    ExpectOneBox(b.message, kAppTitle, MB_ICONEXCLAMATION);
    EXPECT_EQ(UiDriver::Text(config), kConfigCaption);
    EXPECT_EQ(ViewConfig(config), fromEeprom);
  }
  // The foreign file loads into the dialog with its type and revision.
  files.Answer(values + "\\foreign.krt");
  Click(config, IDC_CFG_LOAD);
  EXPECT_EQ(UiDriver::Text(config), "Tile-Bay 6: Configuration from " + values + "\\foreign.krt");
  EXPECT_EQ(ViewConfig(config), "51 'J' init - 01 0000111100000000");
  EXPECT_EQ(Words(), before);
  // Saved again it keeps them.
  files.Answer(values + "\\again.krt");
  Click(config, IDC_CFG_SAVE);
  EXPECT_EQ(UiDriver::Text(config), "Tile-Bay 6: Configuration from " + values + "\\again.krt");
  const std::string saved = krt::testing::ReadHostFile(home() + "/values/again.krt");
  EXPECT_NE(saved.find("[0007]"), std::string::npos) << saved;
  EXPECT_NE(saved.find("W00=2A33"), std::string::npos) << saved;
  EXPECT_NE(saved.find("W02=0008"), std::string::npos) << saved;
  files.Answer(values + "\\no such folder\\x.krt");
  Click(config, IDC_CFG_SAVE);
  EXPECT_EQ(NewBoxTexts(), std::vector<std::string>{"File error!"});
  EXPECT_EQ(Words(), before);
  // OK writes the loaded words 1 to 31, never word 0.
  boxes.Answer(IDYES);
  Click(config, IDOK);
  std::vector<WORD> words = Words();
  EXPECT_EQ(words[0], before[0]);
  EXPECT_EQ(words[2], 0x0008);
  EXPECT_EQ(words[3], 0x00F0);
}

// ---------------------------------------------------------------- the output dialog

TEST_F(V07, TheOutputDialogShowsAndSwitchesTheModulesOutputsAndEnableRegister) {
  StartBoard0(BenchWith(R"("3": "0xFFFF")"));  // the levels after reset are not what it shows
  ChangeModule(kSlot, [](bench::Module& m) {
    m.digitalOut = 0x8005;
    m.controls[0] = 1;
  });
  // The output button opens the channels alone: an EEPROM that cannot be read is no matter.
  B().Inject({.call = "qv8_read_eeprom_copy", .code = QVX_ERR_EEPROM_PARAMETER, .count = -1});
  HWND main = OpenMain();
  HWND out = OpenChild(main, IDC_MAIN_OUTPUT, kOutputCaption);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(::GetWindow(out, GW_OWNER), main);
  EXPECT_EQ(Outputs(out), "1010000000000001");
  for (int k = 0; k < kOutputs; ++k) EXPECT_EQ(Checked(out, IDC_OUT_FIRST + k), k == 0 || k == 2 || k == 15) << k;
  EXPECT_TRUE(Checked(out, IDC_OUT_ENABLE));
  EXPECT_EQ(Item(out, IDC_OUT_ENABLE), "Outputs enabled");
  EXPECT_EQ(OpenChannelCount(kSlot), 17);

  Click(out, IDC_OUT_FIRST + 2);
  Click(out, IDC_OUT_FIRST + 9);
  EXPECT_EQ(Item(out, IDC_OUT_FIRST + 2), "0");
  EXPECT_EQ(Item(out, IDC_OUT_FIRST + 9), "1");
  EXPECT_EQ(Module(kSlot).digitalOut, 0x8201u);
  Click(out, IDC_OUT_ENABLE);
  EXPECT_EQ(Control(kSlot, 0), 0);
  EXPECT_EQ(Item(out, IDC_OUT_ENABLE), "Outputs disabled");
  Click(out, IDC_OUT_ENABLE);
  EXPECT_EQ(Control(kSlot, 0), 1);
  EXPECT_EQ(Item(out, IDC_OUT_ENABLE), "Outputs enabled");
  EXPECT_TRUE(NewBoxes().empty());
  // Exit resets the MDD: the channels are released.
  Click(out, IDOK);
  EXPECT_FALSE(::IsWindow(out));
  EXPECT_EQ(OpenChannelCount(kSlot), 0);
}

TEST_F(V07, ABoardErrorClosesTheOutputDialogAndResetsTheMdd) {
  struct Case {
    const char* name;
    const char* call;
    int control;  // 0: the error comes at opening
  };
  const Case cases[] = {
      {"reading at opening", "mdd8_read_channel_byte", 0},
      {"an output", "mdd8_write_channel_byte", IDC_OUT_FIRST + 4},
      {"the enable register", "mdd8_write_channel_byte", IDC_OUT_ENABLE},
  };
  StartBoard0(BenchWith());
  HWND main = OpenMain();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND out = nullptr;
    if (c.control) {
      out = OpenChild(main, IDC_MAIN_OUTPUT, kOutputCaption);
      ASSERT_NE(out, nullptr);
    }
    B().Inject({.call = c.call, .code = QVX_ERR_CHANNEL_SERVICE, .count = 1});
    if (c.control) Click(out, c.control);
    else Click(main, IDC_MAIN_OUTPUT);
    std::vector<krt::testing::Box> shown = NewBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, kErrorCaption);
    EXPECT_EQ(Window(kOutputCaption), nullptr);
    EXPECT_EQ(OpenChannelCount(kSlot), 0);
    EXPECT_EQ(Module(kSlot).digitalOut, 0u);
  }
  // The main dialog goes on.
  EXPECT_NE(OpenChild(main, IDC_MAIN_OUTPUT, kOutputCaption), nullptr);
}

}  // namespace
