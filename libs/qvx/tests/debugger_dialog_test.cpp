// The debugger dialog through a_qvx_debugger: settings from and to the registry, the lists
// of the board types, the state texts of the bench's debugger programs, installing,
// starting and stopping them, and a stack size out of range.
#include <gtest/gtest.h>

#include "item_window_fixture.h"
#include "testing/clock.h"
#include "testing/home.h"
#include "win32/registry.h"

namespace {

using krt::testing::UiDriver;

// Takes only the board type. Which board it works on is settled by Start(type, board), so Run
// calls Start before it.
const w32::LazyProc<void(WORD)> Debugger("A_QVX", "a_qvx_debugger");
const w32::LazyProc<WORD(char*)> GetKrt32Path("krt1", "GetKrt32Path");

// Read and the steps find the controls by these ids, so they must match those of the dialog's
// template.
enum : int {
  kKernelState = 1119, kInterfaceState = 1120, kBaud = 1055, kInterface = 1113, kVersion = 1116, kQuartz = 1115,
  kStack = 1122, kPath = 1121, kStart = 1117, kStop = 1118,
};
constexpr char kTitle[] = "KRT32 - Debugger settings";
// Compared whole with the box's text. The upper bound 65520 is 0xFFF0, below the largest 16-bit
// number, so 70000 is out of range for the tests.
constexpr char kStackMessage[] = "Please enter an integer between 0 and 65520.";

// Board 2 already holds tasks 255 and 254, so the state tests need no installation (65280 is
// 0xFF00, 65281 is 0xFF01). Board 1 holds neither, which makes Start install them. The tests run
// type 8 on board 1, type 6 on board 2, type 2 on board 3 and type 7 on board 4.
const char* kBench = R"({"boards": [{"board": 1, "kind": "QVX-8"}, {"board": 2, "kind": "QVX-6", "qvx": {"tasks": [
    {"task": 255, "program": 65280}, {"task": 254, "program": 65281}]}}, {"board": 3, "kind": "QVX-2"},
  {"board": 4, "kind": "QVX-7"}]})";

// A copy of what the dialog shows at one moment. A step fills it while the window exists, and the
// test checks it after Run has returned.
struct Fields {
  std::string kernel, interface, baud, channel, version, quartz, stack, path;
  bool start = false, stop = false;
};

