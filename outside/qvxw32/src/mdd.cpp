// QVXW32: module-driver channels.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "bench/pulses.h"
#include "driver.h"
#include "lab_board.h"

using namespace bench;
using namespace qvxw32;

namespace {

// Module-driver programs and the module types each drives (task = slot).
struct DriverProgram {
  uint16_t program;
  uint8_t moduleType;
};
const DriverProgram kDrivers[] = {
    {1056, 0x03}, {1058, 0x06}, {1059, 0x07}, {1060, 0x0D}, {1061, 0x22}, {1062, 0x2F}, {1062, 0x33}, {1063, 0x14},
    {1064, 0x1D}, {1066, 0x08}, {1067, 0x09}, {1068, 0x27}, {1069, 0x2B}, {1070, 0x18}, {1081, 0x31},
};

// Diagnosis words: 0x01xx a wrong parameter at byte xx of the set; 0xFFFF an invalid set.
constexpr uint16_t kDiagBadSet = 0xFFFF;
constexpr uint16_t kDiagNotReadable = 0x0501, kDiagNotWritable = 0x0502, kDiagItem = 0x0503;

uint16_t DiagAt(uint16_t offset) { return static_cast<uint16_t>(0x0100 | offset); }

uint32_t EncodeTime(const std::tm& t) {
  return static_cast<uint32_t>(t.tm_hour) << 24 | static_cast<uint32_t>(t.tm_min) << 16 |
         static_cast<uint32_t>(t.tm_sec) << 8;
}
uint32_t EncodeDate(const std::tm& t) {
  return static_cast<uint32_t>(t.tm_year) << 24 | static_cast<uint32_t>(t.tm_mon + 1) << 16 |
         static_cast<uint32_t>(t.tm_mday) << 8 | static_cast<uint32_t>(t.tm_wday);
}

constexpr uint16_t kV49Program = 1081;    // the CAN module's driver
constexpr uint16_t kQvx8BaseProgram = 1279;  // the QVX-8's base driver at task 11
constexpr uint32_t kLargestCanId = 0x1FFFFFFF;  // 29 bits

// The EEPROM an EEPROM channel's index names: 0 the board's own, n the module's in slot n.
const bench::Eeprom* NamedEeprom(const Board& bd, uint16_t index) {
  if (index == 0) return &bd.eeprom;
  const Module* m = bd.ModuleAt(index, 0);
  return m ? &m->eeprom : nullptr;
}

// The channels only a module's own driver serves: the V-49's bus and alarm channels (its
// 14-byte set, the identifier a 32-bit value at offset 8) and the QVX-8 base driver's
// square wave and EEPROM channels (its 18-byte set). False when the set is not one of them.
bool DescribeDriverChannel(uint16_t program, const Board* bd, WORD size, const uint8_t* set, Channel& ch,
                           uint16_t* diag, Code* code) {
  const bool can = program == kV49Program && size == 14;
  const bool base = program == kQvx8BaseProgram && size == 18;
  *code = 0;
  switch (ch.device) {
    case 0xD01: case 0xD02:  // BUS-IN, BUS-OUT: one frame of 8 bytes
      if (!can) return false;
      if (Get32(set, 8) > kLargestCanId) {
        *diag = DiagAt(8);
        *code = QVX_ERR_MDD_SERVICE;
        return true;
      }
      ch.kind = MDD_KIND_BLOCK;
      ch.blockLength = 8;
      ch.access = ch.device == 0xD01 ? 1 : 2;
      return true;
    case 0xF01:  // ALARM
      if (!can) return false;
      ch.kind = MDD_KIND_BYTE;
      ch.access = 1;
      return true;
    case 0x901:  // SQRWAVE: the period
      if (!base) return false;
      ch.kind = MDD_KIND_DWORD;
      ch.access = 2;
      return true;
    case 0xA01: {  // EEPROM: its words
      if (!base) return false;
      const bench::Eeprom* e = bd ? NamedEeprom(*bd, ch.first) : nullptr;
      if (!e || e->image.empty() || ch.first != ch.last) {
        *diag = DiagAt(2);
        *code = QVX_ERR_MDD_SERVICE;
        return true;
      }
      ch.kind = MDD_KIND_BLOCK;
      ch.blockLength = static_cast<uint16_t>(std::min<size_t>(e->image.size(), 0xFFFE));
      ch.access = 3;
      return true;
    }
    default: return false;
  }
}

// The channel a parameter set describes: device code, index range, data kind and access.
Code Describe(uint16_t program, const Board* bd, WORD size, const uint8_t* set, Channel& ch, uint16_t* diag) {
  if (!set || (size != 12 && size != 14 && size != 16 && size != 18 && size != 28)) {
    *diag = kDiagBadSet;
    return QVX_ERR_MDD_SERVICE;
  }
  ch.device = Get16(set, 0);
  ch.first = Get16(set, 2);
  ch.last = Get16(set, 4);
  ch.flags = Get16(set, 6);
  ch.range = size == 12 ? Get16(set, 10) : 0;
  ch.readMode = Get16(set, 8);
  for (WORD o = 0; o + 2 <= size; o += 2) ch.words.push_back(Get16(set, o));
  if (ch.first > ch.last) {
    *diag = DiagAt(4);
    return QVX_ERR_MDD_SERVICE;
  }
  const bool single = ch.first == ch.last;
  Code driverCode = 0;
  if (DescribeDriverChannel(program, bd, size, set, ch, diag, &driverCode)) {
    if (driverCode) return driverCode;
    ch.block.assign(ch.blockLength, 0);
    return 0;
  }
  switch (ch.device) {
    case 0x101: ch.kind = MDD_KIND_WORD; ch.access = 1; break;                    // digital inputs
    case 0x102: case 0x103: ch.kind = MDD_KIND_BYTE; ch.access = 3; break;        // digital outputs, lines
    case 0x201: case 0x202:                                                       // analog inputs
      ch.kind = single ? MDD_KIND_SHORT : MDD_KIND_BLOCK;
      ch.access = 1;
      ch.blockLength = single ? 0 : static_cast<uint16_t>(2 * (ch.last - ch.first + 1));
      break;
    case 0x203: ch.kind = MDD_KIND_SHORT; ch.access = 3; break;                   // analog outputs
    case 0x301: ch.kind = MDD_KIND_TRIGGER; ch.access = 2; break;
    case 0x401: case 0x402: ch.kind = MDD_KIND_BYTE; ch.access = 3; break;        // control, LED
    case 0x501: ch.kind = MDD_KIND_DWORD; ch.access = 3; break;                   // timer interval
    case 0x601: {                                                                  // counter
      uint16_t bytes = size == 28 ? Get16(set, 26) : 2;
      if (bytes != 2 && bytes != 4 && bytes != 6) {
        *diag = DiagAt(26);
        return QVX_ERR_MDD_SERVICE;
      }
      ch.kind = bytes == 2 ? MDD_KIND_WORD : bytes == 4 ? MDD_KIND_DWORD : MDD_KIND_BLOCK;
      ch.blockLength = bytes == 6 ? 6 : 0;
      ch.access = 3;
      break;
    }
    case 0x701: case 0x702: {                                                      // clock, calendar
      ch.kind = MDD_KIND_DWORD;
      ch.access = 3;
      std::time_t now = std::time(nullptr);
      std::tm t{};
      localtime_r(&now, &t);
      ch.value = ch.device == 0x701 ? EncodeTime(t) : EncodeDate(t);
      break;
    }
    case 0x801: ch.kind = MDD_KIND_BYTE; ch.access = 3; break;                    // serial line
    default:
      *diag = DiagAt(0);
      return QVX_ERR_MDD_SERVICE;
  }
  ch.block.assign(ch.blockLength, 0);
  return 0;
}

// ---- Analog inputs of the V-39 (program 1068) ------------------------------------------
//
// The signal applied to an input (the module's `signals`, millionths of a volt, or of a mA
// behind a 20 mA link) goes through the group's link factor to the converter, which gives
// counts by the range (4096 per full scale unipolar, 2048 per half scale bipolar) with the
// module's converter error (`gainError`, `offsetError` in counts) and clamps them to its
// span. A corrected channel (FLAGS bit 2 clear) applies the range's calibration word of
// the module EEPROM (gain G in the low byte, offset O in the high byte, signed):
// bipolar raw + O + G (raw + 2048) / 2048; positive raw + O + G raw / 2048; negative
// raw (1 + G / 2048) - O. A module's `noise` adds its repeating sequence of counts, one
// count per conversion.
constexpr uint16_t kV39Program = 1068;

struct V39Range {
  double fullScale;
  int counts;
  int kind;  // 0 positive, 1 negative, 2 bipolar
  uint16_t calibrationWord;
};

bool FindV39Range(uint16_t code, V39Range* r) {
  static const double kUnipolar[] = {0.625, 1.25, 2.5, 5, 10};
  static const double kBipolar[] = {0.3125, 0.625, 1.25, 2.5, 5, 10};
  if (code >= 34 && code <= 38) *r = {kUnipolar[code - 34], 4096, 0, static_cast<uint16_t>(16 - (code - 34))};
  else if (code >= 66 && code <= 70) *r = {kUnipolar[code - 66], 4096, 1, static_cast<uint16_t>(21 - (code - 66))};
  else if (code >= 97 && code <= 102) *r = {kBipolar[code - 97], 2048, 2, static_cast<uint16_t>(11 - (code - 97))};
  else return false;
  return true;
}

double V39LinkFactor(const Module& m, uint16_t input) {
  uint16_t w5 = m.eeprom.Word(5);
  bool groupA = input < 4 || (input >= 8 && input < 12);
  unsigned code = groupA ? (w5 >> 8) & 15 : (w5 >> 12) & 15;
  switch (code) {
    case 8: case 9: return 8;
    case 10: return 4;
    case 14: return 2;
    case 15: return 10;
    default: return 1;
  }
}

// The converter's noise: the next count of the module's repeating sequence, one per
// conversion; the position is this process's, by board and slot.
int32_t NextNoise(const Module& m, uint16_t board) {
  if (m.noiseCounts.empty()) return 0;
  static std::mutex mutex;
  static std::map<std::pair<uint16_t, uint16_t>, size_t> position;
  std::lock_guard lock(mutex);
  size_t& p = position[{board, m.slot}];
  return m.noiseCounts[p++ % m.noiseCounts.size()];
}

int32_t V39Counts(const Module& m, const Channel& ch, uint16_t input) {
  V39Range r;
  if (!FindV39Range(ch.range, &r)) return 0;
  auto signal = [&](uint16_t i) -> double {
    auto it = m.signals.find(i);
    return it == m.signals.end() ? 0.0 : it->second / 1e6;
  };
  double value = signal(input);
  if (ch.device == 0x202 && input < 8) value -= signal(static_cast<uint16_t>(input + 8));  // its partner
  double converter = value / V39LinkFactor(m, input);
  double counts = converter * r.counts / r.fullScale * (1.0 + m.gainError) + m.offsetError + NextNoise(m, ch.board);
  int lo = r.kind == 0 ? 0 : r.kind == 1 ? -4095 : -2048, hi = r.kind == 0 ? 4095 : r.kind == 1 ? 0 : 2047;
  auto clamp = [&](double v) { return static_cast<int32_t>(std::clamp<int64_t>(std::llround(v), lo, hi)); };
  int32_t raw = clamp(counts);
  if (ch.flags & 4) return raw;
  uint16_t word = m.eeprom.Word(r.calibrationWord);
  double g = static_cast<int8_t>(word & 0xFF), o = static_cast<int8_t>(word >> 8);
  double corrected = r.kind == 2 ? raw + o + g * (raw + 2048) / 2048
                   : r.kind == 0 ? raw + o + g * raw / 2048
                                 : raw * (1 + g / 2048) - o;
  return clamp(corrected);
}

// ---- Analog inputs of the V-43 (program 1069) ------------------------------------------
//
// One range for all inputs (EEPROM word 3 bits 0-8: 263 0..5 V, 281 0..10 V, 305 +-5 V,
// 228 +-10 V), 32768 counts per full scale, signed 16-bit. A corrected channel applies the
// input's pair (offset word 4 + 2n, gain word 5 + 2n, signed): bipolar raw + O +
// (raw + 32768) G / 32768, unipolar raw + O + raw G / 32768. The bench's signals carry no
// noise but the module's noise counts: a channel takes the mean of OVERSAMPLING (word 5 of
// its set) conversions, each with the next count; a latch channel (READMODE 2) answers the
// value latched by the read before and latches anew.
constexpr uint16_t kV43Program = 1069;
constexpr int32_t kLatched = 0x7FFFFFFF;  // marks the counts of a latch channel

int32_t V43Counts(const Module& m, const Channel& ch, uint16_t input) {
  uint16_t code = m.eeprom.Word(3) & 0x1FF;
  double fs = code == 263 || code == 305 ? 5 : code == 281 || code == 228 ? 10 : 0;
  if (fs == 0) return 0;
  bool bipolar = code == 305 || code == 228;
  auto it = m.signals.find(input);
  double volts = it == m.signals.end() ? 0.0 : it->second / 1e6;
  int64_t lo = bipolar ? -32768 : 0, hi = 32767;
  auto clamp = [&](double v) { return static_cast<int32_t>(std::clamp<int64_t>(std::llround(v), lo, hi)); };
  const int conversions = std::clamp<int>(ch.range, 1, 128);
  double sum = 0;
  for (int k = 0; k < conversions; ++k) sum += NextNoise(m, ch.board);
  int32_t raw = clamp(volts * 32768 / fs * (1.0 + m.gainError) + m.offsetError + sum / conversions);
  if ((ch.flags & 4) || input > 7) return raw;
  double o = static_cast<int16_t>(m.eeprom.Word(4 + 2 * input)), g = static_cast<int16_t>(m.eeprom.Word(5 + 2 * input));
  return clamp(bipolar ? raw + o + (raw + 32768.0) * g / 32768 : raw + o + raw * g / 32768);
}

// ---- Analog inputs of the V-24 (program 1070) ------------------------------------------
//
// The eight inputs are sampled together by the sample trigger (TRIGGER 0): 2048 counts per
// 5 V, signed 12-bit, with the converter's error and the next count of its noise. A block
// of inputs gives the last sample; a one-input channel converts at each read. A corrected
// channel applies the input's word 7 + n (offset low byte, gain high byte, signed):
// (raw + offset) (4224 + gain) / 4096.
constexpr uint16_t kV24Program = 1070;

int32_t V24Clamp(double v) { return static_cast<int32_t>(std::clamp<int64_t>(std::llround(v), -2048, 2047)); }

int32_t ConvertV24(const Module& m, uint16_t board, uint16_t input) {
  auto it = m.signals.find(input);
  double volts = it == m.signals.end() ? 0.0 : it->second / 1e6;
  return V24Clamp(volts * 409.6 * (1.0 + m.gainError) + m.offsetError + NextNoise(m, board));
}

void SampleV24(Module& m, uint16_t board) {
  for (uint16_t i = 0; i < 8; ++i) m.sampled[i] = ConvertV24(m, board, i);
}

int32_t V24Counts(const Module& m, const Channel& ch, uint16_t input) {
  auto it = m.sampled.find(input);
  int32_t raw = ch.first == ch.last ? ConvertV24(m, ch.board, input) : it == m.sampled.end() ? 0 : it->second;
  if ((ch.flags & 4) || input > 7) return raw;
  uint16_t w = m.eeprom.Word(7 + input);
  return V24Clamp((raw + static_cast<int8_t>(w & 0xFF)) * (4224.0 + static_cast<int8_t>(w >> 8)) / 4096.0);
}

// ---- Analog inputs of the V-20/U (program 1063) ----------------------------------------
//
// Single-ended inputs AIN-0 to AIN-3 and the differential AIN-0 (AIN-0 against AIN-1) in
// the range of word 7 of the 16-byte set: 101 (-5 ... 5 V, 2048 counts per 5 V) or, for the
// differential input, 37 (0 ... 5 V, 4096 counts per 5 V). A corrected channel applies the
// input's pair (offset low byte, gain high byte, signed; words 8 + n single-ended, 4 and 6
// differential): (raw + offset) (4096 + gain) / 4096.
constexpr uint16_t kV20Program = 1063;

int32_t V20Counts(const Module& m, const Channel& ch, uint16_t input) {
  uint16_t range = ch.words.size() > 7 ? ch.words[7] : 0;
  bool diff = ch.device == 0x202;
  if ((range != 101 && !(diff && range == 37)) || input > 3 || (diff && input != 0)) return 0;
  auto signal = [&](uint16_t i) {
    auto it = m.signals.find(i);
    return it == m.signals.end() ? 0.0 : it->second / 1e6;
  };
  double volts = diff ? signal(0) - signal(1) : signal(input);
  bool unipolar = range == 37;
  int64_t lo = unipolar ? 0 : -2048, hi = unipolar ? 4095 : 2047;
  auto clamp = [&](double v) { return static_cast<int32_t>(std::clamp<int64_t>(std::llround(v), lo, hi)); };
  int32_t raw = clamp(volts * (unipolar ? 4096 : 2048) / 5 * (1.0 + m.gainError) + m.offsetError);
  if (ch.flags & 4) return raw;
  uint16_t w = m.eeprom.Word(diff ? (unipolar ? 6 : 4) : 8 + input);
  return clamp((raw + static_cast<int8_t>(w & 0xFF)) * (4096.0 + static_cast<int8_t>(w >> 8)) / 4096.0);
}

// The converter counts of an analog input channel, when its task runs a driver with a model.
std::optional<std::vector<int32_t>> AnalogCounts(DWORD handle) {
  Channel ch;
  {
    std::lock_guard lock(Proc().mutex);
    auto it = Proc().channels.find(handle);
    if (it == Proc().channels.end() || (it->second.device != 0x201 && it->second.device != 0x202)) return std::nullopt;
    ch = it->second;
  }
  Bench* b = Bench::Current();
  if (!b) return std::nullopt;
  return b->View(ch.board, [&](const Board* bd) -> std::optional<std::vector<int32_t>> {
    if (!bd) return std::nullopt;
    if (auto lab = LabInputCounts(*bd, ch)) return lab;
    const Task* t = FindTask(*bd, ch.task);
    const Module* m = bd->ModuleAt(ch.task, 0);
    if (!t || !m ||
        (t->program != kV39Program && t->program != kV43Program && t->program != kV24Program && t->program != kV20Program))
      return std::nullopt;
    std::vector<int32_t> out;
    for (uint32_t i = ch.first; i <= ch.last; ++i) {
      uint16_t input = static_cast<uint16_t>(i);
      out.push_back(t->program == kV39Program   ? V39Counts(*m, ch, input)
                    : t->program == kV43Program ? V43Counts(*m, ch, input)
                    : t->program == kV20Program ? V20Counts(*m, ch, input)
                                                : V24Counts(*m, ch, input));
    }
    if (t->program == kV43Program && ch.readMode == 2) out.push_back(kLatched);
    return out;
  });
}

// ---- Digital lines, controls and LEDs of a module ---------------------------------------
//
// When a module sits in the slot of the channel's task, its digital channels act on the
// module's lines, so that what one channel writes another reads and tests apply input
// levels: DIN (0x101) reads the applied levels of lines first..last (a pulsing line's at the
// time), DOUT (0x102) writes and reads back the driven ones, a line group (0x103) reads
// driven levels where its group of 8 lines is enabled (a V-03's CONTROL 0 bits 0-4) and
// applied ones elsewhere, or (READMODE 2) the levels latched at the last trigger; CONTROL
// (0x401) and LED (0x402) channels keep a value per index.
constexpr uint8_t kV03 = 0x03;

// An LED channel over several indexes (a V-34's LED-0 to LED-7) is one byte: bit i is LED
// first + i. A single-index channel keeps its LED's byte.
uint32_t ReadLeds(const Module& m, const Channel& ch) {
  if (ch.first == ch.last) return ch.first < m.leds.size() ? m.leds[ch.first] : 0;
  uint32_t byte = 0;
  for (unsigned i = 0; i < 8 && ch.first + i <= ch.last && ch.first + i < m.leds.size(); ++i)
    if (m.leds[ch.first + i]) byte |= 1u << i;
  return byte;
}
void WriteLeds(Module& m, const Channel& ch, uint32_t value) {
  if (ch.first == ch.last) {
    if (ch.first < m.leds.size()) m.leds[ch.first] = static_cast<uint8_t>(value);
    return;
  }
  for (unsigned i = 0; i < 8 && ch.first + i <= ch.last && ch.first + i < m.leds.size(); ++i)
    m.leds[ch.first + i] = static_cast<uint8_t>((value >> i) & 1);
}

bool ModuleModelled(uint16_t device) {
  return device == 0x101 || device == 0x102 || device == 0x103 || device == 0x401 || device == 0x402;
}

uint64_t LineMask(const Channel& ch) {
  unsigned n = ch.last - ch.first + 1u;
  return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
}

uint64_t DrivenLines(const Module& m) {
  if ((m.eeprom.Word(0) & 0xFF) != kV03) return m.digitalOut;
  uint64_t enabled = 0;
  uint32_t groups = m.controls.count(0) ? m.controls.at(0) : 0;
  for (unsigned g = 0; g < 5; ++g)
    if (groups & (1u << g)) enabled |= uint64_t{0xFF} << (8 * g);
  return (m.digitalOut & enabled) | (m.digitalIn & ~enabled);
}

uint32_t ReadModule(const Module& m, const Channel& ch) {
  if (ch.device == 0x401) return m.controls.count(ch.first) ? m.controls.at(ch.first) : 0;
  if (ch.device == 0x402) return ReadLeds(m, ch);
  uint64_t levels = ch.device == 0x101   ? LinesAt(m, m.digitalIn, NowMs() * 1000)
                    : ch.device == 0x102 ? m.digitalOut
                    : ch.readMode == 2   ? m.digitalLatch
                                         : DrivenLines(m);
  return ch.first >= 64 ? 0 : static_cast<uint32_t>((levels >> ch.first) & LineMask(ch));
}

void WriteModule(Module& m, const Channel& ch, uint32_t value) {
  if (ch.device == 0x401) {
    m.controls[ch.first] = value;
  } else if (ch.device == 0x402) {
    WriteLeds(m, ch, value);
  } else if (ch.first < 64) {
    uint64_t mask = LineMask(ch) << ch.first;
    m.digitalOut = (m.digitalOut & ~mask) | ((static_cast<uint64_t>(value) << ch.first) & mask);
  }
}

// The channel and the module it acts on, when its slot holds one and the kind is modelled.
template <class F>
auto WithModule(DWORD handle, bool change, F f) -> bool {
  Channel ch;
  {
    std::lock_guard lock(Proc().mutex);
    auto it = Proc().channels.find(handle);
    if (it == Proc().channels.end() || !ModuleModelled(it->second.device)) return false;
    ch = it->second;
  }
  Bench* b = Bench::Current();
  if (!b) return false;
  bool found = false;
  if (!change) {
    b->View(ch.board, [&](const Board* bd) {
      const Module* m = bd ? bd->ModuleAt(ch.task, 0) : nullptr;
      if (m) f(const_cast<Module&>(*m), ch), found = true;
      return 0;
    });
  } else {
    b->Change(ch.board, [&](Board& bd) -> Code {
      Module* m = bd.ModuleAt(ch.task, 0);
      if (!m) return 1;  // nothing to write
      f(*m, ch);
      found = true;
      return 0;
    });
  }
  return found;
}

// ---- Analog outputs of the V-09 (program 1067) ------------------------------------------
//
// An output's range code is its EEPROM word 6 + n, its calibration word 14 + n (offset in
// the low byte, gain in the high byte, signed). A code written to a corrected channel
// (FLAGS bit 2 clear) drives the converter with (code + offset) (4096 + gain) / 4096; the
// converter's error (`gainError`, `offsetError` in counts) follows, and the module's
// `outputs` show what the output drives, in millionths of its unit (V or mA), as an
// instrument would measure it.
constexpr uint16_t kV09Program = 1067;

bool V09Range(uint16_t code, double* fullScale, int* counts) {
  struct R { uint16_t code; double fs; int counts; };
  static const R kRanges[] = {{0x0089, 20, 4096}, {0x6014, 10, 4096}, {0x6214, 10, 4096}, {0x60F4, 5, 4096},
                              {0x6884, 5, 4096},  {0x6086, 2.5, 4096}, {0x6044, 5, 2048}, {0x6244, 5, 2048},
                              {0x6046, 2.5, 2048}, {0x6248, 10, 2048}};
  for (const auto& r : kRanges)
    if (r.code == code) {
      *fullScale = r.fs;
      *counts = r.counts;
      return true;
    }
  return false;
}

// An analog-output channel's copy, when `handle` is one.
std::optional<Channel> OutputChannel(DWORD handle) {
  std::lock_guard lock(Proc().mutex);
  auto it = Proc().channels.find(handle);
  if (it == Proc().channels.end() || it->second.device != 0x203) return std::nullopt;
  return it->second;
}

// A code driven through the output's converter: corrected unless the channel is opened
// uncorrected (FLAGS bit 2) or the output has none (word < 0), by its EEPROM word as
// (code + offset) (base + gain) / 4096 (offset in the low byte, gain in the high byte,
// signed), then the converter's error; `held` keeps the code, `outputs` what the output
// drives (millionths of its unit, fullScale per `counts` codes).
Code DriveConverter(Module& m, const Channel& ch, int32_t code, double fullScale, double counts, int word,
                    double base) {
  double dac = code;
  if (word >= 0 && !(ch.flags & 4)) {
    uint16_t w = m.eeprom.Word(static_cast<uint32_t>(word));
    dac = (code + static_cast<int8_t>(w & 0xFF)) * (base + static_cast<int8_t>(w >> 8)) / 4096.0;
  }
  double drives = counts == 0 ? 0.0 : (dac * (1.0 + m.gainError) + m.offsetError) * fullScale / counts;
  m.held[ch.first] = code;
  m.outputs[ch.first] = static_cast<int32_t>(std::llround(drives * 1e6));
  return 0;
}

Code DriveV09(Module& m, const Channel& ch, int32_t code) {
  double fs;
  int counts;
  if (ch.first > 3 || !V09Range(m.eeprom.Word(6 + ch.first), &fs, &counts)) return 1;  // nothing modelled
  return DriveConverter(m, ch, code, fs, counts, 14 + ch.first, 4096.0);
}

// ---- Analog outputs of the V-08 (1066), the V-24 (1070) and the V-29 (1064) --------------
//
// V-08: AOUT-0 and AOUT-1 in the range of word 3 + n (seven codes; another drives nothing),
// corrected by word 7 + n with the base 4096. V-24: AOUT-0 in -5 ... 5 V, 2048 codes per
// 5 V, corrected by word 22 with the base 4224, as its inputs are. V-29: AOUT-0 and AOUT-1
// in -10 ... 10 V, 3276.8 codes per volt, uncorrected.
constexpr uint16_t kV08Program = 1066, kV29Program = 1064;

Code DriveV08(Module& m, const Channel& ch, int32_t code) {
  struct R { uint16_t code; double fs; int counts; };
  static const R kRanges[] = {{0x0089, 20, 4096},  {0x2086, 2.5, 4096}, {0x2884, 5, 4096}, {0x2214, 10, 4096},
                              {0x2046, 2.5, 2048}, {0x2244, 5, 2048},   {0x2248, 10, 2048}};
  if (ch.first > 1) return 1;
  for (const auto& r : kRanges)
    if (r.code == m.eeprom.Word(3 + ch.first)) return DriveConverter(m, ch, code, r.fs, r.counts, 7 + ch.first, 4096.0);
  return 1;  // nothing modelled
}

// ---- Analog output of the V-20/U (program 1063) -----------------------------------------
//
// AOUT-0 drives the code written by the range in word 7 of its 16-byte set: 101 -5 ... 5 V
// (2048 codes per 5 V, signed), 37 0 ... 5 V and 38 0 ... 10 V (4096 codes per full scale),
// through the converter's error; with any other word 7 it drives 0 V. `held` keeps the code,
// `outputs` what the output drives (millionths of a volt).
Code DriveV20(Module& m, const Channel& ch, int32_t code) {
  if (ch.first != 0) return 1;  // nothing modelled
  const uint16_t range = ch.words.size() > 7 ? ch.words[7] : 0;
  const double fs = range == 38 ? 10 : range == 101 || range == 37 ? 5 : 0;
  const int counts = range == 101 ? 2048 : 4096;
  return DriveConverter(m, ch, code, fs, fs == 0 ? 0 : counts, -1, 4096.0);
}

// A code written to an analog output, driven where the task's driver has a model of it.
void DriveOutput(DWORD handle, int32_t code) {
  std::optional<Channel> ch = OutputChannel(handle);
  Bench* b = Bench::Current();
  if (!ch || !b) return;
  b->Change(ch->board, [&](Board& bd) -> Code {
    const Task* t = FindTask(bd, ch->task);
    Module* m = bd.ModuleAt(ch->task, 0);
    if (!t || !m) return 1;
    if (t->program == kV09Program) return DriveV09(*m, *ch, code);
    if (t->program == kV20Program) return DriveV20(*m, *ch, code);
    if (t->program == kV08Program) return DriveV08(*m, *ch, code);
    if (t->program == kV24Program) return ch->first == 0 ? DriveConverter(*m, *ch, code, 5, 2048, 22, 4224.0) : 1;
    if (t->program == kV29Program) return ch->first <= 1 ? DriveConverter(*m, *ch, code, 1, 3276.8, -1, 4096.0) : 1;
    return 1;
  });
}

// A V-09's AOUT-2 and AOUT-3 exist only where the EEPROM's component group of the output
// (word 4, bits 0-5 for AOUT-2, 8-13 for AOUT-3) has its DA converter (the group's bit 0):
// the driver refuses the others as a wrong INDEXFIRST.
Code RefuseMissingV09Output(const Board& bd, uint16_t task, const Channel& ch, uint16_t* diag) {
  const Module* m = bd.ModuleAt(task, 0);
  if (!m || ch.device != 0x203) return 0;
  for (uint32_t n = std::max<uint32_t>(ch.first, 2); n <= ch.last && n <= 3; ++n)
    if (!(m->eeprom.Word(4) >> (n == 2 ? 0 : 8) & 1)) {
      *diag = DiagAt(2);
      return QVX_ERR_MDD_SERVICE;
    }
  return 0;
}

// The output drivers that keep the code last written to an output (the module's `held`):
// a read of their analog-output channels answers it, whichever channel or process wrote
// it (0 before the first write), as the output itself holds it.
bool KeepsHeldOutputs(uint16_t program) {
  return program == kV09Program || program == kV20Program || program == kV08Program || program == kV24Program ||
         program == kV29Program;
}

std::optional<int32_t> HeldOutput(DWORD handle) {
  std::optional<Channel> ch = OutputChannel(handle);
  Bench* b = Bench::Current();
  if (!ch || !b) return std::nullopt;
  return b->View(ch->board, [&](const Board* bd) -> std::optional<int32_t> {
    const Task* t = bd ? FindTask(*bd, ch->task) : nullptr;
    const Module* m = bd ? bd->ModuleAt(ch->task, 0) : nullptr;
    if (!t || !m || !KeepsHeldOutputs(t->program)) return std::nullopt;
    auto it = m->held.find(ch->first);
    return it == m->held.end() ? 0 : it->second;
  });
}

// Counts the channels open on a task in word 2 of its parameter area.
void CountChannels(Board& bd, uint16_t task, int delta) {
  Task* t = FindTask(bd, task);
  if (!t || t->params.size() < 4) return;
  int n = Get16(t->params.data(), 2) + delta;
  Put16(t->params.data(), 2, static_cast<uint16_t>(n < 0 ? 0 : n));
}

DWORD Open(const char* call, WORD task, WORD size, const void* set, DWORD c, DWORD a, DWORD b) {
  DWORD handle = 0;
  Run(call, task, [&](Bench& bench, uint16_t card) -> Code {
    Channel ch;
    ch.board = card;
    ch.task = task;
    ch.c = c;
    ch.a = a;
    ch.b = b;
    uint16_t diag = 0;
    Code code = bench.Change(card, [&](Board& bd) -> Code {
      if (Code u = Usable(&bd)) return u;
      const Task* t = task ? FindTask(bd, task) : nullptr;
      if (!t || !t->program) return QVX_ERR_MDD_NOT_INSTALLED;
      bool listed = false, drives = false;
      for (const auto& d : kDrivers)
        if (d.program == t->program) {
          const Module* m = bd.ModuleAt(task, 0);
          listed = true;
          drives = drives || (m && (m->eeprom.Word(0) & 0xFF) == d.moduleType);
        }
      if (listed && !drives) return QVX_ERR_MDD_NOT_INSTALLED;
      if (Code e = Describe(t->program, &bd, size, static_cast<const uint8_t*>(set), ch, &diag)) return e;
      if (t->program == kCounterProgram)
        if (Code e = DescribeCounterChannel(bd, task, ch, &diag)) return e;
      if (t->program == kV09Program)
        if (Code e = RefuseMissingV09Output(bd, task, ch, &diag)) return e;
      if (Code e = DescribeLabChannel(bd, task, ch, &diag)) return e;
      CountChannels(bd, task, +1);
      return 0;
    });
    if (code) {
      if (code == QVX_ERR_MDD_SERVICE) return Fail(code, diag), 0;
      return code;
    }
    {
      std::lock_guard lock(Proc().mutex);
      handle = Proc().nextHandle++;
      Proc().channels[handle] = ch;
    }
    if (ch.device == 0x801) BaseSerialOpen(ch);
    return 0;
  });
  return handle;
}

// One call on an open channel: faults by the channel's board and task, then the body with
// the channel (under the process lock; the body must not call back out).
WORD OnChannel(const char* call, DWORD handle, const std::function<Code(Channel&, uint16_t* diag)>& body) {
  Bench* b = Bench::Current();
  if (!b) return Fail(QVX_ERR_NOT_STARTED);
  Channel copy;
  {
    std::lock_guard lock(Proc().mutex);
    auto it = Proc().channels.find(handle);
    if (it == Proc().channels.end()) return Fail(QVX_ERR_HANDLE);
    copy = it->second;
  }
  uint16_t detail = 0;
  Code c = b->Check(call, copy.board, copy.task, std::nullopt, &detail);
  if (!c) c = b->View(copy.board, [](const Board* bd) { return Usable(bd); });
  if (!c) {
    std::lock_guard lock(Proc().mutex);
    auto it = Proc().channels.find(handle);
    if (it == Proc().channels.end()) return Fail(QVX_ERR_HANDLE);
    c = body(it->second, &detail);
  }
  return Fail(c, detail);
}

template <class T>
T ReadValue(const char* call, DWORD handle) {
  T v = 0;
  std::optional<std::vector<int32_t>> counts = AnalogCounts(handle);
  std::optional<int32_t> held = HeldOutput(handle);
  std::optional<uint64_t> counter = CounterChannelRead(handle);
  std::optional<uint32_t> lab = LabChannelRead(handle);
  std::optional<uint32_t> modelled;
  WithModule(handle, false, [&](const Module& m, const Channel& ch) { modelled = ReadModule(m, ch); });
  std::optional<uint32_t> clock;
  std::optional<Channel> channel;
  {
    std::lock_guard lock(Proc().mutex);
    auto it = Proc().channels.find(handle);
    if (it != Proc().channels.end()) channel = it->second;
  }
  if (channel) clock = BaseDeviceRead(*channel);
  bool serial = false;
  const WORD r = OnChannel(call, handle, [&](Channel& ch, uint16_t* diag) -> Code {
    if (!(ch.access & 1)) {
      *diag = kDiagNotReadable;
      return QVX_ERR_CHANNEL_SERVICE;
    }
    if (counts && !counts->empty()) {
      if (counts->back() == kLatched) {  // the previous latch; latch anew
        v = static_cast<T>(static_cast<int32_t>(ch.value));
        ch.value = static_cast<uint32_t>(counts->front());
      } else {
        v = static_cast<T>(counts->front());
      }
      return 0;
    }
    if (held) {
      v = static_cast<T>(*held);
      return 0;
    }
    if (lab) {
      v = static_cast<T>(*lab);
      return 0;
    }
    if (counter) {
      v = static_cast<T>(*counter);
      return 0;
    }
    if (modelled) {
      v = static_cast<T>(*modelled);
      return 0;
    }
    if (clock) {
      v = static_cast<T>(*clock);
      return 0;
    }
    if (ch.device == 0x801) {  // serial: the board's next byte received, read below
      serial = true;
      return 0;
    }
    v = static_cast<T>(ch.value);
    return 0;
  });
  if (!r && serial && channel) v = static_cast<T>(BaseSerialRead(*channel));
  return v;
}

WORD WriteValue(const char* call, DWORD handle, uint32_t value) {
  Channel written;
  WORD r = OnChannel(call, handle, [&](Channel& ch, uint16_t* diag) -> Code {
    written = ch;
    if (Code refused = BaseDeviceCheck(ch, value)) return refused;
    if (!(ch.access & 2) || ch.kind == MDD_KIND_TRIGGER) {
      *diag = kDiagNotWritable;
      return QVX_ERR_CHANNEL_SERVICE;
    }
    ch.value = value;  // a serial byte goes onto the board's line below
    return 0;
  });
  if (!r && !WithModule(handle, true, [&](Module& m, const Channel& ch) { WriteModule(m, ch, value); }))
    BaseDeviceWrite(written, value);
  if (!r) DriveOutput(handle, static_cast<int16_t>(value));
  if (!r) CounterChannelWrite(handle, value);
  if (!r) LabChannelWrite(handle, value);
  return r;
}

}  // namespace

