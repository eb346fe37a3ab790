// The T-A05's test: its four input-range switches, its ground pins, the insulation of its
// input pins between each other and against ground, the transfer of each of its four
// isolated differential inputs over +-7.5 V against the adapter's DAC, and their noise.
#include <vector>

#include "ain_channel.h"
#include "orbw32.h"
#include "procedures.h"

namespace ain {
namespace {

constexpr WORD kModuleDriver = 0x8020;
constexpr WORD kKindDifferential = 514, kKindRangeSwitches = 1025;
constexpr WORD kRange10V = 102;
constexpr int kChannels = 4;
constexpr INT32 kSweepEnd = 7500000;  // microvolts, either side of 0

// Channel c's pins: plus A(10c+4), minus A(10c+6); ground pins A(10c+1) .. A(10c+10)
// without the inputs and A(10c+8).
int PlusPin(int c) { return 10 * c + 4; }
int MinusPin(int c) { return 10 * c + 6; }
int FirstGroundPin(int c) { return 10 * c + 1; }

std::vector<int> GroundPins() {
  std::vector<int> pins;
  for (int c = 0; c < kChannels; ++c)
    for (int offset : {1, 2, 3, 5, 7, 9, 10}) pins.push_back(10 * c + offset);
  return pins;
}
std::vector<int> InputPins() {
  std::vector<int> pins;
  for (int c = 0; c < kChannels; ++c) pins.insert(pins.end(), {PlusPin(c), MinusPin(c)});
  return pins;
}
// A ground pin is measured against the last pin of its group, the last one against the first.
int ReferencePin(int pin) {
  const int first = (pin - 1) / 10 * 10 + 1, last = first + 9;
  return pin == last ? first : last;
}

struct Ta05State : AinState {
  explicit Ta05State(TestParams* p) : AinState(p) { AddModuleChannel(&hCHad_dil); }
  DWORD hCHad_dil = 0;

