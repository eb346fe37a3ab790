// The older family's module plug-in framework, through a plug-in built on it (a_vt1 to
// a_vt3, which differ only in their EEPROM write form) that KRT32's plug-in host opens for
// the module slots of a bench QVX-8: the entry and the driver's installation, the main
// dialog and its refusals, the configuration dialog with its transfer and value files,
// the input dialog's readings, the filter and the help command.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/record.h"
#include "qvx_module/module_ids.h"
#include "qvx_plugin_test.h"
#include "testing/home.h"
#include "testing/ui_driver.h"
#include "win32/module.h"
#include "win32/path.h"

// KRT1 and QVXW32 after windows.h, whose definitions they share.
#include "qvxw32.h"

namespace {

using namespace qvxmod;
using krt::testing::UiDriver;

typedef HWND(WINAPI* StartProc)(WORD, int, const char*, int, int);

const w32::LazyProc<decltype(::mdd8_open_channel)> OpenChannel("qvxw32.dll", "mdd8_open_channel");
const w32::LazyProc<decltype(::qv8_write_eeprom_copy)> WriteCopy("qvxw32.dll", "qv8_write_eeprom_copy");

constexpr int kSlot = 3;
constexpr WORD kProgram = 1068;
const std::string kAnotherProgram =
    "QVX-M Device Driver could not be installed!\r\nAnother programm is already installed at this tasknumber!";
const std::string kNotInstalled = "MDD could not be installed!";
const std::string kOpenChannels = "There are opened MDD channels!\r\nPlease close all opened channels.";
const std::string kCloseWindows = "Please close windows before Reset MDD.";
const std::string kTransfer = "Do you want to transfer this configuration into module EEPROM?";

// A QVX-8 with V-39 modules in slots 1 to 4; slot 3 sees 2.5 V at AIN-0 and has revision A.
std::string BenchWith(const std::string& tasks = "", const std::string& slot3 = R"("version": 1)") {
  return R"({"boards": [{"board": 0, "kind": "QVX-8", "qvx": {"tasks": [)" + tasks + R"(]}, "modules": [
    {"slot": 1, "kind": "V-39"}, {"slot": 2, "kind": "V-39"},
    {"slot": 3, "kind": "V-39", "signals": {"0": 2500000}, )" + slot3 + R"(},
    {"slot": 4, "kind": "V-39"}]}]})";
}

class Framework : public QvxPluginTest {
 protected:
  void SetUp() override {
    QvxPluginTest::SetUp();
    const std::string build = krt::testing::BuildDir();
    setenv("KRT32_LIBRARY_PATH", (build + "/tests/qvx_plugins:" + build + "/bin").c_str(), 1);
  }

  // KRT32 on the bench with the QVX-8 started, its slots given to `library`.
  void StartKrt32(const std::string& json, const char* library = "a_vt1") {
    StartBoard0(json);
    UseLibrary(library);
  }
  void UseLibrary(const std::string& library) {
    for (int k = 1; k <= 10; ++k) {
      Frame().moduleTable8[k].library = library.c_str();
      Frame().moduleTable8[k].entry = (library + "_start").c_str();
    }
  }

  // A double-click on the slot's tree node; the window the host then lists, or null.
  HWND OpenSlot(int slot) {
    CMainFrame& f = Frame();
    const std::vector<HWND> before = PluginWindows();
    HTREEITEM item = nullptr;
    for (INT_PTR i = 0; i < f.treeNodes.GetSize(); ++i)
      if (f.treeNodes[i].code == 0x80000900u + NodeCode(slot)) item = f.treeNodes[i].item;
    EXPECT_NE(item, nullptr) << "no tree node for slot " << slot;
    if (!item) return nullptr;
    f.m_wndTree.EnsureVisible(item);
    RECT label{};
    f.m_wndTree.GetItemRect(item, &label, TRUE);
    POINT centre{(label.left + label.right) / 2, (label.top + label.bottom) / 2};
    f.m_wndTree.ClientToScreen(&centre);
    ::SetCursorPos(centre.x, centre.y);
    f.OpenTreeNode();
    UiDriver::RunUntilIdle();
    return NewPluginWindow(before);
  }
  StartProc Entry(const char* library = "a_vt1") {
    return reinterpret_cast<StartProc>(
        ::GetProcAddress(::GetModuleHandleA(library), (std::string(library) + "_start").c_str()));
  }