namespace qvxw32 {

void CloseChannels(uint16_t board, int task) {
  std::map<uint16_t, int> closed;
  {
    std::lock_guard lock(Proc().mutex);
    auto& chans = Proc().channels;
    for (auto it = chans.begin(); it != chans.end();) {
      if (it->second.board == board && (task < 0 || it->second.task == task)) {
        ++closed[it->second.task];
        it = chans.erase(it);
      } else {
        ++it;
      }
    }
  }
  if (closed.empty()) return;
  if (Bench* b = Bench::Current())
    b->Change(board, [&](Board& bd) -> Code {
      for (const auto& [t, n] : closed) CountChannels(bd, t, -n);
      return 0;
    });
}

}  // namespace qvxw32

DWORD WINAPI mdd8_open_channel(WORD task, WORD size, const void* parameterSet) {
  return Open("mdd8_open_channel", task, size, parameterSet, 0, 0, 0);
}

DWORD WINAPI mdd8_open_channel_callback(WORD task, WORD size, const void* parameterSet, DWORD c, DWORD a, DWORD b) {
  return Open("mdd8_open_channel_callback", task, size, parameterSet, c, a, b);
}

WORD WINAPI mdd8_close_channel(DWORD* handle) {
  if (!handle) return Fail(QVX_ERR_PARAM1);
  Channel ch;
  {
    std::lock_guard lock(Proc().mutex);
    auto it = Proc().channels.find(*handle);
    if (it == Proc().channels.end()) return Fail(QVX_ERR_HANDLE);
    ch = it->second;
    Proc().channels.erase(it);
  }
  *handle = 0;
  if (Bench* b = Bench::Current())
    b->Change(ch.board, [&](Board& bd) -> Code {
      CountChannels(bd, ch.task, -1);
      return 0;
    });
  return 0;
}

