// A_V47, the counter modules' plug-in, opened by KRT32's plug-in host for a V-47 and a V-51
// on a bench QVX-8: the entry and the driver's installation, the EEPROM image and its value
// files, the main dialog's register channels, the command layer's parameter sets and
// command bytes, the counter configuration dialog, and the test sheet with its counters
// counting the bench's pulses, its interrupt page and its DIN/DOUT/LED page.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/qvx_counter.h"
#include "bench/record.h"
#include "qvx_plugin_test.h"
#include "shell_resource.h"
#include "testing/home.h"
#include "testing/ui_driver.h"
#include "v47_ids.h"
#include "v47_records.h"
#include "win32/module.h"
#include "win32/path.h"

// QVXW32 after windows.h, whose definitions it shares.
#include "qvxw32.h"

namespace {

using krt::testing::UiDriver;
using namespace v47;

// Drives the plug-in through its windows inside KRT32 and checks both ends: what the dialogs show,
// and what the bench's module, its driver task and the open channels hold afterwards. The V47
// fixture starts a bench from JSON, opens a slot's main dialog from the tree and reaches the other
// windows by clicking, while Tick moves the test clock for counting and polling. The two
// V47CommandLayer tests call the record functions directly and need neither bench nor window.
// Message boxes are answered and recorded, so a test without an expected error ends by checking
// that none appeared.
typedef HWND(WINAPI* StartProc)(WORD, int, const char*, int, int);
// The error handler that KRT1 hands out through GetErrorHandler. Its first argument is the title
// for the box, and a result of 0 means that no driver error was pending.
typedef WORD(WINAPI* ErrorHandlerProc)(const char*, DWORD, DWORD);

// The driver library's functions are looked up by name in the DLL, while decltype takes their
// signatures from qvxw32.h. A changed declaration there thus shows up at compile time in the calls
// below.
const w32::LazyProc<decltype(::mdd8_open_channel)> OpenChannel("qvxw32.dll", "mdd8_open_channel");
const w32::LazyProc<decltype(::qv8_read_eeprom_copy)> ReadCopy("qvxw32.dll", "qv8_read_eeprom_copy");
const w32::LazyProc<decltype(::mdd8_check_handle_valid)> HandleValid("qvxw32.dll", "mdd8_check_handle_valid");
const w32::LazyProc<decltype(::mdd8_get_channel_info)> ChannelInfo("qvxw32.dll", "mdd8_get_channel_info");

// These have to agree with the slots in BenchWith and with the "Tile-Bay 3" and "Tile-Bay 4"
// captions written out in this file. The slot number also serves as the number of the task that
// holds the module's driver.
constexpr int kSlot = 3, kV51Slot = 4;
constexpr WORD kProgram = 1062;
const std::string kAppTitle = "Quorva KRT32 (A_V47.DLL)";
// Slot word, slot number, a colon and the error title, joined as the plug-in does it for the boxes
// that report an error.
const std::string kErrorCaption = "Tile-Bay 3: Error V-47";
const std::string kAssistant = "Tile-Bay 3: V-47 Assistant";
const std::string kConfigCaption = "Tile-Bay 3: Configuration from EEPROM";
const std::string kSheetCaption = "Tile-Bay 3: V-47 Counter";
const std::string kCounterConfig = "Counter configuration";
const std::string kNotInstalled = "MDD could not be installed!";
const std::string kAnotherProgram =
    "Module Device Driver could not be installed!\r\nAnother program is already installed at this task-number!";
const std::string kOpenChannels = "There are opened MDD channels!\r\nPlease close all opened channels.";
const std::string kCloseWindows = "Please close windows before Reset MDD.";
// Split over lines differently from the resource, which does not matter: adjacent literals are
// joined, and the comparison is of the whole text with its line breaks.
const std::string kV51Description =
    "- 1 counter channel, max. count rate 10 MHz, 16 bits\r\n- 13 operating modes selectable per channel\r\n- 12 "
    "opto-isolated inputs and 4 outputs";

// A QVX-8 with a V-47 (revision A) in slot 3 and a V-51 (revision B) in slot 4; `words`
// sets slot 3's EEPROM words, `tasks` what runs on the board before, `v47` more keys of the
// V-47 (by default 1000 pulses a second at DIN-0).
std::string BenchWith(const std::string& words = "", const std::string& tasks = "",
                      const std::string& v47 = R"("pulses": {"0": 1000})") {
  // The arguments are pasted into the JSON as they are. `words` and `tasks` stand alone between
  // brackets and may be empty, but `v47` is followed by a comma, so it must hold at least one
  // complete key. Version 1 is shown as revision A and version 2 as B.
  return R"({"boards": [{"board": 0, "kind": "QVX-8", "qvx": {"tasks": [)" + tasks + R"(]}, "modules": [
    {"slot": 3, "kind": "V-47", "version": 1, )" + v47 + R"(, "eeprom": {"words": {)" + words + R"(}}},
    {"slot": 4, "kind": "V-51", "version": 2}]}]})";
}

// Besides the steps that open windows, the class offers two views of the result: the bench's own
// state, read through B(), and this process's channels, read back from the driver library.
// Comparing them with the dialog texts tells a wrong display from a wrong write.
class V47 : public QvxPluginTest {
 protected:
  // The fallback answers every box that a test has not prepared with OK, so an unexpected message
  // cannot hold up the run; it is still recorded and fails the check at the test's end. A Yes/No
  // question needs its own answer in the test.
  void SetUp() override {
    QvxPluginTest::SetUp();
    boxes.SetFallback([](const krt::testing::Box&) { return IDOK; });
  }

  // A double-click on the slot's node in the tree ("Slot 3: V-47 (Rev. A)"); the window
  // the host then lists, or null.
  HWND OpenSlot(int slot, const std::string& model = "V-47") {
    // The tree is searched by prefix because the label ends with the revision, which the caller
    // need not know. The windows are listed before the double-click, since the new one can only be
    // told from those already open by comparison. If no item matches, `text` stays empty and the
    // click expectation names the prefix that was looked for.
    CMainFrame& f = Frame();
    const std::vector<HWND> before = PluginWindows();
    const std::string prefix = "Slot " + std::to_string(slot) + ": " + model;
    std::string text;
    for (const auto& item : UiDriver::TreeItems(f.m_wndTree.m_hWnd))
      if (item.text.rfind(prefix, 0) == 0) text = item.text;
    EXPECT_TRUE(ui.DoubleClickTreeItem(f.m_wndTree.m_hWnd, text)) << prefix;
    UiDriver::RunUntilIdle();
    return NewPluginWindow(before);
  }
  // Asks for the library by GetModuleHandle, which finds it only when it is already loaded. A test
  // therefore opens a main dialog first and calls this afterwards.
  static StartProc Entry() {
    return reinterpret_cast<StartProc>(::GetProcAddress(::GetModuleHandleA("A_V47"), "a_v47_start"));
  }
  // The host keeps the folder without a closing backslash, and the entry is given one here.
  std::string Folder() { return CString(Frame().driverFolder + "\\").GetString(); }
  HWND OpenMain() {
    HWND main = OpenSlot(kSlot);
    EXPECT_NE(main, nullptr);
    return main;
  }
  // Returns null at once for a null parent, so a main dialog that failed to open is reported where
  // it failed and does not cause clicks on a window that does not exist. The child is found by its
  // full caption, which includes the slot number.
  HWND OpenChild(HWND main, int button, const std::string& caption) {
    if (!main) return nullptr;
    Click(main, button);
    HWND child = Window(caption);
    EXPECT_NE(child, nullptr) << caption;
    return child;
  }
  // KRT32 on the bench, slot 3's main dialog and its test sheet, the counter page active.
  HWND OpenSheet(const std::string& json) {
    // Leaves the main dialog in main_, because several tests go on to use its buttons while the
    // sheet is open.
    StartBoard0(json);
    main_ = OpenMain();
    return OpenChild(main_, IDC_MAIN_INOUT, kSheetCaption);
  }
  // The index is the order of the tabs: 0 is the counter page, 1 the interrupt page and 2 the
  // DIN/DOUT/LED page. Running until idle lets the page finish its activation, in which it opens
  // channels and reads registers.
  void ShowPage(HWND sheet, int index) {
    ui.ClickTab(UiDriver::Control(sheet, AFX_IDC_TAB_CONTROL), index);
    UiDriver::RunUntilIdle();
  }
  // Moves the test clock first and then lets the messages run, so that a timer which has come due
  // is handled before the caller looks at the display.
  void Tick(uint32_t ms) {
    clock.Advance(ms);
    UiDriver::RunUntilIdle();
  }
  // Only fills the edit field. The value reaches the counter when the test clicks the column's
  // Load button.
  void TypeLoad(HWND page, int k, const std::string& text) {
    ui.TypeInto(UiDriver::Control(page, kColumns[k].loadEdit), text);
    UiDriver::RunUntilIdle();
  }

