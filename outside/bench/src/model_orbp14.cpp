// The CPU module ORB-P14 (type 14) as an item under test on a test adapter, and its
// registers on the memory bus (bench/cpu_io.h).
//
// Pins: 3.3 V at A21 (1 ohm); ground pins A5 and A40 (0.05 ohm); the Ethernet transformer's
// windings A1-A2 and A3-A4 (1 ohm) and its termination, 150 ohm between the pairs (75 ohm
// from each pair to a common node), insulated from A5; I/O lines of the processor and of
// the FPGA on their pins, each an output of 0 or 3.3 V behind 50 ohm while it is a GPIO
// output, else an input switching at 1.5 V; the processor's serial port on TxD A8, RxD A6.
//
// Processor GPIO (line n, bank k = n / 32): level 0x40E00000 + 4k (reads the pins), direction
// 0x40E0000C + 4k, set 0x40E00018 + 4k and clear 0x40E00024 + 4k (the output latch), function
// 0x40E00054 + 4 (n / 16), two bits a line (0: GPIO). FPGA GPIO (line n, 0..12): level
// 0x040000E4, direction 0x040000D0, data 0x040000D8, function 0x040000C0 (n < 8) and 0x040000C4,
// four bits a line (bits 1-3 0: GPIO); a direction or data write changes only the lines whose
// write-enable bit (0x10000 << n) it carries. Serial port: 16550-style registers at 0x40100000,
// four bytes apart, its divisor on 921600 baud. Other registers from 0x40000000 keep what was
// written. Faults: `stuckOutputs` (processor line n = n, FPGA line n = 100 + n) and
// `terminationOhms` (between the pairs).
#include <cstring>

#include "bench/bench.h"
#include "bench/cpu_io.h"
#include "bench/eth_controller.h"
#include "model.h"

