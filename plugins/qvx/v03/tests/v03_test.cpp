// A_V03, the digital I/O module's plug-in, opened by KRT32's plug-in host for a V-03 on a
// bench QVX-8: the entry and the driver's installation, the main dialog, the configuration
// dialog over the module's EEPROM and value files, and the input/output dialog working the
// module's 40 lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/record.h"
#include "qvx_plugin_test.h"
#include "shell_resource.h"
#include "testing/home.h"
#include "testing/ui_driver.h"
#include "v03_ids.h"
#include "v03_image.h"
#include "win32/module.h"
#include "win32/path.h"

// QVXW32 after windows.h, whose definitions it shares.
#include "qvxw32.h"

namespace {

using krt::testing::UiDriver;
using namespace v03;

// The signatures of two exports the tests fetch by name: the plug-in's start entry, which returns
// its window, and KRT1's check for a pending board error.
typedef HWND(WINAPI* StartProc)(WORD, int, const char*, int, int);
typedef WORD(WINAPI* EndAccessProc)(WORD, const char*);

// Lets a test open a channel without the plug-in, as another program would.
const w32::LazyProc<decltype(::mdd8_open_channel)> OpenChannel("qvxw32.dll", "mdd8_open_channel");

constexpr int kSlot = 3;
// 0x420 is 1056, the program number in the plug-in's constants.
constexpr WORD kProgram = 0x420;
const std::string kAppTitle = "Quorva KRT32 (A_V03.DLL)";
const std::string kErrorCaption = "Tile-Bay 3: Error V-03";
const std::string kAssistant = "Tile-Bay 3: V-03 Assistant";
const std::string kConfigCaption = "Tile-Bay 3: V-03 Configuration from EEPROM";
const std::string kIoCaption = "Tile-Bay 3: V-03 Input/Output";
const std::string kAnotherProgram =
    "Module Device Driver could not be installed!\r\nAnother program is already installed at this task-number!";
const std::string kNotInstalled = "MDD could not be installed!";
const std::string kOpenChannels = "There are opened MDD channels!\r\nPlease close all opened channels.";
const std::string kCloseWindows = "Please close windows before Reset MDD.";
const std::string kTransfer = "Do you want to transfer this configuration into module EEPROM?";
const std::string kDescription =
    "- 40 digital inputs/outputs\r\n- Group of 8 can be set as inputs or outputs\r\n- 4 additional interrupt "
    "inputs\r\n- 2 clock or timer outputs respectively\r\n- State of output pins can be read back";

// The dialogs' ids of DIO-n, from the tables of the dialogs' layout.
int CfgBit(int n) {
  // Written out apart from ConfigBitId, so that a mistake in that formula shows up as a failure.
  // The ninth entry is DIO-8 at 1085; from DIO-9 on the ids are regular, starting at 1092.
  static const int kFirstNine[] = {1083, 1084, 1086, 1087, 1088, 1089, 1090, 1091, 1085};
  return n < 9 ? kFirstNine[n] : 1083 + n;
}
int OutBit(int n) { return n == 2 ? 1039 : n < 2 ? 1000 + n : 999 + n; }
int InId(int n) {
  // One first id per group of eight. The ids jump after the third group, from 1070 for DIO-23 to
  // 1079 for DIO-24, because other controls use numbers in between.
  static const int kGroupFirst[] = {1047, 1055, 1063, 1079, 1087};
  return kGroupFirst[n / 8] + n % 8;
}

// A QVX-8 with a V-03 (revision A) in slot 3 and in slot 4; `words` sets slot 3's EEPROM
// words ("2": "0x0021", ...), `tasks` what runs on the board before.
std::string BenchWith(const std::string& words = "", const std::string& tasks = "",
                      const std::string& digitalIn = "0x0000000000") {
  // The three arguments are pasted into the JSON as they are, so `words` and `tasks` must be valid
  // members or elements, and an empty string leaves an empty object or list.
  return R"({"boards": [{"board": 0, "kind": "QVX-8", "qvx": {"tasks": [)" + tasks + R"(]}, "modules": [
    {"slot": 3, "kind": "V-03", "version": 1, "digitalIn": ")" + digitalIn + R"(", "eeprom": {"words": {)" + words +
         R"(}}},
    {"slot": 4, "kind": "V-03", "version": 1}]}]})";
}

class V03 : public QvxPluginTest {
 protected:
  void SetUp() override {
    QvxPluginTest::SetUp();
    // A box for which a test has queued no answer is closed with OK, so an unexpected one does not
    // stop the run and can still be found through NewBoxes.
    boxes.SetFallback([](const krt::testing::Box&) { return IDOK; });
  }

  // KRT32 on the bench with its QVX-8 started; slots go to A_V03 through module.txt.
  void StartKrt32(const std::string& json) { StartBoard0(json); }

  // A double-click on the slot's node in the tree; the window the host then lists, or null.
  HWND OpenSlot(int slot) {
    CMainFrame& f = Frame();
    // The windows are noted before the double-click so that a new one can be told apart. When the
    // slot's window is already open nothing new is listed and the result is null.
    const std::vector<HWND> before = PluginWindows();
    // "Slot 3: V-03 (Rev. A)", with the module's revision.
    const std::string prefix = "Slot " + std::to_string(slot) + ": V-03";
    // The match leaves out the revision, since it comes from the EEPROM: a test that sets word 0
    // to 0xE203 gets a Rev. B node.
    std::string text;
    for (const auto& item : UiDriver::TreeItems(f.m_wndTree.m_hWnd))
      if (item.text.rfind(prefix, 0) == 0) text = item.text;
    EXPECT_TRUE(ui.DoubleClickTreeItem(f.m_wndTree.m_hWnd, text)) << prefix;
    UiDriver::RunUntilIdle();
    return NewPluginWindow(before);
  }
  static StartProc Entry() {
    // GetModuleHandle finds a library only when it is already loaded, so a test opens a slot
    // before it asks for the entry.
    return reinterpret_cast<StartProc>(::GetProcAddress(::GetModuleHandleA("A_V03"), "a_v03_start"));
  }
  // The folder goes to the entry with a trailing backslash. Frame() is not const, hence the cast.
  std::string Folder() const { return CString(const_cast<V03*>(this)->Frame().driverFolder + "\\").GetString(); }

