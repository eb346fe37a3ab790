// The SSI encoder interface modules T-S07 (variant 0), T-S08 (variant 1) and T-S07/M
// (variant 4), type 68, on the test adapter. Their grounds are A5 and A10; every DATA pin
// is a receiver of 100 kohm to ground. The receivers' states are bits of the register
// window:
//  - offset 16, the single lines: DATA+ of channel A (A3) bit 8, of channel B (A8) bit 9,
//    DATA- of channel A (A4) bit 10, of channel B (A9) bit 11; a line is high above 2 V;
//  - offset 0, the two channels: A3/A4 bit 6, A8/A9 bit 7;
//  - offset 18, the four pairs: A3/A4 bit 6, A8/A9 bit 7, A13/A14 bit 2, A18/A19 bit 3;
//  - offset 48, the eight pairs: A1/A2 bit 10, A3/A4 bit 8, A6/A7 bit 11, A8/A9 bit 9,
//    A11/A12 bit 12, A13/A14 bit 13, A16/A17 bit 14, A18/A19 bit 15;
//  a pair is 1 while its first pin is above its second.
// A T-S07 from version letter 'D' on drives its output pairs A1/A2, A6/A7, A11/A12 and
// A16/A17 (those pins are then no receivers) by bits 4, 5, 0 and 1 of the word written at
// offset 18 to +3 V (bit set) or -3 V between its pins, each pin 1.5 V from ground behind
// 50 ohms; bit 15 is kept as written. Faults: `openGround`, `leaks`, `deadOutputs` (output
// bits whose pair drives nothing), `stuckInputs` (register bits that read 0).
#include <cmath>

#include "bench/registers.h"
#include "model.h"

namespace bench {

namespace {

constexpr uint16_t kType = 68;
constexpr double kGroundOhms = 0.5, kReceiverOhms = 100e3, kDriverOhms = 50, kDriverVolts = 1.5;
constexpr double kLineHighVolts = 2.0;
constexpr uint32_t kStuckInputsPort = 0x1300;  // the bench file's stuck register bits
constexpr uint16_t kRegLines = 16, kRegChannels = 0, kRegPairs = 18, kRegEightPairs = 48;

struct Bit {
  int pin;   // the line's pin (the pair's first)
  int bit;
};
// Where the single lines are, and the pairs (first pin; the second is the next pin).
constexpr Bit kLines[] = {{3, 8}, {8, 9}, {4, 10}, {9, 11}};
constexpr Bit kChannels[] = {{3, 6}, {8, 7}};
constexpr Bit kPairs[] = {{3, 6}, {8, 7}, {13, 2}, {18, 3}};
constexpr Bit kEightPairs[] = {{1, 10}, {3, 8}, {6, 11}, {8, 9}, {11, 12}, {13, 13}, {16, 14}, {18, 15}};
constexpr Bit kOutputs[] = {{1, 4}, {6, 5}, {11, 0}, {16, 1}};

// The input latch: bit pin - 1 for a line above 2 V, bit 40 + first pin for a pair whose
// first pin is above its second.
constexpr int kPairLatch = 40;

bool Handles(const Module& m) { return m.type == kType && !m.adapter; }

bool DrivesOutputs(const Module& m) { return m.variant == 0 && (m.version & 0xFF) >= 'D'; }

bool IsOutputPin(const Module& m, int pin) {
  if (!DrivesOutputs(m)) return false;
  for (const Bit& o : kOutputs)
    if (pin == o.pin || pin == o.pin + 1) return true;
  return false;
}

void Loads(const Module& m, std::vector<PinLoad>& out) {
  for (int pin : {5, 10}) GroundPin(m, pin, kGroundOhms, out);
  for (const Bit& p : kEightPairs)
    for (int pin : {p.pin, p.pin + 1})
      if (!IsOutputPin(m, pin)) PinToGround(out, pin, kReceiverOhms);
  if (!DrivesOutputs(m)) return;
  const uint16_t word = StoredRegister(m, kRegPairs, 2);
  for (const Bit& o : kOutputs) {
    if (m.pins.deadOutputs.count(static_cast<uint16_t>(o.bit))) continue;
    const double v = (word >> o.bit & 1) ? kDriverVolts : -kDriverVolts;
    out.push_back({PinName(o.pin), "GND", kDriverOhms, v, {}});
    out.push_back({PinName(o.pin + 1), "GND", kDriverOhms, -v, {}});
  }
}

std::optional<uint64_t> Digital(const Module&, const AdapterSolution& s) {
  uint64_t latch = 0;
  for (int pin = 1; pin <= 40; ++pin)
    if (s.Pin(pin) > kLineHighVolts) latch |= 1ull << (pin - 1);
  for (const Bit& p : kEightPairs)
    if (s.Pin(p.pin) > s.Pin(p.pin + 1)) latch |= 1ull << (kPairLatch + p.pin);
  return latch;
}

template <size_t N>
uint16_t Word(const Module& m, const Bit (&bits)[N], bool pairs) {
  uint16_t w = 0;
  for (const Bit& b : bits) {
    const int latch = pairs ? kPairLatch + b.pin : b.pin - 1;
    if (m.inputLatch >> latch & 1) w = static_cast<uint16_t>(w | 1u << b.bit);
  }
  return w;
}

uint16_t ReadRegisterOf(const Module& m, uint16_t offset, int width) {
  const uint16_t even = static_cast<uint16_t>(offset & ~1u);
  uint16_t w = 0;
  switch (even) {
    case kRegLines: w = Word(m, kLines, false); break;
    case kRegChannels: w = Word(m, kChannels, true); break;
    case kRegPairs: w = Word(m, kPairs, true); break;
    case kRegEightPairs: w = Word(m, kEightPairs, true); break;
    default: return StoredRegister(m, offset, width);
  }
  auto stuck = m.ports.find(kStuckInputsPort);
  if (stuck != m.ports.end()) w = static_cast<uint16_t>(w & ~stuck->second);
  if (width == 2) return w;
  return static_cast<uint16_t>(offset & 1 ? w >> 8 : w & 0xFF);
}

void WriteRegisterOf(Module& m, uint16_t offset, int width, uint16_t value) { StoreRegister(m, offset, width, value); }

}  // namespace

void SetStuckInputs(Module& m, uint16_t bits) { m.ports[kStuckInputsPort] |= bits; }

const ModuleModel kModelTS07 = {Handles, Loads, nullptr, Digital, ReadRegisterOf, WriteRegisterOf};

}  // namespace bench
