// The board tools' small routines.
#include "qvx_module/routines.h"

// Stops timer 1 before destroying a dialog, and pre-translates messages under the plug-in's own
// MFC state.
void qvxmod::OnCancelKillTimer(CWnd* dialog) {
  dialog->KillTimer(1);
  dialog->DestroyWindow();
}

BOOL qvxmod::FilterMessage(MSG* msg) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return msg != nullptr && AfxPreTranslateMessage(msg);
}
