// The adapter self-test, the duplicate scan and the EEPROM dump (see chk/selftest.h).
#include "chk/selftest.h"

#include <cstring>
#include <vector>

#include "chk/matrix.h"
#include "chk/report.h"
#include "chk/statistics.h"
#include "orbw32.h"
#include "win32/clock.h"

namespace chk {
namespace {

// Checks the adapter before a procedure relies on it: supplies, DAC voltages and DAC output
// currents are measured and judged against windows, with optional ADC statistics and a final
// EEPROM dump. SelfTest::Run takes the steps in a fixed order, because the calibration feeds the
// current calculations and the zero reference is subtracted from the voltages. The steps share one
// ADC handle and one result code. A step's false return stops the run, while a failed window lets
// it go on. Driver codes count as failed when their low 16 bits are not zero.
bool Failed(DWORD code) { return (code & 0xFFFF) != 0; }
WORD Get16(const BYTE* b, size_t at) { return static_cast<WORD>(b[at] | (b[at + 1] << 8)); }
INT32 Get32(const BYTE* b, size_t at) {
  // Assembled unsigned and converted last, so that gains and offsets with the top bit set come out
  // negative.
  return static_cast<INT32>(static_cast<DWORD>(b[at]) | static_cast<DWORD>(b[at + 1]) << 8 |
                            static_cast<DWORD>(b[at + 2]) << 16 | static_cast<DWORD>(b[at + 3]) << 24);
}
bool AbortRequested(TestParams* p) { return ReadTestStatus(p) == kStatusAbortRequested; }

constexpr WORD kTypeSupply35 = 58;  // its 5 V supply may be as low as 3.5 V
// Even if each sample hits the same code, 3000 fits its WORD counter.
constexpr int kStatisticsSamples = 3000;
constexpr size_t kCodes = 65536;

// One window check of the tails that line up in a fixed column.
struct Window {
  // The tails differ in dots to make up for the shorter word: five dots with OK and one dot with
  // FAILED are both seven characters.
  const char* okTail;
  const char* failTail;
};

// One run of the self-test. A handle of 0 means no channel, which lets CloseAll run after a failed
// open or a second time.
class SelfTest {
 public:
  SelfTest(DWORD device, TestParams* p) : device_(device), p_(p) {}

  DWORD Run();

 private:
  // A failed driver call: its text, the error cleared, code 6.
  void Report(const char* format, DWORD code) {
    // Only records the failure; the calling step decides whether the run goes on.
    ReportDriverFailure(p_, format, code);
    code_ = kResultDriverCall;
  }
  bool Open(const AdapterChannelDesc& desc, DWORD* handle) {
    *handle = 0;
    // Neither reports nor clears the error; that is left to the caller, as with the optional
    // watchdog.
    return !Failed(orb_open_channel(device_, sizeof desc, desc.words, nullptr, nullptr, handle));
  }
  // hCHadc at a selector (the channel of the previous measurement is closed first).
  bool OpenAdc(WORD selector, const char* failFormat, bool report = true) {
    CloseQuietly(&adc_);
    AdapterChannelDesc desc = AdapterAdcChannel(selector);
    DWORD code = orb_open_channel(device_, sizeof desc, desc.words, nullptr, nullptr, &adc_);
    if (!Failed(code)) return true;
    // Whatever the failed open left in the handle must not reach CloseQuietly, which closes
    // anything other than 0.
    adc_ = 0;
    if (report) Report(failFormat, code);
    return false;
  }
  void CloseQuietly(DWORD* handle) {
    if (!*handle) return;
    if (Failed(orb_close_channel(handle))) orb_clear_error();
    *handle = 0;
  }
  void CloseAll() {
    CloseQuietly(&adc_);
    CloseQuietly(&relays_);
    CloseQuietly(&dac_);
    CloseQuietly(&watchdog_);
  }
  // An abort point: the channels closed, the message, status 2.
  bool Aborted() {
    // Answers true once per request: the status then becomes kStatusAborted, so a further call
    // returns false. Callers therefore have to leave at the first true.
    if (!AbortRequested(p_)) return false;
    CloseAll();
    Print(p_, "Test aborted on user request!\n");
    WriteTestStatus(p_, kStatusAborted);
    return true;
  }
  bool ReadAdc(INT32* value) {
    DWORD code = orb_read_channel_long(adc_, value);
    if (!Failed(code)) return true;
    Report("orb_read_channel_long(hCHadc): %s\n", code);
    return false;
  }
  bool SetDacs(INT32 dac1, INT32 dac2) {
    // Both outputs are written at each call, so driving one DAC also sets the other to the value
    // given.
    INT32 values[2] = {dac1, dac2};
    DWORD size = sizeof values;
    DWORD code = orb_write_channel_block(dac_, &size, values);
    if (!Failed(code)) return true;
    Report("orb_write_channel_block(hCHdac): %s\n", code);
    return false;
  }
  bool WriteRelays(const WORD* list, DWORD count) {
    // The driver takes bytes, count is in relays. A count of 0 with a null list is used to open
    // every relay.
    DWORD size = count * 2;
    DWORD code = orb_write_channel_block(relays_, &size, list);
    if (!Failed(code)) return true;
    Report("orb_write_channel_block(hCHcpsa): %s\n", code);
    return false;
  }
  void Judge(bool ok, const Window& w, DWORD failCode) {
    Print(p_, "%s", ok ? w.okTail : w.failTail);
    // A pass does not reset code_, so an earlier failure survives later good checks; among several
    // failures the last one stays.
    if (!ok) code_ = failCode;
  }

