// The older family's board trees (board types 2, 6, 7, 8).
#include "krt32_app.h"
#include "main_frame.h"
#include "shell_resource.h"

void CMainFrame::BuildQvx2Tree(int mode) { BuildQvxTree(2, mode); }
void CMainFrame::BuildQvx6Tree(int mode) { BuildQvxTree(6, mode); }
void CMainFrame::BuildQvx7Tree(int mode) { BuildQvxTree(7, mode); }
void CMainFrame::BuildQvx8Tree(int mode) { BuildQvxTree(8, mode); }

void CMainFrame::BuildQvxTree(int boardType, int mode) { ClearTree(); }

void CMainFrame::BuildMiniZoxTree() { ClearTree(); }

void CMainFrame::ReadQvxTableFile(const CString& path, UINT errorString, ModuleSlotEntry* entries, int first,
                                  int last) {}
