// Shared fixture of the window-manager tests: a recording window class and helpers.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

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

// Tests of one control class: the class's own window procedure, found at set-up, and a
// parent window for the controls; messages the tests do not state are left out of the log.
class ControlTest : public UserTest {
 protected:
  void SetUpControl(const char* cls, WNDPROC& classProc, DWORD parentStyle, std::initializer_list<UINT> ignored) {
    UserTest::SetUp();
    WNDCLASSA wc{};
    ASSERT_TRUE(GetClassInfoA(nullptr, cls, &wc)) << cls;
    classProc = wc.lpfnWndProc;
    parent_ = Make(parentStyle);
    for (UINT m : ignored) Log().Ignore(m);
  }
  // Starts recording `control` through the subclass `recorder` (and the parent, flagged
  // `parent`) from a quiet state.
  void RecordThrough(HWND control, WNDPROC recorder) {
    SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(recorder));
    Pump();
    Log().SetParentWindow(parent_);
    Log().Clear();
  }

  HWND parent_ = nullptr;
};

}  // namespace usertest
