// The box units on the bench through ORBW32: the PC Card controller behind index port
// 0x3E0 (card detect, attribute memory through window 0), the box controller's register
// window at slot 12, boards that reach the box's hardware as further connections, and the
// programs of a system INS.
#include <string>

#include "bench/box.h"
#include "orb_bench_test.h"

namespace {

constexpr char kBox[] = R"({"boards": [
  {"board": 0, "kind": "ORB-243", "version": "B1", "chip": {"variant": 4},
   "card": {"inserted": true, "cis": {"at": 25, "text": "CF032 Flash Card 32MB"}},
   "modules": [{"slot": 3, "layer": 0, "kind": "ORB-P12",
                "cpu": {"insTasks": [{"task": 258, "program": 258, "version": "0x01430000"}]}}]},
  {"board": 10, "aliasOf": 0, "faults": [{"call": "orb_get_module_info", "code": 1800, "count": 1}]},
  {"board": 11, "aliasOf": 0, "reacts": false}]})";

class Box : public OrbBenchTest {
 protected:
  Box() : OrbBenchTest(kBox) {}
  BYTE Status() {
    BYTE v = 0xAA;
    EXPECT_EQ(orb_read_io_indexed(cpu_, 0x3E0, 1, &v), 0u);
    return v;
  }
  // Every second byte of the block from `from` on, `count` of them.
  static std::string EvenBytes(const BYTE* block, size_t from, size_t count) {
    std::string s;
    for (size_t i = 0; i < count; ++i) s += static_cast<char>(block[from + 2 * i]);
    return s;
  }
};

// Window 0 programmed as the box test programs it maps the card's attribute memory onto the
// allocated host block: the CIS text at the even bytes from CIS byte 25; the card-detect
// bits follow the card; without the card, or with the window off, the block reads otherwise.
TEST_F(Box, TheCardWindowReadsTheCis) {
  EXPECT_EQ(Status() & 0x0C, 0x0C);
  const WORD spec[4] = {3, 12, 0, 0};
  WORD size = 4096;
  DWORD a = 0;
  ASSERT_EQ(orb_allocate_ram(cpu_, spec, &size, &a), 0u);
  const DWORD p = a >> 12, q = (0u - a) >> 12;
  const DWORD regs[][2] = {{3, 0x60}, {0x10, p & 0xFF}, {0x11, ((p >> 8) & 0x3F) + 0x80}, {0x12, p & 0xFF},
                           {0x13, ((p >> 8) & 0x3F) + 0x80}, {0x14, q & 0xFF}, {0x15, ((q >> 8) & 0x3F) + 0x40},
                           {6, 1}};
  for (const auto& r : regs) ASSERT_EQ(orb_write_io_indexed(cpu_, 0x3E0, r[0], 0, r[1]), 0u);
  BYTE block[4096];
  WORD n = sizeof block;
  ASSERT_EQ(orb_read_memory(cpu_, a, &n, block), 0u);
  EXPECT_EQ(EvenBytes(block, 50, 21), "CF032 Flash Card 32MB");
  EXPECT_EQ(block[49], 0xFF);
  EXPECT_EQ(block[48], 0);

  ASSERT_TRUE(bench::SetCardInserted(0, false, nullptr));
  EXPECT_EQ(Status() & 0x0C, 0);
  ASSERT_EQ(orb_read_memory(cpu_, a, &n, block), 0u);
  EXPECT_EQ(block[50], 0xFF);
  ASSERT_TRUE(bench::SetCardInserted(0, true, nullptr));
  EXPECT_EQ(Status() & 0x0C, 0x0C);

  ASSERT_EQ(orb_write_io_indexed(cpu_, 0x3E0, 6, 0, 0), 0u);
  ASSERT_EQ(orb_read_memory(cpu_, a, &n, block), 0u);
  EXPECT_EQ(block[50], 0);  // host memory again
  std::string error;
  EXPECT_FALSE(bench::SetCardInserted(1, false, &error));
  EXPECT_NE(error.find("no PC Card socket"), std::string::npos);
}

