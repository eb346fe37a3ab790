// The ORB-P14 test (see orbp14.h).
#include "orbp14.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "chk/eeprom_records.h"
#include "chk/procedure.h"
#include "chk/report.h"
#include "cpu_common.h"
#include "eth.h"
#include "orbw32.h"
#include "tcpu/ip_config_record.h"
#include "win32/sync.h"

namespace cpu {

int GetCpuGpioRegisters(SHORT n, GpioRegisterSet* r) {
  if (n < 0 || n > 84) return 0;
  const DWORD bank = 4u * static_cast<DWORD>(n / 32);
  *r = {0x40E00000 + bank, 0x40E0000C + bank, 0x40E00018 + bank, 0x40E00024 + bank,
        0x40E00054 + 4u * static_cast<DWORD>(n / 16), 1u << (n % 32), 3u << (2 * (n % 16)), 0, 0};
  return 1;
}

int GetFpgaGpioRegisters(SHORT n, GpioRegisterSet* r) {
  if (n < 0 || n > 12) return 0;
  *r = {0x040000E4, 0x040000D0, 0x040000D8, 0x040000D8, n <= 7 ? 0x040000C0u : 0x040000C4u, 1u << n,
        14u << (4 * (n % 8)), 1u << (4 * (n % 8)), 0x10000u << n};
  return 1;
}

// The I/O line behind each connector pin A0..A40 (-1: none).
const SHORT CpuGpioPinTable[41] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 4,  -1, -1, -1, -1, -1, -1, 46, 47, -1, -1,
                                   -1, -1, 28, 29, 32, 31, -1, -1, 42, 24, 44, 25, -1, 26, -1, -1, -1, 45, 43, -1};
const SHORT FpgaGpioPinTable[41] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0,  -1, 1,  -1, 2,  3, -1, -1, 4, 5,
                                    -1, -1, 6,  -1, -1, -1, 7,  8,  -1, -1, -1, -1, 9,  -1, 10, 11, 12, -1, -1, -1};

