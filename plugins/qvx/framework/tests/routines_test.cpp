// The board tools' small routines on a window of their own.
#include <afxwin.h>

#include <gtest/gtest.h>

#include "qvx_module/routines.h"

namespace {

// A window that notes, as it is destroyed, which of its two timers were still running.
class CPollingWnd : public CWnd {
 public:
  bool destroyed = false;
  BOOL timer1Running = FALSE, timer2Running = FALSE;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_DESTROY) {
      destroyed = true;
      timer1Running = ::KillTimer(m_hWnd, 1);
      timer2Running = ::KillTimer(m_hWnd, 2);
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

TEST(Routines, OnCancelKillTimerStopsTimer1AloneThenDestroysTheWindow) {
  CPollingWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "Polling", WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 100), nullptr, 0));
  ASSERT_EQ(wnd.SetTimer(1, 100, nullptr), 1u);
  ASSERT_EQ(wnd.SetTimer(2, 100, nullptr), 2u);
  const HWND h = wnd.m_hWnd;
  qvxmod::OnCancelKillTimer(&wnd);
  EXPECT_TRUE(wnd.destroyed);
  EXPECT_FALSE(::IsWindow(h));
  EXPECT_FALSE(wnd.timer1Running);  // stopped before the window went
  EXPECT_TRUE(wnd.timer2Running);   // another timer is the window's own business
}

}  // namespace
