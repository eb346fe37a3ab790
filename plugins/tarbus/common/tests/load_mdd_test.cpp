// The driver loader, on contexts of the fixture plug-in over benches built in the tests:
// every failure of the load with its box and result, where the driver runs (the board's
// first CPU module, or the PC), the Mini-Zox question, the ORB-P14's Zox start, the T-X01
// test adapter below the module, and the "Loading MDD..." dialog while a driver loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench.h"
#include "module_info.h"
#include "shell_fixture.h"
#include "testing/wait.h"
#include "win32/module.h"

namespace {

// Each test writes a bench as JSON, starts ORBW32 on it, makes a context for the module in slot 5
// and runs the load through function pointers taken from the fixture library. The outcome is read
// from the return value, the boxes caught by the responder, the fields of the context and the
// bench's own state. The order is fixed: UseBench, then Context, then the queued answers, then
// Load. Time is virtual, so waits are checked as differences of the clock. Tests with a table tear
// the shell down and set it up again between rows.
constexpr int kSlot = 5;
const std::string kNoCpu =
    "\r\n\r\nNo CPU-module available!\r\nPlease install module-device-driver on your PC or insert a CPU-module.";
// The break here is \n\r, while the two CPU-module texts around it use \r\n. The tests compare
// whole strings, so the order matters.
const std::string kQuestion = "CPU-module only runs Mini-Zox\n\rStart ROM Zox?";
const std::string kNoZox = "Error!\r\n\r\nNo correct Zox available!\r\nPlease install RAM or ROM Zox on one CPU-module.";
const std::string kNotLoaded = "Error!\r\n\r\nModule Device Driver could not be loaded.";
const std::string kNoDriverBox = "ERROR (0xf02):\nNo module driver of this type for the module.";
const std::string kRefusedBox = "ERROR (0x208):\nThe operating system image was refused.";
// The box gives the code in hexadecimal, the faults that cause it in decimal: 1281 is 5 * 256 + 1,
// hence 0x501.
const std::string kBusyBox = "ERROR (0x501):\nBoard is not reacting.";

// A board: `modules` after a fixed first slot, `extra` more board keys.
std::string Bench(const std::string& modules, const std::string& extra = "") {
  // Both arguments are pasted in as raw JSON: modules is a list already joined by commas, and
  // extra has to begin with a comma because it follows a finished key.
  return R"({"boards": [{"board": 0, "kind": "ORB-238")" + extra + R"(, "modules": [)" + modules + "]}]}";
}
std::string Cpu(const std::string& kind, const std::string& cpu, int slot = 3, int layer = 0) {
  return R"({"slot": )" + std::to_string(slot) + R"(, "layer": )" + std::to_string(layer) + R"(, "kind": ")" + kind +
         R"(", "cpu": {)" + cpu + "}}";
}
// The module under test in slot 5: in layer 1 over `below` (a module kind, or none).
std::string Module(const std::string& below = "", const std::string& keys = "", const std::string& belowKeys = "") {
  // With nothing below, the layer key is left out and belowKeys is ignored; the tests then ask for
  // layer 0.
  if (below.empty()) return R"({"slot": 5, "kind": "T-D02")" + keys + "}";
  // The lower module takes belowKeys and the T-D02 on layer 1 takes keys, so a test of this stack
  // has to call Context(1).
  return R"({"slot": 5, "kind": ")" + below + "\"" + belowKeys + R"(}, {"slot": 5, "layer": 1, "kind": "T-D02")" +
         keys + "}";
}
// Starts with a comma so that it can be passed as the extra argument of Bench. The fault is tied
// to slot 5, and skip lets that many matching calls through first: 1 makes the second call fail.
std::string Fault(const std::string& call, int code, int layer, int skip = 0) {
  return R"(, "faults": [{"call": ")" + call + R"(", "code": )" + std::to_string(code) + R"(, "slot": 5, "layer": )" +
         std::to_string(layer) + R"(, "skip": )" + std::to_string(skip) + "}]";
}

class LoadMddTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    const std::string build = krt::testing::BuildDir();
    // The search path has to be set before LoadLibraryA, which is given a bare name and finds the
    // fixture library through it.
    setenv("KRT32_LIBRARY_PATH", (build + "/tests/tarbus_plugins:" + build + "/bin").c_str(), 1);
    HMODULE plugin = ::LoadLibraryA("a_tfixture");
    ASSERT_NE(plugin, nullptr) << w32::LastLoadErrorText();
    newContext_ = reinterpret_cast<NewContextFn>(::GetProcAddress(plugin, "a_tfixture_new_context"));
    load_ = reinterpret_cast<LoadFn>(::GetProcAddress(plugin, "a_tfixture_load"));
    deleteContext_ = reinterpret_cast<DeleteFn>(::GetProcAddress(plugin, "a_tfixture_delete_context"));
    // The helpers call these three pointers without a check, so a missing export has to stop the
    // test here.
    ASSERT_TRUE(newContext_ && load_ && deleteContext_);
  }
  void TearDown() override {
    // Taken before the shell goes down: the boxes counted so far belong to the case that ends, and
    // Shown starts behind them for the next one.
    boxMark_ = boxes.Count();
    if (context_) deleteContext_(context_);
    // Table tests call TearDown themselves and the framework calls it once more at the end; the
    // null keeps that last call from deleting the same context twice.
    context_ = nullptr;
    ShellTest::TearDown();
  }

  // Hides the base version, because the driver library has to be started on the bench just set and
  // not before it.
  void UseBench(const std::string& json) {
    ShellTest::UseBench(json);
    StartOrbw32();
  }
  // A fresh context for the module at slot 5, `layer`.
  CModuleInfo& Context(int layer) {
    // The fixture holds one context at a time, so a reference from an earlier call is dead once
    // this runs again.
    if (context_) deleteContext_(context_);
    context_ = newContext_(0, kSlot, DWORD(layer));
    return *context_;
  }
  int Load(bool withDialog = true) { return load_(context_, withDialog); }
  // The boxes of this case (a table's cases share the responder).
  std::vector<krt::testing::Box> Shown() const {
    std::vector<krt::testing::Box> all = boxes.Boxes();
    // With a mark of 2 and five boxes this gives the last three. The min keeps the start inside
    // the vector if the responder holds fewer boxes than the mark, and the result is then empty.
    return std::vector<krt::testing::Box>(all.begin() + std::min(boxMark_, all.size()), all.end());
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : Shown()) texts.push_back(box.text);
    return texts;
  }
  // Where the module's driver runs: the tasks of drivers on the CPU module at slot 3.
  bool DriverTaskOnCpu(int slot, uint16_t program) {
    // Looks at layer 0 of the slot and follows its cpu pointer unchecked, so the bench must have a
    // CPU module there.
    return B().View(0, [&](const bench::Board* b) {
      for (const auto& [n, t] : b->ModuleAt(WORD(slot), 0)->cpu->tasks)
        if (t.program == program) return true;
      return false;
    });
  }

  // Owned by the fixture, but made and deleted by the library's own functions.
  CModuleInfo* context_ = nullptr;
  size_t boxMark_ = 0;

 private:
  using NewContextFn = CModuleInfo* (*)(DWORD, DWORD, DWORD);
  using LoadFn = int (*)(CModuleInfo*, BOOL);
  using DeleteFn = void (*)(CModuleInfo*);
  NewContextFn newContext_ = nullptr;
  LoadFn load_ = nullptr;
  DeleteFn deleteContext_ = nullptr;
};

