// Thread hooks: the creation hook sees a window before its first message and may refuse
// it; message-filter hooks see the messages of the dialog manager's modal loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "windows.h"

namespace {

// Runs two thread hooks against real windows and a dialog's modal loop. In the first test the hook
// and the window procedure append to one shared list, so its order shows which of them ran first.
// In the second, the filter hook swallows the dialog's private messages and ends the dialog
// itself. The callbacks take no user pointer, so their state is in file-level variables that the
// tests set before use.
std::vector<std::string> g_seen;
bool g_refuse = false;
HHOOK g_hook = nullptr;

LRESULT CALLBACK Recorder(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_NCCREATE) g_seen.push_back("WM_NCCREATE");
  return DefWindowProcA(h, msg, w, l);
}

LRESULT CALLBACK CreateHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_CREATEWND) {
    auto* cbt = reinterpret_cast<CBT_CREATEWNDA*>(lParam);
    // The handle must already name a live window here: "first" gives "hook first window", and
    // without a valid handle the suffix is missing and the comparison fails.
    g_seen.push_back(std::string("hook ") + cbt->lpcs->lpszName + (IsWindow(reinterpret_cast<HWND>(wParam)) ? " window" : ""));
    if (g_refuse) return 1;
  }
  return CallNextHookEx(g_hook, code, wParam, lParam);
}

TEST(WindowHooks, CreationHookComesFirstAndMayRefuse) {
  g_seen.clear();
  WNDCLASSA wc{};
  wc.lpfnWndProc = &Recorder;
  wc.lpszClassName = "HookTestClass";
  WNDCLASSA existing;
  // Registering a duplicate class fails, so a repeated run in the same process has to skip it.
  if (!GetClassInfoA(nullptr, wc.lpszClassName, &existing)) {
    ASSERT_TRUE(RegisterClassA(&wc));
  }
  g_hook = SetWindowsHookExA(WH_CBT, &CreateHook, nullptr, GetCurrentThreadId());
  ASSERT_NE(g_hook, nullptr);
  HWND h = CreateWindowExA(0, "HookTestClass", "first", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  std::vector<std::string> expected = {"hook first window", "WM_NCCREATE"};
  EXPECT_EQ(g_seen, expected);
  g_refuse = true;
  EXPECT_EQ(CreateWindowExA(0, "HookTestClass", "second", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  // The hook's entry being last shows that no WM_NCCREATE followed the refusal.
  EXPECT_EQ(g_seen.back(), "hook second window");
  EXPECT_TRUE(UnhookWindowsHookEx(g_hook));
  EXPECT_FALSE(UnhookWindowsHookEx(g_hook));
  g_seen.clear();
  // g_refuse is still true, so this creation succeeds only because the hook is gone.
  HWND third = CreateWindowExA(0, "HookTestClass", "third", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_NE(third, nullptr);
  EXPECT_EQ(g_seen, std::vector<std::string>{"WM_NCCREATE"});
  DestroyWindow(h);
  DestroyWindow(third);
  g_refuse = false;
}

HHOOK g_filter = nullptr;
std::vector<UINT> g_filtered;

LRESULT CALLBACK Filter(int code, WPARAM wParam, LPARAM lParam) {
  auto* msg = reinterpret_cast<MSG*>(lParam);
  if (code == MSGF_DIALOGBOX && msg->message >= WM_USER) {
    g_filtered.push_back(msg->message);
    // The 77 becomes the result of DialogBoxIndirectParamA.
    if (msg->message == WM_USER + 2) EndDialog(msg->hwnd, 77);
    return 1;  // taken: not dispatched
  }
  return CallNextHookEx(g_filter, code, wParam, lParam);
}

INT_PTR CALLBACK PostingProc(HWND h, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_INITDIALOG) {
    // Both are queued before the loop reads; the second ends the dialog, so the order matters.
    PostMessageA(h, WM_USER + 1, 0, 0);
    PostMessageA(h, WM_USER + 2, 0, 0);
    return TRUE;
  }
  return FALSE;
}

TEST(WindowHooks, MessageFilterSeesTheDialogLoop) {
  g_filtered.clear();
  g_filter = SetWindowsHookExA(WH_MSGFILTER, &Filter, nullptr, 0);
  ASSERT_NE(g_filter, nullptr);
  user::DialogTemplate t{};
  t.style = WS_POPUP | WS_CAPTION;
  t.rect = {0, 0, 50, 20};
  t.caption = "Filtered";
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, &t, nullptr, &PostingProc, 0), 77);
  std::vector<UINT> expected = {WM_USER + 1, WM_USER + 2};
  EXPECT_EQ(g_filtered, expected);
  UnhookWindowsHookEx(g_filter);
}

}  // namespace
