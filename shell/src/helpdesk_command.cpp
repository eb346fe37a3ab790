// Tools > Helpdesk File: the support report of a_helpdesk.
#include "a_helpdesk.h"
#include "main_frame.h"

// The report starts every board it asks for its module text, and the older family's driver
// acts on the board started last: afterwards KRT32's own board is started again, so that the
// windows opened for it go on talking to it.
void CMainFrame::OnHelpdeskFile() {
  MakeHelpdeskFile();
  StartCurrentBoard(3);
}