TEST_F(LoadMddTest, EachFailureShowsItsBoxAndGivesItsResult) {
  const std::string p11 = Cpu("ORB-P11", R"("os": "rom")");
  struct Case {
    const char* name;
    std::string bench;
    int layer;
    std::vector<int> answers;  // to the boxes, in order
    int result;
    std::vector<std::string> boxes;
    // Independent of the result: in the last row the module's own driver has loaded before the
    // T-X01's read fails, so the load gives 1 with the handle set.
    bool handle;  // the MDD handle is set
  } cases[] = {
      {"on the PC", Bench(Module()), 0, {}, 0, {}, true},
      {"the PC runs no drivers", Bench(Module(), R"(, "pcDrivers": false)"), 0, {}, 1, {kNoCpu}, false},
      {"the PC's load gives no handle", Bench(Module("", R"(, "mddNoHandle": true)")), 0, {}, 1, {kNotLoaded}, false},
      {"on the CPU module", Bench(p11 + "," + Module()), 0, {}, 0, {}, true},
      {"connection fails", Bench(p11 + "," + Module(), R"(, "faults": [{"call": "orb_connect_cpu", "code": 1281}])"),
       0, {}, 1, {kBusyBox}, false},
      {"Mini-Zox, No", Bench(Cpu("ORB-P11", R"("os": "mini")") + "," + Module()), 0, {IDNO}, 1, {kQuestion}, false},
      {"Mini-Zox, Yes", Bench(Cpu("ORB-P11", R"("os": "mini")") + "," + Module()), 0, {IDYES}, 0, {kQuestion}, true},
      {"ROM Zox start fails", Bench(Cpu("ORB-P12", R"("os": "mini", "romZox": false)") + "," + Module()), 0, {IDYES},
       1, {kQuestion, kRefusedBox}, false},
      {"OS query fails",
       Bench(Cpu("ORB-P11", R"("os": "mini")") + "," + Module(),
             R"(, "faults": [{"call": "orb_get_os_version", "code": 1281}])"),
       0, {IDYES}, 1, {kQuestion, kBusyBox}, false},
      {"Windows CE", Bench(Cpu("ORB-P11", R"("os": "ce")") + "," + Module()), 0, {}, 1, {kNoZox}, false},
      {"driver load fails", Bench(p11 + "," + Module(), Fault("orb_load_mdd", 0xF02, 0)), 0, {}, 1, {kNoDriverBox},
       false},
      {"the load gives no handle", Bench(p11 + "," + Module("", R"(, "mddNoHandle": true)")), 0, {}, 1, {kNotLoaded},
       false},
      // With a T-X01 below, the handle decides: no driver box.
      {"own driver fails over a T-X01", Bench(p11 + "," + Module("T-X01"), Fault("orb_load_mdd", 0xF02, 1)), 1, {}, 1,
       {kNotLoaded}, false},
      {"the T-X01's second read fails", Bench(p11 + "," + Module("T-X01"), Fault("orb_get_module_info", 1281, 0, 1)),
       1, {}, 1, {kBusyBox}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseBench(c.bench);
    CModuleInfo& ctx = Context(c.layer);
    // Answers are queued before the load, since the boxes come up and are answered inside that
    // call.
    for (int a : c.answers) boxes.Answer(a);
    EXPECT_EQ(Load(), c.result);
    EXPECT_EQ(BoxTexts(), c.boxes);
    EXPECT_EQ(ctx.mddHandle != 0, c.handle);
    // Holds for each row, so a failing load must also have taken its dialog down.
    EXPECT_EQ(ctx.loadingDialog, nullptr);
    TearDown();
    // Leaves a set-up fixture behind even after the last row, which the framework's closing
    // TearDown needs.
    SetUp();
  }
}

TEST_F(LoadMddTest, MiniZoxQuestionHasNoIconAndYesStartsRomZox) {
  UseBench(Bench(Cpu("ORB-P11", R"("os": "mini")") + "," + Module()));
  Context(0);
  boxes.Answer(IDYES);
  ASSERT_EQ(Load(), 0);
  // An assertion that ends the test, because the next line indexes the first box.
  ASSERT_EQ(Shown().size(), 1u);
  // The whole type is compared, so an added icon flag would fail the test.
  EXPECT_EQ(Shown()[0].type, UINT(MB_YESNO));
  EXPECT_EQ(B().View(0, [](const bench::Board* b) { return b->ModuleAt(3, 0)->cpu->os; }), 1);
  EXPECT_TRUE(DriverTaskOnCpu(3, 0x8000 + 40));
}

TEST_F(LoadMddTest, OrbP14WhoseZoxStartReportsAnErrorRunsAfterTheWait) {
  UseBench(Bench(Cpu("ORB-P14", R"("os": "mini")") + "," + Module()));
  Context(0);
  boxes.Answer(IDYES);
  const int64_t before = clock.Now();
  // Loaded with the dialog switched off, so that its closing waits do not count towards the 5100
  // ms checked below.
  EXPECT_EQ(Load(false), 0);
  // The question is the sole box: the error reported by the Zox start must not reach the user.
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{kQuestion});
  EXPECT_GE(clock.Now() - before, 5100);
  EXPECT_TRUE(DriverTaskOnCpu(3, 0x8000 + 40));
}