class DebuggerDialog : public ItemWindowTest {
 protected:
  // The bench description is set here, before a test body runs, so each test starts from the same
  // four boards.
  void SetUp() override {
    ItemWindowTest::SetUp();
    UseBench(kBench);
  }
  // Opens the dialog for a type on a board and lets the steps act on it. The count RunModal
  // returns must equal the number of steps, so a dialog that ends too early fails the test even
  // when the steps hold no check of their own.
  void Run(WORD type, WORD board, std::vector<ModalStep> steps) {
    Start(type, board);
    // Taken before the move, since a moved-from vector's size can't be relied on.
    const size_t n = steps.size();
    EXPECT_EQ(RunModal(kTitle, std::move(steps), [&] { Debugger(type); }), n);
  }
  // Fills Fields by position, so the order here must follow the order of its members. As eight of
  // them are strings, a swap would compile and only mix up the values.
  static Fields Read(HWND d) {
    return {Text(d, kKernelState), Text(d, kInterfaceState), Text(d, kBaud),  Text(d, kInterface),
            Text(d, kVersion),     Text(d, kQuartz),         Text(d, kStack), Text(d, kPath),
            UiDriver::Enabled(GetDlgItem(d, kStart)), UiDriver::Enabled(GetDlgItem(d, kStop))};
  }
  // The default path expected in the tests: the folder GetKrt32Path reports, then the driver
  // folder with a closing backslash. The buffer starts zeroed, so it is a valid string even if
  // nothing is written to it.
  static std::string DriverFolder() {
    char path[MAX_PATH + 1] = {};
    GetKrt32Path(path);
    return std::string(path) + "\\driver\\";
  }
  // The key depends on the board type alone: type 8 gives a key ending in QV8, whatever the
  // board's number.
  static std::string Key(WORD type) { return "SOFTWARE\\Quorva\\KRT32\\QV" + std::to_string(type); }
  // A value of the type's key: a dword as its decimal text, a string as it is; "-" missing.
  static std::string Value(WORD type, const char* name) {
    HKEY key = nullptr;
    // Told apart from a missing value: "no key" means the type's key can't be opened, "-" that the
    // key is there but the value can't be read.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, Key(type).c_str(), 0, KEY_READ, &key) != 0) return "no key";
    BYTE data[600] = {};
    // One byte less than the buffer is offered, so the last byte stays zero and ends a string that
    // was stored without its terminator.
    DWORD size = sizeof data - 1, kind = 0;
    std::string v = "-";
    if (RegQueryValueExA(key, name, nullptr, &kind, data, &size) == 0)
      v = kind == REG_DWORD ? std::to_string(*reinterpret_cast<DWORD*>(data)) : std::string(reinterpret_cast<char*>(data));
    RegCloseKey(key);
    return v;
  }
  // Creates the key or opens the one that exists, so SetStrings and SetDwords can be used one
  // after the other on the same type. ASSERT_EQ leaves only this helper on failure; the test
  // itself goes on.
  static void SetStrings(WORD type, const std::vector<std::pair<const char*, const char*>>& values) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, Key(type).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
    // The length handed over counts the terminating zero, as a REG_SZ value should.
    for (const auto& [name, text] : values)
      RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), DWORD(std::strlen(text) + 1));
    RegCloseKey(key);
  }
  // The counterpart of SetStrings for numbers. A value of the same name is replaced together with
  // its type.
  static void SetDwords(WORD type, const std::vector<std::pair<const char*, DWORD>>& values) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, Key(type).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
    for (const auto& [name, v] : values) RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
    RegCloseKey(key);
  }
  // The board object keeps its interface while A_QVX stays loaded, and a missing value
  // leaves it as it is: a run with the value stored sets it, then the type's key goes.
  void BoardInterface(WORD type, WORD board, DWORD channel) {
    // The run needs no steps: opening the dialog is enough to take the stored channel over into
    // the board object.
    SetDwords(type, {{"debug_interface", channel}});
    Run(type, board, {});
    // Succeeds only if the key exists, so afterwards the type surely starts without stored
    // settings while the board object keeps the channel.
    ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, Key(type).c_str()), 0);
  }
  // Null when the board has no task of that number. The pointer leads into the board's own
  // container, so use it only inside the callback that was given the board.
  static const bench::Task* Task(const bench::Board* b, uint16_t number) {
    auto it = b->qvx.tasks.find(number);
    return it == b->qvx.tasks.end() ? nullptr : &it->second;
  }
  // State and error bytes of the bench's debugger programs on board 2 (kernel 255, interface 254).
  static void Programs(uint8_t kernelState, uint8_t kernelError, uint8_t interfaceState, uint8_t interfaceError) {
    // Both tasks must exist: at() throws for a missing one instead of adding an empty task. Byte 0
    // of each program is its state and byte 1 its error.
    B().Change(2, [&](bench::Board& b) {
      b.qvx.tasks.at(255).params[0] = kernelState;
      b.qvx.tasks.at(255).params[1] = kernelError;
      b.qvx.tasks.at(254).params[0] = interfaceState;
      b.qvx.tasks.at(254).params[1] = interfaceError;
      return bench::Code(0);
    });
  }

  // Time moves only when a test advances it. A step of 1000 brings the dialog to its next reading
  // of the state, so no test has to wait in real time.
  krt::testing::VirtualClock clock_;
};

