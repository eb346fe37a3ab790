// The module under test on the test adapter's nets. A module sitting on a T-X01 (at the
// adapter's layer + 1) joins the adapter's nets through a model of its module family: which
// connector pins are ground, inputs and outputs, an input's impedance and converter, an
// output's drive, and the faults the bench file injects. Its analog inputs then read the
// voltages the solver gives for its pins; its digital inputs switch with hysteresis on them.
// A module with no adapter below it reads its bench-file `signals` and `digitalIn`.
//
// A module family's model lives in one source file (model_<family>.cpp) and is found by
// module type; a family without a model adds nothing to the nets.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bench/adapter.h"
#include "win32/export.h"

KRT_BEGIN_EXPORTS
namespace bench {

struct Board;
struct Module;

// The electrical settings of a module's pins (bench file: the module's "pins" block). A
// value left unset takes the family's default.
struct PinSettings {
  std::optional<double> groundOhms;   // each ground pin to the module's ground
  // Between each isolated pin group's ground and the bus ground, and between any two of them.
  std::optional<double> insulationOhms;
  std::optional<double> inputOhms;    // each input pin to the module's ground
  std::optional<double> shuntOhms;    // current inputs: between the two pins of a channel
  std::optional<double> noiseCodes;   // standard deviation of the converter, in codes
  uint32_t seed = 1;
  std::optional<double> onVolts, offVolts;  // digital inputs: switching thresholds
  std::optional<double> outputVolts, outputOhms, outputMilliamps;  // digital outputs: drive
  // Faults.
  std::set<int> openGround;                 // ground pins with no connection
  std::vector<PinLoad> leaks;               // insulation breakdowns (between pins or to GND)
  std::map<uint16_t, double> channelGain;   // a channel's reading off by this fraction
  std::map<uint16_t, int32_t> channelOffset;  // ... and by this many microvolts (nA)
  std::map<uint16_t, double> noisyChannels;   // a channel's noise, in codes
  std::set<uint16_t> deadOutputs;             // outputs that drive nothing
  std::map<uint16_t, bool> stuckOutputs;      // outputs that stay low (false) or high (true)
  std::map<uint16_t, double> lineOnVolts, lineOffVolts;  // a digital input's own thresholds
  std::set<int> deadInputs;                 // input pins that do not reach the converter
  std::set<uint16_t> openCurrentInputs;     // current inputs whose shunt is broken (read 0)
  // Digital I/O modules with interrupt input, timers and watchdog.
  uint32_t lostInterrupts = 0;      // rising edges whose interrupt never arrives
  std::set<uint16_t> standingTimers;  // timers whose count stands
  bool watchdogStuck = false;       // the watchdog never releases its outputs
  std::optional<uint8_t> ledReadback;  // the LED reads back this value whatever was written
  std::set<uint16_t> refuseCalibration;  // analog channels whose calibration controls fail
  // Transistor outputs (T-C01): an output's saturation voltage, by output.
  std::map<uint16_t, double> saturationVolts;
  bool bothEdges = false;           // counters count the falling edges of their inputs too
};

// What a channel asks of the module's converter: descriptor kind, channel, flags (bit 2
// uncorrected), range code.
struct AnalogRequest {
  uint16_t kind = 0, channel = 0;
  uint32_t flags = 0;
  uint16_t range = 0;
};

// The reading of an analog input: the value in millionths of the unit (microvolts,
// nanoamperes) before calibration, and the converter's raw code.
struct AnalogReading {
  int64_t value = 0;
  int32_t code = 0;
};

// The model of a module family on the adapter's nets (one source file per family holds the
// shipped ones). Pins of an isolated group go to that group's ground ("GND1".."GND8")
// instead of "GND"; the insulation around each group is added to what the model hangs on
// the pins.
struct ModuleModel {
  bool (*handles)(const Module& m);
  // What the module hangs on its pins (ground pins, input impedances, driven outputs).
  void (*loads)(const Module& m, std::vector<PinLoad>& out);
  // Its analog converter on the pins' voltages; null when it has none.
  bool (*analog)(const Module& m, const AnalogRequest& request, const AdapterSolution& s, AnalogReading* out);
  // Its digital inputs' levels on the pins' voltages, from the levels they held; null when none.
  std::optional<uint64_t> (*digital)(const Module& m, const AdapterSolution& s);
  // Its register window (bench/registers.h): a byte (width 1) or a 16-bit word (width 2) at
  // an offset 0..255 of the window; null when it has none.
  uint16_t (*readRegister)(const Module& m, uint16_t offset, int width) = nullptr;
  void (*writeRegister)(Module& m, uint16_t offset, int width, uint16_t value) = nullptr;
  // Port 0x40, the window enable, after reset: nonzero for a window that is always decoded.
  uint16_t windowEnable = 0;
  // Called after one of its analog outputs was written, with the output's index: what the
  // module's driver does in its registers for that output.
  void (*outputWritten)(Module& m, uint16_t index) = nullptr;
};
// A model of its own (tests), asked before the shipped ones until it is removed.
void AddModuleModel(const ModuleModel* model);
void RemoveModuleModel(const ModuleModel* model);

// The insulation of an isolated pin group when the bench file gives none (100 Mohm).
constexpr double kDefaultInsulationOhms = 100e6;

// The adapter under a module (at layer - 1 of its slot), nullptr when there is none.
const Adapter* AdapterUnder(const Board& board, const Module& module);
// The module on an adapter (at layer + 1), nullptr when there is none.
const Module* ModuleOn(const Board& board, uint16_t slot, uint16_t adapterLayer);

// What a module hangs on the adapter's pins in its present state, with the insulation of
// every isolated group that its loads name.
std::vector<PinLoad> ModulePinLoads(const Module& module);
// The adapter's nets with the module that sits on it.
AdapterSolution SolveStation(const Board& board, uint16_t slot, uint16_t adapterLayer);

// A module's analog input read from its pins; false when the module is not on an adapter or
// its family has no model for that channel (the caller reads `signals` then).
bool ReadAnalogPins(const Board& board, const Module& module, const AnalogRequest& request, AnalogReading* out);

// After a change of the adapter or of a module's outputs: the digital inputs of every
// module on an adapter of the board switch on the new pin voltages.
void SettleStations(Board& board);

// The digital input levels of a module on an adapter (its comparators), or nullopt when it
// is not on an adapter or has no model of digital inputs.
std::optional<uint64_t> DigitalPinLevels(const Board& board, const Module& module);

// The operator's wiring on the connector pins of the module on the adapter at (board, slot,
// adapterLayer): wires and resistors between its pins ("A1".."A40", "GND"). They are solver
// elements of the station like the module's own loads, and volatile state, so that every
// process on the bench sees them. `change` edits the list; the station's digital inputs
// then switch on the new pin voltages. False, with *error set, when there is no bench, no
// such board or no module on an adapter there.
bool ChangeWiring(uint16_t board, uint16_t slot, uint16_t adapterLayer,
                  const std::function<void(std::vector<PinLoad>&)>& change, std::string* error);

// Seeded, deterministic noise: the next value of stream `stream` of generator `seed`, a
// standard normal deviate. Each (seed, stream) runs its own sequence in a process.
double NoiseSample(uint32_t seed, uint64_t stream);

}  // namespace bench
KRT_END_EXPORTS