  static bool Checked(HWND dialog, int id) { return UiDriver::CheckState(::GetDlgItem(dialog, id)) == BST_CHECKED; }
  static bool Shown(HWND dialog, int id) { return UiDriver::Visible(::GetDlgItem(dialog, id)); }

  // The bench's state of slot `slot`'s module and task.
  WORD Program(int task) {
    // Returns 0 for a task that the board does not list, so a test can expect 0 where no driver
    // was installed.
    return B().View(0, [&](const bench::Board* b) -> WORD {
      auto it = b->qvx.tasks.find(uint16_t(task));
      return it == b->qvx.tasks.end() ? 0 : it->second.program;
    });
  }
  // Returns a copy taken while the bench is held by View. It is a snapshot: after another click or
  // tick it has to be fetched again. The slot must hold a module, as the pointer is dereferenced
  // without a check.
  bench::Module Module(int slot = kSlot) {
    return B().View(0, [&](const bench::Board* b) { return *b->ModuleAt(uint16_t(slot), 0); });
  }
  std::vector<WORD> ModuleWords() {
    bench::Module m = Module();
    std::vector<WORD> words;
    for (uint32_t w = 0; w < 32; ++w) words.push_back(m.eeprom.Word(w));
    return words;
  }
  // -1 when the control register was never written.
  int64_t Control(uint16_t index) {
    // The result is wider than the 32-bit register, so -1 cannot be confused with a register
    // value, and 0 really means that a zero was written.
    bench::Module m = Module();
    return m.controls.count(index) ? int64_t(m.controls.at(index)) : -1;
  }
  // The parameter words of this process's open channels of a device type, by first index
  // (QVXW32 numbers its handles from 0x10001 up). The tests open channels of one slot only.
  static std::vector<std::vector<WORD>> OpenSets(WORD device) {
    // Tries 20000 handle values one by one, as no list of open handles is asked for. For each
    // valid handle it reads back the 14 words the channel was opened with. The slot is not part of
    // the comparison, so channels of a second slot would be mixed in.
    std::vector<std::vector<WORD>> sets;
    for (DWORD h = 0x10001; h < 0x10001 + 20000; ++h) {
      if (!HandleValid(h)) continue;
      std::vector<WORD> words;
      for (WORD n = 0; n < 14; ++n) words.push_back(WORD(ChannelInfo(h, WORD(MDD_INFO_SET_WORDS + n))));
      // Word 0 is the device type: 0x601 for counters, 0x401 for registers, 0x101 for DIN, 0x102
      // for DOUT and 0x402 for LEDs.
      if (words[0] == device) sets.push_back(words);
    }
    // Handle order is the order of opening, and a counter whose settings change is opened anew.
    // Sorting by the first index keeps counter 0 in front even when its channel is the youngest.
    std::sort(sets.begin(), sets.end(), [](const auto& a, const auto& b) { return a[1] < b[1]; });
    return sets;
  }
  // Sets an absolute position, not a distance: after -5, a call with 3 leaves the encoder at 3,
  // which is also what the counter is expected to show then.
  void MoveEncoder(int32_t steps) {
    B().Change(0, [&](bench::Board& b) {
      bench::SetQvxEncoderPosition(*b.ModuleAt(kSlot, 0), 0, steps);
      return bench::Code(0);
    });
  }
  void OpenChannelElsewhere() {
    // Opens the twelve DIN lines, 0 to 11, directly in the driver library. The plug-in knows
    // nothing of this handle, so to its main dialog the channel belongs to somebody else. The
    // array has all 14 words; those not written out are 0.
    const WORD set[14] = {0x101, 0, 11, 0, 1, 0};
    ASSERT_NE(OpenChannel(WORD(kSlot), sizeof set, set), 0u);
  }

  // Set by OpenSheet; null in tests that open the main dialog by themselves and keep it in a local
  // variable.
  HWND main_ = nullptr;
};

// ---------------------------------------------------------------- the entry

TEST_F(V47, TheEntryRefusesSlotsAbove10AndReturnsAnOpenSlotsWindowUntouched) {
  // The plug-in is opened through the tree first, which loads the library so that Entry can find
  // it.
  StartBoard0(BenchWith());
  HWND main = OpenMain();
  ASSERT_NE(main, nullptr);
  StartProc start = Entry();
  ASSERT_NE(start, nullptr);
  const std::string folder = Folder();
  // Slot 11 is the first number beyond the accepted range, and the entry answers with no window.
  EXPECT_EQ(start(8, 11, folder.c_str(), 0, 0), nullptr);
  // Channel count and EEPROM words are noted before the second call. If the entry set the slot up
  // again instead of only returning its window, extra channels or rewritten words would show in
  // the comparison.
  const WORD open = OpenChannelCount(kSlot);
  const std::vector<WORD> words = ModuleWords();
  EXPECT_EQ(start(8, kSlot, folder.c_str(), 0, 0), main);
  EXPECT_EQ(UiDriver::Text(main), kAssistant);
  EXPECT_EQ(OpenChannelCount(kSlot), open);
  EXPECT_EQ(ModuleWords(), words);
  EXPECT_TRUE(NewBoxes().empty());
}

