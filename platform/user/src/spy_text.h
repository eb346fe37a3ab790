// What the spy shows of each window of one control class beside its line: kept apart
// from the controls' own state so that the spy (on any thread) never touches a control.
// Each control source holds one static SpyTexts; it registers its spy hook when built.
// Also the spy's escaping of quoted texts, for the controls' own quoted fields.
#pragma once

#include <mutex>
#include <string>
#include <unordered_map>

#include "user/spy.h"

namespace user {

// Appends `text` to `out` escaped as the spy's quoted fields are ('"', '\\', control
// characters as \n, \r, \t or \xHH).
void SpyEscape(std::string& out, const std::string& text);
// The text escaped and in quotes.
std::string SpyQuote(const std::string& text);

// Controls whose spy text is costly to make (a whole tree of items) make it only when it is
// wanted, not after every change: the control notes itself stale on its own thread, and that
// thread calls `publish` before it waits for messages (when the spy's file may be written)
// and before it dumps the spy itself. `publish` answers false while the control cannot make
// its text yet (it is inside its own window procedure); it is then asked again next time.
void SpyStale(HWND hwnd, bool (*publish)(HWND hwnd));
// Drops a stale note of this thread's (the window's WM_NCDESTROY).
void SpyForgetStale(HWND hwnd);
// Makes the texts of this thread's stale controls now.
void SpyPublishStale();

class SpyTexts {
 public:
  // With kClientRects the stored texts may hold client rectangles made by ClientRect,
  // which the dump shows as "rect=L,T,R,B" in screen coordinates (so that moves of the
  // window show without the control republishing).
  enum Rects { kAsStored, kClientRects };
  explicit SpyTexts(Rects rects = kAsStored);
  SpyTexts(const SpyTexts&) = delete;
  SpyTexts& operator=(const SpyTexts&) = delete;

  // Sets what hwnd's line shows (" key=value ..."), telling the spy when it changed.
  void Set(HWND hwnd, std::string text);
  // Forgets a window (its WM_NCDESTROY).
  void Erase(HWND hwnd);

  // A client rectangle in a stored text: "@rect(l,t,r,b)".
  static std::string ClientRect(const RECT& rc);

 private:
  std::string Shown(HWND hwnd, Rects rects);

  std::mutex mutex_;
  std::unordered_map<HWND, std::string> texts_;
};

}  // namespace user
