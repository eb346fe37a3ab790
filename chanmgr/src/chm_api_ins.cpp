// QVXCHM's exports that write the INS file and show the board and module sheet.
#include <afxwin.h>

#include "chm_api.h"
#include "chm_app.h"
#include "chm_dialogs.h"
#include "chm_insfile.h"
#include "chm_paths.h"
#include "win32/module.h"

CHM_API int CHM_CALL chm_create_insfile(const char* path, int task) {
  w32::RunStartHooks();  // a user program does not start the platform itself
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return ChmCreateInsFile(ChmApp(), ChmEnteredPath(path), static_cast<DWORD>(task));
}

CHM_API int CHM_CALL chm_config_board(int card) {
  w32::RunStartHooks();
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return ChmConfigBoard(ChmApp(), card);
}

CHM_API int CHM_CALL chm_config_module(int card, int slot) {
  w32::RunStartHooks();
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return ChmConfigModule(ChmApp(), card, slot);
}

void ChmShowHelp(LPCSTR topic) { chm_show_help("chm.chm", topic, 0); }