TEST_F(V47, InstallationOfTheModuleDriver) {
  // One row per state in which the slot's task can be found: what runs there before, whether the
  // driver's file exists, and then whether the dialog opens, which program the task holds
  // afterwards and which boxes appear.
  struct Case {
    const char* name;
    std::string tasks;
    bool withFile;
    bool opens;
    WORD programAfter;
    std::vector<std::string> boxes;
  };
  // A task that already runs program 1062 is accepted as it is, while one with another program is
  // left alone: 1068 is still there afterwards. Without the file nothing is installed and the task
  // stays at 0.
  const Case cases[] = {
      {"free task", "", true, true, kProgram, {}},
      {"task holds 1062", R"({"task": 3, "program": 1062})", true, true, kProgram, {}},
      {"task holds another program", R"({"task": 3, "program": 1068})", true, false, 1068, {kAnotherProgram}},
      {"no program file", "", false, false, 0, {kNotInstalled}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartBoard0(BenchWith("", c.tasks));
    const std::string drivers = home() + "/drivers";
    // The missing-file row writes an unrelated file instead, so the folder itself exists and only
    // the driver file is absent. The 400 bytes of content are filler.
    krt::testing::WriteHostFile(drivers + (c.withFile ? "/QV8D2F00.LIB" : "/readme.txt"), std::string(400, 'c'));
    // Has to be set before the slot is opened, since the installation takes the driver file from
    // this folder.
    Frame().driverFolder = w32::HostToWindows(drivers).c_str();
    // Where no transfer may happen, one would fail (and show a box).
    if (!c.tasks.empty())
      B().Inject({.call = "qv8_transfer_and_install", .code = QVX_ERR_NO_BOARD_MEMORY, .count = -1});
    // Calls OpenSlot rather than OpenMain, because two of the rows expect no window and OpenMain
    // would report that as a failure.
    HWND main = OpenSlot(kSlot);
    EXPECT_EQ(main != nullptr, c.opens);
    EXPECT_EQ(Program(kSlot), c.programAfter);
    std::vector<krt::testing::Box> shown = NewBoxes();
    ASSERT_EQ(shown.size(), c.boxes.size());
    for (size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(shown[i].text, c.boxes[i]);
      EXPECT_EQ(shown[i].caption, kErrorCaption);
      EXPECT_EQ(shown[i].type & MB_ICONMASK, UINT(MB_ICONSTOP));
    }
    if (!c.opens) {
      // Nothing stays pending for the next check, and no channel stays open.
      auto handler = reinterpret_cast<ErrorHandlerProc>(::GetProcAddress(::LoadLibraryA("krt1"), "GetErrorHandler"));
      ASSERT_NE(handler, nullptr);
      // Called as another slot's plug-in would call it. The result 0 shows that the failed opening
      // has used up its own error; one left pending would appear here under the title of slot 4.
      EXPECT_EQ(handler("Tile-Bay 4: Error V-47", 0, 0), 0);
      EXPECT_TRUE(NewBoxes().empty());
      EXPECT_EQ(OpenChannelCount(kSlot), 0);
    }
    // Ends this case's session before the next row starts a new bench, as all rows run within one
    // test.
    NextCase();
  }
}

// ---------------------------------------------------------------- EEPROM and the main dialog

TEST_F(V47, AV51ShowsItsOwnTextsAndValueFileKeyAndItsSheetOpensCounter0Only) {
  // Slot 4 is the V-51 of the same bench. One library serves both modules, so whatever differs
  // here has been chosen at run time by the module's type.
  StartBoard0(BenchWith());
  HWND main = OpenSlot(kV51Slot, "V-51");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(UiDriver::Text(main), "Tile-Bay 4: V-51 Assistant");
  EXPECT_EQ(Item(main, IDC_MAIN_MODEL), "V-51");
  EXPECT_EQ(Item(main, IDC_MAIN_DESCRIPTION), kV51Description);
  HWND config = OpenChild(main, IDC_MAIN_CONFIGURATION, "Tile-Bay 4: Configuration from EEPROM");
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(Item(config, IDC_CFG_TYPE), "51");
  EXPECT_EQ(Item(config, IDC_CFG_REVISION), "B");
  krt::testing::FileDialogResponder files;
  const std::string values = w32::HostToWindows(home() + "/values");
  // Written only so that the folder exists on the host before the dialog saves into it.
  krt::testing::WriteHostFile(home() + "/values/readme.txt", "");
  files.Answer(values + "\\v51.krt");
  Click(config, IDC_CFG_SAVE);
  // The key is the module type in hexadecimal: 51 is 0x33, just as the V-47's [002F] is 47.
  EXPECT_NE(krt::testing::ReadHostFile(home() + "/values/v51.krt").find("[0033]"), std::string::npos);
  EXPECT_EQ(UiDriver::Text(config), "Tile-Bay 4: Configuration from " + values + "\\v51.krt");
  Click(config, IDCANCEL);

  HWND sheet = OpenChild(main, IDC_MAIN_INOUT, "Tile-Bay 4: V-51 Counter");
  ASSERT_NE(sheet, nullptr);
  // The V-51 has a single counter channel, so of the three counters the sheet works with only
  // index 0 may have a channel in the driver.
  const auto counters = OpenSets(0x601);
  ASSERT_EQ(counters.size(), 1u);
  EXPECT_EQ(counters[0][1], 0);
  EXPECT_TRUE(NewBoxes().empty());
}

TEST_F(V47, TheConfigurationShowsTheRevisionLoadsKeepsWords2To31AndWritesAll32Words) {
  // Revision 0 and 15 as the dialog shows them.
  for (const auto& [word0, shown] : {std::pair<const char*, const char*>{"0x002F", "@"}, {"0x0F2F", "O"}}) {
    // Bits 8 to 11 of word 0 hold the revision, shown as a letter counted from "@". 0x002F has 0
    // there and gives "@", 0x0F2F has 15 and gives "O", and a 1 gives "A".
    StartBoard0(BenchWith(std::string(R"("0": ")") + word0 + "\""));
    HWND config = OpenChild(OpenMain(), IDC_MAIN_CONFIGURATION, kConfigCaption);
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(Item(config, IDC_CFG_REVISION), shown) << word0;
    NextCase();
  }

  // Word 1 with bit 0 set is what the check box for initialization after a reset stands for, so it
  // has to come up checked.
  StartBoard0(BenchWith(R"("1": "0x0001")"));
  HWND config = OpenChild(OpenMain(), IDC_MAIN_CONFIGURATION, kConfigCaption);
  ASSERT_NE(config, nullptr);
  EXPECT_TRUE(Checked(config, IDC_CFG_RESET_INIT));
  // A file of the V-47's key: word 0 with bits 12 and 13 set, word 1 with all bits, 2 to 31
  // numbered; a file of the V-51's key is refused and leaves the image as it was.
  std::string file = "; KRT1 EEPROM values\r\n[002F]\r\nCount=32\r\nW00=112F\r\nW01=FFFE\r\n";
  // The digits are written in decimal and read back as hexadecimal: for i = 17 the line is
  // "W17=1017", which becomes the word 0x1017.
  for (int i = 2; i < 32; ++i) file += "W" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "=" + std::to_string(1000 + i) + "\r\n";
  krt::testing::WriteHostFile(home() + "/values/counter.krt", file);
  // The second file differs in its key alone, so its refusal can only be due to the key.
  std::string v51 = file;
  v51.replace(v51.find("[002F]"), 6, "[0033]");
  krt::testing::WriteHostFile(home() + "/values/v51.krt", v51);
  krt::testing::FileDialogResponder files;
  const std::string values = w32::HostToWindows(home() + "/values");
  files.Answer(values + "\\v51.krt");
  Click(config, IDC_CFG_LOAD);
  EXPECT_EQ(NewBoxTexts(), std::vector<std::string>{"This file is not a correct configuration file!"});
  // The caption still names the EEPROM as the source, which shows that the refused file did not
  // replace the image.
  EXPECT_EQ(UiDriver::Text(config), kConfigCaption);
  files.Answer(values + "\\counter.krt");
  Click(config, IDC_CFG_LOAD);
  EXPECT_EQ(UiDriver::Text(config), "Tile-Bay 3: Configuration from " + values + "\\counter.krt");
  EXPECT_EQ(Item(config, IDC_CFG_REVISION), "A");
  EXPECT_FALSE(Checked(config, IDC_CFG_RESET_INIT));  // word 1 bit 0 of the file
  // Checks the box again after the file has cleared it, so the written word 1 shows the user's
  // change and not the file's bit.
  Click(config, IDC_CFG_RESET_INIT);
  // The question whether to transfer the configuration needs a Yes; the fixture's fallback would
  // answer OK.
  boxes.Answer(IDYES);
  Click(config, IDOK);
  EXPECT_FALSE(::IsWindow(config));
  // Word 0: type and revision, bits 13-15 the field value 1, bit 12 cleared.
  std::vector<WORD> expected = {0x212F, 0x0001};
  // For i = 17 this is 0x1000 + 1 * 0x10 + 7 = 0x1017, the word that the file's line for 17 stands
  // for.
  for (int i = 2; i < 32; ++i) expected.push_back(WORD(0x1000 + (i / 10) * 0x10 + i % 10));  // "10ii" in hex
  EXPECT_EQ(ModuleWords(), expected);
  // Both passes wrote every word, word 0 too: the driver's copy holds the same.
  for (WORD a : {WORD(0), WORD(1), WORD(31)}) EXPECT_EQ(ReadCopy(kSlot, a), expected[a]) << a;
}

TEST_F(V47, TheMainDialogOpensAndZeroesItsRegisterChannelsAndClosesEveryChannelAtItsEnd) {
  StartBoard0(BenchWith());
  // Registers the module holds from before are zeroed.
  B().Change(0, [](bench::Board& b) {
    // A value other than 0 is placed in each of the three registers, so a write that was left out
    // cannot pass for a zeroed register.
    for (uint16_t i : {0, 1, 3}) b.ModuleAt(kSlot, 0)->controls[i] = 0x55;
    return bench::Code(0);
  });
  HWND main = OpenMain();
  ASSERT_NE(main, nullptr);
  const auto registers = OpenSets(0x401);
  ASSERT_EQ(registers.size(), 3u);
  // Each register has a channel of its own, hence first and last index are equal. Register 0
  // selects the interrupt line, 1 holds mask and edges, and 3 is the routing of counters to
  // outputs. Words 4 and 5 are the read and the write mode.
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(registers[i][1], std::vector<WORD>({0, 1, 3})[i]);
    EXPECT_EQ(registers[i][2], registers[i][1]);
    EXPECT_EQ(registers[i][4], 1);
    EXPECT_EQ(registers[i][5], 1);
  }
  for (uint16_t i : {0, 1, 3}) EXPECT_EQ(Control(i), 0) << i;
  EXPECT_EQ(OpenChannelCount(kSlot), 3);
  ASSERT_NE(OpenChild(main, IDC_MAIN_INOUT, kSheetCaption), nullptr);
  // The sheet adds its counter channels to the three register channels, so the count of 0 after
  // the exit covers channels of both windows.
  EXPECT_GT(OpenChannelCount(kSlot), 3);
  // Leaving the main dialog takes the open sheet with it, which is checked below by its caption.
  Click(main, IDC_MAIN_EXIT);
  EXPECT_FALSE(::IsWindow(main));
  EXPECT_FALSE(Window(kSheetCaption));
  EXPECT_EQ(OpenChannelCount(kSlot), 0);
  EXPECT_TRUE(NewBoxes().empty());
}

