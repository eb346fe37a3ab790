// The procedure frame (see chk/procedure.h).
#include "chk/procedure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "chk/selftest.h"
#include "chk/tstfile.h"
#include "orbw32.h"
#include "win32/sync.h"

namespace chk {
namespace {

// Frames a test procedure: RunProcedure lets SetUp prepare the hardware, runs the caller's tests
// and turns a normal return or a thrown end into a result. SetUp loads the drivers, has the
// adapter self-tested, reads the calibration and opens the relay, DAC and watchdog channels. The
// tests then route connections, write relays, set DACs and read the ADC through handles kept in
// ProcedureState. Routing works on the shared relay matrix, which RouteSet resets before each set.
// A driver code counts as failed when its low 16 bits are not zero, so 0x10000 is a success.
bool Failed(DWORD code) { return (code & 0xFFFF) != 0; }

// Low byte first, widened to DWORD so that shifting the top byte stays out of signed arithmetic.
// Bytes 80 96 98 00 give 10000000, which the calibration scales by 1e-6 to 10 ohms.
DWORD Get32(const BYTE* b, size_t at) {
  return static_cast<DWORD>(b[at]) | static_cast<DWORD>(b[at + 1]) << 8 | static_cast<DWORD>(b[at + 2]) << 16 |
         static_cast<DWORD>(b[at + 3]) << 24;
}

// Outlives the single ProcedureState, so it must be reset explicitly before a new run is tracked.
IdentityProgress g_identity = IdentityProgress::Untouched;

}  // namespace

std::string PinName(int pin) { return "A" + std::to_string(pin); }

void ResetIdentityProgress() { g_identity = IdentityProgress::Untouched; }
void NoteIdentityChanged() {
  // Moves forward only from Untouched: a change noted after the tests were reached must not set
  // Tested back.
  if (g_identity == IdentityProgress::Untouched) g_identity = IdentityProgress::Changed;
}
void NoteTestsReached() { g_identity = IdentityProgress::Tested; }
IdentityProgress GetIdentityProgress() { return g_identity; }

ProcedureState::ProcedureState(TestParams* p)
    : params(p), board(p->board), adapterSlot(p->adapterSlot), adapterLayer(p->adapterLayer),
      boardHandle(p->cpuHandle), RelayList(512, kNoRelay) {}

ProcedureState::~ProcedureState() = default;

void ProcedureState::ClearError() { orb_clear_error(); }

void ProcedureState::CloseQuietly(DWORD* handle) {
  // CloseAll also passes handles that were never opened; the error this may raise is cleared here.
  // The handle ends as 0 whatever the driver says.
  if (Failed(orb_close_channel(handle))) orb_clear_error();
  *handle = 0;
}

void ProcedureState::BeginSection(const char* heading) {
  Print("%s", heading);
  // EndSection prints OK only while this flag is still false, so each section has to begin here to
  // shed the failures of the one before.
  TestFailed = false;
}

void ProcedureState::EndSection() {
  if (!TestFailed) Print("OK\n");
  PrintSeparator(params);
}

void ProcedureState::CheckAbortRequest() {
  // Leaves by exception with the channels still open; RunProcedure catches it and AbortProcedure
  // closes them. It must therefore be called from inside SetUp or the tests.
  if (ReadTestStatus(params) == kStatusAbortRequested) throw ProcedureAborted{};
}

void ProcedureState::CloseAll() {
  CloseQuietly(&hCHadc);
  for (DWORD* h : adcChannels_) CloseQuietly(h);
  for (DWORD* h : {&hCHcpsa, &hCHdac, &watchdogChannel}) CloseQuietly(h);
  for (DWORD* h : moduleChannels_) CloseQuietly(h);
}

DWORD ProcedureState::AbortProcedure() {
  CloseAll();
  // Written after the channels are closed, so whoever polls the status sees the abort once the
  // hardware is released. The abort shows in this status, while the return value stays
  // RunningResult.
  WriteTestStatus(params, kStatusAborted);
  Print("Test aborted on user request!\n");
  return RunningResult;
}

void ProcedureState::EndProcedure() { CloseAll(); }

DWORD ProcedureState::FinishProcedure() {
  CloseAll();
  // Counted errors outrank RunningResult, so a kResultTimeoutNotSet from SetUp is returned only
  // when no check failed.
  if (ErrorCount > 0) {
    Print("test completed, %d errors found\n", ErrorCount);
    return kResultChecksFailed;
  }
  Print("test completed, no errors found\n");
  return RunningResult;
}

DWORD ProcedureState::OpenWords(DWORD device, const WORD* words, size_t count, DWORD* handle) {
  // The descriptor goes out as bytes, low byte of each word first: 300 (0x012C) becomes 2C 01.
  std::vector<BYTE> desc(2 * count);
  for (size_t i = 0; i < count; ++i) {
    desc[2 * i] = static_cast<BYTE>(words[i] & 0xFF);
    desc[2 * i + 1] = static_cast<BYTE>(words[i] >> 8);
  }
  DWORD code = orb_open_channel(device, static_cast<DWORD>(desc.size()), desc.data(), nullptr, nullptr, handle);
  if (Failed(code)) *handle = 0;
  return code;
}

bool ProcedureState::OpenAdapterChannel(const WORD* words, DWORD* handle) {
  // Takes exactly ten words, so the caller's array must hold that many. The failure code goes to
  // lastCode_ for the caller to report, and a success leaves lastCode_ as it was.
  DWORD code = OpenWords(adapterDevice, words, 10, handle);
  if (!Failed(code)) return true;
  lastCode_ = code;
  return false;
}

DWORD ProcedureState::WriteAdapterDacs(INT32 dac1, INT32 dac2) {
  BYTE block[8];
  for (int i = 0; i < 4; ++i) {
    // DAC1 fills bytes 0 to 3 and DAC2 bytes 4 to 7, so both outputs are set by each write. The
    // unsigned cast sends negatives as two's complement: -5000000 goes out as C0 B4 B3 FF.
    block[i] = static_cast<BYTE>(static_cast<DWORD>(dac1) >> (8 * i));
    block[4 + i] = static_cast<BYTE>(static_cast<DWORD>(dac2) >> (8 * i));
  }
  DWORD length = sizeof block;
  return orb_write_channel_block(hCHdac, &length, block);
}

void ProcedureState::SetAdapterDacs(INT32 dac1, INT32 dac2) {
  DWORD code = WriteAdapterDacs(dac1, dac2);
  if (Failed(code)) ReportDriverError(code, "orb_write_channel_block(hCHdac): %s\n");
}

bool ProcedureState::OpenAdapterAdc(WORD selector, WORD conversion) {
  const WORD words[10] = {514, 0, 0, 0, 1, 0, 102, selector, 0, conversion};
  // Overwrites hCHadc without closing it; a caller that holds an open channel closes it first, as
  // SecondDacMilliamps does.
  if (OpenAdapterChannel(words, &hCHadc)) return true;
  ReportDriverError(lastCode_, "orb_open_channel(hCHadc): %s\n");
  return false;
}

INT32 ProcedureState::ReadAdc() {
  INT32 value = 0;
  DWORD code = orb_read_channel_long(hCHadc, &value);
  if (Failed(code)) {
    ReportDriverError(code, "orb_read_channel_long(hCHadc): %s\n");
    // A failed read hands back the last good reading, so the caller cannot tell it from a fresh
    // one by value.
    return lastAdc;
  }
  lastAdc = value;
  return value;
}

void ProcedureState::CloseAdc(bool report) {
  DWORD code = orb_close_channel(&hCHadc);
  hCHadc = 0;
  if (!Failed(code)) return;
  if (report) ReportDriverError(code, "orb_close_channel(hCHadc): %s\n");
  else orb_clear_error();
}

void ProcedureState::ReadAdcOffset() {
  OpenAdapterAdc(1, 300);
  INT32 value = 0;
  // The first two readings are dropped and the third becomes the offset. Reading directly instead
  // of through ReadAdc leaves lastAdc untouched, and a failed third read keeps the old AdcOffset.
  orb_read_channel_long(hCHadc, &value);
  orb_read_channel_long(hCHadc, &value);
  DWORD code = orb_read_channel_long(hCHadc, &value);
  if (Failed(code)) ReportDriverError(code, "orb_read_channel_long(hCHadc): %s\n");
  else AdcOffset = value;
  orb_clear_error();
  CloseAdc(false);
}

std::vector<WORD> ProcedureState::RouteSet(ConnectionSet set) {
  // The list is built from an empty matrix and so describes the whole set. Order matters within
  // it: each connection is routed around the relays that earlier ones closed. A1 to DAC1 with
  // kRouteDirect as the first entry gives relays 96 and 349.
  ResetMatrix();
  std::vector<WORD> relays;
  for (const Connection& c : set) {
    MatrixCoord a, b;
    NodeToCoord(c.a.c_str(), &a);
    NodeToCoord(c.b.c_str(), &b);
    // Must be noted before routing, because RouteConnection replaces the virtual INA node with the
    // real line it chose, and lastIna is to keep that line.
    bool aIna = a.side == kNodeIna, bIna = b.side == kNodeIna;
    WORD route[4];
    WORD n = RouteConnection(&a, &b, route, c.mode);
    if (aIna) lastIna = a;
    if (bIna) lastIna = b;
    relays.insert(relays.end(), route, route + n);
  }
  return relays;
}

bool ProcedureState::WriteRelays(const std::vector<WORD>& relays, const char* format) {
  return WriteRelaysFrom(RelayList, relays, format);
}

bool ProcedureState::WriteRelaysFrom(std::vector<WORD>& buffer, const std::vector<WORD>& relays, const char* format) {
  // Relays beyond the smallest of these limits are dropped without a message. Older entries behind
  // n stay in the buffer but are not sent, since the length covers n words.
  size_t n = std::min({relays.size(), buffer.size(), static_cast<size_t>(kRelayCount)});
  std::copy(relays.begin(), relays.begin() + static_cast<ptrdiff_t>(n), buffer.begin());
  BYTE bytes[1024];
  for (size_t i = 0; i < n; ++i) {
    bytes[2 * i] = static_cast<BYTE>(buffer[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<BYTE>(buffer[i] >> 8);
  }
  DWORD length = static_cast<DWORD>(2 * n);
  DWORD code = orb_write_channel_block(hCHcpsa, &length, bytes);
  if (!Failed(code)) return true;
  // A null format silences the failure; then the return value alone tells of it.
  if (format) ReportDriverError(code, format);
  else orb_clear_error();
  return false;
}

INT32 ProcedureState::MeasureConnection(ConnectionSet set) {
  WriteRelays(RouteSet(set));
  return ReadAdc();
}

double ProcedureState::Milliamps(INT32 reading, bool subtractOffset, bool second) const {
  // Readings are in microvolts across the ground resistor: 250000 without offset over 10 ohms is
  // 0.25 V / 10 = 25 mA.
  double uv = static_cast<double>(reading) - (subtractOffset ? AdcOffset : 0);
  return uv * 1e-6 / (second ? GroundResistance2 : GroundResistance) * 1000;
}

double ProcedureState::SecondDacMilliamps() {
  CloseAdc();
  OpenAdapterAdc(10, 100);
  double current = std::fabs(Milliamps(ReadAdc(), true, true));
  CloseAdc();
  // Puts the ADC back on selector 9, so measurements that follow find hCHadc open there, now with
  // conversion 100.
  OpenAdapterAdc(9, 100);
  return current;
}

void ProcedureState::GroundPinCheck(const char* heading, std::initializer_list<int> pins, double leakMilliamps,
                                    WORD conversion, bool subtractOffset) {
  BeginSection(heading);
  OpenAdapterAdc(9, conversion);
  SetAdapterDacs(5000000, 0);
  bool first = true;
  for (int pin : pins) {
    if (first) CheckAbortRequest();
    first = false;
    double current = Milliamps(MeasureConnection({{PinName(pin), "DAC1"}}), subtractOffset);
    // With 5 V on the pin the current must reach ten times the leak limit: for 0.5 mA, anything
    // under 5 mA fails and exactly 5 mA passes.
    if (10 * leakMilliamps > current) Fail("A%d does not seem to have connection to GND\n", pin);
  }
  EndSection();
}

void ProcedureState::ReadAdapterCalibration(bool second) {
  orb_clear_error();
  if (!OpenAdapterChannel(kAdapterCalibrationChannel.words, &calibrationChannel))
    ReportDriverError(lastCode_, "orb_open_channel(TX01_CTRL_EEPROM_DATA): %s\n");
  BYTE block[80] = {};
  DWORD length = sizeof block;
  DWORD read = orb_read_channel_block(calibrationChannel, &length, block);
  DWORD code = orb_close_channel(&calibrationChannel);
  calibrationChannel = 0;
  // A block that could not be read is no calibration, whatever the closing says.
  if (!Failed(code) && (Failed(read) || length < 20)) code = Failed(read) ? read : 0xFFFF;
  if (Failed(code)) {
    Print("**Could not read calibration data from EEPROM! (%x)\n", static_cast<unsigned>(code & 0xFFFF));
    Print("**Using default values\n");
    // Both resistances fall back together, even when the second was not asked for. On success the
    // second changes only if requested.
    GroundResistance = GroundResistance2 = 10.0;
    orb_clear_error();
    return;
  }
  GroundResistance = Get32(block, 12) * 1e-6;
  if (second) GroundResistance2 = Get32(block, 16) * 1e-6;
}

// Returns true when the procedure ends here with *result set, false when the tests may run. The
// early exits come before SetUp opens a lasting channel, except the one after the watchdog, which
// closes through AbortProcedure.
bool ProcedureState::SetUp(const FrameSetup& setup, DWORD* result) {
  if (setup.statisticsBuffer) AdcCodeCounts.assign(65536, 0);

  if (setup.tstFile) {
    FILE* file = std::fopen(setup.tstFile, "r");
    if (!file) {
      Print("Could not open the configuration file! Test aborted!\n");
      *result = kResultAborted;
      return true;
    }
    // tstRaw and tst are filled in the order of setup.keys, so an index into the keys also finds
    // the raw and the scaled value.
    for (size_t i = 0; i < setup.keyCount; ++i) {
      INT32 raw = ReadTstValue(file, setup.keys[i].key);
      tstRaw.push_back(raw);
      tst.push_back(raw * setup.keys[i].scale);
    }
    std::fclose(file);
  }
  // Reset before the two callbacks, so that errors or results they record are not wiped out.
  ErrorCount = 0;
  RunningResult = kResultPassed;
  if (setup.afterTstRead) setup.afterTstRead(*this);
  if (setup.acceptTst && !setup.acceptTst(*this)) {
    *result = kResultAborted;
    return true;
  }

  DWORD code = orb_load_mdd(boardHandle, adapterSlot, adapterLayer, 0, kAdapterDriver, nullptr, &adapterDevice);
  if (Failed(code)) {
    ReportDriverError(code, "orb_load_mdd(... %d,%d,0,0x8080,NULL ...): %s\n", static_cast<int>(adapterSlot),
                      static_cast<int>(adapterLayer));
    *result = kResultDriverNotLoaded;
    return true;
  }
  CheckAbortRequest();
  DWORD version = 0, build = 0;
  char adapterVersion[12] = {}, adapterBuild[12] = {};
  orb_get_mdd_version(adapterDevice, &version, &build);
  orb_get_version_string(version, build, adapterVersion, adapterBuild);
  adapterVersion[11] = adapterBuild[11] = 0;

  if (setup.moduleMdd) {
    // Slot 0xFFFF means the module sits in the adapter's own slot, on ModuleLayer().
    const bool own = setup.moduleSlot != 0xFFFF;
    const WORD slot = own ? setup.moduleSlot : adapterSlot, layer = own ? setup.moduleLayer : ModuleLayer();
    code = orb_load_mdd(boardHandle, slot, layer, 0, setup.moduleMdd, nullptr, &moduleDevice);
    if (Failed(code)) {
      // A custom format receives slot, layer and then the driver's text; the default one also
      // takes the driver number before the text.
      if (setup.moduleLoadMessage)
        ReportDriverError(code, setup.moduleLoadMessage, static_cast<int>(slot), static_cast<int>(layer));
      else
        ReportDriverError(code, "orb_load_mdd(... %d,%d,0,0x%04x,NULL ...): %s\n", static_cast<int>(slot),
                          static_cast<int>(layer), static_cast<unsigned>(setup.moduleMdd));
      *result = kResultDriverNotLoaded;
      return true;
    }
    if (!setup.abortAfterVersionLines) CheckAbortRequest();
    char moduleVersion[12] = {}, moduleBuild[12] = {};
    orb_get_mdd_version(moduleDevice, &version, &build);
    orb_get_version_string(version, build, moduleVersion, moduleBuild);
    moduleVersion[11] = moduleBuild[11] = 0;
    if (setup.moduleVersionLine) Print(setup.moduleVersionLine, moduleVersion, moduleBuild);
  }
  if (setup.adapterVersionLine) Print("T-X01 MDD: version %s; built %s\n", adapterVersion, adapterBuild);
  if (setup.moduleMdd && setup.abortAfterVersionLines) CheckAbortRequest();

  if (setup.readPortBase) {
    PortBase = 0;
    code = orb_read_port(board, adapterSlot, ModuleLayer(), 66, 4, 2, &PortBase);
    if (Failed(code)) {
      ReportDriverError(code, "orb_read_port(): %s\n");
      *result = kResultDriverCall;
      return true;
    }
  }

  // Repeats a failing self-test until the attempts are used up; 0 attempts skip it. A user abort
  // shows in the status, not reliably in r, because the self-test may stop with a passing code.
  // Hence an abort with r == 0 still ends the procedure.
  for (int attempt = 1; setup.selftestAttempts > 0; ++attempt) {
    DWORD r = AdapterSelftest(adapterDevice, params);
    bool aborted = ReadTestStatus(params) == kStatusAborted;
    if (r == 0) {
      if (aborted) {
        *result = kResultPassed;
        return true;
      }
      break;
    }
    if (aborted && setup.selftestAttempts > 1) {
      *result = r;
      return true;
    }
    if (aborted || attempt >= setup.selftestAttempts) {
      Print("Test aborted!\n");
      *result = r;
      return true;
    }
  }

  ReadAdapterCalibration(setup.groundResistance2);

  if (setup.setTimeout) {
    code = orb_set_timeout(board, 50);
    if (Failed(code)) {
      ReportDriverError(code, "orb_set_timeout(%d,%d): %s\n", static_cast<int>(board), 50);
      // Not fatal: the tests run, and this result comes back at the end unless errors were
      // counted.
      RunningResult = kResultTimeoutNotSet;
    }
  }

  // The watchdog is optional: a failed open is cleared without a message and its handle stays 0.
  if (!OpenAdapterChannel(kAdapterWatchdogChannel.words, &watchdogChannel)) orb_clear_error();
  if (setup.abortAfterWatchdog && ReadTestStatus(params) == kStatusAbortRequested) {
    AbortProcedure();
    *result = kResultPassed;
    return true;
  }
  Sleep(1000);
  if (!OpenAdapterChannel(kAdapterRelayChannel.words, &hCHcpsa))
    ReportDriverError(lastCode_, "orb_open_channel(hCHcpsa): %s\n");
  if (setup.clearRelays) {
    // A length of 0 sends an empty relay list, which opens every relay.
    DWORD empty = 0;
    orb_write_channel_block(hCHcpsa, &empty, RelayList.data());
  }
  if (!OpenAdapterChannel(kAdapterDacChannel.words, &hCHdac))
    ReportDriverError(lastCode_, "orb_open_channel(hCHdac): %s\n");
  CheckAbortRequest();
  if (setup.zeroDacs) SetAdapterDacs(0, 0);
  if (setup.readAdcOffset) ReadAdcOffset();
  return false;
}

DWORD RunProcedure(ProcedureState& state, const FrameSetup& setup, const std::function<void()>& tests) {
  try {
    DWORD result = 0;
    if (state.SetUp(setup, &result)) return result;
    // Reached only when SetUp did not end the procedure, so Tested means that the tests were
    // really entered.
    NoteTestsReached();
    tests();
  } catch (const ProcedureAborted&) {
    return state.AbortProcedure();
  } catch (const ProcedureEnded& e) {
    state.EndProcedure();
    return e.result;
  }
  return state.FinishProcedure();
}

}  // namespace chk
