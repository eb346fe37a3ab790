// A module's register window: the port calls reach it at the addresses of its window (port
// 0x42's base, 256 bytes), the CPU connection's I/O calls while its port 0x40 enables it.
#include <gtest/gtest.h>

#include "bench/bench.h"
#include "bench/pins.h"
#include "bench/registers.h"
#include "orb_bench_test.h"
#include "orbw32.h"

namespace {

// A T-X03 (no window enable after reset) above a T-X01, and a T-S01 at slot 6.
const char* kBench = R"({"boards": [{"board": 0, "kind": "ORB-240", "modules": [
  {"slot": 3, "kind": "ORB-P11"},
  {"slot": 4, "kind": "T-X01"},
  {"slot": 4, "layer": 1, "kind": "T-X03"},
  {"slot": 6, "kind": "T-S01"}]}]})";

constexpr DWORD kPortAddress = 0x0A40;

class RegisterWindow : public OrbBenchTest {
 protected:
  RegisterWindow() : OrbBenchTest(kBench) {}
  DWORD Base(WORD slot, WORD layer) {
    DWORD base = 0;
    EXPECT_EQ(orb_read_port(0, slot, layer, 0x42, 1, 2, &base), 0u);
    return base;
  }
  DWORD Port(WORD slot, WORD layer, DWORD address, DWORD width = 2) {
    DWORD v = 0;
    EXPECT_EQ(orb_read_port(0, slot, layer, address, 1, width, &v), 0u) << std::hex << address;
    return v;
  }
  static double PinVolts(int pin) {
    double v = 0;
    bench::Bench::Current()->View(0, [&](const bench::Board* b) {
      v = bench::SolveStation(*b, 4, 0).Pin(pin);
      return 0;
    });
    return v;
  }
};

// Through the ports: words and bytes of the window, which drive the T-X03's address
// outputs; an address outside the window and one above the module's own ports are refused.
TEST_F(RegisterWindow, PortsReachTheWindow) {
  const DWORD base = Base(4, 1);
  EXPECT_EQ(base, 0x4500u);  // slot 4, layer 1
  DWORD word = 0x1234;
  ASSERT_EQ(orb_write_port(0, 4, 1, base | 4, 1, 2, &word), 0u);
  EXPECT_EQ(Port(4, 1, base | 4), 0x1234u);
  EXPECT_EQ(Port(4, 1, base | 5, 1), 0x12u);
  BYTE byte = 0x3F;
  ASSERT_EQ(orb_write_port(0, 4, 1, base | 4, 1, 1, &byte), 0u);
  EXPECT_EQ(Port(4, 1, base | 4), 0x123Fu);
  EXPECT_NEAR(PinVolts(7), 5.0, 0.01);   // bits 0..5 of offset 4: A7..A12 high
  EXPECT_NEAR(PinVolts(13), 0.0, 0.01);  // offset 8 untouched: A13 low
  EXPECT_NEAR(PinVolts(19), 5.0, 0.01);  // A19 low-active: 0 written, high

  DWORD v = 0;
  EXPECT_EQ(orb_read_port(0, 4, 1, base + 256, 1, 2, &v) & 0xFFFF, kPortAddress);
  EXPECT_EQ(orb_write_port(0, 4, 1, base - 2, 1, 2, &word) & 0xFFFF, kPortAddress);
  orb_clear_error();
  // A moved window answers at its new base only.
  DWORD moved = 0x7000;
  ASSERT_EQ(orb_write_port(0, 4, 1, 0x42, 1, 2, &moved), 0u);
  EXPECT_EQ(Port(4, 1, 0x7004), 0x123Fu);
  EXPECT_EQ(orb_read_port(0, 4, 1, base | 4, 1, 2, &v) & 0xFFFF, kPortAddress);
  orb_clear_error();
  // A module without a window refuses every address above its own ports.
  EXPECT_EQ(orb_read_port(0, 4, 0, Base(4, 0) | 4, 1, 2, &v) & 0xFFFF, kPortAddress);
  orb_clear_error();
}

