// ORBW32 over the bench: the channels of module drivers.
//
// A channel descriptor names a kind (high byte the class: 0x01 digital, 0x02 analog,
// 0x04 control and LED, 0x05 timer and watchdog, 0x06 counter), a first and a last index
// and flags (bit 2: uncorrected). Most descriptors are u16 kind, first, last, flags, ...;
// those that start with a format word 1 carry kind, first, last at words 1 to 3 and the
// flags at word 4 (the 38-byte analog-input record as a u32 at byte 12); those that start
// with 0 carry the kind in word 1 (or, when word 1 is a small channel number, in word 2).
//
// What a channel reads and writes is the module's state on the bench:
//  - analog inputs read the signal applied to their first index; uncorrected they read it
//    through the module's converter (its gain and offset error, then whole steps of its
//    resolution); corrected, through the calibration made with controls 101/102 (the raw
//    readings at the two reference values), or ideally to the step when the module is
//    factory calibrated;
//  - analog outputs hold the value written (clamped to the module's limit) and drive the
//    converter's code for it through the converter error, corrected by the calibration of
//    101-104;
//  - digital channels read and write the bits first..last of the module's lines;
//  - digital inputs read a pulsing line's level at the time of the reading (bench/pulses.h);
//  - the T-C01's counters count their input pairs' pulses or their reference clock from
//    the moment their channel opened (a Timer from the moment its count was written);
//  - LEDs, other counters and timers keep a value per index; other kinds keep what was written.
// A module marked uncalibrated refuses to open a corrected analog channel until its
// calibration exists (kNotCalibrated).
//
// Channel callbacks (interrupt events, watchdog time-outs) run on the driver thread
// (deliveries.h); orb_close_channel returns when none of the channel's runs or will come.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <type_traits>

#include "bench/adapter.h"
#include "bench/opto.h"
#include "bench/eth_controller.h"
#include "bench/output_modes.h"
#include "bench/pins.h"
#include "bench/pulses.h"
#include "bench/registers.h"
#include "bench/slots.h"
#include "bench/station.h"
#include "bench/ta06_inputs.h"
#include "bench/ta07_inputs.h"
#include "can.h"
#include "serial.h"
#include "serial_ports.h"
#include "dp.h"
#include "deliveries.h"
#include "driver.h"
#include "orbw32.h"
#include "output_ranges.h"

using namespace bench;