  static bool Checked(HWND dialog, int id) { return UiDriver::CheckState(::GetDlgItem(dialog, id)) == BST_CHECKED; }
  // The main dialog of slot 3 and one of its children, opened by their buttons.
  HWND OpenMain() {
    HWND main = OpenSlot(kSlot);
    EXPECT_NE(main, nullptr);
    return main;
  }
  HWND OpenChild(HWND main, int button, const std::string& caption) {
    // Passes a failed OpenMain on as null, so calls can be nested and the test stops at its own
    // ASSERT.
    if (!main) return nullptr;
    Click(main, button);
    // The child is found by its full caption, so opening it also checks the title with its slot
    // number.
    HWND child = Window(caption);
    EXPECT_NE(child, nullptr) << caption;
    return child;
  }

  // The bench's state of board `board`'s slot 3 module and task.
  WORD Program(int task, int board = 0) {
    // A task without a program gives 0, which stands for "nothing installed" in the expectations.
    return B().View(uint16_t(board), [&](const bench::Board* b) -> WORD {
      auto it = b->qvx.tasks.find(uint16_t(task));
      return it == b->qvx.tasks.end() ? 0 : it->second.program;
    });
  }
  std::vector<WORD> ModuleWords(int slot = kSlot) {
    return B().View(0, [&](const bench::Board* b) {
      std::vector<WORD> words;
      // Reads the bench module's EEPROM itself and not the plug-in's image, so the words show what
      // was really written.
      for (uint32_t w = 0; w < 32; ++w) words.push_back(b->ModuleAt(uint16_t(slot), 0)->eeprom.Word(w));
      return words;
    });
  }
  bench::Module Module() {
    // Returns a copy. It does not follow later clicks, so a test has to fetch it again after each
    // action.
    return B().View(0, [&](const bench::Board* b) { return *b->ModuleAt(kSlot, 0); });
  }
  // -1 when the control register was never written.
  int64_t Control(uint16_t index) {
    bench::Module m = Module();
    // The wider signed type keeps -1 apart from a register that was written with 0.
    return m.controls.count(index) ? int64_t(m.controls.at(index)) : -1;
  }
  void ApplyInputs(uint64_t levels) {
    B().Change(0, [&](bench::Board& b) {
      b.ModuleAt(kSlot, 0)->digitalIn = levels;
      return bench::Code(0);
    });
  }
  // The 40 input indicators as "0"/"1" characters, DIO-0 first.
  static std::string Inputs(HWND io) {
    std::string levels;
    // Joins the indicators' texts without separators. An indicator showing anything but one digit
    // makes the string longer or shorter than 40 and fails the comparison.
    for (int n = 0; n < kLines; ++n) levels += Item(io, InId(n));
    return levels;
  }
  static std::string Levels(uint64_t bits) {
    std::string levels;
    // Bit n becomes character n, so the lowest bit comes first: 0x04 gives "001" followed by 37
    // zeros. This is the order Inputs uses.
    for (int n = 0; n < kLines; ++n) levels += (bits >> n) & 1 ? '1' : '0';
    return levels;
  }
  void OpenChannelElsewhere(int task) {
    const WORD set[6] = {0x103, 1, 1, 0, 1, 1};
    ASSERT_NE(OpenChannel(WORD(task), sizeof set, set), 0u);
  }
  std::string DriverFolder(const std::string& name, bool withFile) {
    const std::string host = home() + "/" + name;
    if (withFile) krt::testing::WriteHostFile(host + "/QV8D0300.LIB", std::string(400, 'v'));
    else krt::testing::WriteHostFile(host + "/readme.txt", "no drivers here");
    return w32::HostToWindows(host);
  }

};

// ---------------------------------------------------------------- the default bench

TEST_F(V03, TheDefaultBenchsV03OpensItsAssistantAndTakesItsKeysInKrt32sLoop) {
  ASSERT_TRUE(Start());  // the installation's default bench
  CMainFrame& f = Frame();
  HWND list = ::GetDlgItem(f.m_wndDlgBar2.m_hWnd, IDC_BOARD_LIST);
  std::vector<std::string> boards = UiDriver::Items(list);
  auto board1 = std::find_if(boards.begin(), boards.end(), [](const std::string& s) { return s.rfind("Board 1:", 0) == 0; });
  ASSERT_NE(board1, boards.end());
  ::SendMessageA(list, CB_SETCURSEL, WPARAM(board1 - boards.begin()), 0);
  // CB_SETCURSEL sends no notification by itself, so the selection change has to be sent to the
  // frame by hand.
  f.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BOARD_LIST, CBN_SELCHANGE), LPARAM(list));
  ASSERT_EQ(f.currentBoard, 1);
  UiDriver::RunUntilIdle();
  MarkBoxes();

  HWND main = OpenSlot(kSlot);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(UiDriver::Text(main), kAssistant);
  EXPECT_EQ(Item(main, IDC_MAIN_MODEL), "V-03");
  EXPECT_EQ(Item(main, IDC_MAIN_DESCRIPTION), kDescription);
  HFONT model = reinterpret_cast<HFONT>(::SendMessageA(::GetDlgItem(main, IDC_MAIN_MODEL), WM_GETFONT, 0, 0));
  LOGFONTA font{};
  ASSERT_NE(model, nullptr);
  ASSERT_NE(::GetObjectA(model, sizeof font, &font), 0);
  EXPECT_STREQ(font.lfFaceName, "Arial");
  EXPECT_NE(::SendMessageA(::GetDlgItem(main, IDC_MAIN_PICTURE), STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
  // The driver runs on board 1 under the task with the slot's number.
  EXPECT_EQ(Program(kSlot, 1), kProgram);
  EXPECT_TRUE(NewBoxes().empty());

  // A second double-click brings the same window to the front.
  ::SetForegroundWindow(f.m_hWnd);
  // Null means that no further window was listed; the next two checks show that the first one came
  // to the front and is still the only one.
  EXPECT_EQ(OpenSlot(kSlot), nullptr);
  EXPECT_EQ(::GetForegroundWindow(), main);
  EXPECT_EQ(f.pluginWindows.GetSize(), 1);

  // Tab moves the focus in the plug-in's dialog through KRT32's own loop and the plug-in's
  // filter (chained at the library's first load; chained here when an earlier test of
  // this process loaded it).
  auto filter = reinterpret_cast<PluginFilterProc>(::GetProcAddress(::GetModuleHandleA("A_V03"), "a_v03_filter_msg"));
  ASSERT_NE(filter, nullptr);
  bool inChain = false;
  // The chain is searched first so that the filter does not end up in it twice.
  for (INT_PTR i = 0; i < f.filterChain.GetSize(); ++i) inChain = inChain || f.filterChain[i] == filter;
  if (!inChain) f.filterChain.Add(filter);
  HWND config = ::GetDlgItem(main, IDC_MAIN_CONFIGURATION);
  UiDriver::Foreground(main);
  ::SetFocus(config);
  ::PostMessageA(config, WM_KEYDOWN, VK_TAB, 0);
  // The key was posted and not sent, because a sent message goes straight to the window procedure
  // and would pass by the message loop and its filters.
  ASSERT_TRUE(App().PumpMessage());
  UiDriver::RunUntilIdle();
  // Tab went from the Configuration button to the next one, so the dialog handled the key.
  EXPECT_EQ(::GetFocus(), ::GetDlgItem(main, IDC_MAIN_INOUT));
}

TEST_F(V03, HelpOpensTheV03Topic) {
  StartKrt32(BenchWith());
  HWND main = OpenMain();
  ASSERT_NE(main, nullptr);
  // The capture must start before the command, since the test recognises the opened page by what
  // is written to stderr.
  testing::internal::CaptureStderr();
  ::SendMessageA(main, WM_COMMAND, ID_HELP, 0);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("/help/krt32_help_v03.htm"), std::string::npos) << said;
  EXPECT_EQ(said.find("not found"), std::string::npos) << said;  // the page is installed
}

