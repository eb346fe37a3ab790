// The newer family's carrier tree.
#include "krt32_app.h"
#include "main_frame.h"
#include "shell_resource.h"

// KRT1 after windows.h, whose definitions it shares.
#include "krt1.h"

namespace {

// ReadTarbusModuleTable also uses this text as a mark: a module whose displayName still equals it
// has not been named by a table line.
const char kUnknownModule[] = "Unknown module";
const char kFallbackPlugin[] = "a_tdefault";

// ORBW32's answers to a module-information request.
constexpr WORD kOrbNoModule = 0x502;
// This answer and the next count as a present module of type 0, because something sits in the slot
// even if it tells nothing about itself.
constexpr WORD kOrbNotReacting = 0xC02;
constexpr WORD kOrbNotIdentified = 0x85E1;

// Module types of the CPU modules that take a Zox after a reset.
constexpr WORD kTypeOrbP11 = 11;
constexpr WORD kTypeOrbP12 = 12;

struct CarrierRow {
  // Becomes the top four bits of the carrier's node codes: 0xE shifted by 28 gives 0xE0000000.
  NodeCode nibble;
  const char* rootText;
  int slots;
  int chipSlot;   // -1: two chips, at slots 12 and 13
};

// Picks the row that shapes the tree. variant242 matters for board type 242 alone, and a type
// without a case of its own gets the ORB-16 row with its 15 slots.
CarrierRow CarrierFor(DWORD boardType, WORD variant242) {
  switch (boardType) {
    case 238: return {0xE, "ORB-238", 5, 9};
    case 240: return {0xD, "ORB-240", 8, 9};
    case 241: return {0x5, "ORB-241", 4, 9};
    case 242:
      switch (variant242) {
        case 0: return {0xC, "ORB-242/3", 3, 9};
        case 1: return {0xC, "ORB-242/4", 4, 9};
        case 2: return {0xC, "ORB-242/6", 6, 9};
        // Also takes the 0xFFFF that BuildTarbusTree passes when the chip gives no answer. It
        // shows six slots, as many as the largest known variant.
        default: return {0xC, "ORB-242/x", 6, 9};
      }
    case 243: return {0xA, "ORB-243", 2, 12};
    case 244: return {0xB, "ORB-244", 2, 12};
    case 768: return {0x9, "ORB-768", 3, -1};
    case 1024: return {0x4, "ORB-1024", 4, -1};
    // Slot 0 is a real chip position here, so the test for two chips has to be "below zero" and
    // not "zero or below".
    case 1536: return {0xF, "ORB-1536", 6, 0};
    default: return {0x1, "ORB-16", 15, 9};
  }
}

}  // namespace

