/*
 * Keeps a process-wide log of window messages and checks it against an expected sequence. A window
 * procedure feeds the log through RecordAndCall, which notes the message and then hands it to the
 * next procedure with the thread marked as being inside default processing, so that messages sent
 * from in there carry the defwinproc flag. DispatchRecorded prepares the same per-thread counters
 * so that the message it dispatches is logged as posted rather than sent. Matches takes everything
 * logged so far and reports the first difference. The counters belong to each thread, while the
 * log is shared and guarded by its mutex.
 */
#include "testing/msgseq.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

// The recorder sees the window manager only through these few calls; declaring them here
// keeps plat_testing free of a link-time dependency on it for tests that do not use it.
struct tagMSG;
LRESULT WINAPI DefWindowProcA(HWND, UINT, WPARAM, LPARAM);
LRESULT WINAPI DispatchMessageA(const tagMSG* msg);

namespace krt::testing {
namespace {

// Number of CallDefRecorded calls in progress on this thread; above zero, recorded messages get
// the defwinproc flag.
thread_local int t_defDepth = 0;
thread_local int t_dispatching = 0;  // depth at which a posted message is being dispatched
thread_local int t_depth = 0;
// One pointer for all threads, unlike the counters above; null selects DefWindowProcA in
// RecordingProc.
WNDPROC g_defProc = nullptr;

struct Name {
  UINT id;
  const char* name;
};
const Name kNames[] = {
    {0x0001, "WM_CREATE"}, {0x0002, "WM_DESTROY"}, {0x0003, "WM_MOVE"}, {0x0005, "WM_SIZE"},
    {0x0006, "WM_ACTIVATE"}, {0x0007, "WM_SETFOCUS"}, {0x0008, "WM_KILLFOCUS"}, {0x000A, "WM_ENABLE"},
    {0x000B, "WM_SETREDRAW"}, {0x000C, "WM_SETTEXT"}, {0x000D, "WM_GETTEXT"}, {0x000E, "WM_GETTEXTLENGTH"},
    {0x000F, "WM_PAINT"}, {0x0010, "WM_CLOSE"}, {0x0012, "WM_QUIT"}, {0x0014, "WM_ERASEBKGND"},
    {0x0018, "WM_SHOWWINDOW"}, {0x001C, "WM_ACTIVATEAPP"}, {0x001F, "WM_CANCELMODE"}, {0x0020, "WM_SETCURSOR"},
    {0x0021, "WM_MOUSEACTIVATE"}, {0x0022, "WM_CHILDACTIVATE"}, {0x0024, "WM_GETMINMAXINFO"},
    {0x0030, "WM_SETFONT"}, {0x0031, "WM_GETFONT"}, {0x0046, "WM_WINDOWPOSCHANGING"},
    {0x0047, "WM_WINDOWPOSCHANGED"}, {0x004E, "WM_NOTIFY"}, {0x007B, "WM_CONTEXTMENU"},
    {0x007C, "WM_STYLECHANGING"}, {0x007D, "WM_STYLECHANGED"}, {0x007F, "WM_GETICON"}, {0x0080, "WM_SETICON"},
    {0x0081, "WM_NCCREATE"}, {0x0082, "WM_NCDESTROY"}, {0x0083, "WM_NCCALCSIZE"}, {0x0084, "WM_NCHITTEST"},
    {0x0085, "WM_NCPAINT"}, {0x0086, "WM_NCACTIVATE"}, {0x0087, "WM_GETDLGCODE"}, {0x00A1, "WM_NCLBUTTONDOWN"},
    {0x00B0, "EM_GETSEL"}, {0x00B1, "EM_SETSEL"}, {0x00B7, "EM_SCROLLCARET"}, {0x00C2, "EM_REPLACESEL"},
    {0x00C5, "EM_LIMITTEXT"}, {0x00C7, "EM_UNDO"},
    {0x0100, "WM_KEYDOWN"}, {0x0101, "WM_KEYUP"}, {0x0102, "WM_CHAR"}, {0x0104, "WM_SYSKEYDOWN"},
    {0x0105, "WM_SYSKEYUP"}, {0x0106, "WM_SYSCHAR"}, {0x0110, "WM_INITDIALOG"}, {0x0111, "WM_COMMAND"},
    {0x0112, "WM_SYSCOMMAND"}, {0x0113, "WM_TIMER"}, {0x0114, "WM_HSCROLL"}, {0x0115, "WM_VSCROLL"},
    {0x0133, "WM_CTLCOLOREDIT"}, {0x0135, "WM_CTLCOLORBTN"}, {0x0136, "WM_CTLCOLORDLG"},
    {0x0138, "WM_CTLCOLORSTATIC"}, {0x0200, "WM_MOUSEMOVE"}, {0x0201, "WM_LBUTTONDOWN"},
    {0x0202, "WM_LBUTTONUP"}, {0x0203, "WM_LBUTTONDBLCLK"}, {0x0204, "WM_RBUTTONDOWN"},
    {0x0205, "WM_RBUTTONUP"}, {0x0210, "WM_PARENTNOTIFY"}, {0x0215, "WM_CAPTURECHANGED"},
    {0x0300, "WM_CUT"}, {0x0301, "WM_COPY"}, {0x0302, "WM_PASTE"}, {0x0303, "WM_CLEAR"}, {0x0304, "WM_UNDO"},
};

// Joins the names of the set bits with '|' for failure texts: sent and parent together give
// "sent|parent", and no bits give an empty string.
std::string FlagsText(int f) {
  std::string s;
  auto add = [&](int bit, const char* n) {
    if (f & bit) {
      if (!s.empty()) s += '|';
      s += n;
    }
  };
  add(sent, "sent");
  add(posted, "posted");
  add(parent, "parent");
  add(wparam, "wparam");
  add(lparam, "lparam");
  add(defwinproc, "defwinproc");
  add(optional, "optional");
  return s;
}

}  // namespace

std::string MessageName(UINT m) {
  for (const Name& n : kNames)
    if (n.id == m) return n.name;
  // An id outside the table prints as hex, so 0x0400 becomes "0x0400". Eight hex digits, the
  // prefix and the terminator need 11 characters, which fit.
  char b[16];
  std::snprintf(b, sizeof b, "0x%04X", m);
  return b;
}

void MessageLog::Add(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, int flags) {
  std::lock_guard<std::mutex> g(mutex_);
  if (std::find(ignored_.begin(), ignored_.end(), message) != ignored_.end()) return;
  // An empty watch list lets every window through; the first Watch call turns it into a filter.
  if (!watched_.empty() && std::find(watched_.begin(), watched_.end(), hwnd) == watched_.end()) return;
  // The null test matters because parent_ is null until set, and a message without a window would
  // otherwise be tagged as the parent's.
  if (hwnd && hwnd == parent_) flags |= parent;
  entries_.push_back(Recorded{hwnd, message, flags, wParam, lParam});
}

// Drops the entries but keeps the ignore list, watch list and parent window, which Reset clears as
// well.
void MessageLog::Clear() {
  std::lock_guard<std::mutex> g(mutex_);
  entries_.clear();
}

void MessageLog::Reset() {
  std::lock_guard<std::mutex> g(mutex_);
  entries_.clear();
  ignored_.clear();
  watched_.clear();
  parent_ = nullptr;
}

std::vector<Recorded> MessageLog::Entries() const {
  std::lock_guard<std::mutex> g(mutex_);
  return entries_;
}

void MessageLog::Ignore(UINT message) {
  std::lock_guard<std::mutex> g(mutex_);
  ignored_.push_back(message);
}

void MessageLog::SetParentWindow(HWND hwnd) {
  std::lock_guard<std::mutex> g(mutex_);
  parent_ = hwnd;
}

void MessageLog::Watch(HWND hwnd) {
  std::lock_guard<std::mutex> g(mutex_);
  watched_.push_back(hwnd);
}

::testing::AssertionResult MessageLog::Matches(const Msg* expected, const char* what) {
  std::vector<Recorded> got;
  {
    std::lock_guard<std::mutex> g(mutex_);
    // Swapping empties the log, so the next check sees only later messages, and the comparison and
    // formatting below run without the lock.
    got.swap(entries_);
  }
  size_t i = 0;
  const Msg* e = expected;
  std::string problem;
  // The expected list ends at an entry whose message is 0. With A, optional B and C expected and
  // A, C recorded, A matches, B is skipped without advancing i, and C then matches the second
  // entry.
  for (; e->message; ++e) {
    // These bits must agree exactly in both directions, while wParam and lParam are compared just
    // when the expected entry asks for it.
    const int kinds = sent | posted | parent | defwinproc;
    bool match = i < got.size() && got[i].message == e->message && (got[i].flags & kinds) == (e->flags & kinds) &&
                 (!(e->flags & wparam) || got[i].wParam == e->wParam) &&
                 (!(e->flags & lparam) || got[i].lParam == e->lParam);
    if (match) {
      ++i;
      continue;
    }
    if (e->flags & optional) continue;
    std::ostringstream o;
    o << "expected " << MessageName(e->message) << " (" << FlagsText(e->flags) << ")";
    if (i < got.size())
      o << ", got " << MessageName(got[i].message) << " (" << FlagsText(got[i].flags) << " wParam=" << got[i].wParam
        << " lParam=" << got[i].lParam << ")";
    else
      o << ", got nothing more";
    problem = o.str();
    break;
  }
  if (problem.empty() && i < got.size())
    problem = "unexpected " + MessageName(got[i].message) + " (" + FlagsText(got[i].flags) + ")";
  if (problem.empty()) return ::testing::AssertionSuccess();
  std::ostringstream o;
  o << what << ": " << problem << "\n  recorded:";
  for (const Recorded& r : got)
    o << "\n    " << MessageName(r.message) << " " << FlagsText(r.flags) << " hwnd=" << r.hwnd << " wParam=" << r.wParam
      << " lParam=" << r.lParam;
  return ::testing::AssertionFailure() << o.str();
}

MessageLog& Log() {
  // Allocated on first use and not deleted, so messages arriving during static destruction still
  // find a live log.
  static MessageLog* log = new MessageLog;
  return *log;
}

void SetRecordingDefProc(WNDPROC proc) { g_defProc = proc; }

void RecordMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Posted applies just at the depth DispatchRecorded announced; other messages count as sent.
  int flags = (t_dispatching && t_dispatching == t_depth) ? posted : sent;
  if (t_defDepth > 0) flags |= defwinproc;
  Log().Add(hwnd, message, wParam, lParam, flags);
}

