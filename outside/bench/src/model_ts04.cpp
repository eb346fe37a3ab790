// The four-channel serial module T-S04 (type 82) on the test adapter's nets: its channels
// are the ports "A".."D" (bench/serial_ports.h). Ground pins A10, A15, A20, A29, A39; every
// receiver 5 kohm to ground (0.6 mA at 3 V); the RS-232 drivers of channels C and D (RTS,
// TxD, DTR) idle at -6 V behind 300 ohms, those of channels A and B (RTS, TxD) only while
// their channel is open as RS-232, high impedance before. A port's dead driver
// ("wireFaults") drives none of its pins.
#include "bench/serial_ports.h"
#include "model.h"

namespace bench {

namespace {

constexpr int kGroundPins[] = {10, 15, 20, 29, 39};
constexpr int kReceiverPins[] = {11, 14, 16, 19, 21, 22, 23, 26, 28, 31, 32, 33, 36, 38};
constexpr int kDriverPins[4][3] = {{12, 13, 0}, {17, 18, 0}, {24, 25, 27}, {34, 35, 37}};
constexpr double kGroundOhms = 0.05, kReceiverOhms = 5000, kDriverOhms = 300, kDriverVolts = -6.0;

bool Handles(const Module& m) { return m.type == kTs04Type && !m.adapter; }

bool Driving(const Module& m, int channel) {
  if (auto f = m.wireFaults.find(PortSerialName(channel)); f != m.wireFaults.end() && f->second.deadDriver)
    return false;
  return channel >= 2 || PortSerialType(m, channel) == LineType::Rs232;
}

void Loads(const Module& m, std::vector<PinLoad>& out) {
  for (int pin : kGroundPins) GroundPin(m, pin, kGroundOhms, out);
  const double receiverOhms = m.pins.inputOhms.value_or(kReceiverOhms);
  for (int pin : kReceiverPins) PinToGround(out, pin, receiverOhms);
  for (int ch = 0; ch < 4; ++ch) {
    if (!Driving(m, ch)) continue;
    for (int pin : kDriverPins[ch])
      if (pin) out.push_back({PinName(pin), "GND", m.pins.outputOhms.value_or(kDriverOhms), kDriverVolts, {}});
  }
}

}  // namespace

const ModuleModel kModelTS04 = {Handles, Loads, nullptr, nullptr};

}  // namespace bench