namespace bench {

namespace {

constexpr uint32_t kPeripherals = 0x40000000, kPeripheralsEnd = 0x4FFFFFFF;
constexpr uint32_t kFpga = 0x040000C0, kFpgaEnd = 0x040000FF;
constexpr uint32_t kFpgaKeys = 0x10000000;  // + address: an FPGA register in the module's ports
constexpr uint32_t kGpioLevel = 0x40E00000, kGpioDirection = 0x40E0000C, kGpioSet = 0x40E00018,
                   kGpioClear = 0x40E00024, kGpioFunction = 0x40E00054;
constexpr uint32_t kFpgaLevel = 0x040000E4, kFpgaDirection = 0x040000D0, kFpgaData = 0x040000D8,
                   kFpgaFunction = 0x040000C0;
constexpr uint32_t kUartBase = 0x40100000, kUartEnd = 0x4010001F;
constexpr UartSpec kUart = {0x3500, 921600};
constexpr uint32_t kTerminationKey = 0x3600;  // a fault's termination, in milliohms
constexpr uint16_t kFpgaOutputs = 100;

constexpr double kSupplyOhms = 1, kGroundOhms = 0.05, kLineOhms = 50, kHigh = 3.3, kThreshold = 1.5;
constexpr double kTerminationOhms = 150;

// The lines behind the connector pins.
struct PinLine {
  int pin, cpu, fpga;  // -1: none
};
constexpr PinLine kLines[] = {
    {10, 4, -1},  {11, -1, 0}, {13, -1, 1},  {15, -1, 2},  {16, -1, 3}, {17, 46, -1}, {18, 47, -1},
    {19, -1, 4},  {20, -1, 5}, {23, 28, 6},  {24, 29, -1}, {25, 32, -1}, {26, 31, -1}, {27, -1, 7},
    {28, -1, 8},  {29, 42, -1}, {30, 24, -1}, {31, 44, -1}, {32, 25, -1}, {33, -1, 9}, {34, 26, -1},
    {35, -1, 10}, {36, -1, 11}, {37, -1, 12}, {38, 45, -1}, {39, 43, -1},
};

bool Handles(const Module& m) { return !m.adapter && m.IsCpu() && m.type == 14; }

uint32_t Get(const Module& m, uint32_t key) {
  auto it = m.ports.find(key);
  return it == m.ports.end() ? 0 : it->second;
}

bool CpuOutput(const Module& m, int n, bool* level) {
  const uint32_t bank = 4u * static_cast<uint32_t>(n / 32), bit = 1u << (n % 32);
  const uint32_t function = Get(m, kGpioFunction + 4u * static_cast<uint32_t>(n / 16)) >> (2 * (n % 16)) & 3;
  if (function || !(Get(m, kGpioDirection + bank) & bit)) return false;
  *level = Get(m, kGpioSet + bank) & bit;
  return true;
}
bool FpgaOutput(const Module& m, int n, bool* level) {
  const uint32_t function = Get(m, kFpgaKeys + kFpgaFunction + (n >= 8 ? 4 : 0)) >> (4 * (n % 8)) & 0xE;
  if (function || !(Get(m, kFpgaKeys + kFpgaDirection) >> n & 1)) return false;
  *level = Get(m, kFpgaKeys + kFpgaData) >> n & 1;
  return true;
}

void Drive(const Module& m, std::vector<PinLoad>& out, int pin, uint16_t output, bool level) {
  if (auto s = m.pins.stuckOutputs.find(output); s != m.pins.stuckOutputs.end()) level = s->second;
  PinLoad& l = out.emplace_back();
  l.a = PinName(pin);
  l.ohms = kLineOhms;
  l.volts = level ? kHigh : 0;
}

void Loads(const Module& m, std::vector<PinLoad>& out) {
  PinLoad& supply = out.emplace_back();
  supply.a = PinName(21);
  supply.ohms = kSupplyOhms;
  supply.volts = 3.3;
  GroundPin(m, 5, kGroundOhms, out);
  GroundPin(m, 40, kGroundOhms, out);
  EthTransformerLoads(m, out);
  PinLoad& termination = out.emplace_back();
  termination.a = PinName(1);
  termination.b = PinName(3);
  const uint32_t fault = Get(m, kTerminationKey);
  termination.ohms = fault ? fault / 1000.0 : kTerminationOhms;
  for (const PinLine& l : kLines) {
    bool level = false;
    if (l.cpu >= 0 && CpuOutput(m, l.cpu, &level)) Drive(m, out, l.pin, static_cast<uint16_t>(l.cpu), level);
    if (l.fpga >= 0 && FpgaOutput(m, l.fpga, &level)) Drive(m, out, l.pin, static_cast<uint16_t>(kFpgaOutputs + l.fpga), level);
  }
}

// A level register: the pins of the bank's lines (or of the FPGA's) as they are.
uint32_t Levels(const Board& board, const Module& m, bool fpga, uint32_t bank) {
  uint32_t levels = 0;
  for (const PinLine& l : kLines) {
    const int n = fpga ? l.fpga : l.cpu;
    if (n < 0 || (!fpga && static_cast<uint32_t>(n / 32) != bank)) continue;
    if (PinVolts(board, m, l.pin) > kThreshold) levels |= 1u << (n % 32);
  }
  return levels;
}

uint32_t ReadRegister(const Board& board, Module& m, uint32_t address) {
  if (address >= kUartBase && address <= kUartEnd) return UartRead(board, m, kUart, (address - kUartBase) / 4, nullptr);
  if (address >= kGpioLevel && address < kGpioLevel + 12) return Levels(board, m, false, (address - kGpioLevel) / 4);
  if (address == kFpgaLevel) return Levels(board, m, true, 0);
  if (address >= kGpioClear && address < kGpioClear + 12) return 0;
  return Get(m, address < kPeripherals ? kFpgaKeys + address : address);
}

void WriteRegister(const Board& board, Module& m, uint32_t address, uint32_t value) {
  if (address >= kUartBase && address <= kUartEnd)
    return UartWrite(board, m, kUart, (address - kUartBase) / 4, static_cast<uint8_t>(value));
  if (address >= kGpioSet && address < kGpioSet + 12) {
    m.ports[address] |= value;
    return;
  }
  if (address >= kGpioClear && address < kGpioClear + 12) {
    m.ports[kGpioSet + (address - kGpioClear)] &= ~value;
    return;
  }
  if (address == kFpgaDirection || address == kFpgaData) {
    const uint32_t enabled = value >> 16 & 0x1FFF;
    uint32_t& r = m.ports[kFpgaKeys + address];
    r = (r & ~enabled) | (value & enabled);
    return;
  }
  m.ports[address < kPeripherals ? kFpgaKeys + address : address] = value;
}

}  // namespace

void SetTerminationOhms(Module& m, double ohms) { m.ports[kTerminationKey] = static_cast<uint32_t>(ohms * 1000); }

bool CpuMemoryDecodes(const Module& cpu, uint32_t address) {
  if (!cpu.cpu || cpu.type != 14) return false;
  return (address >= kPeripherals && address <= kPeripheralsEnd) || (address >= kFpga && address <= kFpgaEnd);
}

// Accesses of 1 to 4 bytes of one register, little-endian (the serial port's data a byte).
void CpuMemoryRead(const Board& board, Module& cpu, uint32_t address, uint32_t length, uint8_t* out) {
  const uint32_t value = ReadRegister(board, cpu, address & ~3u);
  for (uint32_t i = 0; i < length; ++i) out[i] = i < 4 ? static_cast<uint8_t>(value >> (8 * i)) : 0;
}

void CpuMemoryWrite(const Board& board, Module& cpu, uint32_t address, uint32_t length, const uint8_t* in) {
  uint32_t value = 0;
  for (uint32_t i = 0; i < length && i < 4; ++i) value |= static_cast<uint32_t>(in[i]) << (8 * i);
  WriteRegister(board, cpu, address & ~3u, value);
}

void DeclareCpuP14Ports(const Board&, const Module* module, std::vector<PortSpec>& out) {
  if (!module || !module->IsCpu() || module->type != 14) return;
  out.push_back({"COM", PortKind::Serial, {{"TxD", 8}, {"RxD", 6}}, 16});
}

const ModuleModel kModelOrbP14 = {Handles, Loads, nullptr, nullptr};

}  // namespace bench
