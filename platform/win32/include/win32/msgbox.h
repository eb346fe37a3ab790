// Message boxes before and beneath the window manager. MessageBoxA asks, in this order:
// the responder (tests install one to record and answer boxes, on any thread), the
// handler (the window manager installs one that shows a real dialog when there is a
// display), and otherwise prints the caption and text to standard error and returns the
// default button.
#pragma once

#include "win32/types.h"

#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_CANCELTRYCONTINUE 0x00000006u
#define MB_TYPEMASK 0x0000000Fu

#define MB_ICONHAND 0x00000010u
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONASTERISK 0x00000040u
#define MB_USERICON 0x00000080u
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONMASK 0x000000F0u

#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_DEFBUTTON4 0x00000300u
#define MB_DEFMASK 0x00000F00u

#define MB_APPLMODAL 0x00000000u
#define MB_SYSTEMMODAL 0x00001000u
#define MB_TASKMODAL 0x00002000u
#define MB_HELP 0x00004000u
#define MB_NOFOCUS 0x00008000u
#define MB_SETFOREGROUND 0x00010000u
#define MB_DEFAULT_DESKTOP_ONLY 0x00020000u
#define MB_TOPMOST 0x00040000u
#define MB_RIGHT 0x00080000u
#define MB_RTLREADING 0x00100000u
#define MB_SERVICE_NOTIFICATION 0x00200000u
#define MB_MODEMASK 0x00003000u
#define MB_MISCMASK 0x0000C000u

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9
#define IDTRYAGAIN 10
#define IDCONTINUE 11

KRT_BEGIN_EXPORTS
// A NULL caption reads "Error", as on Windows.
int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// The sound goes to the beep handler (the window manager's display); without one it
// succeeds and does nothing.
BOOL WINAPI MessageBeep(UINT type);
// A tone of the given frequency (Hz) and duration (ms): played as the simple beep
// (MessageBeep(0xFFFFFFFF)); it returns at once.
BOOL WINAPI Beep(DWORD dwFreq, DWORD dwDuration);

namespace w32 {

struct MessageBoxRequest {
  HWND owner;
  const char* text;     // never NULL
  const char* caption;  // never NULL
  UINT type;
  DWORD threadId;
};

// Answers boxes (tests). Called on the thread that shows the box, possibly on several
// threads at once.
class MessageBoxResponder {
 public:
  virtual int Respond(const MessageBoxRequest& box) = 0;

 protected:
  ~MessageBoxResponder() = default;
};

// Installs a responder (nullptr removes it) and returns the previous one. Removing waits
// until no box is being answered by the previous responder.
MessageBoxResponder* SetMessageBoxResponder(MessageBoxResponder* responder);

// Shows a box for real (the window manager); returns the button pressed, or 0 when it
// cannot show one (no display), and MessageBoxA then falls back to standard error.
typedef int (*MessageBoxHandler)(const MessageBoxRequest& box, void* context);
void SetMessageBoxHandler(MessageBoxHandler handler, void* context);

// Plays MessageBeep's sound (the window manager passes it to the display).
typedef void (*MessageBeepHandler)(UINT type);
void SetMessageBeepHandler(MessageBeepHandler handler);

// The buttons of a box's type, left to right (MB_HELP adds IDHELP last); returns how many.
int MessageBoxButtons(UINT type, int ids[4]);
// The button that Enter presses: MB_DEFBUTTONn over the buttons, the first when n is
// beyond them or names the Help button (which does not close a box).
int MessageBoxDefaultButton(UINT type);

}  // namespace w32
KRT_END_EXPORTS

#define MessageBox MessageBoxA
