// Serial lines (bench/wires.h): characters on the bench clock, garbled where the ends
// disagree, modem lines as the wiring joins them, the receiver's queue and flags.
#include <cmath>

#include "wires_internal.h"

namespace bench {

namespace {

// Counting in halves keeps one and a half stop bits a whole number. Eight data bits, no parity and
// stopHalves 2 give 2 * (1 + 8) + 2 = 20 halves, or 10 bits.
uint32_t FrameBits2(const SerialSettings& s) {  // bits of a character, in halves
  return 2u * (1u + s.dataBits + (s.parity == Parity::None ? 0u : 1u)) + s.stopHalves;
}

// Odd and Even set the bit so that the ones, parity bit included, come out odd or even. 0x07 has
// three ones, so Even returns true and Odd false; a parity without a case here returns false.
bool ParityBit(uint8_t value, uint8_t bits, Parity parity) {
  int ones = 0;
  for (int i = 0; i < bits; ++i) ones += (value >> i) & 1;
  switch (parity) {
    case Parity::Odd: return ones % 2 == 0;
    case Parity::Even: return ones % 2 == 1;
    case Parity::Mark: return true;
    default: return false;
  }
}

// Rates agree within 2% of the faster one: 9600 and 9792 do (192 * 50 = 9600), 9600 and 9800 do
// not (200 * 50 = 10000). Signed 64-bit arithmetic keeps the difference from wrapping.
bool RatesAgree(uint32_t a, uint32_t b) { return std::llabs(int64_t(a) - int64_t(b)) * 50 <= int64_t(std::max(a, b)); }

// What a receiver makes of a character: as sent when the ends agree; otherwise the data
// bits it samples, at its own rate, from the sender's frame (start bit, data, parity, stop
// bits, then the idle line), with the framing flag (rate, size or stop bits differ) or the
// parity flag.
SerialChar Receive(const SerialSettings& tx, const SerialSettings& rx, uint8_t value, uint64_t atNs) {
  const uint8_t mask = uint8_t((1u << rx.dataBits) - 1);
  value &= uint8_t((1u << tx.dataBits) - 1);
  SerialChar c{value, 0, atNs};
  const bool framing = !RatesAgree(tx.baud, rx.baud) || tx.dataBits != rx.dataBits || tx.stopHalves != rx.stopHalves;
  if (!framing) {
    c.value &= mask;
    // Differing parity alone leaves the data as sent; the flag comes from comparing the settings,
    // not from working out a parity bit.
    if (tx.parity != rx.parity) c.flags = serial_flag::kParity;
    return c;
  }
  auto senderBit = [&](uint64_t index) {  // the sender's line in its bit `index` after the start edge
    if (index == 0) return false;
    if (index <= tx.dataBits) return ((value >> (index - 1)) & 1) != 0;
    if (index == tx.dataBits + 1u && tx.parity != Parity::None) return ParityBit(value, tx.dataBits, tx.parity);
    return true;
  };
  uint8_t sampled = 0;
  for (uint32_t k = 0; k < rx.dataBits; ++k) {  // the middle of the receiver's bit k + 1
    // The middle lies (2k + 3) / 2 receiver bits after the start edge, scaled here to the sender's
    // bits. With the sender at 9600 and the receiver at 19200, k = 0 gives 3 * 9600 / 38400 = 0,
    // the start bit, and k = 1 gives 1, the first data bit.
    uint64_t index = (uint64_t(2 * k + 3) * tx.baud) / (2ull * rx.baud);
    if (senderBit(index)) sampled = uint8_t(sampled | (1u << k));
  }
  c.value = sampled & mask;
  c.flags = serial_flag::kFraming;
  return c;
}

// Puts characters on the line from p, back to back from when its transmitter is free.
WireResult Transmit(Wires& w, const PortInfo& p, const uint8_t* data, size_t size, bool isBreak, uint64_t* doneNs) {
  PortState& s = w.State(p);
  // Set before the fault test because even a busy answer uses up one of busyCalls, and that count
  // has to be published.
  w.changed = true;
  if (FaultBusy(p, s)) return WireResult::kBusy;
  const SerialSettings tx = s.serial;
  const uint64_t charNs = SerialCharNs(tx);
  uint64_t t = std::max(w.now, s.txFreeNs);
  // An undriven line gets no receivers, yet the characters still take their time and txFreeNs
  // still moves on.
  const bool drives = !p.faults.deadDriver && (tx.type != LineType::Rs485 || tx.driverOn);
  std::vector<const PortInfo*> receivers = drives ? w.SerialReceivers(p) : std::vector<const PortInfo*>{};
  for (size_t i = 0; i < size; ++i) {
    t += charNs;
    // FaultLost stands first so that its counters advance for each character, even when nobody
    // listens.
    if (FaultLost(p, s) || receivers.empty()) continue;
    uint8_t value = data[i];
    if (p.faults.garbledFirst && i == 0) value = uint8_t(~value);
    for (const PortInfo* q : receivers) {
      PortState& r = w.State(*q);
      if (!r.serial.receiverOn || r.serial.type != tx.type) continue;
      SerialChar c = isBreak ? SerialChar{0, serial_flag::kBreak, t} : Receive(tx, r.serial, value, t);
      r.chars.Add(c);
      if (q->owner == PortOwner::Pc) NotePcArrival(q->com, t);
    }
  }
  s.txFreeNs = t;
  if (doneNs) *doneNs = t;
  return WireResult::kOk;
}

// Takes into the queue what has arrived.
void Settle(Wires& w, const PortInfo& p, PortState& s) {
  // Both callbacks only add to the port's flags, which then stay up until ClearSerialFlags, even
  // after the characters have been read.
  if (s.chars.Settle(
          w.now, p.spec.queueSize, [&](const SerialChar&) { s.flags |= serial_flag::kOverflow; },
          [&](const SerialChar& c) { s.flags |= c.flags; }))
    w.changed = true;
}

}  // namespace

uint64_t SerialCharNs(const SerialSettings& s) {
  if (!s.baud) return 0;
  // Adding baud, half the divisor, does the rounding: 20 halves at 9600 give 1041666.67, returned
  // as 1041667 ns.
  return (uint64_t(FrameBits2(s)) * 1000000000ull + s.baud) / (2ull * s.baud);  // rounded
}

WireResult SetSerialSettings(const std::string& port, const SerialSettings& settings) {
  // Checked before the port is looked up. DecodeWires refuses the whole shared state if one port
  // holds such settings, so they must not get in; the shifts and divisions by baud also rely on
  // these ranges.
  if (settings.dataBits < 5 || settings.dataBits > 8 || settings.stopHalves < 2 || settings.stopHalves > 4 ||
      !settings.baud)
    return WireResult::kBadFrame;
  WireResult result = WireResult::kNoPort;
  WithWires([&](Wires& w) {
    const PortInfo* p = PortOfKind(w, port, PortKind::Serial, &result);
    if (!p) return;
    PortState& s = w.State(*p);
    if (s.serial == settings) return;
    s.serial = settings;
    w.changed = true;
  });
  return result;
}

std::optional<SerialSettings> GetSerialSettings(const std::string& port) {
  std::optional<SerialSettings> out;
  WithWires([&](Wires& w) {
    if (const PortInfo* p = PortOfKind(w, port, PortKind::Serial, nullptr)) out = w.State(*p).serial;
  });
  return out;
}

// doneNs is written only when the result is kOk. A busy port, a missing one or one of another kind
// leaves it untouched.
WireResult SerialSend(const std::string& port, const uint8_t* data, size_t size, uint64_t* doneNs) {
  WireResult result = WireResult::kNoPort;
  WithWires([&](Wires& w) {
    if (const PortInfo* p = PortOfKind(w, port, PortKind::Serial, &result))
      result = Transmit(w, *p, data, size, false, doneNs);
  });
  return result;
}

WireResult SerialSendBreak(const std::string& port) {
  WireResult result = WireResult::kNoPort;
  const uint8_t zero = 0;
  WithWires([&](Wires& w) {
    if (const PortInfo* p = PortOfKind(w, port, PortKind::Serial, &result))
      result = Transmit(w, *p, &zero, 1, true, nullptr);
  });
  return result;
}

std::vector<SerialChar> SerialReceive(const std::string& port, size_t max) {
  std::vector<SerialChar> out;
  WithWires([&](Wires& w) {
    const PortInfo* p = PortOfKind(w, port, PortKind::Serial, nullptr);
    if (!p) return;
    PortState& s = w.State(*p);
    Settle(w, *p, s);
    while (!s.chars.queue.empty() && out.size() < max) {
      out.push_back(s.chars.queue.front());
      s.chars.queue.pop_front();
      w.changed = true;
    }
  });
  return out;
}

size_t SerialPending(const std::string& port) {
  size_t n = 0;
  WithWires([&](Wires& w) {
    if (const PortInfo* p = PortOfKind(w, port, PortKind::Serial, nullptr)) {
      PortState& s = w.State(*p);
      Settle(w, *p, s);
      n = s.chars.queue.size();
    }
  });
  return n;
}

uint8_t SerialFlags(const std::string& port) {
  uint8_t flags = 0;
  WithWires([&](Wires& w) {
    if (const PortInfo* p = PortOfKind(w, port, PortKind::Serial, nullptr)) {
      PortState& s = w.State(*p);
      Settle(w, *p, s);
      flags = s.flags;
    }
  });
  return flags;
}

void ClearSerialFlags(const std::string& port, uint8_t mask) {
  WithWires([&](Wires& w) {
    if (const PortInfo* p = PortOfKind(w, port, PortKind::Serial, nullptr)) {
      PortState& s = w.State(*p);
      // Settling first brings in the flags of characters that have already arrived; otherwise the
      // next call would raise them again after the clear.
      Settle(w, *p, s);
      s.flags &= uint8_t(~mask);
      w.changed = true;
    }
  });
}

WireResult SetModemOutputs(const std::string& port, bool rts, bool dtr) {
  WireResult result = WireResult::kNoPort;
  WithWires([&](Wires& w) {
    const PortInfo* p = PortOfKind(w, port, PortKind::Serial, &result);
    if (!p) return;
    PortState& s = w.State(*p);
    if (s.rts == rts && s.dtr == dtr) return;
    s.rts = rts;
    s.dtr = dtr;
    w.changed = true;
  });
  return result;
}

// Nothing is stored for inputs: they are worked out from the other ends' outputs at each call.
ModemInputs GetModemInputs(const std::string& port) {
  ModemInputs in;
  WithWires([&](Wires& w) {
    if (const PortInfo* p = PortOfKind(w, port, PortKind::Serial, nullptr)) in = w.Modem(*p);
  });
  return in;
}

}  // namespace bench