  void ReadCalibration();
  bool ZeroReference();
  bool SupplyCurrents();
  bool SupplyVoltage(WORD selector, const char* label, double low, double high, const Window& w);
  bool DacVoltages();
  bool DacCurrent(int dac, WORD relay);
  bool Statistics();

  DWORD device_;
  TestParams* p_;
  DWORD code_ = kResultPassed;
  DWORD adc_ = 0, relays_ = 0, dac_ = 0, watchdog_ = 0;
  WORD letter_ = 0;
  AdapterCalibration cal_;
  INT32 zero_ = 0;
};

void SelfTest::ReadCalibration() {
  DWORD handle = 0;
  DWORD code = orb_open_channel(device_, sizeof kAdapterCalibrationChannel, kAdapterCalibrationChannel.words, nullptr,
                                nullptr, &handle);
  if (Failed(code)) {
    // A failed open marks the run as failed through Report. A block that cannot be read only
    // prints the warning below and falls back to the default calibration, leaving code_ alone.
    Report("orb_open_channel(TX01_CTRL_EEPROM_DATA): %s\n", code);
    handle = 0;
  }
  BYTE block[80] = {};
  DWORD size = sizeof block;
  DWORD failure = orb_read_channel_block(handle, &size, block);
  DWORD closed = handle ? orb_close_channel(&handle) : 0;
  // The read failure takes precedence; the closing code counts only if the read succeeded.
  if (!Failed(failure)) failure = closed;
  if (Failed(failure)) {
    Print(p_, "**Could not read calibration data from EEPROM! (%x)\n", static_cast<unsigned>(failure & 0xFFFF));
    Print(p_, "**Using default values\n");
    orb_clear_error();
    cal_ = AdapterCalibration{};
    return;
  }
  // Three gains lie at bytes 0, 4 and 8, the two sense resistances at 12 and 16, and three offsets
  // at 20, 24 and 28.
  for (int i = 0; i < 3; ++i) {
    cal_.gain[i] = Get32(block, static_cast<size_t>(4 * i));
    cal_.offset[i] = Get32(block, static_cast<size_t>(20 + 4 * i));
  }
  cal_.senseMicroOhm[0] = static_cast<DWORD>(Get32(block, 12));
  cal_.senseMicroOhm[1] = static_cast<DWORD>(Get32(block, 16));
}

bool SelfTest::ZeroReference() {
  if (!OpenAdc(kSelAgnd, "orb_open_channel(hCHadc[TX01_AIN_AGND_AGND]): %s\n")) return false;
  INT32 value = 0;
  DWORD code = 0;
  // Only the third reading and its code count; the first two are dropped. It becomes zero_, which
  // the later voltage and current checks subtract from their raw readings.
  for (int i = 0; i < 3; ++i) code = orb_read_channel_long(adc_, &value);
  if (Failed(code)) {
    Report("orb_read_channel_long(hCHadc): %s\n", code);
    CloseQuietly(&adc_);
    return false;
  }
  zero_ = value;
  code = orb_close_channel(&adc_);
  adc_ = 0;
  // The reference is already stored, so a failed close is recorded but does not stop the run.
  if (Failed(code)) Report("orb_close_channel(hCHadc): %s\n", code);
  return true;
}

// Printed only: what the adapter draws from its supplies.
bool SelfTest::SupplyCurrents() {
  struct Supply {
    WORD selector;
    const char* openFailure;
    const char* line;
    bool negative;
  } supplies[] = {
      {kSelCurrent3v3, "orb_open_channel(hCHadc[TX01_AIN_IP3_AGND]): %s\n", "power consumption at 3.3 V: %c%3.3f mA\n", false},
      {kSelCurrentP12, "orb_open_channel(hCHadc[TX01_AIN_IP12_AGND]): %s\n", "power consumption at +12 V: %c%3.3f mA\n", false},
      {kSelCurrentM12, "orb_open_channel(hCHadc[TX01_AIN_IM12_AGND]): %s\n", "power consumption at -12 V: %c%3.3f mA\n", true},
  };
  for (int i = 0; i < 3; ++i) {
    const Supply& s = supplies[i];
    if (OpenAdc(s.selector, s.openFailure)) {
      INT32 r = 0;
      if (ReadAdc(&r)) {
        // 32-bit integer arithmetic as the block's values are meant; wraps like it.
        INT32 c = static_cast<INT32>(static_cast<DWORD>(r) * static_cast<DWORD>(cal_.gain[i]) +
                                     static_cast<DWORD>(cal_.offset[i]));
        // Tested on the raw reading, before gain and offset. At the limit the true current may be
        // larger than the printed one, which the '>' shows; the -12 V supply reaches its limit at
        // the negative end.
        bool saturated = s.negative ? r <= -1999999 : r >= 1999999;
        Print(p_, s.line, saturated ? '>' : ' ', c * 0.000001);
      }
      CloseQuietly(&adc_);
    }
    // Polled after each supply, also when its measurement failed.
    if (Aborted()) return false;
  }
  return true;
}

bool SelfTest::SupplyVoltage(WORD selector, const char* label, double low, double high, const Window& w) {
  if (OpenAdc(selector, "orb_open_channel(hCHadc): %s\n")) {
    INT32 r = 0;
    if (ReadAdc(&r)) {
      // The supply inputs read negative, so the factor turns the sign: a zero of 200 and a reading
      // of -3299800 give 3.3 V.
      double v = (r - static_cast<double>(zero_)) * -0.000001;
      Print(p_, label, v);
      // Both bounds are exclusive: exactly 3.63 V fails the 3.3 V check.
      Judge(low < v && v < high, w, kResultAborted);
    }
    CloseQuietly(&adc_);
  }
  // Tells only whether to go on. A failed window or driver call still returns true and is kept in
  // code_.
  return !Aborted();
}

bool SelfTest::DacVoltages() {
  DWORD code = orb_open_channel(device_, sizeof kAdapterDacChannel, kAdapterDacChannel.words, nullptr, nullptr, &dac_);
  if (Failed(code)) {
    dac_ = 0;
    Report("orb_open_channel(hCHdac): %s\n", code);
  }
  static const Window kPlus = {"...................OK\n", "...............FAILED\n"};
  static const Window kMinus = {".................OK\n", ".............FAILED\n"};
  struct Step {
    WORD selector;
    INT32 dac1, dac2;
    const char* label;
    const Window* window;
    double sign;
  } steps[] = {
      {kSelDac1, 5000000, 0, "voltage at DAC1 (expected 5V): %3.3f V", &kPlus, 1},
      {kSelDac1, -5000000, 0, "voltage at DAC1 (expected -5V): %3.3f V", &kMinus, -1},
      {kSelDac2, 0, 5000000, "voltage at DAC2 (expected 5V): %3.3f V", &kPlus, 1},
      {kSelDac2, 0, -5000000, "voltage at DAC2 (expected -5V): %3.3f V", &kMinus, -1},
  };
  // Remembers the selector in use, so the +5 V and -5 V steps of one DAC share a channel. It falls
  // back to 0 after a failed open, which makes the next step try again.
  WORD open = 0;
  for (const Step& s : steps) {
    bool ready = open == s.selector || OpenAdc(s.selector, "orb_open_channel(hCHadc): %s\n");
    open = ready ? s.selector : 0;
    INT32 r = 0;
    if (ready && SetDacs(s.dac1, s.dac2) && ReadAdc(&r)) {
      double v = (r - static_cast<double>(zero_)) * 0.000001;
      Print(p_, s.label, v);
      // The sign folds the negative steps onto the same window. An output stuck at +5 V during a
      // -5 V step gives a magnitude of -5 and fails.
      double magnitude = v * s.sign;
      Judge(4.2 < magnitude && magnitude < 5.5, *s.window, kResultAborted);
    }
    if (Aborted()) return false;
  }
  return true;
}

bool SelfTest::DacCurrent(int dac, WORD relay) {
  static const Window kWindow = {".....OK\n", ".FAILED\n"};
  WORD selector = dac == 0 ? kSelSense1 : kSelSense2;
  bool ready = OpenAdc(selector, "orb_open_channel(hCHadc): %s\n");
  bool set = dac == 0 ? SetDacs(5000000, 0) : SetDacs(0, 5000000);
  WriteRelays(&relay, 1);
  Sleep(100);
  INT32 r = 0;
  bool read = ready;
  // Four readings are taken after the pause and the last is judged; a failed one ends the loop and
  // skips the judgement.
  for (int i = 0; i < 4 && read; ++i) read = ReadAdc(&r);
  if (dac == 1 && Aborted()) return false;
  if (read && set) {
    double rs = cal_.senseMicroOhm[dac] * 0.000001;
    // The 5 V drive the sense resistor in series with 129 ohms. With rs at 10 ohms that is 5 /
    // 139, about 36.0 mA, so readings between about 28.0 and 44.0 mA pass.
    double expected = 5 / (rs + 129) * 1000;
    // A sense resistor of 0 in the block gives no current to compare: the check fails.
    double measured = rs > 0 ? (r - static_cast<double>(zero_)) * 0.000001 / rs * 1000 : 0;
    Print(p_, dac == 0 ? "output current at DAC1 (expected %0.1f mA): %3.3f mA"
                       : "output current at DAC2 (expected %0.1f mA): %3.3f mA",
          expected, measured);
    Judge(rs > 0 && expected - 8 < measured && measured < expected + 8, kWindow, kResultDacCurrent);
  }
  // DAC1 polls for an abort here, after its result is printed; DAC2 has already polled before
  // printing.
  return dac == 1 || !Aborted();
}

bool SelfTest::Statistics() {
  PrintSeparator(p_);
  Print(p_, "AIN statistics of T-X01:\n");
  std::vector<WORD> counters(kCodes);
  for (size_t i = 0; i < kCodes; i += 4096) {
    if (Aborted()) return false;
    std::memset(&counters[i], 0, 4096 * sizeof(WORD));
  }
  // Forgets relays left from earlier routing, since the router would work around them. INA1 is row
  // 9 and RGND resolves to R2 in column 2 of side 0, so the list is the single relay 9 * 16 + 2 =
  // 146.
  ResetMatrix();
  MatrixCoord a, b;
  NodeToCoord("INA1", &a);
  NodeToCoord("RGND", &b);
  WORD list[4];
  WORD n = RouteConnection(&a, &b, list, kRouteDirect);
  WriteRelays(list, n);
  SetDacs(0, 0);
  CloseQuietly(&adc_);
  DWORD code = orb_open_channel(device_, sizeof kAdapterStatisticsChannel, kAdapterStatisticsChannel.words, nullptr,
                                nullptr, &adc_);
  if (Failed(code)) {
    adc_ = 0;
    Report("orb_open_channel(hCHadc): %s\n", code);
    return false;
  }
  bool narrow = letter_ == 'A';
  for (int i = 0; i < kStatisticsSamples; ++i) {
    if (Aborted()) return false;
    DWORD sample = 0;
    for (int read = 0; read < (i == 0 ? 2 : 1); ++read) {  // the very first value is dropped
      if (narrow) {
        WORD v = 0;
        code = orb_read_channel_ushort(adc_, &v);
        // Puts 12-bit two's complement codes in ascending order with zero in the middle: 0x800
        // becomes 0, 0xFFF becomes 0x7FF, 0 becomes 0x800 and 0x7FF becomes 0xFFF.
        sample = v < 0x800 ? v + 0x800u : (v + 0xF800u) & 0xFFFF;
      } else {
        DWORD v = 0;
        code = orb_read_channel_ulong(adc_, &v);
        // The code is in bits 8 to 23 of the value: 0x00123456 gives 0x1234.
        DWORD x = (v >> 8) & 0xFFFF;
        sample = x < 0x7FFF ? x + 0x7FFFu : (x + 0x8001u) & 0xFFFF;
      }
      if (Failed(code)) break;
    }
    if (Failed(code)) {
      Report(narrow ? "orb_read_channel_ushort(hCHadc): %s\n" : "orb_read_channel_ulhort(hCHadc): %s\n", code);
      // Ends the sampling but not the step: the statistics are made from the samples counted so
      // far.
      break;
    }
    ++counters[sample & 0xFFFF];
  }
  if (Aborted()) return false;
  DWORD entries = 0;
  // Counts the codes that occurred at least once, which is the exact size the table needs.
  for (WORD c : counters) entries += c != 0;
  if (Aborted()) return false;
  std::vector<HistogramEntry> table(entries);
  DWORD filled = 0;
  for (size_t v = 0; v < kCodes; ++v) {
    if (!counters[v]) continue;
    if (filled >= entries) {
      Print(p_, "diagram overflow!!!\n");
      continue;
    }
    // Codes are visited from 0 upward, so the table is sorted by code.
    table[filled++] = {static_cast<DWORD>(v), counters[v]};
  }
  if (Aborted()) return false;
  double mean = 0;
  AinStatistics(p_, filled, table.data(), &mean, 1);
  return true;
}

DWORD SelfTest::Run() {
  ScanTarbusDuplicates(p_);  // warns only

  BYTE info[12] = {};
  DWORD code = orb_get_module_info(p_->board, p_->adapterSlot, p_->adapterLayer, info);
  if (Failed(code)) {
    std::string text = DriverErrorText(code);
    Print(p_, "orb_get_module_info(%d,%d,%d...): %s\n", static_cast<int>(p_->board), static_cast<int>(p_->adapterSlot),
          static_cast<int>(p_->adapterLayer), text.c_str());
    orb_clear_error();
    return kResultDriverCall;
  }
  // The low byte of the word at offset 6; Statistics compares it with 'A' to choose between 16-bit
  // and 32-bit reads.
  letter_ = Get16(info, 6) & 0xFF;

  PrintSeparator(p_);
  Print(p_, "T-X01 selftest:\n");
  if (Aborted()) return code_;

  ReadCalibration();
  if (!ZeroReference()) return kResultDriverCall;
  if (!SupplyCurrents()) return code_;
  if (!SupplyVoltage(kSelSupply3v3, "power supply 3.3 V: %3.3f V", 2.97, 3.63,
                     {"..............................OK\n", "..........................FAILED\n"}))
    return code_;
  double low5 = p_->moduleType == kTypeSupply35 ? 3.5 : 4.5;
  if (!SupplyVoltage(kSelSupply5v, "power supply 5 V: %3.3f V", low5, 5.5,
                     {"................................OK\n", "............................FAILED\n"}))
    return code_;
  if (!DacVoltages()) return code_;

  // Runs without a watchdog if it cannot be opened: the error is cleared and code_ stays as it is.
  if (!Open(kAdapterWatchdogChannel, &watchdog_)) {
    watchdog_ = 0;
    orb_clear_error();
  }
  Sleep(100);
  code = orb_open_channel(device_, sizeof kAdapterRelayChannel, kAdapterRelayChannel.words, nullptr, nullptr, &relays_);
  if (Failed(code)) {
    relays_ = 0;
    Report("orb_open_channel(hCHcpsa): %s\n", code);
  }
  if (!DacCurrent(0, EncodeRelay(2, 12, 0))) return code_;  // C1_DAC1B to R2: relay 194
  if (!DacCurrent(1, EncodeRelay(2, 10, 0))) return code_;  // C1_DAC2B to R2: relay 162
  SetDacs(0, 0);

  if ((p_->flags & kFlagStatistics) && !Statistics()) {
    // Statistics returns false for an abort and for a channel that did not open. After an abort
    // the channels are already closed and the code stands; otherwise the failure is set and the
    // channels are closed here.
    if (ReadTestStatus(p_) == kStatusAborted) return code_;
    code_ = kResultDriverCall;
    CloseAll();
    return code_;
  }

  WriteRelays(nullptr, 0);  // every relay open
  CloseAll();
  // Dumped only after a clean pass, and its code becomes the result: a missing module or an
  // unreadable EEPROM fails the self-test. An abort request during the dump returns a pass and
  // leaves the request in the status for the caller to act on.
  if (code_ == kResultPassed) code_ = DumpModuleEeprom(p_);
  PrintSeparator(p_);
  return code_;
}

}  // namespace

DWORD AdapterSelftest(DWORD device, TestParams* params) {
  SelfTest test(device, params);
  return test.Run();
}

DWORD ScanTarbusDuplicates(TestParams* p) {
  PrintSeparator(p);
  Print(p, "Tarbus Scan: ");
  DWORD result = kResultPassed;
  WORD type = p->moduleType;
  for (WORD slot = 1; slot <= 15; ++slot) {
    if (slot == p->adapterSlot) continue;
    // DumpModuleEeprom looks for these types in this very slot, so a match there would be the
    // module under test and not a duplicate.
    if (slot == 9 && (type == 1280 || type == 240)) continue;
    if (slot == 12 && (type == 243 || type == 244)) continue;
    for (WORD layer = 0; layer <= 15; ++layer) {
      if (AbortRequested(p)) {
        orb_clear_error();
        // The request stays in the status, so the self-test's next abort point handles it.
        return result;
      }
      BYTE info[12] = {};
      if (Failed(orb_get_module_info(p->board, slot, layer, info))) {
        orb_clear_error();
        // The first layer that does not answer ends the slot; layers above a gap are not looked
        // at.
        break;
      }
      if (Get16(info, 0) != type || Get16(info, 2) != p->variant) continue;
      // The result changes at the first hit, so the warning is printed once however many
      // duplicates follow.
      if (result != kResultDuplicateModule) Print(p, "WARNING!\n");
      Print(p, "Found module identical to tested module on slot %d, layer %d\n", static_cast<int>(slot),
            static_cast<int>(layer));
      result = kResultDuplicateModule;
    }
  }
  if (result == kResultPassed) Print(p, "OK\n");
  orb_clear_error();
  return result;
}

DWORD DumpModuleEeprom(TestParams* p) {
  // By default the module is expected one layer above the adapter in the same slot; the types
  // below have a fixed slot instead.
  WORD slot = p->adapterSlot, layer = static_cast<WORD>(p->adapterLayer + 1);
  DWORD length = 64;
  switch (p->moduleType) {
    case 240:
    case 242:
    case 1280:
      slot = 9, layer = 0;
      break;
    case 243:
    case 244:
      slot = 12, layer = 0;
      break;
  }
  // Overrides the choice by type as well. Its 80 bytes are the full size of the buffer below, so a
  // greater length needs a larger buffer.
  if (p->auxiliary == 8) slot = 0, layer = 0, length = 80;
  PrintSeparator(p);
  Print(p, "EEPROM dump (slot %d, layer %d):", static_cast<int>(slot), static_cast<int>(layer));
  if (AbortRequested(p)) return kResultPassed;
  BYTE info[12] = {};
  if (Failed(orb_get_module_info(p->board, slot, layer, info))) {
    orb_clear_error();
    Print(p, "No module found\n");
    return kResultNotSupported;
  }
  BYTE bytes[80] = {};
  if (Failed(orb_read_eeprom(p->board, slot, layer, 0, length, bytes))) {
    orb_clear_error();
    Print(p, "Error reading EEPROM\n");
    return kResultEeprom;
  }
  for (DWORD i = 0; i < length; ++i) {
    if (AbortRequested(p)) return kResultPassed;
    // Each row begins with its offset in hex: the 64 bytes make four rows, 00 to 30, and 80 bytes
    // make five.
    if (i % 16 == 0) {
      Print(p, "\n");
      Print(p, "%0.2x: ", static_cast<unsigned>(i));
      Print(p, "%0.2x", static_cast<unsigned>(bytes[i]));
    } else {
      Print(p, "|%0.2x", static_cast<unsigned>(bytes[i]));
    }
  }
  Print(p, "\n");
  return kResultPassed;
}

}  // namespace chk
