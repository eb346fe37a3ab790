// The T-A06's input statistics: up to 3000 raw samples of each shorted input, turned into
// offset codes and shifted by the variant's resolution, whose spread must stay within
// ADCDegression. The slow form (variants /S, /T, /R, /F) waits 125 ms a sample.
#include <algorithm>
#include <vector>

#include "orbw32.h"
#include "ta06.h"
#include "win32/sync.h"

namespace ain::ta06 {

namespace {

constexpr int kSamples = 3000;
constexpr DWORD kRawData = 2;

bool SlowForm(WORD variant) { return variant == 0 || variant == 1 || variant == 2 || variant == 7; }

int ShiftOf(WORD variant) {
  switch (variant) {
    case 0:
    case 2:
    case 3:
    case 7: return 4;
    case 4:
    case 5: return 5;
    default: return 8;  // 1, 6, 8, 9
  }
}

}  // namespace

void InputStatistics(Ta06State& s) {
  s.BeginSection("AIN statistics...");
  const bool slow = SlowForm(s.variant);
  const int shift = ShiftOf(s.variant);
  std::vector<DWORD> buffer(kSamples);
  for (int c = 0; c < kChannels; ++c) {
    s.CheckAbortRequest();
    std::fill(buffer.begin(), buffer.end(), kUnfilledSample);
    s.SetAdapterDacs(0, 0);
    s.Connect(s.ShortedInput(c));
    const DWORD opened = s.OpenModule(ChannelRecord(kKindDifferential, c, kRawData, slow ? 4 : 8, 1, kNoFilter));
    if (Failed(opened)) {
      s.ReportDriverError(opened, "orb_open_channel(hCHad): %s\n");
      continue;
    }
    int n = 0;
    while (n < kSamples) {
      s.CheckAbortRequest();
      DWORD raw = 0;
      if (Failed(orb_read_channel_ulong(s.hCHad, &raw))) {
        s.ClearError();
        break;  // the samples taken are judged
      }
      buffer[static_cast<size_t>(n++)] = raw;
    }
    for (int i = 0; i < n; ++i) {
      DWORD& sample = buffer[static_cast<size_t>(i)];
      if (slow) {
        sample &= 0x0FFFFFF0;
        Sleep(125);
      } else {
        sample = sample >= 0x800000 ? sample - 0x800000 : sample + 0x800000;
      }
      sample >>= shift;
    }
    JudgeStatistics(s, SampleHistogram(buffer, n), "ch %d out of tolerance\n", c);
    s.CloseQuietly(&s.hCHad);
  }
  s.SetAdapterDacs(0, 0);
  s.CloseQuietly(&s.hCHad);
  s.EndSection();
}

}  // namespace ain::ta06
