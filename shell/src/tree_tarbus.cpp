// The newer family's carrier tree.
#include "krt32_app.h"
#include "main_frame.h"
#include "shell_resource.h"

void CMainFrame::BuildTarbusTree(int mode, DWORD boardType) { ClearTree(); }

void CMainFrame::ReadTarbusModuleTable() {}

int CMainFrame::LoadCpuModuleZox() { return 0; }

WORD CMainFrame::ShowOrbBoardError(WORD code) { return code; }

BYTE CMainFrame::FindCpuModuleTypes() const { return 0; }
