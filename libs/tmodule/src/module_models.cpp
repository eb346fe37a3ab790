// The module model table: module type and sub type -> model name and description. Central
// chips of the carriers answer as modules whose type is the carrier's board type.
#include <cstring>

#include "module_info.h"

namespace {

// A sub type that matches every sub type the row does not list.
constexpr int kOther = -1;

// One row answers for a type together with one sub type, or for the remaining sub types of that
// type. A null text and an empty text differ: null leaves the caller's field as it was, while ""
// empties it. Type 40 with an unlisted sub type keeps the old description; type 43 clears it.
struct Model {
  // Narrower than the type passed to ModuleModel, so a type above 0xFFFF matches no row and ends
  // as unknown hardware.
  WORD type;
  // Signed, so that kOther can stand beside the real sub types, which start at 0.
  int subType;              // a sub type or kOther
  const char* name;         // nullptr: the name is not written
  const char* description;  // nullptr: the description is not written
};

// Descriptions of several lines: bullet lines ("\x95 " and the text) joined by CR LF.
#define BULLET "\x95 "
// NEXT ends one bullet line and begins the following one, so a description has no line break at
// its end. The pieces are macros because adjacent string literals join at compile time. 0x95 is
// the bullet of the Windows-1252 code page. The blank after it also ends the hex escape: a digit
// written directly behind it in the same literal would be read as part of the number.
#define NEXT "\r\n" BULLET
// Shared by the rows of type 20, whose sub types differ only in name. Type 21 uses the next text,
// which differs in the converter's resolution.
#define D1 BULLET "4 individually isolated analog differential inputs for direct connection of sensors" NEXT \
           "24 bit sigma-delta converter per channel"
#define D2 BULLET "4 individually isolated analog differential inputs for direct connection of sensors" NEXT \
           "20 bit sigma-delta converter per channel"
#define D3 BULLET "8 relay output channels" NEXT "Watchdog timer"
// Used by sub type 1 of type 40 only; its other listed sub types have short texts of their own.
#define D4                                                                                                  \
  BULLET "38 digital inputs/outputs" NEXT                                                                   \
         "32 of these are in groups of 4 each, the other 6 are individually selectable (by software) as "   \
         "inputs or outputs" NEXT "6 fixed and 3 freely selectable interrupt inputs" NEXT                   \
         "2 clock or timer outputs" NEXT "3 timer or 2 timer and watch-dog, interrupt cabability"
// The common part of the type 58 descriptions. The next three macros add one line about the CAN
// interface to it, so a change here shows in all four texts. The row for unlisted sub types uses
// this part alone and so says nothing about the interface.
#define D5                                                                                                  \
  BULLET "2 independent CAN channels " NEXT "Each channel is electrically isolated" NEXT                    \
         "1 Mbit/s CAN module with full CAN functionality" NEXT                                             \
         "Supports CAN specifications 2.0 A and 2.0 B (11 and 29-bit identifiers)" NEXT                     \
         "Bus termination resistor for each channel can be switched in by software"
// Put cuts a description that does not fit its field. A line added to the common part may
// therefore cost the end of these longer texts, which is the part that tells them apart.
#define D6 D5 NEXT "high-speed (ISO 11898) CAN interface"
#define D7 D5 NEXT "fault-tolerant ()ISO 11519) CAN interface"
#define D8 D5 NEXT "fault-tolerant ()ISO 11519) and high-speed (ISO 11898) CAN interface "
// The common part of the three type 84 descriptions below; no row uses it directly. The physical
// interface follows as an added line, and an unlisted sub type gets an empty description.
#define D9                                                                                                  \
  BULLET "2 Universal Serial Ports with ESCC: for sync., async., SDLC, HDLC, bisync., ..." NEXT             \
         "Baud rate generator, DPLL and FIFO for each channel" NEXT "various clock configurations possible"
#define D10 D9 NEXT "Physical interface configurable per channel: RS-232, RS-422 or RS-485" NEXT \
            "Programmable termination resistors for RS-422 and RS-485"
#define D11 D9 NEXT "Physical interface: RS-232" NEXT "Programmable termination resistors"
#define D12 D9 NEXT "Physical interface: RS-232" NEXT                                                 \
            "20 mA Current Loop transmitters/receivers (galv. isolated) and 2 constant current sources " \
            "per channel" NEXT "Programmable termination resistors"
#define D13 BULLET "2 independent PROFIBUS DP slave channels" NEXT "RS-485, each channel electrically isolated" NEXT \
            "Automatic baud rate detection"

// The rows of the ORB-1024 exist once for type 4 and once for type 1024, and the macro keeps both
// sets the same. Sub types come in pairs, chip 1 and chip 2, for the /D, /T and /L boards: type
// 1024 with sub type 7 is "ORB-1024/T Central-Chip 2". The last row has no name, so an unlisted
// sub type leaves the name field as it was. The comma after the set is supplied where the macro is
// used.
#define ORB1024_CHIPS(t)                                                             \
  {t, 4, "ORB-1024/D Central-Chip 1", "Central chip of the ORB-1024 carrier board"}, \
  {t, 5, "ORB-1024/D Central-Chip 2", "Central chip of the ORB-1024 carrier board"}, \
  {t, 6, "ORB-1024/T Central-Chip 1", "Central chip of the ORB-1024 carrier board"}, \
  {t, 7, "ORB-1024/T Central-Chip 2", "Central chip of the ORB-1024 carrier board"}, \
  {t, 8, "ORB-1024/L Central-Chip 1", "Central chip of the ORB-1024 carrier board"}, \
  {t, 9, "ORB-1024/L Central-Chip 2", "Central chip of the ORB-1024 carrier board"}, \
  {t, kOther, nullptr, "Central chip of the ORB-1024 carrier board"}

// Sub types may have gaps: type 25 has no row for 2, so that one falls to the general "T-D08".
// Within one type the sub type can also change the model itself, as in type 36, where 4 to 8 name
// the T-A04, T-A03 and T-A02. Should two rows carry the same pair, the first exact row would win,
// but the last kOther row. A CPU module added here is not covered by ReadChipVersion, which tests
// for types 11, 12 and 14 by itself.
const Model kModels[] = {
    ORB1024_CHIPS(4),
    {11, kOther, "ORB-P11", BULLET "CPU module (486)"},
    {12, kOther, "ORB-P12", BULLET "CPU module (486) with ethernet"},
    {14, kOther, "ORB-P14", BULLET "CPU module (ARM4VI) with ethernet"},
    {16, 0, "T-D10/NO", D3},
    {16, 1, "T-D10/NC", D3},
    {16, 2, "T-D10/U", D3},
    {16, kOther, "T-D10", D3},
    {20, 0, "T-A07/S", D1},
    {20, 1, "T-A07/T", D1},
    {20, 2, "T-A07/P", D1},
    {20, 3, "T-A07/I", D1},
    {20, 4, "T-A07/C", D1},
    {20, 5, "T-A07/V", D1},
    {20, 6, "T-A07/F", D1},
    {20, 7, "T-A07/R", D1},
    {20, kOther, "T-A07", D1},
    {21, 0, "T-A06/S", D2},
    {21, 1, "T-A06/T", D2},
    {21, 2, "T-A06/R", D2},
    {21, 3, "T-A06/I", D2},
    {21, 4, "T-A06/C", D2},
    {21, 5, "T-A06/V", D2},
    {21, 6, "T-A06/F", D2},
    {21, 7, "T-A06/2R", D2},
    {21, 8, "T-A06/4", D2},
    {21, 9, "T-A06/E", D2},
    {21, kOther, "T-A06", D2},
    {24, 0, "T-D09/L", "20 optocoupled digital inputs"},
    {24, 1, "T-D09/P", "20 optocoupled digital inputs"},
    {24, kOther, "T-D09", "20 optocoupled digital inputs"},
    {25, 0, "T-D08/L", "16 optocoupled digital inputs and 4 outputs"},
    {25, 1, "T-D08/P", "16 optocoupled digital inputs and 4 outputs"},
    {25, 3, "T-D08/LX", "16 optocoupled digital inputs and 4 outputs"},
    {25, 4, "T-D08/PX", "16 optocoupled digital inputs and 4 outputs"},
    {25, kOther, "T-D08", "16 optocoupled digital inputs and 4 outputs"},
    {26, 0, "T-D07/L", "12 optocoupled digital inputs and 8 outputs"},
    {26, 1, "T-D07/P", "12 optocoupled digital inputs and 8 outputs"},
    {26, 3, "T-D07/Lx", "12 optocoupled digital inputs and 8 outputs"},
    {26, 4, "T-D07/Px", "12 optocoupled digital inputs and 8 outputs"},
    {26, kOther, "T-D07", "12 optocoupled digital inputs and 8 outputs"},
    {27, 0, "T-D06/L", "8 optocoupled digital inputs and 12 outputs"},
    {27, 1, "T-D06/P", "8 optocoupled digital inputs and 12 outputs"},
    {27, 3, "T-D06/LX", "8 optocoupled digital inputs and 12 outputs"},
    {27, 4, "T-D06/PX", "8 optocoupled digital inputs and 12 outputs"},
    {27, kOther, "T-D06", "8 optocoupled digital inputs and 12 outputs"},
    {28, 0, "T-D05/L", "4 optocoupled digital inputs and 16 outputs"},
    {28, 1, "T-D05/P", "4 optocoupled digital inputs and 16 outputs"},
    {28, 3, "T-D05/LX", "4 optocoupled digital inputs and 16 outputs"},
    {28, 4, "T-D05/PX", "4 optocoupled digital inputs and 16 outputs"},
    {28, kOther, "T-D05", "4 optocoupled digital inputs and 16 outputs"},
    {29, 2, "T-D04/X", "20 optocoupled digital outputs"},
    {29, kOther, "T-D04", "20 optocoupled digital outputs"},
    {32, kOther, "T-A05", "4 electrical isolated analog inputs, 16 bit resolution"},
    {36, 1, "T-A01/F", "20 analog inputs, 14 bit, 16 different input ranges per channel by software selectable"},
    {36, 2, "T-A01/M", "20 analog inputs, 14 bit, 16 different input ranges per channel by software selectable"},
    {36, 3, "T-A01/S", "20 analog inputs, 14 bit, 16 different input ranges per channel by software selectable"},
    {36, 4, "T-A04/M", "analog inputs"},
    {36, 5, "T-A03/F", "analog inputs"},
    {36, 6, "T-A03/S", "analog inputs"},
    {36, 7, "T-A02/L", "16 analog inputs, 12 bit, 2 different input ranges per channel by software selectable"},
    {36, 8, "T-A02/5", "16 analog inputs, 12 bit, 2 different input ranges per channel by software selectable"},
    {36, 9, "T-A01/F/i", "10 analog inputs, 14 bit, 0 ... 20 mA"},
    {36, kOther, "T-A01", "analog inputs"},
    {40, 0, "T-D02", "38 digital I/O, LED"},
    {40, 1, "T-D02/i", D4},
    {40, 2, "T-D03", "32 digital I/O, LED"},
    {40, kOther, "T-D02", nullptr},
    {42, kOther, "T-X04", "Interface for digital 5B panels"},
    {43, kOther, "T-D01", ""},
    {44, kOther, "T-M02/U", "4 analog inputs, 4 analog outputs, 18 digital I/Os"},
    {45, kOther, "T-M02/I", "4 analog inputs, 4 analog outputs, 18 digital I/Os"},
    {46, kOther, "T-X03", "Interface for analog 5B panels"},
    {48, 0, "T-O04/UI", "4 electrical isolated analog outputs, 12 bit resolution"},
    {48, 1, "T-O04/U", "4 electrical isolated analog outputs, 12 bit resolution"},
    {48, kOther, "T-O04", "4 electrical isolated analog outputs, 12 bit resolution"},
    {50, 0, "T-O02/Ui", "4 electrical isolated analog outputs, 16 bit resolution"},
    {50, 1, "T-O02/U", "4 electrical isolated analog outputs, 16 bit resolution"},
    {50, 2, "T-O01/Ui", "4 electrical isolated analog outputs, 14 bit resolution"},
    {50, 3, "T-O01/U", "4 electrical isolated analog outputs, 14 bit resolution"},
    {50, kOther, "T-O03", "4 electrical isolated analog outputs, 16 bit resolution"},
    {54, 0, "T-C01/L", "3 cascadable 16 bit counter, 12 opto inputs, 4 opto outputs"},
    {54, 1, "T-C01/P", "3 cascadable 16 bit counter, 12 opto inputs, 4 opto outputs"},
    {54, kOther, "T-C01", "3 cascadable 16 bit counter, 12 opto inputs, 4 opto outputs"},
    {58, 1, "T-F03/H", D6},
    {58, 2, "T-F03/F", D7},
    {58, 3, "T-F03/M", D8},
    {58, kOther, "T-F03", D5},
    {60, 0, "T-O02/UI", ""},
    {60, 1, "T-O02/U", ""},
    {60, 2, "T-O01/UI", ""},
    {60, 3, "T-O01/U", ""},
    {60, 4, "T-O01/L", ""},
    {60, kOther, "T-O0*/*", ""},
    {64, kOther, "T-X02", "IDE interface"},
    {68, 0, "T-S07", "SSI interface"},
    {68, 1, "T-S08", "SSI interface"},
    {68, 4, "T-S07/M", "SSI interface"},
    {68, kOther, "T-S09", "SSI interface"},
    {69, 0, "T-S06", "SSI interface"},
    {69, 1, "T-S06/M", "SSI interface"},
    {69, kOther, nullptr, "SSI interface"},
    {70, kOther, "T-S05", "SSI interface"},
    {80, kOther, "T-N03", ""},
    {81, kOther, "T-N02", ""},
    {82, kOther, "T-S04", ""},
    {84, 1, "T-S03/U", D10},
    {84, 2, "T-S03/R", D11},
    {84, 3, "T-S03/C", D12},
    {84, kOther, "T-S03", ""},
    {88, 0, "T-S02/232", ""},
    {88, 1, "T-S02/4xx", ""},
    {88, kOther, "T-S02", ""},
    {91, 1, "T-F01", D13},
    {91, kOther, "T-F02", nullptr},
    {100, kOther, "T-N01", ""},
    {112, 0, "T-M01/B10", "Universal analog and digital IO-module"},
    {112, kOther, "T-M01", "Universal analog and digital IO-module"},
    {128, kOther, "T-X01", "Test module to test other Quorva modules."},
    {132, 3, "T-H01/D", "LCD controller for SX16H003"},
    {132, 4, "T-H01/T", "LCD controller for TX16D11"},
    {132, 5, "T-H01/L", "LCD controller for TX09D70"},
    {132, kOther, "T-H01", "LCD controller"},
    {238, 0, "ORB-238 Central-Chip", "Central chip of the ORB-238 carrier board"},
    {238, kOther, "Central-Chip", "Central chip of the carrier board"},
    {240, 1, "ORB-240/SST Central-Chip", "Central chip of the ORB-240 / SST carrier board"},
    {240, 2, "ORB-242/6 Central-Chip", "Central chip of the ORB-242/6 carrier board"},
    {240, 3, "ORB-240 Central-Chip", "Central chip of the ORB-240 carrier board"},
    {240, kOther, "Central-Chip", "Central chip of the carrier board"},
    {241, kOther, "ORB-241 Central-Chip", "Central chip of the ORB-241 carrier board"},
    {242, 0, "ORB-242/3 Central-Chip", "Central chip of the ORB-242/3 carrier board"},
    {242, 1, "ORB-242/4 Central-Chip", "Central chip of the ORB-242/4 carrier board"},
    {242, 2, "ORB-242/6 Central-Chip", "Central chip of the ORB-242/6 carrier board"},
    {242, kOther, "ORB-242/x Central-Chip", "Central chip of a ORB-242/x carrier board"},
    {243, kOther, "ORB-243 Central-Chip", "Central chip of the ORB-243 carrier board"},
    {244, kOther, "ORB-244 Central-Chip", "Central chip of the ORB-244 carrier board"},
    {253, 1, "T-S01", BULLET "Customer specific module, made for one customer only"},
    {253, kOther, "Customer specific module", "Customer specific module"},
    {768, kOther, "ORB-768 Central-Chip", "Central chip of the ORB-768 carrier board"},
    ORB1024_CHIPS(1024),
    {1536, kOther, "ORB-1536 Central-Chip", "Central chip of the ORB-1536 card in local PCI slot"},
};

// Kept outside the table, so its type 0 is never compared. Both texts are set, which means that
// unknown hardware replaces whatever name and description stood in the fields before.
// ReadModuleInfo arrives here with type 0 when the module does not answer.
const Model kUnknown = {0, kOther, "Unknown Hardware", "This hardware cannot be specified."};

// There is no size parameter: the field must have the size of the CModuleInfo fields. A null text
// returns at once and leaves the field untouched.
void Put(char* field, const char* text) {
  if (!text) return;
  // Taken from the member, so a changed field size is followed here without an edit.
  constexpr size_t kField = sizeof(CModuleInfo::modelName);
  // Put serves the name and the description with one limit. If the two fields ever differ in size,
  // the build stops here, before a copy could run past the smaller one.
  static_assert(sizeof(CModuleInfo::description) == kField);
  size_t n = std::strlen(text);
  // A text that is too long is cut to leave the last byte for the terminator. The cut counts
  // bytes, so it can fall in the middle of a bullet line.
  if (n > kField - 1) n = kField - 1;
  std::memcpy(field, text, n);
  // Ends the text explicitly, since the copy above does not include the terminator. Bytes behind
  // it may still hold the tail of an earlier, longer text.
  field[n] = 0;
}

}  // namespace