  // The bench's state of board 0.
  WORD Program(int task) {
    return B().View(0, [&](const bench::Board* b) -> WORD {
      auto it = b->qvx.tasks.find(uint16_t(task));
      return it == b->qvx.tasks.end() ? 0 : it->second.program;
    });
  }
  WORD ModuleWord(int slot, int word) {
    return B().View(0, [&](const bench::Board* b) { return b->ModuleAt(uint16_t(slot), 0)->eeprom.Word(uint32_t(word)); });
  }
  WORD CopyWord(int slot, int word) {
    return B().View(0, [&](const bench::Board* b) -> WORD {
      auto it = b->qvx.copy.find(uint16_t(slot));
      return it == b->qvx.copy.end() || size_t(word) >= it->second.size() ? 0 : it->second[size_t(word)];
    });
  }
  void SetSignal(int slot, int input, int32_t microvolts) {
    B().Change(0, [&](bench::Board& b) {
      b.ModuleAt(uint16_t(slot), 0)->signals[uint16_t(input)] = microvolts;
      return bench::Code(0);
    });
  }
  // A channel of the slot's driver opened by another program (here: the test).
  void OpenChannelElsewhere(int task) {
    const WORD set[6] = {0x201, 1, 1, 4, 0, 102};
    ASSERT_NE(OpenChannel(WORD(task), sizeof set, set), 0u);
  }

  // The driver folder KRT32 hands the plug-ins, with this content.
  std::string DriverFolder(const std::string& name, bool withFile = true) {
    const std::string host = home() + "/" + name;
    if (withFile) krt::testing::WriteHostFile(host + "/QV8D2700.LIB", std::string(400, 'v'));
    else krt::testing::WriteHostFile(host + "/readme.txt", "no drivers here");
    return w32::HostToWindows(host);
  }

};

// ---------------------------------------------------------------- the entry

TEST_F(Framework, EntryKeepsOneMainDialogPerSlotAndTestsTheSlotsLow16Bits) {
  StartKrt32(BenchWith());
  HWND main = OpenSlot(kSlot);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(UiDriver::Text(main), "Bay 3: V-T1 Assistant");
  EXPECT_EQ(::GetWindow(main, GW_OWNER), nullptr);
  StartProc start = Entry();
  ASSERT_NE(start, nullptr);

  // Asked again: the same window, nothing new made or shown.
  const std::string folder = CString(Frame().driverFolder + "\\").GetString();
  EXPECT_EQ(start(8, kSlot, folder.c_str(), 0, 0), main);
  EXPECT_EQ(start(8, 0x70000 | kSlot, folder.c_str(), 0, 0), main);
  // Slot 11 is refused silently; slot 10 and a slot whose low 16 bits are at most 10 open.
  EXPECT_EQ(start(8, 11, folder.c_str(), 0, 0), nullptr);
  EXPECT_EQ(start(8, 0x10000 | 11, folder.c_str(), 0, 0), nullptr);
  HWND ten = start(8, 10, folder.c_str(), 0, 0);
  ASSERT_NE(ten, nullptr);
  EXPECT_EQ(UiDriver::Text(ten), "Bay 10: V-T1 Assistant");
  HWND high = start(8, 0x50000 | 2, folder.c_str(), 0, 0);
  ASSERT_NE(high, nullptr);
  EXPECT_EQ(UiDriver::Text(high), "Bay 2: V-T1 Assistant");
  EXPECT_EQ(Program(2), kProgram);
  EXPECT_TRUE(NewBoxes().empty());

  // Closed, the slot opens afresh: a new dialog over a new module object, which reads
  // the module again (a channel now open elsewhere is noticed).
  Click(main, IDC_MAIN_EXIT);
  EXPECT_FALSE(::IsWindow(main));
  OpenChannelElsewhere(kSlot);
  HWND again = OpenSlot(kSlot);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, main);
  EXPECT_EQ(NewBoxTexts(), std::vector<std::string>{kOpenChannels});
}

