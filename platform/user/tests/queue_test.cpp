// Queues: posting and retrieving with filters, WM_QUIT, thread messages, sends across
// threads (served while the receiver waits in a nested loop, 0 when the window dies or its
// thread ends), timers under the virtual clock.
#include <atomic>
#include <vector>

#include "fixture.h"
#include "user/test_driver.h"
#include "testing/clock.h"
#include "testing/threads.h"
#include "testing/wait.h"

namespace usertest {
namespace {

TEST_F(UserTest, PostedMessagesComeInOrderWithFiltersAndNoRemove) {
  HWND a = Make(WS_POPUP);
  HWND b = Make(WS_POPUP);
  ASSERT_TRUE(PostMessageA(a, WM_USER + 1, 1, 0));
  ASSERT_TRUE(PostMessageA(b, WM_USER + 2, 2, 0));
  ASSERT_TRUE(PostMessageA(a, WM_USER + 3, 3, 0));
  ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), WM_APP, 4, 0));
  MSG m;
  EXPECT_TRUE(PeekMessageA(&m, b, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 2));
  EXPECT_TRUE(PeekMessageA(&m, nullptr, WM_USER + 3, WM_USER + 3, PM_REMOVE));
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_TRUE(PeekMessageA(&m, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));  // thread messages only
  EXPECT_EQ(m.message, static_cast<UINT>(WM_APP));
  EXPECT_EQ(m.hwnd, nullptr);
  std::vector<WPARAM> order;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) order.push_back(m.wParam);
  EXPECT_EQ(order, (std::vector<WPARAM>{1, 2}));
  EXPECT_EQ(GetQueueStatus(QS_ALLINPUT) & 0xFFFF, 0u);
  PostMessageA(a, WM_USER, 0, 0);
  EXPECT_EQ(HIWORD(GetQueueStatus(QS_POSTMESSAGE)), static_cast<WORD>(QS_POSTMESSAGE));
  EXPECT_EQ(LOWORD(GetQueueStatus(QS_POSTMESSAGE)), 0);  // "new" was cleared by the first call
  PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);
  // Posting to a dead window fails.
  DestroyWindow(b);
  EXPECT_FALSE(PostMessageA(b, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(UserTest, QuitComesAfterPostedMessagesAndEndsGetMessage) {
  HWND a = Make(WS_POPUP);
  PostQuitMessage(7);
  PostMessageA(a, WM_USER, 0, 0);
  MSG m;
  ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
  EXPECT_FALSE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(m.wParam, 7u);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(UserTest, DispatchCallsTheProcedureAndShowsPostedMessagesAsPosted) {
  HWND a = Make(WS_POPUP);
  Log().Clear();
  PostMessageA(a, WM_USER + 5, 0, 0);
  SendMessageA(a, WM_USER + 6, 0, 0);
  Pump();
  static const Msg kSeq[] = {{WM_USER + 6, sent}, {WM_USER + 5, posted}, {0, 0}};
  EXPECT_TRUE(Log().Matches(kSeq, "dispatch"));
}

// The UI thread waits in a nested message loop (as a modal dialog does); a worker's
// SendMessage is served inside that loop, and the worker's PostMessage arrives there.
TEST_F(UserTest, WorkerSendIsServedInsideANestedLoop) {
  HWND ui = Make(WS_POPUP);
  DWORD uiThread = GetCurrentThreadId();
  std::atomic<LRESULT> sendResult{-1};
  std::atomic<DWORD> receivedOn{0};
  HANDLE worker = StartThread([&]() -> DWORD {
    SetWindowTextA(ui, "from worker");  // a send: WM_SETTEXT runs on the UI thread
    receivedOn = GetWindowThreadProcessId(ui, nullptr);
    sendResult = SendMessageA(ui, WM_USER + 9, 0, 0);
    PostMessageA(ui, WM_USER + 10, 0, 0);
    return 0;
  });
  // The nested loop: runs until the posted message arrives.
  MSG m;
  bool posted = false;
  while (!posted && GetMessageA(&m, nullptr, 0, 0)) {
    if (m.message == WM_USER + 10) posted = true;
    DispatchMessageA(&m);
  }
  EXPECT_EQ(JoinThread(worker), 0u);
  EXPECT_EQ(receivedOn.load(), uiThread);
  EXPECT_EQ(sendResult.load(), 0);
  char buf[32];
  InternalGetWindowText(ui, buf, sizeof buf);
  EXPECT_STREQ(buf, "from worker");
}

LRESULT CALLBACK EchoThreadProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER + 20) return static_cast<LRESULT>(GetCurrentThreadId()) + (InSendMessage() ? 1000000 : 0);
  if (m == WM_USER + 21) {
    ReplyMessage(77);  // the sender goes on; we still run
    return 5;
  }
  return DefWindowProcA(h, m, w, l);
}

TEST_F(UserTest, SendAcrossThreadsRunsOnTheOwnerAndReturnsItsResult) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = EchoThreadProc;
  wc.lpszClassName = "UserTestEcho";
  RegisterClassA(&wc);
  std::atomic<HWND> target{nullptr};
  std::atomic<bool> stop{false};
  DWORD ownerId = 0;
  HANDLE owner = StartThread(
      [&]() -> DWORD {
        HWND h = CreateWindowExA(0, "UserTestEcho", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        target = h;
        MSG m;
        while (!stop && GetMessageA(&m, nullptr, 0, 0)) DispatchMessageA(&m);
        return 0;
      },
      0, &ownerId);
  ASSERT_TRUE(WaitUntil([&] { return target.load() != nullptr; }));
  EXPECT_EQ(SendMessageA(target, WM_USER + 20, 0, 0), static_cast<LRESULT>(ownerId) + 1000000);
  EXPECT_EQ(SendMessageA(target, WM_USER + 21, 0, 0), 77);
  DWORD_PTR r = 0;
  EXPECT_TRUE(SendMessageTimeoutA(target, WM_USER + 20, 0, 0, SMTO_NORMAL, 5000, &r));
  EXPECT_EQ(r, static_cast<DWORD_PTR>(ownerId) + 1000000);
  EXPECT_TRUE(SendNotifyMessageA(target, WM_NULL, 0, 0));
  stop = true;
  PostMessageA(target, WM_NULL, 0, 0);
  EXPECT_EQ(JoinThread(owner), 0u);
  // The owner's thread ended: its window goes with it (as the thread's last act, which
  // may come just after its handle is signalled).
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(target); }));
}