// ---------------------------------------------------------------- the entry

TEST_F(V03, EntryRefusesSlotsAbove10AndIgnoresTheHighBits) {
  StartKrt32(BenchWith());
  HWND main = OpenMain();
  ASSERT_NE(main, nullptr);
  StartProc start = Entry();
  ASSERT_NE(start, nullptr);
  const std::string folder = Folder();
  // The last value is 11 with a higher bit set: only the low 16 bits count, and 11 is still too
  // high.
  for (int slot : {11, 12, 0xFFFF, 0x10000 | 11}) EXPECT_EQ(start(8, slot, folder.c_str(), 0, 0), nullptr) << slot;
  // 0x70003 is slot 3 once the high bits are dropped. Its window is open, so the entry returns
  // that one and makes no second.
  EXPECT_EQ(start(8, 0x70000 | kSlot, folder.c_str(), 0, 0), main);
  // Slot 4 has no window yet, so the same call opens one and installs the driver under task 4.
  HWND four = start(8, 0x50000 | 4, folder.c_str(), 0, 0);
  ASSERT_NE(four, nullptr);
  EXPECT_EQ(UiDriver::Text(four), "Tile-Bay 4: V-03 Assistant");
  EXPECT_EQ(Program(4), kProgram);
  EXPECT_TRUE(NewBoxes().empty());
}

TEST_F(V03, InstallationOfTheModuleDriver) {
  // Each case sets what runs under task 3 and whether the driver file exists, then states whether
  // a window opens, which program is left and which boxes appear.
  struct Case {
    const char* name;
    std::string tasks;
    bool withFile;
    bool opens;
    WORD programAfter;
    std::vector<std::string> boxes;
  };
  const Case cases[] = {
      {"free task", "", true, true, kProgram, {}},
      {"task holds 1056", R"({"task": 3, "program": 1056})", true, true, kProgram, {}},
      {"task holds another program", R"({"task": 3, "program": 1068})", true, false, 1068, {kAnotherProgram}},
      {"no program file", "", false, false, 0, {kNotInstalled}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartKrt32(BenchWith("", c.tasks));
    // The folder has to be set before the slot is opened, because opening it is what installs the
    // driver.
    Frame().driverFolder = DriverFolder("drivers", c.withFile).c_str();
    // Where no transfer may happen, one would fail (and show a box).
    if (!c.tasks.empty())
      B().Inject({.call = "qv8_transfer_and_install", .code = QVX_ERR_NO_BOARD_MEMORY, .count = -1});
    HWND main = OpenSlot(kSlot);
    EXPECT_EQ(main != nullptr, c.opens);
    // A task held by another program must keep it: in the third case 1068 is still there
    // afterwards.
    EXPECT_EQ(Program(kSlot), c.programAfter);
    std::vector<krt::testing::Box> shown = NewBoxes();
    // ASSERT and not EXPECT, because the loop below indexes both lists by the same count.
    ASSERT_EQ(shown.size(), c.boxes.size());
    for (size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(shown[i].text, c.boxes[i]);
      EXPECT_EQ(shown[i].caption, kErrorCaption);
      EXPECT_EQ(shown[i].type & MB_ICONMASK, UINT(MB_ICONSTOP));
    }
    if (!c.opens) {
      // The failed transfer leaves no error pending for the next plug-in's check.
      auto endAccess = reinterpret_cast<EndAccessProc>(::GetProcAddress(::LoadLibraryA("krt1"), "Qv8EndAccess"));
      ASSERT_NE(endAccess, nullptr);
      EXPECT_EQ(endAccess(4, "Tile-Bay 4: Error V-03"), 0);
      EXPECT_TRUE(NewBoxes().empty());
    }
    NextCase();
  }
}

// ---------------------------------------------------------------- the main dialog

TEST_F(V03, OpenChannelsDisableBothButtonsUntilAResetMddSucceeds) {
  StartKrt32(BenchWith());
  HWND main = OpenMain();
  ASSERT_NE(main, nullptr);
  // The check for open channels is made when the main dialog opens, so the dialog is closed here
  // and opened again once the other channel exists.
  Click(main, IDOK);  // Exit
  EXPECT_FALSE(::IsWindow(main));
  OpenChannelElsewhere(kSlot);
  main = OpenMain();
  ASSERT_NE(main, nullptr);
  std::vector<krt::testing::Box> shown = NewBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, kOpenChannels);
  EXPECT_EQ(shown[0].caption, kAppTitle);
  EXPECT_EQ(shown[0].type & MB_ICONMASK, UINT(MB_ICONEXCLAMATION));
  // The dialog still opens despite the warning, but neither of its child dialogs can be reached.
  EXPECT_FALSE(Enabled(main, IDC_MAIN_CONFIGURATION));
  EXPECT_FALSE(Enabled(main, IDC_MAIN_INOUT));

  // A reset that the board refuses leaves them disabled; one that succeeds enables them.
  B().Inject({.call = "mdd8_reset_driver", .code = QVX_ERR_MDD_NOT_INSTALLED, .count = 1});
  Click(main, IDC_MAIN_RESET_MDD);
  shown = NewBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, kErrorCaption);
  EXPECT_FALSE(Enabled(main, IDC_MAIN_CONFIGURATION));
  EXPECT_FALSE(Enabled(main, IDC_MAIN_INOUT));
  // The refused reset has not closed the other channel, so the buttons stay disabled for a reason.
  EXPECT_EQ(OpenChannelCount(kSlot), 1);
  Click(main, IDC_MAIN_RESET_MDD);
  EXPECT_EQ(OpenChannelCount(kSlot), 0);
  EXPECT_TRUE(Enabled(main, IDC_MAIN_CONFIGURATION));
  EXPECT_TRUE(Enabled(main, IDC_MAIN_INOUT));
  EXPECT_TRUE(NewBoxes().empty());
  // OpenChild itself expects the window, which proves that the enabled button works again.
  OpenChild(main, IDC_MAIN_CONFIGURATION, kConfigCaption);
}