WORD WINAPI mdd8_check_handle_valid(DWORD handle) {
  std::lock_guard lock(Proc().mutex);
  return Proc().channels.count(handle) ? 1 : 0;
}

WORD WINAPI mdd8_reset_driver(WORD task) {
  return Run("mdd8_reset_driver", task, [&](Bench& b, uint16_t card) -> Code {
    {
      std::lock_guard lock(Proc().mutex);
      auto& chans = Proc().channels;
      for (auto it = chans.begin(); it != chans.end();)
        it = it->second.board == card && it->second.task == task ? chans.erase(it) : std::next(it);
    }
    return b.Change(card, [&](Board& bd) -> Code {
      if (Code u = Usable(&bd)) return u;
      Task* t = FindTask(bd, task);
      if (!t || task == 0) return QVX_ERR_MDD_NOT_INSTALLED;
      Put16(t->params.data(), 2, 0);
      return 0;
    });
  });
}

BYTE WINAPI mdd8_read_channel_byte(DWORD h) { return ReadValue<BYTE>("mdd8_read_channel_byte", h); }
WORD WINAPI mdd8_read_channel_word(DWORD h) { return ReadValue<WORD>("mdd8_read_channel_word", h); }
SHORT WINAPI mdd8_read_channel_short(DWORD h) { return ReadValue<SHORT>("mdd8_read_channel_short", h); }
DWORD WINAPI mdd8_read_channel_dword(DWORD h) { return ReadValue<DWORD>("mdd8_read_channel_dword", h); }
WORD WINAPI mdd8_write_channel_byte(DWORD h, BYTE v) { return WriteValue("mdd8_write_channel_byte", h, v); }
WORD WINAPI mdd8_write_channel_word(DWORD h, WORD v) { return WriteValue("mdd8_write_channel_word", h, v); }
WORD WINAPI mdd8_write_channel_short(DWORD h, SHORT v) {
  return WriteValue("mdd8_write_channel_short", h, static_cast<uint16_t>(v));
}
WORD WINAPI mdd8_write_channel_dword(DWORD h, DWORD v) { return WriteValue("mdd8_write_channel_dword", h, v); }

