// The eight-channel serial module T-S10 (type 88) on the test adapter's nets: its channels
// are the ports "A".."H" (bench/serial_ports.h), channel k on pins 5k+1 .. 5k+5, each an
// isolated pin group (GND(k+1)) with its ground pin 5k+5, insulated from the other channels
// and from the bus; its receivers (5k+1, 5k+4) 5 kohm to the channel's ground. Variant 0
// has RS-232 transceivers, the others RS-422/RS-485.
#include "bench/serial_ports.h"
#include "model.h"

namespace bench {

namespace {

constexpr double kGroundOhms = 0.05, kReceiverOhms = 5000;

bool Handles(const Module& m) { return m.type == kTs10Type && !m.adapter; }

void Loads(const Module& m, std::vector<PinLoad>& out) {
  const double groundOhms = m.pins.groundOhms.value_or(kGroundOhms);
  const double receiverOhms = m.pins.inputOhms.value_or(kReceiverOhms);
  for (int k = 0; k < 8; ++k) {
    const std::string ground = "GND" + std::to_string(k + 1);
    const int b = 5 * k;
    if (!m.pins.openGround.count(b + 5)) out.push_back({PinName(b + 5), ground, groundOhms, {}, {}});
    for (int pin : {b + 1, b + 4}) out.push_back({PinName(pin), ground, receiverOhms, {}, {}});
  }
}

}  // namespace

const ModuleModel kModelTS10 = {Handles, Loads, nullptr, nullptr};

}  // namespace bench