// A send waiting on a window that dies, or whose thread ends, returns 0.
TEST_F(UserTest, WaitingSendReturnsZeroWhenTheWindowDiesOrItsThreadEnds) {
  for (bool endThread : {false, true}) {
    std::atomic<HWND> target{nullptr};
    HANDLE kill = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE owner = StartThread([&]() -> DWORD {
      HWND h = CreateWindowExA(0, kRecClass, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
      target = h;
      // Not pumping: the send stays queued until we destroy the window or end.
      WaitForSingleObject(kill, INFINITE);
      if (!endThread) DestroyWindow(h);
      return 0;
    });
    ASSERT_TRUE(WaitUntil([&] { return target.load() != nullptr; }));
    std::atomic<bool> done{false};
    std::atomic<LRESULT> result{-1};
    HANDLE sender = StartThread([&]() -> DWORD {
      result = SendMessageA(target, WM_GETTEXTLENGTH, 0, 0);
      done = true;
      return 0;
    });
    // The sender is blocked: the window's thread serves nothing.
    SetEvent(kill);
    EXPECT_EQ(JoinThread(sender), 0u);
    EXPECT_TRUE(done);
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(JoinThread(owner), 0u);
    CloseHandle(kill);
  }
}

TEST_F(UserTest, MsgWaitWakesForObjectsAndForInput) {
  HWND a = Make(WS_POPUP);
  HANDLE ev = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 0, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));
  HANDLE setter = StartThread([&]() -> DWORD {
    SetEvent(ev);
    return 0;
  });
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
  JoinThread(setter);
  ResetEvent(ev);
  HANDLE poster = StartThread([&]() -> DWORD {
    PostMessageA(a, WM_USER, 0, 0);
    return 0;
  });
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, INFINITE, QS_POSTMESSAGE), WAIT_OBJECT_0 + 1);
  JoinThread(poster);
  MSG m;
  EXPECT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  CloseHandle(ev);
}

