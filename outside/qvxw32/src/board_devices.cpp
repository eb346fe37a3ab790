// QVXW32: the base board's own devices behind module-driver channels.
#include <ctime>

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

void BaseClockWrite(const Channel& ch, uint32_t value);

void BaseDeviceWrite(const Channel& ch, uint32_t value) {
  if (ch.device == 0x701 || ch.device == 0x702) return BaseClockWrite(ch, value);
  if (ch.device == 0x801) {  // the line is looped back: what is sent is received
    Bench* b = Bench::Current();
    if (b && ch.first <= 1)
      b->Change(ch.board, [&](Board& bd) -> Code {
        bd.qvx.serial[ch.first].rx.push_back(static_cast<uint8_t>(value));
        return 0;
      });
    return;
  }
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

// ---- the real-time clock -----------------------------------------------------------------

namespace qvxw32 {

namespace {

constexpr Code kInvalidDateTime = 0x0210;  // class 2, code 16
constexpr int64_t kDay = 86400;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}
void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
}
unsigned DaysInMonth(int64_t y, unsigned m) {
  static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : days[m - 1];
}

// The clock's time now, in seconds of its calendar.
int64_t ClockNow(const QvxBoard& q) {
  if (q.clockSet) return q.clockSeconds + static_cast<int64_t>((NowMs() - q.clockSetAtMs) / 1000);
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return DaysFromCivil(t.tm_year + 1900, static_cast<unsigned>(t.tm_mon + 1), static_cast<unsigned>(t.tm_mday)) * kDay +
         t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec;
}

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

}  // namespace

std::optional<uint32_t> BaseDeviceRead(const Channel& ch) {
  if (ch.device != 0x701 && ch.device != 0x702) return std::nullopt;
  Bench* b = Bench::Current();
  if (!b) return std::nullopt;
  std::optional<uint32_t> v;
  b->View(ch.board, [&](const Board* bd) {
    if (!bd) return 0;
    const int64_t now = ClockNow(bd->qvx);
    const int64_t days = FloorDiv(now, kDay), secs = now - days * kDay;
    if (ch.device == 0x701) {
      v = static_cast<uint32_t>(secs / 3600) << 24 | static_cast<uint32_t>(secs / 60 % 60) << 16 |
          static_cast<uint32_t>(secs % 60) << 8;
    } else {
      int64_t y = 0;
      unsigned m = 0, d = 0;
      CivilFromDays(days, y, m, d);
      const unsigned weekday = static_cast<unsigned>(((days + 4) % 7 + 7) % 7);  // 1970-01-01 was a Thursday
      v = static_cast<uint32_t>((y - 1900) & 0xFF) << 24 | m << 16 | d << 8 | weekday;
    }
    return 0;
  });
  return v;
}

Code BaseDeviceCheck(const Channel& ch, uint32_t value) {
  const unsigned b3 = value >> 24, b2 = value >> 16 & 0xFF, b1 = value >> 8 & 0xFF, b0 = value & 0xFF;
  if (ch.device == 0x701) return b3 > 23 || b2 > 59 || b1 > 59 ? kInvalidDateTime : 0;
  if (ch.device == 0x702)
    return b2 < 1 || b2 > 12 || b1 < 1 || b1 > DaysInMonth(1900 + b3, b2) || b0 > 6 ? kInvalidDateTime : 0;
  return 0;
}

void BaseClockWrite(const Channel& ch, uint32_t value) {
  Bench* b = Bench::Current();
  if (!b) return;
  b->Change(ch.board, [&](Board& bd) -> Code {
    QvxBoard& q = bd.qvx;
    const int64_t now = ClockNow(q);
    const int64_t days = FloorDiv(now, kDay), secs = now - days * kDay;
    if (ch.device == 0x701)
      q.clockSeconds = days * kDay + (value >> 24) * 3600 + (value >> 16 & 0xFF) * 60 + (value >> 8 & 0xFF);
    else
      q.clockSeconds = DaysFromCivil(1900 + (value >> 24), value >> 16 & 0xFF, value >> 8 & 0xFF) * kDay + secs;
    q.clockSet = true;
    q.clockSetAtMs = NowMs();
    return 0;
  });
}

}  // namespace qvxw32

// ---- serial channels ---------------------------------------------------------------------

namespace qvxw32 {

namespace {

// Runs f on the line of the channel's unit (A 0, B 1), when the board has it.
template <class F>
void OnLine(const Channel& ch, bool change, F f) {
  Bench* b = Bench::Current();
  if (!b || ch.first > 1) return;
  if (change)
    b->Change(ch.board, [&](Board& bd) -> Code {
      f(bd.qvx.serial[ch.first]);
      return 0;
    });
  else
    b->View(ch.board, [&](const Board* bd) {
      if (bd) f(const_cast<QvxBoard::SerialLine&>(bd->qvx.serial[ch.first]));
      return 0;
    });
}

}  // namespace

void BaseSerialOpen(const Channel& ch) {
  // The settings word stands at byte 16 of the 18-byte parameter set (word 8).
  const uint16_t settings = ch.words.size() > 8 ? ch.words[8] : 0;
  OnLine(ch, true, [&](QvxBoard::SerialLine& l) { l.settings = settings; });
}

uint8_t BaseSerialRead(const Channel& ch) {
  uint8_t v = 0;
  OnLine(ch, true, [&](QvxBoard::SerialLine& l) {
    if (l.rx.empty()) return;
    v = l.rx.front();
    l.rx.erase(l.rx.begin());
  });
  return v;
}

uint32_t BaseSerialState(const Channel& ch) {
  uint32_t v = 0;
  OnLine(ch, false, [&](const QvxBoard::SerialLine& l) {
    v = (NowMs() >= l.busyUntilMs ? 2u : 0u) | (l.rx.empty() ? 0u : 1u);
  });
  return v;
}

}  // namespace qvxw32
