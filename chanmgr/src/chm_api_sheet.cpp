// QVXCHM's export that shows the channel manager's main window.
#include <afxwin.h>

#include "chm_api.h"
#include "chm_app.h"
#include "chm_sheet.h"
#include "win32/module.h"

CHM_API int CHM_CALL chm_show_config(int mode, int, int, int) {
  w32::RunStartHooks();  // a user program does not start the platform itself
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return ChmShowConfig(ChmApp(), mode);
}