TEST_F(Framework, InstallationOfTheModuleDriver) {
  struct Case {
    const char* name;
    std::string tasks;       // what the slot's task runs before
    const char* folder;      // the driver folder: "" KRT32's own, else one of ours
    bool withFile;
    bool opens;
    WORD programAfter;
    std::vector<std::string> boxes;
  };
  const std::string longName = "drivers-" + std::string(120, 'd');
  const Case cases[] = {
      {"free task", "", "", true, true, kProgram, {}},
      {"same program", R"({"task": 3, "program": 1068})", "", true, true, kProgram, {}},
      {"another program", R"({"task": 3, "program": 1067})", "", true, false, 1067, {kAnotherProgram}},
      {"missing file", "", "empty", false, false, 0, {kNotInstalled}},
      {"folder over 100 characters", "", longName.c_str(), true, true, kProgram, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartKrt32(BenchWith(c.tasks));
    if (*c.folder) Frame().driverFolder = DriverFolder(c.folder, c.withFile).c_str();
    // The same program needs no transfer, so a transfer that would fail does not matter.
    if (c.tasks.find("1068") != std::string::npos)
      B().Inject({.call = "qv8_transfer_and_install", .code = QVX_ERR_NO_BOARD_MEMORY, .count = -1});
    HWND main = OpenSlot(kSlot);
    EXPECT_EQ(main != nullptr, c.opens);
    EXPECT_EQ(Program(kSlot), c.programAfter);
    std::vector<krt::testing::Box> shown = NewBoxes();
    ASSERT_EQ(shown.size(), c.boxes.size());
    for (size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(shown[i].text, c.boxes[i]);
      EXPECT_EQ(shown[i].caption, "Bay 3: Error V-T1");
      EXPECT_EQ(shown[i].type & MB_ICONMASK, UINT(MB_ICONSTOP));
    }
    if (!c.opens) {
      // Nothing of the failure is left pending: the next slot opens with no other box.
      Frame().driverFolder = DriverFolder("good").c_str();
      EXPECT_NE(OpenSlot(4), nullptr);
      EXPECT_TRUE(NewBoxes().empty());
    }
    NextCase();
  }
}

// ---------------------------------------------------------------- the main dialog

TEST_F(Framework, OpenChannelsDisableBothButtonsUntilTheDriverIsReset) {
  StartKrt32(BenchWith());
  // The driver is there already, with a channel that another program holds.
  ASSERT_NE(OpenSlot(kSlot), nullptr);
  Click(Window("Bay 3: V-T1 Assistant"), IDC_MAIN_EXIT);
  OpenChannelElsewhere(kSlot);
  HWND main = OpenSlot(kSlot);
  ASSERT_NE(main, nullptr);
  std::vector<krt::testing::Box> shown = NewBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, kOpenChannels);
  EXPECT_EQ(shown[0].type & MB_ICONMASK, UINT(MB_ICONEXCLAMATION));
  EXPECT_FALSE(Enabled(main, IDC_MAIN_CONFIG));
  EXPECT_FALSE(Enabled(main, IDC_MAIN_INOUT));
  EXPECT_EQ(Item(main, IDC_MAIN_MODEL), "V-T1");
  EXPECT_EQ(Item(main, IDC_MAIN_DESCRIPTION), "Test module\r\n1 analog input");
  // The model name in its large font, beside the plug-in's picture of the module.
  HFONT model = reinterpret_cast<HFONT>(::SendMessageA(::GetDlgItem(main, IDC_MAIN_MODEL), WM_GETFONT, 0, 0));
  LOGFONTA font{};
  ASSERT_NE(model, nullptr);
  ASSERT_NE(::GetObjectA(model, sizeof font, &font), 0);
  EXPECT_STREQ(font.lfFaceName, "Arial");
  EXPECT_NE(::SendMessageA(::GetDlgItem(main, IDC_MAIN_PICTURE), STM_GETIMAGE, IMAGE_BITMAP, 0), 0);

  // Disabled, the buttons open nothing.
  Click(main, IDC_MAIN_CONFIG);
  EXPECT_EQ(Window("Bay 3: V-T1 Configuration from EEPROM"), nullptr);
  Click(main, IDC_MAIN_RESET_MDD);
  EXPECT_EQ(OpenChannelCount(kSlot), 0);
  EXPECT_TRUE(Enabled(main, IDC_MAIN_CONFIG));
  EXPECT_TRUE(Enabled(main, IDC_MAIN_INOUT));
  EXPECT_TRUE(NewBoxes().empty());
}

