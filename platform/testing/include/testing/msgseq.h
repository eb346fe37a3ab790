// Message-sequence recording for window tests: windows whose procedure records what they
// receive, and a comparison with a table of expected messages, the way conformance tests
// state Windows' behaviour:
//
//   static const krt::testing::Msg kCreate[] = {
//       {WM_NCCREATE, sent}, {WM_NCCALCSIZE, sent | wparam, 0}, {WM_CREATE, sent}, {0}};
//   EXPECT_TRUE(log.Matches(kCreate, "create"));
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "win32/types.h"

namespace krt::testing {

enum MsgFlag : int {
  sent = 0x1,        // arrived through a send (or a direct call)
  posted = 0x2,      // dispatched from the queue by the recorder's pump
  parent = 0x4,      // received by the window marked as the parent
  wparam = 0x8,      // compare wParam
  lparam = 0x10,     // compare lParam
  defwinproc = 0x20, // arrived while the window was inside DefWindowProc
  optional = 0x40,   // may be missing
};

struct Msg {
  UINT message;
  int flags;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

struct Recorded {
  HWND hwnd;
  UINT message;
  int flags;
  WPARAM wParam;
  LPARAM lParam;
};

// The printable name of a message ("WM_CREATE", or "0x0401").
std::string MessageName(UINT message);

class MessageLog {
 public:
  void Add(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, int flags);
  void Clear();
  // Clears the entries and every setting (ignored messages, watched windows, parent).
  void Reset();
  std::vector<Recorded> Entries() const;
  // Messages not to record at all (noise a test does not care about).
  void Ignore(UINT message);
  // The window whose messages carry the `parent` flag.
  void SetParentWindow(HWND hwnd);
  // Only messages of these windows are recorded (all windows when empty).
  void Watch(HWND hwnd);

  // Compares the recorded sequence with `expected` (terminated by a {0} entry) and clears
  // the log. The failure message shows both sequences.
  ::testing::AssertionResult Matches(const Msg* expected, const char* what);

 private:
  mutable std::mutex mutex_;
  std::vector<Recorded> entries_;
  std::vector<UINT> ignored_;
  std::vector<HWND> watched_;
  HWND parent_ = nullptr;
};

// The log that RecordingProc writes to.
MessageLog& Log();

// A window procedure that records every message in Log() and passes it to the
// DefWindowProc named by SetRecordingDefProc (DefWindowProcA unless told otherwise);
// messages that arrive while DefWindowProc runs carry `defwinproc`.
LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void SetRecordingDefProc(WNDPROC proc);

// Records a message under the rules of RecordingProc without handling it (for window
// procedures of a test's own that record and then do something special).
void RecordMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Calls `next` (DefWindowProc, or a procedure being subclassed) so that what arrives
// meanwhile is flagged `defwinproc`.
LRESULT CallDefRecorded(WNDPROC next, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Records a message exactly as RecordingProc does (posted when dispatched by
// DispatchRecorded) and passes it to `next`: for a subclass procedure that records what a
// control receives.
LRESULT RecordAndCall(WNDPROC next, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Dispatches one message taken from the queue so that the recording shows it as posted.
LRESULT DispatchRecorded(const void* msg /* const MSG* */);

}  // namespace krt::testing
