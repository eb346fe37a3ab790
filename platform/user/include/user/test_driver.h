// A display driver for tests: records what the window manager shows and plays scripted
// input, without a screen.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include "user/driver.h"

KRT_BEGIN_EXPORTS
namespace user {

class TestDriver : public DisplayDriver {
 public:
  struct SurfaceState {
    std::shared_ptr<gdi::Surface> surface;
    RECT screen{};
    bool visible = false;
    bool destroyed = false;
    int dirtyCount = 0;
    RECT dirty{};  // union of the rectangles marked since ClearDirty
    std::string title;
  };

  void ShowSurface(HWND hwnd, std::shared_ptr<gdi::Surface> surface, const RECT& screen) override;
  void HideSurface(HWND hwnd) override;
  void MoveSurface(HWND hwnd, const RECT& screen) override;
  void DestroySurface(HWND hwnd) override;
  void MarkDirty(HWND hwnd, const RECT& rect) override;
  void SetTitle(HWND hwnd, const std::string& text) override;
  bool WaitForInput(int64_t timeoutMs, int wakeFd) override;
  bool SetClipboardText(const std::string& text) override;
  bool GetClipboardText(std::string& text) override;
  void Beep(UINT type) override;
  void ShowCursorShape(HCURSOR cursor) override;

  // What was shown, by window; the state of a window never shown is absent.
  bool Has(HWND hwnd) const;
  SurfaceState State(HWND hwnd) const;
  void ClearDirty(HWND hwnd);
  std::vector<UINT> Beeps() const;
  // The cursor the display shows now.
  HCURSOR Cursor() const;

  // Scripted input: each step runs (injecting input) the next time a waiting GUI thread
  // pumps the driver.
  void Script(std::function<void()> step);
  size_t PendingSteps() const;

 private:
  mutable std::mutex mutex_;
  std::map<HWND, SurfaceState> surfaces_;
  std::deque<std::function<void()>> script_;
  std::string clipboard_;
  std::vector<UINT> beeps_;
  HCURSOR cursor_ = nullptr;
};

}  // namespace user
KRT_END_EXPORTS