TEST_F(UserTest, DisplayScriptsRunFromTheInstallingThreadsMessageWaits) {
  auto driver = std::make_shared<user::TestDriver>();
  auto previous = user::SetDisplayDriver(driver);
  HWND a = Make(WS_POPUP);
  auto post = [a](UINT msg) { return [a, msg] { PostMessageA(a, msg, 0, 0); }; };
  MSG m{};
  // Each wait polls the driver before it blocks: the step's input ends the wait.
  driver->Script(post(WM_USER + 1));
  ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 1));
  driver->Script(post(WM_USER + 2));
  EXPECT_TRUE(WaitMessage());
  EXPECT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 2));
  driver->Script(post(WM_USER + 3));
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_POSTMESSAGE), WAIT_OBJECT_0);
  EXPECT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 3));
  // A step that delivers nothing the wait asked for leaves it waiting; steps scripted by
  // another thread wake a wait already blocked.
  driver->Script([] {});
  HANDLE scripter = StartThread([&]() -> DWORD {
    driver->Script(post(WM_USER + 4));
    return 0;
  });
  ASSERT_TRUE(GetMessageA(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 4));
  JoinThread(scripter);
  EXPECT_EQ(driver->PendingSteps(), 0u);
  // Another thread's waits leave the script alone.
  driver->Script(post(WM_USER + 5));
  HANDLE other = StartThread([]() -> DWORD {
    return MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT) == WAIT_TIMEOUT ? 0 : 1;
  });
  EXPECT_EQ(JoinThread(other), 0u);
  EXPECT_EQ(driver->PendingSteps(), 1u);
  user::SetDisplayDriver(previous);
}

// ---- Timers under the virtual clock ----

class TimerTest : public UserTest {
 protected:
  krt::testing::VirtualClock clock_;
};

int g_procTicks = 0;
void CALLBACK CountingTimerProc(HWND, UINT, UINT_PTR, DWORD) { ++g_procTicks; }

// A worker advances virtual time while the UI thread runs a nested loop; each period
// delivers one WM_TIMER inside that loop, and a TIMERPROC runs through DispatchMessage.
TEST_F(TimerTest, TimersFireInsideANestedLoopAsVirtualTimePasses) {
  clock_.Hold();  // only the worker moves time
  HWND h = Make(WS_POPUP);
  ASSERT_EQ(SetTimer(h, 1, 100, nullptr), 1u);
  g_procTicks = 0;
  ASSERT_EQ(SetTimer(h, 2, 250, CountingTimerProc), 2u);
  Log().Clear();
  Log().Ignore(WM_USER + 1);
  Log().Ignore(WM_NULL);
  int64_t start = clock_.Now();
  HANDLE worker = StartThread([&]() -> DWORD {
    SendMessageA(h, WM_NULL, 0, 0);  // returns once the UI thread is in its loop
    clock_.Advance(500);
    PostMessageA(h, WM_USER + 1, 0, 0);
    return 0;
  });
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0)) {
    if (m.message == WM_USER + 1) break;
    DispatchRecorded(&m);
  }
  JoinThread(worker);
  EXPECT_EQ(clock_.Now() - start, 500);
  int ticks = 0;
  for (const Recorded& r : Log().Entries())
    if (r.message == WM_TIMER && r.wParam == 1) ++ticks;
  EXPECT_EQ(ticks, 5);
  EXPECT_EQ(g_procTicks, 2);
  EXPECT_TRUE(KillTimer(h, 1));
  EXPECT_FALSE(KillTimer(h, 1));
  clock_.Release();
}

// Without anybody retrieving them, expirations coalesce into one WM_TIMER.
TEST_F(TimerTest, UnretrievedExpirationsCoalesce) {
  HWND h = Make(WS_POPUP);
  SetTimer(h, 9, 50, nullptr);
  clock_.Advance(1000);
  MSG m;
  int n = 0;
  while (PeekMessageA(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) ++n;
  EXPECT_EQ(n, 1);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE));
  clock_.Advance(50);
  EXPECT_TRUE(PeekMessageA(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_EQ(m.wParam, 9u);
  DestroyWindow(h);  // its timers go with it
  clock_.Advance(100);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
}

}  // namespace
}  // namespace usertest
