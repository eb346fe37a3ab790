// The editing component's window class, messages, notifications and notification record,
// with the numbers of its public interface.
#pragma once

#include <windows.h>
#include <winuser.h>

// Lets a Win32 host drive a Scintilla control. The host creates a window of this class, sends it
// SCI_ messages, and gets events back through WM_NOTIFY, whose lParam points to an SCNotification.
// The numbers and the record's layout are shared with the control's binary, so both must match it
// exactly.
#define SCINTILLA_CLASS "Scintilla"

// Pointer-sized, so 8 bytes in a 64-bit build; a plain int here would shift the later fields of
// SCNotification.
typedef intptr_t Sci_Position;
typedef uintptr_t uptr_t;
typedef intptr_t sptr_t;

// Messages.
#define SCI_ADDTEXT 2001
#define SCI_CLEARALL 2004
#define SCI_GETLENGTH 2006
#define SCI_GETCURRENTPOS 2008
#define SCI_GETANCHOR 2009
#define SCI_GETSTYLEAT 2010
#define SCI_REDO 2011
#define SCI_SETUNDOCOLLECTION 2012
#define SCI_SELECTALL 2013
// Marks the current text as unmodified: SCI_GETMODIFY then gives 0 until an edit, or an undo past
// this point, leaves it.
#define SCI_SETSAVEPOINT 2014
#define SCI_CANREDO 2016
#define SCI_GOTOLINE 2024
#define SCI_GOTOPOS 2025
#define SCI_GETEOLMODE 2030
#define SCI_STYLESETFORE 2051
#define SCI_STYLESETBACK 2052
#define SCI_STYLESETSIZE 2055
#define SCI_STYLESETFONT 2056
#define SCI_GETCARETPERIOD 2075
#define SCI_SETCARETPERIOD 2076
#define SCI_SETSTYLEBITS 2090
#define SCI_GETLINEENDPOSITION 2136
#define SCI_GETSELECTIONSTART 2143
#define SCI_GETSELECTIONEND 2145
#define SCI_GETFIRSTVISIBLELINE 2152
#define SCI_GETLINE 2153
#define SCI_GETLINECOUNT 2154
#define SCI_GETMODIFY 2159
#define SCI_SETSEL 2160
#define SCI_GETSELTEXT 2161
#define SCI_LINEFROMPOSITION 2166
#define SCI_POSITIONFROMLINE 2167
#define SCI_REPLACESEL 2170
#define SCI_CANUNDO 2174
#define SCI_EMPTYUNDOBUFFER 2175
#define SCI_UNDO 2176
#define SCI_CUT 2177
#define SCI_COPY 2178
#define SCI_PASTE 2179
#define SCI_SETTEXT 2181
#define SCI_GETTEXT 2182
#define SCI_CANCEL 2325
#define SCI_LINELENGTH 2350
#define SCI_STYLEGETFORE 2481
#define SCI_STYLEGETBACK 2482
#define SCI_SETLEXER 4001
#define SCI_COLOURISE 4003
#define SCI_SETKEYWORDS 4005

#define STYLE_DEFAULT 32
#define SC_EOL_CRLF 0
#define SC_EOL_CR 1
#define SC_EOL_LF 2

// The lexer for INS text and its styles.
#define SCLEX_INS 94
// Styles run from 0 to 9 without a gap; the fuzz harness aborts above 9, so a new style must raise
// that limit too.
#define SCE_INS_DEFAULT 0
#define SCE_INS_COMMAND 1
#define SCE_INS_FIELD 2
#define SCE_INS_COMMENT 3
#define SCE_INS_STRING 4
#define SCE_INS_STRINGEOL 5
#define SCE_INS_WORD 6
#define SCE_INS_OPERATOR 7
#define SCE_INS_NUMBER 8
#define SCE_INS_VALUE 9

// Notifications (WM_NOTIFY to the parent; the record's code).
#define SCN_SAVEPOINTREACHED 2002
#define SCN_SAVEPOINTLEFT 2003
#define SCN_UPDATEUI 2007
#define SCN_MODIFIED 2008

// SCN_MODIFIED's modificationType.
#define SC_MOD_INSERTTEXT 0x1
#define SC_MOD_DELETETEXT 0x2
// Combined with the bits above, so test with &: undoing an insertion deletes text and gives 0x2 |
// 0x20 = 0x22.
#define SC_PERFORMED_USER 0x10
#define SC_PERFORMED_UNDO 0x20
#define SC_PERFORMED_REDO 0x40

// SCN_UPDATEUI's updated.
#define SC_UPDATE_CONTENT 0x1
#define SC_UPDATE_SELECTION 0x2
#define SC_UPDATE_V_SCROLL 0x4
#define SC_UPDATE_H_SCROLL 0x8

struct SCNotification {
  // Must stay first, since WM_NOTIFY's lParam is read as an NMHDR pointer before the code is
  // known.
  NMHDR nmhdr;
  Sci_Position position;
  int ch;
  int modifiers;
  int modificationType;
  // Not NUL-terminated for SCN_MODIFIED; read just length bytes.
  const char* text;
  Sci_Position length;
  Sci_Position linesAdded;
  int message;
  uptr_t wParam;
  sptr_t lParam;
  Sci_Position line;
  int foldLevelNow;
  int foldLevelPrev;
  int margin;
  int listType;
  int x;
  int y;
  int token;
  Sci_Position annotationLinesAdded;
  int updated;
  int listCompletionMethod;
  int characterSource;
};
