// The board-library side of the channel interface: the board error that the library's
// error callback leaves pending, its box and text, and closing a channel.
//
// Each function works on the model it is given; QVXCHM's exports pass its application
// object.
#pragma once

#include "chm_model.h"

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