// The box controller's window at the base the test writes: plain words over the CPU's I/O.
TEST_F(Box, TheBoxControllerTakesItsWords) {
  DWORD base = 0x4000, on = 1;
  ASSERT_EQ(orb_write_port(0, 12, 0, 0x42, 1, 2, &base), 0u);
  ASSERT_EQ(orb_write_port(0, 12, 0, 0x40, 1, 2, &on), 0u);
  ASSERT_EQ(orb_write_io_word(cpu_, 0x401C, 0x0F), 0u);
  ASSERT_EQ(orb_write_io_word(cpu_, 0x4000, 4), 0u);
  WORD v = 0;
  ASSERT_EQ(orb_read_io_word(cpu_, 0x401C, &v), 0u);
  EXPECT_EQ(v, 0x0F);
  ASSERT_EQ(orb_read_io_word(cpu_, 0x4000, &v), 0u);
  EXPECT_EQ(v, 4);
}

// Boards 10 and 11 reach board 0's hardware: a module of it, a reset of it; board 10 with
// faults of its own, board 11 silent.
TEST_F(Box, FurtherConnectionsReachTheBox) {
  BYTE info[12] = {}, own[12] = {};
  EXPECT_EQ(orb_get_module_info(10, 3, 0, info) & 0xFFFF, 1800u);  // its own fault
  orb_clear_error();
  ASSERT_EQ(orb_get_module_info(10, 3, 0, info), 0u);
  ASSERT_EQ(orb_get_module_info(0, 3, 0, own), 0u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(info), 12), std::string(reinterpret_cast<char*>(own), 12));
  EXPECT_EQ(orb_board_reacting(10), 0u);
  EXPECT_EQ(orb_board_reacting(11) & 0xFFFF, 0x501u);
  orb_clear_error();
  EXPECT_NE(orb_get_module_info(11, 3, 0, info) & 0xFFFF, 0u);
  orb_clear_error();
  DWORD h = 0;
  ASSERT_EQ(orb_connect_cpu(10, 3, 0, nullptr, &h), 0u);
  DWORD base = 0x4000, on = 1;
  ASSERT_EQ(orb_write_port(0, 12, 0, 0x42, 1, 2, &base), 0u);
  ASSERT_EQ(orb_write_port(0, 12, 0, 0x40, 1, 2, &on), 0u);
  ASSERT_EQ(orb_write_io_word(h, 0x4000, 2), 0u);  // through board 10: board 0's register
  WORD v = 0;
  ASSERT_EQ(orb_read_io_word(cpu_, 0x4000, &v), 0u);
  EXPECT_EQ(v, 2);
  EXPECT_EQ(orb_exit_cpu(&h), 0u);
}

// A program of the system INS runs, and answers its version, only once the flash holds a
// system INS and the CPU module restarted.
TEST_F(Box, TheSystemInsBringsItsPrograms) {
  DWORD version = 1;
  ASSERT_EQ(orb_get_prog_version(cpu_, 0x102, &version, nullptr), 0u);
  EXPECT_EQ(version, 0u);
  const std::string ins = home() + "/gw.ins";
  krt::testing::WriteHostFile(ins, "' system\n");
  ASSERT_EQ(orb_write_ins_file_to_flash(cpu_, 3, 0, 3, ("Z:" + ins).c_str(), 2), 0u);
  ASSERT_EQ(orb_get_prog_version(cpu_, 0x102, &version, nullptr), 0u);
  EXPECT_EQ(version, 0u);  // not before the restart
  ASSERT_EQ(orb_reset_board(0, 50), 0u);
  ASSERT_EQ(orb_get_prog_version(cpu_, 0x102, &version, nullptr), 0u);
  EXPECT_EQ(version, 0x01430000u);
}

}  // namespace
