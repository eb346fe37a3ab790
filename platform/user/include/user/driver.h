// The display driver: what puts top-level windows on a screen and brings input back.
//
// The window manager owns windows, messages and painting; a driver only shows surfaces
// and delivers input (through user::InjectKey/InjectMouse, user/window.h). One driver is
// installed per process: none (the null driver) when headless, the Qt driver from
// platform/display when a display exists, or the test driver (user/test_driver.h).
// Calls come from any thread that changes a window; a driver must be thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "winuser.h"

namespace gdi {
class Surface;
}

KRT_BEGIN_EXPORTS
namespace user {

struct FileDialogRequest {
  bool save = false;
  bool folder = false;  // choose a folder rather than a file
  HWND owner = nullptr;
  std::string title;
  std::string initialDir;   // Windows path
  std::string initialName;
  std::vector<std::pair<std::string, std::string>> filters;  // description, patterns ("*.txt;*.ins")
  int filterIndex = 0;
};

class DisplayDriver {
 public:
  virtual ~DisplayDriver() = default;

  // A top-level window's surface: shown (at its screen rectangle), moved or resized,
  // hidden, destroyed. `surface` stays valid for as long as the driver keeps it.
  virtual void ShowSurface(HWND hwnd, std::shared_ptr<gdi::Surface> surface, const RECT& screen) = 0;
  virtual void HideSurface(HWND hwnd) = 0;
  virtual void MoveSurface(HWND hwnd, const RECT& screen) = 0;
  virtual void DestroySurface(HWND hwnd) = 0;
  // Pixels of a surface changed (surface coordinates).
  virtual void MarkDirty(HWND hwnd, const RECT& rect) = 0;
  // A window's title changed (for the display's frame).
  virtual void SetTitle(HWND hwnd, const std::string& text) {}
  // The cursor to show changed (SetCursor; null hides it). user::GetCursorShape tells
  // what a handle stands for (the wait cursor is IDC_WAIT's).
  virtual void ShowCursorShape(HCURSOR cursor) {}

  // Called from message waits of the thread that installed the driver: deliver pending
  // input, waiting at most timeoutMs (0: just poll). `wakeFd` becomes readable when the
  // thread's queue has something, so the driver can return early. True when input came.
  virtual bool WaitForInput(int64_t timeoutMs, int wakeFd) { return false; }
  // A thread is about to block in a message wait with nothing left to do: its windows are
  // painted (any thread calls this for itself, with no lock held).
  virtual void ThreadIdle(DWORD threadId) {}

  // The desktop's clipboard text (UTF-8, "\n" line ends); false when the driver has none.
  virtual bool SetClipboardText(const std::string& text) { return false; }
  virtual bool GetClipboardText(std::string& text) { return false; }
  virtual void Beep(UINT type) {}
  // Native file and folder dialogs; false when the driver has none (the caller then uses
  // its own or the responder). `result` holds Windows paths.
  virtual bool RunFileDialog(const FileDialogRequest& request, std::vector<std::string>& result, int& filterIndex) {
    return false;
  }
};

// Installs a driver (nullptr: the null driver); returns the previous one. The thread that
// installs it is the one whose waits pump WaitForInput: GetMessage, WaitMessage and
// MsgWaitForMultipleObjects(Ex) on that thread poll the driver before they block.
std::shared_ptr<DisplayDriver> SetDisplayDriver(std::shared_ptr<DisplayDriver> driver);
std::shared_ptr<DisplayDriver> GetDisplayDriver();
// Drivers call this from any thread when input is pending: a wait of the pumping thread
// wakes up and polls WaitForInput.
void WakeDisplayPump();

// Loads the display driver (platform/display) and installs it with the calling thread as
// the one that pumps it, when a display exists: DISPLAY or WAYLAND_DISPLAY set, or
// QT_QPA_PLATFORM=offscreen, and KRT32_HEADLESS unset. True when a driver is installed
// (this one or one installed before). The first top-level window of the process, a
// message box or a file dialog tries this once by itself.
bool LoadDisplayDriver();
// True when windows have no display to show on although none was asked for: no display
// exists as above and KRT32_HEADLESS is unset.
bool NoDisplayFound();

// The surface of a top-level window (nullptr for child windows and unknown handles).
std::shared_ptr<gdi::Surface> WindowSurface(HWND hwnd);

}  // namespace user
KRT_END_EXPORTS
