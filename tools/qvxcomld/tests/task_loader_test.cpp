// The task loader on benches built for each test: which programs and parameter blocks the
// boards hold after a run, the DOS mappings it defines, and the message of each failure.
#include "task_loader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_test.h"
#include "loader_fixture.h"
#include "testing/clock.h"
#include "win32/dos_devices.h"
#include "win32/path.h"

namespace {

using qvxcomld::LoadPortTasks;
using qvxcomld::testing::DeviceSpec;
using qvxcomld::testing::Hive;
using qvxcomld::testing::Value;

// Board 1 a QVX-6 and board 2 a QVX-8, both on their RAM system; board 3 a QVX-7 on its
// ROM (a start fails there, a reset is needed); board 4 a lab board.
const char* kBench = R"({"boards": [
  {"board": 1, "kind": "QVX-6", "qvx": {"os": "ram"}},
  {"board": 2, "kind": "QVX-8", "qvx": {"os": "ram"}},
  {"board": 3, "kind": "QVX-7"},
  {"board": 4, "kind": "QVX-2"}]})";

struct TaskView {
  uint16_t program = 0, flags = 0, irq = 0;
  std::string file;
  std::vector<uint8_t> params;
};

class TaskLoader : public bench::BenchTest {
 protected:
  void SetUp() override {
    BenchTest::SetUp();
    UseBench(kBench);
  }
  void TearDown() override {
    qv8_exit();
    BenchTest::TearDown();
  }
  std::map<uint16_t, TaskView> Tasks(uint16_t board) {
    std::map<uint16_t, TaskView> out;
    B().View(board, [&](const bench::Board* b) {
      for (const auto& [n, t] : b->qvx.tasks)
        if (n) out[n] = TaskView{t.program, t.flags, t.irq, t.file, t.params};
      return 0;
    });
    return out;
  }
  static std::string Params(const TaskView& t, size_t at, size_t n) {
    return std::string(t.params.begin() + static_cast<std::ptrdiff_t>(at),
                       t.params.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
  static std::string Target(const char* name) {
    char buffer[512] = {};
    return QueryDosDeviceA(name, buffer, sizeof buffer) ? buffer : "";
  }
  static std::string Run(const char* name) {
    const char* r = LoadPortTasks(name);
    return r ? r : "";
  }

  krt::testing::VirtualClock clock;
};

// An interface of the serial-interface board: its five programs under their tasks with the
// flags and blocks of the configuration, 0x908 loaded as 0x988.
TEST_F(TaskLoader, InstallsTheFiveProgramsAndTheirBlocks) {
  DeviceSpec com5;
  com5.interfaceIndex = 1;
  Hive({com5});
  EXPECT_EQ(Run("COM5"), "");
  auto tasks = Tasks(1);
  ASSERT_EQ(tasks.size(), 5u);
  const uint16_t lib = 0x311;  // 0x310 + slot 0 * 8 + interface 1
  struct Want {
    uint16_t task, program, flags, irq;
    const char* file;
  } want[] = {{0x20, 0x600, 0x988, 0, "SERLOOP.EXE"},    {0x300, 0x500, 0x809, 0x90, "QV6P0500.LIB"},
              {lib, 0x520, 0x808, 0, "QV6P0520.LIB"},     {0x31, 0x602, 0x983, 0x93, "TICKGEN.EXE"},
              {0x30, 0x601, 0x980, 0, "SVCREQ.EXE"}};
  for (const auto& w : want) {
    SCOPED_TRACE(w.file);
    ASSERT_TRUE(tasks.count(w.task));
    const TaskView& t = tasks[w.task];
    EXPECT_EQ(t.program, w.program);
    EXPECT_EQ(t.flags, w.flags);
    EXPECT_EQ(t.irq, w.irq);
    EXPECT_EQ(t.file, qvxcomld::testing::ProgramFolder() + w.file);
  }
  EXPECT_EQ(Params(tasks[0x20], 2, 2), std::string("\x11\x03", 2));
  EXPECT_EQ(Params(tasks[0x20], 0x12, 2), std::string("\x31\x00", 2));
  EXPECT_EQ(Params(tasks[lib], 4, 8), std::string("\x00\x05\x00\x03\x00\x01\x01\x02", 8));
  EXPECT_EQ(Params(tasks[lib], 0x10, 6), std::string("\x01\x01\x01\x01\x00\x10", 6));
  EXPECT_EQ(Params(tasks[lib], 0x18, 10), std::string("\x80\x25\x00\x00\x08\x01\x00\x00\x00\x00", 10));
  EXPECT_EQ(Params(tasks[lib], 0x22, 18),
            std::string("\x80\x25\x00\x00\x08\x00\x00\x80\x00\x00\x80\x00\x00\x00\x00\x80\x00\x00", 18));
  EXPECT_EQ(Params(tasks[lib], 0x34, 8), std::string("\xFF\x00\x00\x00\x00\x00\x00\x00", 8));
  EXPECT_EQ(Target("COM5"), "\\Device\\QvxCom0");

  // A second run finds everything loaded and changes nothing but SERLOOP's blocks.
  B().Change(1, [&](bench::Board& b) -> bench::Code {
    b.qvx.tasks[0x20].params[0x12] = 0;
    b.qvx.tasks[lib].params[4] = 9;
    return 0;
  });
  EXPECT_EQ(Run("com5"), "");
  tasks = Tasks(1);
  EXPECT_EQ(tasks[0x20].params[0x12], 0x31);  // SetParIfLoaded 1
  EXPECT_EQ(tasks[lib].params[4], 9);         // SetParIfLoaded 0
}

// A program already running under its task is left alone unless its blocks are to be set
// again; a program running under another task gets the configured task as well.
TEST_F(TaskLoader, ProgramsAlreadyOnTheBoard) {
  UseBench(R"({"boards": [{"board": 1, "kind": "QVX-6", "qvx": {"os": "ram", "tasks": [
      {"task": 32, "program": 1536, "flags": 2312},
      {"task": 64, "program": 1537, "flags": 2304}]}}]})");
  DeviceSpec com5;
  com5.setParIfLoaded0 = 0;
  Hive({com5});
  EXPECT_EQ(Run("COM5"), "");
  auto tasks = Tasks(1);
  EXPECT_EQ(tasks[0x20].flags, 0x908);  // not transferred again
  EXPECT_EQ(tasks[0x20].params[0x12], 0);
  ASSERT_TRUE(tasks.count(0x30));
  EXPECT_EQ(tasks[0x30].program, 0x601);
  EXPECT_EQ(tasks[0x30].flags, 0x900);  // installed as it stands, next to task 0x40
  EXPECT_EQ(tasks[0x40].program, 0x601);
  EXPECT_EQ(Params(tasks[0x30], 0, 4), std::string(4, '\0'));

  com5.setParIfLoaded0 = 1;
  Hive({com5});
  EXPECT_EQ(Run("COM5"), "");
  EXPECT_EQ(Tasks(1)[0x20].params[0x12], 0x31);
  EXPECT_EQ(Tasks(1)[0x20].flags, 0x908);
}

