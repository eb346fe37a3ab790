// The Tarbus carrier's board object: whether the carrier reacts, and the text that
// describes each of its modules.
#include <afxwin.h>

#include "board.h"
#include "krt1_calls.h"
#include "module_info.h"
#include "orbw32.h"
#include "qvx_resource.h"
#include "win32/module.h"

namespace {

// Reaches the Tarbus carrier through lazily bound ORBW32 functions. StartOrReset asks whether the
// board reacts and offers a reset if it does not. EepromInfoText walks the slot and layer
// positions and appends a text block from ModuleText for those that answer. After failed calls and
// EEPROM reads the library's error state is cleared, so that it does not linger into the next
// call.
constexpr char kOrb[] = "orbw32.dll";
#define ORB_PROC(name) const w32::LazyProc<decltype(::name)> name##_(kOrb, #name)
ORB_PROC(orb_clear_error);
ORB_PROC(orb_board_reacting);
ORB_PROC(orb_reset_board);
ORB_PROC(orb_get_module_info);
ORB_PROC(orb_read_eeprom);
#undef ORB_PROC

constexpr WORD kPlaces = 16;
constexpr WORD kEepromWords = 64;

// The lines of one module at (slot, layer).
CString ModuleText(WORD board, WORD slot, WORD layer, WORD type) {
  // The reads below take no arguments: they find the module by board, slot and layer, so these
  // fields must be set first.
  CModuleInfo module;
  module.board = board;
  module.slot = slot;
  module.layer = layer;
  module.ReadModuleInfo();
  module.ReadChipVersion();
  CString text, line;
  line.Format("Module Name:      %s\n", module.GetModelName());
  text += line;
  line.Format("Module Type:      %hu\n", type);
  text += line;
  line.Format("Slot / Layer:     %hu / %hu\n", slot, layer);
  text += line;
  line.Format("Serial Number:    %hu\n", WORD(module.serialNumber));
  text += line;
  line.Format("Module Version:   %s\n", module.GetVersionText());
  text += line;
  line.Format("Production State: %s\n", module.GetProductionState());
  text += line;
  line.Format("Production Date:  %s\n", module.GetProductionDate());
  text += line;
  // Values 1 to 26 are shown as letters: 3 gives 'A' + 3 - 1, so the line reads "C (3)". 0 or 27
  // falls outside the alphabet and is shown as "-" with the number. All bits set is tested first
  // and reads as "not set".
  const DWORD design = module.chipVersion[0];
  if (design == 0xFFFFFFFFu)
    line = "Chip-Design:      not set\n";
  else if (design >= 1 && design <= 26)
    line.Format("Chip-Design:      %lC (%lu)\n", wchar_t('A' + design - 1), design);
  else
    line.Format("Chip-Design:      - (%lu)\n", design);
  text += line;
  line.Format("Description:      %s\n", module.GetDescription());
  text += line;
  // The EEPROM is addressed in bytes but listed in words: word 5 is read at offset 10, and the
  // last one, 63, at 126. The value starts at 0 on each pass, so one word's content cannot carry
  // over into the next line.
  for (WORD word = 0; word < kEepromWords; ++word) {
    WORD value = 0;
    orb_read_eeprom_(board, slot, layer, DWORD(2 * word), 2, &value);
    orb_clear_error_();
    line.Format("EEPROM Word %.2hu:   %.4hx hex\n", word, value);
    text += line;
  }
  return text + "\n";
}

}  // namespace

bool TarbusDriverLoaded() { return static_cast<bool>(orb_clear_error_); }

// Returns 1 when ORBW32 is not available or the reset fails, and 0 otherwise. The user is asked
// before the reset.
SHORT CBoardTarbus::StartOrReset() {
  if (!orb_clear_error_) return 1;
  // ORBW32's results are their low 16 bits.
  if (LOWORD(orb_board_reacting_(boardNumber)) == 0) return 0;
  orb_clear_error_();
  CString question;
  question.Format("Can't start board no. %lu.\nDo you want to reset board?", DWORD(boardNumber));
  if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES) return 0;
  const WORD result = LOWORD(orb_reset_board_(boardNumber, 30));
  orb_clear_error_();
  if (result == 0) return 0;
  CString failure;
  failure.Format("Can't reset board no. %lu.\nCan't get board information.", DWORD(boardNumber));
  AfxMessageBox(failure, MB_OK | MB_ICONSTOP);
  return 1;
}

int CBoardTarbus::InstallMdd() {
  CString text;
  text.LoadString(IDS_NOT_IMPLEMENTED);
  AfxMessageBox(text, MB_OK | MB_ICONSTOP | MB_TASKMODAL);
  return 1;
}

void CBoardTarbus::FpgaInfo() { fpgaText.Empty(); }

void CBoardTarbus::EepromInfoText() {
  eepromInfo.Empty();
  if (!orb_clear_error_) return;
  // All 16 x 16 = 256 positions are tried. A nonzero result skips the position after clearing the
  // error, so gaps between modules do not end the search.
  for (WORD slot = 0; slot < kPlaces; ++slot)
    for (WORD layer = 0; layer < kPlaces; ++layer) {
      BYTE record[64] = {};
      if (LOWORD(orb_get_module_info_(boardNumber, slot, layer, record)) != 0) {
        orb_clear_error_();
        continue;
      }
      // The module type is stored low byte first: bytes 0x34, 0x12 give 0x1234, printed as 4660.
      eepromInfo += ModuleText(boardNumber, slot, layer, WORD(record[0] | record[1] << 8));
    }
}
