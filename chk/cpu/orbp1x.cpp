// The ORB-P11 and ORB-P12 tests: one design, their differences a table (see orbp1x.h).
#include "orbp1x.h"

#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "chk/report.h"
#include "cpu_common.h"
#include "eth.h"
#include "orbw32.h"
#include "win32/sync.h"

namespace cpu {
namespace {

bool Failed(DWORD code) { return (code & 0xFFFF) != 0; }


// The failure messages of the RAM and FLASH tests spell this value out, so a change here needs the
// same change in both texts.
constexpr DWORD kPattern = 0x0BADF00D;
// The RAM test touches one DWORD per step of this size, not the whole page.
constexpr DWORD kPage = 0x1000;
constexpr WORD kFlashDevice = 3;
constexpr DWORD kResultChipset = 15;
constexpr WORD kLptData = 888, kLptStatus = 889, kLptControl = 890;
constexpr WORD kComData = 1016, kComIer = 1017, kComFifo = 1018, kComLine = 1019, kComModem = 1020,
               kComLineStatus = 1021, kComModemStatus = 1022;
constexpr int kLptStatusPins[5] = {26, 38, 36, 32, 34};  // bits 3..7
constexpr int kLptControlPins[4] = {23, 24, 28, 30};
constexpr int kLptDataPins[8] = {25, 27, 29, 31, 33, 35, 37, 39};
// Common to both designs; InsulationTest takes it after the design's own first list, and the two
// have no pin in common.
constexpr int kSecondDataList[] = {25, 27, 29, 31, 33, 35, 37, 38, 39};

// What differs between the two modules.
struct Design {
  bool p12;
  // Besides the ground test, the serial port's control and status measurements use this pin as
  // their RGND reference.
  int groundPin;
  std::vector<int> firstDataList;
  struct Bit {
    int bit, pin;
  };
  std::vector<Bit> comControl, comStatus;
  std::vector<WORD> loopBackRelays;
  BYTE firstByte;
  // On the ORB-P12 bit 0 stays set throughout: its bit 1 is tested with 1 for low and 3 for high.
  // The ORB-P11 goes from 0 to 2 for the same bit.
  BYTE comLow;  // modem control value at low level; high: (1 << b) | comLow
};
const Design kP11 = {false, 9, {1, 2, 3, 6, 8, 26, 32, 34, 36}, {{0, 7}, {1, 4}},
                     {{4, 6}, {5, 2}, {6, 8}, {7, 1}}, {17, 32, 49, 64}, 0xAA, 0};
const Design kP12 = {true, 5, {6, 9, 26, 32, 34, 36}, {{1, 7}}, {{4, 9}}, {14, 31}, 0xCB, 1};

struct CpuState : eth::EthState {
  using EthState::EthState;
  WORD conversion = 100;  // of every later opening of hCHadc
  double tstValue(CpuKey k) const { return tst[k]; }
  // Reopens hCHadc on `selector` with the conversion word in force.
  void ReopenAdc(WORD selector) {
    CloseAdc();
    OpenAdapterAdc(selector, conversion);
  }
};

// A failure is printed and sets result 15, but the remaining triples are still written.
void ChipsetWrites(CpuState& s, std::initializer_list<std::array<DWORD, 3>> writes) {
  for (const auto& w : writes) {
    DWORD code = orb_write_io_indexed(s.boardHandle, 0x22, w[0], w[1], w[2]);
    if (Failed(code)) {
      s.Print("orb_write_io_indexed: %s\n", chk::DriverErrorText(code).c_str());
      s.ClearError();
      s.RunningResult = kResultChipset;
    }
  }
}

BYTE ReadByte(CpuState& s, WORD address) {
  BYTE value = 0;
  DWORD code = orb_read_io_byte(s.boardHandle, address, &value);
  if (Failed(code)) s.ReportDriverError(code, "orb_read_io_byte(hCPUModule,%x): %s\n", static_cast<unsigned>(address));
  return value;
}
void WriteByte(CpuState& s, WORD address, BYTE value) {
  DWORD code = orb_write_io_byte(s.boardHandle, address, value);
  if (Failed(code)) s.ReportDriverError(code, "orb_write_io_byte(hCPUModule,%x): %s\n", static_cast<unsigned>(address));
}

// Reads an output through INA on the side its route ended (the converter reads INA1 on
// selector 12, INA2 on 14). Microvolts.
INT32 ReadOutput(CpuState& s, chk::ConnectionSet set) {
  // The route comes first because InaSelector depends on where it ended. The converter is left
  // open, so a caller can change the output and call ReadAdc again on the same route; it then has
  // to close the converter.
  s.WriteRelays(s.RouteSet(set));
  s.ReopenAdc(s.InaSelector());
  return s.ReadAdc();
}

void GroundTest(CpuState& s, const Design& d) {
  s.GroundPinCheck("testing GND pins...", {d.groundPin, 40}, s.leak(), s.conversion, true);
  s.SetAdapterDacs(0, 0);
  s.CloseAdc();
}

// Puts 3 V on one pin at a time and measures the current that flows. More than the kDinCurrent
// limit, in milliamperes, is taken as a path to ground.
void InsulationTest(CpuState& s, const Design& d) {
  s.BeginSection("testing insulation of DATA pins (at 3V)...");
  s.ReopenAdc(9);
  s.SetAdapterDacs(3000000, 0);
  auto pin = [&](int p) {
    s.CheckAbortRequest();
    const double current = s.Milliamps(s.MeasureConnection({{chk::PinName(p), "DAC1"}}), true);
    if (current > s.tstValue(kDinCurrent)) s.Fail("A%d seems to have connection to GND (I=%0.2fmA)\n", p, current);
  };
  for (int p : d.firstDataList) pin(p);
  for (int p : kSecondDataList) pin(p);
  s.SetAdapterDacs(0, 0);
  s.EndSection();
  s.CloseAdc();
}

// Writes the pattern to the whole range before reading any of it, so each value has to last until
// the range is full. The previous contents of the tested DWORDs are not restored.
void RamTest(CpuState& s, const Design& d) {
  s.BeginSection("RAM test...");
  DWORD info[4] = {};
  DWORD code = orb_get_ram_info(s.boardHandle, info);
  if (Failed(code)) {
    s.ReportDriverError(code, "orb_get_ram_info(hCPUModule...): %s\n");
    // The section is already open, so this early way out has to close it too.
    return s.EndSection();
  }
  // The ORB-P12 is tested up to a fixed 8 MB, the ORB-P11 up to the end the driver reports. From
  // 0x100000 to 0x800000, for instance, that makes 1792 DWORDs. A start at or above the end tests
  // nothing.
  const DWORD first = info[2], end = d.p12 ? 0x800000 : info[3];
  for (DWORD a = first; a < end; a += kPage) {
    s.CheckAbortRequest();
    DWORD value = kPattern, length = 4;
    code = orb_write_memory(s.boardHandle, a, &length, &value);
    if (Failed(code)) s.ReportDriverError(code, "orb_write_memory(hCPUModule...): %s\n");
  }
  for (DWORD a = first; a < end; a += kPage) {
    s.CheckAbortRequest();
    // Set afresh for each read, so a read that stores nothing cannot pass on the pattern of the
    // page before.
    DWORD value = 0, length = 4;
    code = orb_read_memory(s.boardHandle, a, &length, &value);
    if (Failed(code)) s.ReportDriverError(code, "orb_read_memory(hCPUModule...): %s\n");
    if (value != kPattern) s.Fail("RAM error @ addr. %x (read: 0x%x expected 0xbadf00d)\n", a, value);
  }
  s.EndSection();
}

// Erases and rewrites part of the FLASH, hence the question to the user first. A tester named
// KRT32 skips the test without being asked.
void FlashTest(CpuState& s) {
  TestParams* p = s.params;
  if (std::strcmp(p->testerName, "KRT32") == 0) return;
  if (s.Print("##yPerform FLASH test?\nThis test may erase user data on the FLASH!") == 0) {
    s.Print("No FLASH test on user request!\n");
    // No section has been opened yet, so the separator is printed directly instead of through
    // EndSection.
    return chk::PrintSeparator(p);
  }
  s.BeginSection("FLASH test...");
  BYTE info[24] = {};
  DWORD code = orb_get_flash_info(s.boardHandle, p->cpuSlot, p->cpuLayer, kFlashDevice, info);
  if (Failed(code)) {
    s.ReportDriverError(code, "orb_get_flash_info(hCPUModule...): %s\n");
    return s.EndSection();
  }
  DWORD size = 0, sector = 0;
  std::memcpy(&size, info + 4, 4);
  std::memcpy(&sector, info + 8, 4);
  // Guards the unsigned arithmetic below: with a size under two sectors `last` would wrap to a
  // huge value, and a sector size of 0 would make the step 0 and the loops endless.
  if (size > 2 * sector && sector) {
    // Tests every fourth sector and keeps clear of the last two. With a size of 0x200000 and
    // sectors of 0x10000, `last` is 0x1E0000 and the step 0x40000, so eight sectors are used, from
    // 0 to 0x1C0000.
    const DWORD last = size - 2 * sector, step = 4 * sector;
    for (DWORD a = 0; a < last; a += step) {
      s.CheckAbortRequest();
      // FLASH has to be erased before it can take a new pattern. The end address is inclusive,
      // hence the - 1; the pattern then goes to the middle of the sector.
      code = orb_erase_flash(s.boardHandle, p->cpuSlot, p->cpuLayer, kFlashDevice, a, a + sector - 1);
      if (Failed(code)) s.ReportDriverError(code, "orb_erase_flash(hCPUModule...): %s\n");
      DWORD value = kPattern;
      code = orb_write_flash(s.boardHandle, p->cpuSlot, p->cpuLayer, kFlashDevice, a + sector / 2, 4, &value);
      if (Failed(code)) s.ReportDriverError(code, "orb_write_flash(hCPUModule...): %s\n");
    }
    for (DWORD a = 0; a < last; a += step) {
      s.CheckAbortRequest();
      DWORD value = 0;
      code = orb_read_flash(s.boardHandle, p->cpuSlot, p->cpuLayer, kFlashDevice, a + sector / 2, 4, &value);
      if (Failed(code)) s.ReportDriverError(code, "orb_read_flash(hCPUModule...): %s\n");
      if (value != kPattern) s.Fail("FLASH error @ addr. %x (read: 0x%x expected 0xbadf00d)\n", a, value);
    }
  }
  s.EndSection();
}

// Checks the status lines as inputs driven by DAC1, then the control and data lines as outputs
// measured through INA.
void ParallelPortTest(CpuState& s) {
  s.BeginSection("testing parallel port...");
  ChipsetWrites(s, {{0x39, 0xFF, 2}, {0xD1, 0xF7, 4}, {0xD2, 0xFF, 2}});
  const double levelTrue = s.tstValue(kLevelTrue), levelFalse = s.tstValue(kLevelFalse);
  for (int bit = 3; bit <= 7; ++bit) {
    s.CheckAbortRequest();
    const int pin = kLptStatusPins[bit - 3];
    s.WriteRelays(s.RouteSet({{chk::PinName(pin), "DAC1"}}));
    s.SetAdapterDacs(0, 0);
    const bool lo = ReadByte(s, kLptStatus) >> bit & 1;
    // The port inverts status bit 7, so its expected levels are the reverse of those for bits 3 to
    // 6.
    if (bit < 7 && lo) s.Fail("bit %d (pin A%d) of LPT status register ==1 on Lo input\n", bit, pin);
    if (bit == 7 && !lo) s.Fail("bit %d (pin A%d) of LPT status register ==0 on Lo input\n", bit, pin);
    s.SetAdapterDacs(5000000, 0);
    const bool hi = ReadByte(s, kLptStatus) >> bit & 1;
    if (bit < 7 && !hi) s.Fail("bit %d (pin A%d) of LPT status register ==0 on Hi input\n", bit, pin);
    if (bit == 7 && hi) s.Fail("bit %d (pin A%d) of LPT status register ==1 on Hi input\n", bit, pin);
  }
  s.SetAdapterDacs(0, 0);
  for (int bit = 0; bit <= 3; ++bit) {
    s.CheckAbortRequest();
    const int pin = kLptControlPins[bit];
    const bool plain = bit == 2;  // bits 0, 1 and 3 are inverted outputs
    // Writing 0 must give a high level on an inverted output and a low one on bit 2: A23 (bit 0)
    // has to reach levelTrue here and fall to levelFalse after the 1, while A28 (bit 2) does the
    // opposite.
    WriteByte(s, kLptControl, 0);
    double r = ReadOutput(s, {{chk::PinName(pin), "INA"}, {"A40", "RGND"}});
    if (!plain && r < levelTrue) s.Fail("Lo bit %d (pin A%d) of LPT control register gives Lo output (%0.2fV)\n", bit, pin, r * 1e-6);
    if (plain && r > levelFalse) s.Fail("Lo bit %d (pin A%d) of LPT control register gives Hi output (%0.2fV)\n", bit, pin, r * 1e-6);
    WriteByte(s, kLptControl, static_cast<BYTE>(1 << bit));
    r = s.ReadAdc();
    if (!plain && r > levelFalse) s.Fail("Hi bit %d (pin A%d) of LPT control register gives Hi output (%0.2fV)\n", bit, pin, r * 1e-6);
    if (plain && r < levelTrue) s.Fail("Hi bit %d (pin A%d) of LPT control register gives Lo output (%0.2fV)\n", bit, pin, r * 1e-6);
    s.CloseAdc();
  }
  for (int bit = 0; bit < 8; ++bit) {
    s.CheckAbortRequest();
    const int pin = kLptDataPins[bit];
    WriteByte(s, kLptData, 0);
    double r = ReadOutput(s, {{chk::PinName(pin), "INA"}});
    if (r > levelFalse) s.Fail("Lo bit %d (pin A%d) of LPT data register gives Hi output  (%0.2fV)\n", bit, pin, r * 1e-6);
    // Sets this one data bit and leaves the other seven at 0. The route and converter from
    // ReadOutput are still in place for the second reading.
    WriteByte(s, kLptData, static_cast<BYTE>(1 << bit));
    r = s.ReadAdc();
    if (r < levelTrue) s.Fail("Hi bit %d (pin A%d) of LPT data register gives Lo output (%0.2fV)\n", bit, pin, r * 1e-6);
    s.CloseAdc();
  }
  s.EndSection();
}

// Measures the modem control outputs, drives the modem status inputs, and then sends bytes through
// the loop-back relays. The design supplies the bits, pins and relays.
void SerialPortTest(CpuState& s, const Design& d) {
  s.BeginSection("testing serial port...");
  const std::initializer_list<std::array<DWORD, 3>> chipset = {{0xD1, 0xFD, 1}, {0xE3, 0xF7, 0}, {0xD3, 0xFF, 1}};
  ChipsetWrites(s, chipset);
  const std::string ground = chk::PinName(d.groundPin);
  for (const auto& [bit, pin] : d.comControl) {
    s.CheckAbortRequest();
    WriteByte(s, kComModem, d.comLow);
    double r = ReadOutput(s, {{chk::PinName(pin), "INA"}, {ground, "RGND"}});
    if (r > s.tstValue(kRs232False))
      s.Fail("Lo bit %d (pin A%d) of COM control register gives Hi output  (%0.2fV)\n", bit, pin, r * 1e-6);
    WriteByte(s, kComModem, static_cast<BYTE>((1 << bit) | d.comLow));
    r = s.ReadAdc();
    if (r < s.tstValue(kRs232True))
      s.Fail("Hi bit %d (pin A%d) of COM control register gives Lo output  (%0.2fV)\n", bit, pin, r * 1e-6);
    s.CloseAdc();
  }
  for (const auto& [bit, pin] : d.comStatus) {
    s.CheckAbortRequest();
    s.WriteRelays(s.RouteSet({{chk::PinName(pin), "DAC1"}, {ground, "RGND"}}));
    // RS-232 levels lie on both sides of ground, so the low input is -5 V rather than 0 V.
    s.SetAdapterDacs(-5000000, 0);
    if (ReadByte(s, kComModemStatus) >> bit & 1) s.Fail("bit %d (pin A%d) of COM status register is Hi on Lo input\n", bit, pin);
    s.SetAdapterDacs(5000000, 0);
    if (!(ReadByte(s, kComModemStatus) >> bit & 1))
      s.Fail("bit %d (pin A%d) of COM status register is Lo on Hi input\n", bit, pin);
  }
  chk::ResetMatrix();
  s.WriteRelays(d.loopBackRelays);
  ChipsetWrites(s, chipset);
  // The order matters: 0x80 in the line register opens the divisor latch, so the 3 and 0 that
  // follow go into the divisor (3, which is 38400 baud on a standard PC port). The next 3 closes
  // the latch and selects 8 data bits, no parity and one stop bit.
  for (auto [reg, value] : {std::pair<WORD, BYTE>{kComIer, 0}, {kComLine, 0x80}, {kComData, 3}, {kComIer, 0},
                            {kComLine, 3}, {kComFifo, 0xC7}, {kComModem, 0x0B}})
    WriteByte(s, reg, value);
  BYTE sent = d.firstByte;
  // Inverting after each pass alternates two complementary bytes, 0xAA and 0x55 on the ORB-P11,
  // 0xCB and 0x34 on the ORB-P12, so each data bit is sent at both levels.
  for (int pass = 0; pass < 10; ++pass, sent = static_cast<BYTE>(~sent)) {
    s.CheckAbortRequest();
    WriteByte(s, kComData, sent);
    bool ready = false;
    // Waits for the data-ready bit in up to 100 reads with a pause of 10 ms after each, about one
    // second in all.
    for (int read = 0; read < 100 && !ready; ++read) {
      ready = ReadByte(s, kComLineStatus) & 1;
      Sleep(10);
    }
    if (!ready) {
      ReadByte(s, kComLineStatus);  // the 101st read ends the wait
      s.Fail("transmission error (timeout)\n");
    }
    const BYTE received = ReadByte(s, kComData);
    if (received != sent) s.Fail("transmission error (transmitted %xh / received %xh)\n", sent, received);
  }
  s.EndSection();
}

void EthernetTests(CpuState& s) {
  const eth::EthVariant& v = eth::kCpuVariant;
  s.BeginSection("internal ETH test...");
  eth::TransformerTest(s, v, s.conversion);
  eth::InsulationTest(s);
  // When LoopBackTest returns true it has already ended the section opened above, and a second
  // EndSection would be one too many.
  if (!eth::LoopBackTest(s, v)) s.EndSection();
  if (s.PacketTestPossible) eth::PacketTest(s, v);
  eth::MacAddressCheck(s, v);
}

DWORD TestOrbP1xModule(TestParams* p, const Design& d) {
  CpuState s(p);
  chk::FrameSetup setup;
  // Both modules share this tolerance file.
  setup.tstFile = "orbp11.tst";
  setup.keys = kCpuKeys;
  setup.keyCount = std::size(kCpuKeys);
  setup.readAdcOffset = true;
  // Has to be set before EthAttachPartner and the Ethernet tests, which reach the module's own
  // controller as chip 0 of this table.
  if (d.p12) eth::EthBase[0] = 0x300;
  return chk::RunProcedure(s, setup, [&] {
    if (d.p12) {
      s.PacketTestPossible = true;
      // A missing partner costs the packet test alone; the other Ethernet tests still run.
      if (eth::EthAttachPartner(p)) {
        s.Print("Could not access ETH module\n");
        s.Print("No packet test possible\n");
        s.PacketTestPossible = false;
      }
      chk::PrintSeparator(p);
    }
    const DWORD selector = chk::ReadParamWord(p, chk::kStepSelectorOffset);
    const bool all = !d.p12 || chk::ReadParamWord(p, chk::kAllStepsOffset) == chk::kAllStepsMarker;
    // Governs the first four tests. An ORB-P12 without the all-steps marker and with selector 2
    // runs InsulationTest, skips the other three and goes on with the FLASH, port and Ethernet
    // tests. The ORB-P11 ignores the selector and runs everything.
    auto step = [&](DWORD n) { return all || selector == n; };
    if (step(0)) {
      // Stays in force for all later tests, the Ethernet transformer's included. When step 0 is
      // not run, they keep the initial 100.
      s.conversion = 300;
      SupplyPinTest(s);
    }
    if (step(1)) GroundTest(s, d);
    if (step(2)) InsulationTest(s, d);
    if (step(3)) RamTest(s, d);
    FlashTest(s);
    ParallelPortTest(s);
    SerialPortTest(s, d);
    if (d.p12) EthernetTests(s);
  });
}

}  // namespace

DWORD TestOrbP11Module(TestParams* p) { return TestOrbP1xModule(p, kP11); }
DWORD TestOrbP12Module(TestParams* p) { return TestOrbP1xModule(p, kP12); }

}  // namespace cpu