// Which devices a name selects; every device found gets its DOS mapping, an existing one
// stays.
TEST_F(TaskLoader, SelectionAndMappings) {
  DeviceSpec a, b, c;
  a.key = "Device0", a.com = "COM5", a.autoload = 1;
  b.key = "device1", b.com = "COM6", b.autoload = 0, b.interfaceIndex = 1, b.serloop = 0x21;
  c.key = "Device2", c.com = "COM3", c.card = 2, c.type = 8, c.slot = 1, c.autoload = 0;
  struct Case {
    const char* name;
    bool board1a, board1b, board2;
  } cases[] = {{"com3", false, false, true},  {"selected", true, false, false}, {"ALL", true, true, true},
               {"COM6", false, true, false},  {"COM7", false, false, false},    {"", false, false, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    krt::testing::FreshHome();
    UseBench(kBench);
    ASSERT_TRUE(DefineDosDeviceA(DDD_RAW_TARGET_PATH, "COM6", "\\Device\\Serial5"));
    Hive({a, b, c});
    EXPECT_EQ(Run(k.name), "");
    auto one = Tasks(1), two = Tasks(2);
    EXPECT_EQ(one.count(0x20) == 1, k.board1a);
    EXPECT_EQ(one.count(0x21) == 1, k.board1b);
    EXPECT_EQ(two.count(0x20) == 1, k.board2);
    if (k.board2) {
      EXPECT_EQ(two[0x301].irq, 0x7E);
      EXPECT_EQ(two[0x318].program, 0x520);
      EXPECT_EQ(two[0x318].file, qvxcomld::testing::ProgramFolder() + "QV8P0520.LIB");
    }
    EXPECT_EQ(Target("COM5"), "\\Device\\QvxCom0");
    EXPECT_EQ(Target("COM6"), "\\Device\\Serial5");
    EXPECT_EQ(Target("COM3"), "\\Device\\QvxCom2");
  }
}

// Without a program folder the programs are opened by their bare names, in the current
// folder.
TEST_F(TaskLoader, NoProgramFolderGivesBareNames) {
  DeviceSpec com5;
  Hive({com5}, /*folder=*/false);
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
  EXPECT_EQ(Run("COM5"), "Could not install\ntask 0x20, program 0x600");
  ASSERT_TRUE(SetCurrentDirectoryA(qvxcomld::testing::ProgramFolder().c_str()));
  EXPECT_EQ(Run("COM5"), "");
  EXPECT_EQ(Tasks(1)[0x20].file, "SERLOOP.EXE");
}

// A board whose start fails is reset to its ROM system and then loaded.
TEST_F(TaskLoader, StartFailsOverToTheReset) {
  DeviceSpec com2;
  com2.com = "COM2", com2.card = 3, com2.type = 7, com2.slot = 2;
  Hive({com2});
  EXPECT_EQ(Run("COM2"), "");
  auto tasks = Tasks(3);
  EXPECT_EQ(tasks.size(), 5u);
  EXPECT_EQ(tasks[0x302].irq, 0x7D);
}

// Each way a run stops, with its message; devices after the failing one are not handled.
TEST_F(TaskLoader, Messages) {
  DeviceSpec good;
  good.key = "Device9", good.com = "COM9", good.interfaceIndex = 2, good.serloop = 0x22;
  auto with = [](std::vector<Value> extra, const std::vector<std::string>& drop = {},
                 const std::string& prog = "") {
    DeviceSpec d;
    d.extra = std::move(extra);
    d.drop = drop;
    d.target = prog;
    return d;
  };
  struct Case {
    const char* name;
    DeviceSpec device;
    std::string message;
  } cases[] = {
      {"no DosDevices", with({}, {"DosDevices"}), "Could not load parameter DosDevices"},
      {"DosDevices too long", with({{"DosDevices", "\"COM123456789012345\""}}, {"DosDevices"}),
       "Could not load parameter DosDevices"},
      {"card number as text", with({{"QvxCardNumber", "\"1\""}}, {"QvxCardNumber"}),
       "Could not load parameter QvxCardNumber"},
      {"no board", with({{"QvxCardNumber", "dword:00000007"}}, {"QvxCardNumber"}), "Cannot access board 7!"},
      {"a lab board", with({{"QvxCardNumber", "dword:00000004"}}, {"QvxCardNumber"}), "Cannot access board 4!"},
      {"no program name", with({}, {"ProgName"}, "QvxProg0"), "Could not load parameter ProgName"},
      {"flags as text", with({{"Flags", "\"0x908\""}}, {"Flags"}, "QvxProg0"), "Could not load parameter Flags"},
      {"no interrupt", with({}, {"IntNr"}, "QvxProg3"), "Could not load parameter IntNr"},
      {"no program file", with({{"ProgName", "\"NOFILE.EXE\""}}, {"ProgName"}, "QvxProg0"),
       "Could not install\ntask 0x20, program 0x600"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    krt::testing::FreshHome();
    UseBench(kBench);
    Hive({c.device, good});
    EXPECT_EQ(Run("ALL"), c.message);
    EXPECT_EQ(Tasks(1).count(0x22), 0u);  // Device9 comes after the failing device
  }
  krt::testing::FreshHome();
  UseBench(kBench);
  ASSERT_TRUE(w32::AtomicWrite(krt::testing::HomeDir() + "/system.reg", "REGEDIT4\n"));
  EXPECT_EQ(Run("ALL"), "missing registry key");

  w32::SetAbsentLibrariesForTesting({"QVXW32"});
  EXPECT_EQ(Run("ALL"), "Could not load library");
  w32::SetAbsentLibrariesForTesting({});
}

// A parameter block longer than the loader reads ends the run with its name, and nothing of
// it is written; blocks before it are; blocks of 1 or 2 bytes are skipped.
TEST_F(TaskLoader, ParameterBlockLimits) {
  std::string big = "hex:40,00";
  for (int i = 0; i < 257; ++i) big += ",77";  // 259 bytes
  std::string ok = "hex:40,00";
  for (int i = 0; i < 256; ++i) ok += ",66";   // 258 bytes: the most a block may hold here
  DeviceSpec d;
  d.extraProg = {{"ParBlock2", "hex:50"}, {"ParBlock3", "hex:50,00"}, {"ParBlock4", ok}};
  UseBench(R"({"boards": [{"board": 1, "kind": "QVX-6", "qvx": {"os": "ram", "tasks": [
      {"task": 32, "program": 1536, "flags": 2312, "paramSize": 1024}]}}]})");
  Hive({d});
  EXPECT_EQ(Run("COM5"), "");
  auto t = Tasks(1)[0x20];
  EXPECT_EQ(Params(t, 0x40, 256), std::string(256, '\x66'));
  EXPECT_EQ(t.params[0x140], 0);

  d.extraProg = {{"ParBlock2", big}};
  Hive({d});
  B().Change(1, [](bench::Board& b) -> bench::Code {
    b.qvx.tasks[0x20].params[0x12] = 0;
    return 0;
  });
  EXPECT_EQ(Run("COM5"), "Could not load parameter ParBlock2");
  t = Tasks(1)[0x20];
  EXPECT_EQ(t.params[0x12], 0x31);  // ParBlock1, before it
  EXPECT_EQ(Params(t, 0x40, 256), std::string(256, '\x66'));
}

}  // namespace
