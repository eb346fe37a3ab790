// What the procedures of chk_ain share (see ain_channel.h).
#include "ain_channel.h"

#include <algorithm>
#include <string>

#include "chk/statistics.h"
#include "chk/tolerance.h"
#include "orbw32.h"
#include "win32/sync.h"

namespace ain {
namespace {

// Stores each word low byte first, so 514 (0x0202) gives 02 02 and 100 gives 64 00. Words that no
// longer fit into N bytes are dropped silently, and bytes beyond the last word stay as they were,
// so the caller has to zero the array or pass on only the written length.
template <size_t N>
void PutWords(const WORD* words, size_t count, BYTE (&bytes)[N]) {
  for (size_t i = 0; i < count && 2 * i + 1 < N; ++i) {
    bytes[2 * i] = static_cast<BYTE>(words[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<BYTE>(words[i] >> 8);
  }
}

}  // namespace

// AinSetup hands this table on with a fixed count of 3 and passes position 1 to
// ToleranceAboveZero, so adding or reordering keys means changing it too.
const chk::TstKey kAinKeys[3] = {{"Leak", 0.1}, {"Tolerance", 0.01}, {"ADCDegression", 0.1}};

// At most 32 words of the descriptor are used, and the driver gets only the length in use: a
// 19-word ChannelRecord goes out as 38 bytes. After a failure hCHad is 0, and reporting the code
// is left to the caller.
DWORD AinState::OpenModule(const Descriptor& words) {
  BYTE desc[64] = {};
  const size_t n = std::min<size_t>(words.size(), sizeof desc / 2);
  PutWords(words.data(), n, desc);
  DWORD code = orb_open_channel(moduleDevice, static_cast<DWORD>(2 * n), desc, nullptr, nullptr, &hCHad);
  if (Failed(code)) hCHad = 0;
  return code;
}

// The selector goes into word 7 of an otherwise fixed descriptor. Ten words fill desc exactly,
// which is why it needs no initial value.
DWORD AinState::OpenAdc(WORD selector) {
  const WORD words[10] = {514, 0, 0, 0, 1, 0, 102, selector, 0, 100};
  BYTE desc[20];
  PutWords(words, 10, desc);
  DWORD code = orb_open_channel(adapterDevice, sizeof desc, desc, nullptr, nullptr, &hCHadc);
  if (Failed(code)) hCHadc = 0;
  return code;
}

// Sends both values as one 8-byte block, dac1 first, each low byte first: 5000000 (0x004C4B40)
// becomes 40 4B 4C 00. The block is written the given number of times even when an early write
// succeeds, and only the last result counts.
DWORD AinState::WriteDacs(INT32 dac1, INT32 dac2, int times) {
  BYTE block[8];
  for (int i = 0; i < 4; ++i) {
    block[i] = static_cast<BYTE>(static_cast<DWORD>(dac1) >> (8 * i));
    block[4 + i] = static_cast<BYTE>(static_cast<DWORD>(dac2) >> (8 * i));
  }
  DWORD code = 0;
  for (int i = 0; i < times; ++i) {
    // Set anew for each pass, because the driver receives it by pointer and may change it.
    DWORD length = sizeof block;
    code = orb_write_channel_block(hCHdac, &length, block);
    // Errors of the earlier passes are cleared; that of the last one stays pending for the caller
    // to report.
    if (Failed(code) && i + 1 < times) ClearError();
  }
  return code;
}

// Writes up to 512 relay words as a single block and repeats it as WriteDacs does. An empty list
// still makes the call, with length 0.
DWORD AinState::SwitchRelays(const std::vector<WORD>& relays, int times) {
  BYTE bytes[1024];
  const size_t n = std::min<size_t>(relays.size(), 512);
  PutWords(relays.data(), n, bytes);
  DWORD code = 0;
  for (int i = 0; i < times; ++i) {
    DWORD length = static_cast<DWORD>(2 * n);
    code = orb_write_channel_block(hCHcpsa, &length, bytes);
    if (Failed(code) && i + 1 < times) ClearError();
  }
  return code;
}

// Repeats the read so that only the last value and the last result count; a failure in an earlier
// pass is forgotten.
DWORD AinState::ReadTimes(DWORD handle, INT32* value, int times) {
  DWORD code = 0;
  for (int i = 0; i < times; ++i) {
    code = orb_read_channel_long(handle, value);
    if (Failed(code) && i + 1 < times) ClearError();
  }
  return code;
}

// Appends the relay words for one connection to the list without switching anything, so several
// connections can be collected and then closed together through Switch. Returns how many words
// were added, at most 4.
WORD AinState::Route(const char* a, const char* b, int mode, std::vector<WORD>& relays) {
  chk::MatrixCoord ca, cb;
  chk::NodeToCoord(a, &ca);
  chk::NodeToCoord(b, &cb);
  // Both sides are noted before RouteConnection, which gets the coordinates by pointer. lastIna
  // then takes the coordinate as it stands after routing, and b wins if both ends qualify.
  const bool aIna = ca.side == chk::kNodeIna, bIna = cb.side == chk::kNodeIna;
  WORD route[4];
  const WORD n = chk::RouteConnection(&ca, &cb, route, mode);
  if (aIna) lastIna = ca;
  if (bIna) lastIna = cb;
  relays.insert(relays.end(), route, route + n);
  return n;
}

WORD AinState::Route(int pinA, const char* b, int mode, std::vector<WORD>& relays) {
  return Route(chk::PinName(pinA).c_str(), b, mode, relays);
}

void AinState::Switch(const std::vector<WORD>& relays, int times) {
  const DWORD code = SwitchRelays(relays, times);
  if (Failed(code)) ReportDriverError(code, "orb_write_channel_block(hCHcpsa): %s\n");
}

// Throws away n - 1 readings, clearing their errors, and returns the one after them. With n of 1
// or less nothing is discarded.
INT32 AinState::AdcReading(int n) {
  INT32 ignored = 0;
  for (int i = 1; i < n; ++i)
    if (Failed(orb_read_channel_long(hCHadc, &ignored))) ClearError();
  return ReadAdc();
}

namespace {

// Splits a 32-bit value over two neighbouring words, low half first, so at + 1 must still lie
// inside the record.
void PutRecordWord(Descriptor& d, size_t at, DWORD value) {
  d[at] = static_cast<WORD>(value & 0xFFFF);
  d[at + 1] = static_cast<WORD>(value >> 16);
}

}  // namespace

// Builds the 19-word record that OpenModule sends. The channel number stands in words 2 and 3
// alike, 32-bit fields take two words each, and words not set here stay zero.
Descriptor ChannelRecord(WORD kind, int channel, DWORD flags, DWORD sampleMode, WORD oversampling, DWORD filter,
                         DWORD sensor, WORD access) {
  const WORD c = static_cast<WORD>(channel);
  Descriptor d(19, 0);
  d[0] = 1;
  d[1] = kind;
  d[2] = d[3] = c;
  d[4] = access;
  PutRecordWord(d, kRecordFlagsWord, flags);
  PutRecordWord(d, 8, sampleMode);
  PutRecordWord(d, 10, filter);
  PutRecordWord(d, 12, sensor);
  d[18] = oversampling;
  return d;
}

// Turns raw samples into value and count pairs, with values relative to the first sorted sample.
// The buffer is sorted in place, so its original order is lost. Sorted samples 5, 7, 7 give the
// entries (0, 1) and (2, 2). The loop walks the whole buffer, not just k samples, so places past k
// must hold kUnfilledSample.
std::vector<chk::HistogramEntry> SampleHistogram(std::vector<DWORD>& buffer, int k) {
  chk::SortSamples(buffer.data(), k);
  const int d = chk::CountValueChanges(buffer.data(), k, kUnfilledSample);
  std::vector<chk::HistogramEntry> table(static_cast<size_t>(std::max(d, 0)), chk::HistogramEntry{0, 0});
  const DWORD base = buffer.empty() ? 0 : buffer[0];
  size_t at = 0;
  for (DWORD sample : buffer) {
    if (sample == kUnfilledSample) continue;
    // Equal samples are neighbours after sorting, so a differing value means the next entry. The
    // count test lets a still empty entry take its first sample without moving on.
    if (at < table.size() && table[at].count != 0 && table[at].value != sample - base) ++at;
    if (at < table.size()) {
      table[at].value = sample - base;
      ++table[at].count;
    }
  }
  return table;
}

void JudgeStatistics(AinState& s, const std::vector<chk::HistogramEntry>& table, const char* failure, int channel) {
  const DWORD entries = static_cast<DWORD>(table.size());
  double mean = 0;
  const double sd = chk::AinStatistics(s.params, entries, table.data(), &mean, s.params->flags & chk::kFlagStatistics);
  // Written as a negation so that NaN fails along with zero and negative results. A channel whose
  // samples never vary is therefore a failure too, not a perfect result.
  if (!(sd > 0) || sd > s.adcDegression()) {
    s.Fail(failure, channel);
    chk::AinStatistics(s.params, entries, table.data(), &mean, s.flagsWord() ^ 1);
    s.Print("\n");
  }
}

chk::FrameSetup AinSetup(const char* tstFile, WORD moduleMdd, const char* moduleVersionLine) {
  chk::FrameSetup setup;
  setup.tstFile = tstFile;
  setup.keys = kAinKeys;
  setup.keyCount = 3;
  setup.moduleMdd = moduleMdd;
  setup.moduleVersionLine = moduleVersionLine;
  setup.setTimeout = true;
  setup.groundResistance2 = true;
  setup.readAdcOffset = true;
  setup.acceptTst = chk::ToleranceAboveZero(1, tstFile);
  return setup;
}

// Sets the first DAC with the second at 0, then reads the ADC back. Failures are already reported
// here, so on false the caller only has to stop; *reading is meant for use only after true.
bool MeasureDacPoint(AinState& s, INT32 dac1, int writes, DWORD waitMs, int reads, INT32* reading) {
  DWORD code = s.WriteDacs(dac1, 0, writes);
  if (Failed(code)) {
    s.FailCall(code, "orb_write_channel_block(hCHdac): %s\n");
    return false;
  }
  // The wait must lie between write and read, or the ADC could catch the output before it has
  // settled.
  Sleep(waitMs);
  code = s.ReadTimes(s.hCHadc, reading, reads);
  if (Failed(code)) {
    s.FailCall(code, "orb_read_channel_long(hCHadc): %s\n");
    return false;
  }
  return true;
}

namespace {

// A failure line of the calibration, "(channel)" first where the procedure has it so.
void FailCalibration(AinState& s, DWORD code, bool channelPrefix, int channel, const char* format) {
  if (channelPrefix) s.FailCall(code, ("(%d)" + std::string(format)).c_str(), channel);
  else s.FailCall(code, format);
}

}  // namespace

// Opens the channel in mode 4, gives the driver two reference values, then closes and reopens it
// in mode 0. The descriptor is a copy, so the caller's mode word is untouched. On true hCHad is
// open for measuring; after a failure between the two openings it is still open in mode 4.
bool CalibrateOnDemand(AinState& s, Descriptor desc, int channel, bool channelPrefix,
                       const std::function<bool(int point, INT32* reference)>& reference, size_t modeWord,
                       bool numbered) {
  if (numbered) s.Print("##pc(%d)", channel);
  else s.Print("##pc");
  s.ClearError();
  s.CloseQuietly(&s.hCHad);
  desc[modeWord] = 4;
  DWORD code = s.OpenModule(desc);
  if (Failed(code)) {
    FailCalibration(s, code, channelPrefix, channel, "orb_open_channel(hCHad): %s\n");
    return false;
  }
  const char* const refused[2] = {"orb_channel_control(hCHad, CTRL_CALIB_REFVAL1): %s\n",
                                  "orb_channel_control(hCHad, CTRL_CALIB_REFVAL2): %s\n"};
  for (int point = 0; point < 2; ++point) {
    INT32 value = 0;
    // The callback applies the reference for this point and supplies its value. Its false ends the
    // calibration without a message from here, so it has to report its own failures.
    if (!reference(point, &value)) return false;
    code = orb_channel_control(s.hCHad, static_cast<DWORD>(101 + point), 4, &value);
    if (Failed(code)) {
      FailCalibration(s, code, channelPrefix, channel, refused[point]);
      return false;
    }
  }
  // Reopened corrected, the channel reads through its new calibration.
  s.ClearError();
  s.CloseQuietly(&s.hCHad);
  desc[modeWord] = 0;
  code = s.OpenModule(desc);
  if (Failed(code)) {
    s.FailCall(code, "orb_open_channel(hCHad): %s\n");
    return false;
  }
  return true;
}

// Runs three sections on one ADC opening and one DAC setting, so nothing in between may close or
// change them. Ground pins must carry at least ten times the leak current, input pins at most the
// leak current itself: with a leak of 0.1 mA, the limits are 1.0 mA and 0.1 mA.
void PinTests(AinState& s, const PinPlan& plan) {
  using chk::PinName;
  s.OpenAdapterAdc(9, 100);
  s.SetAdapterDacs(5000000, 0);

  s.BeginSection("testing connection of GND pins (at 5V)...");
  for (int pin : plan.groundPins) {
    if (!plan.abortAfterGroundReading) s.CheckAbortRequest();
    // A reference of 0 means no partner pin, and the measurement then runs without a connection to
    // RGND.
    const int reference = plan.groundReference ? plan.groundReference(pin) : 0;
    const INT32 reading = reference ? s.MeasureConnection({{PinName(pin), "DAC1"}, {PinName(reference), "RGND"}})
                                    : s.MeasureConnection({{PinName(pin), "DAC1"}});
    if (plan.abortAfterGroundReading) s.CheckAbortRequest();
    if (s.Milliamps(reading, true) < 10 * s.leak()) s.Fail("A%d does not seem to have connection to GND\n", pin);
  }
  s.EndSection();

  s.BeginSection("testing insulation between input pins (at 5V)...");
  for (int a : plan.inputPins) {
    for (int b : plan.inputPins) {
      // Ends the row for pin a, not just this pair. Without rowEnds each pair is measured in both
      // directions.
      if (plan.rowEnds && plan.rowEnds(a, b)) break;
      if (b == a) continue;
      s.CheckAbortRequest();
      double i1 = s.Milliamps(s.MeasureConnection({{PinName(a), "DAC1"}, {PinName(b), "DAC2"}}), true);
      // Current leaving pin a may also flow to somewhere other than b, so this is only a quick way
      // out. With a leak of 0.1 mA, 0.5 mA out of a but 0.02 mA into b is not reported for this
      // pair.
      if (i1 <= s.leak()) continue;
      // What flows into the other pin.
      double i2 = s.SecondDacMilliamps();
      if (i2 > s.leak()) s.Fail("detected current flow between A%d and A%d of %0.2f mA\n", a, b, i2);
    }
  }
  s.EndSection();

  s.BeginSection("testing insulation of input pins against GND (at 5V)...");
  for (int pin : plan.inputPins) {
    s.CheckAbortRequest();
    const INT32 reading = plan.groundPartner
                              ? s.MeasureConnection({{PinName(pin), "DAC1"}, {PinName(plan.groundPartner), "RGND"}})
                              : s.MeasureConnection({{PinName(pin), "DAC1"}});
    double current = s.Milliamps(reading, true);
    if (current > s.leak()) s.Fail("A%d seems to have connection to GND (current flow %0.2f mA)\n", pin, current);
  }
  s.EndSection();
  s.CloseAdc();
}

namespace {

// One raw sample's 16-bit code.
DWORD ReadCode(DWORD handle, bool signedSample, WORD* code) {
  // Shifts signed samples so that their order survives as an unsigned code: -32768 becomes 0, 0
  // becomes 32768 and 32767 becomes 65535.
  if (signedSample) {
    INT16 sample = 0;
    DWORD result = orb_read_channel_short(handle, &sample);
    *code = static_cast<WORD>(sample + 0x8000);
    return result;
  }
  return orb_read_channel_ushort(handle, code);
}

}  // namespace

// Takes plan.samples readings per channel with both DACs at 0, counts them by code and lets
// JudgeStatistics decide on the spread. Relay and DAC failures are reported and the channel is
// still measured, while a failed opening ends the whole procedure by exception.
void NoiseStatistics(AinState& s, const NoisePlan& plan) {
  const bool print = (s.params->flags & chk::kFlagStatistics) != 0;
  s.BeginSection("AIN statistics");
  s.Print(print ? ":\n" : "...");
  // One counter for every 16-bit code, so a sample can index it without a range check. It is
  // reused, hence the clearing at the start of each channel.
  std::vector<WORD> counts(65536);
  std::vector<chk::HistogramEntry> table;
  for (int channel = 0; channel < plan.channels; ++channel) {
    std::fill(counts.begin(), counts.end(), 0);
    s.CheckAbortRequest();
    DWORD code = s.SwitchRelays(plan.relays(channel), 1);
    if (Failed(code)) s.FailCall(code, "orb_write_channel_block(hCHcpsa): %s\n");
    code = s.WriteDacs(0, 0, 1);
    if (Failed(code)) s.FailCall(code, "orb_write_channel_block(hCHdac): %s\n");
    code = s.OpenModule(plan.descriptor(channel));
    if (Failed(code)) {
      s.ReportDriverError(code, "orb_open_channel(hCHad): %s\n");
      throw chk::ProcedureEnded{chk::kResultDriverCall};
    }
    Sleep(plan.waitMs);
    WORD sample = 0;
    if (Failed(ReadCode(s.hCHad, plan.signedSamples, &sample))) s.ClearError();  // the first is read twice
    for (int i = 0; i < plan.samples; ++i) {
      code = ReadCode(s.hCHad, plan.signedSamples, &sample);
      // A failed read ends sampling for this channel only; the samples gathered so far are still
      // judged.
      if (Failed(code)) {
        s.FailCall(code, "orb_read_channel_long(hCHad): %s\n");
        break;
      }
      ++counts[sample];
    }
    // Entries hold the codes themselves, in rising order, not offsets as in SampleHistogram. A
    // standard deviation is the same either way.
    table.clear();
    for (DWORD c = 0; c < counts.size(); ++c)
      if (counts[c]) table.push_back({c, counts[c]});
    if (print) s.Print("Channel %d:\n", channel);
    JudgeStatistics(s, table, plan.failure, channel);
    // Must happen before the next pass, since OpenModule overwrites hCHad and the old handle would
    // be lost.
    s.CloseQuietly(&s.hCHad);
  }
  s.EndSection();
}

}  // namespace ain
