// The window manager's own interface for the controls, dialogs and drivers built on it
// (beyond what Win32 offers).
#pragma once

#include "winuser.h"

KRT_BEGIN_EXPORTS
namespace user {

// System classes ("Button", "Static", "#32770" ...): available to every module without
// registration. A module's own class of the same name takes precedence; UnregisterClass
// never removes one. Platform libraries call this from a static initialiser (the class
// is registered when the window manager starts) or later (registered at once).
void AddSystemClass(const WNDCLASSEXA& wc);

// What a control paints its background with: it sends WM_CTLCOLOR* (ctlColorMsg) to its
// parent and falls back to DefWindowProc's defaults when the parent returns no brush.
HBRUSH ControlColor(HWND control, HDC dc, UINT ctlColorMsg);

// Input as the display (or a test) delivers it. Keys go to the focus window of the
// foreground thread (the active window when nothing has the focus); mouse input to the
// window under the point or the capture window, in client or non-client form as Windows
// gives it, with double clicks for classes with CS_DBLCLKS. The messages are posted to
// the target's thread; the key and button state that GetAsyncKeyState reports changes
// now, GetKeyState's when the thread retrieves the message.
void InjectKey(UINT virtualKey, bool down);
// Keys (with Shift as needed) that type ch on a US keyboard; a character that no US key
// types comes as Windows gives input without a key: VK_PACKET down and up, whose
// translation is WM_CHAR with the character.
void InjectChar(char ch);
void InjectPacket(unsigned char ch);
void InjectMouse(UINT buttonMessage, POINT screen);  // WM_MOUSEMOVE, WM_LBUTTONDOWN, ...
// A turn of the wheel (WHEEL_DELTA per notch, positive away from the user): WM_MOUSEWHEEL
// to the focus window of the foreground thread, with the screen point.
void InjectWheel(int delta, POINT screen);

// The US keyboard's character for a virtual key with the given shift/caps/control
// state, or 0 when the key types nothing.
char CharForKey(UINT virtualKey, bool shift, bool capsLock, bool control);

}  // namespace user
KRT_END_EXPORTS
