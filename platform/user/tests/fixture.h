// Shared fixture of the window-manager tests: a recording window class and helpers.
#pragma once

#include <gtest/gtest.h>

#include "testing/home.h"
#include "testing/msgseq.h"
#include "windows.h"

namespace usertest {

using namespace krt::testing;

inline constexpr const char* kRecClass = "UserTestRecording";

class UserTest : public krt::testing::HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = kRecClass;
    wc.cbWndExtra = 16;
    RegisterClassA(&wc);  // once per process; later calls fail harmlessly
    SetRecordingDefProc(nullptr);
    Log().Reset();
  }
  void TearDown() override {
    for (HWND h : created_)
      if (IsWindow(h)) DestroyWindow(h);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    Log().Reset();
  }

  HWND Make(DWORD style, HWND parent = nullptr, int id = 0, const char* text = "", DWORD ex = 0) {
    HWND h = CreateWindowExA(ex, kRecClass, text, style, 10, 20, 200, 150, parent,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    created_.push_back(h);
    return h;
  }

  // Dispatches everything queued (sends are served by the peeks); posted messages show as such.
  void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchRecorded(&m);
  }

  std::vector<HWND> created_;
};

}  // namespace usertest