TEST_F(V47, ChannelsOpenElsewhereDisableBothButtonsUntilResetMdd) {
  StartBoard0(BenchWith());
  HWND main = OpenMain();
  // The first visit installs the driver and leaves again without channels. The test can then open
  // a channel of its own in a working driver before the dialog comes back.
  Click(main, IDC_MAIN_EXIT);
  EXPECT_EQ(OpenChannelCount(kSlot), 0);
  OpenChannelElsewhere();
  main = OpenMain();
  ASSERT_NE(main, nullptr);
  std::vector<krt::testing::Box> shown = NewBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, kOpenChannels);
  EXPECT_EQ(shown[0].type & MB_ICONMASK, UINT(MB_ICONEXCLAMATION));
  EXPECT_FALSE(Enabled(main, IDC_MAIN_CONFIGURATION));
  EXPECT_FALSE(Enabled(main, IDC_MAIN_INOUT));
  // Resetting the driver releases all the slot's channels, including the one the dialog does not
  // know about, so the reason for the disabled buttons is gone.
  Click(main, IDC_MAIN_RESET_MDD);
  EXPECT_TRUE(Enabled(main, IDC_MAIN_CONFIGURATION));
  EXPECT_TRUE(Enabled(main, IDC_MAIN_INOUT));
  // The reset closed the other channel; the registers are open again, and zeroed.
  EXPECT_EQ(OpenChannelCount(kSlot), 3);
  for (uint16_t i : {0, 1, 3}) EXPECT_EQ(Control(i), 0) << i;
  EXPECT_TRUE(NewBoxes().empty());
}

TEST_F(V47, ResetMddWithTheSheetOpenIsRefusedButReopensAndZeroesTheRegistersWithoutALeak) {
  HWND sheet = OpenSheet(BenchWith());
  ASSERT_NE(sheet, nullptr);
  const WORD open = OpenChannelCount(kSlot);
  HWND interrupts = (ShowPage(sheet, 1), Page(sheet));
  // Unmasks INT-4, which sets bit 4 of register 1. This gives the register a value that a later
  // zeroing visibly removes.
  Click(interrupts, IDC_INT_MASK0 + 4);
  EXPECT_EQ(Control(1), 0x10);
  Click(main_, IDC_MAIN_RESET_MDD);
  EXPECT_EQ(NewBoxTexts(), std::vector<std::string>{kCloseWindows});
  // Although the reset is refused, the register channels are opened anew and written with 0, so
  // the 0x10 from before is lost.
  EXPECT_EQ(Control(1), 0);
  // The same number of channels as before shows that the old register channels were closed when
  // the new ones were opened; otherwise three more would be counted.
  EXPECT_EQ(OpenChannelCount(kSlot), open);
  EXPECT_EQ(Program(kSlot), kProgram);
  // The sheet opened again leaves the count as it was, too.
  Click(sheet, IDC_SHEET_EXIT);
  EXPECT_FALSE(::IsWindow(sheet));
  ASSERT_NE(OpenChild(main_, IDC_MAIN_INOUT, kSheetCaption), nullptr);
  EXPECT_EQ(OpenChannelCount(kSlot), open);
}

// ---------------------------------------------------------------- the command layer