TEST_F(V03, WhileADialogIsOpenTheButtonsDoNothingAndResetMddIsRefused) {
  StartKrt32(BenchWith());
  HWND main = OpenMain();
  ASSERT_NE(main, nullptr);
  struct Case {
    int open;
    std::string caption;
    int other;
    std::string otherCaption;
  };
  // Each dialog takes its turn as the open one, with the other as the one that must not appear.
  const Case cases[] = {
      {IDC_MAIN_CONFIGURATION, kConfigCaption, IDC_MAIN_INOUT, kIoCaption},
      {IDC_MAIN_INOUT, kIoCaption, IDC_MAIN_CONFIGURATION, kConfigCaption},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    HWND child = OpenChild(main, c.open, c.caption);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(::GetWindow(child, GW_OWNER), main);
    // The count before the refused reset, 84 with the input/output dialog open; it must be the
    // same afterwards, or the open dialog would be left with dead handles.
    const WORD channels = OpenChannelCount(kSlot);
    // Both buttons are tried: the one for the other dialog and the one for the dialog already
    // open.
    Click(main, c.other);
    Click(main, c.open);
    EXPECT_EQ(Window(c.otherCaption), nullptr);
    Click(main, IDC_MAIN_RESET_MDD);
    std::vector<krt::testing::Box> shown = NewBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, kCloseWindows);
    EXPECT_EQ(shown[0].caption, kAppTitle);
    EXPECT_EQ(OpenChannelCount(kSlot), channels);
    ::SendMessageA(child, WM_CLOSE, 0, 0);
    UiDriver::RunUntilIdle();
    // The child must be gone before the next round, because the main dialog is shared and its
    // buttons do nothing while a child is open.
    EXPECT_FALSE(::IsWindow(child));
  }
}

TEST_F(V03, ExitWithInputOutputOpenResetsTheMddFirst) {
  StartKrt32(BenchWith());
  HWND main = OpenMain();
  HWND io = OpenChild(main, IDC_MAIN_INOUT, kIoCaption);
  ASSERT_NE(io, nullptr);
  // Three controls, the software trigger and two channels for each of the 40 lines: 3 + 1 + 80.
  EXPECT_EQ(OpenChannelCount(kSlot), 84);
  // Exit is clicked on the main dialog while its child is still open, so it has to close the child
  // and release the channels as well.
  Click(main, IDOK);
  EXPECT_FALSE(::IsWindow(io));
  EXPECT_FALSE(::IsWindow(main));
  EXPECT_EQ(OpenChannelCount(kSlot), 0);
  EXPECT_TRUE(NewBoxes().empty());
  // The slot opens afresh.
  EXPECT_NE(OpenMain(), nullptr);
}

// ---------------------------------------------------------------- the configuration dialog

// The configuration dialog's controls, as a line of text.
struct ConfigView {
  std::string type, revision;
  bool resetInit;
  std::string trigger;
  std::string groups;      // "10100": groups 0 to 4 checked
  std::string interrupts;  // INT-0 to INT-3 checked
  std::string levels;      // DIO-0 to DIO-39 captions
  // Lets one EXPECT_EQ compare the whole dialog with a case's expectation.
  bool operator==(const ConfigView&) const = default;
};
// GoogleTest prints values through this operator, so a failed comparison shows both views as
// readable text.
std::ostream& operator<<(std::ostream& o, const ConfigView& v) {
  return o << "type " << v.type << " rev '" << v.revision << "' init " << v.resetInit << " trigger '" << v.trigger
           << "' groups " << v.groups << " ints " << v.interrupts << " levels " << v.levels;
}

ConfigView ViewConfig(HWND config) {
  ConfigView v;
  v.type = UiDriver::Text(::GetDlgItem(config, IDC_CFG_TYPE));
  v.revision = UiDriver::Text(::GetDlgItem(config, IDC_CFG_REVISION));
  v.resetInit = UiDriver::CheckState(::GetDlgItem(config, IDC_CFG_RESET_INIT)) == BST_CHECKED;
  HWND trigger = ::GetDlgItem(config, IDC_CFG_TRIGGER);
  const int at = UiDriver::CurrentItem(trigger);
  // Without a selection the index is -1 and must not reach the list, so the view shows an empty
  // string.
  v.trigger = at < 0 ? "" : UiDriver::Items(trigger)[size_t(at)];
  for (int g = 0; g < kGroups; ++g)
    v.groups += UiDriver::CheckState(::GetDlgItem(config, IDC_CFG_GROUP0 + g)) == BST_CHECKED ? '1' : '0';
  for (int k = 0; k < kInterrupts; ++k)
    v.interrupts += UiDriver::CheckState(::GetDlgItem(config, IDC_CFG_INT0 + k)) == BST_CHECKED ? '1' : '0';
  for (int n = 0; n < kLines; ++n) {
    // Uses CfgBit, the test's own table, so a level shown on the wrong button appears at the wrong
    // place in the string.
    HWND bit = ::GetDlgItem(config, CfgBit(n));
    const std::string caption = UiDriver::Text(bit);
    // A bit button's caption is its check state.
    EXPECT_EQ(caption, UiDriver::CheckState(bit) == BST_CHECKED ? "1" : "0") << "DIO-" << n;
    v.levels += caption;
  }
  return v;
}

std::string LevelsWith(std::initializer_list<int> lines) {
  // Starts with all 40 lines low, so a case has to name only the high ones.
  std::string levels(kLines, '0');
  for (int n : lines) levels[size_t(n)] = '1';
  return levels;
}

