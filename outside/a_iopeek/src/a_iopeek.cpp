// a_iopeek: the IO Peek window of a board, one per board.
#include "tool_window.h"

// The IO Peek window of the board; the open one when there is one.
KRT_API HWND WINAPI a_iopeek(DWORD board, DWORD boardType, DWORD slot, DWORD layer, DWORD, DWORD) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return toolwindow::Open(LOWORD(board), [&](CString& title, CString& text) {
    title.Format("IO Peek - Board %hu", LOWORD(board));
    text.Format("IO Peek of board %hu (board type %lu), slot %hu, layer %hu\r\nNothing to show.", LOWORD(board),
                boardType, LOWORD(slot), LOWORD(layer));
  });
}

KRT_API BOOL WINAPI a_iopeek_filter_msg(MSG* msg) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return toolwindow::FilterMessage(msg);
}
