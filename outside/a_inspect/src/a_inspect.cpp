// a_inspect: the PC debug window of a board, one per board.
#include "tool_window.h"

// The PC debug window of board `item`; the open one when there is one.
KRT_API HWND WINAPI pc_debug(DWORD boardType, DWORD item, char* folder, DWORD, DWORD) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  const WORD board = LOWORD(item);
  return toolwindow::Open(board, [&](CString& title, CString& text) {
    title.Format("PC Debug - Board %hu", board);
    text.Format("PC debug of board %hu (board type %hu)\r\nNothing to show.", board, LOWORD(boardType));
  });
}

KRT_API BOOL WINAPI a_inspect_filter_msg(MSG* msg) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return toolwindow::FilterMessage(msg);
}
