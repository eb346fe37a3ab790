// The models of module families on the test adapter's nets (bench/pins.h). One source file
// per family defines its model; pins.cpp lists them.
#pragma once

#include <optional>
#include <vector>

#include "bench/bench.h"

namespace bench {

struct ModuleModel {
  bool (*handles)(const Module& m);
  // What the module hangs on its pins (ground pins, input impedances, driven outputs).
  void (*loads)(const Module& m, std::vector<PinLoad>& out);
  // Its analog converter on the pins' voltages; null when it has none.
  bool (*analog)(const Module& m, const AnalogRequest& request, const AdapterSolution& s, AnalogReading* out);
  // Its digital inputs' levels on the pins' voltages, from the levels they held; null when none.
  std::optional<uint64_t> (*digital)(const Module& m, const AdapterSolution& s);
};

extern const ModuleModel kModelTA01;  // T-A01 family (type 36)
extern const ModuleModel kModelTD;    // digital I/O T-D01, T-D02, T-D03 (types 43, 40)

// The terminators a module's CAN ports have switched on, 120 ohms across CAN-H and CAN-L.
void TerminatorLoads(const Module& m, std::vector<PinLoad>& out);

// Helpers of the models.
const std::string& PinName(int pin);  // "A1".. "A40"
// A ground pin: to the module's ground unless the bench file opened it.
void GroundPin(const Module& m, int pin, double defaultOhms, std::vector<PinLoad>& out);
// A converter's noise for one reading of a channel, in codes.
double ConverterNoise(const Module& m, uint16_t channel, double defaultCodes);

}  // namespace bench
