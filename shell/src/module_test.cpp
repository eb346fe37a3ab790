// The module test of the tree's context menu: a right click on a module that sits above a
// T-X01 test adapter offers the test, which the outside test centre probehost runs.
#include <cstring>

#include "krt32_app.h"
#include "main_frame.h"
#include "krt1.h"
#include "probehost.h"
#include "shell_resource.h"

namespace {

typedef int (*ProbeHostProc)(ModuleTestRecord* record);

// The top nibble is the carrier (0x10000202 >> 28 is 1, 0xF0000202 >> 28 is 15) and the low word
// 0x0202 marks a module item, so the menu appears on these two carriers only.
constexpr NodeCode kOrb16Module = 0x10000202u;
constexpr NodeCode kOrb1536Module = 0xF0000202u;
constexpr WORD kTypeTestAdapter = 128;
constexpr WORD kOrbNoModule = 0x502;

// Low byte first: bytes 0x80, 0x00 give 128, the test adapter's type.
WORD ModuleType(const BYTE* info) { return WORD(info[0] | info[1] << 8); }

// Text longer than room - 1 characters is cut; strncpy writes no terminator then, so the last byte
// is set by hand.
void CopyText(char* field, size_t room, const CString& text) {
  std::strncpy(field, text, room - 1);
  field[room - 1] = 0;
}

}  // namespace

void CMainFrame::OnTreeRightClick(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  POINT screen;
  ::GetCursorPos(&screen);
  // The tree's hit test needs client coordinates, the popup menu screen ones, so both points are
  // kept.
  POINT point = screen;
  m_wndTree.ScreenToClient(&point);
  UINT flags = 0;
  const int index = FindNodeIndex(m_wndTree.HitTest(point, &flags));
  if (index < 0) return;
  const TreeNodeEntry node = treeNodes[index];
  // The adapter is looked for one sub-slot below the module, so a module at sub-slot 0 has no
  // place for one.
  if ((node.code != kOrb16Module && node.code != kOrb1536Module) || node.subSlot < 1) return;
  // The menu's command handlers get no node, so RunModuleTest picks it up from this index.
  moduleTestNode = index;
  CKrt32App* app = Krt32App();
  if (!app->orb.orb_get_module_info) return;
  BYTE info[16] = {};
  if (WORD(app->orb.orb_get_module_info(currentBoard, WORD(node.slot), WORD(node.subSlot - 1), info)) != 0) {
    app->orb.orb_clear_error();
    return;
  }
  if (ModuleType(info) != kTypeTestAdapter) return;
  CMenu menu;
  if (!menu.CreatePopupMenu()) return;
  menu.AppendMenu(MF_STRING, ID_MODULE_TEST, "Module test ...");
  if (GetUserMode() != 0) menu.AppendMenu(MF_STRING, ID_MDD_TEST, "MDD test ...");
  menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
}

void CMainFrame::OnModuleTest() { RunModuleTest(2); }

void CMainFrame::OnMddTest() { RunModuleTest(1); }

void CMainFrame::RunModuleTest(WORD mode) {
  // Rejects the initial -1 and an index past the end of a tree list that has since become shorter.
  if (moduleTestNode < 0 || moduleTestNode >= treeNodes.GetSize()) return;
  const TreeNodeEntry node = treeNodes[moduleTestNode];
  CKrt32App* app = Krt32App();
  if (!app->orb.orb_get_module_info) return;
  const WORD board = currentBoard;

  // 1: the carrier's first CPU module.
  WORD cpuSlot = 0, cpuLayer = 0;
  bool found = false;
  // Slots are searched upwards from 1, layers from 0, and the first type 11 or 12 wins. With none
  // found, slot and layer stay 0 in the record.
  for (WORD slot = 1; slot <= 15 && !found; ++slot) {
    for (WORD layer = 0; layer <= 15; ++layer) {
      BYTE info[16] = {};
      const WORD code = WORD(app->orb.orb_get_module_info(board, slot, layer, info));
      // An empty position is expected here: its error is cleared and the search goes on, while
      // another error ends the test.
      if (code == kOrbNoModule) {
        app->orb.orb_clear_error();
        continue;
      }
      if (code != 0) {
        ShowOrbBoardError(code);
        return;
      }
      const WORD type = ModuleType(info);
      if (type == 11 || type == 12) {
        cpuSlot = slot;
        cpuLayer = layer;
        found = true;
        break;
      }
    }
  }

  // 2: the module under test.
  BYTE info[16] = {};
  const WORD code = WORD(app->orb.orb_get_module_info(board, WORD(node.slot), WORD(node.subSlot), info));
  if (code != 0) {
    ShowOrbBoardError(code);
    return;
  }

  // 3: the record.
  ModuleTestRecord record{};
  record.slot = WORD(node.slot);
  // A module at sub-slot 3 has its adapter at layer 2.
  record.adapterLayer = WORD(node.subSlot - 1);
  record.board = board;
  record.cpuSlot = cpuSlot;
  record.cpuLayer = cpuLayer;
  record.moduleType = ModuleType(info);
  const CString reportFolder = baseFolder + "\\testreports";
  CopyText(record.reportFolder, sizeof record.reportFolder, reportFolder);
  CopyText(record.programFolder, sizeof record.programFolder, baseFolder + "\\bin");
  // User level 0 overrides the requested mode, whichever command started the test.
  record.mode = GetUserMode() == 0 ? kModuleTestUserLevel : mode == 1 ? kModuleTestMdd : kModuleTestModule;

  // 4: the test centre, loaded at every test and kept.
  HMODULE probehost = ::LoadLibraryA("probehost.dll");
  if (!probehost) {
    MessageBox("probehost.dll Kann nicht geladen werden.", nullptr, MB_ICONSTOP);
    return;
  }
  auto probe = reinterpret_cast<ProbeHostProc>(::GetProcAddress(probehost, "ProbeHost"));
  if (!probe) return;

  // 5: the test.
  int result = 0;
  {
    // The inner block ends the wait cursor before the result box opens.
    CWaitCursor wait;
    result = probe(&record);
  }
  if (result != 0) MessageBox("Error calling test!", nullptr, MB_ICONSTOP);
  else MessageBox("Test-Report was saved at:\r\n" + reportFolder, nullptr, MB_ICONINFORMATION);
}
