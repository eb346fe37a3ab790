// QVXCHM's export that writes the configuration's INS file.
#include <afxwin.h>

#include "chm_api.h"
#include "chm_app.h"
#include "chm_insfile.h"
#include "win32/module.h"

CHM_API int CHM_CALL chm_create_insfile(const char* path, int task) {
  w32::RunStartHooks();  // a user program does not start the platform itself
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return ChmCreateInsFile(ChmApp(), path, static_cast<DWORD>(task));
}
