// V044_MDD's master calls against a bench built in the test: a QVX-8 with a V-44 whose DP
// line reaches a T-F05 through a cable, program 809 at task 42 as the fieldbus test loads
// it; the slave's stations run on the virtual clock as ORBW32's driver thread runs them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench/bench.h"
#include "bench/dp_slave.h"
#include "bench/fieldbus.h"
#include "qvxw32.h"
#include "testing/clock.h"
#include "testing/home.h"
#include "v044_mdd.h"
#include "win32/clock.h"

namespace {

constexpr WORD kSlot = 2, kTask = 42;
constexpr BYTE kSlave = 3;
const char* const kSlavePort = "0/2:0/DP";

std::string Bench(bool cable) {
  return std::string(R"({"boards": [
  {"board": 0, "kind": "ORB-240", "modules": [{"slot": 2, "layer": 0, "kind": "T-F05", "variant": 1}]},
  {"board": 1, "kind": "QVX-8", "modules": [{"slot": 2, "kind": "V-44",
    "dp": {"baud": 6, "cycleMs": 2, "slaves": [{"address": 3, "config": "10 20", "watchdogMs": 1000}]}}]}],
  "cables": [{"name": "fieldbus", "a": "0/2:0/DP", "b": "1/2:0/DP", "plugged": )") +
         (cable ? "true" : "false") + "}]}";
}

class V044 : public krt::testing::VirtualClockTest {
 protected:
  void TearDown() override {
    bench::CloseDpSlave(kSlavePort, 0);
    qv8_exit();
    bench::ResetDpStations();
    bench::Bench::Install(nullptr);
  }
  // The board reset and the master task loaded at task 42, the library started there.
  void Start(bool cable = true) {
    bench::UseBenchJson(Bench(cable));
    ASSERT_EQ(qv8_bib_startup(512), 0);
    ASSERT_EQ(qv8_reset(1, 0x380, 0, 7, 1, nullptr, "ROM", 20), 0);
    const std::string task = krt::testing::BuildDir() + "/driver/v044task.exe";
    ASSERT_EQ(qv8_transfer_and_install(task.c_str(), 0, kTask, kV044Program, 0, 384, 0), 0);
    ASSERT_EQ(v044_set_tasknum(kTask), 0);
    ASSERT_EQ(v044_bib_startup(), 0);
  }
  // The slave of channel 0 configured as the master expects and started, its input byte.
  static void OpenSlave(BYTE input) {
    ASSERT_EQ(bench::OpenDpSlave(kSlavePort, 0, kSlave), bench::WireResult::kOk);
    bench::WriteDpConfiguration(kSlavePort, 0, {0x10, 0x20});
    bench::StartDpConfiguration(kSlavePort, 0);
    bench::WriteDpSlot(kSlavePort, 0, 0, {input});
  }
  // `ms` of the bench's time with the stations running every millisecond.
  static void Run(int ms) {
    for (int i = 0; i < ms; ++i) {
      w32::clock::Advance(1);
      bench::RunDpStations();
    }
  }
  static BYTE Active() {
    BYTE active = 0xEE;
    v044_check_slave_active(kSlot, kSlave, &active);
    return active;
  }
};

// The calls over the master's mode and the slave's presence: only a master in operate mode
// with its slave on the line sees it active, reads its input byte and gets its output byte
// to it.
TEST_F(V044, TheSlaveAnswersOnlyAnOperatingMasterOnTheLine) {
  struct Case {
    const char* what;
    bool operate, slave, cable;
    BYTE active, input;
  } cases[] = {
      {"operate, slave on the line", true, true, true, 1, 0x2A},
      {"operate, no slave", true, false, true, 0, 0},
      {"operate, the cable unplugged", true, true, false, 0, 0},
      {"stop, slave on the line", false, true, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(c.cable);
    ASSERT_EQ(v044_reset_master(kSlot), 0);
    if (c.operate) {
      ASSERT_EQ(v044_set_master_mode(kSlot, 0xC0), 0);
    }
    BYTE mode = 0;
    ASSERT_EQ(v044_get_master_mode(kSlot, &mode), 0);
    EXPECT_EQ(mode, c.operate ? 0xC0 : 0x40);
    if (c.slave) OpenSlave(0x2A);
    Run(400);  // the slave's rate search, parameters, configuration, exchanges
    EXPECT_EQ(v044_refresh_slave_datastruct(kSlot), 0);
    EXPECT_EQ(Active(), c.active);
    BYTE input = 0xEE;
    EXPECT_EQ(v044_get_slave_byte(kSlot, kSlave, 0, &input, 1), 0);
    EXPECT_EQ(input, c.input);
    const WORD set = v044_set_slave_byte(kSlot, kSlave, 0, 0x2B, 1);
    EXPECT_EQ(set, c.operate ? 0 : V044_ERR_NOT_OPERATING);
    Run(20);
    if (c.slave) {
      EXPECT_EQ(bench::ReadDpSlot(kSlavePort, 0, 1), std::vector<uint8_t>(c.active ? 1 : 0, 0x2B));
    }
    bench::CloseDpSlave(kSlavePort, 0);
    qv8_exit();
  }
}

// A stop ends the exchange: the slave is no longer active a cycle later; qv8_exit stops an
// operating master.
TEST_F(V044, StopAndTheLibrarysEndStopTheMaster) {
  Start();
  ASSERT_EQ(v044_reset_master(kSlot), 0);
  ASSERT_EQ(v044_set_master_mode(kSlot, 0xC0), 0);
  OpenSlave(7);
  Run(400);
  ASSERT_EQ(Active(), 1);
  ASSERT_EQ(v044_set_master_mode(kSlot, 0x40), 0);
  Run(50);
  EXPECT_EQ(Active(), 0);

  ASSERT_EQ(v044_set_master_mode(kSlot, 0xC0), 0);
  Run(50);
  ASSERT_EQ(Active(), 1);
  qv8_exit();
  const int mode = bench::Bench::Current()->View(1, [](const bench::Board* bd) { return int(bd->ModuleAt(kSlot, 0)->master->mode); });
  EXPECT_EQ(mode, 0x40);
  EXPECT_FALSE(bench::DpMasterPresent(bench::FieldbusStationName("1/2/DP")));
}

// The calls' refusals: a mode other than stop and operate, operate from another mode than
// stop, another slave, a count other than 1, null results, the program at another task,
// and the bench's call-name faults.
TEST_F(V044, Refusals) {
  Start();
  EXPECT_EQ(v044_set_master_mode(kSlot, 0x80), V044_ERR_MODE);
  BYTE unused = 0;
  ASSERT_EQ(v044_download_file(kSlot, (krt::testing::BuildDir() + "/driver/v044task.exe").c_str(), &unused), 0);
  EXPECT_EQ(v044_set_master_mode(kSlot, 0xC0), V044_ERR_MODE) << "offline after a download";
  ASSERT_EQ(v044_reset_master(kSlot), 0);
  ASSERT_EQ(v044_set_master_mode(kSlot, 0xC0), 0);
  BYTE b = 0;
  EXPECT_EQ(v044_check_slave_active(kSlot, 4, &b), V044_ERR_NO_SLAVE);
  EXPECT_EQ(v044_get_slave_byte(kSlot, 4, 0, &b, 1), V044_ERR_NO_SLAVE);
  EXPECT_EQ(v044_set_slave_byte(kSlot, kSlave, 0, 1, 2), V044_ERR_PARAMETER);
  EXPECT_EQ(v044_check_slave_active(kSlot, kSlave, nullptr), V044_ERR_PARAMETER);
  EXPECT_EQ(v044_get_slave_byte(kSlot, kSlave, 0, nullptr, 1), V044_ERR_PARAMETER);
  ASSERT_EQ(v044_set_tasknum(7), 0);
  EXPECT_EQ(v044_refresh_slave_datastruct(kSlot), V044_ERR_NO_PROGRAM);
  ASSERT_EQ(v044_set_tasknum(kTask), 0);
  bench::Bench::Current()->Inject({.call = "v044_refresh_slave_datastruct", .code = 0x55, .count = 1});
  EXPECT_EQ(v044_refresh_slave_datastruct(kSlot), 0x55);
  EXPECT_EQ(v044_refresh_slave_datastruct(kSlot), 0);
}

}  // namespace
