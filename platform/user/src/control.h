// What every control class of ours shares, the older controls and the common controls
// alike: its state behind window long 0, its style, its text, the WM_COMMAND it sends its
// parent, its registration as a system class and its paint entry.
#pragma once

#include <string>

#include "user/window.h"

namespace user {

template <class T>
T* StateOf(HWND hwnd) {
  return reinterpret_cast<T*>(GetWindowLongPtrA(hwnd, 0));
}

// Ends a control's state at WM_NCDESTROY: the slot emptied first (so nothing that runs
// later finds it), then the state deleted.
template <class T>
void FreeState(HWND hwnd, T* state) {
  SetWindowLongPtrA(hwnd, 0, 0);
  delete state;
}

inline DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }

// The window's text.
std::string TextOf(HWND hwnd);

// The height of the control's font (WM_GETFONT, else the system font) in pixels;
// `fallback` when it cannot be measured.
int FontHeight(HWND hwnd, int fallback);

// WM_COMMAND with a notification code from `control` to `target` (its parent unless told).
void Command(HWND control, WORD code, HWND target);
inline void Command(HWND control, WORD code) { Command(control, code, GetParent(control)); }

// Registers a control class as a system class with one pointer of window extra (the
// control's state behind window long 0).
void RegisterControl(const char* name, WNDPROC proc, UINT style);

// Answers WM_PAINT (between BeginPaint and EndPaint) and WM_PRINTCLIENT (into the DC in
// wParam) by calling paint(dc); returns the message's result, 0.
template <class Paint>
LRESULT PaintClient(HWND hwnd, WPARAM wParam, Paint&& paint) {
  PAINTSTRUCT ps{};
  HDC dc = wParam ? reinterpret_cast<HDC>(wParam) : BeginPaint(hwnd, &ps);
  if (dc) paint(dc);
  if (!wParam) EndPaint(hwnd, &ps);
  return 0;
}

}  // namespace user
