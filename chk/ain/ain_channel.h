// What the procedures of chk_ain share: their tolerance keys and set-up, the module's input
// channel (opened, calibrated on demand, reopened corrected), the adapter's DACs and ADC as
// the sweeps use them, the pin tests and the noise statistics of the inputs.
#pragma once

#include <functional>
#include <vector>

#include "chk/procedure.h"
#include "chk/statistics.h"

namespace ain {

inline bool Failed(DWORD code) { return (code & 0xFFFF) != 0; }

// The words of a descriptor of the module's driver; word 3 is the mode (0 corrected, 4
// uncorrected while calibrating, 6 raw samples).
using Descriptor = std::vector<WORD>;

struct AinState : chk::ProcedureState {
  explicit AinState(TestParams* p) : ProcedureState(p) { AddModuleChannel(&hCHad); }
  DWORD hCHad = 0;

  // The limits of the tolerance file (kAinKeys).
  double leak() const { return tst[0]; }           // milliamperes
  double tolerance() const { return tst[1]; }      // a fraction of the full scale
  double adcDegression() const { return tst[2]; }  // codes
  // `flags` read as one word with the reserved byte after it.
  WORD flagsWord() const { return static_cast<WORD>(params->flags | params->reserved3 << 8); }

  DWORD OpenModule(const Descriptor& words);
  DWORD OpenAdc(WORD selector);  // hCHadc on a selector, averaging word 100
  // A write or a reading repeated `times` times; only the last one's result counts.
  DWORD WriteDacs(INT32 dac1, INT32 dac2, int times);
  DWORD SwitchRelays(const std::vector<WORD>& relays, int times);
  DWORD ReadTimes(DWORD handle, INT32* value, int times);

  // One connection of a set (begun with chk::ResetMatrix) added to `relays`: the number of
  // relays found, 0 when no route is left. Where INA was routed is kept (lastIna).
  WORD Route(const char* a, const char* b, int mode, std::vector<WORD>& relays);
  WORD Route(int pinA, const char* b, int mode, std::vector<WORD>& relays);
  // The relay list written `times` times; a failure of the last write is reported.
  void Switch(const std::vector<WORD>& relays, int times = 1);
  // The end of a measurement: the adapter's ADC and the module's channel closed, the DACs
  // at 0 V, every relay open.
  void StopMeasuring() {
    CloseAdc();
    CloseQuietly(&hCHad);
    SetAdapterDacs(0, 0);
    Switch({});
  }
  // `n` reads of hCHadc, the last one counting; its failure is reported and the value
  // read last kept.
  INT32 AdcReading(int n);

  // A failed driver call inside a section: a failure of the section, one error.
  template <class... A>
  void FailCall(DWORD code, const char* format, A... args) {
    if (!TestFailed) Print("FAILED\n");
    ReportDriverError(code, format, args...);
    CountError();
  }
};

// The 38-byte channel record of the T-A06's and T-A07's drivers, as u16 words: kind, first
// and last channel, access mode, flags (bit 2 uncorrected), sample mode, filter frequency,
// sensor, oversampling; the rest 0.
Descriptor ChannelRecord(WORD kind, int channel, DWORD flags, DWORD sampleMode, WORD oversampling, DWORD filter = 0,
                         DWORD sensor = 0, WORD access = 2);
constexpr size_t kRecordFlagsWord = 6;  // the flags' low word in that record

// The histogram of a buffer of raw samples (k taken and sorted in place, the rest the
// marker 0xDEADBEEF): one entry per value, each less the smallest one.
constexpr DWORD kUnfilledSample = 0xDEADBEEF;
std::vector<chk::HistogramEntry> SampleHistogram(std::vector<DWORD>& buffer, int k);

// The judgement of a channel's statistics: its deviation computed (printed where `flags`
// asks); one not above 0 or above ADCDegression prints `failure` with the channel, then
// the statistics once more with the print switch the other way round.
void JudgeStatistics(AinState& s, const std::vector<chk::HistogramEntry>& table, const char* failure, int channel);

// The keys of every chk_ain tolerance file: Leak (0.1 mA), Tolerance (0.01), ADCDegression
// (0.1 codes).
extern const chk::TstKey kAinKeys[3];

// The frame's set-up of a chk_ain procedure. A "Tolerance" not above 0 is refused before
// any driver is loaded: 0 would make every sweep stand on its first point for ever, a
// negative one fail every channel of a sound module.
chk::FrameSetup AinSetup(const char* tstFile, WORD moduleMdd, const char* moduleVersionLine);

// Sets DAC1 (DAC2 0) `writes` times, waits, reads hCHadc `reads` times: the adapter's
// measure of the point. False when a call failed (reported, one error).
bool MeasureDacPoint(AinState& s, INT32 dac1, int writes, DWORD waitMs, int reads, INT32* reading);

// Calibration of a module channel that refused to open corrected: "##pc" ("##pc(channel)"
// where `numbered`), the channel reopened uncorrected (word `modeWord` of the descriptor 4),
// the two reference values `reference` measures (its point 0 and 1) passed with controls
// 101 and 102, then the channel reopened corrected (that word 0). With `channelPrefix` the
// open's and the controls' failure lines start with "(channel)". False when a call failed
// (reported, one error); hCHad may then be open uncorrected.
bool CalibrateOnDemand(AinState& s, Descriptor desc, int channel, bool channelPrefix,
                       const std::function<bool(int point, INT32* reference)>& reference, size_t modeWord = 3,
                       bool numbered = false);

// The three pin sections: each ground pin on DAC1 (with its reference pin on RGND where
// one is given) must draw at least 10 x Leak; each ordered pair of input pins, one on DAC1
// and one on DAC2, and each input pin on DAC1 (with `groundPartner` on RGND where given)
// must draw no more than Leak. DAC1 stands at 5 V, DAC2 at 0 V.
struct PinPlan {
  std::vector<int> groundPins;
  std::function<int(int pin)> groundReference;  // 0: none
  bool abortAfterGroundReading = false;         // the abort check after each ground reading
  std::vector<int> inputPins;
  std::function<bool(int a, int b)> rowEnds;    // the pairs (a, b ...) end at b (null: never)
  int groundPartner = 0;
};
void PinTests(AinState& s, const PinPlan& plan);

// The noise statistics of the inputs: per channel the routes of `relays`, DACs at 0, the
// channel opened with `descriptor`, a wait, then `samples` raw samples (the first one read
// twice), each counted by its 16-bit code; the table is judged as the kit's statistics do
// and a deviation not above 0 or above ADCDegression prints `failure` with the channel.
struct NoisePlan {
  int channels;
  std::function<std::vector<WORD>(int channel)> relays;
  std::function<Descriptor(int channel)> descriptor;
  DWORD waitMs;
  int samples;
  bool signedSamples;  // 16-bit signed samples, code = sample + 0x8000; else unsigned codes
  const char* failure;
};
void NoiseStatistics(AinState& s, const NoisePlan& plan);

}  // namespace ain
