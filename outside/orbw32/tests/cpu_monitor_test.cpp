// The CPU module's boot monitor through ORBW32's macro calls: the status block of every
// command, the start command with its guard bytes (a restart at address 0, a program start
// elsewhere), the timing a TI task is woken with, and the operating system's own task 0.
#include <gtest/gtest.h>

#include <vector>

#include "bench/bench.h"
#include "orb_bench_test.h"
#include "testing/home.h"

namespace {

namespace orb = bench::orb;

const char kBench[] = R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
    {"slot": 3, "kind": "ORB-P11", "cpu": {"os": "rom", "tasks": [{"task": 258, "program": 258}]}},
    {"slot": 4, "kind": "ORB-P11", "cpu": {"os": "ram", "romZox": false}}]}]})";

class CpuMonitor : public OrbBenchTest {
 protected:
  CpuMonitor() : OrbBenchTest(kBench) {}

  struct Reply {
    DWORD code;
    std::vector<uint8_t> status, answer;
  };
  Reply Send(std::vector<uint8_t> command, bool checked = true, uint16_t statusCapacity = 6, DWORD cpu = 0) {
    uint16_t n = uint16_t(command.size()), answerLength = 100, statusLength = statusCapacity;
    std::vector<uint8_t> answer(100), status(6, 0xEE);
    const DWORD code = (checked ? orb_send_macro : orb_send_macroX)(cpu ? cpu : cpu_, &n, &answerLength, command.data(),
                                                                     answer.data(), &statusLength, status.data());
    Reply r{code & 0xFFFF, {}, {}};
    if (!r.code) {
      r.status.assign(status.begin(), status.begin() + statusLength);
      r.answer.assign(answer.begin(), answer.begin() + answerLength);
    }
    return r;
  }
  static bench::Cpu CpuAt(uint16_t slot) {
    return bench::Bench::Current()->View(0, [&](const bench::Board* b) { return *b->ModuleAt(slot, 0)->cpu; });
  }
};

using Bytes = std::vector<uint8_t>;

TEST_F(CpuMonitor, EveryCommandAnswersItsStatusBlock) {
  EXPECT_EQ(Send({0x00, 0x00}).status, (Bytes{0, 0}));
  const Reply zox = Send({0x01, 0x20});
  EXPECT_EQ(zox.status, (Bytes{0, 0}));
  EXPECT_EQ(zox.answer, (Bytes{1, 0}));  // ROM-Zox
  EXPECT_EQ(Send({0x30, 0x00}, true, 1).status, (Bytes{0}));  // never more than the caller's room
  EXPECT_EQ(Send({0x30, 0x00, 0x01}).code, orb::kMacroRefused);  // the driver's format check
}

TEST_F(CpuMonitor, StartCommandNeedsItsGuardBytes) {
  // The monitor refuses the start command with other guard bytes, or none.
  EXPECT_EQ(Send({0x24, 0x06, 0x00, 0x10, 0x00, 0x00, 0x12, 0x34}).status, (Bytes{1, 0}));
  EXPECT_EQ(Send({0x24, 0x06, 0x00, 0x10, 0x00, 0x00}, false).status, (Bytes{1, 0}));
  EXPECT_FALSE(CpuAt(3).programStart);
  // Another address than 0 is where the program starts.
  EXPECT_EQ(Send({0x24, 0x06, 0x00, 0x10, 0x02, 0x00, 0xA5, 0x5A}).status, (Bytes{0, 0}));
  EXPECT_EQ(CpuAt(3).programStart, 0x00021000u);
  EXPECT_EQ(CpuAt(3).os, 1);
}

TEST_F(CpuMonitor, StartAtAddressZeroRestartsTheModuleAsAResetDoes) {
  krt::testing::WriteHostFile(home() + "/drive_c/zox/orbp11-3.01r", "image");
  ASSERT_EQ(orb_load_zox(cpu_, "C:\\zox\\orbp11-3.01r"), 0u);
  krt::testing::WriteHostFile(home() + "/drive_c/driver/t.exe", "MZ");
  OrbInstallRecord record{"C:\\driver\\t.exe", 0xA010, 0, 0x300, 0, 0, 0, 0x0008, 16};
  WORD task = 0;
  ASSERT_EQ(orb_transfer_and_install(cpu_, &record, &task), 0u);
  ASSERT_EQ(CpuAt(3).os, 2);
  ASSERT_EQ(CpuAt(3).tasks.size(), 2u);

  EXPECT_EQ(Send({0x24, 0x06, 0x00, 0x00, 0x00, 0x00, 0xA5, 0x5A}).status, (Bytes{0, 0}));
  const bench::Cpu rom = CpuAt(3);
  EXPECT_EQ(rom.os, 1);
  EXPECT_EQ(rom.zox, "ROM");
  ASSERT_EQ(rom.tasks.size(), 1u);  // the bench file's program only
  EXPECT_EQ(rom.tasks.begin()->first, 258);
  EXPECT_EQ(CpuAt(4).os, 2);  // the other CPU module runs on

  // Without a ROM Zox the module comes up with the Mini-Zox.
  DWORD other = 0;
  ASSERT_EQ(orb_connect_cpu(0, 4, 0, nullptr, &other), 0u);
  EXPECT_EQ(Send({0x24, 0x06, 0x00, 0x00, 0x00, 0x00, 0xA5, 0x5A}, true, 6, other).status, (Bytes{0, 0}));
  EXPECT_EQ(CpuAt(4).os, 0);
}

TEST_F(CpuMonitor, TiWakeupKeepsItsTiming) {
  krt::testing::WriteHostFile(home() + "/drive_c/driver/t.exe", "MZ");
  OrbInstallRecord record{"C:\\driver\\t.exe", 0xA011, 0, 0x301, 3, 0, 0, 0x0008, 0};
  WORD task = 0;
  ASSERT_EQ(orb_transfer_and_install(cpu_, &record, &task), 0u);
  const uint8_t timing[14] = {5, 0, 0, 0, 0x10, 0x27, 0, 0, 3, 0, 0, 0, 7, 1};
  ASSERT_EQ(orb_wakeup_ti_task(cpu_, 0x301, timing), 0u);
  const bench::Task t = CpuAt(3).tasks.at(0x301);
  ASSERT_TRUE(t.tiWakeup);
  EXPECT_EQ(t.tiWakeup->holdOff, 5u);
  EXPECT_EQ(t.tiWakeup->interval, 10000u);
  EXPECT_EQ(t.tiWakeup->calls, 3u);
  EXPECT_EQ(t.tiWakeup->priority, 0x107);
  EXPECT_EQ(t.wakeups, 1u);
}

TEST_F(CpuMonitor, TaskZeroIsTheOperatingSystemsOwn) {
  DWORD program = 0xFFFF, sizes = 0;
  ASSERT_EQ(orb_task_info(cpu_, 0, 4, &program), 0u);
  EXPECT_EQ(program & 0xFFFF, 0u);
  ASSERT_EQ(orb_task_info(cpu_, 0, 0x108, &sizes), 0u);
  EXPECT_EQ(sizes & 0xFFFF, 0x200u);  // its parameter area, where the date suffix lies
  BYTE bits[128] = {};
  ASSERT_EQ(orb_get_installed_tasks(cpu_, bits), 0u);
  EXPECT_EQ(bits[0] & 0x80, 0);  // not counted among the installed programs
}

}  // namespace
