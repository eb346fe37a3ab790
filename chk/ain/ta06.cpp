// The T-A06's test: four galvanically isolated differential inputs, each with its own
// converter, 5 V supply pin, ground pin and digital input. The frame, the pin checks and the
// order of the checks by variant; the input checks and the statistics follow them.
#include "ta06.h"

#include "orbw32.h"
#include "procedures.h"
#include "win32/sync.h"

namespace ain {
namespace ta06 {

namespace {

constexpr WORD kModuleDriver = 0x8015;

// Order matters here: the accessors of Ta06State pick the limits by position, so PeakToPeak must
// stay at tst[3] and the four levels at tstRaw[4] to tstRaw[7]. A change in length also needs
// keyCount in TestTA06.
const chk::TstKey kTa06Keys[8] = {{"Leak", 0.1},      {"Tolerance", 0.01},  {"ADCDegression", 0.1},
                                  {"PeakToPeak", 1},    {"LevelTrueMax", 1},  {"LevelTrueMin", 1},
                                  {"LevelFalseMin", 1}, {"LevelFalseMax", 1}};

std::string Pin(int pin) { return chk::PinName(pin); }

}  // namespace

// Channels count from 0 and lie ten pins apart: channel 2 has its supply on A21, IN+ on A23, IN-
// on A24, ground on A26 and digital input on A28.
ChannelPins TA06ChannelPins(int channel) {
  const int base = 10 * channel;
  return {base + 1, base + 3, base + 4, base + 6, base + 8};
}

Ta06State::Ta06State(TestParams* p) : AinState(p), variant(p->variant) { AddModuleChannel(&hCHdin); }

std::vector<WORD> Ta06State::ShortedInput(int c) {
  const ChannelPins p = Pins(c);
  return RouteSet({{Pin(p.inPlus), "RGND"}, {Pin(p.inMinus), "RGND"}, {Pin(p.gnd), "RGND"}});
}

Descriptor AccuracyRecord(int channel) { return ChannelRecord(kKindDifferential, channel, 0, 8, 60, kNoFilter); }

// Drives each ground pin first alone, to find a path to the bus, then against the ground of each
// other channel, in both directions. Four channels give 4 + 12 = 16 currents, and each one above
// leak() is a failure of its own.
void GroundPins(Ta06State& s) {
  s.BeginSection("checking GND pins...");
  s.OpenAdapterAdc(9, 100);
  // The current DAC1 drives into a ground pin at 1 V, DAC2 at 0 V.
  auto milliamps = [&](const std::vector<WORD>& relays) {
    s.Connect(relays);
    s.SetAdapterDacs(1000000, 0);
    return s.Milliamps(s.AdcReading(3), true);
  };
  for (int i = 0; i < kChannels; ++i) {
    s.CheckAbortRequest();
    const int a = s.Pins(i).gnd;
    if (milliamps(s.RouteSet({{Pin(a), "DAC1"}})) > s.leak()) s.Fail("GND pin A%d seems to be connected to Tarbus\n", a);
    for (int j = 0; j < kChannels; ++j) {
      if (j == i) continue;
      s.CheckAbortRequest();
      const int b = s.Pins(j).gnd;
      if (milliamps(s.RouteSet({{Pin(a), "DAC1"}, {Pin(b), "DAC2"}})) > s.leak())
        s.Fail("GND pin A%d seems to be connected to A%d\n", a, b);
    }
  }
  s.SetAdapterDacs(0, 0);
  s.CloseAdc();
  s.EndSection();
}

// The window of 4.98 V to 5.02 V is fixed here, not read from ta06.tst. A failed read ends the
// loop, so the channels after it stay unmeasured.
void SupplyPins(Ta06State& s) {
  s.BeginSection("checking 5V pins...");
  for (int i = 0; i < kChannels; ++i) {
    s.CheckAbortRequest();
    const ChannelPins p = s.Pins(i);
    std::vector<WORD> relays;
    chk::ResetMatrix();
    s.Route(p.supply, "INA", chk::kRouteDirect, relays);
    // The channels are isolated, so the supply voltage has a reference only with this channel's
    // own ground on RGND.
    s.Route(p.gnd, "RGND", chk::kRouteDirect, relays);
    s.Connect(relays);
    s.OpenAdapterAdc(s.InaSelector(), 100);
    INT32 reading = 0;
    const DWORD code = s.ReadTimes(s.hCHadc, &reading, 4);
    s.CloseAdc();
    if (Failed(code)) {
      s.FailCall(code, "orb_read_channel_long(hCHadc): %s\n");
      break;
    }
    if (reading < 4980000 || reading > 5020000)
      s.Fail("5V pin of channel %d out of tolerance (%0.3fV)\n", i, reading * 1e-6);
  }
  s.CloseAdc();
  s.EndSection();
}

void TwelveVoltLine(Ta06State& s) {
  s.BeginSection("checking 12V pins...");
  s.EndSection();
}

namespace {

// The DIN's state at DAC1 = v; false when the read failed (reported with the open's text;
// *state keeps the last state read).
bool DinStateAt(Ta06State& s, INT32 v, BYTE* state) {
  s.CheckAbortRequest();
  s.SetAdapterDacs(v, 0);
  BYTE read = 0;
  const DWORD code = orb_read_channel_uchar(s.hCHdin, &read);
  if (Failed(code)) {
    s.ReportDriverError(code, "orb_open_channel(hCHdin): %s\n");
    return false;
  }
  *state = read;
  return true;
}

// Ramps DAC1 up from 0 V in 10 mV steps until the input reads 1, then down from there until it
// reads 0. An input that turns on at 2.4 V and off at 1.1 V gives v = 2400000, then v = 1100000,
// each held against its limits. A failure on the way up returns early, without the down ramp.
void DinChannel(Ta06State& s, int c) {
  BYTE state = 0;
  INT32 v = 0;
  for (;;) {
    // A failed read keeps the last state, which is not 1 here, so the channel is also reported as
    // not switched on.
    if (!DinStateAt(s, v, &state) || state == 1) break;
    v += 10000;
    if (v > 5000000) break;
  }
  if (state != 1) {
    s.Fail("DIN pin of channel %d did not switch on until (%0.3fV)\n", c, v * 1e-6);
    return;
  }
  if (v < s.levelTrueMin()) {
    s.Fail("DIN pin of channel %d did switch on before %0.3fV (%0.3fV)\n", c, s.levelTrueMin() * 1e-6, v * 1e-6);
    return;
  }
  if (v > s.levelTrueMax()) {
    s.Fail("DIN pin of channel %d did switch on after %0.3fV (%0.3fV)\n", c, s.levelTrueMax() * 1e-6, v * 1e-6);
    return;
  }
  // An input already on at 0 V cannot be ramped down: state stays 1 and the channel ends as not
  // switched off.
  if (v > 0) {
    for (;;) {
      if (!DinStateAt(s, v, &state) || state == 0) break;
      v -= 10000;
      if (v <= 0) break;
    }
  }
  if (state != 0) {
    s.Fail("DIN pin of channel %d did not switch off until (%0.3fV)\n", c, v * 1e-6);
  } else if (v < s.levelFalseMin()) {
    s.Fail("DIN pin of channel %d did switch off under %0.3fV (%0.3fV)\n", c, s.levelFalseMin() * 1e-6, v * 1e-6);
  } else if (v > s.levelFalseMax()) {
    s.Fail("DIN pin of channel %d did switch off before %0.3fV (%0.3fV)\n", c, s.levelFalseMax() * 1e-6, v * 1e-6);
  }
}

}  // namespace

void DigitalInputs(Ta06State& s) {
  s.BeginSection("checking DIN pins...");
  for (int i = 0; i < kChannels; ++i) {
    s.CheckAbortRequest();
    const ChannelPins p = s.Pins(i);
    s.Connect(s.RouteSet({{Pin(p.din), "DAC1"}, {Pin(p.gnd), "RGND"}}));
    s.SetAdapterDacs(0, 0);
    const Descriptor record = ChannelRecord(kKindDin, i, 0, 0, 0, 0, 0, 0);
    const DWORD opened = chk::ProcedureState::OpenWords(s.moduleDevice, record.data(), record.size(), &s.hCHdin);
    if (Failed(opened)) s.ReportDriverError(opened, "orb_open_channel(hCHdin): %s\n");
    DinChannel(s, i);
    s.CloseQuietly(&s.hCHdin);
  }
  s.CloseQuietly(&s.hCHdin);
  s.EndSection();
}

// Has the external wiring removed before InputStatistics shorts the inputs. A Print result of 0
// records an abort request, yet control still returns normally to Checks.
void LastPrompt(Ta06State& s) {
  if (s.Print("##cEntfernen Sie alle Widerst\xE4nde und trennen Sie die Verbindung zum Fluke 725 Kalibrator.") == 0)
    chk::WriteTestStatus(s.params, chk::kStatusAbortRequested);
}

namespace {

// The pin checks shared by the variants come first, then the input checks chosen by variant: 5
// runs the frequency check and the +-10 V sweep, while 4 pairs the frequency check with the
// current inputs. A variant named in no condition gets just the shared checks, the prompt and the
// statistics.
void Checks(Ta06State& s) {
  const WORD v = s.variant;
  GroundPins(s);
  SupplyPins(s);
  if (v == 3) TwelveVoltLine(s);
  DigitalInputs(s);
  if (v == 3 || v == 4 || v == 5) FrequencyDependency(s);
  if (v == 4) CurrentInputs(s);
  if (v == 3 || v == 5) VoltageAccuracy(s);
  if (v == 6 || v == 8 || v == 9) MillivoltRanges(s);
  if (v == 1) ThermocoupleInputs(s);
  LastPrompt(s);
  InputStatistics(s);
  s.Switch({});
}

}  // namespace

}  // namespace ta06

DWORD TestTA06(TestParams* p) {
  ta06::Ta06State s(p);
  // A tolerance of 0 is the file's to give: every sweep and ramp has its fixed end.
  chk::FrameSetup setup = AinSetup("ta06.tst", ta06::kModuleDriver, "T-A06 MDD: version %s; built %s\n");
  setup.keys = ta06::kTa06Keys;
  setup.keyCount = 8;
  setup.acceptTst = nullptr;
  setup.groundResistance2 = false;
  return chk::RunProcedure(s, setup, [&] { ta06::Checks(s); });
}

}  // namespace ain