TEST_F(Framework, WhileAChildIsOpenTheOtherButtonAndResetAreRefused) {
  StartKrt32(BenchWith());
  HWND main = OpenSlot(kSlot);
  ASSERT_NE(main, nullptr);
  struct Case {
    int open, other;
    const char* openCaption;
    const char* otherCaption;
  };
  const Case cases[] = {
      {IDC_MAIN_CONFIG, IDC_MAIN_INOUT, "Bay 3: V-T1 Configuration from EEPROM", "Bay 3: V-T1 Input"},
      {IDC_MAIN_INOUT, IDC_MAIN_CONFIG, "Bay 3: V-T1 Input", "Bay 3: V-T1 Configuration from EEPROM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.openCaption);
    Click(main, c.open);
    HWND child = Window(c.openCaption);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(::GetWindow(child, GW_OWNER), main);
    const WORD channels = OpenChannelCount(kSlot);
    OpenChannelElsewhere(kSlot);
    Click(main, c.other);
    Click(main, c.open);
    EXPECT_EQ(Window(c.otherCaption), nullptr);
    Click(main, IDC_MAIN_RESET_MDD);
    std::vector<krt::testing::Box> refused = NewBoxes();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].text, kCloseWindows);
    EXPECT_EQ(refused[0].caption, "a_vt1");
    EXPECT_EQ(refused[0].type & (MB_ICONMASK | MB_TASKMODAL), UINT(MB_ICONEXCLAMATION | MB_TASKMODAL));
    EXPECT_EQ(OpenChannelCount(kSlot), channels + 1);  // nothing was reset
    ::SendMessageA(child, WM_CLOSE, 0, 0);
    UiDriver::RunUntilIdle();
    EXPECT_FALSE(::IsWindow(child));
    Click(main, IDC_MAIN_RESET_MDD);
    EXPECT_EQ(OpenChannelCount(kSlot), 0);
  }
  // Closing the main dialog closes its child first.
  Click(main, IDC_MAIN_INOUT);
  HWND input = Window("Bay 3: V-T1 Input");
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(OpenChannelCount(kSlot), 1);
  ::SendMessageA(main, WM_CLOSE, 0, 0);
  UiDriver::RunUntilIdle();
  EXPECT_FALSE(::IsWindow(input));
  EXPECT_FALSE(::IsWindow(main));
  EXPECT_EQ(OpenChannelCount(kSlot), 0);
}

// ---------------------------------------------------------------- the configuration dialog

constexpr char kConfigCaption[] = "Bay 3: V-T1 Configuration from EEPROM";