namespace {

// The low 16 bits decide: a code such as 0x00010000 counts as success.
bool Failed(DWORD code) { return (code & 0xFFFF) != 0; }

constexpr DWORD kResultNoCpu = 2, kResultRead = 9, kResultWrite = 10, kResultChecks = 21;
constexpr DWORD kMask = 0xFFFFFF00;
constexpr WORD kOwner = 0x800E;

struct P14State : eth::EthState {
  using EthState::EthState;
  DWORD slot7 = 0;  // the connection to the CPU at slot 7, through which the adapter's driver loads
  double tstValue(CpuKey k) const { return tst[k]; }
};

// A register access of the module (4 bytes); a failure reports and ends the loop it is in.
struct RegisterFailure {};
// Does not throw by itself. ReadRegister and WriteRegister throw RegisterFailure after calling it,
// while SerialTest calls it and carries on.
void RegisterFailed(P14State& s, const char* call, DWORD address, DWORD code, DWORD result) {
  if (!s.TestFailed) s.Print("FAILED\n");
  s.Print("%s(hCPUModule,%lx,...): %s\n", call, address, chk::DriverErrorText(code).c_str());
  s.RunningResult = result;
  s.ClearError();
  s.CountError();
}
// `asWrite`: the read-back of a write, reported as the write's failure.
DWORD ReadRegister(P14State& s, DWORD address, DWORD result, bool asWrite = false) {
  DWORD value = 0, length = 4;
  DWORD code = orb_read_memory(s.params->cpuHandle, address, &length, &value);
  if (!Failed(code)) return value;
  RegisterFailed(s, asWrite ? "orb_write_memory" : "orb_read_memory", address, code, result);
  throw RegisterFailure{};
}
// Throws on failure, so a caller needs a handler for RegisterFailure around it; in this source
// that is the one in eachLine.
void WriteRegister(P14State& s, DWORD address, DWORD value) {
  DWORD length = 4;
  DWORD code = orb_write_memory(s.params->cpuHandle, address, &length, &value);
  if (!Failed(code)) return;
  RegisterFailed(s, "orb_write_memory", address, code, kResultWrite);
  throw RegisterFailure{};
}

// An area that already starts with the marker is left as it is and its address is just printed.
// Otherwise a new record is built in `bytes` and written back, so the closing print shows the
// address now in force in either case.
void NetworkCheck(P14State& s) {
  TestParams* p = s.params;
  s.Print("checking ethernet settings...");
  const WORD layer = s.ModuleLayer();
  const tcpu::IpConfigLayout& layout = tcpu::kIpConfigP14;
  BYTE bytes[tcpu::IpConfigRecord::kMaxSize] = {};
  chk::NetworkArea area(s.board, s.adapterSlot, layer, static_cast<DWORD>(layout.size));
  auto report = [&](DWORD code, const char* call) { s.ReportDriverError(code, "%s: %s\n", call); };
  if (DWORD code = area.Open()) report(code, "orb_open_eeprom");
  if (DWORD code = area.Read(bytes)) report(code, "orb_read_eeprom_area");
  if (bytes[0] != tcpu::IpConfigRecord::kMarker) {
    BYTE production[chk::kProductionRecordSize] = {};
    chk::ReadProductionRecord(s.board, s.adapterSlot, layer, production);
    BYTE info[12] = {};
    DWORD code = orb_get_module_info(s.board, s.adapterSlot, layer, info);
    // Without the module's answer there is no type byte for the address, so the procedure ends
    // here, before a record is built or written.
    if (Failed(code)) {
      s.Print("FAILED\n");
      s.Print("Error writing TCP/IP settings: %s\n", chk::DriverErrorText(code).c_str());
      s.ClearError();
      throw chk::ProcedureEnded{kResultChecks};
    }
    const DWORD serial = chk::ProductionSerial(production);
    // Folds the serial number to 16 bits: 0x00012345 gives 0x2345 ^ 0x0001 = 0x2344. A serial of 0
    // would fold to 0 on every such module, so a random suffix stands in for it.
    const WORD suffix = serial ? static_cast<WORD>(serial ^ (serial >> 16)) : static_cast<WORD>(std::rand());
    // Must be taken before r.Write overwrites `bytes`: the old padding is carried over into the
    // new record.
    tcpu::IpConfigRecord kept = tcpu::IpConfigRecord::Read(layout, bytes);
    tcpu::IpConfigRecord r = tcpu::IpConfigRecord::Created(14, suffix, kOwner);
    r.mac[3] = info[0];  // the module type's low byte as the module answers it
    r.mask = kMask;
    r.padding = kept.padding;
    r.Write(layout, bytes);
    if (DWORD write = area.Write(bytes, true)) report(write, "orb_write_eeprom_area");
  }
  area.Close();
  s.Print("OK\n");
  s.Print("MAC address is: %x:%x:%x:%x:%x:%x\n", bytes[24], bytes[25], bytes[26], bytes[27], bytes[28], bytes[29]);
  chk::PrintSeparator(p);
}

// The port pins' pairs: each against the other pair's pins and A5.
constexpr int kPairs[4][4] = {{1, 3, 4, 5}, {2, 3, 4, 5}, {3, 1, 2, 5}, {4, 1, 2, 5}};

void TransformerTest(P14State& s) {
  s.BeginSection("testing ethernet transformer...");
  s.Print("##oPlease disconnect ethernet cable from module");
  eth::TransformerTest(s, eth::kCpuVariant, 100);
  bool at5V = false;
  // Twelve measurements: DAC1 puts 5 V on the row's first pin and DAC2 holds the other at 0 V. A
  // pair such as A1 and A3 comes up in two rows, once from each side, so it is measured with both
  // polarities.
  for (const auto& row : kPairs)
    for (int i = 1; i < 4; ++i) {
      s.CheckAbortRequest();
      const std::vector<WORD> relays =
          s.RouteSet({{chk::PinName(row[0]), "DAC1"}, {chk::PinName(row[i]), "DAC2"}});
      s.WriteRelays(relays);
      // The voltage is set once, after the first route is in place, and stays on while the later
      // routes are switched.
      if (!at5V) s.SetAdapterDacs(5000000, 0);
      at5V = true;
      const double amps = (s.ReadAdc() - s.AdcOffset) * 1e-6 / s.GroundResistance;
      // Deducts the measuring path from the loop resistance. With four relays and 10 Ohm for each
      // of the two ground resistances that is 540 + 10 + 10 + 254 = 814, so a loop of 914 Ohm
      // leaves 100 Ohm, inside the 50 to 160 wanted. No current at all gives infinity, which
      // passes towards A5 and is too high between the pairs.
      const double ohms =
          std::abs(5 / amps - (static_cast<double>(relays.size()) * 135 + s.GroundResistance2 + s.GroundResistance + 254));
      // A5 must be insulated from the port pins, so this case has a lower limit and no upper one.
      if (row[i] == 5) {
        if (ohms < 12000) s.Fail("resistance between A%d and A%d too low (%0.3fOhm)\n", row[0], row[i], ohms);
      } else if (ohms > 160) {
        s.Fail("resistance between A%d and A%d too high (%0.3fOhm)\n", row[0], row[i], ohms);
      } else if (ohms < 50) {
        s.Fail("resistance between A%d and A%d too low (%0.3fOhm)\n", row[0], row[i], ohms);
      }
    }
  s.EndSection();
  s.CloseAdc();
}

// The output and input parts of a GPIO section over one family of lines.
struct GpioFamily {
  const char* heading;
  const SHORT* table;
  int (*registers)(SHORT, GpioRegisterSet*);
  // Chooses the access style: plain writes with a write enable and a read-back when true,
  // read-modify-write of shared words when false.
  bool fpga;
};

// Goes over the pins twice: first the module drives each line and the adapter measures it, then
// the adapter drives and the module's level register is read.
void GpioSection(P14State& s, const GpioFamily& f) {
  s.BeginSection(f.heading);
  if (f.fpga) s.WriteRelays({});
  const double levelTrue = s.tstValue(kLevelTrue), levelFalse = s.tstValue(kLevelFalse);
  // A plain write followed by a read of the same register (FPGA), or read-modify-write.
  auto put = [&](DWORD address, DWORD value) {
    WriteRegister(s, address, value);
    // The value read is dropped; what matters is that a failure of the read counts as a failure of
    // the write.
    if (f.fpga) ReadRegister(s, address, kResultWrite, true);
  };
  // Neighbouring lines share these words, so the bits outside `clear` and `set` are written back
  // as they were read.
  auto modify = [&](DWORD address, DWORD clear, DWORD set, DWORD readResult) {
    const DWORD v = ReadRegister(s, address, readResult);
    WriteRegister(s, address, (v & ~clear) | set);
  };
  const DWORD configResult = f.fpga ? kResultWrite : kResultRead;
  // The handler stands outside the pin loop, so the first register failure ends this pass but not
  // the section: the input pass still follows a broken output pass.
  auto eachLine = [&](auto body) {
    try {
      for (int pin = 1; pin <= 40; ++pin) {
        GpioRegisterSet r{};
        if (f.table[pin] < 0 || !f.registers(f.table[pin], &r)) continue;
        s.CheckAbortRequest();
        body(pin, r);
      }
    } catch (const RegisterFailure&) {
    }
  };
  bool adcFailed = false;
  eachLine([&](int pin, const GpioRegisterSet& r) {
    if (adcFailed) return;
    s.WriteRelays(s.RouteSet({{chk::PinName(pin), "INA"}, {"A40", "RGND"}}));
    s.CloseAdc();
    // The selector depends on the side the route ended on, so the converter is reopened for each
    // pin, after RouteSet. If that fails, the remaining pins of this pass are skipped; the input
    // pass does not need the converter and still runs.
    if (!s.OpenAdapterAdc(s.InaSelector(), 100)) {
      adcFailed = true;
      return;
    }
    if (f.fpga) {
      put(r.function, r.functionValue);
      put(r.direction, r.writeEnable | r.bit);
      put(r.set, r.writeEnable);
    } else {
      modify(r.function, r.functionMask, 0, configResult);
      modify(r.direction, 0, r.bit, configResult);
      WriteRegister(s, r.clear, r.bit);
    }
    double v = s.ReadAdc() - s.AdcOffset;
    if (v > levelFalse) s.Fail("voltage at pin A%d too high for log. 0 (%0.3fV)\n", pin, v * 1e-6);
    if (f.fpga) put(r.set, r.writeEnable | r.bit);
    else WriteRegister(s, r.set, r.bit);
    v = s.ReadAdc() - s.AdcOffset;
    if (v < levelTrue) s.Fail("voltage at pin A%d too low for log. 1 (%0.3fV)\n", pin, v * 1e-6);
    // Takes the line low and turns it back into an input before the next pin is routed.
    if (f.fpga) {
      put(r.set, r.writeEnable);
      put(r.direction, r.writeEnable);
    } else {
      WriteRegister(s, r.clear, r.bit);
      modify(r.direction, r.bit, 0, configResult);
    }
  });
  s.CloseAdc();
  eachLine([&](int pin, const GpioRegisterSet& r) {
    if (f.fpga) {
      put(r.function, r.functionValue);
      // The line becomes an input before the relays connect DAC1 to its pin, so that module and
      // adapter do not drive against each other.
      put(r.direction, r.writeEnable);
    } else {
      modify(r.function, r.functionMask, 0, configResult);
      modify(r.direction, r.bit, 0, configResult);
    }
    s.WriteRelays(s.RouteSet({{chk::PinName(pin), "DAC1"}, {"A40", "RGND"}}));
    // The limits for the output pass serve here as the driven voltages, in microvolts: an input
    // must recognise exactly the worst levels an output may give.
    s.SetAdapterDacs(static_cast<INT32>(levelFalse), 0);
    if (ReadRegister(s, r.level, kResultWrite) & r.bit) s.Fail("pin A%d is high on log. 0 input\n", pin);
    s.SetAdapterDacs(static_cast<INT32>(levelTrue), 0);
    if (!(ReadRegister(s, r.level, kResultWrite) & r.bit)) s.Fail("pin A%d is low on log. 1 input\n", pin);
  });
  s.SetAdapterDacs(0, 0);
  s.WriteRelays({});
  s.EndSection();
  s.CloseAdc();
}

// Sends bytes through a path closed by two fixed relays and expects each one back. The local
// helpers do not throw, since no handler for RegisterFailure surrounds them.
void SerialTest(P14State& s) {
  s.BeginSection("testing RS232...");
  s.SetAdapterDacs(0, 0);
  chk::ResetMatrix();
  s.WriteRelays({14, 31});
  const DWORD cpu = s.params->cpuHandle;
  auto write = [&](DWORD address, DWORD value) {
    DWORD length = 4;
    return orb_write_memory(cpu, address, &length, &value);
  };
  auto modify = [&](DWORD address, DWORD clear, DWORD set) {
    DWORD value = 0, length = 4;
    orb_read_memory(cpu, address, &length, &value);
    write(address, (value & ~clear) | set);
  };
  write(0x41300004, 0x17FFF);
  modify(0x40E00010, 0, 0x280);
  modify(0x40E00010, 0x0C, 0);
  modify(0x40E0005C, 0xCC0F0, 0);
  modify(0x40E0005C, 0, 0x88050);
  write(0x40100010, 0);
  write(0x4010000C, 3);
  write(0x40100004, 0x40);
  modify(0x40100008, 0, 1);
  // Bit 7 of the line control register turns the next two addresses into the divisor latch, which
  // takes 0x60, that is 96. The 3 written afterwards closes the latch; until then a byte for
  // 0x40100000 would change the divisor instead of being sent.
  write(0x4010000C, 0x83);
  write(0x40100000, 0x60);
  write(0x40100004, 0);
  write(0x4010000C, 3);
  write(0x40100010, 2);
  if (DWORD code = write(0x40100010, 0); Failed(code)) RegisterFailed(s, "orb_write_memory", 0x40100010, code, kResultWrite);
  orb_clear_error();
  // Ten values, 0xCB to 0xD4, one byte each. `received` starts at 0, so its upper bytes stay clear
  // for the comparison of whole DWORDs.
  for (DWORD sent = 0xCB; sent <= 0xD4; ++sent) {
    DWORD length = 1, received = 0;
    orb_write_memory(cpu, 0x40100000, &length, &sent);
    Sleep(10);
    length = 1;
    orb_read_memory(cpu, 0x40100000, &length, &received);
    if (received != sent) s.Fail("transmission error (transmitted %xh / received %xh)\n", sent, received);
  }
  s.EndSection();
  s.WriteRelays({});
}

}  // namespace