TEST_F(V03, ConfigurationShowsTheEepromAndOkWithYesWritesItDirectly) {
  struct Case {
    const char* name;
    std::string words;
    ConfigView shown;
    std::vector<WORD> written;  // words 0 to 5 after OK with Yes (6 to 31 are 0)
  };
  // In the third case, 0x1925 has bits 0 and 2 (groups 0 and 2), 5 (external), 8 and 11 (INT-3 and
  // INT-0 off) and 12 (positive edge). Encoding adds 0x4000, which gives 0x5925. In the fourth,
  // 0x0630 has bits 4, 5, 9 and 10: group 4, external, INT-2 and INT-1 off.
  const Case cases[] = {
      {"all lines inputs",
       "",
       {"3", "A", false, "intern", "00000", "1111", LevelsWith({})},
       {0x2103, 0x0000, 0x4000, 0, 0, 0}},
      {"stray bits in unused fields and words",
       R"("0": "0xE203", "1": "0xFFFE", "2": "0xE0C0", "5": "0xFF00", "6": "0xFFFF", "31": "0x1234")",
       {"3", "B", false, "intern", "00000", "1111", LevelsWith({})},
       {0x2203, 0x0000, 0x4000, 0, 0, 0}},
      {"groups, external positive trigger, INT-0 and INT-3 off, levels",
       R"("1": "0x0001", "2": "0x1925", "3": "0x0101", "4": "0x8000", "5": "0x0080")",
       {"3", "A", true, "extern positive", "10100", "0110", LevelsWith({0, 8, 31, 39})},
       {0x2103, 0x0001, 0x5925, 0x0101, 0x8000, 0x0080}},
      {"external negative trigger, INT-1 and INT-2 off",
       R"("2": "0x0630")",
       {"3", "A", false, "extern negative", "00001", "1001", LevelsWith({})},
       {0x2103, 0x0000, 0x4630, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartKrt32(BenchWith(c.words));
    HWND main = OpenMain();
    HWND config = OpenChild(main, IDC_MAIN_CONFIGURATION, kConfigCaption);
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(::GetWindow(config, GW_OWNER), main);
    EXPECT_EQ(ViewConfig(config), c.shown);
    // DIO-8's button sits at 1085, between DIO-1's and DIO-2's.
    EXPECT_EQ(Item(config, 1085), c.shown.levels.substr(8, 1));

    // The words go to the module's EEPROM only, never through the driver's copy.
    B().Inject({.call = "qv8_write_eeprom_copy", .code = QVX_ERR_EEPROM_PARAMETER, .count = -1});
    // The answer is queued before the click, because the question appears and is answered while
    // the click is being handled.
    boxes.Answer(IDYES);
    Click(config, IDOK);
    std::vector<krt::testing::Box> shown = NewBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, kTransfer);
    EXPECT_EQ(shown[0].caption, "");
    EXPECT_EQ(shown[0].type & (MB_TYPEMASK | MB_ICONMASK), UINT(MB_YESNO | MB_ICONQUESTION));
    EXPECT_FALSE(::IsWindow(config));
    std::vector<WORD> expected = c.written;
    // Words 6 to 31 are compared with 0, so the second case also proves that 0xFFFF in word 6 and
    // 0x1234 in word 31 are cleared.
    expected.resize(32, 0);
    EXPECT_EQ(ModuleWords(), expected);
    NextCase();
  }
}

TEST_F(V03, ChangedControlsReachTheEepromOnlyThroughOkWithYes) {
  StartKrt32(BenchWith(R"("2": "0x1020")"));  // external trigger, positive edge
  HWND main = OpenMain();
  // The module's words as they were at the start. Every way out of the dialog without a Yes must
  // leave exactly these.
  const std::vector<WORD> before = ModuleWords();
  // OK with No, Cancel and the close box write nothing.
  for (const char* how : {"No", "Cancel", "close"}) {
    SCOPED_TRACE(how);
    HWND config = OpenChild(main, IDC_MAIN_CONFIGURATION, kConfigCaption);
    ASSERT_NE(config, nullptr);
    // A group and a level are changed in each round, so that a write by mistake would show in
    // words 2 and 3.
    Click(config, IDC_CFG_GROUP0 + 1);
    Click(config, CfgBit(5));
    if (std::string(how) == "No") {
      boxes.Answer(IDNO);
      Click(config, IDOK);
      EXPECT_EQ(NewBoxTexts(), std::vector<std::string>{kTransfer});
    } else if (std::string(how) == "Cancel") {
      Click(config, IDCANCEL);
    } else {
      ::SendMessageA(config, WM_CLOSE, 0, 0);
      UiDriver::RunUntilIdle();
    }
    EXPECT_FALSE(::IsWindow(config));
    // Compares all 32 words, so a rebuilt fixed field in word 2 would count as a write too.
    EXPECT_EQ(ModuleWords(), before);
  }
  // A bit button clicked twice shows its value again; clicked once it shows the new one.
  HWND config = OpenChild(main, IDC_MAIN_CONFIGURATION, kConfigCaption);
  ASSERT_NE(config, nullptr);
  Click(config, CfgBit(9));
  EXPECT_EQ(Item(config, CfgBit(9)), "1");
  Click(config, CfgBit(9));
  EXPECT_EQ(Item(config, CfgBit(9)), "0");
  // DIO-33 is word 5 bit 1, which gives the 0x0002 expected further down.
  Click(config, CfgBit(33));
  EXPECT_EQ(Item(config, CfgBit(33)), "1");
  // Clicks change only the dialog; the module is still untouched before OK.
  EXPECT_EQ(ModuleWords(), before);
  // "intern" keeps the edge bit; "Connect INT-0 with IRQ-A" unchecked is bit 11.
  Choose(config, IDC_CFG_TRIGGER, "intern");
  Click(config, IDC_CFG_INT0);
  boxes.Answer(IDYES);
  Click(config, IDOK);
  std::vector<WORD> words = ModuleWords();
  // 0x4000 for the fixed field, 0x1000 for the edge that was kept and 0x0800 for INT-0 off. Bit 5,
  // the external trigger, is gone.
  EXPECT_EQ(words[2], 0x5800);
  EXPECT_EQ(words[5], 0x0002);
  // DIO-9 was clicked twice, so its bit in word 3 is 0 again.
  EXPECT_EQ(words[3], 0x0000);
  // And checked again, bit 11 is 0.
  config = OpenChild(main, IDC_MAIN_CONFIGURATION, kConfigCaption);
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(Selected(config, IDC_CFG_TRIGGER), "intern");
  // The new dialog reads the EEPROM just written, so this checks the way back from bit 11 to the
  // unchecked box.
  EXPECT_FALSE(Checked(config, IDC_CFG_INT0));
  Click(config, IDC_CFG_INT0);
  boxes.Answer(IDYES);
  Click(config, IDOK);
  EXPECT_EQ(ModuleWords()[2], 0x5000);
}

TEST_F(V03, ValueFilesLoadAndSaveThroughKrt1WithoutTouchingTheModule) {
  StartKrt32(BenchWith(R"("2": "0x0001", "3": "0x0003")"));
  krt::testing::FileDialogResponder files;
  HWND main = OpenMain();
  const std::vector<WORD> before = ModuleWords();
  const std::string values = w32::HostToWindows(home() + "/values");
  // This file has the right key but no values, while v39.krt is complete but has another key. Both
  // must be refused, each for its own reason, with the same message.
  krt::testing::WriteHostFile(home() + "/values/notes.txt", "[0003]\r\nsome notes\r\n");
  std::string otherKey = "; KRT1 EEPROM values\r\n[0027]\r\nCount=32\r\n";
  // The names have two digits, W00 to W31, so the numbers below 10 need a leading 0.
  for (int i = 0; i < 32; ++i) otherKey += "W" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "=0001\r\n";
  krt::testing::WriteHostFile(home() + "/values/v39.krt", otherKey);

  // Save what the dialog shows, with a changed bit; the title names the file.
  HWND config = OpenChild(main, IDC_MAIN_CONFIGURATION, kConfigCaption);
  ASSERT_NE(config, nullptr);
  // Makes the dialog differ from the module, so the saved file shows whether the values come from
  // the controls or from the EEPROM.
  Click(config, CfgBit(20));
  files.Answer(values + "\\dio.krt");
  Click(config, IDC_CFG_SAVE);
  EXPECT_EQ(UiDriver::Text(config), "Tile-Bay 3: V-03 Configuration from " + values + "\\dio.krt");
  const std::string saved = krt::testing::ReadHostFile(home() + "/values/dio.krt");
  EXPECT_NE(saved.find("[0003]"), std::string::npos) << saved;
  // 20 / 16 is 1 and 20 % 16 is 4, so the level is bit 4 of word 3 + 1, written in hexadecimal.
  EXPECT_NE(saved.find("W04=0010"), std::string::npos) << saved;  // DIO-20
  // A path in a folder that does not exist makes the saving fail.
  files.Answer(values + "\\no such folder\\x.krt");
  Click(config, IDC_CFG_SAVE);
  std::vector<krt::testing::Box> shown = NewBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "File error!");
  EXPECT_EQ(shown[0].caption, kAppTitle);
  EXPECT_EQ(shown[0].type & MB_ICONMASK, UINT(MB_ICONEXCLAMATION));
  Click(config, IDCANCEL);
  EXPECT_EQ(ModuleWords(), before);

  // Files that do not load leave controls and title as they were.
  config = OpenChild(main, IDC_MAIN_CONFIGURATION, kConfigCaption);
  ASSERT_NE(config, nullptr);
  // Taken from a newly opened dialog, so it holds the EEPROM's values without the change to
  // DIO-20, which Cancel dropped.
  const ConfigView fromEeprom = ViewConfig(config);
  struct Bad {
    std::string file, message;
  };
  const Bad bad[] = {
      {values + "\\missing.krt", "File could not be opened!"},
      {values + "\\notes.txt", "This file is not a correct configuration file!"},
      {values + "\\v39.krt", "This file is not a correct configuration file!"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.file);
    files.Answer(b.file);
    Click(config, IDC_CFG_LOAD);
    EXPECT_EQ(NewBoxTexts(), std::vector<std::string>{b.message});
    // The title still names the EEPROM: a file that was refused must not be shown as the source.
    EXPECT_EQ(UiDriver::Text(config), kConfigCaption);
    EXPECT_EQ(ViewConfig(config), fromEeprom);
  }
  // The saved file loads into the dialog, not into the module.
  files.Answer(values + "\\dio.krt");
  Click(config, IDC_CFG_LOAD);
  EXPECT_EQ(UiDriver::Text(config), "Tile-Bay 3: V-03 Configuration from " + values + "\\dio.krt");
  EXPECT_EQ(Item(config, CfgBit(20)), "1");
  // Loading alone leaves the module as it was; the words get there through OK with Yes, as with
  // changes made by hand.
  EXPECT_EQ(ModuleWords(), before);
  boxes.Answer(IDYES);
  Click(config, IDOK);
  // Saved from the dialog, loaded and written, DIO-20 arrives at the same bit the file showed.
  EXPECT_EQ(ModuleWords()[4], 0x0010);
}