// Mode 2 resets the board and loads the CPU modules first; other modes go straight to the question
// whether the board reacts. A failed reset or a board that does not react is reported and leaves
// the tree empty.
void CMainFrame::BuildTarbusTree(int mode, DWORD boardType) {
  CKrt32App* app = Krt32App();
  OrbProcs& orb = app->orb;
  if (!app->orbw32 || !orb.orb_board_reacting) {
    ClearTree();
    return;
  }
  CWaitCursor wait;
  const WORD board = currentBoard;

  WORD variant242 = 0;
  if (boardType == 242) {
    BYTE info[16] = {};
    // Slot 9 is the chip's slot on an ORB-242. The variant is in bytes 2 and 3, low byte first: 01
    // 00 gives 1, hence ORB-242/4.
    if (WORD(orb.orb_get_module_info(board, 9, 0, info)) == 0) {
      variant242 = WORD(info[2] | info[3] << 8);
    } else {
      variant242 = 0xFFFF;  // no chip to ask: the generic row
      orb.orb_clear_error();
    }
  }
  const CarrierRow row = CarrierFor(boardType, variant242);
  const NodeCode carrier = row.nibble << 28;
  SetPaneText(2, "");

  // Cleared by a failing step so that the later ones are skipped, while control still reaches the
  // end, where the progress text is removed.
  bool build = true;
  if (mode == 2) {
    SetPaneText(1, "Reset board ...");
    // Entry 4 is the Tarbus timeout; entries 0 to 3 belong to the QV families.
    const WORD code = WORD(orb.orb_reset_board(board, timeout[4]));
    if (code == 0) {
      // The result is not needed: a failure has already shown its message, and the tree is still
      // built if the board reacts.
      LoadCpuModuleZox();
      SetPaneText(1, "Searching modules ...");
    } else {
      ShowOrbBoardError(code);
      ClearTree();
      build = false;
    }
  } else {
    SetPaneText(1, "Start board ...");
  }

  if (build) {
    const WORD reacting = WORD(orb.orb_board_reacting(board));
    if (reacting != 0) {
      ShowOrbBoardError(reacting);
      ClearTree();
      build = false;
    }
  }

  if (build) {
    // Must come before ClearTree and the first AddTreeItem, since an unexpected answer while
    // reading clears the tree itself.
    ReadTarbusModuleTable();
    ClearTree();

    HTREEITEM root = AddTreeItem(TVI_ROOT, row.rootText, 0, kNodeRoot);
    const NodeCode chipCode = row.nibble == 1 ? kNodeRoot : carrier | 0x101;
    if (row.chipSlot < 0) {
      AddTreeItem(root, "Central Chip1 [Slot 12]", 1, chipCode, 12, 0);
      AddTreeItem(root, "Central Chip2 [Slot 13]", 1, chipCode, 13, 0);
    } else {
      CString text;
      text.Format("Central Chip [Slot %d]", row.chipSlot);
      AddTreeItem(root, text, 1, chipCode, row.chipSlot, 0);
    }
    HTREEITEM modules = AddTreeItem(root, "Modules", 6, carrier | 0x200);
    HTREEITEM diagnosis = AddTreeItem(root, "Diagnosis", 22, carrier | 0x400);

    HTREEITEM slotItems[16] = {};
    for (int slot = 1; slot <= row.slots; ++slot) {
      bool any = false;
      // Sixteen entries per slot: slot 3, sub 2 is entry 50. One present module is enough to
      // choose the slot's image.
      for (int sub = 0; sub < 16 && !any; ++sub) any = tarbusModules[slot * 16 + sub].present != 0;
      CString text;
      text.Format("Slot %hu", WORD(slot));
      slotItems[slot] = AddTreeItem(modules, text, any ? 38 : 39, carrier | 0x201, slot, 0);
    }
    // Stops at the carrier's own slot count, although the table covers slots 1 to 15: on an
    // ORB-243, entries from slot 3 on are not shown.
    for (int slot = 1; slot <= row.slots; ++slot) {
      for (int sub = 0; sub < 16; ++sub) {
        const ModuleSlotEntry& m = tarbusModules[slot * 16 + sub];
        if (!m.present) continue;
        m_wndTree.Expand(slotItems[slot], TVE_EXPAND);
        AddTreeItem(slotItems[slot], m.displayName, 6, carrier | 0x202, slot, sub);
      }
    }

    AddTreeItem(diagnosis, "Log", 33, kNodeLog);
    if (GetUserMode() != 0 || app->ioPeek) AddTreeItem(diagnosis, "IO Peek", 40, kNodeIoPeek);
    ExpandAllItems();
  }

  SetPaneText(1, "");
}

// Works in two passes: it asks the board what sits in each slot, then names the modules found from
// the text table. Entries start from defaults, so nothing of an earlier board remains even if a
// pass is cut short.
void CMainFrame::ReadTarbusModuleTable() {
  OrbProcs& orb = Krt32App()->orb;
  const WORD board = currentBoard;
  for (auto& m : tarbusModules) {
    m.present = 0;
    m.moduleType = 0;
    m.variant = 0;
    m.displayName = kUnknownModule;
    m.library = kFallbackPlugin;
    m.entry = kFallbackPlugin;
  }
  if (!orb.orb_get_module_info) return;

  for (WORD slot = 1; slot <= 15; ++slot) {
    for (WORD sub = 0; sub < 16; ++sub) {
      ModuleSlotEntry& m = tarbusModules[slot * 16 + sub];
      BYTE info[16] = {};
      const WORD code = WORD(orb.orb_get_module_info(board, slot, sub, info));
      if (code == 0) {
        m.present = 1;
        // Low byte first: 0B 00 gives 11, which is kTypeOrbP11.
        m.moduleType = WORD(info[0] | info[1] << 8);
        m.variant = info[2];
        orb.orb_clear_error();
        continue;
      }
      if (code == kOrbNotReacting || code == kOrbNotIdentified) {
        m.present = 1;
        orb.orb_clear_error();
        continue;
      }
      if (code == kOrbNoModule) {
        orb.orb_clear_error();
      } else {
        ShowOrbBoardError(code);
        ClearTree();
        SetPaneText(1, "");
        orb.orb_clear_error();
      }
      // Leaves the inner loop only; the next slot is still asked. Modules are thus expected to
      // fill a slot's sub numbers from 0 without gaps.
      break;  // the rest of this slot is not asked
    }
  }

  CStringArray lines;
  if (!ReadTableLines(tarbusModuleTablePath, lines)) {
    MessageBox(LoadShellString(IDS_MODULE_FILE_ERROR), nullptr, MB_OK);
    return;
  }
  // One field more than a line holds, so that a line with more than five fields is seen.
  CString fields[6];
  for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
    WORD type = 0, variant = 0;
    if (SplitFields(lines[i], fields, 6) != 5) continue;
    // The type is decimal and the variant hexadecimal: "11" is type 11, "FFFF" the wildcard.
    if (!ReadTableNumber(fields[0], 10, &type) || !ReadTableNumber(fields[1], 16, &variant)) continue;
    for (int slot = 1; slot <= 15; ++slot) {
      for (int sub = 0; sub < 16; ++sub) {
        ModuleSlotEntry& m = tarbusModules[slot * 16 + sub];
        if (!m.present || m.moduleType != type) continue;
        if (variant != 0xFFFF) {
          // An exact line may overwrite any name, a wildcard only the unknown one, so an exact
          // match wins whichever line comes first.
          if (m.variant != variant) continue;
        } else if (m.displayName.Compare(kUnknownModule) != 0) {
          break;  // a wildcard line names a slot's modules only up to one already named
        }
        m.displayName = fields[2];
        m.library = fields[3];
        m.entry = fields[4];
      }
    }
  }
}

