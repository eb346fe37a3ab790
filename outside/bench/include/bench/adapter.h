// The test adapter T-X01 (module type 128, driver 0x8080) as the bench simulates it: a
// relay matrix of two sides of 16 row and 16 column lines joined by four K links, two DACs
// behind sense resistors, the supplies, an ADC with input selectors and the calibration
// block. What a channel reads follows from a DC solution of the nets that the closed
// relays form with the DACs, the ground resistors and the loads on the connector pins.
//
// Matrix lines: relay n joins row (n mod 256) / 16 with column n mod 16 of side n / 256.
// Side 0 rows A7..A1 0..6, K2_3 7, K2_4 8, INA1 9, C1_DAC2B 10, C1_DAC2 11, C1_DAC1B 12,
// C1_DAC1 13, INB1 14, R1 15; columns K2_2 0, K2_1 1, R2 2, A19 3, A17 4, A15 5, A13 6,
// A20 7, A18 8, A16 9, A14 10, A12 11, A11 12, A10 13, A9 14, A8 15. Side 1 rows R3 0,
// K1_4 1, C2_DAC2B 2, C2_DAC2 3, INB2 4, C2_DAC1 5, C2_DAC1B 6, INA2 7, A27..A21 8..14,
// K1_3 15; columns A28..A40 0..12, K1_2 13, R4 14, K1_1 15. Wired: K2_1 = K1_1,
// K2_2 = K1_2, K2_3 = K1_3, K2_4 = K1_4.
//
// Electrically: DACn drives the DACnB lines of both sides through its sense resistor RSn
// and the main DACn lines through RSn plus a fixed line resistance; every closed relay has
// a small on-resistance; R1..R4 each reach ground through the adapter's ground resistor;
// INA/INB lines are high-impedance ADC inputs; a net joined to nothing floats at 0 V.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "win32/export.h"

KRT_BEGIN_EXPORTS
namespace bench {

using Code = uint16_t;
struct Board;
struct Module;

constexpr uint16_t kAdapterType = 128;
constexpr uint16_t kAdapterDriver = 0x8080;
constexpr uint16_t kAdapterRelays = 512;

// Channel kinds of the adapter's driver (word 0 of a channel descriptor).
namespace adapter {
constexpr uint16_t kKindCalibration = 1025;  // the 80-byte calibration block
constexpr uint16_t kKindAdc = 514;           // word 7: selector; word 3 = 6: raw samples
constexpr uint16_t kKindDac = 515;           // 8-byte block: i32 DAC1, i32 DAC2 in microvolts
constexpr uint16_t kKindWatchdog = 1283;     // open and close only
constexpr uint16_t kKindRelays = 258;        // block of u16 relay numbers: exactly those closed
constexpr uint16_t kKindConfigTime = 0;      // configuration-time line (accepts byte writes)

// ADC selectors.
constexpr uint16_t kSelAgnd = 1;
constexpr uint16_t kSelCurrent3v3 = 2, kSelCurrentP12 = 3, kSelCurrentM12 = 4;
constexpr uint16_t kSelSupply3v3 = 5, kSelSupply5v = 6;  // read with inverted sign
constexpr uint16_t kSelDac1 = 7, kSelDac2 = 8;
constexpr uint16_t kSelSense1 = 9, kSelSense2 = 10;      // voltage across RS1 / RS2
constexpr uint16_t kSelIna1MinusInb1 = 11, kSelIna1 = 12, kSelIna2MinusInb2 = 13, kSelIna2 = 14;

// Result codes of the adapter's channels.
constexpr Code kCalibrationDamaged = 0x1C03;  // the block fails its check: not readable
}  // namespace adapter

// The calibration block as it is stored on the adapter (80 bytes, little-endian): i32 gains
// of the 3.3 V, +12 V and -12 V current readings @0/4/8, u32 RS1 and RS2 in micro-ohms
// @12/16, i32 offsets of the current readings @20/24/28.
// A current reading is raw * gain + offset nA; the raw reading is what the adapter's sense
// input gives for the current it draws. As delivered, the block holds the sense inputs'
// own conversion (0.93, 0.27, -0.26 uA a count less 13.4, 2.65, 10.36 mA), so that a reader
// of the block and one with those factors built in read the same currents.
struct AdapterCalibration {
  int32_t gain[3] = {930, 270, -260};
  uint32_t rsMicroOhm[2] = {10000000, 10000000};
  int32_t offset[3] = {-13400000, -2650000, -10360000};
  bool damaged = false;  // the driver refuses to read it
  std::vector<uint8_t> Bytes() const;
};

// A module's pins may sit on grounds of their own, insulated from the bus ground ("GND"):
// the grounds of its isolated pin groups, "GND1".."GND8".
constexpr int kIsolatedGroups = 8;

// A resistor between two nodes of the adapter (connector pins "A1".."A40", matrix line
// names, "GND", an isolated group's ground "GND1".."GND8"), or, with `volts` set, a source of that voltage behind the resistor: what
// a module or the wiring hangs on the pins.
//
// With `reverseOhms` above 0 it is a one-way element (a diode, an opto coupler's LED, a
// switched transistor): beyond its knee `kneeVolts` from a to b it conducts through `ohms`
// (a current of (Va - Vb - knee) / ohms from a to b); below its knee and the other way
// round it is `reverseOhms` (its leakage). `volts` and `limitAmps` do not apply to it.
struct PinLoad {
  std::string a, b = "GND";
  double ohms = 0;
  std::optional<double> volts;
  std::optional<double> limitAmps;  // a source that delivers at most this current (either way)
  double kneeVolts = 0, reverseOhms = 0;
  bool OneWay() const { return reverseOhms > 0; }
};
// A one-way element from a to b.
inline PinLoad OneWay(std::string a, std::string b, double kneeVolts, double forwardOhms, double reverseOhms) {
  PinLoad l;
  l.a = std::move(a);
  l.b = std::move(b);
  l.ohms = forwardOhms;
  l.kneeVolts = kneeVolts;
  l.reverseOhms = reverseOhms;
  return l;
}

struct Adapter {
  // What the bench file fixes ("adapter" block of a T-X01).
  double senseOhms[2] = {10, 10};  // RS1, RS2 as built
  double dacLineOhms = 127;        // fixed resistance of each main DAC line
  double relayOhms = 119;          // on-resistance of a relay (with a ground resistor: 129 ohms)
  double groundOhms = 10;          // each of R1..R4 to adapter ground
  double dacLimitVolts = 10.5;     // the DACs' output range (clamped beyond)
  double dacOffsetVolts[2] = {0, 0};
  double supplyVolts[2] = {3.30, 5.00};            // 3.3 V and 5 V supplies
  double supplyMilliamps[3] = {85.0, 42.0, -21.0};  // drawn from 3.3 V, +12 V, -12 V
  int32_t adcOffsetMicrovolts = 120;                // what the ADC reads on analog ground
  double noiseCodes = 1.2;                          // standard deviation of raw samples
  uint32_t noiseSeed = 1;
  AdapterCalibration calibration;
  std::set<uint16_t> stuckOpen, stuckClosed;        // relays that never close / never open
  std::vector<PinLoad> loads;