TEST(V47CommandLayer, RecordsGiveTheirParameterSetsAndCommandBytes) {
  // `last` and `size` are words 2 and 13 of the set, the only ones that are derived and not
  // copied. The last five fields are the complete command bytes for counter k.
  struct Case {
    const char* name;
    CounterRecord record;
    WORD k;
    WORD last, size;
    BYTE start, stop, load, freeze, reset;
  };
  // Gives the fields values that differ from their defaults and, for the most part, from each
  // other, so that a word copied to the wrong place is noticed.
  auto record = [](WORD mode, WORD cascade = 0) {
    CounterRecord r;
    r.wanted = 1, r.readMode = 2, r.modeWord = mode, r.cascade = cascade;
    r.inputSelect = 0x3000, r.outputSelect = 4, r.control = 0x0410, r.interrupts = 0x0201, r.timeBase = 14, r.auxWord = 1;
    return r;
  };
  // The rows cover each branch that sets the last index and the byte count. Cascade 0x8000 from
  // counter 0 spans counters 0 to 2 and 6 bytes; mode 7 spans 0 and 1 with 4 bytes, also when
  // asked for counter 1. In mode 7 Start and Freeze carry both select bits (0x61, 0x68), while
  // Stop, Load and Reset keep that of k. An index of 3 selects no counter, which leaves the bare
  // command.
  const Case cases[] = {
      {"counter 2 in mode 1", record(1), 2, 2, 2, 0x81, 0x82, 0x84, 0x88, 0x90},
      {"counter 0 in mode 7", record(7), 0, 1, 4, 0x61, 0x22, 0x24, 0x68, 0x30},
      {"counter 0, cascade 0x8000", record(1, 0x8000), 0, 2, 6, 0x21, 0x22, 0x24, 0x28, 0x30},
      {"counter 0, cascade 0x2000 in mode 7", record(7, 0x2000), 0, 1, 4, 0x61, 0x22, 0x24, 0x68, 0x30},
      {"counter 1, cascade 0x4000", record(2, 0x4000), 1, 2, 4, 0x41, 0x42, 0x44, 0x48, 0x50},
      {"counter 1 in mode 7", record(7), 1, 1, 4, 0x61, 0x42, 0x44, 0x68, 0x50},
      {"no counter 3", record(1), 3, 3, 2, 0x01, 0x02, 0x04, 0x08, 0x10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ParameterSet set = CounterParameterSet(c.record, c.k);
    const std::vector<WORD> words(set.words, set.words + 14);
    const WORD word6 = WORD(c.record.cascade | c.record.modeWord);
    // Words 3 and 5 are the constant 1 for every counter; the others come from k or from the
    // record.
    EXPECT_EQ(words, std::vector<WORD>({0x601, c.k, c.last, 1, 2, 1, word6, 0x3000, 4, 0x0410, 0x0201, 14, 1, c.size}));
    EXPECT_EQ(CommandByte(c.record, c.k, kStart), c.start);
    EXPECT_EQ(CommandByte(c.record, c.k, kStop), c.stop);
    EXPECT_EQ(CommandByte(c.record, c.k, kLoad), c.load);
    EXPECT_EQ(CommandByte(c.record, c.k, kFreeze), c.freeze);
    EXPECT_EQ(CommandByte(c.record, c.k, kReset), c.reset);
  }
}

TEST(V47CommandLayer, ACountersValueByItsChannelsKindAndLength) {
  struct Case {
    // `length` counts for the block kind alone, so the word and dword rows pass 0. `pair` tells
    // whether the record is in the mode 7 form.
    const char* name;
    DWORD kind, length;
    bool pair;
    BYTE bytes[8];
    CounterAccess::Form form;
    int64_t value;
  };
  // A byte of 0x12 follows the valid ones in the first three rows, so reading one byte too many
  // changes the result. 0x80010001 has its top bit set and must stay positive. In the mode 7 row
  // the low word 0x0010 counts backward and the next, 0x0005, forward: 5 - 16 = -11. Nine bytes do
  // not fit the buffer and give no access form, which reads as 0.
  const Case cases[] = {
      {"word", 5, 0, false, {0xFE, 0xFF, 0x12}, CounterAccess::kWord, 0xFFFE},
      {"dword", 7, 0, false, {0x01, 0x00, 0x01, 0x80, 0x12}, CounterAccess::kDword, 0x80010001},
      {"48-bit block", 9, 6, false, {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0x12}, CounterAccess::kBlock, 0xBA9876543210},
      {"mode 7 form: forward less backward", 9, 4, true, {0x10, 0x00, 0x05, 0x00}, CounterAccess::kBlock, -11},
      {"a block of 9 bytes", 9, 9, false, {1, 2, 3}, CounterAccess::kNone, 0},
      {"another kind", 3, 0, false, {1, 2, 3}, CounterAccess::kNone, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CounterAccess access = CounterAccessOf(c.kind, c.length);
    EXPECT_EQ(access.form, c.form);
    EXPECT_EQ(CounterValue(access, c.pair, c.bytes), c.value);
  }
}

// ---------------------------------------------------------------- the counter configuration

TEST_F(V47, TheCounterConfigurationEnablesWhatTheModeAllowsAndStoresOnOk) {
  HWND sheet = OpenSheet(BenchWith());
  ASSERT_NE(sheet, nullptr);
  HWND page = Page(sheet);
  // Runs `step` in counter k's configuration dialog. The dialog is modal, so the click on its
  // button does not return until it has closed; the step must be registered beforehand and is
  // called from within.
  auto configure = [&](int k, const std::function<void(HWND)>& step) {
    bool ran = false;
    ui.WhenShown(kCounterConfig, [&](HWND dialog) {
      step(dialog);
      // Closes a dialog that the step has only looked at, as the modal loop would otherwise not
      // end. After an OK in the step the window is gone and this is skipped.
      if (::IsWindow(dialog) && ::IsWindowVisible(dialog)) Click(dialog, IDCANCEL);
      ran = true;
    });
    Click(page, kColumns[k].configuration);
    // Without this check a dialog that never appeared would pass unnoticed, since the expectations
    // inside the step would simply not run.
    EXPECT_TRUE(ran);
  };
  // Gives the parameter words with which counter k's channel is open now, or an empty list when it
  // has none; at() then fails the test instead of reading past the end.
  auto counterSet = [&](WORD k) {
    for (const auto& set : OpenSets(0x601))
      if (set[1] == k) return set;
    return std::vector<WORD>{};
  };
  // Counter 0's Overflow, End and Invalid boxes, the three that speed measurement leaves enabled.
  const std::vector<int> interruptsOf12 = {1060, 1061, 1062};

  // Counter 0 as an encoder of type A, Autostart and "Double B": shown again as stored, and
  // OK without a change stores the same mode word.
  Choose(page, kColumns[0].mode, "Incremental encoder Type A");
  configure(0, [&](HWND d) {
    EXPECT_TRUE(Enabled(d, IDC_CC_EDGE));
    EXPECT_FALSE(Enabled(d, IDC_CC_TIME));
    Click(d, IDC_CC_AUTOSTART);
    Choose(d, IDC_CC_EDGE, "Double B");
    Click(d, IDOK);
  });
  configure(0, [&](HWND d) {
    EXPECT_TRUE(Checked(d, IDC_CC_AUTOSTART));
    EXPECT_EQ(Selected(d, IDC_CC_EDGE), "Double B");
    Click(d, IDOK);
  });
  // Composed of the mode 6 in bits 0 to 3, Autostart as 0x20 and the chosen edge as 0xC0: 0x06 +
  // 0x20 + 0xC0 = 0xE6. As the second OK changed nothing, this also shows that the dialog reads
  // its own bits back correctly.
  EXPECT_EQ(counterSet(0).at(6), 0xE6);

  // Counter 0 measuring speed: the measuring submodes and the autoload list, three of the
  // interrupts, no time base.
  Choose(page, kColumns[0].mode, "Speed measurement");
  configure(0, [&](HWND d) {
    for (int id : {IDC_CC_AUTOSTART, IDC_CC_CONTINUE, IDC_CC_EXTERN, IDC_CC_AUTOFREEZE, IDC_CC_OVERRIDE, IDC_CC_AUTOLOAD})
      EXPECT_TRUE(Enabled(d, id)) << id;
    for (int b = 0; b < 10; ++b) {
      const int id = kInterruptBoxes[b];
      // count() == 1 means that the box is in the list, so the comparison checks both that those
      // three are enabled and that the other seven are not.
      EXPECT_EQ(Enabled(d, id), std::count(interruptsOf12.begin(), interruptsOf12.end(), id) == 1) << id;
    }
    EXPECT_FALSE(Enabled(d, IDC_CC_TIME));
    EXPECT_TRUE(Items(d, IDC_CC_TIME).empty());
    // The mode's defaults: Continue, Extern, Autofreeze and Autoreset.
    EXPECT_EQ(Selected(d, IDC_CC_AUTOLOAD), "Autoreset");
    EXPECT_TRUE(Checked(d, IDC_CC_AUTOFREEZE));
    Choose(d, IDC_CC_AUTOLOAD, "Autoload");
    Click(d, IDOK);
  });
  // The low four bits are the mode, 0xC; the rest, 0x5C0, are the submode bits left after
  // Autoreset was changed to Autoload.
  EXPECT_EQ(counterSet(0).at(6), 0x5CC);
  EXPECT_EQ(counterSet(0).at(11), 0);

  // Counter 1 as an encoder of type B: one interrupt (counter 0's underflow), one input.
  Choose(page, kColumns[0].mode, "Up-counter");
  Choose(page, kColumns[1].mode, "Incremental encoder Type B");
  configure(1, [&](HWND d) {
    // Entry 0 of kInterruptBoxes is counter 0's underflow, the only box enabled although the
    // dialog was opened for counter 1.
    for (int b = 0; b < 10; ++b) EXPECT_EQ(Enabled(d, kInterruptBoxes[b]), b == 0) << b;
    EXPECT_EQ(Items(d, IDC_CC_INPUT), std::vector<std::string>{"DIN-6"});
  });

  // Counter 2 counting up: no underflow sources among its stop commands, its own output.
  configure(2, [&](HWND d) {
    EXPECT_EQ(Items(d, IDC_CC_STOP), std::vector<std::string>({"Intern", "DIN-1", "DIN-2", "DIN-3"}));
    EXPECT_EQ(Items(d, IDC_CC_OUTPUT), std::vector<std::string>({"No", "DOUT-2"}));
    EXPECT_TRUE(Checked(d, IDC_CC_AUTOSTART) == false);
    Click(d, IDC_CC_AUTOSTART);
    Choose(d, IDC_CC_OUTPUT, "DOUT-2");
    Choose(d, IDC_CC_STOP, "DIN-3");
    Click(d, IDOK);
  });
  // Mode 1 with Autostart: 0x01 + 0x20 = 0x21.
  EXPECT_EQ(counterSet(2).at(6), 0x21);
  // DOUT-2 is stored as bit 2, and the same bit appears in the routing register checked below.
  EXPECT_EQ(counterSet(2).at(8), 4);
  EXPECT_EQ(counterSet(2).at(9), 0xC0);
  EXPECT_EQ(Control(3), 4);  // the routing byte
  // Autostart shows again; Cancel changes nothing.
  configure(2, [&](HWND d) {
    EXPECT_TRUE(Checked(d, IDC_CC_AUTOSTART));
    Click(d, IDC_CC_AUTOSTART);
    Choose(d, IDC_CC_OUTPUT, "No");
    Click(d, IDCANCEL);
  });
  // Both changes made before Cancel, Autostart off and no output, must be missing from the
  // channel's words and from the routing register.
  EXPECT_EQ(counterSet(2).at(6), 0x21);
  EXPECT_EQ(Control(3), 4);
  EXPECT_TRUE(NewBoxes().empty());
}

// ---------------------------------------------------------------- the counter page

TEST_F(V47, Counter0CountsThePulsesAtDin0FromStartToStop) {
  HWND sheet = OpenSheet(BenchWith());
  ASSERT_NE(sheet, nullptr);
  HWND page = Page(sheet);
  const CounterColumn& c = kColumns[0];
  Click(page, c.start);
  // The bench delivers 1000 pulses a second at DIN-0, so 250 ms make 250 counts.
  Tick(250);
  Click(page, c.read);
  EXPECT_EQ(Item(page, c.value), "250");
  EXPECT_EQ(Item(page, c.status), "RUNNING");
  Click(page, c.stop);
  // Pulses keep arriving for half a second after Stop, and the value must not move.
  Tick(500);
  Click(page, c.read);
  EXPECT_EQ(Item(page, c.value), "250");
  EXPECT_EQ(Item(page, c.status), "STOPPED");

  // A load value goes into the count; one that is no number loads nothing; Reset clears.
  TypeLoad(page, 0, "1234");
  Click(page, c.load);
  Click(page, c.read);
  EXPECT_EQ(Item(page, c.value), "1234");
  // The counter goes on from 1234 and gets 10 pulses in 10 ms. If the text were taken as 12, the
  // display would show 12 and not 1244.
  TypeLoad(page, 0, "12x");
  Click(page, c.start);
  Tick(10);
  Click(page, c.load);
  Click(page, c.read);
  EXPECT_EQ(Item(page, c.value), "1244");
  // Reset comes before Stop while the counter is running; no test time passes between the clicks,
  // so the count read afterwards is still 0.
  Click(page, c.reset);
  Click(page, c.stop);
  Click(page, c.read);
  EXPECT_EQ(Item(page, c.value), "0");
  EXPECT_TRUE(NewBoxes().empty());
}

TEST_F(V47, AnEncoderOfTypeBTakesCounter1AndCountsBothWays) {
  HWND sheet = OpenSheet(BenchWith());
  ASSERT_NE(sheet, nullptr);
  HWND page = Page(sheet);
  Choose(page, kColumns[0].mode, "Incremental encoder Type B");
  // Counter 1 is part of the encoder pair now and its column disappears, group box and labels
  // included; counter 2 is not affected.
  EXPECT_FALSE(Shown(page, kColumns[1].group));
  EXPECT_FALSE(Shown(page, kColumns[1].mode));
  EXPECT_TRUE(Shown(page, kColumns[2].mode));
  auto sets = OpenSets(0x601);
  ASSERT_EQ(sets.size(), 2u);  // counters 0 and 2
  // The one channel reaches from index 0 to 1 and is read as 4 bytes, which hold the backward and
  // the forward steps as separate 16-bit words.
  EXPECT_EQ(sets[0][2], 1);
  EXPECT_EQ(sets[0][6], 7);
  EXPECT_EQ(sets[0][7], 0x3000);
  EXPECT_EQ(sets[0][13], 4);
  EXPECT_EQ(sets[1][1], 2);
  Click(page, kColumns[0].start);
  MoveEncoder(-5);
  Click(page, kColumns[0].read);
  // A negative value can only come from subtracting the two words; read as a plain 32-bit number
  // the result would never be below 0.
  EXPECT_EQ(Item(page, kColumns[0].value), "-5");
  MoveEncoder(3);
  Click(page, kColumns[0].read);
  EXPECT_EQ(Item(page, kColumns[0].value), "3");

  // Up-counter again gives counter 1 back, counting up.
  Choose(page, kColumns[0].mode, "Up-counter");
  EXPECT_TRUE(Shown(page, kColumns[1].group));
  // Counter 1 has its own channel again, with the mode word 1 for counting up and no trace of the
  // pair.
  sets = OpenSets(0x601);
  ASSERT_EQ(sets.size(), 3u);
  EXPECT_EQ(sets[1][1], 1);
  EXPECT_EQ(sets[1][6], 1);
  EXPECT_TRUE(NewBoxes().empty());
}

TEST_F(V47, CascadesChainTheirCountersAndShowAll48Bits) {
  // The words argument is an empty string here; it is written out because the last argument is
  // needed. DIN-6, which feeds counter 1, gets 100 pulses a second beside the 1000 at DIN-0.
  HWND sheet = OpenSheet(BenchWith(R"()", "", R"("pulses": {"0": 1000, "6": 100})"));
  ASSERT_NE(sheet, nullptr);
  HWND page = Page(sheet);
  Click(page, kColumns[2].start);
  Choose(page, IDC_CASCADE, "Counter 1 - 2");
  EXPECT_TRUE(Shown(page, kColumns[1].group));
  EXPECT_FALSE(Shown(page, kColumns[2].group));
  auto sets = OpenSets(0x601);
  ASSERT_EQ(sets.size(), 2u);
  // First and last index of the second set: the channel starts at counter 1 and ends at counter 2.
  EXPECT_EQ(std::vector<WORD>(sets[1].begin() + 1, sets[1].begin() + 3), std::vector<WORD>({1, 2}));
  // The cascade bit 0x4000 is stored in its lowest counter and joined with that counter's mode 1.
  EXPECT_EQ(sets[1][6], 0x4001);
  EXPECT_EQ(sets[1][13], 4);
  // Counter 1 counts DIN-6 into 32 bits.
  TypeLoad(page, 1, "131070");  // 0x1FFFE
  Click(page, kColumns[1].load);
  Click(page, kColumns[1].start);
  // 100 pulses a second give 10 counts in 100 ms, from 0x1FFFE to 0x20008. The low 16 bits
  // overflow on the way, so the result is right only if the carry reaches counter 2.
  Tick(100);
  Click(page, kColumns[1].read);
  EXPECT_EQ(Item(page, kColumns[1].value), "131080");
  EXPECT_EQ(Item(page, kColumns[2].status), "RUNNING");  // the cascade's upper half

  Choose(page, IDC_CASCADE, "Counter 0 - 1 - 2");
  EXPECT_FALSE(Shown(page, kColumns[1].group));
  sets = OpenSets(0x601);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0][2], 2);
  EXPECT_EQ(sets[0][13], 6);
  // Needs 37 bits, so both the load and the read have to pass all 6 bytes; cut to 32 bits the
  // value would be 0.
  TypeLoad(page, 0, "68719476736");  // 2^36
  Click(page, kColumns[0].load);
  Click(page, kColumns[0].start);
  Tick(100);
  Click(page, kColumns[0].read);
  EXPECT_EQ(Item(page, kColumns[0].value), "68719476836");
  EXPECT_TRUE(NewBoxes().empty());
}