// The board and index of an EEPROM channel.
std::optional<std::pair<uint16_t, uint16_t>> EepromChannel(DWORD handle) {
  std::lock_guard lock(Proc().mutex);
  auto it = Proc().channels.find(handle);
  if (it == Proc().channels.end() || it->second.device != 0xA01) return std::nullopt;
  return std::make_pair(it->second.board, it->second.first);
}

std::optional<std::vector<uint8_t>> EepromBytes(DWORD handle) {
  auto where = EepromChannel(handle);
  Bench* b = Bench::Current();
  if (!where || !b) return std::nullopt;
  return b->View(where->first, [&](const Board* bd) -> std::optional<std::vector<uint8_t>> {
    const bench::Eeprom* e = bd ? NamedEeprom(*bd, where->second) : nullptr;
    if (!e) return std::nullopt;
    return e->image;
  });
}

void WriteEeprom(DWORD handle, WORD count, const void* data) {
  auto where = EepromChannel(handle);
  Bench* b = Bench::Current();
  if (!where || !b) return;
  b->Change(where->first, [&](Board& bd) -> Code {
    bench::Eeprom* e = const_cast<bench::Eeprom*>(NamedEeprom(bd, where->second));
    return e ? e->Write(0, count, static_cast<const uint8_t*>(data)) : 1;
  });
}

