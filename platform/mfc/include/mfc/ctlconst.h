// Edit, list-box and combo-box constants the control wrappers send, for as long as the
// window manager's own control headers do not define them (same values and spelling).
#pragma once

#include <windows.h>

#ifndef ES_LEFT
// Supplies edit, list-box and combo-box names one at a time: each definition has its own #ifndef,
// so a name already defined keeps its definition and only the absent ones are added. The guards
// see only what was defined earlier, which is why windows.h is included first. Names with an L
// suffix are window-style bits to be ORed into a DWORD style, the EM_, LB_ and CB_ groups are
// mostly message numbers, and the EN_, LBN_ and CBN_ groups are notification codes. ES_LEFT is 0,
// so it cannot be tested with &; left alignment means that neither ES_CENTER nor ES_RIGHT is set.
#define ES_LEFT 0x0000L
#endif
#ifndef ES_CENTER
#define ES_CENTER 0x0001L
#endif
#ifndef ES_RIGHT
#define ES_RIGHT 0x0002L
#endif
#ifndef ES_MULTILINE
#define ES_MULTILINE 0x0004L
#endif
#ifndef ES_UPPERCASE
#define ES_UPPERCASE 0x0008L
#endif
#ifndef ES_LOWERCASE
#define ES_LOWERCASE 0x0010L
#endif
#ifndef ES_PASSWORD
#define ES_PASSWORD 0x0020L
#endif
#ifndef ES_AUTOVSCROLL
#define ES_AUTOVSCROLL 0x0040L
#endif
#ifndef ES_AUTOHSCROLL
#define ES_AUTOHSCROLL 0x0080L
#endif
#ifndef ES_NOHIDESEL
#define ES_NOHIDESEL 0x0100L
#endif
#ifndef ES_OEMCONVERT
#define ES_OEMCONVERT 0x0400L
#endif
#ifndef ES_READONLY
#define ES_READONLY 0x0800L
#endif
#ifndef ES_WANTRETURN
// Matters for a multi-line edit in a dialog: with it Enter inserts a new line, without it Enter
// goes to the dialog's default button.
#define ES_WANTRETURN 0x1000L
#endif
#ifndef ES_NUMBER
// Restricts typing to digits only; pasted text can still hold other characters, so the contents
// need checking before conversion.
#define ES_NUMBER 0x2000L
#endif
#ifndef EM_GETSEL
// Reports the selection twice: through two optional DWORD pointers, and packed in the return
// value, which has just 16 bits per position.
#define EM_GETSEL 0x00B0
#endif
#ifndef EM_SETSEL
#define EM_SETSEL 0x00B1
#endif
#ifndef EM_GETRECT
#define EM_GETRECT 0x00B2
#endif
#ifndef EM_SETRECT
#define EM_SETRECT 0x00B3
#endif
#ifndef EM_SETRECTNP
// Sets the formatting rectangle as EM_SETRECT does but without repainting, so the sender has to
// redraw.
#define EM_SETRECTNP 0x00B4
#endif
#ifndef EM_SCROLL
#define EM_SCROLL 0x00B5
#endif
#ifndef EM_LINESCROLL
#define EM_LINESCROLL 0x00B6
#endif
#ifndef EM_SCROLLCARET
#define EM_SCROLLCARET 0x00B7
#endif
#ifndef EM_GETMODIFY
#define EM_GETMODIFY 0x00B8
#endif
#ifndef EM_SETMODIFY
#define EM_SETMODIFY 0x00B9
#endif
#ifndef EM_GETLINECOUNT
#define EM_GETLINECOUNT 0x00BA
#endif
#ifndef EM_LINEINDEX
#define EM_LINEINDEX 0x00BB
#endif
#ifndef EM_SETHANDLE
#define EM_SETHANDLE 0x00BC
#endif
#ifndef EM_GETHANDLE
#define EM_GETHANDLE 0x00BD
#endif
#ifndef EM_GETTHUMB
#define EM_GETTHUMB 0x00BE
#endif
#ifndef EM_LINELENGTH
// Takes a character index, not a line number, and answers for the line that holds that character.
#define EM_LINELENGTH 0x00C1
#endif
#ifndef EM_REPLACESEL
#define EM_REPLACESEL 0x00C2
#endif
#ifndef EM_GETLINE
// Has no parameter for the buffer's size: the sender stores it in the first WORD of the buffer,
// where the text then overwrites it.
#define EM_GETLINE 0x00C4
#endif
#ifndef EM_LIMITTEXT
#define EM_LIMITTEXT 0x00C5
#endif
#ifndef EM_CANUNDO
#define EM_CANUNDO 0x00C6
#endif
#ifndef EM_UNDO
#define EM_UNDO 0x00C7
#endif
#ifndef EM_FMTLINES
#define EM_FMTLINES 0x00C8
#endif
#ifndef EM_LINEFROMCHAR
#define EM_LINEFROMCHAR 0x00C9
#endif
#ifndef EM_SETTABSTOPS
#define EM_SETTABSTOPS 0x00CB
#endif
#ifndef EM_SETPASSWORDCHAR
#define EM_SETPASSWORDCHAR 0x00CC
#endif
#ifndef EM_EMPTYUNDOBUFFER
#define EM_EMPTYUNDOBUFFER 0x00CD
#endif
#ifndef EM_GETFIRSTVISIBLELINE
#define EM_GETFIRSTVISIBLELINE 0x00CE
#endif
#ifndef EM_SETREADONLY
#define EM_SETREADONLY 0x00CF
#endif
#ifndef EM_SETWORDBREAKPROC
#define EM_SETWORDBREAKPROC 0x00D0
#endif
#ifndef EM_GETWORDBREAKPROC
#define EM_GETWORDBREAKPROC 0x00D1
#endif
#ifndef EM_GETPASSWORDCHAR
#define EM_GETPASSWORDCHAR 0x00D2
#endif
#ifndef EM_SETMARGINS
#define EM_SETMARGINS 0x00D3
#endif
#ifndef EM_GETMARGINS
#define EM_GETMARGINS 0x00D4
#endif
#ifndef EM_SETLIMITTEXT
// Another name for EM_LIMITTEXT, so both send 0x00C5 and a switch with a case for each would not
// compile.
#define EM_SETLIMITTEXT EM_LIMITTEXT
#endif
#ifndef EM_GETLIMITTEXT
#define EM_GETLIMITTEXT 0x00D5
#endif
#ifndef EM_POSFROMCHAR
#define EM_POSFROMCHAR 0x00D6
#endif
#ifndef EM_CHARFROMPOS
#define EM_CHARFROMPOS 0x00D7
#endif
#ifndef EN_SETFOCUS
#define EN_SETFOCUS 0x0100
#endif
#ifndef EN_KILLFOCUS
#define EN_KILLFOCUS 0x0200
#endif
#ifndef EN_CHANGE
// Sent after the changed text has been displayed, whereas EN_UPDATE comes before it is drawn. Like
// the other EN_ codes it arrives at the parent in the high word of WM_COMMAND's wParam.
#define EN_CHANGE 0x0300
#endif
#ifndef EN_UPDATE
#define EN_UPDATE 0x0400
#endif
#ifndef EN_ERRSPACE
#define EN_ERRSPACE 0x0500
#endif
#ifndef EN_MAXTEXT
#define EN_MAXTEXT 0x0501
#endif
#ifndef EN_HSCROLL
#define EN_HSCROLL 0x0601
#endif
#ifndef EN_VSCROLL
#define EN_VSCROLL 0x0602
#endif
#ifndef LBS_NOTIFY
#define LBS_NOTIFY 0x0001L
#endif
#ifndef LBS_SORT
#define LBS_SORT 0x0002L
#endif
#ifndef LBS_NOREDRAW
#define LBS_NOREDRAW 0x0004L
#endif
#ifndef LBS_MULTIPLESEL
#define LBS_MULTIPLESEL 0x0008L
#endif
#ifndef LBS_OWNERDRAWFIXED
#define LBS_OWNERDRAWFIXED 0x0010L
#endif
#ifndef LBS_OWNERDRAWVARIABLE
#define LBS_OWNERDRAWVARIABLE 0x0020L
#endif
#ifndef LBS_HASSTRINGS
// Makes an owner-drawn list keep copies of its strings. Without it such a list stores just the
// 32-bit or pointer-sized value given to LB_ADDSTRING, and LB_GETTEXT returns that value instead
// of text.
#define LBS_HASSTRINGS 0x0040L
#endif
#ifndef LBS_USETABSTOPS
#define LBS_USETABSTOPS 0x0080L
#endif
#ifndef LBS_NOINTEGRALHEIGHT
#define LBS_NOINTEGRALHEIGHT 0x0100L
#endif
#ifndef LBS_MULTICOLUMN
#define LBS_MULTICOLUMN 0x0200L
#endif
#ifndef LBS_WANTKEYBOARDINPUT
#define LBS_WANTKEYBOARDINPUT 0x0400L
#endif
#ifndef LBS_EXTENDEDSEL
#define LBS_EXTENDEDSEL 0x0800L
#endif
#ifndef LBS_DISABLENOSCROLL
#define LBS_DISABLENOSCROLL 0x1000L
#endif
#ifndef LBS_NODATA
// For lists that hold a count and no items; it goes with LBS_OWNERDRAWFIXED and excludes LBS_SORT
// and LBS_HASSTRINGS. LB_SETCOUNT then sets the number of rows.
#define LBS_NODATA 0x2000L
#endif
#ifndef LBS_NOSEL
#define LBS_NOSEL 0x4000L
#endif
#ifndef LBS_COMBOBOX
#define LBS_COMBOBOX 0x8000L
#endif
#ifndef LBS_STANDARD
// Mixes list-box bits (0x0001 and 0x0002, together 0x0003) with the general WS_VSCROLL and
// WS_BORDER, so those two must be defined wherever this name is used.
#define LBS_STANDARD (LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER)
#endif
#ifndef LB_ADDSTRING
#define LB_ADDSTRING 0x0180
#endif
#ifndef LB_INSERTSTRING
// Puts the string at the given index even in a sorted list, whereas LB_ADDSTRING respects
// LBS_SORT; mixing them can leave a sorted list out of order.
#define LB_INSERTSTRING 0x0181
#endif
#ifndef LB_DELETESTRING
#define LB_DELETESTRING 0x0182
#endif
#ifndef LB_SELITEMRANGEEX
#define LB_SELITEMRANGEEX 0x0183
#endif
#ifndef LB_RESETCONTENT
#define LB_RESETCONTENT 0x0184
#endif
#ifndef LB_SETSEL
// For multiple-selection lists; LB_SETCURSEL is the single-selection counterpart, and neither
// works on the other kind.
#define LB_SETSEL 0x0185
#endif
#ifndef LB_SETCURSEL
#define LB_SETCURSEL 0x0186
#endif
#ifndef LB_GETSEL
#define LB_GETSEL 0x0187
#endif
#ifndef LB_GETCURSEL
#define LB_GETCURSEL 0x0188
#endif
#ifndef LB_GETTEXT
#define LB_GETTEXT 0x0189
#endif
#ifndef LB_GETTEXTLEN
#define LB_GETTEXTLEN 0x018A
#endif
#ifndef LB_GETCOUNT
#define LB_GETCOUNT 0x018B
#endif
#ifndef LB_SELECTSTRING
#define LB_SELECTSTRING 0x018C
#endif
#ifndef LB_DIR
#define LB_DIR 0x018D
#endif
#ifndef LB_GETTOPINDEX
#define LB_GETTOPINDEX 0x018E
#endif
#ifndef LB_FINDSTRING
#define LB_FINDSTRING 0x018F
#endif
#ifndef LB_GETSELCOUNT
#define LB_GETSELCOUNT 0x0190
#endif
#ifndef LB_GETSELITEMS
#define LB_GETSELITEMS 0x0191
#endif
#ifndef LB_SETTABSTOPS
#define LB_SETTABSTOPS 0x0192
#endif
#ifndef LB_GETHORIZONTALEXTENT
#define LB_GETHORIZONTALEXTENT 0x0193
#endif
#ifndef LB_SETHORIZONTALEXTENT
#define LB_SETHORIZONTALEXTENT 0x0194
#endif
#ifndef LB_SETCOLUMNWIDTH
#define LB_SETCOLUMNWIDTH 0x0195
#endif
#ifndef LB_ADDFILE
#define LB_ADDFILE 0x0196
#endif
#ifndef LB_SETTOPINDEX
#define LB_SETTOPINDEX 0x0197
#endif
#ifndef LB_GETITEMRECT
#define LB_GETITEMRECT 0x0198
#endif
#ifndef LB_GETITEMDATA
#define LB_GETITEMDATA 0x0199
#endif
#ifndef LB_SETITEMDATA
#define LB_SETITEMDATA 0x019A
#endif
#ifndef LB_SELITEMRANGE
// Packs first and last index into the two words of lParam, so it reaches only the first 65,536
// items; LB_SELITEMRANGEEX uses a full parameter for each.
#define LB_SELITEMRANGE 0x019B
#endif
#ifndef LB_SETANCHORINDEX
#define LB_SETANCHORINDEX 0x019C
#endif
#ifndef LB_GETANCHORINDEX
#define LB_GETANCHORINDEX 0x019D
#endif
#ifndef LB_SETCARETINDEX
#define LB_SETCARETINDEX 0x019E
#endif
#ifndef LB_GETCARETINDEX
#define LB_GETCARETINDEX 0x019F
#endif
#ifndef LB_SETITEMHEIGHT
#define LB_SETITEMHEIGHT 0x01A0
#endif
#ifndef LB_GETITEMHEIGHT
#define LB_GETITEMHEIGHT 0x01A1
#endif
#ifndef LB_FINDSTRINGEXACT
#define LB_FINDSTRINGEXACT 0x01A2
#endif
#ifndef LB_SETLOCALE
#define LB_SETLOCALE 0x01A5
#endif
#ifndef LB_GETLOCALE
#define LB_GETLOCALE 0x01A6
#endif
#ifndef LB_SETCOUNT
#define LB_SETCOUNT 0x01A7
#endif
#ifndef LB_INITSTORAGE
#define LB_INITSTORAGE 0x01A8
#endif
#ifndef LB_ITEMFROMPOINT
#define LB_ITEMFROMPOINT 0x01A9
#endif
#ifndef LB_MSGMAX
// Marks the end of the message range for comparisons and is not itself a message to send.
#define LB_MSGMAX 0x01B0
#endif
#ifndef LB_OKAY
#define LB_OKAY 0
#endif
#ifndef LB_ERR
// Negative, as LB_ERRSPACE is, so results must be kept in a signed type: stored as unsigned, a
// test such as "less than 0" can no longer succeed.
#define LB_ERR (-1)
#endif
#ifndef LB_ERRSPACE
#define LB_ERRSPACE (-2)
#endif
#ifndef LBN_ERRSPACE
// Notification codes travel in a 16-bit word, where -2 reads back as 65534 through HIWORD; a
// comparison has to convert both sides to the same 16-bit type.
#define LBN_ERRSPACE (-2)
#endif
#ifndef LBN_SELCHANGE
#define LBN_SELCHANGE 1
#endif
#ifndef LBN_DBLCLK
#define LBN_DBLCLK 2
#endif
#ifndef LBN_SELCANCEL
#define LBN_SELCANCEL 3
#endif
#ifndef LBN_SETFOCUS
#define LBN_SETFOCUS 4
#endif
#ifndef LBN_KILLFOCUS
#define LBN_KILLFOCUS 5
#endif
#ifndef CBS_SIMPLE
#define CBS_SIMPLE 0x0001L
#endif
#ifndef CBS_DROPDOWN
#define CBS_DROPDOWN 0x0002L
#endif
#ifndef CBS_DROPDOWNLIST
// The three kinds are values in the two low bits, not separate flags: 3 is CBS_SIMPLE and
// CBS_DROPDOWN together. Testing with & CBS_DROPDOWN also matches a drop-down list, so mask with 3
// and compare.
#define CBS_DROPDOWNLIST 0x0003L
#endif
#ifndef CBS_OWNERDRAWFIXED
#define CBS_OWNERDRAWFIXED 0x0010L
#endif
#ifndef CBS_OWNERDRAWVARIABLE
#define CBS_OWNERDRAWVARIABLE 0x0020L
#endif
#ifndef CBS_AUTOHSCROLL
#define CBS_AUTOHSCROLL 0x0040L
#endif
#ifndef CBS_OEMCONVERT
#define CBS_OEMCONVERT 0x0080L
#endif
#ifndef CBS_SORT
#define CBS_SORT 0x0100L
#endif
#ifndef CBS_HASSTRINGS
// Differs from the list-box bit of similar name: LBS_HASSTRINGS is 0x0040, which a combo box reads
// as CBS_AUTOHSCROLL. Only the two owner-draw bits, 0x0010 and 0x0020, match between the LBS_ and
// CBS_ sets.
#define CBS_HASSTRINGS 0x0200L
#endif
#ifndef CBS_NOINTEGRALHEIGHT
#define CBS_NOINTEGRALHEIGHT 0x0400L
#endif
#ifndef CBS_DISABLENOSCROLL
#define CBS_DISABLENOSCROLL 0x0800L
#endif
#ifndef CBS_UPPERCASE
#define CBS_UPPERCASE 0x2000L
#endif
#ifndef CBS_LOWERCASE
#define CBS_LOWERCASE 0x4000L
#endif
#ifndef CB_GETEDITSEL
#define CB_GETEDITSEL 0x0140
#endif
#ifndef CB_LIMITTEXT
#define CB_LIMITTEXT 0x0141
#endif
#ifndef CB_SETEDITSEL
#define CB_SETEDITSEL 0x0142
#endif
#ifndef CB_ADDSTRING
#define CB_ADDSTRING 0x0143
#endif
#ifndef CB_DELETESTRING
#define CB_DELETESTRING 0x0144
#endif
#ifndef CB_DIR
#define CB_DIR 0x0145
#endif
#ifndef CB_GETCOUNT
#define CB_GETCOUNT 0x0146
#endif
#ifndef CB_GETCURSEL
#define CB_GETCURSEL 0x0147
#endif
#ifndef CB_GETLBTEXT
#define CB_GETLBTEXT 0x0148
#endif
#ifndef CB_GETLBTEXTLEN
#define CB_GETLBTEXTLEN 0x0149
#endif
#ifndef CB_INSERTSTRING
#define CB_INSERTSTRING 0x014A
#endif
#ifndef CB_RESETCONTENT
#define CB_RESETCONTENT 0x014B
#endif
#ifndef CB_FINDSTRING
#define CB_FINDSTRING 0x014C
#endif
#ifndef CB_SELECTSTRING
#define CB_SELECTSTRING 0x014D
#endif
#ifndef CB_SETCURSEL
#define CB_SETCURSEL 0x014E
#endif
#ifndef CB_SHOWDROPDOWN
#define CB_SHOWDROPDOWN 0x014F
#endif
#ifndef CB_GETITEMDATA
#define CB_GETITEMDATA 0x0150
#endif
#ifndef CB_SETITEMDATA
#define CB_SETITEMDATA 0x0151
#endif
#ifndef CB_GETDROPPEDCONTROLRECT
#define CB_GETDROPPEDCONTROLRECT 0x0152
#endif
#ifndef CB_SETITEMHEIGHT
// Index -1 addresses the selection field and 0 the list rows, unless the combo box is
// CBS_OWNERDRAWVARIABLE, where the index picks a single row.
#define CB_SETITEMHEIGHT 0x0153
#endif
#ifndef CB_GETITEMHEIGHT
#define CB_GETITEMHEIGHT 0x0154
#endif
#ifndef CB_SETEXTENDEDUI
#define CB_SETEXTENDEDUI 0x0155
#endif
#ifndef CB_GETEXTENDEDUI
#define CB_GETEXTENDEDUI 0x0156
#endif
#ifndef CB_GETDROPPEDSTATE
#define CB_GETDROPPEDSTATE 0x0157
#endif
#ifndef CB_FINDSTRINGEXACT
#define CB_FINDSTRINGEXACT 0x0158
#endif
#ifndef CB_SETLOCALE
#define CB_SETLOCALE 0x0159
#endif
#ifndef CB_GETLOCALE
#define CB_GETLOCALE 0x015A
#endif
#ifndef CB_GETTOPINDEX
#define CB_GETTOPINDEX 0x015B
#endif
#ifndef CB_SETTOPINDEX
#define CB_SETTOPINDEX 0x015C
#endif
#ifndef CB_GETHORIZONTALEXTENT
#define CB_GETHORIZONTALEXTENT 0x015D
#endif
#ifndef CB_SETHORIZONTALEXTENT
#define CB_SETHORIZONTALEXTENT 0x015E
#endif
#ifndef CB_GETDROPPEDWIDTH
#define CB_GETDROPPEDWIDTH 0x015F
#endif
#ifndef CB_SETDROPPEDWIDTH
#define CB_SETDROPPEDWIDTH 0x0160
#endif
#ifndef CB_INITSTORAGE
#define CB_INITSTORAGE 0x0161
#endif
#ifndef CB_MSGMAX
#define CB_MSGMAX 0x0165
#endif
#ifndef CB_OKAY
#define CB_OKAY 0
#endif
#ifndef CB_ERR
#define CB_ERR (-1)
#endif
#ifndef CB_ERRSPACE
#define CB_ERRSPACE (-2)
#endif
#ifndef CBN_ERRSPACE
#define CBN_ERRSPACE (-1)
#endif
#ifndef CBN_SELCHANGE
#define CBN_SELCHANGE 1
#endif
#ifndef CBN_DBLCLK
#define CBN_DBLCLK 2
#endif
#ifndef CBN_SETFOCUS
// Numbered apart from the list-box codes: 4 means CBN_KILLFOCUS here but LBN_SETFOCUS from a list
// box, so a handler must know which kind of control sent the code.
#define CBN_SETFOCUS 3
#endif
#ifndef CBN_KILLFOCUS
#define CBN_KILLFOCUS 4
#endif
#ifndef CBN_EDITCHANGE
#define CBN_EDITCHANGE 5
#endif
#ifndef CBN_EDITUPDATE
#define CBN_EDITUPDATE 6
#endif
#ifndef CBN_DROPDOWN
#define CBN_DROPDOWN 7
#endif
#ifndef CBN_CLOSEUP
#define CBN_CLOSEUP 8
#endif
#ifndef CBN_SELENDOK
// The user's choice is to be accepted; CBN_SELENDCANCEL says it is to be dropped, for instance
// when another control is picked while the list is open.
#define CBN_SELENDOK 9
#endif
#ifndef CBN_SELENDCANCEL
#define CBN_SELENDCANCEL 10
#endif