TEST_F(V47, DirectReadsFreezeFirstWhileLatchReadsShowTheLastFreeze) {
  HWND sheet = OpenSheet(BenchWith());
  ASSERT_NE(sheet, nullptr);
  HWND page = Page(sheet);
  const CounterColumn& c = kColumns[0];
  // The dialog's step is registered before the click that opens it, because that click returns
  // only after the dialog has closed.
  ui.WhenShown(kCounterConfig, [&](HWND d) {
    Choose(d, IDC_CC_READ_MODE, "Latch");
    Click(d, IDOK);
  });
  Click(page, c.configuration);
  Click(page, c.start);
  Tick(100);
  Click(page, c.read);
  // The counter has been running for 100 ms, but in Latch mode the read shows what the last Freeze
  // stored, and there has been none yet.
  EXPECT_EQ(Item(page, c.value), "0");
  Click(page, c.freeze);
  Tick(100);
  Click(page, c.read);
  // The Freeze came at 100 and another 100 ms passed before the read, so 200 here would mean that
  // the read had frozen the count itself.
  EXPECT_EQ(Item(page, c.value), "100");
  // Back to "Direct": every read, also the automatic ones, freezes the count first.
  ui.WhenShown(kCounterConfig, [&](HWND d) {
    Choose(d, IDC_CC_READ_MODE, "Direct");
    Click(d, IDOK);
  });
  Click(page, c.configuration);
  Click(page, c.start);
  Click(page, c.autoRead);
  Tick(100);
  // How much was counted before the first automatic read is not fixed, so only its being above 0
  // and the exact step to the next read are checked.
  const int64_t first = std::stoll(Item(page, c.value));
  EXPECT_GT(first, 0);
  Tick(100);
  EXPECT_EQ(std::stoll(Item(page, c.value)), first + 100);
  EXPECT_TRUE(NewBoxes().empty());
}