WORD WINAPI mdd8_read_channel_block(DWORD handle, WORD count, void* buffer) {
  WORD n = 0;
  std::optional<std::vector<uint8_t>> eeprom = EepromBytes(handle);
  std::optional<std::vector<int32_t>> counts = AnalogCounts(handle);
  std::optional<uint64_t> counter = CounterChannelRead(handle);
  OnChannel("mdd8_read_channel_block", handle, [&](Channel& ch, uint16_t* diag) -> Code {
    if (!(ch.access & 1) || ch.kind != MDD_KIND_BLOCK || !buffer) {
      *diag = kDiagNotReadable;
      return QVX_ERR_CHANNEL_SERVICE;
    }
    if (counts) {  // one short per input
      for (size_t i = 0; i < counts->size() && 2 * i + 2 <= count; ++i) {
        Put16(buffer, static_cast<uint32_t>(2 * i), static_cast<uint16_t>((*counts)[i]));
        n = static_cast<WORD>(2 * i + 2);
      }
      return 0;
    }
    if (eeprom) ch.block.assign(eeprom->begin(), eeprom->begin() + std::min(eeprom->size(), ch.block.size()));
    if (counter)  // the counters' latches or status bytes, the lowest first
      for (size_t i = 0; i < ch.block.size() && i < 8; ++i) ch.block[i] = static_cast<uint8_t>(*counter >> (8 * i));
    n = static_cast<WORD>(std::min<size_t>(count, ch.block.size()));
    std::memcpy(buffer, ch.block.data(), n);
    return 0;
  });
  return n;
}

