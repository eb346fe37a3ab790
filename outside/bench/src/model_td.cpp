// The digital I/O modules T-D01 (type 43), T-D02 and T-D02/i (type 40, variants 0 and 1)
// and T-D03 (type 40, variant 2) on the test adapter. Connector: line c is pin A(c + 1)
// (lines 0..18 and 20..38; the T-D03 0..15 and 20..35), A20 and A40 are ground. Every line
// has an input with a comparator (switching on at `onVolts`, off at `offVolts`, holding its
// level between) behind its input resistance; a line switched to output drives its level
// through its source resistance, with a current limit. Line 0 is also the interrupt input.
#include "model.h"

namespace bench {

namespace {

constexpr double kGroundOhms = 0.05, kInputOhms = 100e3;
constexpr double kOnVolts = 2.4, kOffVolts = 1.15;
constexpr double kOutputVolts = 5.0, kOutputOhms = 47, kOutputMilliamps = 50;

bool Handles(const Module& m) { return !m.adapter && (m.type == 43 || m.type == 40); }
bool IsTD03(const Module& m) { return m.type == 40 && m.variant == 2; }

bool HasLine(const Module& m, int c) {
  int last = IsTD03(m) ? 15 : 18;
  return (c >= 0 && c <= last) || (c >= 20 && c <= 20 + last);
}

void Loads(const Module& m, std::vector<PinLoad>& out) {
  GroundPin(m, 20, kGroundOhms, out);
  GroundPin(m, 40, kGroundOhms, out);
  for (int c = 0; c < 40; ++c) {
    if (!HasLine(m, c)) continue;
    const std::string& pin = PinName(c + 1);
    PinToGround(out, c + 1, m.pins.inputOhms.value_or(kInputOhms));
    uint16_t line = static_cast<uint16_t>(c);
    bool output = (m.outputLines >> c) & 1;
    if (c <= 3 && m.watchdogReleased) output = false;  // the watchdog let the output port go
    if (!output || m.pins.deadOutputs.count(line)) continue;
    bool high = (m.digitalOut >> c) & 1;
    if (auto s = m.pins.stuckOutputs.find(line); s != m.pins.stuckOutputs.end()) high = s->second;
    out.push_back({pin, "GND", m.pins.outputOhms.value_or(kOutputOhms), high ? m.pins.outputVolts.value_or(kOutputVolts) : 0.0,
                   m.pins.outputMilliamps.value_or(kOutputMilliamps) / 1000});
  }
}

std::optional<uint64_t> Digital(const Module& m, const AdapterSolution& s) {
  double allOn = m.pins.onVolts.value_or(kOnVolts), allOff = m.pins.offVolts.value_or(kOffVolts);
  uint64_t levels = 0;
  for (int c = 0; c < 40; ++c) {
    if (!HasLine(m, c)) continue;
    uint16_t line = static_cast<uint16_t>(c);
    auto lineOn = m.pins.lineOnVolts.find(line), lineOff = m.pins.lineOffVolts.find(line);
    double on = lineOn != m.pins.lineOnVolts.end() ? lineOn->second : allOn;
    double off = lineOff != m.pins.lineOffVolts.end() ? lineOff->second : allOff;
    double v = s.Pin(c + 1);
    bool was = (m.inputLatch >> c) & 1;
    bool now = v >= on ? true : v <= off ? false : was;
    if (now) levels |= 1ull << c;
  }
  return levels;
}

}  // namespace

// The T-D02 as the ORB-242/6 family's slot tests use it: the slots' register block.
const ModuleModel kModelTD = {Handles, Loads, nullptr, Digital, SlotRegisterRead, SlotRegisterWrite};

}  // namespace bench
