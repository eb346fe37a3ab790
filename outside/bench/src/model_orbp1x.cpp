// The CPU modules ORB-P11 (type 11) and ORB-P12 (type 12) as items under test on a test
// adapter, and their own I/O devices (bench/cpu_io.h).
//
// Pins: 3.3 V at A21 (1 ohm); ground pins A9 (ORB-P11) or A5 (ORB-P12) and A40 (0.05
// ohm); the data pins of the parallel and serial ports 1 Mohm to ground (microamperes at
// 3 V); the parallel port's outputs behind 10 kohm (data, only once written) and 1 kohm
// (control); the modem control outputs +-6 V behind 300 ohm; the ORB-P12's Ethernet
// transformer windings A1-A2 and A3-A4 of 1 ohm. Inputs switch at 1.4 V (parallel) and
// 1.5 V (modem status). Faults: `stuckOutputs` by output (parallel data bit b = b, control
// bit b = 8 + b), `openGround`, `leaks`, `openWindings` (ORB-P12).
#include <algorithm>
#include <iterator>

#include "bench/bench.h"
#include "bench/cpu_io.h"
#include "bench/eth_controller.h"
#include "model.h"

namespace bench {

double PinVolts(const Board& board, const Module& m, int pin) {
  if (!AdapterUnder(board, m)) return 0;
  return SolveStation(board, m.slot, static_cast<uint16_t>(m.layer - 1)).Pin(pin);
}

namespace {

constexpr uint32_t kRegisterKeys = 0x3000;  // + I/O address & 0xFFF: a device register as written
constexpr uint32_t kLptWritten = 0x3FFF;    // the data register was written: its outputs drive
constexpr uint32_t kLptData = 0x378, kLptStatus = 0x379, kLptControl = 0x37A;
constexpr uint32_t kUart = 0x3F8, kUartEnd = 0x3FE;
constexpr uint32_t kEthBase = 0x300, kEthEnd = 0x310;
constexpr uint32_t kChipsetPort = 0x22;

constexpr double kSupplyOhms = 1, kGroundOhms = 0.05, kInputOhms = 1e6;
constexpr double kLptDataOhms = 10e3, kLptControlOhms = 1e3, kModemOhms = 300;
constexpr double kLptThreshold = 1.4, kModemVolts = 6;

constexpr int kLptDataPins[8] = {25, 27, 29, 31, 33, 35, 37, 39};
constexpr int kLptStatusPins[8] = {0, 0, 0, 26, 38, 36, 32, 34};  // by bit; 3..7
constexpr int kLptControlPins[4] = {23, 24, 28, 30};

// What differs between the two modules.
struct Layout {
  int ground;
  int txd, rxd;
  int modemControl[2];  // DTR (bit 0), RTS (bit 1) pins; 0 off the connector
  int modemStatus[4];   // CTS, DSR, RI, DCD (bits 4..7) pins; 0 off the connector
  int inputs[12];       // further input pins (1 Mohm), 0-terminated
};
constexpr Layout kP11 = {9, 5, 3, {7, 4}, {6, 2, 8, 1}, {26, 32, 34, 36, 38, 0}};
constexpr Layout kP12 = {5, 8, 6, {0, 7}, {9, 0, 0, 0}, {26, 32, 34, 36, 38, 0}};

bool Handles(const Module& m) { return !m.adapter && m.IsCpu() && (m.type == 11 || m.type == 12); }
const Layout& LayoutOf(const Module& m) { return m.type == 11 ? kP11 : kP12; }

uint32_t Get(const Module& m, uint32_t key, uint32_t otherwise = 0) {
  auto it = m.ports.find(key);
  return it == m.ports.end() ? otherwise : it->second;
}
uint8_t Reg(const Module& m, uint32_t address) { return static_cast<uint8_t>(Get(m, kRegisterKeys + (address & 0xFFF))); }
void SetReg(Module& m, uint32_t address, uint8_t value) { m.ports[kRegisterKeys + (address & 0xFFF)] = value; }

uint8_t Indexed(const Module& m, uint8_t reg) {
  auto it = m.cpu->indexed.find(kChipsetPort << 8 | reg);
  return it == m.cpu->indexed.end() ? 0 : it->second;
}

void Source(std::vector<PinLoad>& out, int pin, double volts, double ohms) {
  PinLoad& l = out.emplace_back();
  l.a = PinName(pin);
  l.ohms = ohms;
  l.volts = volts;
}

// An output's level, a stuck one's whatever was written.
bool Level(const Module& m, uint16_t output, bool written) {
  auto s = m.pins.stuckOutputs.find(output);
  return s != m.pins.stuckOutputs.end() ? s->second : written;
}

void Loads(const Module& m, std::vector<PinLoad>& out) {
  const Layout& l = LayoutOf(m);
  Source(out, 21, 3.3, kSupplyOhms);
  GroundPin(m, l.ground, kGroundOhms, out);
  GroundPin(m, 40, kGroundOhms, out);
  for (int pin : l.inputs)
    if (pin) PinToGround(out, pin, kInputOhms);
  for (int pin : l.modemStatus)
    if (pin) PinToGround(out, pin, kInputOhms);
  PinToGround(out, l.rxd, kInputOhms);
  const uint8_t data = Reg(m, kLptData), control = Reg(m, kLptControl), mcr = Reg(m, kUart + 4);
  for (int b = 0; b < 8; ++b) {
    PinToGround(out, kLptDataPins[b], kInputOhms);
    if (Get(m, kLptWritten) || m.pins.stuckOutputs.count(static_cast<uint16_t>(b)))
      Source(out, kLptDataPins[b], Level(m, static_cast<uint16_t>(b), data >> b & 1) ? 5 : 0, kLptDataOhms);
  }
  for (int b = 0; b < 4; ++b) {
    const bool set = control >> b & 1;
    Source(out, kLptControlPins[b], Level(m, static_cast<uint16_t>(8 + b), b == 2 ? set : !set) ? 5 : 0, kLptControlOhms);
  }
  for (int b = 0; b < 2; ++b)
    if (l.modemControl[b]) Source(out, l.modemControl[b], (mcr >> b & 1) ? kModemVolts : -kModemVolts, kModemOhms);
  if (m.type == 12) EthTransformerLoads(m, out);
}

std::string ComPort(const Board& board, const Module& m) { return PortAddress(board, m, "COM"); }

constexpr UartSpec kP1xUart = {kRegisterKeys + kUart, 115200};

}  // namespace

// The serial line's settings from the divisor (clock / divisor baud) and line control.
namespace {
void ApplyLineSettings(const Board& board, Module& m, const UartSpec& u) {
  const uint8_t lcr = static_cast<uint8_t>(Get(m, u.keys + 3));
  const uint32_t divisor = Get(m, u.keys + 8) | Get(m, u.keys + 9) << 8;
  SerialSettings s;
  s.baud = u.clock / std::max<uint32_t>(divisor, 1);
  s.dataBits = static_cast<uint8_t>(5 + (lcr & 3));
  s.stopHalves = (lcr & 4) ? ((lcr & 3) == 0 ? 3 : 4) : 2;
  s.parity = !(lcr & 8) ? Parity::None : (lcr & 0x20) ? ((lcr & 0x10) ? Parity::Space : Parity::Mark)
                                                        : ((lcr & 0x10) ? Parity::Even : Parity::Odd);
  SetSerialSettings(ComPort(board, m), s);
}
}  // namespace

uint8_t UartRead(const Board& board, Module& m, const UartSpec& u, uint32_t reg, const int* modemStatusPins) {
  const bool dlab = Get(m, u.keys + 3) & 0x80;
  if (dlab && reg < 2) return static_cast<uint8_t>(Get(m, u.keys + 8 + reg));
  switch (reg) {
    case 0: {
      std::vector<SerialChar> c = SerialReceive(ComPort(board, m), 1);
      return c.empty() ? 0 : c[0].value;
    }
    case 2: return 0x01;  // no interrupt pending
    case 5: return static_cast<uint8_t>(0x60 | (SerialPending(ComPort(board, m)) ? 1 : 0));
    case 6: {
      uint8_t msr = 0;
      for (int b = 0; modemStatusPins && b < 4; ++b)
        if (modemStatusPins[b] && PinVolts(board, m, modemStatusPins[b]) > kModemThreshold) msr |= static_cast<uint8_t>(0x10 << b);
      return msr;
    }
    default: return static_cast<uint8_t>(Get(m, u.keys + reg));
  }
}

void UartWrite(const Board& board, Module& m, const UartSpec& u, uint32_t reg, uint8_t value) {
  const bool dlab = Get(m, u.keys + 3) & 0x80;
  if (dlab && reg < 2) {
    m.ports[u.keys + 8 + reg] = value;
    return ApplyLineSettings(board, m, u);
  }
  if (reg == 0) {
    SerialSend(ComPort(board, m), &value, 1);
    return;
  }
  m.ports[u.keys + reg] = value;
  if (reg == 3) ApplyLineSettings(board, m, u);
  if (reg == 4) SetModemOutputs(ComPort(board, m), value & 2, value & 1);
}

namespace {

uint8_t LptStatus(const Board& board, const Module& m) {
  uint8_t status = 0;
  for (int b = 3; b < 8; ++b) {
    const bool high = PinVolts(board, m, kLptStatusPins[b]) > kLptThreshold;
    if (high != (b == 7)) status |= static_cast<uint8_t>(1 << b);
  }
  return status;
}

bool LptOn(const Module& m) { return Indexed(m, 0xD2) == 2; }
bool UartOn(const Module& m) { return Indexed(m, 0xD3) == 1; }
bool EthOn(const Module& m) { return m.type == 12; }

}  // namespace

bool CpuIoDecodes(const Module& cpu, uint32_t address) {
  if (!cpu.cpu || (cpu.type != 11 && cpu.type != 12)) return false;
  if (address >= kLptData && address <= kLptControl) return LptOn(cpu);
  if (address >= kUart && address <= kUartEnd) return UartOn(cpu);
  return address >= kEthBase && address <= kEthEnd && EthOn(cpu);
}

uint16_t CpuIoRead(const Board& board, Module& cpu, uint32_t address, int width) {
  if (address >= kEthBase && address <= kEthEnd) return EthControllerRead(board, cpu, static_cast<uint16_t>(address - kEthBase), width);
  if (address >= kUart) return UartRead(board, cpu, kP1xUart, address - kUart, LayoutOf(cpu).modemStatus);
  if (address == kLptStatus) return LptStatus(board, cpu);
  return Reg(cpu, address);
}

void CpuIoWrite(const Board& board, Module& cpu, uint32_t address, int width, uint16_t value) {
  if (address >= kEthBase && address <= kEthEnd)
    return EthControllerWrite(board, cpu, static_cast<uint16_t>(address - kEthBase), width, value);
  if (address >= kUart) return UartWrite(board, cpu, kP1xUart, address - kUart, static_cast<uint8_t>(value));
  if (address == kLptStatus) return;
  if (address == kLptData) cpu.ports[kLptWritten] = 1;
  SetReg(cpu, address, static_cast<uint8_t>(value));
}

void DeclareCpuModulePorts(const Board& board, const Module* module, std::vector<PortSpec>& out) {
  if (module && module->type == 14) return DeclareCpuP14Ports(board, module, out);
  if (!module || !module->IsCpu() || (module->type != 11 && module->type != 12)) return;
  const Layout& l = LayoutOf(*module);
  out.push_back({"COM", PortKind::Serial, {{"TxD", l.txd}, {"RxD", l.rxd}}, 16});
  if (module->type == 12) out.push_back(EthPortSpec());
}

const ModuleModel kModelOrbP1x = {Handles, Loads, nullptr, nullptr};

}  // namespace bench