LRESULT CallDefRecorded(WNDPROC next, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  ++t_defDepth;
  int savedDispatch = t_dispatching;
  // Without this, a RecordMessage made directly by next, at the same depth, would be marked posted
  // too.
  t_dispatching = 0;
  LRESULT r = next(hwnd, message, wParam, lParam);
  t_dispatching = savedDispatch;
  --t_defDepth;
  return r;
}

LRESULT RecordAndCall(WNDPROC next, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Raised before recording, because RecordMessage compares this depth with the one set by
  // DispatchRecorded.
  ++t_depth;
  RecordMessage(hwnd, message, wParam, lParam);
  LRESULT r = CallDefRecorded(next, hwnd, message, wParam, lParam);
  --t_depth;
  return r;
}

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return RecordAndCall(g_defProc ? g_defProc : DefWindowProcA, hwnd, message, wParam, lParam);
}

LRESULT DispatchRecorded(const void* msg) {
  int saved = t_dispatching;
  int savedDef = t_defDepth;
  // A message loop may run inside a default procedure; what it dispatches comes from the queue and
  // must not inherit the defwinproc flag.
  t_defDepth = 0;
  // The receiving RecordAndCall adds one before it records. From depth 0 this stores 1, the
  // procedure raises t_depth to 1, and the two agree.
  t_dispatching = t_depth + 1;
  LRESULT r = DispatchMessageA(static_cast<const tagMSG*>(msg));
  t_dispatching = saved;
  t_defDepth = savedDef;
  return r;
}

}  // namespace krt::testing