TEST_F(DebuggerDialog, WithoutAKeyTheDefaultsShowAndExitStoresThem) {
  // An earlier test may have left channel B in the board object. This puts it back to 0, shown as
  // A, and removes the key.
  BoardInterface(8, 1, 0);
  Fields f;
  Run(8, 1, {[&](HWND d) { f = Read(d); }, [&](HWND d) { Command(d, IDOK); }});
  EXPECT_EQ(f.baud, "9600");
  EXPECT_EQ(f.channel, "A");
  EXPECT_EQ(f.version, "2.0 ... 3.1");
  EXPECT_EQ(f.quartz, "4.9152");
  EXPECT_EQ(f.stack, "10000");
  EXPECT_EQ(f.path, DriverFolder());
  EXPECT_EQ(f.kernel, "not loaded");
  EXPECT_EQ(f.interface, "not loaded");
  EXPECT_TRUE(f.start);
  EXPECT_FALSE(f.stop);
  EXPECT_EQ(Value(8, "debug_path"), DriverFolder());
  // The registry holds codes where the dialog shows texts: interface 0 is "A", quartz 0 is
  // "4.9152" and version 2 is "2.0 ... 3.1". Baud rate and stack size are stored as the numbers
  // themselves.
  const std::pair<const char*, const char*> stored[] = {{"debug_interface", "0"}, {"debug_baud", "9600"},
                                                        {"debug_quarzclock", "0"}, {"debug_version", "2"},
                                                        {"debug_stack", "10000"}};
  for (const auto& [name, v] : stored) EXPECT_EQ(Value(8, name), v) << name;
  EXPECT_EQ(boxes_.Count(), 0u);
}

TEST_F(DebuggerDialog, StoredSettingsAreTakenAndValuesOfAnotherTypeIgnored) {
  SetStrings(7, {{"debug_path", "C:\\dbg\\"}, {"debug_baud", "19200"}});
  // Here version 4 stands for "4.0 ... 4.5", quartz 1 for "7.3728" and interface 1 for "B". The
  // unknown name is there to show that it disturbs nothing.
  SetDwords(7, {{"debug_version", 4}, {"debug_stack", 2048}, {"debug_quarzclock", 1}, {"debug_interface", 1},
                {"debug_unknown", 9}});
  // A string where a number belongs, so type 8 has a key but no usable stack size and must fall
  // back to 10000.
  SetStrings(8, {{"debug_stack", "500"}});
  Fields seven, eight;
  // Type 7 has to run first, because type 8 is then expected to show the interface this run leaves
  // behind.
  Run(7, 4, {[&](HWND d) { seven = Read(d); }});
  Run(8, 1, {[&](HWND d) { eight = Read(d); }});
  EXPECT_EQ(seven.path, "C:\\dbg\\");
  EXPECT_EQ(seven.baud, "9600");  // a string where a number belongs
  EXPECT_EQ(seven.version, "4.0 ... 4.5");
  EXPECT_EQ(seven.stack, "2048");
  EXPECT_EQ(seven.quartz, "7.3728");
  EXPECT_EQ(seven.channel, "B");
  EXPECT_EQ(eight.channel, "B");  // none stored for the type: the board object's, as type 7 left it
  EXPECT_EQ(eight.stack, "10000");
  EXPECT_EQ(eight.path, DriverFolder());
}

TEST_F(DebuggerDialog, APathGetsItsBackslashWhenTheFieldIsLeft) {
  std::string path;
  // The blanks around the path are typed on purpose and must be gone in the result. The click into
  // the stack field takes the focus away, which completes the path; the next step reads it.
  Run(8, 1,
      {[&](HWND d) { ui_.TypeInto(GetDlgItem(d, kPath), " C:\\kernels "); },
       [&](HWND d) { ui_.Click(GetDlgItem(d, kStack)); },
       [&](HWND d) {
         path = Text(d, kPath);
         // 259 is MAX_PATH less one, which leaves room for the terminating zero.
         EXPECT_EQ(SendMessageA(GetDlgItem(d, kPath), EM_GETLIMITTEXT, 0, 0), 259);
         Command(d, IDOK);
       }});
  EXPECT_EQ(path, "C:\\kernels\\");
  EXPECT_EQ(Value(8, "debug_path"), "C:\\kernels\\");
}

