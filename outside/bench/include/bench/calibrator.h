// The process calibrator on a PC serial port (bench file: the top-level block "calibrator":
// {"com": n, "silent": false, "readBackOffset": 0}), served on a pseudo-terminal in each
// process that loads the bench, as the boot monitors are. It speaks the line protocol of
// outside/fluke725/README.md: one command line, one answer line.
//
// Its sources drive what its terminal pairs are wired to on the connector of a module on a
// test adapter (PlaceCalibrator; the operator's wiring of the test host):
//  - the current source (function 0,0): 0 to 24 mA out of mA+ into what the mA pair is
//    wired to, back into mA- (compliance 20 V); its lower display reads the current that
//    flows, in nA (an open loop reads 0);
//  - the type K thermocouple source (function 4,1): between V and COM the emf of the set
//    temperature less the room's (the bench file's "roomCelsius", 22.6 °C by default, as
//    the calibrator compensates its own cold junction); its lower display reads the set
//    value in hundredths of a degree x 100 (ten-thousandths), off by `readBackOffset`.
// Faults: `silent` (it answers nothing), `readBackOffset`.
//
// Where the terminals are wired and what the sources give is volatile state of the module
// they are wired to, so that every process on the bench solves the station alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win32/export.h"

KRT_BEGIN_EXPORTS
namespace bench {

struct Module;
struct PinLoad;

struct CalibratorSpec {
  uint16_t com = 0;
  bool silent = false;
  int32_t readBackOffset = 0;
};

enum class CalibratorPair : uint8_t { kMilliamps, kVolts };

// Wires a terminal pair (mA+ and mA-, or V and COM) to connector pins 1..40 of the module on
// the adapter at (board, slot, adapterLayer); wiring a pair again moves it. False, with
// *error set, when there is no bench, no such board or no module on an adapter there.
bool PlaceCalibrator(uint16_t board, uint16_t slot, uint16_t adapterLayer, CalibratorPair pair, int pinA, int pinB,
                     std::string* error);
// Takes off that module the pairs wired between pins a and b (either way round; both 0:
// every pair); *removed gets how many.
bool UnplaceCalibrator(uint16_t board, uint16_t slot, uint16_t adapterLayer, int pinA, int pinB, int* removed,
                       std::string* error);
// The elements the calibrator's wired pairs add to a module's loads (pins.cpp appends them
// last, the current source the very last).
void CalibratorLoads(const Module& m, std::vector<PinLoad>& out);

// The room's temperature of the process's bench (°C).
double RoomCelsius();
// A PT100's resistance (IEC 60751, 0 to 850 °C) and the type K thermocouple's emf against
// 0 °C (ITS-90, 0 to 1372 °C, mV) with its inverse.
double Pt100Ohms(double celsius);
double TypeKMillivolts(double celsius);
double TypeKCelsius(double millivolts);

// The host device registered for the calibrator on COM<com>, empty when none serves it.
std::string CalibratorDevice(uint16_t com);

}  // namespace bench
KRT_END_EXPORTS