TEST_F(LoadMddTest, TheBoardsFirstCpuModuleRunsTheDriver) {
  // Slot 3 layer 1 comes before slot 4; it runs Windows CE and is refused.
  UseBench(Bench(R"({"slot": 3, "kind": "T-A06"}, )" + Cpu("ORB-P12", R"("os": "ce")", 3, 1) + "," +
                 Cpu("ORB-P11", R"("os": "rom")", 4) + "," + Module()));
  Context(0);
  EXPECT_EQ(Load(), 1);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{kNoZox});
  // The module in slot 4 could run the driver, yet the load must not fall back to it once the
  // first CPU module is refused.
  EXPECT_FALSE(DriverTaskOnCpu(4, 0x8000 + 40));

  // Without it, slot 4's module takes the driver.
  TearDown();
  SetUp();
  // Two usable CPU modules, one on each side of slot 5: the lower slot must win and the other stay
  // without the task.
  UseBench(Bench(Cpu("ORB-P11", R"("os": "rom")", 4) + "," + Cpu("ORB-P11", R"("os": "rom")", 6) + "," + Module()));
  Context(0);
  EXPECT_EQ(Load(), 0);
  EXPECT_TRUE(DriverTaskOnCpu(4, 0x8000 + 40));
  EXPECT_FALSE(DriverTaskOnCpu(6, 0x8000 + 40));
}

