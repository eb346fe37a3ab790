/*
 * Runs real windows under a test and logs the input and notification messages they receive. Two
 * window procedures, one for the top-level test windows and one that Record puts in front of a
 * control's own, append to a single mutex-guarded list and then pass the message on. A test pumps
 * its thread's queue until a condition holds, then looks at that list, the Qt widget or the
 * surface. SetUp has to run before MakeTop, since it registers the class.
 */
#include "fixture.h"

#include <QImage>
#include <QPixmap>

#include <cstdlib>
#include <map>

#include "gdi/surface.h"

namespace displaytest {
namespace {

constexpr const char* kClass = "DisplayTestTop";

std::mutex g_mutex;
std::vector<Seen> g_seen;
std::map<HWND, WNDPROC> g_old;  // recorded controls' own procedures

bool Interesting(UINT m) {
  return m == WM_COMMAND || m == WM_SIZE || m == WM_CLOSE || (m >= WM_KEYFIRST && m <= WM_KEYLAST) ||
         (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST && m != WM_MOUSEMOVE);
}

void Note(HWND hwnd, UINT m, WPARAM w) {
  if (!Interesting(m)) return;
  std::lock_guard<std::mutex> g(g_mutex);
  g_seen.push_back(Seen{hwnd, m, w});
}

LRESULT CALLBACK TopProc(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  Note(hwnd, m, w);
  return DefWindowProcA(hwnd, m, w, l);
}

LRESULT CALLBACK ControlProc(HWND hwnd, UINT m, WPARAM w, LPARAM l) {
  Note(hwnd, m, w);
  WNDPROC old;
  {
    std::lock_guard<std::mutex> g(g_mutex);
    old = g_old[hwnd];
  }
  return CallWindowProcA(old, hwnd, m, w, l);
}

}  // namespace

bool DisplayTest::StartDisplay(const char* platform) {
  unsetenv("KRT32_HEADLESS");
  // Set before the driver loads, because Qt reads the variable when its application object is
  // created.
  if (platform && *platform) setenv("QT_QPA_PLATFORM", platform, 1);
  return user::LoadDisplayDriver();
}

void DisplayTest::SetUp() {
  HomeTest::SetUp();
  WNDCLASSA wc{};
  wc.lpfnWndProc = TopProc;
  wc.lpszClassName = kClass;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  RegisterClassA(&wc);
  // The log is global, so entries left by an earlier test are dropped here.
  TakeSeen();
}

void DisplayTest::TearDown() {
  for (HWND h : created_)
    if (IsWindow(h)) DestroyWindow(h);
  // With a zero time-out this is a single pass that dispatches what the destruction queued.
  PumpUntil([] { return true; }, 0);
}

HWND DisplayTest::MakeTop(const char* caption, DWORD style, int x, int y, int cx, int cy, DWORD exStyle) {
  HWND h = CreateWindowExA(exStyle, kClass, caption, style, x, y, cx, cy, nullptr, nullptr, nullptr, nullptr);
  created_.push_back(h);
  return h;
}

HWND DisplayTest::MakeChild(const char* cls, const char* text, DWORD style, int id, HWND parent, int x, int y,
                            int cx, int cy) {
  return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, parent,
                         reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
}

void DisplayTest::Record(HWND control) {
  // Call this once per control: a second call would store ControlProc as its own predecessor and
  // recurse without end.
  auto old = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlProc)));
  std::lock_guard<std::mutex> g(g_mutex);
  g_old[control] = old;
}

bool DisplayTest::PumpUntil(const std::function<bool()>& pred, int64_t timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    if (pred()) return true;
    // The unsigned difference survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
    // The predicate is tested before the time, so it runs at least once.
    if (static_cast<int64_t>(GetTickCount() - start) >= timeoutMs) return false;
    // Blocks until input, a message or the driver's wake-up; the time-out bounds a check.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
}

QWidget* DisplayTest::Widget(HWND hwnd) {
  if (!QCoreApplication::instance()) return nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->property("krt_hwnd").toULongLong() == reinterpret_cast<uintptr_t>(hwnd)) return w;
  return nullptr;
}

QImage DisplayTest::Grab(QWidget* widget) { return widget->grab().toImage().convertToFormat(QImage::Format_RGB32); }

COLORREF DisplayTest::SurfaceAt(HWND hwnd, int x, int y) {
  std::shared_ptr<gdi::Surface> s = user::WindowSurface(hwnd);
  return s ? s->PixelColor(x, y) : CLR_INVALID;
}

std::vector<Seen> DisplayTest::TakeSeen() {
  std::lock_guard<std::mutex> g(g_mutex);
  std::vector<Seen> out;
  out.swap(g_seen);
  return out;
}

// Leaves the log as it is, so it can be polled; it finds only messages noted since the last
// TakeSeen.
bool DisplayTest::Saw(UINT message, WPARAM wParam) {
  std::lock_guard<std::mutex> g(g_mutex);
  for (const Seen& s : g_seen)
    if (s.message == message && s.wParam == wParam) return true;
  return false;
}

}  // namespace displaytest
