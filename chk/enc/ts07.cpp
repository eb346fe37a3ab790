// The SSI encoder module test: the module's lines are reached through its register ports,
// not through module channels. The adapter's DACs drive the DATA inputs while a port word
// is read, or a port word drives the DATA outputs while the adapter's measuring inputs read
// them.
#include "ts07.h"

#include <iterator>
#include <string>

#include "chk/matrix.h"
#include "chk/procedure.h"
#include "orbw32.h"

namespace enc {
namespace {

// Only the low 16 bits decide: 0x00010000 counts as success, 0x00010001 as failure.
bool Failed(DWORD code) { return (code & 0xFFFF) != 0; }

// The order is fixed by the accessors of Ts07State, which read tst[0], tstRaw[1] and tstRaw[2]; a
// key put in between would shift the limits.
constexpr chk::TstKey kKeys[] = {{"Leak", 0.1}, {"LevelTrue"}, {"LevelFalse"}};
constexpr WORD kModuleDriver = 0x8044;
constexpr DWORD kOutputPort = 18;
constexpr WORD kOutputEnable = 0x8000;

// How the DATA-input test reads one line or pair: a bit of a port word.
enum class Kind { kNamedLine, kChannel, kPair };
// The layout's kind decides which field names the line in a message: name, channel or the two
// pins. The fields first and bit are used for all three kinds.
struct InputLine {
  const char* name;  // the named line's
  char channel;      // the channel's letter
  int first, second; // pins (second 0 for a named line)
  int bit;
};
struct DataInputLayout {
  Kind kind;
  DWORD port;  // from PortBase
  // The two differ when the base already holds the bit: base 0x10 with port 16 gives 0x10 by OR,
  // 0x20 by addition.
  bool orBase;  // PortBase OR port, else PortBase + port
  const InputLine* lines;
  size_t count;
};

// Variant 1 takes only the first entry, so DATA+ of ch. A has to stay in front.
constexpr InputLine kNamedLines[] = {{"DATA+ of ch. A", 0, 3, 0, 8},
                                     {"DATA+ of ch. B", 0, 8, 0, 9},
                                     {"DATA- of ch. A", 0, 4, 0, 10},
                                     {"DATA- of ch. B", 0, 9, 0, 11}};
constexpr InputLine kChannels[] = {{nullptr, 'A', 3, 4, 6}, {nullptr, 'B', 8, 9, 7}};
constexpr InputLine kFourPairs[] = {{nullptr, 0, 3, 4, 6}, {nullptr, 0, 8, 9, 7}, {nullptr, 0, 13, 14, 2}, {nullptr, 0, 18, 19, 3}};
constexpr InputLine kEightPairs[] = {{nullptr, 0, 1, 2, 10},   {nullptr, 0, 3, 4, 8},   {nullptr, 0, 6, 7, 11},
                                     {nullptr, 0, 8, 9, 9},    {nullptr, 0, 11, 12, 12}, {nullptr, 0, 13, 14, 13},
                                     {nullptr, 0, 16, 17, 14}, {nullptr, 0, 18, 19, 15}};

// The second pin is first + 1, so {11, 0} stands for A11/A12, switched by bit 0 of the port word.
struct OutputPair {
  int first, bit;
};
constexpr OutputPair kOutputPairs[] = {{1, 4}, {6, 5}, {11, 0}, {16, 1}};

struct Ts07State : chk::ProcedureState {
  explicit Ts07State(TestParams* p)
      : ProcedureState(p), variant(p->variant), letter(static_cast<char>(p->version & 0xFF)) {}
  WORD variant;
  char letter;

  double leak() const { return tst[0]; }  // milliamperes
  INT32 levelTrue() const { return tstRaw[1]; }
  INT32 levelFalse() const { return tstRaw[2]; }

  // The layout of the DATA-input test by variant and version letter.
  DataInputLayout Layout() const {
    // Tested first because variant 4 has this layout whatever its letter; the letter decides only
    // for the other variants.
    if (variant == 4) return {Kind::kPair, 48, false, kEightPairs, std::size(kEightPairs)};
    if (letter < 'C') return {Kind::kNamedLine, 16, true, kNamedLines, variant == 1 ? 1u : std::size(kNamedLines)};
    if (letter == 'C') return {Kind::kChannel, 0, false, kChannels, std::size(kChannels)};
    return {Kind::kPair, 18, false, kFourPairs, std::size(kFourPairs)};
  }

