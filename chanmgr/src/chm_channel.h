// The board-library side of the channel interface: starting boards, installing module
// drivers, opening and closing channels, the board error that the library's error callback
// leaves pending, its box and text.
//
// Each function works on the model it is given; QVXCHM's exports pass its application
// object.
#pragma once

#include "chm_model.h"
#include "qvxw32.h"

// The error callback's work: marks a board error as pending. A request of the board's
// operating system (class 5) is answered here: a stop box (none for message 0x80CF), then
// the board library's error is cleared and nothing stays pending.
void ChmOnBoardError(CChmModel& model);

// The pending board error as class * 256 + code, 0 when none is pending. Flags bit 0 keeps
// the error pending (in the board library and here); bit 1 shows no box.
int ChmErrorHandler(CChmModel& model, UINT flags, LPCSTR caption);

// Closes an open channel (status 258) on its board, restoring the selected board: 0 when
// closed or not open, 3 when its board is not configured, 9 when the board library
// reported an error (kept in the model). The channel counts as closed even then.
int ChmCloseChannel(CChmModel& model, CHM_CHANNEL_INFO& channel);

// Copies the text of a result code into buffer (1000 characters); for 9 the kept board
// error's text, and the kept error is cleared.
void ChmErrorString(CChmModel& model, int code, char* buffer);

// Lets the model close an open channel with ChmCloseChannel before deleting it.
void ChmCloseOnDelete(CChmModel& model);

// Where a function ends with a board library's result, that result is kept for
// chm_get_error_string and the board library's error and the pending flag are cleared, so
// that no later call finds it. Returns 9.
int ChmKeepBoardError(CChmModel& model, int result);

// Starts the board (again) with its type's start: 0; 3 for an unknown board; 6 when a board
// started before no longer reacts, or for a board of no known type; 9 for a failed start
// (the board then counts as not started).
int ChmStartBoard(CChmModel& model, DWORD boardId, QvxErrorCallback callback);

// Starts the board of the channel at index and installs its parent's module driver at the
// driver's task unless a program holds it: 0 (also when the same program is installed),
// 3, 4 (another program holds the task), 6 or 9. The selected board is restored.
int ChmInstallMdd(CChmModel& model, int index, QvxErrorCallback callback);

// What the open with a callback hands on to the driver (the export's a, b and c).
struct ChmOpenCallbackArgs {
  DWORD a, b, c;
};

// Opens the channel at index (installing its driver first) and gives its handle: 0, 2, 3,
// 4, 6 or 9. An open channel gives its stored handle. With args the driver's open with a
// callback is used. A driver that reports an error gets back a handle it gave.
int ChmOpenChannel(CChmModel& model, int index, int* handle, const ChmOpenCallbackArgs* args,
                   QvxErrorCallback callback);

// Starts (mode not 1) or resets (mode 1, with the Zox image of each board type) every
// board of types 2, 6, 7 and 8 in table order: 0, or 9 for the first failing board. The
// boards' started flags stay.
int ChmInitBoards(CChmModel& model, int mode, QvxErrorCallback callback);