TEST_F(Framework, OkWithYesWritesTheImageByTheLibrarysWriteForm) {
  struct Case {
    const char* library;
    bool writesWord0;  // word 0 goes to the module
    bool copyPass;     // the words go to the driver's copy as well
  };
  const Case cases[] = {
      {"a_vt1", false, true},  // WriteEeprom
      {"a_vt2", true, true},   // WriteEepromAll
      {"a_vt3", true, false},  // WriteEepromDirect
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    StartKrt32(BenchWith(), c.library);
    HWND main = OpenSlot(kSlot);
    ASSERT_NE(main, nullptr);
    // The copy's word 0 differs from the module's: where it lands shows who writes word 0.
    ASSERT_EQ(WriteCopy(kSlot, 0, 0x0227), 0);
    Click(main, IDC_MAIN_CONFIG);
    HWND config = Window(kConfigCaption);
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(::GetWindow(config, GW_OWNER), main);
    EXPECT_EQ(UiDriver::CheckState(::GetDlgItem(config, IDC_CONFIG_RESET_INIT)), BST_UNCHECKED);
    Click(config, IDC_CONFIG_RESET_INIT);
    boxes.Answer(IDYES);
    Click(config, IDOK);
    std::vector<krt::testing::Box> shown = NewBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, kTransfer);
    EXPECT_EQ(shown[0].caption, "");
    EXPECT_EQ(shown[0].type & (MB_TYPEMASK | MB_ICONMASK), UINT(MB_YESNO | MB_ICONQUESTION));
    EXPECT_FALSE(::IsWindow(config));
    EXPECT_EQ(ModuleWord(kSlot, 1), 1);
    EXPECT_EQ(ModuleWord(kSlot, 0), c.writesWord0 ? 0x0227 : 0x0127);

    // With the module's EEPROM failing, only a copy pass still reaches the copy; the
    // driver's error is shown under the slot's caption.
    B().Inject({.call = "qv8_write_eeprom_direct", .code = QVX_ERR_EEPROM_PARAMETER, .count = -1});
    Click(main, IDC_MAIN_CONFIG);
    config = Window(kConfigCaption);
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(UiDriver::CheckState(::GetDlgItem(config, IDC_CONFIG_RESET_INIT)), BST_CHECKED);
    Click(config, IDC_CONFIG_RESET_INIT);
    boxes.Answer(IDYES);
    Click(config, IDOK);
    shown = NewBoxes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].caption, "Bay 3: Error V-T1");
    EXPECT_EQ(ModuleWord(kSlot, 1), 1);
    EXPECT_EQ(CopyWord(kSlot, 1), c.copyPass ? 0 : 1);
    B().ClearFaults();
    NextCase();
  }
}

TEST_F(Framework, NoWritesNothingAndCancelNeverAsks) {
  StartKrt32(BenchWith());
  HWND main = OpenSlot(kSlot);
  ASSERT_NE(main, nullptr);
  for (const char* how : {"No", "Cancel", "close"}) {
    SCOPED_TRACE(how);
    Click(main, IDC_MAIN_CONFIG);
    HWND config = Window(kConfigCaption);
    ASSERT_NE(config, nullptr);
    Click(config, IDC_CONFIG_RESET_INIT);
    if (std::string(how) == "No") {
      boxes.Answer(IDNO);
      Click(config, IDOK);
      EXPECT_EQ(NewBoxTexts(), std::vector<std::string>{kTransfer});
    } else if (std::string(how) == "Cancel") {
      Click(config, IDCANCEL);
    } else {
      ::SendMessageA(config, WM_CLOSE, 0, 0);
    }
    UiDriver::RunUntilIdle();
    EXPECT_FALSE(::IsWindow(config));
    EXPECT_TRUE(NewBoxes().empty());
    EXPECT_EQ(ModuleWord(kSlot, 1), 0);
    EXPECT_EQ(CopyWord(kSlot, 1), 0);
  }
}