TEST_F(V47, PollingRunsEvery100MsAlsoUnderTheModalDialogAndStopsAtAnError) {
  HWND sheet = OpenSheet(BenchWith());
  ASSERT_NE(sheet, nullptr);
  HWND page = Page(sheet);
  const CounterColumn& c = kColumns[0];
  Click(page, c.autoRead);
  Click(page, c.start);
  Tick(100);
  const std::string first = Item(page, c.value);
  EXPECT_EQ(Item(page, c.status), "RUNNING");
  // The polling fetches the states of the other counters too, and those that were not started must
  // be shown as stopped.
  EXPECT_EQ(Item(page, kColumns[1].status), "STOPPED");
  Tick(100);
  EXPECT_EQ(std::stoll(Item(page, c.value)), std::stoll(first) + 100);

  // The modal counter configuration leaves the polling running; its Cancel still applies,
  // which unchecks the automatic reads and keeps the counter counting.
  int64_t beforeModal = 0, underModal = 0;
  // The clock advances inside the modal dialog, and the value is read from the page behind it. It
  // can only have changed if the page's timer messages are still handled there.
  ui.WhenShown(kCounterConfig, [&](HWND d) {
    beforeModal = std::stoll(Item(page, c.value));
    Tick(200);
    underModal = std::stoll(Item(page, c.value));
    Click(d, IDCANCEL);
  });
  Click(page, c.configuration);
  // (The modal loop's own waits may take the clock a little further.)
  EXPECT_GE(underModal, beforeModal + 200);
  EXPECT_LT(underModal, beforeModal + 300);
  EXPECT_FALSE(Checked(page, c.autoRead));
  Tick(100);
  // The display stands still since the automatic read is off, while the manual read that follows
  // shows that the counter itself went on.
  EXPECT_EQ(std::stoll(Item(page, c.value)), underModal);
  Click(page, c.read);
  EXPECT_GT(std::stoll(Item(page, c.value)), underModal);

  // A failing status read shows its error once and stops the polling.
  Click(page, c.autoRead);
  // Exactly one call fails. If the polling went on after the box, the following reads would
  // succeed and the value would move again.
  B().Inject({.call = "mdd8_read_channel_block", .code = QVX_ERR_CHANNEL_SERVICE, .count = 1});
  Tick(100);
  std::vector<krt::testing::Box> shown = NewBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, kErrorCaption);
  const std::string stopped = Item(page, c.value);
  Tick(500);
  EXPECT_EQ(Item(page, c.value), stopped);
  // It resumes when the page becomes active again.
  ShowPage(sheet, 2);
  ShowPage(sheet, 0);
  Tick(100);
  // Returning to the page starts the polling again without another click on its check box.
  EXPECT_NE(Item(page, c.value), stopped);
  EXPECT_TRUE(NewBoxes().empty());
}

// ---------------------------------------------------------------- interrupt and DIN/DOUT/LED pages

