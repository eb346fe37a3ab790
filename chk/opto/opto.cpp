// TestOptoModule: the test of the opto-isolated I/O modules T-D09, T-D08, T-D07, T-D06,
// T-D05 and T-D04 (types 24 to 29) above the test adapter: insulation between all pins at
// 10 V, backward currents of every channel at 5 V and of every switched-on output at 6 V,
// the outputs' off and on currents and saturation voltage, the inputs' switching
// thresholds (opto_thresholds.cpp) and the outputs in the carrier's configuration time.
// Channel c lies between A<2c+1> and A<2c+2>; the type says which channels are inputs.
#include "opto.h"

#include <iterator>

#include "chk/insulation.h"
#include "orbw32.h"
#include "win32/sync.h"

namespace opto {
namespace {

bool Failed(DWORD code) { return (code & 0xFFFF) != 0; }

const chk::TstKey kKeys[] = {
    {"Leak", 0.1}, {"BackwardI", 1},   {"BackwardO", 0.1}, {"ActiveO", 0.1},    {"Ice", 1},
    {"Uce", 1},    {"Uce_Tolerance", 1}, {"LevelTrue", 1}, {"LevelFalse", 1},   {"Hysteresis", 1},
    {"ConfigCurrent", 0.01},
};

// The first output channel of each ten by type, T-D09 (24) to T-D04 (29): 10 for none.
const int kFirstOutput[] = {10, 8, 6, 4, 2, 0};

std::string First(int c) { return chk::PinName(2 * c + 1); }
std::string Second(int c) { return chk::PinName(2 * c + 2); }

// The channel's pins on DAC1 (first) and DAC2 (second), INA on the first and the INB line
// of the second pin's matrix side on the second: the routes of the output sections.
std::vector<WORD> RouteOutput(OptoState& s, int c) {
  chk::ResetMatrix();
  std::vector<WORD> relays;
  auto route = [&](chk::MatrixCoord a, chk::MatrixCoord b, int mode) {
    WORD n[4];
    WORD count = chk::RouteConnection(&a, &b, n, mode);
    relays.insert(relays.end(), n, n + count);
    return count;
  };
  chk::MatrixCoord dac1, dac2, first, second, ina, inb;
  chk::NodeToCoord("DAC1", &dac1);
  chk::NodeToCoord("DAC2", &dac2);
  chk::NodeToCoord(First(c).c_str(), &first);
  chk::NodeToCoord(Second(c).c_str(), &second);
  route(first, dac1, chk::kRouteDirect);
  route(second, dac2, chk::kRouteDirect);
  chk::NodeToCoord("INA", &ina);
  if (!route(ina, first, chk::kRouteBridge)) s.Print("could not route INA for channel %d!\n", c);
  chk::NodeToCoord(second.side == 0 ? "INB1" : "INB2", &inb);
  if (!route(inb, second, chk::kRouteBridge)) s.Print("could not route INB for channel %d!\n", c);
  return relays;
}

// A relay list written three times, the third result examined.
void WriteThrice(OptoState& s, const std::vector<WORD>& relays) {
  s.WriteRelays(relays, nullptr);
  s.WriteRelays(relays, nullptr);
  s.WriteRelays(relays);
}

// One write of the module channel; false after a reported failure.
bool WriteTd12(OptoState& s, BYTE value, bool report = true) {
  DWORD code = orb_write_channel_uchar(s.hCHtd12, value);
  if (!Failed(code)) return true;
  if (report) s.ReportDriverError(code, "orb_write_channel_uchar(hCHtd12): %s\n");
  else s.ClearError();
  return false;
}

// The reverse current of a channel: its second pin on DAC1, its first on DAC2.
double Backward(OptoState& s, int c) {
  WriteThrice(s, s.RouteSet({{First(c), "DAC2"}, {Second(c), "DAC1"}}));
  return s.Milliamps(s.ReadNth(s.hCHadc, 3, "orb_read_channel_long(hCHadc): %s\n"), true);
}

void BackwardAll(OptoState& s) {
  s.BeginSection("measure backward current of all channels (at 5V)...");
  s.OpenAdapterAdc(9, 100);
  s.SetAdapterDacs(0, 0);
  s.SetAdapterDacs(2500000, -2500000);
  const double inputLimit = s.Value(kBackwardI), outputLimit = s.Value(kBackwardO);
  const int r = s.revision;
  for (int c = 0; c < kChannels; ++c) {
    s.CheckAbortRequest();
    const double i = Backward(s, c);
    if (s.IsInput(c)) {
      if (r & 2) {
        if (i > inputLimit) s.Fail("backward current at input channel %2d too high (%0.3f mA)\n", c, i);
      } else if (r & 4) {
        if (i < inputLimit * 0.1) s.Fail("backward current at input channel %2d too low (%0.3f mA)\n", c, i);
        if (i > inputLimit) s.Fail("backward current at input channel %2d too high (%0.3f mA)\n", c, i);
      } else if (r == 0) {
        if (i > inputLimit) s.Fail("backward current at input channel %2d too high (%0.3f mA)\n", c, i);
      }
    } else if (r == 0) {
      if (i > outputLimit) s.Fail("backward current at output channel %2d too high (%0.3f mA)\n", c, i);
    } else if (i < outputLimit) {
      s.Fail("backward current at output channel %2d too low (%0.3f mA)\n", c, i);
    }
  }
  s.CloseAdc(true);
  s.EndSection();
}

void BackwardActive(OptoState& s) {
  s.BeginSection("backward currents on active output channels (at 6V)...");
  s.OpenAdapterAdc(9, 100);
  s.SetAdapterDacs(0, 0);
  s.SetAdapterDacs(3000000, -3000000);
  const double limit = s.Value(kBackwardO);
  for (int c = 0; c < kChannels; ++c) {
    if (!s.IsOutput(c)) continue;
    s.CheckAbortRequest();
    s.OpenTd12(c, 258);
    WriteTd12(s, 255);
    const double i = Backward(s, c);
    if (s.revision == 0) {
      if (i > limit) s.Fail("backward current at channel %2d too high (%0.3f mA)\n", c, i);
    } else if (s.revision & 6) {
      if (i < limit) s.Fail("backward current at channel %2d too low (%0.3f mA)\n", c, i);
    }
    s.CloseTd12();
  }
  s.CloseAdc(true);
  s.EndSection();
}

// Up to ten further readings 10 ms apart while `more` holds of the current; the current.
double Settled(OptoState& s, double i, const std::function<bool(double)>& more) {
  for (int n = 0; n < 10 && more(i); ++n) {
    INT32 v = 0;
    DWORD code = orb_read_channel_long(s.hCHadc, &v);
    if (Failed(code)) {
      if (n == 9) s.ReportDriverError(code, "orb_read_channel_long(hCHadc): %s\n");
      else s.ClearError();
    } else {
      s.lastAdc = v;
    }
    i = s.Milliamps(s.lastAdc, true);
    if (!more(i)) break;
    Sleep(10);
  }
  return i;
}

void OutputFunction(OptoState& s) {
  s.BeginSection("testing functionality of output channels (at 5V)...");
  s.OpenAdapterAdc(9, 100);
  const double activeO = s.Value(kActiveO), ice = s.Value(kIce);
  const char* const readFailure = "orb_read_channel_long(hCHadc): %s\n";
  for (int c = 0; c < kChannels; ++c) {
    if (!s.IsOutput(c)) continue;
    s.CheckAbortRequest();
    s.SetAdapterDacs(0, 0);
    s.OpenTd12(c, 258);
    WriteThrice(s, RouteOutput(s, c));
    chk::MatrixCoord second;
    chk::NodeToCoord(Second(c).c_str(), &second);
    WriteTd12(s, 0, false);
    WriteTd12(s, 255, false);
    WriteTd12(s, 0);
    s.SetAdapterDacs(5000000, 0);

    double i = Settled(s, s.Milliamps(s.ReadNth(s.hCHadc, 3, readFailure), true), [&](double x) { return x > activeO; });
    if (i > activeO) s.Fail("current at non-active output channel %2d too high (%0.3f mA)\n", c, i);

    WriteTd12(s, 255);
    i = Settled(s, s.Milliamps(s.ReadNth(s.hCHadc, 4, readFailure), true), [&](double x) { return x < activeO; });
    if (i < activeO) {
      s.Fail("current at active channel %2d too low (%0.3f mA)\n", c, i);
      s.CloseTd12();
      continue;
    }

    // The current ramp up to Ice: DAC1 from 0 in 25 mV steps, DAC2 at -1 V.
    const INT32 kept = 5000000;
    INT32 dac1 = 0;
    const INT32 dac2 = -1000000;
    s.SetAdapterDacs(dac1, dac2);
    i = 0;
    while (i <= ice) {
      s.CheckAbortRequest();
      s.SetAdapterDacs(dac1, dac2);
      i = s.Milliamps(s.ReadNth(s.hCHadc, 4, readFailure), true);
      if (dac1 == 9975000) break;
      dac1 += 25000;
    }
    if (i < ice) {
      s.Fail("desired current Ice at channel %2d was not reached (%0.3f mA)\n", c, i);
      s.CloseTd12();
      continue;
    }

    // The saturation voltage across the channel, on the INA/INB lines of its second pin's side.
    s.CloseAdc();
    s.OpenAdapterAdc(second.side == 0 ? 11 : 13, 100);
    const INT32 u = s.ReadNth(s.hCHadc, 4, readFailure) - s.AdcOffset;
    const INT32 uce = s.Raw(kUce), tolerance = s.Raw(kUceTolerance);
    if (u < uce - tolerance || u > uce + tolerance)
      s.Fail("Uce for channel %2d out of tolerance (spec. %0.3f+-%0.3f V @%0.2f mA, is %0.3fV)\n", c, uce * 1e-6,
             tolerance * 1e-6, ice, u * 1e-6);
    s.CloseAdc(true);
    s.OpenAdapterAdc(9, 100);
    s.SetAdapterDacs(kept, 0);
    s.CloseTd12();
  }
  s.EndSection();
}

void ConfigurationTime(OptoState& s) {
  s.BeginSection("testing the output channels in the configuration-time...");
  s.CloseAdc();  // the output section's handle: one ADC handle of a name at a time
  s.OpenAdapterAdc(9, 100);
  const double limit = s.Value(kConfigCurrent);
  static const WORD kConfigTimeChannel[10] = {0, 1, 1, 0, 4, 1, 102, 9, 0, 100};
  for (int c = 0; c < kChannels; ++c) {
    if (!s.IsOutput(c)) continue;
    s.CheckAbortRequest();
    s.SetAdapterDacs(0, 0);
    WriteThrice(s, RouteOutput(s, c));
    s.SetAdapterDacs(1000000, -1000000);
    DWORD code = orb_write_io_word(s.boardHandle, 0x40a, 4);
    if (Failed(code)) s.ReportDriverError(code, "orb_write_io_word (hCPUModule, 0x40a, 0x4): %s\n");
    DWORD channel = 0;
    code = chk::ProcedureState::OpenWords(s.adapterDevice, kConfigTimeChannel, std::size(kConfigTimeChannel), &channel);
    if (Failed(code)) s.ReportDriverError(code, "orb_open_channel: %s\n");
    orb_write_channel_uchar(channel, 0);
    Sleep(1);
    orb_write_channel_uchar(channel, 1);
    s.ClearError();
    INT32 v = 0;
    for (int n = 0; n < 4; ++n) orb_read_channel_long(s.hCHadc, &v);
    s.ClearError();
    const double i = s.Milliamps(v, true);
    if (i > limit) s.Fail("channel %2d ... Failed\n", c);
    s.CloseQuietly(&channel);
  }
  if (Failed(orb_reset_board(s.board, 10))) s.ClearError();
  s.EndSection();
}

}  // namespace

OptoState::OptoState(TestParams* p)
    : ProcedureState(p), type(p->moduleType), variant(p->variant), version(p->version), revision(p->auxiliary) {
  // Closed right after hCHadc, and after the adapter's watchdog.
  AddAdcChannel(&hCHadc_v);
  AddModuleChannel(&hCHtd12);
}

bool OptoState::IsInput(int c) const {
  const int t = type - 24;
  return t < 0 || t >= static_cast<int>(std::size(kFirstOutput)) || c % 10 < kFirstOutput[t];
}

bool OptoState::OpenTd12(int c, WORD kind) {
  const WORD words[6] = {kind, static_cast<WORD>(c), static_cast<WORD>(c), 1, 1, 1};
  DWORD code = OpenWords(moduleDevice, words, std::size(words), &hCHtd12);
  if (!Failed(code)) return true;
  ReportDriverError(code, "orb_open_channel(hCHtd12): %s\n");
  return false;
}

void OptoState::CloseTd12() {
  DWORD code = orb_close_channel(&hCHtd12);
  hCHtd12 = 0;
  if (Failed(code)) ReportDriverError(code, "orb_close_channel(hCHtd12): %s\n");
}

INT32 OptoState::ReadNth(DWORD handle, int n, const char* format) {
  INT32 v = 0;
  for (int k = 1; k < n; ++k)
    if (Failed(orb_read_channel_long(handle, &v))) ClearError();
  DWORD code = orb_read_channel_long(handle, &v);
  if (Failed(code)) {
    ReportDriverError(code, format);
    return lastAdc;
  }
  lastAdc = v;
  return v;
}

DWORD TestOptoModule(TestParams* p) {
  OptoState s(p);
  const char* file = s.variant == 0   ? "td12-l.tst"
                     : s.variant == 1 ? "td12-p.tst"
                     : s.variant == 2 ? (s.type == 29 ? "td12-x.tst" : "td12-p.tst")
                                      : nullptr;
  if (!file) {
    s.Print("Could not open the configuration file! Test aborted!\n");
    return chk::kResultAborted;
  }
  chk::FrameSetup setup;
  setup.tstFile = file;
  setup.keys = kKeys;
  setup.keyCount = std::size(kKeys);
  setup.moduleMdd = static_cast<WORD>(0x8000 + s.type);
  setup.moduleVersionLine = "T-D12 MDD: version %s; built %s\n";
  setup.groundResistance2 = true;
  setup.readAdcOffset = true;
  setup.abortAfterVersionLines = true;
  setup.abortAfterWatchdog = true;
  setup.clearRelays = false;
  setup.zeroDacs = false;
  setup.afterTstRead = [&s](chk::ProcedureState&) {
    if (s.version == 0x0541) {  // A5: twice the saturation voltage and its window
      s.tstRaw[kUce] *= 2;
      s.tstRaw[kUceTolerance] *= 2;
    }
  };
  return chk::RunProcedure(s, setup, [&] {
    const bool t24 = s.type == 24, t29 = s.type == 29;
    if (p->flags & chk::kFlagMddTest) {
      if (!t24) OutputFunction(s);
      if (!t29) InputThresholds(s);
      if (!t24) ConfigurationTime(s);
      return;
    }
    chk::PairedPinInsulationSection(s, s.Value(kLeak), true);
    BackwardAll(s);
    if (!t24) BackwardActive(s);
    if (!t24) OutputFunction(s);
    if (!t29) InputThresholds(s);
    if (!t24) ConfigurationTime(s);
  });
}

}  // namespace opto
