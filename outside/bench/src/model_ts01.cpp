// The eight-channel serial module T-S01 (type 253) on the test adapter's nets: its channels
// are the ports "A".."H" (bench/serial_ports.h), channel k on pins 5k+1 .. 5k+5: Vcc, RxD,
// RTS, TxD, ground. Vcc is 5.0 V behind 10 ohms; RxD a receiver of 50 kohm; RxD, RTS and
// TxD each clamped to ground by a limiter that conducts above 6 V (microamperes at 5 V,
// milliamperes at 8 V through the adapter's routes); RTS sinks through 1 kohm (about 5 mA
// at 5 V) while control 122 switched it so; TxD drives (-6 V behind 300 ohms) only while
// bit 15 of the register word at window offset 4 is set. Its window is decoded from reset;
// its registers keep what was written.
//
// Faults: `vccVolts` (a channel's Vcc), `missingClamps` (pins without their limiter),
// `weakRts` (channels whose RTS does not sink), `openGround`, `leaks`.
#include "bench/registers.h"
#include "bench/serial_ports.h"
#include "model.h"

namespace bench {

namespace {

constexpr double kGroundOhms = 0.05, kVccVolts = 5.0, kVccOhms = 10, kReceiverOhms = 50000;
constexpr double kClampKneeVolts = 6.0, kClampOhms = 100, kClampReverseOhms = 10e6;
constexpr double kRtsSinkOhms = 1000, kDriverOhms = 300, kDriverVolts = -6.0;

bool Handles(const Module& m) { return m.type == kTs01Type && !m.adapter; }

void Loads(const Module& m, std::vector<PinLoad>& out) {
  const bool drivers = Ts01DriversOn(m);
  for (int k = 0; k < 8; ++k) {
    const int b = 5 * k;
    GroundPin(m, b + 5, kGroundOhms, out);
    out.push_back({PinName(b + 1), "GND", kVccOhms, Ts01VccVolts(m, k).value_or(kVccVolts), {}});
    PinToGround(out, b + 2, m.pins.inputOhms.value_or(kReceiverOhms));
    for (int pin : {b + 2, b + 3, b + 4})
      if (!Ts01ClampMissing(m, pin)) out.push_back(OneWay(PinName(pin), "GND", kClampKneeVolts, kClampOhms, kClampReverseOhms));
    if (Ts01RtsSinking(m, k)) PinToGround(out, b + 3, kRtsSinkOhms);
    if (drivers) out.push_back({PinName(b + 4), "GND", kDriverOhms, kDriverVolts, {}});
  }
}

uint16_t ReadRegisterOf(const Module& m, uint16_t offset, int width) { return StoredRegister(m, offset, width); }
void WriteRegisterOf(Module& m, uint16_t offset, int width, uint16_t value) { StoreRegister(m, offset, width, value); }

}  // namespace

const ModuleModel kModelTS01 = {Handles, Loads, nullptr, nullptr, ReadRegisterOf, WriteRegisterOf, 1};

}  // namespace bench