WORD WINAPI mdd8_write_channel_block(DWORD handle, WORD count, const void* data) {
  WORD r = OnChannel("mdd8_write_channel_block", handle, [&](Channel& ch, uint16_t* diag) -> Code {
    if (!(ch.access & 2) || ch.kind != MDD_KIND_BLOCK || !data || count > ch.block.size()) {
      *diag = kDiagNotWritable;
      return QVX_ERR_CHANNEL_SERVICE;
    }
    std::memcpy(ch.block.data(), data, count);
    return 0;
  });
  if (!r) WriteEeprom(handle, count, data);
  if (!r && count > 0) {
    uint64_t value = 0;
    for (WORD i = 0; i < count && i < 8; ++i) value |= static_cast<uint64_t>(static_cast<const uint8_t*>(data)[i]) << (8 * i);
    CounterChannelWrite(handle, value);
  }
  return r;
}

// A trigger latches the levels of the module's lines (read by line groups in READMODE 2).
WORD WINAPI mdd8_trigger_channel(DWORD handle) {
  Channel trigger;
  WORD r = OnChannel("mdd8_trigger_channel", handle, [&](Channel& ch, uint16_t* diag) -> Code {
    if (ch.kind != MDD_KIND_TRIGGER) {
      *diag = kDiagNotWritable;
      return QVX_ERR_CHANNEL_SERVICE;
    }
    trigger = ch;
    return 0;
  });
  if (!r)
    if (Bench* b = Bench::Current())
      b->Change(trigger.board, [&](Board& bd) -> Code {
        Module* m = bd.ModuleAt(trigger.task, 0);
        if (!m) return 1;
        m->digitalLatch = DrivenLines(*m);
        const Task* t = FindTask(bd, trigger.task);
        if (t && t->program == kV24Program && trigger.first == 0) SampleV24(*m, trigger.board);
        return 0;
      });
  return r;
}

