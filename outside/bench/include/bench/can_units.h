// The older family's CAN units: the CAN module V-49 (type 0x31) in a carrier slot and the
// CAN link J-F03 of a QVX-6. Each holds one CAN controller, a node of a bus of the wires
// (bench/wires.h) on its port "CAN0": the module's "b/s/CAN0", the link's "b/L/CAN0" (L the
// link's letter). The libraries V049_LIB and JP64_LIB drive them (outside/can_lib).
//
// A QVX-6's links are fitted by the bench file's "links" (per letter A to F: "kind" a J-Port
// name such as "J-F03" or "J-S04", or "type" its type code; "revision"; "eeprom" the words
// of the link's 64-word EEPROM). They are what the SCC EEPROMs say: SCC s (area 1 to 3)
// serves links 2(s - 1) and 2(s - 1) + 1; its word 0 is 0x0720 (the J-Port variant), word 2
// its SCC type (1: ESCC 85130), word 3 its clock word (0x0737), words 8 and 9 the type code
// and status (revision in the low byte, high byte 0 when fitted) of its first link, 12 and
// 13 those of its second. A link's own EEPROM is area 32 + link (word 1 the type code,
// word 2 the revision as fitted). A J-F03 link has the CAN port, a serial J-S link a serial
// port "S".
//
// Registers that read back: the V-49's DOUT-0 and DOUT-1 are bits 0 and 1 of its driven
// lines (Module::digitalOut); a link's LED is bit 8 + link of the board's LED word
// (Board::led). Both are volatile state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "win32/export.h"

KRT_BEGIN_EXPORTS
namespace bench {

struct Board;
struct Module;

constexpr uint16_t kV49ModuleType = 0x31;
constexpr uint16_t kJF03TypeCode = 64;
constexpr uint16_t kQvxLinks = 6;  // A to F
constexpr uint16_t kSccWordVariant = 0x0720, kSccDefaultType = 1, kSccDefaultClock = 0x0737;

bool IsV49Module(const Module& m);
// The type code of a QVX-6's link (0 = A) as its SCC's EEPROM gives it; none when the board
// is no QVX-6, the SCC holds no J-Port variant or the link is not fitted.
std::optional<uint16_t> QvxLinkTypeCode(const Board& b, uint16_t link);
bool IsCanLink(const Board& b, uint16_t link);
// The J-Port name of a type code ("J-F03" for 64), "" for a code the table lacks.
std::string JPortKindName(uint16_t typeCode);

// The V-49's DOUT-0/1 and a link's LED.
bool V49Output(const Module& m, uint16_t index);
void SetV49Output(Module& m, uint16_t index, bool on);
bool QvxLinkLed(const Board& b, uint16_t link);
void SetQvxLinkLed(Board& b, uint16_t link, bool on);

}  // namespace bench
KRT_END_EXPORTS