TEST_F(Framework, ValueFilesLoadIntoTheDialogAndSaveWhatItShows) {
  StartKrt32(BenchWith());
  krt::testing::FileDialogResponder files;
  HWND main = OpenSlot(kSlot);
  ASSERT_NE(main, nullptr);
  const std::string values = w32::HostToWindows(home() + "/values");
  krt::testing::WriteHostFile(home() + "/values/notes.txt", "[0027]\r\nCount=32\r\n");
  std::string otherKey = "; KRT1 EEPROM values\r\n[0009]\r\nCount=32\r\n";
  for (int i = 0; i < 32; ++i) otherKey += "W" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "=0001\r\n";
  krt::testing::WriteHostFile(home() + "/values/v09.krt", otherKey);

  // Save: the dialog's values go to the file, not to the module.
  Click(main, IDC_MAIN_CONFIG);
  HWND config = Window(kConfigCaption);
  ASSERT_NE(config, nullptr);
  Click(config, IDC_CONFIG_RESET_INIT);
  files.Answer(values + "\\init.krt");
  Click(config, IDC_CONFIG_SAVE);
  EXPECT_EQ(UiDriver::Text(config), "Bay 3: V-T1 Configuration from " + values + "\\init.krt");
  files.Answer(values + "\\no such folder\\x.krt");
  Click(config, IDC_CONFIG_SAVE);
  EXPECT_EQ(NewBoxTexts(), std::vector<std::string>{"File error!"});
  Click(config, IDCANCEL);
  EXPECT_EQ(ModuleWord(kSlot, 1), 0);

  // Files that do not load leave image, controls and caption as they were.
  struct Bad {
    std::string file;
    std::string message;
  };
  const Bad bad[] = {
      {values + "\\missing.krt", "File could not be opened!"},
      {values + "\\notes.txt", "This file is not a correct configuration file!"},
      {values + "\\v09.krt", "This file is not a correct configuration file!"},  // another module's
  };
  Click(main, IDC_MAIN_CONFIG);
  config = Window(kConfigCaption);
  ASSERT_NE(config, nullptr);
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.file);
    files.Answer(b.file);
    Click(config, IDC_CONFIG_LOAD);
    EXPECT_EQ(NewBoxTexts(), std::vector<std::string>{b.message});
    EXPECT_EQ(UiDriver::Text(config), kConfigCaption);
    EXPECT_EQ(UiDriver::CheckState(::GetDlgItem(config, IDC_CONFIG_RESET_INIT)), BST_UNCHECKED);
  }
  // Loaded, then cancelled: the module stays as it was.
  files.Answer(values + "\\init.krt");
  Click(config, IDC_CONFIG_LOAD);
  EXPECT_EQ(UiDriver::Text(config), "Bay 3: V-T1 Configuration from " + values + "\\init.krt");
  EXPECT_EQ(UiDriver::CheckState(::GetDlgItem(config, IDC_CONFIG_RESET_INIT)), BST_CHECKED);
  Click(config, IDCANCEL);
  EXPECT_EQ(ModuleWord(kSlot, 1), 0);
  // Loaded, then OK with Yes: the loaded words go to the module.
  Click(main, IDC_MAIN_CONFIG);
  config = Window(kConfigCaption);
  ASSERT_NE(config, nullptr);
  files.Answer(values + "\\init.krt");
  Click(config, IDC_CONFIG_LOAD);
  boxes.Answer(IDYES);
  Click(config, IDOK);
  EXPECT_EQ(NewBoxTexts(), std::vector<std::string>{kTransfer});
  EXPECT_EQ(ModuleWord(kSlot, 1), 1);
}

TEST_F(Framework, TypeAndRevisionTexts) {
  struct Case {
    const char* word0;
    const char* revision;
  };
  const Case cases[] = {{"\"0x0027\"", ""}, {"\"0x0127\"", "A"}, {"\"0x0F27\"", "O"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word0);
    StartKrt32(BenchWith("", std::string(R"("eeprom": {"words": {"0": )") + c.word0 + "}}"));
    HWND main = OpenSlot(kSlot);
    ASSERT_NE(main, nullptr);
    Click(main, IDC_MAIN_CONFIG);
    HWND config = Window(kConfigCaption);
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(Item(config, IDC_CONFIG_TYPE), "39");
    EXPECT_EQ(Item(config, IDC_CONFIG_REVISION), c.revision);
    NextCase();
  }
}

TEST_F(Framework, ADriverErrorWhileTheEepromIsReadOpensNoChild) {
  StartKrt32(BenchWith());
  HWND main = OpenSlot(kSlot);
  ASSERT_NE(main, nullptr);
  for (int button : {IDC_MAIN_CONFIG, IDC_MAIN_INOUT}) {
    B().Inject({.call = "qv8_read_eeprom_copy", .code = QVX_ERR_EEPROM_PARAMETER, .count = 1});
    Click(main, button);
    std::vector<krt::testing::Box> shown = NewBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Bay 3: Error V-T1");
    EXPECT_EQ(Window(kConfigCaption), nullptr);
    EXPECT_EQ(Window("Bay 3: V-T1 Input"), nullptr);
  }
}

// ---------------------------------------------------------------- the input dialog