TEST_F(DebuggerDialog, TheLabBoardHasNoFastBaudRateNorInterfaceOrQuartzChoice) {
  // Filled inside the step, in the order of the ids: six controls that must be hidden, then the
  // version list as the one that must stay visible.
  std::vector<std::string> bauds;
  std::vector<bool> visible;
  Run(2, 3, {[&](HWND d) {
        bauds = UiDriver::Items(GetDlgItem(d, kBaud));
        for (int id : {1139, 1120, 1140, 1113, 1141, 1115}) visible.push_back(UiDriver::Visible(GetDlgItem(d, id)));
        visible.push_back(UiDriver::Visible(GetDlgItem(d, kVersion)));
      }});
  EXPECT_EQ(bauds, (std::vector<std::string>{"9600", "19200", "38400"}));
  EXPECT_EQ(visible, (std::vector<bool>{false, false, false, false, false, false, true}));
}

TEST_F(DebuggerDialog, TheStateTextsFollowTheBoardsPrograms) {
  // Each row gives the four bytes and the texts they must lead to. The kernel's error byte is
  // varied only in state 3, where 6 gives "Error: Wrong Zox" and 9 just "Error:". Interface errors
  // 4 and 5 share one text, and error 6 shows none. The texts are compared character by character,
  // so their spelling and spacing must stay as the dialog has them.
  const struct {
    uint8_t kernelState, kernelError, interfaceState, interfaceError;
    const char *kernel, *interface;
  } cases[] = {
      {0, 0, 0, 0, "Program ready", "Program ready"},
      {2, 0, 2, 0, "Kernel activated, waiting for handshake", "Program running"},
      {3, 0, 3, 0, "Error: No error has occured", "Error:No error occured"},
      {3, 6, 3, 1, "Error: Wrong Zox", "Error: Wrong communication channel selected"},
      {3, 7, 3, 2, "Error: Communication task not available", "Error: Wrong baud rate selected"},
      {3, 9, 3, 3, "Error:", "Error: It is not possible to initialize SCC"},
      {4, 0, 3, 4, "Program halted", "Error: Transmit-Timeout! Break down of connection with Turbo-Debugger"},
      {5, 0, 3, 5, "Initialization phase", "Error: Transmit-Timeout! Break down of connection with Turbo-Debugger"},
      {6, 0, 3, 8, "Connection to Turbo-Debugger established", "Error: Wrong module slot detected"},
      {7, 0, 3, 6, "Turbo-Debugger has broken off connection", ""},
      {8, 0, 1, 0, "The program to be debugged was found on board", ""},
      {9, 0, 4, 0,
       "The program to be debugged does not contain any debug information, or is not installed on the board", ""},
      {10, 0, 0, 0, "Searching for program to be debugged", "Program ready"},
      {11, 0, 0, 0, "Wrong or unknown command from Turbo-Debugger", "Program ready"},
      {12, 0, 0, 0, "Error in communication interface", "Program ready"},
      {13, 0, 0, 0, "Insufficent memory (maybe stack size should be reduced)", "Program ready"},
      {1, 0, 0, 0, "", "Program ready"},
      {14, 0, 0, 0, "", "Program ready"},
  };
  // Both programs are at rest before the dialog opens, so its first reading doesn't depend on what
  // the bench starts with.
  Programs(0, 0, 0, 0);
  std::vector<ModalStep> steps;
  std::vector<std::pair<std::string, std::string>> shown;
  bool startDisabled = false;
  steps.push_back([&](HWND d) { startDisabled = !UiDriver::Enabled(GetDlgItem(d, kStart)); });
  // Each row adds three steps: set the bytes and advance the clock, wait for the texts, record
  // them. With the first step, 18 rows make 55 steps, and Run checks that number.
  for (const auto& c : cases) {
    // The row is captured by copy because the steps run only later, in Run, when the loop variable
    // is gone.
    steps.push_back([&, c](HWND) {
      Programs(c.kernelState, c.kernelError, c.interfaceState, c.interfaceError);
      clock_.Advance(1000);  // to the next reading of the state
    });
    steps.push_back(Until([&, c](HWND d) { return Text(d, kKernelState) == c.kernel && Text(d, kInterfaceState) == c.interface; }));
    steps.push_back([&](HWND d) { shown.emplace_back(Text(d, kKernelState), Text(d, kInterfaceState)); });
  }
  Run(6, 2, std::move(steps));
  EXPECT_TRUE(startDisabled);  // both programs run: only Stop
  // Must hold before the loop below, which uses one index for both lists.
  ASSERT_EQ(shown.size(), std::size(cases));
  for (size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(shown[i].first, cases[i].kernel) << i;
    EXPECT_EQ(shown[i].second, cases[i].interface) << i;
  }
  // Without the interface program it says so and the kernel's state, read only with both,
  // is not shown; without either both say so.
  Fields noInterface, neither;
  // Removed while no dialog is open; the next Run opens a new one that finds only the kernel
  // program. Start is offered again, as one of the two is missing.
  B().Change(2, [](bench::Board& b) {
    b.qvx.tasks.erase(254);
    return bench::Code(0);
  });
  Run(6, 2, {[&](HWND d) { noInterface = Read(d); }});
  EXPECT_EQ(noInterface.kernel, "");
  EXPECT_EQ(noInterface.interface, "not loaded");
  EXPECT_TRUE(noInterface.start);
  EXPECT_FALSE(noInterface.stop);
  B().Change(2, [](bench::Board& b) {
    b.qvx.tasks.erase(255);
    return bench::Code(0);
  });
  Run(6, 2, {[&](HWND d) { neither = Read(d); }});
  EXPECT_EQ(neither.kernel, "not loaded");
  EXPECT_EQ(neither.interface, "not loaded");
}

