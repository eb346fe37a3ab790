// Shared fixture of the display driver's tests: a Qt display (offscreen unless a test
// chooses one), windows of a recording class, and pumping the GUI thread's queue until
// something has happened.
#pragma once

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "testing/home.h"
#include "testing/wait.h"
#include "user/driver.h"
#include "windows.h"

namespace displaytest {

// What the recording windows received: input and notifications, with the window.
struct Seen {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
};

class DisplayTest : public krt::testing::HomeTest {
 protected:
  // Starts the driver on this thread with the given Qt platform ("" keeps the environment's).
  bool StartDisplay(const char* platform = "offscreen");
  void SetUp() override;
  void TearDown() override;

  // A top-level window of the recording class and controls on it.
  HWND MakeTop(const char* caption, DWORD style, int x, int y, int cx, int cy, DWORD exStyle = 0);
  static HWND MakeChild(const char* cls, const char* text, DWORD style, int id, HWND parent, int x, int y, int cx,
                        int cy);
  // Records what a control receives (subclassing it).
  static void Record(HWND control);

  // Runs this thread's messages (and so the driver) until pred holds or time runs out.
  static bool PumpUntil(const std::function<bool()>& pred, int64_t timeoutMs = krt::testing::kWaitMs);
  // The Qt window of a top-level window, or null.
  static QWidget* Widget(HWND hwnd);
  // Pixels of the Qt window as drawn, and of the window's surface (COLORREF order).
  static QImage Grab(QWidget* widget);
  static COLORREF SurfaceAt(HWND hwnd, int x, int y);

  static std::vector<Seen> TakeSeen();
  static bool Saw(UINT message, WPARAM wParam);

  std::vector<HWND> created_;
};

}  // namespace displaytest
