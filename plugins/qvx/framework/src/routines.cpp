// The board tools' small routines.
#include "qvx_module/routines.h"

void qvxmod::OnCancelKillTimer(CWnd* dialog) {
  dialog->KillTimer(1);
  dialog->DestroyWindow();
}