// ---------------------------------------------------------------- the input/output dialog

TEST_F(V03, OpeningShowsTheLevelsAfterResetAndWritesNothing) {
  // Groups 0 and 4 enabled, DIO-1 and DIO-39 high after reset, INT-2 off.
  StartKrt32(BenchWith(R"("2": "0x0211", "3": "0x0002", "5": "0x0080")", "", "0x00000000F0"));
  HWND main = OpenMain();
  HWND io = OpenChild(main, IDC_MAIN_INOUT, kIoCaption);
  ASSERT_NE(io, nullptr);
  EXPECT_EQ(::GetWindow(io, GW_OWNER), main);
  bench::Module m = Module();
  // A register appears in this map only once it has been written, so an empty map means that
  // opening sent nothing to any control.
  EXPECT_TRUE(m.controls.empty());
  EXPECT_EQ(m.digitalOut, 0u);
  for (int n = 0; n < kLines; ++n) {
    // Caption and check state are tested apart, because a bit button shows its level through both.
    EXPECT_EQ(Item(io, OutBit(n)), n == 1 || n == 39 ? "1" : "0") << n;
    EXPECT_EQ(Checked(io, OutBit(n)), n == 1 || n == 39) << n;
  }
  for (int g = 0; g < kGroups; ++g) {
    EXPECT_EQ(Checked(io, IoGroupId(g)), g == 0 || g == 4) << g;
    EXPECT_EQ(Item(io, IoGroupId(g)), g == 0 || g == 4 ? "Outputs enabled" : "Outputs disabled") << g;
  }
  // Bit 9 in 0x0211 is the second of the four interrupt flags, which run from INT-3 down to INT-0,
  // so it is INT-2 that is unchecked.
  for (int k = 0; k < kInterrupts; ++k) EXPECT_EQ(Checked(io, IoIntId(k)), k != 2) << k;
  EXPECT_EQ(Selected(io, IDC_IO_READ_MODE), "direct");
  // Direct mode has no use for a trigger, so the list and the software trigger button start
  // disabled.
  EXPECT_EQ(Selected(io, IDC_IO_TRIGGER), "intern");
  EXPECT_FALSE(Enabled(io, IDC_IO_TRIGGER));
  EXPECT_FALSE(Enabled(io, IDC_IO_SOFT_TRIGGER));
  // The first reading: with no group enabled at the driver yet, every line reads its input.
  EXPECT_EQ(Inputs(io), Levels(0xF0));
}

