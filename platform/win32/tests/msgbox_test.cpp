/*
 * Checks how a message box gets its answer when nobody can click. With nothing installed, the box
 * goes to stderr and returns its default button. A handler set through w32::SetMessageBoxHandler
 * replaces that, and a live BoxResponder goes before the handler. Both kinds of hook are shared by
 * the whole process, so a test keeps its responder in a scope and resets its handler before it
 * ends.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <set>

#include "testing/boxes.h"
#include "testing/threads.h"

using krt::testing::BoxResponder;
using krt::testing::JoinThread;
using krt::testing::StartThread;

namespace {

TEST(Boxes, WithoutResponderPrintsAndTakesTheDefaultButton) {
  struct Case {
    UINT type;
    int expected;
  } cases[] = {
      {MB_OK, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3 | MB_ICONERROR, IDIGNORE},
      {MB_YESNOCANCEL, IDYES},
      {MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO},
      {MB_YESNO | MB_DEFBUTTON3, IDYES},  // beyond the buttons: the first
      {MB_RETRYCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
      {MB_OKCANCEL | MB_HELP | MB_DEFBUTTON3, IDOK},  // Help does not close a box
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    const int answer = MessageBoxA(nullptr, "Board not found.", "KRT32", c.type);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, c.expected) << std::hex << c.type;
    EXPECT_NE(printed.find("KRT32"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Board not found."), std::string::npos) << printed;
  }
  ::testing::internal::CaptureStderr();
  // A null caption is shown as "Error".
  MessageBoxA(nullptr, "x", nullptr, MB_OK);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Error"), std::string::npos);
}

TEST(Boxes, ResponderRecordsAndAnswersBoxesOfTwoThreads) {
  BoxResponder boxes([](const krt::testing::Box& b) { return b.text == "Save?" ? IDNO : IDRETRY; });
  boxes.Answer(IDCANCEL);  // the first box, whichever thread shows it
  int answers[2] = {};
  DWORD ids[2] = {};
  HANDLE threads[2];
  // The comma expression stores the answer first and then gives 0u as the thread's exit code.
  for (int i = 0; i < 2; ++i)
    threads[i] = StartThread([&, i] { return answers[i] = MessageBoxA(nullptr, "Save?", "Editor", MB_YESNOCANCEL), 0u; },
                             0, &ids[i]);
  ASSERT_TRUE(boxes.WaitForBoxes(2));
  for (HANDLE t : threads) JoinThread(t);
  // Which thread gets the queued IDCANCEL depends on timing, so the answers are compared without
  // order, and only after both joins, when the threads have stopped writing.
  EXPECT_EQ(std::multiset<int>(answers, answers + 2), (std::multiset<int>{IDCANCEL, IDNO}));
  const auto shown = boxes.Boxes();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ((std::set<DWORD>{shown[0].threadId, shown[1].threadId}), (std::set<DWORD>{ids[0], ids[1]}));
  for (const auto& b : shown) {
    EXPECT_EQ(b.caption, "Editor");
    EXPECT_EQ(b.type, (UINT)MB_YESNOCANCEL);
  }
  EXPECT_EQ(MessageBoxA(nullptr, "Again", "Editor", MB_RETRYCANCEL), IDRETRY);
}

TEST(Boxes, HandlerShowsBoxesWhenNoResponderIsInstalled) {
  // Static, because a lambda without captures can still use them; the answer travels through the
  // context pointer instead.
  static int handled;
  static int answer = IDABORT;
  handled = 0;
  w32::SetMessageBoxHandler(
      [](const w32::MessageBoxRequest& box, void* context) {
        ++handled;
        return *static_cast<int*>(context);
      },
      &answer);
  EXPECT_EQ(MessageBoxA(nullptr, "t", "c", MB_ABORTRETRYIGNORE), IDABORT);
  {
    BoxResponder boxes;
    // The second button of Abort, Retry, Ignore is Retry. The handler would have said IDABORT, and
    // its count stays at 1.
    EXPECT_EQ(MessageBoxA(nullptr, "t", "c", MB_ABORTRETRYIGNORE | MB_DEFBUTTON2), IDRETRY);
    EXPECT_EQ(boxes.Count(), 1u);
  }
  EXPECT_EQ(handled, 1);
  w32::SetMessageBoxHandler(nullptr, nullptr);
}

}  // namespace