namespace orbw32 {

namespace {

struct Desc {
  uint16_t kind = 0, first = 0, last = 0;
  uint32_t flags = 0;  // a timer's wiring word
  uint16_t mode = 0;   // the word after the flags: a timer's mode word
};

struct Channel {
  uint32_t driver = 0;
  Place place;
  Desc desc;
  uint32_t key = 0;  // calibration key: first index << 16 | kind (and a range << 24, see CalibratedPerRange)
  std::optional<OutputRange> outputRange;  // an output opened with a range of its module
  std::optional<uint16_t> inputRange;      // a mixed module's input: the range it was opened with
  OrbChannelCallback callback = nullptr;
  void* user = nullptr;
  uint32_t value = 0;          // kinds without a model: the last value written
  std::vector<uint8_t> block;  // ... and the last block written
  std::vector<uint16_t> words;  // the descriptor (the test adapter's driver reads it whole)
  uint32_t reads = 0;           // timers: readings so far (each costs bus time)
  uint32_t seenEdges = 0;       // interrupt inputs: the module's rising edges already delivered
  uint32_t lostLeft = 0;        // ... and how many more the module loses
  uint64_t armed = 0;           // watchdog: which trigger the pending time-out belongs to
  int64_t wrapsReported = 0;    // T-C01 counters: the passes of an end already answered
  uint32_t edgesAtStart = 0;    // ... and the edges their input line had seen on an adapter at their start
  // A calibration run staged on this channel: its points so far (bits of cal.have), and
  // what a calibrated output held and drove before the run drove its reference values.
  Calibration staged;
  std::optional<int32_t> heldBefore, drivenBefore;
  bool silent = false;  // a buffered output whose driver never calls back (the bench's fault)
  uint64_t readyAt = 0;  // a paced input (PacedInput): bench time of its next value
};

std::mutex g_mutex;
std::map<uint32_t, Channel> g_channels;

// The T-O05's buffered outputs (driver 0x8132, whose output records are the 17-word form
// that starts with 0): an output opened with a callback is kept filled by it. A zero-length
// block write to the module's control channel (kind 0x0401) starts the driver's output,
// control 167 stops it; while it runs the driver calls each such output's callback with
// event 3 every 10 ms of the one clock, on the driver thread. A block written to such an
// output is its samples: the output follows the last one.
constexpr int64_t kRefillMs = 10;
constexpr BYTE kRefillEvent = 3;
std::map<uint32_t, uint64_t> g_bufferRuns;  // driver -> the run of its output while it runs (under g_mutex)
uint64_t g_lastBufferRun = 0;

bool BufferedRecord(const std::vector<uint16_t>& w) { return w.size() >= 17 && w[0] == 0 && w[1] == 0x203; }
bool BufferControl(const Module& m, const Desc& s) { return s.kind == 0x401 && m.type == 50 && !m.adapter; }

// The next refill call of a buffered output in the driver's run `run`; g_mutex held.
void ScheduleRefill(DWORD handle, uint64_t run) {
  QueueDelivery(handle, kRefillMs, [handle, run] {
    auto current = [&](OrbChannelCallback* callback, void** user) {
      auto it = g_channels.find(handle);
      if (it == g_channels.end()) return false;
      auto r = g_bufferRuns.find(it->second.driver);
      if (r == g_bufferRuns.end() || r->second != run) return false;
      *callback = it->second.callback;
      *user = it->second.user;
      return true;
    };
    OrbChannelCallback callback = nullptr;
    void* user = nullptr;
    {
      std::lock_guard lock(g_mutex);
      if (!current(&callback, &user)) return;
    }
    BYTE event[4] = {kRefillEvent, 0, 0, 0};
    callback(handle, user, sizeof event, event);
    std::lock_guard lock(g_mutex);
    if (current(&callback, &user)) ScheduleRefill(handle, run);
  });
}

bool Refilled(const Channel& ch) { return BufferedRecord(ch.words) && ch.callback && !ch.silent; }

void StartBufferedOutput(uint32_t driver) {
  std::lock_guard lock(g_mutex);
  if (g_bufferRuns.count(driver)) return;
  const uint64_t run = g_bufferRuns[driver] = ++g_lastBufferRun;
  for (const auto& [handle, ch] : g_channels)
    if (ch.driver == driver && Refilled(ch)) ScheduleRefill(handle, run);
}

void StopBufferedOutput(uint32_t driver) {
  std::lock_guard lock(g_mutex);
  g_bufferRuns.erase(driver);
}

constexpr DWORD kStampSize = 28;
constexpr uint32_t kMddVersion = 0x01030002;  // what orb_get_mdd_version answers

Desc ParseDescriptor(DWORD size, const uint8_t* d) {
  auto w = [&](uint32_t i) -> uint16_t { return 2 * i + 2 <= size ? Get16(d, 2 * i) : 0; };
  Desc s;
  if (w(0) == 1) {
    s = {w(1), w(2), w(3), size >= 38 ? Get32(d, 12) : w(4), w(5)};
  } else if (w(0) == 0 && size >= 10 && w(1) < 0x100) {
    s = {w(2), w(3), w(4), w(5), w(6)};
  } else if (w(0) == 0 && size >= 10) {
    s = {w(1), w(2), w(3), w(4), w(5)};
  } else {
    s = {w(0), w(1), w(2), w(3), w(4)};
  }
  return s;
}

bool AnalogIn(const Desc& s) { return s.kind == 0x201 || s.kind == 0x202; }
bool AnalogOut(const Desc& s) { return s.kind == 0x203; }
bool Digital(const Desc& s) { return s.kind >> 8 == 0x01; }
bool Led(const Desc& s) { return s.kind == 0x402; }
bool Counting(const Desc& s) { return s.kind >> 8 == 0x05 || s.kind >> 8 == 0x06; }
bool Uncorrected(const Desc& s) { return (s.flags & 4) != 0; }
bool Timer(const Desc& s) { return s.kind == 0x501; }
bool WatchdogDevice(const Desc& s) { return s.kind == 0x503; }

// The digital I/O family (T-D01, T-D02, T-D03) and whether a member has the interrupt
// input, timers and watchdog (the T-D02/i and the T-D01).
bool DigitalFamily(const Module& m) { return !m.adapter && (m.type == 40 || m.type == 43); }
bool DigitalWithTimers(const Module& m) { return m.type == 43 || (m.type == 40 && (m.variant & 0xFF) == 1); }
// The modules whose watchdog device lets their outputs go: the digital I/O family and the
// relay module T-D10 (type 16), which drops every relay.
bool WatchdogModule(const Module& m) { return DigitalFamily(m) || (!m.adapter && m.type == 16); }
constexpr Code kNoCallbackSupport = 3847;  // an interrupt channel with a callback
constexpr Code kNoDevice = 5600;           // no timer, no watchdog
constexpr Code kWatchdogExpired = 4576;    // a trigger after the watchdog released its outputs

// Timers (kind 0x0501): the T-D02's model (bench/pulses.h) counts them: the 1 MHz clock or
// line 16 or 36's pulses, a software gate (control 122 opens it with 1 and closes it with 0),
// the level of line 17 or 37 or timer 2's output; modes 2 and 3 reload at 0, the others
// wrap; binary or BCD counting.
void LoadTimer(Module& m, const Desc& s, uint32_t count) {
  m.counters[s.first] = count & 0xFFFF;
  bool gated = (s.flags & 8) != 0;
  if (gated && !m.timerAt.count(s.first)) return;  // stands until the gate opens
  m.timerAt[s.first] = NowMs();
}

// A running timer also counts down while it is read: each reading takes about 100 of its
// ticks of bus time (so two readings in a row differ on a clock that stands still).
constexpr uint32_t kTicksPerRead = 100;
bool TimerRunning(const Module& m, const Desc& s) {
  return m.timerAt.count(s.first) && (s.flags & 4) && !m.pins.standingTimers.count(s.first);
}
// Timer 2's setup on the module of `place`, where a channel of it is open.
std::optional<TimerSetup> Timer2Of(const Place& place) {
  std::lock_guard lock(g_mutex);
  for (const auto& [handle, ch] : g_channels)
    if (ch.place.board == place.board && ch.place.slot == place.slot && ch.place.layer == place.layer &&
        Timer(ch.desc) && ch.desc.first == 2)
      return TimerSetup{2, static_cast<uint16_t>(ch.desc.flags), ch.desc.mode};
  return std::nullopt;
}
uint32_t TimerReading(const Module& m, const Channel& ch, uint32_t reads) {
  const Desc& s = ch.desc;
  if (m.pins.standingTimers.count(s.first)) return m.counters.count(s.first) ? m.counters.at(s.first) : 0;
  const std::optional<TimerSetup> timer2 = (s.flags & 16) ? Timer2Of(ch.place) : std::nullopt;
  const uint64_t extra = TimerRunning(m, s) ? uint64_t(kTicksPerRead) * reads : 0;
  const bool bcd = (s.mode & 16) != 0;  // the readings' bus time counts in its digits
  const uint32_t v = TimerCount(m, {s.first, static_cast<uint16_t>(s.flags), s.mode}, NowMs() * 1000, bcd ? extra : 0,
                                timer2 ? &*timer2 : nullptr);
  return bcd ? v : static_cast<uint32_t>((v - extra) & 0xFFFF);
}

int32_t Clamp(int64_t v, int64_t limit) { return static_cast<int32_t>(std::clamp(v, -limit, limit)); }
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// The module's converter: 2^bits steps over its span, centred on 0, saturating at its ends.
double Step(const Module& m) { return static_cast<double>(m.span) / static_cast<double>(1ull << m.converterBits); }
int64_t ConverterCode(const Module& m, double value) {
  int64_t half = 1ll << (m.converterBits - 1);
  return std::clamp<int64_t>(std::llround(value / Step(m)), -half, half - 1);
}
// The value of a whole number of steps (millionths of the unit).
int32_t StepsValue(const Module& m, int64_t code) {
  return Clamp(std::llround(static_cast<double>(code) * Step(m)), kInt32Max);
}

// The range code a module's channel was opened with (word 5 of a plain descriptor), 0 when
// its descriptor has another form.
uint16_t RangeCode(const Channel& ch) {
  return ch.words.size() > 5 && ch.words[0] == ch.desc.kind ? ch.words[5] : 0;
}

// The range of an input: a mixed module's as opened, else word 5 of a plain descriptor.
uint16_t InputRange(const Channel& ch) { return ch.inputRange.value_or(RangeCode(ch)); }

// The T-X03's nine-word records of its inputs (kind 0x0202) and outputs (0x0203) follow a
// rule of their own: word 3 is the range (101), word 6 the mode (4 uncorrected, 0 corrected,
// 6 raw codes), where the plain form would take word 3's bits as flags.
constexpr uint16_t kTX03Type = 46;
bool TX03Record(const Module& m, const std::vector<uint16_t>& words) {
  return m.type == kTX03Type && !m.adapter && words.size() >= 9 && (words[0] == 0x202 || words[0] == 0x203);
}

// The T-X03's driver refuses the first opening of an input that has no calibration for its
// range and accepts the repeated one, for the calibration (by driver, channel key).
std::set<std::pair<uint32_t, uint32_t>> g_refusedOnce;

// The T-A01 family's inputs keep a calibration for each range: the range code is part of
// the calibration key (bits 24-31; the first index below stays under 256).
bool CalibratedPerRange(const Module& m) { return m.type == 36 && !m.adapter; }

// A T-A06 input's noise follows its converter's bandwidth: the module's `noise` holds at
// the no-filter rate 42000, and the channel record's filter frequency F (1 to 42000; 50 and
// 60 the mains filters) scales it by the square root of F / 42000. A record without a
// frequency in that span filters nothing.
constexpr uint16_t kTA06Type = 21;
constexpr uint32_t kNoFilterRate = 42000;
double NoiseBandwidth(const Module& m, const Channel& ch) {
  if (m.type != kTA06Type || ch.words.size() < 12 || ch.words[1] != ch.desc.kind) return 1.0;
  const uint32_t f = ch.words[10] | static_cast<uint32_t>(ch.words[11]) << 16;
  if (f < 1 || f > kNoFilterRate) return 1.0;
  return std::sqrt(static_cast<double>(f) / kNoFilterRate);
}

// The filter frequency of the 38-byte analog-input record (0 for other forms).
uint32_t FilterFrequency(const Channel& ch) {
  if (ch.words.size() < 12 || ch.words[0] != 1) return 0;
  return ch.words[10] | static_cast<uint32_t>(ch.words[11]) << 16;
}

// The sample mode and oversampling of the 38-byte analog-input record (0 for other forms).
std::pair<uint32_t, uint16_t> SampleWords(const std::vector<uint16_t>& w) {
  if (w.size() < 19 || w[0] != 1) return {0, 0};
  return {w[8] | static_cast<uint32_t>(w[9]) << 16, w[18]};
}

// The T-A07's converter on a test adapter: a channel opened in sample mode 8 has a value once
// a conversion period (oversampling x 1 ms, at least 1 ms) has passed since its open or its
// last value; before that a read answers kNotReady. Sample mode 4 delivers on every read; a
// silent channel never does.
constexpr uint16_t kTA07Type = 20, kTA07FVariant = 6;
constexpr uint32_t kSampleModeWait = 8;
bool PacedInput(const Board& bd, const Module& m, const Channel& ch) {
  return m.type == kTA07Type && !m.adapter && AnalogIn(ch.desc) && AdapterUnder(bd, m);
}
uint64_t ConversionMs(const Channel& ch) { return std::max<uint64_t>(SampleWords(ch.words).second, 1); }

// The signal at an analog input: from its pins through its converter (range, resolution,
// noise) when the module sits on a test adapter, else the bench file's signal.
int64_t Signal(const Board& bd, const Module& m, const Channel& ch, uint16_t index, std::optional<int32_t>* code = nullptr) {
  AnalogReading r;
  // The module's own input noise, and the steps its bench file adds to each conversion.
  const int64_t noise = std::llround(AnalogNoise(m) * NoiseBandwidth(m, ch) + AnalogNoiseCount(m) * Step(m));
  if (ReadAnalogPins(bd, m, AnalogRequest{ch.desc.kind, index, ch.desc.flags, InputRange(ch)}, &r)) {
    if (m.type == kTA06Type) TA06Filter(m, ch.desc.kind, index, FilterFrequency(ch), &r);
    if (m.type == kTA07Type) TA07Oversample(m, index, SampleWords(ch.words).second, &r);
    if (code) *code = r.code;
    return r.value + noise;
  }
  auto it = m.signals.find(index);
  return (it == m.signals.end() ? 0 : it->second) + noise;
}

// What the converter of an uncorrected input reads for a signal: its error applies to the
// signal, then the reading is a whole number of steps. A module on a test adapter reads
// through its own model's converter, which makes the steps.
int32_t RawInput(const Board& bd, const Module& m, const Channel& ch, uint16_t index) {
  if (std::optional<int32_t> point = MixedInternalPoint(m, index))  // the module's own, without noise
    return Clamp(std::llround(static_cast<double>(*point) * (1.0 + m.gainError)) + m.offsetError, kInt32Max);
  std::optional<int32_t> pinCode;
  int64_t signal = Signal(bd, m, ch, index, &pinCode);
  // The T-A07/F's driver gives its uncorrected readings in its converter's own scale.
  if (pinCode && m.type == kTA07Type && m.variant == kTA07FVariant)
    signal = std::llround(2.56978 * static_cast<double>(signal) + 16514);
  double analog = static_cast<double>(signal) * (1.0 + m.gainError) + m.offsetError;
  if (pinCode) return Clamp(static_cast<int64_t>(static_cast<double>(signal) * (1.0 + m.gainError)) + m.offsetError, kInt32Max);
  return StepsValue(m, ConverterCode(m, analog));
}

// What a factory-calibrated input reads: the signal to the converter's step.
int32_t IdealInput(const Board& bd, const Module& m, const Channel& ch, uint16_t index) {
  if (std::optional<int32_t> point = MixedInternalPoint(m, index)) return *point;
  std::optional<int32_t> pinCode;
  int64_t signal = Signal(bd, m, ch, index, &pinCode);
  if (pinCode) return Clamp(signal, kInt32Max);
  return StepsValue(m, ConverterCode(m, static_cast<double>(signal)));
}

const Calibration* CalibrationOf(const Module& m, uint32_t key) {
  auto it = m.calibration.find(key);
  return it == m.calibration.end() ? nullptr : &it->second;
}

// Whether the module left the factory calibrated for the channel's index and range: the
// range of its calibration key, or where the key has none (a calibration that serves every
// range of the input, as the T-A05's) the range the channel was opened with.
bool FactoryCalibrated(const Module& m, const Channel& ch) {
  const uint32_t range = ch.key >> 24 ? ch.key >> 24 : RangeCode(ch) & 0xFFu;
  return !m.uncalibrated && !m.withheldCalibration.count(static_cast<uint32_t>(ch.desc.first) << 16 | range);
}

bool InputCalibrated(const Calibration* c) { return c && (c->have & 3) == 3 && c->raw1 != c->raw2; }

// A T-A06/T's thermocouple input reads through the calibrations of its voltage channel c and
// its PT100 channel c + 4: it opens corrected only when both exist (from the factory or made).
bool TA06Thermocouple(const Module& m, const Channel& ch) {
  return m.type == kTA06Type && m.variant == kTA06ThermocoupleVariant && ch.desc.kind == 0x201;
}
bool TA06ThermocoupleCalibrated(const Module& m, uint16_t c) {
  for (const uint32_t k : {uint32_t(c), uint32_t(c) + 4}) {
    const bool factory = !m.uncalibrated && !m.withheldCalibration.count(k << 16);
    if (!factory && !InputCalibrated(CalibrationOf(m, k << 16 | 0x202))) return false;
  }
  return true;
}
bool OutputCalibrated(const Calibration* c) { return c && c->have == 0xF && c->act1 != c->act2 && c->raw1 != c->raw2; }

// Raw samples (mode 6): the converter's code where the module's model gives one.
bool RawSamples(const Desc& s) { return (s.flags & 7) == 6; }
// A raw data channel (flags bit 1): the uncorrected reading as the converter's code, in the
// width the module's driver delivers it (RawDataCode).
bool RawData(const Desc& s) { return (s.flags & 2) != 0 && !RawSamples(s); }

int32_t InputValue(const Board& bd, const Module& m, const Channel& ch) {
  if (RawSamples(ch.desc)) {
    std::optional<int32_t> code;
    int64_t signal = Signal(bd, m, ch, ch.desc.first, &code);
    if (code) return *code;
    return Clamp(signal, std::numeric_limits<int32_t>::max());
  }
  // One conversion a reading: the raw one only where it is used.
  if (RawData(ch.desc) && m.type == kTA06Type && AdapterUnder(bd, m)) {
    // A T-A06 on an adapter delivers its converter's code in the record's sample mode.
    std::optional<int32_t> code;
    Signal(bd, m, ch, ch.desc.first, &code);
    return static_cast<int32_t>(TA06RawData(code.value_or(0), SampleWords(ch.words).first));
  }
  if (RawData(ch.desc)) return static_cast<int32_t>(RawDataCode(m, InputRange(ch), RawInput(bd, m, ch, ch.desc.first)));
  if (Uncorrected(ch.desc)) return RawInput(bd, m, ch, ch.desc.first);
  const Calibration* c = CalibrationOf(m, ch.key);
  if (InputCalibrated(c)) {
    int32_t raw = RawInput(bd, m, ch, ch.desc.first);
    double v = c->ref1 + (static_cast<double>(raw) - c->raw1) * (static_cast<double>(c->ref2) - c->ref1) /
                             (static_cast<double>(c->raw2) - c->raw1);
    return Clamp(std::llround(std::clamp(v, -1e12, 1e12)), kInt32Max);
  }
  return IdealInput(bd, m, ch, ch.desc.first);  // factory calibrated
}

// The output's converter given a value: it drives the code for it, through its error.
// Returns the value of the code driven.
int32_t Drive(Module& m, const Channel& ch, uint16_t index, double value, bool withError) {
  if (const std::optional<OutputRange>& r = ch.outputRange) {
    // The converter's steps span the range; the output drives the step's value.
    const double lo = static_cast<double>(r->min) * r->driven, hi = static_cast<double>(r->max) * r->driven;
    const double steps = static_cast<double>(1ull << m.converterBits);
    const double step = (hi - lo) / steps;
    const double code = std::clamp(std::round((value * r->driven - lo) / step), 0.0, steps - 1);
    double analog = lo + code * step;
    if (withError) analog = analog * (1.0 + m.gainError) + m.offsetError;
    m.outputs[index] = Clamp(std::llround(analog), kInt32Max);
    return Clamp(std::llround((lo + code * step) / r->driven), kInt32Max);
  }
  int64_t code = ConverterCode(m, value);
  double analog = static_cast<double>(code) * Step(m);
  if (withError) analog = analog * (1.0 + m.gainError) + m.offsetError;
  m.outputs[index] = Clamp(std::llround(analog), m.outputLimit);
  return StepsValue(m, code);
}

// What an output holds of a value asked: limited to its range, else to the module's limit.
int32_t LimitOutput(const Module& m, const Channel& ch, int64_t value) {
  if (ch.outputRange) return Clamp(std::clamp(value, ch.outputRange->min, ch.outputRange->max), kInt32Max);
  return Clamp(value, m.outputLimit);
}

void WriteOutput(Module& m, const Channel& ch, uint16_t index, int64_t requested) {
  NoteOutputAsked(ch.place.board, ch.place.slot, ch.place.layer, index, requested);
  NoteOutputWritten(m, index);
  int32_t held = LimitOutput(m, ch, requested);
  m.held[index] = held;
  const Calibration* c = CalibrationOf(m, ch.key);
  if (!Uncorrected(ch.desc) && OutputCalibrated(c)) {
    // The code that the measured points say gives the value held.
    double code = c->raw1 + (static_cast<double>(held) - c->act1) * (static_cast<double>(c->raw2) - c->raw1) /
                                (static_cast<double>(c->act2) - c->act1);
    Drive(m, ch, index, code, true);
  } else {
    Drive(m, ch, index, held, Uncorrected(ch.desc) || !FactoryCalibrated(m, ch));  // factory calibrated: no error
  }
}

// Puts back what an output held and drove before a calibration run drove its references.
void RestoreOutput(Module& m, const Channel& ch) {
  uint16_t index = ch.desc.first;
  if (ch.heldBefore) m.held[index] = *ch.heldBefore;
  else m.held.erase(index);
  if (ch.drivenBefore) m.outputs[index] = *ch.drivenBefore;
  else m.outputs.erase(index);
}

uint32_t LineMask(const Desc& s) {
  uint32_t n = s.last >= s.first ? s.last - s.first + 1u : 1u;
  return n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1u;
}

// Digital lines: inputs read the levels applied (bench file), or on a test adapter what
// their comparators make of the pins' voltages.
uint32_t Lines(const Board& bd, const Module& m, const Desc& s) {
  // The ORB-238's dial switch: one byte at the controller's inputs.
  if (s.kind == 0x101 && bench::IsSocketeerController(m)) return static_cast<uint32_t>(m.digitalIn & 0xFF);
  uint64_t in = LinesAt(m, DigitalPinLevels(bd, m).value_or(m.digitalIn), NowMs() * 1000);
  uint64_t levels;
  if (s.kind == 0x101) levels = in;
  else if (s.kind == 0x102) levels = m.digitalOut;
  else {
    uint64_t outputs = m.watchdogReleased ? m.outputLines & ~0xFull : m.outputLines;  // let go by the watchdog
    levels = (m.digitalOut & outputs) | (in & ~outputs);
  }
  return s.first >= 64 ? 0 : static_cast<uint32_t>(levels >> s.first) & LineMask(s);
}

std::optional<Channel> ChannelOf(DWORD h) {
  std::lock_guard lock(g_mutex);
  auto it = g_channels.find(h);
  if (it == g_channels.end()) return std::nullopt;
  return it->second;
}

// The first input line of a T-C01 counter's pair (word 9), 0 for none.
int CounterLine(const Channel& ch) {
  const uint16_t pair = ch.words.size() > 9 ? ch.words[9] : 0;
  for (int p = 0; p < 6; ++p)
    if (pair >> p & 1) return 2 * p;
  return 0;
}

// The edges a counter's input line has seen on an adapter so far.
uint32_t LineEdgesNow(const Module& m, const Channel& ch) {
  auto it = m.lineEdges.find(static_cast<uint16_t>(CounterLine(ch)));
  return it == m.lineEdges.end() ? 0 : it->second;
}

// A T-C01 counter's reading: its count, or the code of an end it passed since the read
// before (the channel keeps what it answered).
Code ReadCounterChannel(DWORD handle, const Channel& ch, const Module& m, int64_t& v) {
  const uint16_t i = ch.desc.first;
  const uint64_t start = m.timerAt.count(i) ? m.timerAt.at(i) : 0;
  const uint32_t loaded = m.counters.count(i) ? m.counters.at(i) : 0;
  const uint32_t stationEdges = LineEdgesNow(m, ch) - ch.edgesAtStart;
  const CounterReading r = ReadCounter(m, ch.words, start * 1000, loaded, NowMs() * 1000, stationEdges);
  v = r.count;
  std::lock_guard lock(g_mutex);
  auto it = g_channels.find(handle);
  if (it == g_channels.end()) return 0;
  return CounterAnswer(r, &it->second.wrapsReported);
}

// A counter starts (again) now, with this count loaded.
void StartCounter(Module& m, uint16_t index, uint32_t loaded) {
  m.counters[index] = loaded & 0xFFFF;
  m.timerAt[index] = NowMs();
}

// An interrupt input's callback gets one event for each rising edge of line 0 since the
// last change (less those the module loses); the event's first byte has bit 0 set.
void DeliverInterrupts(uint16_t board, const Board& bd) {
  std::lock_guard lock(g_mutex);
  for (auto& [handle, ch] : g_channels) {
    if (ch.desc.kind != 0x101 || !ch.callback || ch.place.board != board) continue;
    const Module* m = bd.ModuleAt(ch.place.slot, ch.place.layer);
    if (!m || m->interruptEdges == ch.seenEdges) continue;
    uint32_t edges = m->interruptEdges - ch.seenEdges;
    ch.seenEdges = m->interruptEdges;
    for (uint32_t i = 0; i < edges; ++i) {
      if (ch.lostLeft) {
        --ch.lostLeft;
        continue;
      }
      DWORD h = handle;
      OrbChannelCallback callback = ch.callback;
      void* user = ch.user;
      QueueDelivery(h, 0, [h, callback, user] {
        BYTE event[4] = {1, 0, 0, 0};
        callback(h, user, sizeof event, event);
      });
    }
  }
}

// The watchdog's time-out: `armed` names the trigger it belongs to; a later trigger makes
// it void. Unless the module's watchdog is stuck, the output port's lines are let go and
// the callback is called once.
// Its time: the T-D10's in descriptor word 6, the digital I/O family's in words 7-8 (u32).
void ArmWatchdog(DWORD handle, Channel& ch, const Module& m) {
  uint64_t armed = ++ch.armed;
  uint32_t timeout = m.type == 16               ? (ch.words.size() > 6 ? ch.words[6] : 0)
                     : ch.words.size() > 8      ? (ch.words[7] | static_cast<uint32_t>(ch.words[8]) << 16)
                                                : 0;
  Place p = ch.place;
  OrbChannelCallback callback = ch.callback;
  void* user = ch.user;
  QueueDelivery(handle, static_cast<int64_t>(timeout) + 1, [handle, armed, p, callback, user] {
    {
      std::lock_guard lock(g_mutex);
      auto it = g_channels.find(handle);
      if (it == g_channels.end() || it->second.armed != armed) return;
    }
    Bench* b = Bench::Current();
    if (!b) return;
    bool released = false;
    b->ChangeVolatile(p.board, [&](Board& bd) -> Code {
      Module* m = bd.ModuleAt(p.slot, p.layer);
      if (!m || m->pins.watchdogStuck) return 0;
      m->watchdogReleased = released = true;
      SettleStations(bd);
      return 0;
    });
    if (released && callback) callback(handle, user, 0, nullptr);
  });
}

// What a channel call does to the module: reads it, changes its volatile state (outputs,
// lines, LEDs, counters: at register speed), or changes what is kept durably (calibration).
enum class Access { kRead, kVolatile, kDurable };

// Runs a call on an open channel; f gets the channel (a copy) and the module (read-only,
// or changeable, in which case the board's state is written after f).
template <class F>
DWORD OnChannel(const char* call, DWORD handle, Access access, F f) {
  Bench* b = Bench::Current();
  if (!b) return orb::kNotInitialised;
  std::optional<Channel> ch = ChannelOf(handle);
  if (!ch) return Finish(b, orb::kInvalidHandle);
  const Place& p = ch->place;
  return Run(call, p.board, p.slot, p.layer, [&](Bench& bb) -> Code {
    if (access == Access::kRead)
      return bb.View(p.board, [&](const Board* bd) -> Code {
        const Module* m = nullptr;
        if (Code c = ModuleUsable(bd, p.slot, p.layer, &m)) return c;
        return f(*ch, const_cast<Module&>(*m), *bd);
      });
    auto change = [&](Board& bd) -> Code {
      if (Code c = ModuleUsable(&bd, p.slot, p.layer, nullptr)) return c;
      Code c = f(*ch, *bd.ModuleAt(p.slot, p.layer), static_cast<const Board&>(bd));
      if (!c) {
        SettleStations(bd);  // inputs on a test adapter follow the new pin voltages
        DeliverInterrupts(p.board, bd);
      }
      return c;
    };
    return access == Access::kVolatile ? bb.ChangeVolatile(p.board, change) : bb.Change(p.board, change);
  });
}

// Keeps a channel's own value or block (kinds without a model) after a write.
void Remember(DWORD handle, const Channel& ch) {
  std::lock_guard lock(g_mutex);
  if (auto it = g_channels.find(handle); it != g_channels.end()) {
    it->second.value = ch.value;
    it->second.block = ch.block;
    it->second.reads = ch.reads;
    it->second.edgesAtStart = ch.edgesAtStart;
  }
}

// Keeps a channel's staged calibration run after a control.
void KeepStaged(DWORD handle, const Channel& ch) {
  std::lock_guard lock(g_mutex);
  if (auto it = g_channels.find(handle); it != g_channels.end()) {
    it->second.staged = ch.staged;
    it->second.heldBefore = ch.heldBefore;
    it->second.drivenBefore = ch.drivenBefore;
  }
}

// A closed channel's staged run ends unstored: an output being calibrated drives and holds
// again what it did before.
void DropRun(const Channel& ch) {
  if (!ch.staged.have || !AnalogOut(ch.desc)) return;
  Bench* b = Bench::Current();
  if (!b) return;
  b->ChangeVolatile(ch.place.board, [&](Board& bd) -> Code {
    if (Module* m = bd.ModuleAt(ch.place.slot, ch.place.layer)) RestoreOutput(*m, ch);
    return 0;
  });
}

// One point of a calibration run (controls 101 to 104, the value in millionths of the
// unit). The run is staged on the channel: 101 starts it (a staged run starts again), an
// input measures its raw reading at each reference, an output drives each reference value
// uncorrected so that it can be measured (103, 104 the values measured at the first and
// second reference). The last point (102 on an input, 104 on an output) computes the
// calibration and stores it in the module, replacing the one it had.
Code CalibrationPoint(Channel& ch, Module& m, const Board& bd, DWORD command, int32_t value) {
  Calibration& st = ch.staged;
  const bool input = AnalogIn(ch.desc), output = AnalogOut(ch.desc);
  if (!input && !output) return 0;  // other kinds take the points without a model
  if (input && command > 102) return orb::kChannelCommand;
  if (command != 101 && !(st.have & 1)) return orb::kCalibrationOrder;
  const uint16_t index = ch.desc.first;
  switch (command) {
    case 101:
      if (output) {
        if (st.have) RestoreOutput(m, ch);
        auto held = m.held.find(index);
        auto driven = m.outputs.find(index);
        ch.heldBefore = held == m.held.end() ? std::nullopt : std::optional<int32_t>(held->second);
        ch.drivenBefore = driven == m.outputs.end() ? std::nullopt : std::optional<int32_t>(driven->second);
      }
      st = Calibration{};
      st.ref1 = value;
      st.have = 1;
      if (input) {
        st.raw1 = RawInput(bd, m, ch, index);
      } else {
        m.held[index] = LimitOutput(m, ch, value);
        st.raw1 = Drive(m, ch, index, m.held[index], true);
      }
      return 0;
    case 102:
      if (input) {
        int32_t raw = RawInput(bd, m, ch, index);
        if (raw == st.raw1 || value == st.ref1) return orb::kChannelValue;  // the two points coincide
        m.calibration[ch.key] = Calibration{st.ref1, value, st.raw1, raw, 3, st.raw1, raw};
        st = Calibration{};
        return 0;
      }
      m.held[index] = LimitOutput(m, ch, value);
      st.ref2 = value;
      st.raw2 = Drive(m, ch, index, m.held[index], true);
      st.have |= 2;
      return 0;
    case 103:
      st.act1 = value;
      st.have |= 4;
      return 0;
    default:  // 104
      if ((st.have & 7) != 7) return orb::kCalibrationOrder;
      if (value == st.act1 || st.raw1 == st.raw2) return orb::kChannelValue;
      m.calibration[ch.key] = Calibration{st.ref1, st.ref2, st.act1, value, 0xF, st.raw1, st.raw2};
      RestoreOutput(m, ch);
      st = Calibration{};
      return 0;
  }
}

// What reading an output gives: a mixed module on a test adapter measures its pin, any
// other output gives the value it holds.
int64_t OutputReading(const Board& bd, const Module& m, const Channel& ch) {
  AnalogReading r;
  if (MixedModule(m) && ReadAnalogPins(bd, m, AnalogRequest{ch.desc.kind, ch.desc.first, ch.desc.flags, 0}, &r))
    return r.value;
  return m.held.count(ch.desc.first) ? m.held.at(ch.desc.first) : 0;
}

// The modules whose lines are inputs until an output channel drives them: the digital I/O
// family, and the mixed modules on a test adapter, whose lines go back to inputs when it
// closes.
bool LinesSwitchToOutput(const Board& bd, const Module& m) {
  return DigitalFamily(m) || (MixedModule(m) && AdapterUnder(bd, m));
}

// One reading of a channel, as a signed 64-bit value.
Code ReadOne(const Channel& ch, const Module& m, const Board& bd, int64_t& v) {
  const Desc& s = ch.desc;
  if (AnalogIn(s)) v = InputValue(bd, m, ch);
  else if (AnalogOut(s)) v = OutputReading(bd, m, ch);
  else if (Digital(s)) v = Lines(bd, m, s);
  else if (Led(s)) v = m.pins.ledReadback ? *m.pins.ledReadback : s.first < m.leds.size() ? m.leds[s.first] : 0;
  else if (Timer(s)) v = TimerReading(m, ch, ch.reads);
  else if (Counting(s)) v = m.counters.count(s.first) ? m.counters.at(s.first) : 0;
  else v = ch.value;
  return 0;
}

Code WriteOne(Channel& ch, Module& m, const Board& bd, int64_t v) {
  const Desc& s = ch.desc;
  if (AnalogIn(s) || s.kind == 0x101) return orb::kChannelKind;
  if (AnalogOut(s)) {
    WriteOutput(m, ch, s.first, v);
  } else if (Digital(s)) {
    if (s.first < 64) {
      uint64_t mask = static_cast<uint64_t>(LineMask(s)) << s.first;
      const uint64_t before = m.digitalOut;
      m.digitalOut = (m.digitalOut & ~mask) | ((static_cast<uint64_t>(static_cast<uint32_t>(v)) << s.first) & mask);
      OptoOutputsWritten(m, before);
      if (s.kind == 0x102 && LinesSwitchToOutput(bd, m)) m.outputLines |= mask;  // an output port drives its lines
    }
  } else if (Led(s)) {
    if (s.first >= m.leds.size()) return orb::kBadParameter;
    m.leds[s.first] = static_cast<uint8_t>(v);
  } else if (IsCounterRecord(m, ch.words)) {
    if (s.kind == 0x501) StartCounter(m, s.first, static_cast<uint32_t>(v));  // a Timer's count
    else if (v == 0) ch.edgesAtStart = LineEdgesNow(m, ch);  // a counter cleared counts from now
  } else if (Timer(s)) {
    LoadTimer(m, s, static_cast<uint32_t>(v));
    ch.reads = 0;
  } else if (Counting(s)) {
    m.counters[s.first] = static_cast<uint32_t>(v);
  } else {
    ch.value = static_cast<uint32_t>(v);
  }
  return 0;
}

// The test adapter's driver: microvolts of its ADC as a long, raw samples as an unsigned
// short or long; it has no other readings.
template <class T>
Code AdapterRead(const Board& bd, const Module& m, const Channel& ch, T* out) {
  if constexpr (std::is_same_v<T, INT32>) {
    return StationReadLong(bd, m.slot, m.layer, ch.words, out);
  } else if constexpr (std::is_same_v<T, WORD> || std::is_same_v<T, DWORD>) {
    uint32_t raw = 0;
    Code c = StationReadRaw(bd, m.slot, m.layer, ch.words, std::is_same_v<T, DWORD>, &raw);
    if (!c) *out = static_cast<T>(raw);
    return c;
  } else {
    return orb::kChannelCommand;
  }
}

bool TM01Temperature(const Module& m, const Channel& ch) {
  return m.type == 112 && MixedModule(m) && AnalogIn(ch.desc) && Uncorrected(ch.desc) && !RawData(ch.desc) &&
         ch.desc.first == 7;
}

template <class T>
DWORD ReadTyped(const char* call, DWORD handle, T* out) {
  if (IsCanChannel(handle)) {
    DWORD value = 0;
    const DWORD code = CanReadValue(call, handle, out ? &value : nullptr);
    if (!(code & 0xFFFF) && out) *out = static_cast<T>(value);
    return code;
  }
  if (IsSerialChannel(handle)) {
    DWORD value = 0;
    const DWORD code = SerialReadValue(call, handle, out ? &value : nullptr);
    if (!(code & 0xFFFF) && out) *out = static_cast<T>(value);
    return code;
  }
  if (IsPortSerialChannel(handle)) return PortSerialRefused(call, handle);
  return OnChannel(call, handle, Access::kRead, [&](Channel& ch, const Module& m, const Board& bd) -> Code {
    if (!out) return orb::kBadParameter;
    if (m.adapter) return AdapterRead(bd, m, ch, out);
    if (PacedInput(bd, m, ch)) {
      if (TA07SilentChannel(m, ch.desc.first)) return kNotReady;
      if (SampleWords(ch.words).first == kSampleModeWait) {
        const uint64_t now = NowMs();
        std::lock_guard lock(g_mutex);
        auto it = g_channels.find(handle);
        if (it != g_channels.end()) {
          if (now < it->second.readyAt) return kNotReady;
          it->second.readyAt = now + ConversionMs(ch);
        }
      }
    }
    int64_t v = 0;
    if (IsCounterRecord(m, ch.words)) {
      if (Code c = ReadCounterChannel(handle, ch, m, v)) return c;
    } else if (Code c = ReadOne(ch, m, bd, v)) {
      return c;
    }
    // The T-M01's uncorrected temperature channel gives its converter's code as a word.
    if (std::is_same_v<T, WORD> && TM01Temperature(m, ch)) v = RawDataCode(m, InputRange(ch), v);
    if (Timer(ch.desc)) {
      std::lock_guard lock(g_mutex);
      if (auto it = g_channels.find(handle); it != g_channels.end()) ++it->second.reads;
    }
    // Analog values saturate at the type's range; bit patterns (raw data codes among them)
    // are cut to its width.
    const bool code = RawData(ch.desc) || (std::is_same_v<T, WORD> && TM01Temperature(m, ch));
    if ((AnalogIn(ch.desc) && !code) || AnalogOut(ch.desc))
      v = std::clamp<int64_t>(v, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
    *out = static_cast<T>(v);
    return 0;
  });
}

DWORD WriteTyped(const char* call, DWORD handle, int64_t value) {
  if (IsCanChannel(handle)) return CanWriteValue(call, handle, static_cast<DWORD>(value));
  if (IsSerialChannel(handle)) return SerialWriteValue(call, handle, static_cast<DWORD>(value));
  if (IsPortSerialChannel(handle)) return PortSerialRefused(call, handle);
  return OnChannel(call, handle, Access::kVolatile, [&](Channel& ch, Module& m, const Board& bd) -> Code {
    Code c = WriteOne(ch, m, bd, value);
    if (!c) Remember(handle, ch);
    return c;
  });
}

}  // namespace

void CloseAllChannels() {
  std::map<uint32_t, Channel> closed;
  {
    std::lock_guard lock(g_mutex);
    closed.swap(g_channels);
    g_bufferRuns.clear();
  }
  for (const auto& [handle, ch] : closed) {
    QuietChannel(handle);
    DropRun(ch);
  }
  CloseAllCanChannels();
  CloseAllSerialChannels();
  CloseAllPortSerialChannels();
  CloseAllDpChannels();
  if (Bench* b = Bench::Current()) b->ForgetChannels();
}

}  // namespace orbw32

using namespace orbw32;

KRT_API DWORD WINAPI orb_open_channel(DWORD driver, DWORD size, const void* descriptor, OrbChannelCallback callback,
                                      void* user, DWORD* channel) {
  if (channel) *channel = 0;
  Bench* b = Bench::Current();
  if (!b) return orb::kNotInitialised;
  std::optional<Place> place = DriverPlace(driver);
  if (!place) return Finish(b, orb::kInvalidHandle);
  if (std::optional<DWORD> can = OpenCanChannel(driver, *place, size, descriptor, callback, user, channel)) return *can;
  if (std::optional<DWORD> line = OpenSerialChannel(*place, size, descriptor, callback, user, channel)) return *line;
  if (std::optional<DWORD> port = OpenPortSerialChannel(*place, size, descriptor, channel)) return *port;
  if (std::optional<DWORD> dp = OpenDpChannel(*place, size, descriptor, callback, user, channel)) return *dp;
  return Run("orb_open_channel", place->board, place->slot, place->layer, [&](Bench& bb) -> Code {
    if (!channel || !descriptor || size < 4) return orb::kBadParameter;
    Channel ch;
    ch.driver = driver;
    ch.place = *place;
    ch.desc = ParseDescriptor(size, static_cast<const uint8_t*>(descriptor));
    ch.key = static_cast<uint32_t>(ch.desc.first) << 16 | ch.desc.kind;
    ch.callback = callback;
    ch.user = user;
    ch.words.resize(std::min<DWORD>(size, 256) / 2);
    for (size_t i = 0; i < ch.words.size(); ++i) ch.words[i] = Get16(static_cast<const uint8_t*>(descriptor), static_cast<uint32_t>(2 * i));
    bool counter = false;  // a T-C01 counter, which starts counting now
    Code c = bb.View(place->board, [&](const Board* bd) -> Code {
      const Module* m = nullptr;
      if (Code e = ModuleUsable(bd, place->slot, place->layer, &m)) return e;
      if (m->adapter) return AdapterOpenChannel(ch.words);
      // The T-C01's counter control channel carries settings where others carry a range.
      const bool counterControl = ch.desc.kind == 0x401 && IsCounterModule(*m);
      if (ch.desc.last < ch.desc.first && !counterControl) return orb::kBadParameter;
      const bool tx03 = TX03Record(*m, ch.words);
      if (tx03) {
        ch.desc.flags = ch.words[6];
        ch.inputRange = ch.words[3];
        ch.key |= static_cast<uint32_t>(ch.words[3] & 0xFF) << 24;
      }
      counter = IsCounterRecord(*m, ch.words);
      ch.silent = BufferedRecord(ch.words) && HasOutputFault(*m, ch.desc.first, kSilentBuffer);
      if (AnalogOut(ch.desc) && HasOutputRanges(*m)) {
        // Each output is opened with one of its module's ranges; its calibration is the range's.
        const uint16_t range = OutputRangeCode(ch.words);
        ch.outputRange = ModuleOutputRange(*m, range, OutputRangeMode(ch.words));
        if (!ch.outputRange) return orb::kChannelValue;
        ch.key |= static_cast<uint32_t>(range & 0xFF) << 24;
      }
      if (AnalogIn(ch.desc) && MixedModule(*m)) {
        // Each input takes its module's ranges; its calibration is the range's.
        const uint16_t range = InputRangeCode(ch.words);
        if (!MixedInputRangeOffered(*m, ch.desc.first, range)) return orb::kChannelValue;
        ch.inputRange = range;
        ch.key |= static_cast<uint32_t>(range & 0xFF) << 24;
      }
      if (CalibratedPerRange(*m) && AnalogIn(ch.desc)) ch.key |= static_cast<uint32_t>(RangeCode(ch) & 0xFF) << 24;
      if (DigitalFamily(*m) && !DigitalWithTimers(*m)) {
        if (ch.desc.kind == 0x101 && callback) return kNoCallbackSupport;
        if (Timer(ch.desc) || WatchdogDevice(ch.desc)) return kNoDevice;
      }
      ch.seenEdges = m->interruptEdges;
      ch.lostLeft = m->pins.lostInterrupts;
      if (PacedInput(*bd, *m, ch)) ch.readyAt = NowMs() + ConversionMs(ch);
      if (TA06Thermocouple(*m, ch) && !Uncorrected(ch.desc) && !RawData(ch.desc)) {
        if (!TA06ThermocoupleCalibrated(*m, ch.desc.first)) return orb::kNotCalibrated;
      } else if (!FactoryCalibrated(*m, ch) && !Uncorrected(ch.desc) && !RawData(ch.desc)) {  // raw codes need no calibration
        const Calibration* cal = CalibrationOf(*m, ch.key);
        if (AnalogIn(ch.desc) && !InputCalibrated(cal)) return orb::kNotCalibrated;
        if (AnalogOut(ch.desc) && !OutputCalibrated(cal)) return orb::kNotCalibrated;
      }
      if (tx03 && AnalogIn(ch.desc) && Uncorrected(ch.desc) && !RawSamples(ch.desc) && !FactoryCalibrated(*m, ch) &&
          !InputCalibrated(CalibrationOf(*m, ch.key))) {
        std::lock_guard lock(g_mutex);
        if (g_refusedOnce.insert({driver, ch.key}).second) return orb::kNotCalibrated;
        g_refusedOnce.erase({driver, ch.key});
      }
      return 0;
    });
    if (c) return c;
    if (ch.outputRange) {
      // The driver sets the output's range and mode in the module: what it drives, on which pin.
      bb.ChangeVolatile(place->board, [&](Board& bd) -> Code {
        if (Module* m = bd.ModuleAt(place->slot, place->layer)) {
          NoteOutputMode(*m, ch.desc.first, {OutputRangeCode(ch.words), OutputRangeMode(ch.words)});
          SettleStations(bd);
        }
        return 0;
      });
    }
    if (ch.desc.kind == 0x101 && ch.desc.first < 64) {
      // The digital I/O family's inputs channel makes its lines inputs.
      bb.ChangeVolatile(place->board, [&](Board& bd) -> Code {
        Module* m = bd.ModuleAt(place->slot, place->layer);
        if (!m || !LinesSwitchToOutput(bd, *m)) return 0;
        m->outputLines &= ~(static_cast<uint64_t>(LineMask(ch.desc)) << ch.desc.first);
        SettleStations(bd);
        ch.seenEdges = m->interruptEdges;
        return 0;
      });
    }
    if (counter) {
      bb.ChangeVolatile(place->board, [&](Board& bd) -> Code {
        if (Module* m = bd.ModuleAt(place->slot, place->layer)) {
          StartCounter(*m, ch.desc.first, 0);
          ch.edgesAtStart = LineEdgesNow(*m, ch);
        }
        return 0;
      });
    }
    uint32_t h = NewHandle();
    {
      std::lock_guard lock(g_mutex);
      g_channels[h] = ch;
      if (auto run = g_bufferRuns.find(driver); run != g_bufferRuns.end() && Refilled(ch)) ScheduleRefill(h, run->second);
    }
    const auto* bytes = static_cast<const uint8_t*>(descriptor);
    bb.NoteChannelOpened(h, place->board, place->slot, place->layer, std::vector<uint8_t>(bytes, bytes + size));
    *channel = h;
    return 0;
  });
}

KRT_API DWORD WINAPI orb_close_channel(DWORD* channel) {
  Bench* b = Bench::Current();
  if (!b) return orb::kNotInitialised;
  if (!channel) return Finish(b, orb::kBadParameter);
  if (IsCanChannel(*channel)) return CloseCanChannel(channel);
  if (IsSerialChannel(*channel)) return CloseSerialChannel(channel);
  if (IsPortSerialChannel(*channel)) return ClosePortSerialChannel(channel);
  if (IsDpChannel(*channel)) return CloseDpChannel(channel);
  Channel closed;
  {
    std::lock_guard lock(g_mutex);
    auto it = g_channels.find(*channel);
    if (it == g_channels.end()) return Finish(b, orb::kInvalidHandle);
    closed = it->second;
  }
  // A failing close leaves the channel open.
  const Place& place = closed.place;
  if (Code c = b->Check("orb_close_channel", place.board, place.slot, place.layer)) return Finish(b, c);
  {
    std::lock_guard lock(g_mutex);
    g_channels.erase(*channel);
  }
  if (closed.desc.kind == 0x401) StopBufferedOutput(closed.driver);  // a buffered output's control went
  QuietChannel(*channel);  // no callback of the channel runs or comes after this
  DropRun(closed);
  if (WatchdogDevice(closed.desc)) {
    // No watchdog any more: the outputs it let go are driven again.
    b->ChangeVolatile(place.board, [&](Board& bd) -> Code {
      Module* m = bd.ModuleAt(place.slot, place.layer);
      if (!m || !WatchdogModule(*m) || !m->watchdogReleased) return 0;
      m->watchdogReleased = false;
      SettleStations(bd);
      return 0;
    });
  }
  if (closed.desc.kind == 0x102 && closed.desc.first < 64) {
    // A mixed module's lines are inputs again once no output channel drives them.
    b->ChangeVolatile(place.board, [&](Board& bd) -> Code {
      Module* m = bd.ModuleAt(place.slot, place.layer);
      if (!m || !MixedModule(*m)) return 0;
      m->outputLines &= ~(static_cast<uint64_t>(LineMask(closed.desc)) << closed.desc.first);
      SettleStations(bd);
      return 0;
    });
  }
  b->NoteChannelClosed(*channel);
  *channel = 0;
  return 0;
}

// Calibration: 101/102 reference values, 103/104 actual values (i32, 4 bytes), staged on
// the channel until the last point stores the calibration in the module (CalibrationPoint);
// 105 erases the channel's calibration. 171/172 switch a digital channel's lines to output
// / input. Other controls the drivers know are accepted.
KRT_API DWORD WINAPI orb_channel_control(DWORD channel, DWORD command, DWORD size, void* data) {
  if (IsCanChannel(channel)) return CanControl(channel, command, size, data);
  if (IsSerialChannel(channel)) return SerialControl(channel, command);
  if (IsPortSerialChannel(channel)) return PortSerialControl(channel, command, size, data);
  if (IsDpChannel(channel)) return DpControl(channel, command);
  Access access = command == 105 || command == 148 ? Access::kDurable : Access::kVolatile;
  if (command >= 101 && command <= 104) {
    // Only the last point of a run changes what the module keeps.
    std::optional<Channel> open = ChannelOf(channel);
    bool last = open && ((command == 102 && AnalogIn(open->desc)) || (command == 104 && AnalogOut(open->desc)));
    access = last ? Access::kDurable : open && AnalogIn(open->desc) ? Access::kRead : Access::kVolatile;
  }
  return OnChannel("orb_channel_control", channel, access, [&](Channel& ch, Module& m, const Board& bd) -> Code {
    if (command >= 101 && command <= 104) {
      if (size != 4 || !data) return orb::kBadParameter;
      int32_t value;
      std::memcpy(&value, data, 4);
      if (m.refusedValues.count(value)) return orb::kChannelValue;
      if (m.pins.refuseCalibration.count(ch.desc.first) && (AnalogIn(ch.desc) || AnalogOut(ch.desc)))
        return orb::kChannelCommand;
      Code c = CalibrationPoint(ch, m, bd, command, value);
      if (!c) KeepStaged(channel, ch);
      return c;
    }
    if (command == 105) {
      m.calibration.erase(ch.key);
      m.stamps.erase(ch.key);
      return 0;
    }
    if (command == 148) {  // the calibration stamp; the driver fills in its version at 24
      if (size != kStampSize || !data) return orb::kBadParameter;
      std::vector<uint8_t> stamp(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + kStampSize);
      Put32(stamp.data(), 24, kMddVersion);
      m.stamps[ch.key] = stamp;
      return 0;
    }
    if (command == 171 || command == 172) {
      if (Digital(ch.desc) && ch.desc.first < 64) {
        uint64_t mask = static_cast<uint64_t>(LineMask(ch.desc)) << ch.desc.first;
        m.outputLines = command == 171 ? (m.outputLines | mask) : (m.outputLines & ~mask);
      }
      return 0;
    }
    if (command == 122 && Timer(ch.desc)) {  // the software gate
      if (size != 4 || !data) return orb::kBadParameter;
      uint32_t open = Get32(data, 0);
      uint32_t now = TimerReading(m, ch, ch.reads);
      m.counters[ch.desc.first] = now;  // the count it has reached
      {
        std::lock_guard lock(g_mutex);
        if (auto it = g_channels.find(channel); it != g_channels.end()) it->second.reads = 0;
      }
      if (open) m.timerAt[ch.desc.first] = NowMs();
      else m.timerAt.erase(ch.desc.first);
      return 0;
    }
    if (command == 166 && WatchdogDevice(ch.desc) && WatchdogModule(m)) {  // re-arm: outputs driven again
      m.watchdogReleased = false;
      std::lock_guard lock(g_mutex);
      if (auto it = g_channels.find(channel); it != g_channels.end()) ArmWatchdog(channel, it->second, m);
      return 0;
    }
    if (command == 167 && BufferControl(m, ch.desc)) {
      StopBufferedOutput(ch.driver);
      return 0;
    }
    static const DWORD accepted[] = {122, 166, 167, 184, 190, 191};
    if (std::find(std::begin(accepted), std::end(accepted), command) != std::end(accepted)) return 0;
    return orb::kChannelCommand;
  });
}

// Item 65: the number of values the channel averages (u32). Item 135: the calibration
// values (u16 0, i32 ref1, act1, ref2, act2; 18 bytes); 133: the calibration stamp (28
// bytes; a channel never calibrated has none). 74: a serial line's error flags (u32) and
// 72: a fieldbus controller's status (u16), both 0 on the bench's healthy lines (a T-S03's
// lines answer their own flags: serial.cpp).
KRT_API DWORD WINAPI orb_channel_info(DWORD channel, DWORD item, void* size, void* value) {
  if (IsSerialChannel(channel)) return SerialInfo(channel, item, size, value);
  if (IsPortSerialChannel(channel)) return PortSerialRefused("orb_channel_info", channel);
  if (IsDpChannel(channel)) return DpInfo(channel, item, size, value);
  return OnChannel("orb_channel_info", channel, Access::kRead, [&](Channel& ch, const Module& m, const Board& bd) -> Code {
    if (!size || !value) return orb::kBadParameter;
    uint16_t capacity = Get16(size);
    uint8_t out[kStampSize] = {};
    uint16_t n = 0;
    if (item == 133) {
      auto it = m.stamps.find(ch.key);
      if (it == m.stamps.end()) return orb::kChannelItem;
      std::memcpy(out, it->second.data(), kStampSize);
      n = kStampSize;
    } else if (item == 74) {
      n = 4;
    } else if (item == 72) {
      n = 2;
    } else if (item == 65) {
      Put32(out, 0, m.averaging);
      n = 4;
    } else if (item == 135) {
      Calibration cal;
      if (const Calibration* c = CalibrationOf(m, ch.key)) cal = *c;
      Put32(out, 2, static_cast<uint32_t>(cal.ref1));
      Put32(out, 6, static_cast<uint32_t>(cal.act1));
      Put32(out, 10, static_cast<uint32_t>(cal.ref2));
      Put32(out, 14, static_cast<uint32_t>(cal.act2));
      n = 18;
    } else {
      return orb::kChannelItem;
    }
    if (capacity < n) return orb::kBadParameter;
    std::memcpy(value, out, n);
    Put16(size, 0, n);
    return 0;
  });
}

KRT_API DWORD WINAPI orb_read_channel_uchar(DWORD channel, BYTE* value) {
  return ReadTyped("orb_read_channel_uchar", channel, value);
}
KRT_API DWORD WINAPI orb_read_channel_ushort(DWORD channel, WORD* value) {
  return ReadTyped("orb_read_channel_ushort", channel, value);
}
KRT_API DWORD WINAPI orb_read_channel_short(DWORD channel, SHORT* value) {
  return ReadTyped("orb_read_channel_short", channel, value);
}
KRT_API DWORD WINAPI orb_read_channel_long(DWORD channel, INT32* value) {
  return ReadTyped("orb_read_channel_long", channel, value);
}
KRT_API DWORD WINAPI orb_read_channel_ulong(DWORD channel, DWORD* value) {
  return ReadTyped("orb_read_channel_ulong", channel, value);
}
KRT_API DWORD WINAPI orb_write_channel_uchar(DWORD channel, BYTE value) {
  return WriteTyped("orb_write_channel_uchar", channel, value);
}
KRT_API DWORD WINAPI orb_write_channel_ushort(DWORD channel, WORD value) {
  return WriteTyped("orb_write_channel_ushort", channel, value);
}
KRT_API DWORD WINAPI orb_write_channel_long(DWORD channel, INT32 value) {
  return WriteTyped("orb_write_channel_long", channel, value);
}
KRT_API DWORD WINAPI orb_write_channel_ulong(DWORD channel, DWORD value) {
  return WriteTyped("orb_write_channel_ulong", channel, value);
}

// Blocks: analog channels carry one i32 per index from the first on; digital channels the
// bits of their lines (little-endian); LEDs one byte per LED; counters the value. A
// configuration channel of a module with range codes reads them as u16. Other kinds read
// back what was written to the channel.
KRT_API DWORD WINAPI orb_read_channel_block(DWORD channel, void* length, void* buffer) {
  if (IsCanChannel(channel)) return CanReadBlock(channel, length, buffer);
  if (IsSerialChannel(channel)) return SerialReadBlock(channel, length, buffer);
  if (IsPortSerialChannel(channel)) return PortSerialReadBlock(channel, length, buffer);
  if (IsDpChannel(channel)) return DpReadBlock(channel, length, buffer);
  return OnChannel("orb_read_channel_block", channel, Access::kRead, [&](Channel& ch, const Module& m, const Board& bd) -> Code {
    if (!length) return orb::kBadParameter;
    if (m.adapter) {
      uint32_t room = Get16(length);
      Code c = AdapterReadBlock(*m.adapter, ch.words, static_cast<uint8_t*>(buffer), &room);
      if (!c) Put16(length, 0, static_cast<uint16_t>(room));
      return c;
    }
    uint16_t want = Get16(length);
    if (want && !buffer) return orb::kBadParameter;
    std::vector<uint8_t> out;
    const Desc& s = ch.desc;
    if (AnalogIn(s) || AnalogOut(s)) {
      for (uint32_t i = s.first; i <= s.last && out.size() + 4 <= want; ++i) {
        Channel one = ch;
        one.desc.first = static_cast<uint16_t>(i);
        one.key = i << 16 | s.kind;
        int64_t v = 0;
        ReadOne(one, m, bd, v);
        out.resize(out.size() + 4);
        Put32(out.data(), static_cast<uint32_t>(out.size() - 4), static_cast<uint32_t>(v));
      }
    } else if (IsCounterRecord(m, ch.words)) {
      int64_t v = 0;
      if (Code c = ReadCounterChannel(channel, ch, m, v)) return c;
      out = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    } else if (Digital(s) || Counting(s)) {
      int64_t v = 0;
      ReadOne(ch, m, bd, v);
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    } else if (Led(s)) {
      out.assign(m.leds.begin() + std::min<size_t>(s.first, m.leds.size()), m.leds.end());
    } else if (s.kind == 0x401 && bench::HasMacChannel(m)) {
      out.assign(6, 0);
      if (Code c = m.eeprom.Read(bench::kMacEepromOffset, 6, out.data())) return c;
    } else if (s.kind == 0x401 && !m.rangeCodes.empty()) {
      for (uint16_t code : m.rangeCodes) out.insert(out.end(), {static_cast<uint8_t>(code), static_cast<uint8_t>(code >> 8)});
    } else {
      out = ch.block;
    }
    uint16_t n = static_cast<uint16_t>(std::min<size_t>(want, out.size()));
    if (n) std::memcpy(buffer, out.data(), n);
    Put16(length, 0, n);
    return 0;
  });
}

namespace {
// A network module's MAC address channel (kind 1025), whose address its EEPROM keeps.
// Every block write asks, so the channel's kind is looked at before the board.
bool IsMacChannel(DWORD handle) {
  Place place;
  {
    std::lock_guard lock(g_mutex);
    auto it = g_channels.find(handle);
    if (it == g_channels.end() || it->second.desc.kind != 0x401) return false;
    place = it->second.place;
  }
  Bench* b = Bench::Current();
  if (!b) return false;
  bool mac = false;
  b->View(place.board, [&](const Board* bd) -> Code {
    const Module* m = bd ? bd->ModuleAt(place.slot, place.layer) : nullptr;
    mac = m && bench::HasMacChannel(*m);
    return 0;
  });
  return mac;
}
}  // namespace

// A zero-length write with no data is a command to the channel and changes nothing.
KRT_API DWORD WINAPI orb_write_channel_block(DWORD channel, void* length, const void* data) {
  if (IsCanChannel(channel)) return CanWriteBlock(channel, length, data);
  if (IsSerialChannel(channel)) return SerialWriteBlock(channel, length, data);
  if (IsPortSerialChannel(channel)) return PortSerialWriteBlock(channel, length, data);
  if (IsDpChannel(channel)) return DpWriteBlock(channel, length, data);
  if (IsMacChannel(channel))
    return OnChannel("orb_write_channel_block", channel, Access::kDurable, [&](Channel&, Module& m, const Board&) -> Code {
      if (!length || (Get16(length) && !data)) return orb::kBadParameter;
      const uint32_t n = std::min<uint32_t>(Get16(length), 6);
      return n ? m.eeprom.Write(bench::kMacEepromOffset, n, static_cast<const uint8_t*>(data)) : Code{0};
    });
  return OnChannel("orb_write_channel_block", channel, Access::kVolatile, [&](Channel& ch, Module& m, const Board& bd) -> Code {
    if (!length) return orb::kBadParameter;
    if (m.adapter) {
      Code c = AdapterWriteBlock(*m.adapter, ch.words, static_cast<const uint8_t*>(data), Get16(length));
      if (!c && !ch.words.empty() && ch.words[0] == adapter::kKindDac) bench::MarkDacOnlyChange();
      return c;
    }
    uint16_t n = Get16(length);
    if (!n) {
      if (BufferControl(m, ch.desc)) StartBufferedOutput(ch.driver);
      return 0;
    }
    if (!data) return orb::kBadParameter;
    const uint8_t* d = static_cast<const uint8_t*>(data);
    const Desc& s = ch.desc;
    if (AnalogIn(s)) return orb::kChannelKind;
    if (AnalogOut(s) && BufferedRecord(ch.words)) {
      if (n >= 4) WriteOutput(m, ch, s.first, static_cast<int32_t>(Get32(d, (n / 4u - 1) * 4)));
    } else if (AnalogOut(s)) {
      for (uint32_t i = 0; 4 * i + 4 <= n && s.first + i <= s.last; ++i)
        WriteOutput(m, ch, static_cast<uint16_t>(s.first + i), static_cast<int32_t>(Get32(d, 4 * i)));
    } else if (Led(s)) {
      for (uint32_t i = 0; i < n && s.first + i < m.leds.size(); ++i) m.leds[s.first + i] = d[i];
    } else if (Digital(s) || Counting(s)) {
      uint32_t v = 0;
      for (uint32_t i = 0; i < n && i < 4; ++i) v |= static_cast<uint32_t>(d[i]) << (8 * i);
      if (Code c = WriteOne(ch, m, bd, v)) return c;
      Remember(channel, ch);
    } else {
      ch.block.assign(d, d + n);
      Remember(channel, ch);
    }
    return 0;
  });
}

// A watchdog starts at its first trigger; each trigger starts its time again. After it
// released its outputs, a trigger answers kWatchdogExpired until control 166 re-arms it.
KRT_API DWORD WINAPI orb_trigger_channel(DWORD channel) {
  if (IsDpChannel(channel)) return DpTrigger(channel);
  return OnChannel("orb_trigger_channel", channel, Access::kRead, [&](Channel& ch, const Module& m, const Board&) -> Code {
    if (!WatchdogDevice(ch.desc) || !WatchdogModule(m)) return 0;
    if (m.watchdogReleased) return kWatchdogExpired;
    std::lock_guard lock(g_mutex);
    if (auto it = g_channels.find(channel); it != g_channels.end()) ArmWatchdog(channel, it->second, m);
    return 0;
  });
}