DWORD TestOrbP14Module(TestParams* p) {
  P14State s(p);
  chk::FrameSetup setup;
  setup.tstFile = "orbp14.tst";
  setup.keys = kCpuKeys;
  setup.keyCount = std::size(kCpuKeys);
  setup.groundResistance2 = true;
  setup.readAdcOffset = true;
  setup.afterTstRead = [&](chk::ProcedureState&) {
    BYTE info[64] = {};
    DWORD code = orb_connect_cpu(s.board, 7, 0, info, &s.slot7);
    if (Failed(code)) {
      s.Print("orb_connect_cpu(%d,0,0 ...): %s\n", static_cast<int>(s.board), chk::DriverErrorText(code).c_str());
      s.ClearError();
      s.RunningResult = kResultNoCpu;
    }
    // From here on the frame's board handle is the connection to slot 7, while the register
    // accesses of the tests keep using params->cpuHandle.
    s.boardHandle = s.slot7;
  };
  const DWORD result = chk::RunProcedure(s, setup, [&] {
    NetworkCheck(s);
    SupplyPinTest(s);
    s.GroundPinCheck("testing GND pins...", {5, 40}, s.leak(), 100, true);
    s.SetAdapterDacs(0, 0);
    s.CloseAdc();
    TransformerTest(s);
    GpioSection(s, {"testing CPU GPIO...", CpuGpioPinTable, &GetCpuGpioRegisters, false});
    GpioSection(s, {"testing FPGA GPIO...", FpgaGpioPinTable, &GetFpgaGpioRegisters, true});
    SerialTest(s);
  });
  // Has to wait until RunProcedure has returned, because boardHandle is this same connection
  // during the run.
  if (s.slot7) orb_exit_cpu(&s.slot7);
  return result;
}

}  // namespace cpu