WORD WINAPI mdd8_send_channel_command(DWORD handle, WORD command) {
  Channel sent;
  WORD r = OnChannel("mdd8_send_channel_command", handle, [&](Channel& ch, uint16_t* diag) -> Code {
    if (ch.device == 0x501 && (command == 166 || command == 167)) {
      ch.running = command == 166;
      sent = ch;
      return 0;
    }
    *diag = kDiagItem;
    return QVX_ERR_CHANNEL_SERVICE;
  });
  if (!r) BaseDeviceCommand(sent, command);
  return r;
}

DWORD WINAPI mdd8_get_channel_info(DWORD handle, WORD item) {
  DWORD v = 0;
  std::optional<Channel> serial;
  const WORD r = OnChannel("mdd8_get_channel_info", handle, [&](Channel& ch, uint16_t* diag) -> Code {
    switch (item) {
      case MDD_INFO_KIND: v = ch.kind; return 0;
      case MDD_INFO_ACCESS: v = ch.access; return 0;
      case MDD_INFO_BLOCK_LENGTH: case 69: v = ch.blockLength; return 0;
      case MDD_INFO_OPEN_VALUES: v = ch.c; return 0;
      case MDD_INFO_OPEN_VALUES + 1: v = ch.a; return 0;
      case MDD_INFO_OPEN_VALUES + 2: v = ch.b; return 0;
      default:
        if (item >= MDD_INFO_SET_WORDS && static_cast<size_t>(item - MDD_INFO_SET_WORDS) < ch.words.size()) {
          v = ch.words[item - MDD_INFO_SET_WORDS];
          return 0;
        }
        break;
      case MDD_INFO_SERIAL_STATE:
        if (ch.device != 0x801) break;
        serial = ch;
        return 0;
    }
    *diag = kDiagItem;
    return QVX_ERR_CHANNEL_SERVICE;
  });
  if (!r && serial) v = BaseSerialState(*serial);
  return v;
}

WORD WINAPI mdd8_get_diagnosis() {
  std::lock_guard lock(Proc().mutex);
  return Proc().diagnosis;
}