  // What changes (kept on disk with the board).
  std::vector<uint8_t> relays = std::vector<uint8_t>(kAdapterRelays, 0);  // as switched, 1 closed
  int32_t dacMicrovolts[2] = {0, 0};

  // The relays that conduct: switched closed and not stuck open, or stuck closed.
  std::vector<uint16_t> ClosedRelays() const;
  // Closes exactly the listed relays (numbers above 511 are empty entries).
  void SwitchRelays(const std::vector<uint16_t>& list);
  // A DAC's output as it leaves the converter: set value plus offset, within its range.
  double DacVolts(int dac) const;
};

// The DC solution of the adapter's nets, in volts and amperes.
struct AdapterSolution {
  double lines[2][2][16] = {};  // [side][0 column, 1 row][index]: voltage of each matrix line
  double senseVolts[2] = {};    // across RS1 / RS2: positive when the DAC sources current
  double groundVolts[kIsolatedGroups] = {};  // of the isolated groups' grounds GND1..GND8
  double Line(int side, bool row, int index) const { return lines[side][row ? 1 : 0][index]; }
  // A connector pin's voltage (1..40), or of a named line; 0 for an unknown name.
  double Node(const std::string& name) const;
  double Pin(int pin) const;  // connector pin 1..40; 0 for another number
  // Current into node `a` of each load, in the order the loads were given (adapter's, then extra).
  std::vector<double> loadAmps;
};
// `extra` is what a module on the adapter hangs on its pins (bench/pins.h).
AdapterSolution SolveAdapter(const Adapter& adapter, const std::vector<PinLoad>& extra = {});
// The nets the closed relays and the adapter's wired links make of the connector pins:
// pins 1..40 with the same number are joined by wire (index 0 unused).
std::array<int, 41> AdapterPinNets(const Adapter& adapter);
// Whether a name is a pin, a matrix line, "GND" or an isolated group's ground.
bool AdapterNodeKnown(const std::string& name);

// The adapter at a place of a board, nullptr when there is none.
const Adapter* AdapterAt(const Board& board, uint16_t slot, uint16_t layer);
Adapter* AdapterAt(Board& board, uint16_t slot, uint16_t layer);

// The driver's channels of an adapter. `words` is the channel's descriptor.
Code AdapterOpenChannel(const std::vector<uint16_t>& words);
Code AdapterWriteBlock(Adapter& adapter, const std::vector<uint16_t>& words, const uint8_t* data, uint32_t bytes);
Code AdapterReadBlock(const Adapter& adapter, const std::vector<uint16_t>& words, uint8_t* out, uint32_t* bytes);
// One reading of an ADC channel in microvolts, with the converter's noise; `extra` as for
// SolveAdapter.
Code AdapterReadLong(const Adapter& adapter, const std::vector<uint16_t>& words, int32_t* value,
                     const std::vector<PinLoad>& extra = {});
// One raw sample of INA1 on the statistics channel (word 3 = 6), with the ADC's noise: the
// 16-bit read gives a 12-bit two's-complement code in bits 0..11 (the converter of
// version-'A' adapters), the 32-bit read a 16-bit two's-complement code in bits 8..23.
Code AdapterReadRaw(const Adapter& adapter, const std::vector<uint16_t>& words, bool wide, uint32_t* value,
                    const std::vector<PinLoad>& extra = {});

}  // namespace bench
KRT_END_EXPORTS
