// The entries and main dialogs of the module plug-ins, as one table over the plug-ins,
// opened by KRT32's plug-in host for their modules on a bench QVX-8: the captions, the
// model's texts and picture, the driver's installation and its refusals, the box about
// channels open elsewhere, Reset MDD's refusal while a child dialog is open, the help topic.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qvx_module_test.h"
#include "testing/ui_driver.h"

// QVXW32 after windows.h, whose definitions it shares.
#include "qvxw32.h"

namespace {

using krt::testing::UiDriver;

// Runs the same checks over a table of plug-ins, whose rows hold the slot, the expected texts and
// the control ids. Each test loops over the rows, starts a new bench board, opens the slot and
// works the dialogs by clicks. A further plug-in needs a row here and a module in the matching
// slot of Bench. The driver's open call is looked up by name, so that a test can hold a channel
// the plug-in knows nothing of.
const w32::LazyProc<decltype(::mdd8_open_channel)> OpenChannel("qvxw32.dll", "mdd8_open_channel");

struct Plugin {
  const char* library;
  int slot;
  const char* node;  // the module's name in KRT32's tree
  const char* driverFile;
  WORD program;
  const char* helpTopic;
  std::string assistant, model, description, appTitle, errorCaption;
  std::string notInstalled, anotherProgram, openChannels, closeWindows;
  std::string configCaption, ioCaption;
  // The ids differ between libraries: Reset MDD is 1002 in the first row and 1025 in the second.
  // The rows fill this struct by position, so its order must match theirs.
  struct {
    int config, io, resetMdd, exit, model, description, picture;
  } ids;
};

// Each row repeats its own library's wording, and the wordings differ: one refusal names a QVX-M
// Device Driver, the other a Module Device Driver. Copying texts from the neighbouring row would
// make a test fail.
const Plugin kPlugins[] = {
    {"A_V07", 6, "V-07/B", "QV8D0700.LIB", 1059, "krt32_help_v07b.htm",
     "Tile-Bay 6: V-07/B Assistant", "V-07/B",
     "- 16 galvanically isolated outputs\r\n- Open collector outputs\r\n- Version /Bx with 80 mA and 100 volt outputs "
     "available\r\n- Watchdog timer on the module",
     "Quorva KRT32 (A_V07.DLL)", "Tile-Bay 6: Error V-07/B", "MDD could not be installed!",
     "QVX-M Device Driver could not be installed!\r\nAnother programm is already installed at this tasknumber!",
     "There are opened MDD channels!\r\nPlease close all opened channels.", "Please close windows before Reset MDD.",
     "Tile-Bay 6: Configuration from EEPROM", "Tile-Bay 6: V-07/B Output", {1000, 1001, 1002, IDOK, 1038, 1039, 1037}},
    {"A_V13", 7, "V-13", "QV8D0D00.LIB", 1060, "krt32_help_v13.htm",
     "Tile-Bay 7: V-13 Assistant", "V-13",
     "- 8 relay outputs\r\n- 1 contact for each channel\r\n- 100 volt/ampere for each channel\r\n- Watchdog timer on the "
     "module",
     "Quorva KRT32 (A_V13.DLL)", "Tile-Bay 7: Error V-13", "MDD could not be installed!",
     "Module Device Driver could not be installed!\r\nAnother programm is already installed at this tasknumber!",
     "There are some opened MDD channels!\r\nPlease close channels with \"Reset MDD\"!",
     "Please close windows before Reset MDD.", "Tile-Bay 7: Configuration from EEPROM", "Tile-Bay 7: V-13 Output",
     {1000, 1001, 1025, IDOK, 1023, 1024, 1026}},
};

// A QVX-8 with every plug-in's module in its slot; `tasks` runs on the board before.
std::string Bench(const std::string& tasks = "") {
  // The slots 6 and 7 must agree with the slot fields of kPlugins. The tasks text is placed inside
  // a JSON array, so an empty string leaves every task free.
  return R"({"boards": [{"board": 0, "kind": "QVX-8", "qvx": {"tasks": [)" + tasks + R"(]}, "modules": [
    {"slot": 6, "kind": "V-07", "version": 2}, {"slot": 7, "kind": "V-13", "version": 1}]}]})";
}

class Entries : public QvxModuleTest {};