// Through the CPU's I/O: the plain per-CPU map while the window is disabled, the module's
// registers once port 0x40 enables it.
TEST_F(RegisterWindow, CpuIoReachesAnEnabledWindow) {
  const DWORD base = Base(4, 1);
  EXPECT_EQ(Port(4, 1, 0x40), 0u);
  ASSERT_EQ(orb_write_io_word(cpu_, base | 8, 0x0021), 0u);  // the CPU's own I/O
  EXPECT_EQ(Port(4, 1, base | 8), 0u);
  WORD w = 0;
  ASSERT_EQ(orb_read_io_word(cpu_, base | 8, &w), 0u);
  EXPECT_EQ(w, 0x0021);

  DWORD enable = 1;
  ASSERT_EQ(orb_write_port(0, 4, 1, 0x40, 1, 2, &enable), 0u);
  ASSERT_EQ(orb_read_io_word(cpu_, base | 8, &w), 0u);
  EXPECT_EQ(w, 0u);  // the register, not the CPU's map
  ASSERT_EQ(orb_write_io_word(cpu_, base | 8, 0x0008), 0u);
  EXPECT_EQ(Port(4, 1, base | 8), 0x0008u);
  EXPECT_NEAR(PinVolts(16), 5.0, 0.01);  // bit 3 of offset 8: A16
  ASSERT_EQ(orb_write_io_byte(cpu_, base | 9, 0xA5), 0u);
  BYTE b = 0;
  ASSERT_EQ(orb_read_io_byte(cpu_, base | 9, &b), 0u);
  EXPECT_EQ(b, 0xA5);
  EXPECT_EQ(Port(4, 1, base | 8), 0xA508u);
  // Outside the window the CPU's map answers.
  ASSERT_EQ(orb_read_io_word(cpu_, base + 256, &w), 0u);
  EXPECT_EQ(w, 0u);
}

// A model whose window is decoded from reset, as the T-S01's: its registers answer on the
// CPU's I/O without an enable.
uint16_t ReadPlain(const bench::Module& m, uint16_t offset, int width) { return bench::StoredRegister(m, offset, width); }
void WritePlain(bench::Module& m, uint16_t offset, int width, uint16_t value) {
  bench::StoreRegister(m, offset, width, static_cast<uint16_t>(value ^ 0xFF00));  // a register of its own
}
bool IsTS01(const bench::Module& m) { return m.type == 253; }
void NoLoads(const bench::Module&, std::vector<bench::PinLoad>&) {}
const bench::ModuleModel kAlwaysDecoded = {IsTS01, NoLoads, nullptr, nullptr, ReadPlain, WritePlain, 1, nullptr};

struct ModelScope {
  explicit ModelScope(const bench::ModuleModel* m) : model(m) { bench::AddModuleModel(m); }
  ~ModelScope() { bench::RemoveModuleModel(model); }
  const bench::ModuleModel* model;
};

TEST_F(RegisterWindow, AWindowDecodedFromReset) {
  ModelScope scope(&kAlwaysDecoded);
  const DWORD base = Base(6, 0);
  EXPECT_EQ(Port(6, 0, 0x40), 1u);
  ASSERT_EQ(orb_write_io_word(cpu_, base | 0x10, 0x0042), 0u);
  WORD w = 0;
  ASSERT_EQ(orb_read_io_word(cpu_, base | 0x10, &w), 0u);
  EXPECT_EQ(w, 0xFF42);
  EXPECT_EQ(Port(6, 0, base | 0x10), 0xFF42u);
  // Disabled by its port 0x40: the CPU's map again.
  DWORD off = 0;
  ASSERT_EQ(orb_write_port(0, 6, 0, 0x40, 1, 2, &off), 0u);
  ASSERT_EQ(orb_read_io_word(cpu_, base | 0x10, &w), 0u);
  EXPECT_EQ(w, 0u);
}

}  // namespace