TEST_F(V03, OutputsGroupsAndInterruptsDriveTheModule) {
  StartKrt32(BenchWith("", "", "0x00000000FF"));
  HWND main = OpenMain();
  HWND io = OpenChild(main, IDC_MAIN_INOUT, kIoCaption);
  ASSERT_NE(io, nullptr);

  // DIO-2's button is 1039 and drives line 2 only.
  Click(io, 1039);
  EXPECT_EQ(Item(io, 1039), "1");
  // Only bit 2 is set, so the odd id 1039 was mapped to DIO-2 and not to DIO-39.
  EXPECT_EQ(Module().digitalOut, 0x4u);
  // Its group still reads the applied inputs until the group drives its lines.
  Click(io, IDC_IO_READ);
  // The output level is set but the group is not enabled, so DIO-0 to DIO-7 still show the applied
  // 0xFF.
  EXPECT_EQ(Inputs(io), Levels(0xFF));
  Click(io, IoGroupId(0));
  EXPECT_EQ(Control(0), 0x01);
  EXPECT_EQ(Item(io, IoGroupId(0)), "Outputs enabled");
  Click(io, IoGroupId(3));
  // Groups 0 and 3 are bits 0 and 3. The byte carries all groups, so enabling the second must not
  // drop the first.
  EXPECT_EQ(Control(0), 0x09);
  Click(io, IDC_IO_READ);
  // Group 0 now reads back what it drives, which is DIO-2 alone; the 0xFF applied from outside is
  // no longer seen.
  EXPECT_EQ(Inputs(io), Levels(0x04));
  // DIO-30 belongs to group 3, enabled above. With DIO-2 switched off again, it is the only high
  // line in the next reading.
  Click(io, OutBit(30));
  Click(io, 1039);
  Click(io, IDC_IO_READ);
  EXPECT_EQ(Inputs(io), Levels(uint64_t{1} << 30));
  Click(io, IoGroupId(0));
  // Group 3 stays enabled when group 0 is switched off.
  EXPECT_EQ(Control(0), 0x08);
  EXPECT_EQ(Item(io, IoGroupId(0)), "Outputs disabled");

  // Unchecking INT-2 alone sends 0x04; all connected again sends 0.
  Click(io, IoIntId(2));
  EXPECT_EQ(Control(1), 0x04);
  Click(io, IoIntId(0));
  // INT-2 is still off from the click before, so the byte is 0x04 + 0x01.
  EXPECT_EQ(Control(1), 0x05);
  Click(io, IoIntId(0));
  Click(io, IoIntId(2));
  EXPECT_EQ(Control(1), 0x00);
  EXPECT_TRUE(NewBoxes().empty());
  // Its teardown resets the MDD: the channels are released.
  EXPECT_EQ(OpenChannelCount(kSlot), 84);
  // Leaving by Exit goes through the dialog's teardown, which releases all 84 channels.
  Click(io, IDOK);
  EXPECT_FALSE(::IsWindow(io));
  EXPECT_EQ(OpenChannelCount(kSlot), 0);
}

TEST_F(V03, ReadModeAndTriggerControls) {
  // The software trigger button is expected to be enabled in latch mode only where the EEPROM
  // holds the internal trigger.
  struct Case {
    const char* word2;
    std::string latchTrigger;
    bool softwareInLatch;
  };
  const Case cases[] = {
      {"0x0000", "intern", true},
      {"0x1020", "extern positive", false},
      {"0x0020", "extern negative", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word2);
    StartKrt32(BenchWith(std::string(R"("2": ")") + c.word2 + "\""));
    HWND main = OpenMain();
    HWND io = OpenChild(main, IDC_MAIN_INOUT, kIoCaption);
    ASSERT_NE(io, nullptr);
    Choose(io, IDC_IO_READ_MODE, "latch");
    EXPECT_TRUE(Enabled(io, IDC_IO_TRIGGER));
    // The list showed "intern" when the dialog opened; choosing "latch" replaces this with the
    // trigger decoded from word 2.
    EXPECT_EQ(Selected(io, IDC_IO_TRIGGER), c.latchTrigger);
    EXPECT_EQ(Enabled(io, IDC_IO_SOFT_TRIGGER), c.softwareInLatch);
    EXPECT_EQ(Control(2), -1);  // the read mode writes nothing
    Choose(io, IDC_IO_READ_MODE, "direct");
    // Going back to direct mode disables both controls again, whichever trigger is stored.
    EXPECT_FALSE(Enabled(io, IDC_IO_TRIGGER));
    EXPECT_FALSE(Enabled(io, IDC_IO_SOFT_TRIGGER));
    NextCase();
  }
  // A chosen trigger goes to CONTROL 2.
  StartKrt32(BenchWith());
  HWND io = OpenChild(OpenMain(), IDC_MAIN_INOUT, kIoCaption);
  ASSERT_NE(io, nullptr);
  Choose(io, IDC_IO_READ_MODE, "latch");
  struct Choice {
    const char* item;
    int64_t control;
    bool software;
  };
  // "intern" comes last, so its 0 has to replace the 2 written just before, and the software
  // trigger button has to become usable again.
  for (const Choice& c : {Choice{"extern positive", 3, false}, Choice{"extern negative", 2, false}, Choice{"intern", 0, true}}) {
    SCOPED_TRACE(c.item);
    Choose(io, IDC_IO_TRIGGER, c.item);
    EXPECT_EQ(Control(2), c.control);
    EXPECT_EQ(Enabled(io, IDC_IO_SOFT_TRIGGER), c.software);
  }
}