  // A port word of the module; a failure ends the procedure (result 6).
  DWORD ReadPort(DWORD address) {
    DWORD value = 0;
    DWORD code = orb_read_port(board, adapterSlot, ModuleLayer(), address, 1, 2, &value);
    if (Failed(code)) {
      ReportDriverError(code, "orb_read_port(): %s\n");
      // Ending by exception lets the callers use the returned word without a check of their own.
      throw chk::ProcedureEnded{chk::kResultDriverCall};
    }
    return value;
  }
  void WritePort(DWORD address, WORD word) {
    DWORD value = word;
    DWORD code = orb_write_port(board, adapterSlot, ModuleLayer(), address, 1, 2, &value);
    if (Failed(code)) {
      ReportDriverError(code, "orb_write_port(): %s\n");
      throw chk::ProcedureEnded{chk::kResultDriverCall};
    }
  }
};

// With 5 V from DAC1 on it, a grounded pin draws current; less than ten times the leak limit
// counts as open. With a limit of 0.1 mA, 0.8 mA fails and 1.2 mA passes.
void GroundPins(Ts07State& s) {
  s.BeginSection("testing GND pins...");
  s.OpenAdapterAdc(9, 100);
  s.SetAdapterDacs(0, 0);
  s.SetAdapterDacs(5000000, 0);
  for (int pin : {5, 10}) {
    const double i = s.Milliamps(s.MeasureConnection({{chk::PinName(pin), "DAC1"}}), true);
    if (i < 10 * s.leak()) s.Fail("A%d does not seem to have connection to GND\n", pin);
  }
  s.SetAdapterDacs(0, 0);
  s.EndSection();
  s.CloseAdc();
}

// The same measurement as in GroundPins with the opposite verdict: a current above the leak limit
// itself is the error. With a limit of 0.1 mA, 0.5 mA fails in both sections.
void DataInsulation(Ts07State& s) {
  s.BeginSection("testing insulation of DATA pins...");
  s.OpenAdapterAdc(9, 300);
  s.SetAdapterDacs(0, 0);
  s.SetAdapterDacs(5000000, 0);
  for (int pin : {3, 8, 4, 9}) {
    s.CheckAbortRequest();
    const double i = s.Milliamps(s.MeasureConnection({{chk::PinName(pin), "DAC1"}}), true);
    if (i > s.leak()) s.Fail("A%d seems to have connection to GND\n", pin);
  }
  s.SetAdapterDacs(0, 0);
  s.EndSection();
  s.CloseAdc();
}

// Each line is driven Lo, then Hi, over one relay setting, and the same bit is read after each; a
// bit stuck at either level therefore gives one message, not two.
void DataInputs(Ts07State& s) {
  s.BeginSection("testing functionality of DATA inputs...");
  const DataInputLayout layout = s.Layout();
  const DWORD port = layout.orBase ? (s.PortBase | layout.port) : s.PortBase + layout.port;
  for (size_t i = 0; i < layout.count; ++i) {
    const InputLine& l = layout.lines[i];
    s.CheckAbortRequest();
    if (layout.kind == Kind::kNamedLine) {
      s.SetAdapterDacs(0, 0);
      s.WriteRelays(s.RouteSet({{chk::PinName(l.first), "DAC1"}}));
    } else {
      // Lo is 0 V on the first pin and 5 V on the second, Hi the reverse. The levels are set
      // before the relays switch, so the pair is not connected while the DACs still hold the
      // previous pass's Hi.
      s.SetAdapterDacs(0, 5000000);
      s.WriteRelays(s.RouteSet({{chk::PinName(l.first), "DAC1"}, {chk::PinName(l.second), "DAC2"}}));
    }
    if (s.ReadPort(port) >> l.bit & 1) {
      if (layout.kind == Kind::kNamedLine) s.Fail("%s was Hi on Lo input\n", l.name);
      else if (layout.kind == Kind::kChannel) s.Fail("DATA on channel %c was Hi on Lo input\n", l.channel);
      else s.Fail("DATA on inputs A%d/A%d was Hi on Lo input\n", l.first, l.second);
    }
    if (layout.kind == Kind::kNamedLine) s.SetAdapterDacs(4500000, 0);
    else s.SetAdapterDacs(5000000, 0);
    if (!(s.ReadPort(port) >> l.bit & 1)) {
      if (layout.kind == Kind::kNamedLine) s.Fail("%s was Lo on Hi input\n", l.name);
      else if (layout.kind == Kind::kChannel) s.Fail("DATA on channel %c was Lo on Hi input\n", l.channel);
      else s.Fail("DATA on on inputs A%d/A%d was Lo on Hi input\n", l.first, l.second);
    }
  }
  s.SetAdapterDacs(0, 0);
  s.CloseQuietly(&s.hCHdac);
  s.EndSection();
}

void DataOutputs(Ts07State& s) {
  s.BeginSection("testing functionality of DATA outputs...");
  const DWORD port = s.PortBase + kOutputPort;
  for (const OutputPair& o : kOutputPairs) {
    s.CheckAbortRequest();
    s.WriteRelays(s.RouteSet({{chk::PinName(o.first), "INA"}, {chk::PinName(o.first + 1), "INB"}, {"A20", "RGND"}}));
    // The ADC is opened anew for each pair, after the routing, because its channel depends on the
    // side INA was routed to.
    s.OpenAdapterAdc(s.RoutedInaSide() == 0 ? 11 : 13, 300);
    s.WritePort(port, kOutputEnable);
    INT32 v = s.ReadAdc();
    if (v > s.levelFalse())
      s.Fail("voltage on outputs A%d/A%d was too high on Lo level (%0.3fV)\n", o.first, o.first + 1, v * 1e-6);
    // Sets just this pair's bit beside the enable bit: bit 4 for A1/A2 gives 0x8010, and the other
    // pairs' bits stay 0.
    s.WritePort(port, static_cast<WORD>(kOutputEnable | 1u << o.bit));
    v = s.ReadAdc();
    if (v < s.levelTrue())
      s.Fail("voltage on outputs A%d/A%d was too low on Hi level (%0.3fV)\n", o.first, o.first + 1, v * 1e-6);
    s.CloseAdc();
  }
  s.EndSection();
}

const chk::FrameSetup kSetup = [] {
  chk::FrameSetup f{"ts07.tst", kKeys, std::size(kKeys), kModuleDriver, "T-S07 MDD: version %s; built %s\n"};
  // Needed because DataInputs and DataOutputs form their port addresses from PortBase.
  f.readPortBase = true;
  f.readAdcOffset = true;
  return f;
}();

}  // namespace

DWORD TestTS07Module(TestParams* p) {
  Ts07State s(p);
  return chk::RunProcedure(s, kSetup, [&] {
    GroundPins(s);
    DataInsulation(s);
    DataInputs(s);
    // For variant 0 this is the same letter limit, 'D', from which Layout chooses the four pairs.
    if (s.variant == 0 && s.letter > 'C') DataOutputs(s);
  });
}

}  // namespace enc