  static Descriptor VoltageDescriptor(int channel, WORD mode) {
    const WORD c = static_cast<WORD>(channel);
    return {kKindDifferential, c, c, mode, 1, kRange10V, 500};
  }
};

// Every input must be switched to +-10 V; a wrong switch or an unreadable setting ends the
// test before any pin is driven.
void RangeSwitches(Ta05State& s) {
  const WORD words[7] = {kKindRangeSwitches, 1, 1, 0, 1, 0, 0};
  BYTE desc[14];
  for (int i = 0; i < 7; ++i) {
    desc[2 * i] = static_cast<BYTE>(words[i] & 0xFF);
    desc[2 * i + 1] = static_cast<BYTE>(words[i] >> 8);
  }
  DWORD code = orb_open_channel(s.moduleDevice, sizeof desc, desc, nullptr, nullptr, &s.hCHad_dil);
  if (Failed(code)) {
    s.hCHad_dil = 0;
    s.ReportDriverError(code, "orb_open_channel(hCHad_dil): %s\n");
  } else {
    BYTE block[8] = {};
    DWORD length = sizeof block;
    code = orb_read_channel_block(s.hCHad_dil, &length, block);
    if (Failed(code)) {
      s.ReportDriverError(code, "orb_read_channel_block(hCHad_dil): %s\n");
    } else {
      for (int c = 0; c < kChannels; ++c) {
        const WORD setting = static_cast<WORD>(block[2 * c] | block[2 * c + 1] << 8);
        if (setting == kRange10V) continue;
        s.Print("DIL setting for channel %d is not +/-10V\n", c);
        s.RunningResult = chk::kResultDriverCall;
      }
    }
  }
  if (s.RunningResult == chk::kResultDriverCall) {
    s.Print("further test aborted\n");
    throw chk::ProcedureEnded{chk::kResultDriverCall};
  }
  s.CloseQuietly(&s.hCHad_dil);
}

void PinSections(Ta05State& s) {
  PinPlan plan;
  plan.groundPins = GroundPins();
  plan.groundReference = ReferencePin;
  plan.inputPins = InputPins();
  plan.groundPartner = 20;
  PinTests(s, plan);
}

// DAC1 from -7.5 V to below 7.5 V in steps of the window; the first point outside the
// window ends the channel.
void Sweep(Ta05State& s, int channel) {
  const double window = s.tolerance() * 10000000;
  const INT32 step = static_cast<INT32>(window);
  for (INT32 dac = -kSweepEnd; dac < kSweepEnd; dac += step) {
    s.CheckAbortRequest();
    DWORD code = s.WriteDacs(dac, 0, 1);
    if (Failed(code)) return s.FailCall(code, "orb_write_channel_block(hCHdac): %s\n");
    INT32 utest = 0, uad = 0;
    code = orb_read_channel_long(s.hCHadc, &utest);
    if (Failed(code)) return s.FailCall(code, "orb_read_channel_long(hCHadc): %s\n");
    code = orb_read_channel_long(s.hCHad, &uad);
    if (Failed(code)) return s.FailCall(code, "orb_read_channel_long(hCHad): %s\n");
    if (uad >= utest - window && uad <= utest + window) continue;
    s.Fail("ch %d out of tolerance @ +-10V (Utest=%0.3fV / Uad=%0.3f)\n", channel, utest * 1e-6, uad * 1e-6);
    return;
  }
}

void ChannelSection(Ta05State& s) {
  using chk::PinName;
  s.BeginSection("testing functionality of DIFF-channels...");
  DWORD code = s.OpenAdc(7);
  if (Failed(code)) s.FailCall(code, "orb_open_channel(hCHadc): %s\n");
  for (int c = 0; c < kChannels; ++c) {
    s.CheckAbortRequest();
    code = s.SwitchRelays(s.RouteSet({{PinName(PlusPin(c)), "DAC1"}, {PinName(MinusPin(c)), "DAC2"}}), 1);
    if (Failed(code)) s.FailCall(code, "orb_write_channel_block(hCHcpsa): %s\n");
    const Descriptor desc = Ta05State::VoltageDescriptor(c, 0);
    code = s.OpenModule(desc);
    if (Failed(code)) {
      // Two points measured by the adapter: 10 mV and 7.5 V.
      const bool calibrated = CalibrateOnDemand(s, desc, c, false, [&](int point, INT32* reference) {
        return MeasureDacPoint(s, point == 0 ? 10000 : kSweepEnd, 1, 20, 1, reference);
      });
      if (!calibrated) {
        s.CloseQuietly(&s.hCHad);
        break;
      }
    }
    s.CloseAdc();
    code = s.OpenAdc(7);
    if (Failed(code)) {
      s.FailCall(code, "orb_open_channel(hCHadc): %s\n");
    } else {
      code = s.WriteDacs(0, 0, 1);
      if (Failed(code)) s.FailCall(code, "orb_write_channel_block(hCHdac): %s\n");
      else Sweep(s, c);
    }
    s.CloseQuietly(&s.hCHad);
  }
  s.CloseAdc();
  s.EndSection();
}

// The noise of every input with both its pins and its group's first ground pin on the
// adapter's ground.
void Noise(Ta05State& s) {
  using chk::PinName;
  NoisePlan plan;
  plan.channels = kChannels;
  plan.relays = [&](int c) {
    return s.RouteSet({{PinName(PlusPin(c)), "RGND"}, {PinName(MinusPin(c)), "RGND"}, {PinName(FirstGroundPin(c)), "RGND"}});
  };
  plan.descriptor = [](int c) {
    const WORD w = static_cast<WORD>(c);
    return Descriptor{kKindDifferential, w, w, 6, 1, kRange10V, 1};
  };
  plan.waitMs = 10;
  plan.samples = 3000;
  plan.signedSamples = false;
  plan.failure = "ch %d out of tolerance\n";
  NoiseStatistics(s, plan);
}

}  // namespace

DWORD TestTA05Module(TestParams* p) {
  Ta05State s(p);
  return chk::RunProcedure(s, AinSetup("ta05.tst", kModuleDriver, "T-A05 MDD: version %s; built %s\n"), [&] {
    RangeSwitches(s);
    if (!(p->flags & chk::kFlagMddTest)) PinSections(s);
    ChannelSection(s);
    Noise(s);
  });
}

}  // namespace ain