// Returns 0 when no call failed, also if there was nothing to load, and 1 at the first failure,
// leaving the remaining modules untouched.
int CMainFrame::LoadCpuModuleZox() {
  OrbProcs& orb = Krt32App()->orb;
  const WORD board = currentBoard;
  SetPaneText(1, "Loading Zox ...");
  ReadTarbusModuleTable();
  for (WORD slot = 1; slot <= 15; ++slot) {
    for (WORD sub = 0; sub < 16; ++sub) {
      const ModuleSlotEntry& m = tarbusModules[slot * 16 + sub];
      if (!m.present || (m.moduleType != kTypeOrbP11 && m.moduleType != kTypeOrbP12)) continue;
      const CString& zox = m.moduleType == kTypeOrbP11 ? zoxOrbP11 : zoxOrbP12;
      // An empty setting skips the module without connecting. The default "ROM" is not empty and
      // is handed to orb_load_zox as it is.
      if (zox.IsEmpty()) continue;
      // The first call that fails is reported; without a connection there is nothing to
      // load into or to end.
      WORD os = 0;
      DWORD cpu = 0;
      const WORD connected = WORD(orb.orb_connect_cpu(board, slot, sub, &os, &cpu));
      if (connected != 0) {
        ShowOrbBoardError(connected);
        return 1;
      }
      const WORD loaded = WORD(orb.orb_load_zox(cpu, zox));
      // Runs after a failed load too, so that the connection does not stay open; the load's code
      // then takes precedence in the message.
      const WORD ended = WORD(orb.orb_exit_cpu(&cpu));
      if (loaded != 0 || ended != 0) {
        ShowOrbBoardError(loaded != 0 ? loaded : ended);
        return 1;
      }
    }
  }
  return 0;
}

WORD CMainFrame::ShowOrbBoardError(WORD code) {
  CKrt32App* app = Krt32App();
  char text[1001] = {};
  // One less than the zeroed buffer, so a text of full length still ends in a zero.
  WORD length = 1000;
  if (app->orb.orb_get_error_message) app->orb.orb_get_error_message(code, &length, text);
  CString errorText = text;
  if (errorText.IsEmpty()) errorText.Format("Unknown Error Code (0x%lX)", DWORD(code));
  CString box;
  // A board number out of range borrows the list text of board 0 rather than reading past the
  // array.
  box.Format("Error!\r\n\r\n%s\r\nError message: %s\r\nError code: %hX hex\r\n\r\n",
             app->boards[currentBoard < kBoardCount ? currentBoard : 0].listText, errorText, code);
  MessageBox(box, nullptr, MB_ICONSTOP);
  if (app->orb.orb_clear_error) app->orb.orb_clear_error();
  return code;
}

// Returns a bit mask from the last table read, without asking the board: 1 for a P11, 2 for a P12,
// 3 for both.
BYTE CMainFrame::FindCpuModuleTypes() const {
  BYTE found = 0;
  for (const auto& m : tarbusModules) {
    if (!m.present) continue;
    if (m.moduleType == kTypeOrbP11) found |= 1;
    if (m.moduleType == kTypeOrbP12) found |= 2;
  }
  return found;
}