constexpr char kInputCaption[] = "Bay 3: V-T1 Input";
constexpr int kValue = kFirstModuleControl;

TEST_F(Framework, InputsAreReadOnceOrEveryPeriodAfterTheLastReading) {
  StartKrt32(BenchWith());
  HWND main = OpenSlot(kSlot);
  ASSERT_NE(main, nullptr);
  Click(main, IDC_MAIN_INOUT);
  HWND input = Window(kInputCaption);
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(OpenChannelCount(kSlot), 1);
  Click(input, IDC_IO_READ);
  EXPECT_EQ(Item(input, kValue), "512");  // 2.5 V of 10 V in 2048 counts

  Click(input, IDC_IO_AUTO);
  EXPECT_FALSE(Enabled(input, IDC_IO_READ));
  SetSignal(kSlot, 0, 5000000);
  clock.Advance(499);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Item(input, kValue), "512");
  clock.Advance(1);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Item(input, kValue), "1024");
  SetSignal(kSlot, 0, 1250000);
  clock.Advance(500);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Item(input, kValue), "256");

  Click(input, IDC_IO_AUTO);
  EXPECT_TRUE(Enabled(input, IDC_IO_READ));
  SetSignal(kSlot, 0, 2500000);
  clock.Advance(2000);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Item(input, kValue), "256");

  // Its teardown closes the channels it opened.
  Click(input, IDC_IO_EXIT);
  EXPECT_FALSE(::IsWindow(input));
  EXPECT_EQ(OpenChannelCount(kSlot), 0);
  EXPECT_TRUE(NewBoxes().empty());
}

TEST_F(Framework, ADriverErrorInAReadClosesTheInputDialog) {
  StartKrt32(BenchWith());
  HWND main = OpenSlot(kSlot);
  ASSERT_NE(main, nullptr);
  for (bool automatic : {false, true}) {
    SCOPED_TRACE(automatic ? "automatic" : "once");
    Click(main, IDC_MAIN_INOUT);
    HWND input = Window(kInputCaption);
    ASSERT_NE(input, nullptr);
    B().Inject({.call = "mdd8_read_channel_short", .code = QVX_ERR_CHANNEL_SERVICE, .count = 1});
    if (automatic) {
      Click(input, IDC_IO_AUTO);
      clock.Advance(500);
    } else {
      Click(input, IDC_IO_READ);
    }
    UiDriver::RunUntilIdle();
    std::vector<krt::testing::Box> shown = NewBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Bay 3: Error V-T1");
    EXPECT_FALSE(::IsWindow(input));
    EXPECT_EQ(OpenChannelCount(kSlot), 0);
    // No reading is left behind.
    clock.Advance(1000);
    UiDriver::RunUntilIdle();
    EXPECT_TRUE(NewBoxes().empty());
  }
}

// ---------------------------------------------------------------- the filter and help

TEST_F(Framework, TheDialogsKeysWorkInKrt32sOwnLoop) {
  StartKrt32(BenchWith());
  HWND main = OpenSlot(kSlot);
  ASSERT_NE(main, nullptr);
  Click(main, IDC_MAIN_INOUT);
  HWND input = Window(kInputCaption);
  ASSERT_NE(input, nullptr);
  // Escape ends the input dialog, then the main dialog, as Exit does; each key goes through
  // KRT32's message loop (the frame's pre-translation and the plug-ins' filters).
  // KRT32 chains a library's filter when it loads the library; one that an earlier test
  // loaded into this process is chained here as that first load did.
  auto filter = reinterpret_cast<PluginFilterProc>(::GetProcAddress(::GetModuleHandleA("a_vt1"), "a_vt1_filter_msg"));
  ASSERT_NE(filter, nullptr);
  bool inChain = false;
  for (INT_PTR i = 0; i < Frame().filterChain.GetSize(); ++i) inChain = inChain || Frame().filterChain[i] == filter;
  if (!inChain) Frame().filterChain.Add(filter);
  for (HWND dialog : {input, main}) {
    HWND focus = ::GetDlgItem(dialog, dialog == input ? IDC_IO_EXIT : IDC_MAIN_EXIT);
    ::PostMessageA(focus, WM_KEYDOWN, VK_ESCAPE, 0);
    ASSERT_TRUE(App().PumpMessage());
    UiDriver::RunUntilIdle();
    EXPECT_FALSE(::IsWindow(dialog));
  }
  EXPECT_EQ(OpenChannelCount(kSlot), 0);
}

