// QVXW32: the base board's own devices behind module-driver channels.
#include "driver.h"

using namespace bench;

namespace qvxw32 {

namespace {

// The LED a base-board LED channel's unit drives: the lab board has its internal LED at
// unit 0; the other boards have the internal one at unit 1 and the external one at 0.
int LedOf(const Board& bd, uint16_t unit) {
  if (bd.type == 2) return unit == 0 ? 0 : -1;
  return unit == 1 ? 0 : unit == 0 ? 1 : -1;
}

// Timer units A, B and C; the lab board has A and B.
int TimerOf(const Board& bd, uint16_t unit) { return unit < (bd.type == 2 ? 2 : 3) ? unit : -1; }

}  // namespace

void BaseDeviceWrite(const Channel& ch, uint32_t value) {
  if (ch.device != 0x402 && ch.device != 0x501) return;
  Bench* b = Bench::Current();
  if (!b) return;
  b->Change(ch.board, [&](Board& bd) -> Code {
    if (ch.device == 0x402) {
      const int led = LedOf(bd, ch.first);
      if (led < 0) return 1;
      bd.qvx.leds[led] = static_cast<uint8_t>(value ? 1 : 0);
    } else {
      const int timer = TimerOf(bd, ch.first);
      if (timer < 0) return 1;
      bd.qvx.timers[timer].interval = value;
    }
    return 0;
  });
}

void BaseDeviceCommand(const Channel& ch, uint16_t command) {
  if (ch.device != 0x501) return;
  Bench* b = Bench::Current();
  if (!b) return;
  b->Change(ch.board, [&](Board& bd) -> Code {
    const int timer = TimerOf(bd, ch.first);
    if (timer < 0) return 1;
    bd.qvx.timers[timer].running = command == 166;
    return 0;
  });
}

}  // namespace qvxw32
