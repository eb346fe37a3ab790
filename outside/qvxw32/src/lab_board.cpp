// QVXW32: the lab board QVX-2's own I/O behind its base driver's channels.
//
// DIN (0x101) reads the levels applied at DIN-0 to DIN-15; DOUT (0x102) keeps the bits
// written, which the board's output lines drive only while CONTROL 0 (0x401) is 1. Analog
// inputs convert the signal at AIN-n (single-ended, 0x201) or AIN-k against AIN-k+8
// (differential pair k, 0x202) by the set's RANGE word: 4096 counts per full scale
// unipolar, 2048 per half scale bipolar, clamped to the span. The two analog outputs (0x203)
// hold the code written and drive it by their RANGE into volts or milliamperes. Channels
// opened uncorrected (FLAGS bit 2) carry the converter's error; corrected ones are exact,
// as the board's factory correction makes them. The variants' converters: the QVX-2a has
// differential inputs at -5 ... 5 V and its outputs at -5 ... 5 V alone, the QVX-2d every
// input and output at -10 ... 10 V alone.
#include <algorithm>
#include <cmath>

#include "driver.h"
#include "lab_board.h"

using namespace bench;

namespace qvxw32 {

namespace {

constexpr uint16_t kBaseProgram = 0x4FF;  // the base driver at the lab board's QV2 task
constexpr uint16_t kDiagRange = 0x010C;   // a wrong parameter at RANGE (byte 12)
constexpr uint16_t kDiagLast = 0x0104;    // a wrong parameter at INDEXLAST (byte 4)
constexpr uint8_t kQvx2a = 1, kQvx2d = 2;

struct LabRange {
  uint16_t code;
  double fullScale;  // volts, or mA at 129
  int counts;        // codes per full scale
  int low, high;     // span of codes
};
const LabRange kRanges[] = {
    {34, 0.625, 4096, 0, 4095},    {35, 1.25, 4096, 0, 4095},     {36, 2.5, 4096, 0, 4095},
    {37, 5.0, 4096, 0, 4095},      {38, 10.0, 4096, 0, 4095},     {66, 0.625, 4096, -4095, 0},
    {67, 1.25, 4096, -4095, 0},    {68, 2.5, 4096, -4095, 0},     {69, 5.0, 4096, -4095, 0},
    {70, 10.0, 4096, -4095, 0},    {97, 0.3125, 2048, -2048, 2047}, {98, 0.625, 2048, -2048, 2047},
    {99, 1.25, 2048, -2048, 2047}, {100, 2.5, 2048, -2048, 2047}, {101, 5.0, 2048, -2048, 2047},
    {102, 10.0, 2048, -2048, 2047}, {129, 20.0, 4096, 0, 4095},
};
const LabRange* FindRange(uint16_t code) {
  for (const auto& r : kRanges)
    if (r.code == code) return &r;
  return nullptr;
}

uint16_t RangeOf(const Channel& ch) { return ch.words.size() > 6 ? ch.words[6] : 0; }
bool Uncorrected(const Channel& ch) { return (ch.flags & 4) != 0; }

bool IsLabTask(const Board& bd, uint16_t task) {
  const Task* t = FindTask(bd, task);
  return bd.family == bench::Family::Qvx && bd.type == 2 && t && t->program == kBaseProgram;
}

bool LabDevice(uint16_t device) {
  return device == 0x101 || device == 0x102 || device == 0x201 || device == 0x202 || device == 0x203 ||
         device == 0x401;
}

// Whether the board's converters take the range for this kind of channel.
bool VariantTakes(uint8_t variant, uint16_t device, uint16_t range) {
  if (device == 0x203) {
    if (range != 37 && range != 38 && range != 101 && range != 102 && range != 129) return false;
    if (variant == kQvx2a) return range == 101;
    if (variant == kQvx2d) return range == 102;
    return true;
  }
  const LabRange* r = FindRange(range);
  if (!r || range == 129) return false;
  if (variant == kQvx2a) return device == 0x202 && range == 101;
  if (variant == kQvx2d) return range == 102;
  return true;
}

// The copy of a lab-board channel of this process, with the board it is on.
std::optional<Channel> LabChannel(DWORD handle) {
  std::lock_guard lock(Proc().mutex);
  auto it = Proc().channels.find(handle);
  if (it == Proc().channels.end() || !LabDevice(it->second.device)) return std::nullopt;
  return it->second;
}

uint32_t Bits(uint32_t value, uint16_t first, uint16_t last) {
  const uint32_t width = last - first + 1u;
  return (value >> first) & (width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1u);
}

}  // namespace

bool IsLabBoardChannel(const Board& bd, uint16_t task, uint16_t device) {
  return IsLabTask(bd, task) && LabDevice(device);
}

Code DescribeLabChannel(const Board& bd, uint16_t task, const Channel& ch, uint16_t* diag) {
  if (!IsLabBoardChannel(bd, task, ch.device)) return 0;
  const uint16_t lastIndex = ch.device == 0x101 ? 15 : ch.device == 0x102 ? 7 : ch.device == 0x201 ? 15
                           : ch.device == 0x202 ? 7 : ch.device == 0x203 ? 1 : 0xFFFF;
  if (ch.last > lastIndex) {
    *diag = kDiagLast;
    return QVX_ERR_MDD_SERVICE;
  }
  if ((ch.device == 0x201 || ch.device == 0x202 || ch.device == 0x203) &&
      !VariantTakes(bd.qvx.cardKind, ch.device, RangeOf(ch))) {
    *diag = kDiagRange;
    return QVX_ERR_MDD_SERVICE;
  }
  return 0;
}

std::optional<std::vector<int32_t>> LabInputCounts(const Board& bd, const Channel& ch) {
  if (!IsLabTask(bd, ch.task) || (ch.device != 0x201 && ch.device != 0x202)) return std::nullopt;
  const LabRange* r = FindRange(RangeOf(ch));
  const QvxLabIo& lab = bd.qvx.lab;
  auto signal = [&](uint32_t input) {
    auto it = lab.signals.find(static_cast<uint16_t>(input));
    return it == lab.signals.end() ? 0.0 : it->second * 1e-6;
  };
  std::vector<int32_t> out;
  for (uint32_t n = ch.first; n <= ch.last; ++n) {
    const double volts = ch.device == 0x202 ? signal(n) - signal(n + 8) : signal(n);
    double counts = r ? volts * r->counts / r->fullScale : 0;
    if (Uncorrected(ch)) counts = counts * (1.0 + lab.gainError) + lab.offsetError;
    out.push_back(r ? static_cast<int32_t>(std::clamp<int64_t>(std::llround(counts), r->low, r->high)) : 0);
  }
  return out;
}

std::optional<uint32_t> LabChannelRead(DWORD handle) {
  std::optional<Channel> ch = LabChannel(handle);
  Bench* b = Bench::Current();
  if (!ch || !b || ch->device == 0x201 || ch->device == 0x202) return std::nullopt;
  return b->View(ch->board, [&](const Board* bd) -> std::optional<uint32_t> {
    if (!bd || !IsLabTask(*bd, ch->task)) return std::nullopt;
    const QvxLabIo& lab = bd->qvx.lab;
    switch (ch->device) {
      case 0x101: return Bits(lab.digitalIn, ch->first, ch->last);
      case 0x102: return Bits(lab.doutWritten, ch->first, ch->last);
      case 0x203: {
        auto it = lab.held.find(ch->first);
        return static_cast<uint32_t>(it == lab.held.end() ? 0 : it->second);
      }
      default: return ch->first == 0 ? std::optional<uint32_t>(lab.control) : std::nullopt;  // CONTROL 0
    }
  });
}

void LabChannelWrite(DWORD handle, uint32_t value) {
  std::optional<Channel> ch = LabChannel(handle);
  Bench* b = Bench::Current();
  if (!ch || !b) return;
  b->Change(ch->board, [&](Board& bd) -> Code {
    if (!IsLabTask(bd, ch->task)) return 1;
    QvxLabIo& lab = bd.qvx.lab;
    switch (ch->device) {
      case 0x102:
        for (uint16_t n = ch->first; n <= ch->last; ++n) {
          const uint8_t bit = static_cast<uint8_t>(1u << n);
          lab.doutWritten = static_cast<uint8_t>((value >> (n - ch->first)) & 1u ? lab.doutWritten | bit : lab.doutWritten & ~bit);
        }
        return 0;
      case 0x401:
        if (ch->first != 0) return 1;
        lab.control = static_cast<uint8_t>(value & 1u);
        return 0;
      case 0x203: {
        const auto code = static_cast<int16_t>(value);
        const LabRange* r = FindRange(RangeOf(*ch));
        double dac = code;
        if (Uncorrected(*ch)) dac = dac * (1.0 + lab.gainError) + lab.offsetError;
        lab.held[ch->first] = code;
        lab.outputs[ch->first] = r ? static_cast<int32_t>(std::llround(dac * r->fullScale / r->counts * 1e6)) : 0;
        return 0;
      }
      default: return 1;
    }
  });
}

}  // namespace qvxw32