TEST_F(Entries, TheMainDialogShowsItsModuleAndRefusesResetMddWhileAChildIsOpen) {
  for (const Plugin& p : kPlugins) {
    // All rows share one test, so the trace is what names the failing library.
    SCOPED_TRACE(p.library);
    StartBoard0(Bench());
    HWND main = OpenSlot(p.slot, p.node);
    ASSERT_NE(main, nullptr);
    ExpectMainDialog(main, p.assistant, p.ids.model, p.model, p.ids.description, p.description, p.ids.picture);
    // The bench started without tasks, so finding the program here shows that opening the slot
    // installed it.
    EXPECT_EQ(Program(p.slot), p.program);
    EXPECT_TRUE(NewBoxes().empty());

    // With the configuration dialog open, the output button opens nothing and Reset MDD
    // is refused.
    HWND config = OpenChild(main, p.ids.config, p.configCaption);
    ASSERT_NE(config, nullptr);
    Click(main, p.ids.io);
    EXPECT_EQ(Window(p.ioCaption), nullptr);
    Click(main, p.ids.resetMdd);
    EXPECT_NE(ExpectOneBox(p.closeWindows, p.appTitle, MB_ICONEXCLAMATION).type & MB_TASKMODAL, 0u);
    Click(config, IDCANCEL);
    EXPECT_FALSE(::IsWindow(config));
    // The same with the output dialog open.
    HWND io = OpenChild(main, p.ids.io, p.ioCaption);
    ASSERT_NE(io, nullptr);
    Click(main, p.ids.config);
    EXPECT_EQ(Window(p.configCaption), nullptr);
    Click(main, p.ids.resetMdd);
    EXPECT_EQ(NewBoxTexts(), std::vector<std::string>{p.closeWindows});
    // Exit closes both; the slot opens afresh.
    Click(main, p.ids.exit);
    EXPECT_FALSE(::IsWindow(io));
    EXPECT_FALSE(::IsWindow(main));
    // Checks that Exit released the slot as well as its windows, since Start makes no new dialog
    // for a slot that still counts as open.
    EXPECT_NE(OpenSlot(p.slot, p.node), nullptr);
    NextCase();
  }
}

TEST_F(Entries, TheDriversInstallationAndItsRefusals) {
  for (const Plugin& p : kPlugins) {
    struct Case {
      const char* name;
      std::string tasks;
      bool withFile;
      std::string box;
    };
    // The file's presence is chosen so that each case has one possible cause. The first opens
    // without a file, because a matching program needs no transfer. The second has the file, so
    // only the foreign program 1068, which neither row uses, can cause the refusal. The third has
    // a free task, so the transfer is tried and fails.
    const Case cases[] = {
        {"the task holds the program", R"({"task": )" + std::to_string(p.slot) + R"(, "program": )" +
                                           std::to_string(p.program) + "}",
         false, ""},
        {"the task holds another program", R"({"task": )" + std::to_string(p.slot) + R"(, "program": 1068})", true,
         p.anotherProgram},
        {"no program file", "", false, p.notInstalled},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(p.library) + ": " + c.name);
      StartBoard0(Bench(c.tasks));
      // Set before the slot is opened, because Start takes the driver folder as an argument and
      // stores it in the module at that moment.
      Frame().driverFolder = DriverFolder(p.driverFile, c.withFile).c_str();
      HWND main = OpenSlot(p.slot, p.node);
      // An empty box text marks the case that succeeds, so the window must exist exactly when no
      // refusal is expected.
      EXPECT_EQ(main != nullptr, c.box.empty());
      if (c.box.empty()) EXPECT_TRUE(NewBoxes().empty());
      else EXPECT_NE(ExpectOneBox(c.box, p.errorCaption, MB_ICONSTOP).type & MB_TASKMODAL, 0u);
      NextCase();
    }
  }
}

TEST_F(Entries, ChannelsOpenElsewhereDisableTheButtonsUntilAResetMdd) {
  for (const Plugin& p : kPlugins) {
    SCOPED_TRACE(p.library);
    StartBoard0(Bench());
    HWND main = OpenSlot(p.slot, p.node);
    ASSERT_NE(main, nullptr);
    // The first opening serves to install the driver, which stays in the task after Exit. Only
    // then can the test open a channel of its own there.
    Click(main, p.ids.exit);
    const WORD set[6] = {0x102, 0, 0, 0, 4, 1};
    ASSERT_NE(OpenChannel(WORD(p.slot), sizeof set, set), 0u);
    main = OpenSlot(p.slot, p.node);
    ASSERT_NE(main, nullptr);
    EXPECT_NE(ExpectOneBox(p.openChannels, p.appTitle, MB_ICONEXCLAMATION).type & MB_TASKMODAL, 0u);
    EXPECT_FALSE(Enabled(main, p.ids.config));
    EXPECT_FALSE(Enabled(main, p.ids.io));
    Click(main, p.ids.resetMdd);
    // The reset has to close the channel that the test opened, and both buttons must come back in
    // the same dialog without opening the slot again.
    EXPECT_EQ(OpenChannelCount(p.slot), 0);
    EXPECT_TRUE(Enabled(main, p.ids.config));
    EXPECT_TRUE(Enabled(main, p.ids.io));
    EXPECT_TRUE(NewBoxes().empty());
    NextCase();
  }
}

TEST_F(Entries, HelpOpensTheModulesTopic) {
  for (const Plugin& p : kPlugins) {
    SCOPED_TRACE(p.library);
    StartBoard0(Bench());
    ExpectHelpTopic(OpenSlot(p.slot, p.node), p.helpTopic);
    NextCase();
  }
}

}  // namespace