TEST_F(DebuggerDialog, StartInstallsTheProgramsFromTheDefaultFolderAndStartsThemStopStops) {
  Fields started, running, stopped;
  Run(8, 1,
      {[&](HWND d) {
         // A failed ASSERT in a lambda leaves only this step; the later steps still run.
         ASSERT_TRUE(ui_.ChooseInCombo(GetDlgItem(d, kBaud), "38400"));
         ui_.TypeInto(GetDlgItem(d, kStack), "2048");
       },
       [&](HWND d) {
         Command(d, kStart);
         // Read before the clock moves: the buttons must change with the command itself, while the
         // state text follows only at the next reading.
         started = Read(d);
         clock_.Advance(1000);
       },
       Until([](HWND d) { return Text(d, kKernelState) == "Kernel activated, waiting for handshake"; }),
       [&](HWND d) {
         running = Read(d);
         Command(d, kStop);
         stopped = Read(d);
         clock_.Advance(1000);
       },
       Until([](HWND d) { return Text(d, kKernelState) == "Program ready"; })});
  EXPECT_FALSE(started.start);
  EXPECT_TRUE(started.stop);
  EXPECT_EQ(running.interface, "Program running");
  EXPECT_EQ(running.baud, "38400");
  EXPECT_EQ(running.stack, "2048");
  EXPECT_TRUE(stopped.start);
  EXPECT_FALSE(stopped.stop);
  // Looks at the bench's board directly, to see what was really installed and which parameters
  // arrived, not what the dialog claims.
  B().View(1, [&](const bench::Board* b) {
    const bench::Task* kernel = Task(b, 255);
    const bench::Task* interface = Task(b, 254);
    EXPECT_TRUE(kernel && interface);
    // ASSERT can't be used in a lambda that returns a value, so a missing task is reported above
    // and the callback left here, before the pointers are used.
    if (!kernel || !interface) return bench::Code(0);
    EXPECT_EQ(kernel->program, 0xFF00);
    EXPECT_NE(kernel->file.find("QV8REMOT.EXE"), std::string::npos) << kernel->file;
    EXPECT_NE(interface->file.find("QV8REMCO.EXE"), std::string::npos) << interface->file;
    EXPECT_EQ(kernel->params[0], 0);  // stopped
    // The stack size lies low byte first in bytes 2 and 3: 2048 is 0x0800, so they hold 0x00 and
    // 0x08.
    EXPECT_EQ(kernel->params[2] | kernel->params[3] << 8, 2048);
    // The baud rate takes three bytes, low byte first: 38400 is 0x9600, so bytes 5 to 7 hold 0x00,
    // 0x96 and 0x00.
    EXPECT_EQ(interface->params[5] | interface->params[6] << 8 | interface->params[7] << 16, 38400);
    return bench::Code(0);
  });
  EXPECT_EQ(boxes_.Count(), 0u);
}

