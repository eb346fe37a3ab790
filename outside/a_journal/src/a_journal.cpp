// a_journal: the log window of a board, one per board.
#include "tool_window.h"

// The log window of board `item`; the open one when there is one.
KRT_API HWND WINAPI a_journal_start(DWORD boardType, DWORD item, char* folder, DWORD, DWORD) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  const WORD board = LOWORD(item);
  return toolwindow::Open(board, [&](CString& title, CString& text) {
    title.Format("Log - Board %hu", board);
    text.Format("Log of board %hu (board type %hu)\r\nNo entries.", board, LOWORD(boardType));
  });
}

KRT_API BOOL WINAPI a_journal_filter_msg(MSG* msg) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return toolwindow::FilterMessage(msg);
}