TEST_F(LoadMddTest, TestAdapterBelowTheModuleGetsItsDriverToo) {
  const std::string p11 = Cpu("ORB-P11", R"("os": "rom")");
  struct Case {
    const char* name;
    std::string bench;
    int layer;
    DWORD present;
    bool adapterHandle;
    // The version "C1" is expected as 323, which is 0x0143: the digit 1 in the high byte and the
    // character code of C, 0x43, in the low byte. The row that names no version expects 0x0141.
    WORD version;
  } cases[] = {
      {"T-X01 below", Bench(p11 + "," + Module("T-X01", "", R"(, "version": "C1")")), 1, 1, true, 323},
      {"its driver fails", Bench(p11 + "," + Module("T-X01"), Fault("orb_load_mdd", 0xF02, 0)), 1, 1, false, 0x0141},
      {"another module below", Bench(p11 + "," + Module("T-A06")), 1, 0, false, 0},
      {"layer 0", Bench(p11 + "," + Module()), 0, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseBench(c.bench);
    CModuleInfo& ctx = Context(c.layer);
    // Expected in each row, also where the adapter's driver fails: that failure shows no box and
    // is visible only in adapterMddHandle staying 0.
    EXPECT_EQ(Load(), 0);
    EXPECT_TRUE(Shown().empty());
    EXPECT_NE(ctx.mddHandle, 0u);
    EXPECT_EQ(ctx.onTestAdapter, c.present);
    EXPECT_EQ(ctx.adapterMddHandle != 0, c.adapterHandle);
    EXPECT_EQ(ctx.adapterVersion, c.version);
    TearDown();
    SetUp();
  }
}

TEST_F(LoadMddTest, SecondCallReturnsAtOnceWhateverTheDriverWouldAnswer) {
  for (const char* where : {"pc", "cpu"}) {
    SCOPED_TRACE(where);
    UseBench(Bench(std::string(where) == "cpu" ? Cpu("ORB-P11", R"("os": "rom")") + "," + Module() : Module()));
    CModuleInfo& ctx = Context(0);
    ASSERT_EQ(Load(), 0);
    const DWORD handle = ctx.mddHandle;
    // Injected after the first load, on every call and without end. If the second load asked the
    // driver for something, it would get an error.
    B().Inject(bench::Fault{.call = "*", .code = 0x0501, .count = -1});
    const int64_t before = clock.Now();
    EXPECT_EQ(Load(), 0);
    EXPECT_EQ(ctx.mddHandle, handle);
    EXPECT_TRUE(Shown().empty());
    // An unmoved clock shows that the second load did not go through the dialog's closing waits
    // either.
    EXPECT_EQ(clock.Now(), before);
    EXPECT_EQ(ctx.loadingDialog, nullptr);
    TearDown();
    SetUp();
  }
}

TEST_F(LoadMddTest, LoadingDialogIsUpWhileTheDriverLoadsOntoTheCpuModule) {
  UseBench(Bench(Cpu("ORB-P11", R"("os": "rom", "mddLoadMs": 1500)") + "," + Module()));
  CModuleInfo& ctx = Context(0);
  // The window manager is set up before the watcher's first look (FindWindow must not be
  // the process's first window call: it would wait on itself).
  ::GetDesktopWindow();
  // Virtual time stands still from here until the watcher releases it, which keeps the driver's
  // 1500 ms load from ending before the dialog has been read.
  clock.Hold();
  // Written by the watcher and read by the test only after join.
  std::string caption, text;
  std::atomic<bool> loadWaited{false};
  std::thread watcher([&] {
    HWND dialog = nullptr;
    // The dialog runs on a thread of its own: found as soon as its frame exists, it has its
    // controls once it shows.
    krt::testing::WaitUntil([&] {
      dialog = ::FindWindowA(nullptr, "Loading MDD...");
      return dialog && ::IsWindowVisible(dialog);
    });
    if (dialog) {
      // The driver's load is still under way: its thread sleeps out the load time.
      loadWaited = clock.WaitForSleepers(1);
      char buffer[256] = {};
      ::GetWindowTextA(dialog, buffer, sizeof buffer);
      caption = buffer;
      ::GetWindowTextA(::GetDlgItem(dialog, 4010), buffer, sizeof buffer);
      text = buffer;
    }
    // Outside the if on purpose: if the dialog is never found, the clock must still run on, or the
    // load would stay asleep and the test would hang.
    clock.Release();
  });
  const int64_t before = clock.Now();
  EXPECT_EQ(Load(), 0);
  watcher.join();
  EXPECT_EQ(caption, "Loading MDD...");
  // GetWindowText gives the raw text, in which the ampersand is doubled; a static control draws it
  // as one.
  EXPECT_EQ(text, "Loading && installing the MDD... \nThis can take up to 30 seconds.");
  EXPECT_TRUE(loadWaited);
  EXPECT_EQ(::FindWindowA(nullptr, "Loading MDD..."), nullptr);
  // 1500 ms of driver load plus the 500 ms and 100 ms with which the dialog ends.
  EXPECT_GE(clock.Now() - before, 1500 + 600);
  EXPECT_EQ(ctx.loadingDialog, nullptr);
  EXPECT_NE(ctx.mddHandle, 0u);
}

TEST_F(LoadMddTest, LoadingDialogNeverShowsOnThePcPath) {
  UseBench(Bench(Module()));
  CModuleInfo& ctx = Context(0);
  const int64_t before = clock.Now();
  EXPECT_EQ(Load(), 0);
  // The dialog's end waits 500 ms and 100 ms on the clock: none of that happened.
  EXPECT_EQ(clock.Now(), before);
  EXPECT_EQ(ctx.loadingDialog, nullptr);
  EXPECT_TRUE(Shown().empty());
}

TEST_F(LoadMddTest, LoadsInARowWithoutLoadTimeNeverHang) {
  UseBench(Bench(Cpu("ORB-P11", R"("os": "rom")") + "," + Module("T-X01")));
  for (int i = 0; i < 25; ++i) {
    // A new context each round, because a context that already has its driver returns at once and
    // would test nothing.
    CModuleInfo& ctx = Context(1);
    ASSERT_EQ(Load(), 0) << i;
    ASSERT_EQ(ctx.loadingDialog, nullptr);
  }
  EXPECT_EQ(::FindWindowA(nullptr, "Loading MDD..."), nullptr);
  EXPECT_TRUE(Shown().empty());
}

TEST_F(LoadMddTest, DialogEndedBeforeItsWindowIsUpStillEnds) {
  // GetModuleHandleA finds the library because SetUp has loaded it.
  auto rounds = reinterpret_cast<void (*)(int, BOOL)>(
      ::GetProcAddress(::GetModuleHandleA("a_tfixture"), "a_tfixture_dialog_rounds"));
  ASSERT_NE(rounds, nullptr);
  for (BOOL askedFirst : {FALSE, TRUE}) {
    SCOPED_TRACE(askedFirst ? "asked before the worker started" : "asked at once");
    const int64_t before = clock.Now();
    rounds(20, askedFirst);
    EXPECT_EQ(::FindWindowA(nullptr, "Loading MDD..."), nullptr);
    if (!askedFirst) {
      // Twenty rounds at 600 ms of closing waits make at least 12000 ms. The other order is
      // checked only for leaving no window behind.
      EXPECT_GE(clock.Now() - before, 20 * 600);
    }
  }
}

}  // namespace