TEST_F(V03, LatchWithTheSoftwareTriggerShowsTheLevelsOfTheTriggerTime) {
  StartKrt32(BenchWith("", "", "0x000000000F"));
  HWND io = OpenChild(OpenMain(), IDC_MAIN_INOUT, kIoCaption);
  ASSERT_NE(io, nullptr);
  Choose(io, IDC_IO_READ_MODE, "latch");
  // Three different patterns are applied: 0x0F at the start, 0xA5 at the trigger and 0x8000000000
  // before the reading. The result tells which moment was latched.
  ApplyInputs(0x00000000A5);
  Click(io, IDC_IO_SOFT_TRIGGER);
  ApplyInputs(0x8000000000);
  Click(io, IDC_IO_READ);
  // The reading comes after the inputs changed, yet it shows the levels of the trigger.
  EXPECT_EQ(Inputs(io), Levels(0xA5));
  // In "latch" the output buttons write through the latched set as well.
  Click(io, IoGroupId(0));
  Click(io, OutBit(6));
  // DIO-6 is bit 6, 0x40; its button works although the latched handles are now in use.
  EXPECT_EQ(Module().digitalOut, 0x40u);
  Click(io, IDC_IO_SOFT_TRIGGER);
  Click(io, IDC_IO_READ);
  // The second trigger latches the input at DIO-39 together with DIO-6, which the enabled group 0
  // drives: 0x8000000000 + 0x40.
  EXPECT_EQ(Inputs(io), Levels(0x8000000040));
  // Direct reads follow the lines at once.
  Choose(io, IDC_IO_READ_MODE, "direct");
  ApplyInputs(0x0100000000);
  Click(io, IDC_IO_READ);
  // DIO-32 is seen without a trigger, and DIO-6 is still driven because group 0 stays enabled.
  EXPECT_EQ(Inputs(io), Levels(0x0100000040));
  EXPECT_TRUE(NewBoxes().empty());
}

TEST_F(V03, ReadAutomaticallyReadsEvery500MsWithOneTimer) {
  StartKrt32(BenchWith());
  HWND io = OpenChild(OpenMain(), IDC_MAIN_INOUT, kIoCaption);
  ASSERT_NE(io, nullptr);
  Click(io, IDC_IO_AUTO);
  // While the timer reads, the button for a single reading is disabled.
  EXPECT_FALSE(Enabled(io, IDC_IO_READ));
  ApplyInputs(0x01);
  // One millisecond short of the period, nothing may have been read yet; the next step completes
  // the 500 ms.
  clock.Advance(499);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Inputs(io), Levels(0));
  clock.Advance(1);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Inputs(io), Levels(0x01));
  // Unchecked and checked again 200 ms into a period: the earlier timer is gone, the new
  // one reads 500 ms later.
  clock.Advance(200);
  // This is 200 ms after the last reading. The old timer would be due in another 300 ms and the
  // new one in 500.
  Click(io, IDC_IO_AUTO);
  EXPECT_TRUE(Enabled(io, IDC_IO_READ));
  Click(io, IDC_IO_AUTO);
  ApplyInputs(0x03);
  clock.Advance(300);
  UiDriver::RunUntilIdle();
  // At this point the old timer would have fired. The indicators still show 0x01 although 0x03 is
  // applied, so it was stopped.
  EXPECT_EQ(Inputs(io), Levels(0x01));
  clock.Advance(200);
  UiDriver::RunUntilIdle();
  // Another 200 ms complete the new timer's first period.
  EXPECT_EQ(Inputs(io), Levels(0x03));
  ApplyInputs(0x07);
  clock.Advance(500);
  UiDriver::RunUntilIdle();
  // A second period shows that the restarted timer goes on and does not fire just once.
  EXPECT_EQ(Inputs(io), Levels(0x07));
  // Unchecked, nothing more is read.
  Click(io, IDC_IO_AUTO);
  ApplyInputs(0x0F);
  // Four periods pass with 0x0F applied, and the display must stay at 0x07.
  clock.Advance(2000);
  UiDriver::RunUntilIdle();
  EXPECT_EQ(Inputs(io), Levels(0x07));
  EXPECT_TRUE(NewBoxes().empty());
}

TEST_F(V03, ABoardErrorWhileReadingAutomaticallyClosesTheDialogAndResetsTheMdd) {
  StartKrt32(BenchWith());
  HWND main = OpenMain();
  HWND io = OpenChild(main, IDC_MAIN_INOUT, kIoCaption);
  ASSERT_NE(io, nullptr);
  Click(io, IDC_IO_AUTO);
  // One of the 40 reads in a round fails. The results are not checked line by line, so this has to
  // give one box and not one for each line.
  B().Inject({.call = "mdd8_read_channel_byte", .code = QVX_ERR_CHANNEL_SERVICE, .count = 1});
  clock.Advance(500);
  UiDriver::RunUntilIdle();
  std::vector<krt::testing::Box> shown = NewBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, kErrorCaption);
  EXPECT_FALSE(::IsWindow(io));
  EXPECT_EQ(OpenChannelCount(kSlot), 0);
  // Two more periods without a box show that the timer ended with the dialog.
  clock.Advance(1000);
  UiDriver::RunUntilIdle();
  EXPECT_TRUE(NewBoxes().empty());
  // The main dialog goes on: Input / Output opens again.
  EXPECT_NE(OpenChild(main, IDC_MAIN_INOUT, kIoCaption), nullptr);
}

TEST_F(V03, ABoardErrorOnAWriteClosesTheDialog) {
  struct Case {
    const char* name;
    int control;
  };
  // One control for each kind of write handler: a line, the output groups and the interrupt
  // connections.
  const Case cases[] = {{"output bit", OutBit(7)}, {"group", IoGroupId(2)}, {"interrupt", IoIntId(3)}};
  // The board and the main dialog are shared by all three cases, so each round also proves that
  // the input/output dialog opens again after the error before it.
  StartKrt32(BenchWith());
  HWND main = OpenMain();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND io = OpenChild(main, IDC_MAIN_INOUT, kIoCaption);
    ASSERT_NE(io, nullptr);
    B().Inject({.call = "mdd8_write_channel_byte", .code = QVX_ERR_CHANNEL_SERVICE, .count = 1});
    Click(io, c.control);
    std::vector<krt::testing::Box> shown = NewBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, kErrorCaption);
    EXPECT_FALSE(::IsWindow(io));
    // Closing after an error releases the channels as Exit does, so the next round starts without
    // leftovers.
    EXPECT_EQ(OpenChannelCount(kSlot), 0);
  }
}

}  // namespace
