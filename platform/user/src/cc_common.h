// Pieces every common control of ours shares: its state behind window long 0, the
// WM_NOTIFY it sends its parent, its font, and the way the spy quotes its item texts.
#pragma once

#include <string>

#include "spy_text.h"
#include "user/cc_notify.h"
#include "user/window.h"
#include "wingdi.h"

namespace user::ccbase {

template <class T>
T* StateOf(HWND hwnd) {
  return reinterpret_cast<T*>(GetWindowLongPtrA(hwnd, 0));
}

inline DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }

// Sends WM_NOTIFY with `hdr` (its header filled in here) to the control's parent;
// returns the parent's answer (0 without a parent).
LRESULT Notify(HWND control, UINT code, NMHDR* hdr);
inline LRESULT Notify(HWND control, UINT code) {
  NMHDR hdr{};
  return Notify(control, code, &hdr);
}

// WM_COMMAND with a notification code to the parent (the older controls' way).
void Command(HWND control, WORD code);

// The window's text.
std::string TextOf(HWND hwnd);

// Selects the control's font (WM_GETFONT, else the system font) into a DC for its life.
class FontScope {
 public:
  FontScope(HWND hwnd, HDC dc);
  ~FontScope();
  FontScope(const FontScope&) = delete;
  FontScope& operator=(const FontScope&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// Registers a control class as a system class with one pointer of window extra.
void RegisterControl(const char* name, WNDPROC proc, UINT style);

// A text in quotes for the spy, escaped as the spy escapes window texts.
std::string Quoted(const std::string& text);

}  // namespace user::ccbase