// A stack size out of range gets the standard message; Start then installs and starts
// nothing, and Exit stores nothing and keeps the dialog.
TEST_F(DebuggerDialog, AStackSizeOutOfRangeStopsStartAndExit) {
  bool open = false;
  Run(8, 1,
      {[&](HWND d) { ui_.TypeInto(GetDlgItem(d, kStack), "70000"); },
       [&](HWND d) { Command(d, kStart); },
       [&](HWND d) { Command(d, IDOK); },
       [&](HWND d) { open = IsWindowVisible(d) != FALSE; }});
  EXPECT_TRUE(open);
  // One box for Start and one for Exit; typing the number brings none. The check also guards the
  // two index accesses below.
  ASSERT_EQ(boxes_.Count(), 2u);
  EXPECT_EQ(boxes_.Boxes()[0].text, kStackMessage);
  EXPECT_EQ(boxes_.Boxes()[1].text, kStackMessage);
  EXPECT_TRUE(B().View(1, [](const bench::Board* b) { return b->qvx.tasks.count(255) == 0; }));
  // "-" and not "no key": the type's key is there, but neither value has been written to it.
  EXPECT_EQ(Value(8, "debug_stack"), "-");
  EXPECT_EQ(Value(8, "debug_path"), "-");
}

// A board error while the state is read ends the dialog with the settings stored; a stack
// size out of range then keeps the last valid one, without a message.
TEST_F(DebuggerDialog, ABoardErrorEndsTheDialogWithTheSettingsStored) {
  Run(6, 2,
      {[&](HWND d) {
         ASSERT_TRUE(ui_.ChooseInCombo(GetDlgItem(d, kVersion), "3.2"));
         // Cut to 16 bits, 70000 would become 4464, a size within the range. The check for 0 at
         // the end therefore also shows that the number was dropped and not shortened.
         ui_.TypeInto(GetDlgItem(d, kStack), "70000");
       },
       [&](HWND d) {
         // Set only now, with the dialog already open, so that opening it still succeeds and the
         // periodic reading is what fails.
         B().Inject(bench::Fault{"qv8_get_task_number", 0x0111, -1});
         clock_.Advance(1000);  // the next reading fails: the dialog ends
       }});
  B().ClearFaults();
  ASSERT_EQ(boxes_.Count(), 1u);  // the error, no range message
  EXPECT_NE(boxes_.Boxes()[0].text, kStackMessage);
  // The code for the choice "3.2". It was made before the error and must not be lost with the
  // dialog.
  EXPECT_EQ(Value(6, "debug_version"), "3");
  EXPECT_EQ(Value(6, "debug_stack"), "0");  // the kernel's own, read when the dialog opened
}

}  // namespace
