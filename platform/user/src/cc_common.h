// Pieces every common control of ours shares: its state behind window long 0, the
// WM_NOTIFY it sends its parent, its font, and the texts the spy shows of it.
#pragma once

#include <mutex>
#include <string>
#include <unordered_map>

#include "user/cc_notify.h"
#include "user/window.h"
#include "wingdi.h"

namespace user::cc {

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

// What the spy shows of each window of one control class, kept apart from the control
// so that the spy (any thread) never touches a control's state. Each instance registers
// its own spy hook.
class SpyTexts {
 public:
  SpyTexts();
  void Set(HWND hwnd, std::string text);
  void Erase(HWND hwnd);

 private:
  std::string Get(HWND hwnd);
  std::mutex mutex_;
  std::unordered_map<HWND, std::string> texts_;
};

// Registers a control class as a system class with one pointer of window extra.
void RegisterControl(const char* name, WNDPROC proc, UINT style);

// A text in quotes for the spy, escaped as the spy escapes window texts.
std::string Quoted(const std::string& text);

}  // namespace user::cc
