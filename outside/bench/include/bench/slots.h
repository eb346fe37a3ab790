// The slots of a carrier board as the slot tests and the operator's hands reach them. The
// 40 pins of a slot (A1..A40, board side) are the connector pins of the module in it
// (layer 0): a T-X01's nets, or a digital test module's pins through its model. The board
// may join two pins of a slot (bench file "slotShorts") or leave a pin without contact to
// the module ("slotOpens"); the operator's 5 V probe behind 1 kohm touches one pin at a
// time. Modules of the board without a slot (bench file "spares") wait on the bench for the
// operator to place them; the operator moves modules between slots (the CPU module too)
// and sets the ORB-238's dial switch (bench file "dial").
//
// Placements are volatile state of the board (every process on the bench sees them); the
// probe is the process's own, as the operator's hand is the station's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bench/adapter.h"
#include "win32/export.h"

KRT_BEGIN_EXPORTS
namespace bench {

struct Board;
struct Module;

// The slot of a spare module: on the bench, in no slot (its layer numbers the spares).
constexpr uint16_t kSpareSlot = 0xFFFF;

// The probe: 5 V behind 1 kohm, on each pin for this many readings of its slot by the test
// (adapter ADC readings and register reads alike).
constexpr double kProbeVolts = 5.0, kProbeOhms = 1000.0;
constexpr int kProbeReadings = 100;

// The digital test modules' register block (T-X05, and the T-D02 in the ORB-242/6's slots):
// data words at +4, +6, +8 (A1..A16, A17..A32, A33..A40), direction words at +10, +12, +14
// (bit 1 = output). Outputs drive 0 or 5 V behind 50 ohms; inputs read high above 2 V.
constexpr uint16_t kSlotDataWords = 4, kSlotDirectionWords = 10;
constexpr double kSlotOutputVolts = 5.0, kSlotOutputOhms = 50.0, kSlotInputHighVolts = 2.0;

// Starts the probe's walk over `pins` (1..40, in order) of (board, slot); `lastLeft` runs
// once the probe leaves the last pin (on the thread whose reading moved it). A walk before
// it ends. False with *error when there is no bench or no such board.
bool StartProbeWalk(uint16_t board, uint16_t slot, std::vector<int> pins, std::function<void()> lastLeft,
                    std::string* error);
void EndProbeWalk();
// The pin the probe touches on (board, slot) now, 0 for none.
int ProbePin(uint16_t board, uint16_t slot);
// One reading of the slot by the test: the probe moves on after its readings there.
void NoteSlotReading(uint16_t board, uint16_t slot);

// What the slot adds to the nets of a T-X01 in it: its shorts and the probe.
void SlotLoads(const Board& board, uint16_t slot, std::vector<PinLoad>& out);
// The levels (bit n - 1 for pin An) that the pins of a digital module in its slot read,
// with the pins of `outputs` driving the levels of `driven`.
uint64_t SlotPinLevels(const Board& board, const Module& m, uint64_t outputs, uint64_t driven);

// The operator's hands: a spare of `kind` into the empty slot (layer 0); the module at
// (from, 0) into the empty slot `to`; a module back where it was (an undo). False with
// *error set.
bool PlaceSpare(uint16_t board, const std::string& kind, uint16_t slot, std::string* error);
bool MoveModule(uint16_t board, uint16_t from, uint16_t to, std::string* error);
// The module at (slot, layer) to (toSlot, toLayer), which must be free.
bool ReturnModule(uint16_t board, uint16_t slot, uint16_t layer, uint16_t toSlot, uint16_t toLayer,
                  std::string* error);
// Where a spare of `kind` is (its layer under kSpareSlot), for an undo; -1 when none.
int SpareLayer(uint16_t board, const std::string& kind);

// The ORB-238's dial switch (its controller at slot 9): set, and read (-1 without one).
bool SetDial(uint16_t board, uint8_t value, std::string* error);
int DialValue(uint16_t board);
// Whether a module is the ORB-238's controller, whose dial-switch channel reads the dial.
bool IsSocketeerController(const Module& m);

}  // namespace bench
KRT_END_EXPORTS