// Both buffers must be as large as the CModuleInfo fields. An exact row is preferred, then the
// general row of the type, then kUnknown: type 25 gives "T-D08/PX" for sub type 4, "T-D08" for sub
// type 2, and type 99 gives "Unknown Hardware". There is no result value, so a caller learns of an
// unknown type only from the texts.
void ModuleModel(DWORD type, DWORD subType, char* modelName, char* description) {
  const Model* found = nullptr;
  // Remembers the general row of the type while the search for an exact one goes on.
  const Model* other = nullptr;
  for (const Model& m : kModels) {
    if (m.type != type) continue;
    if (m.subType == kOther) {
      // No break here, because an exact row may still follow. The search therefore does not depend
      // on the general row standing last in its type.
      other = &m;
    } else if (DWORD(m.subType) == subType) {
      // The general row was sorted out before the unsigned comparison. Otherwise a sub type of
      // 0xFFFFFFFF would equal kOther converted to DWORD and count as an exact match.
      found = &m;
      break;
    }
  }
  // After this line found is never null, so both texts can be fetched without a further check.
  if (!found) found = other ? other : &kUnknown;
  // The two fields are written independently: type 69 with an unlisted sub type sets only the
  // description. A caller that reuses its buffers and does not want an old name to remain has to
  // empty them first.
  Put(modelName, found->name);
  Put(description, found->description);
}
