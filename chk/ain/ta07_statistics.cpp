// The T-A07's input statistics: with a fixed input applied, a series of raw samples of each
// channel, whose spread (the kit's statistics of their histogram) must stay within
// ADCDegression.
#include <algorithm>
#include <vector>

#include "chk/statistics.h"
#include "orbw32.h"
#include "ta07.h"

namespace ain::ta07 {

namespace {

constexpr DWORD kRawData = 2;

// The relays that bring the input to the channel, and DAC1's value; DAC2 is set to 0 for every
// variant.
struct Input {
  std::vector<WORD> relays;
  INT32 dac1;
};

// The variant's input for channel c.
Input InputOf(Ta07State& s, int c) {
  using chk::PinName;
  // For variant 1, c runs up to 2 * kChannels - 1, so the modulo lets both halves share the pin
  // records: the lower half drives in2, the upper half in1.
  const ChannelPins p = s.Pins(c % kChannels);
  switch (s.variant) {
    case 0: return {TA07RelaySet('A', c), 1000000};
    case 6: return {TA07RelaySet('A', c), 100000};
    case 2:
    case 7: return {TA07RelaySet('C', c), 0};
    case 1: return {s.RouteSet({{PinName(c < kChannels ? p.in2 : p.in1), "DAC1"}, {PinName(p.gnd), "DAC2"}}), 1000000};
    case 3: return {s.RouteSet({{PinName(p.in1), "DAC1"}, {PinName(p.gnd), "DAC2"}}), 1000000};
    case 4: return {s.RouteSet({{PinName(p.in1), "DAC1"}, {"DAC2", PinName(p.gnd)}}), 1000000};
    default: return {s.RouteSet({{PinName(p.in1), "DAC1"}, {PinName(p.in2), "DAC2"}}), 1000000};  // 5
  }
}

}  // namespace

void InputStatistics(Ta07State& s) {
  s.BeginSection("AIN statistics...");
  const WORD v = s.variant;
  const size_t n = v == 1 ? 500 : v == 0 || v == 2 ? 1000 : 3000;
  // A larger shift drops more low bits, so the same noise covers fewer codes: a raw 0x600 becomes
  // 3 with 9, but 1 with 10.
  const int shift = v == 3 || v == 6 ? 10 : 9;
  const DWORD mode = v == 0 || v == 1 || v == 2 || v == 7 ? 8 : 4;
  const DWORD waitMs = v >= 3 ? 1 : 11;
  const int channels = v == 1 ? 2 * kChannels : kChannels;
  std::vector<DWORD> buffer(n);
  for (int c = 0; c < channels; ++c) {
    s.Print("##p%d", c);
    s.CheckAbortRequest();
    const Input input = InputOf(s, c);
    s.Switch(input.relays, 3);
    s.SetAdapterDacs(input.dac1, 0);
    if (v == 3) Sleep(1000);
    const DWORD opened = s.OpenModule(ChannelRecord(kKindAnalog, c, kRawData, mode, 1));
    if (Failed(opened)) s.ReportDriverError(opened, "orb_open_channel(hCHad): %s\n");
    Sleep(500);
    // One buffer serves all channels, so the last channel's samples are wiped before a series that
    // may stop early.
    std::fill(buffer.begin(), buffer.end(), kUnfilledSample);
    s.ClearError();
    DWORD raw = 0;
    // Six readings are dropped unjudged, their errors cleared, before sampling starts.
    for (int i = 0; i < 6; ++i) {
      orb_read_channel_ulong(s.hCHad, &raw);
      s.ClearError();
      Sleep(15);
    }
    int k = 0;
    while (static_cast<size_t>(k) < n) {
      s.CheckAbortRequest();
      const DWORD code = NotReadyWait(s, [&] { return orb_read_channel_ulong(s.hCHad, &raw); }, waitMs);
      if (Failed(code)) {
        s.ClearError();
        break;  // the samples taken are judged
      }
      // Only the low 24 bits count. k grows after the store, so it is also the number of samples
      // taken.
      buffer[static_cast<size_t>(k++)] = (raw & 0xFFFFFF) >> shift;
    }
    s.Switch({});
    s.SetAdapterDacs(0, 0);
    // Passing k rather than n keeps unfilled entries out of the judgement; a silent channel
    // arrives with k = 0.
    JudgeStatistics(s, SampleHistogram(buffer, k), "ch %d out of tolerance\n", c);
    s.CloseQuietly(&s.hCHad);
  }
  s.StopMeasuring();
  s.EndSection();
}

}  // namespace ain::ta07