TEST_F(V47, TheInterruptPageShowsAndWritesTheMaskEdgesAndLine) {
  struct Case {
    uint32_t line;
    const char* shown;
  };
  // 7 and 2 are lines the list has names for, while the register value 9 is shown as "No".
  for (const Case& c : {Case{7, "NMI"}, Case{9, "No"}, Case{2, "IRQ-B"}}) {
    SCOPED_TRACE(c.line);
    StartBoard0(BenchWith());
    main_ = OpenMain();
    // Done after the main dialog has opened, as that writes zeros to these registers, and before
    // the sheet opens, so that the page finds the values when it is shown.
    B().Change(0, [&](bench::Board& b) {
      // The low 16 bits are the mask, where a set bit means unmasked: 3 unmasks INT-0 and INT-1.
      // From bit 16 on follow the edges, so 0x00010000 turns DIN-0 to "-".
      b.ModuleAt(kSlot, 0)->controls[1] = 0x00010003;
      b.ModuleAt(kSlot, 0)->controls[0] = c.line;
      return bench::Code(0);
    });
    HWND sheet = OpenChild(main_, IDC_MAIN_INOUT, kSheetCaption);
    ASSERT_NE(sheet, nullptr);
    ShowPage(sheet, 1);
    HWND page = Page(sheet);
    EXPECT_EQ(Selected(page, IDC_INT_IRQ_LINE), c.shown);
    for (int n = 0; n < 16; ++n) EXPECT_EQ(Item(page, IDC_INT_MASK0 + n), n < 2 ? "unmasked" : "masked") << n;
    for (int n = 0; n < 12; ++n) EXPECT_EQ(Item(page, IDC_INT_EDGE0 + n), n == 0 ? "-" : "+") << n;
    NextCase();
  }

  HWND sheet = OpenSheet(BenchWith());
  ASSERT_NE(sheet, nullptr);
  // This time the sheet is already open when the register changes. The page takes the register
  // over when it becomes active, so the clicks below start from 0x00010003.
  B().Change(0, [&](bench::Board& b) {
    b.ModuleAt(kSlot, 0)->controls[1] = 0x00010003;
    return bench::Code(0);
  });
  ShowPage(sheet, 1);
  HWND page = Page(sheet);
  Click(page, IDC_INT_MASK0);
  EXPECT_EQ(Item(page, IDC_INT_MASK0), "masked");
  // Masking INT-0 clears bit 0 alone; INT-1 and DIN-0's edge must keep their bits.
  EXPECT_EQ(Control(1), 0x00010002);
  Click(page, IDC_INT_EDGE0 + 11);
  EXPECT_EQ(Item(page, IDC_INT_EDGE0 + 11), "-");
  // The edge of DIN-11 is bit 16 + 11 = 27, that is 0x08000000, added to the bits that were there.
  EXPECT_EQ(Control(1), 0x08010002);
  Choose(page, IDC_INT_IRQ_LINE, "NMI");
  EXPECT_EQ(Control(0), 7);
  EXPECT_TRUE(NewBoxes().empty());
}

TEST_F(V47, TheDinDoutLedPageWorksTheLinesOnlyWhileItIsActive) {
  // 0xF801 sets bits 0 and 11 and also bits 12 to 15, for which the page has no line.
  HWND sheet = OpenSheet(BenchWith("", "", R"("digitalIn": "0xF801")"));
  ASSERT_NE(sheet, nullptr);
  HWND counters = Page(sheet);
  // Counters 0 and 2 drive DOUT-0 and DOUT-2: routing byte 5.
  for (int k : {0, 2}) {
    ui.WhenShown(kCounterConfig, [&](HWND d) {
      Choose(d, IDC_CC_OUTPUT, k == 0 ? "DOUT-0" : "DOUT-2");
      Click(d, IDOK);
    });
    Click(counters, kColumns[k].configuration);
  }
  EXPECT_EQ(Control(3), 5);
  ShowPage(sheet, 2);
  HWND page = Page(sheet);
  // The page opens channels only for the outputs that no counter drives. With DOUT-0 and DOUT-2
  // taken, 1 and 3 remain.
  const auto douts = OpenSets(0x102);
  ASSERT_EQ(douts.size(), 2u);
  EXPECT_EQ(douts[0][1], 1);
  EXPECT_EQ(douts[1][1], 3);
  // Button and "used by" text share one place, so exactly one of them may be visible for each of
  // the first three outputs.
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(Shown(page, IDC_DOUT0 + k), k == 1) << k;
    EXPECT_EQ(Shown(page, IDC_DOUT_USED0 + k), k != 1) << k;
  }
  EXPECT_EQ(Item(page, IDC_DOUT_USED0), "used by counter-0");
  EXPECT_EQ(Item(page, IDC_DOUT_USED0 + 2), "used by counter-2");
  // One channel for each of the two LEDs, but a single one for all the DIN lines.
  EXPECT_EQ(OpenSets(0x402).size(), 2u);
  EXPECT_EQ(OpenSets(0x101).size(), 1u);

  Click(page, IDC_DIO_READ);
  std::string din;
  for (int n = 0; n < 12; ++n) din += Item(page, IDC_DIN0 + n);
  EXPECT_EQ(din, "100000000001");
  Click(page, IDC_DOUT0 + 1);
  Click(page, IDC_DOUT0 + 3);
  Click(page, IDC_LED1);
  EXPECT_EQ(Item(page, IDC_DOUT0 + 1), "1");
  // DOUT-1 and DOUT-3 are bits 1 and 3: 0x02 + 0x08 = 0x0A.
  EXPECT_EQ(Module().digitalOut, 0x0Au);
  EXPECT_EQ(Module().leds[1], 1);
  Click(page, IDC_LED1);
  EXPECT_EQ(Module().leds[1], 0);

  // Reading automatically follows the inputs every 100 ms.
  Click(page, IDC_DIO_AUTO);
  B().Change(0, [&](bench::Board& b) {
    // DIN-1 goes high and DIN-11 low, so the automatic read has to show a change in both
    // directions.
    b.ModuleAt(kSlot, 0)->digitalIn = 0x0002;
    return bench::Code(0);
  });
  Tick(100);
  EXPECT_EQ(Item(page, IDC_DIN0 + 1), "1");
  EXPECT_EQ(Item(page, IDC_DIN0 + 11), "0");

  // Leaving the page closes its channels.
  ShowPage(sheet, 0);
  // The counter page is active again, and DOUT, LED and DIN must be left without a channel.
  EXPECT_TRUE(OpenSets(0x102).empty());
  EXPECT_TRUE(OpenSets(0x402).empty());
  EXPECT_TRUE(OpenSets(0x101).empty());
  EXPECT_TRUE(NewBoxes().empty());
}

// ---------------------------------------------------------------- the default bench

TEST_F(V47, TheDefaultBenchsV47CountsItsPulsesInKrt32) {
  ASSERT_TRUE(Start());  // the installation's default bench
  CMainFrame& f = Frame();
  HWND list = ::GetDlgItem(f.m_wndDlgBar2.m_hWnd, IDC_BOARD_LIST);
  std::vector<std::string> boards = UiDriver::Items(list);
  // The board is looked up by the start of its text, because the rest of the entry belongs to the
  // default bench and not to this test.
  auto board1 = std::find_if(boards.begin(), boards.end(), [](const std::string& s) { return s.rfind("Board 1:", 0) == 0; });
  ASSERT_NE(board1, boards.end());
  ::SendMessageA(list, CB_SETCURSEL, WPARAM(board1 - boards.begin()), 0);
  // CB_SETCURSEL changes the selection without notifying the parent window, so the message that a
  // user's choice would cause is sent here by hand.
  f.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BOARD_LIST, CBN_SELCHANGE), LPARAM(list));
  ASSERT_EQ(f.currentBoard, 1);
  UiDriver::RunUntilIdle();
  MarkBoxes();

  HWND main = DoubleClickSlot("Slot 5: V-47 (Rev. A)", "Tile-Bay 5: V-47 Assistant");
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(Item(main, IDC_MAIN_MODEL), "V-47");
  HWND sheet = OpenChild(main, IDC_MAIN_INOUT, "Tile-Bay 5: V-47 Counter");
  ASSERT_NE(sheet, nullptr);
  HWND page = Page(sheet);
  const CounterColumn& c = kColumns[0];
  Click(page, c.start);
  Tick(100);
  Click(page, c.read);
  const int64_t first = std::stoll(Item(page, c.value));
  Tick(100);
  Click(page, c.read);
  EXPECT_GT(first, 0);
  // The first value only has to be positive; the difference of 100 in 100 ms shows the rate of
  // 1000 pulses a second.
  EXPECT_EQ(std::stoll(Item(page, c.value)), first + 100);
  // DIN-11 is held high.
  ShowPage(sheet, 2);
  Click(Page(sheet), IDC_DIO_READ);
  EXPECT_EQ(Item(Page(sheet), IDC_DIN0 + 11), "1");
  EXPECT_TRUE(NewBoxes().empty());
}

}  // namespace