TEST_F(Framework, HelpOpensTheLibrarysTopic) {
  StartKrt32(BenchWith());
  HWND main = OpenSlot(kSlot);
  ASSERT_NE(main, nullptr);
  NewBoxTexts();
  ::SendMessageA(main, WM_COMMAND, ID_HELP, 0);
  // The stand-in's topic has no page in the installation: KRT1 says so.
  const std::vector<std::string> said = NewBoxTexts();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].rfind("Help topic not found:\r\n", 0), 0u) << said[0];
  EXPECT_NE(said[0].find("\\help\\krt32_help_vt.htm"), std::string::npos) << said[0];
}

}  // namespace

// ---------------------------------------------------------------- the output calibration

// A module with one output: no choice of the output, its channel opened by the first
// page's Next and closed when that page is entered again; the factors emptied on a failure.
TEST_F(Framework, AnOutputCalibrationWithoutAChoiceOpensAout0OnTheFirstNext) {
  StartKrt32(BenchWith());
  HWND main = OpenSlot(kSlot);
  ASSERT_NE(main, nullptr);
  Click(main, IDC_MAIN_CONFIG);
  HWND config = Window("Bay 3: V-T1 Configuration from EEPROM");
  ASSERT_NE(config, nullptr);
  auto step = [](int n) { return "V-T1 Calibration - Step " + std::to_string(n) + " of 6"; };
  auto value = [&](HWND sheet, const std::string& typed) {
    ui.TypeInto(UiDriver::Control(Page(sheet), kFirstModuleControl + 3), typed);
    UiDriver::RunUntilIdle();
    Next(sheet);
  };
  auto text = [&](HWND sheet) { return Item(Page(sheet), kFirstModuleControl + 1); };
  auto factors = [&](HWND sheet) { return Item(Page(sheet), kFirstModuleControl + 2); };
  RunWizard(config, IDC_CONFIG_CALIBRATION, step(1), [&](HWND sheet) {
    EXPECT_EQ(text(sheet), "To calibrate the V-T1 ...");
    EXPECT_TRUE(On(sheet, ID_WIZNEXT));
    EXPECT_FALSE(On(sheet, ID_WIZBACK));
    EXPECT_EQ(OpenChannelCount(kSlot), 0);
    Next(sheet);
    EXPECT_EQ(UiDriver::Text(sheet), step(2));
    EXPECT_EQ(OpenChannelCount(kSlot), 1);
    EXPECT_EQ(text(sheet), "Reference 1 for AOUT-0.");
    EXPECT_EQ(factors(sheet), "V (-10 ... 10 V)");
    Back(sheet);
    EXPECT_EQ(OpenChannelCount(kSlot), 0);
    Next(sheet);
    EXPECT_EQ(OpenChannelCount(kSlot), 1);
    value(sheet, "-5");
    value(sheet, "-5.05");
    value(sheet, "5");
    value(sheet, "4.98");
    EXPECT_EQ(text(sheet), "Success");
    EXPECT_EQ(factors(sheet), "Gain: -12\nOffset: 7");
    Back(sheet);
    Back(sheet);
    value(sheet, "-5");  // the same reference twice
    value(sheet, "4.98");
    EXPECT_EQ(text(sheet), "Out of range");
    EXPECT_EQ(factors(sheet), "");
    EXPECT_FALSE(On(sheet, ID_WIZFINISH));
    Back(sheet);
    Back(sheet);
    value(sheet, "5");
    value(sheet, "4.98");
    Click(sheet, ID_WIZFINISH);
  });
  EXPECT_EQ(ModuleWord(kSlot, 20), 0xF407);  // gain -12, offset 7
  EXPECT_EQ(OpenChannelCount(kSlot), 0);
}
