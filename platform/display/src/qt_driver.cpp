/*
 * Carries the window manager's calls from many threads to Qt widgets that only one thread touches.
 * Most calls become an Update in updates_ and damage goes to dirty_, both under mutex_;
 * ApplyUpdates swaps the two out and works on them with the lock released. WaitForInput is the
 * pump: it applies updates, lets Qt deliver events, runs the actions which the widgets queued
 * through Act, applies what those caused, and arms the waker last. Create has to run on the thread
 * that will pump, because the constructor records that thread as the GUI thread.
 */
#include "qt_driver.h"

#include "win32/opener.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QClipboard>
#include <QCursor>
#include <QFileDialog>
#include <QImage>
#include <QLibraryInfo>
#include <QDir>
#include <QPixmap>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gdi/surface.h"
#include "pump_waker.h"
#include "screenshots.h"
#include "surface_widget.h"
#include "user/dialog_menus.h"
#include "user/window.h"
#include "win32/codepage.h"
#include "win32/export.h"
#include "win32/path.h"

namespace display {
namespace {

QString FromAnsi(const std::string& text) { return QString::fromStdString(w32::Cp1252ToUtf8(text)); }

// An empty variable counts as unset.
bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// Whether Qt can reach the display it would pick; Qt itself aborts the program when not.
bool DisplayReachable() {
  const char* qpa = std::getenv("QT_QPA_PLATFORM");
  std::string platform = qpa ? qpa : "";
  // rfind with position 0 is a prefix test, so a name followed by options, as in "offscreen:...",
  // matches too.
  if (platform.rfind("offscreen", 0) == 0 || platform.rfind("minimal", 0) == 0) return true;
  if (platform.empty() || platform.rfind("xcb", 0) == 0) {
    if (!Set("DISPLAY")) {
      // Without DISPLAY, an explicit xcb cannot work; only when the platform was left open may
      // Wayland take over.
      if (!platform.empty() || !Set("WAYLAND_DISPLAY")) return false;
    } else {
      // A failed xcb_connect still hands back a connection object, in an error state, and it must
      // be released as well; hence the disconnect whatever `ok` says.
      xcb_connection_t* c = xcb_connect(nullptr, nullptr);
      const bool ok = c && !xcb_connection_has_error(c);
      if (c) xcb_disconnect(c);
      if (ok) return true;
      if (!Set("WAYLAND_DISPLAY")) return false;
    }
    // Only Wayland: Qt needs its Wayland plug-in.
    QDir plugins(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms");
    if (plugins.entryList({"libqwayland*.so"}).isEmpty()) return false;
    // QApplication reads this variable when it is constructed, so the check has to run before
    // that, as Create does.
    if (platform.empty()) setenv("QT_QPA_PLATFORM", "wayland", 1);
  }
  // Also reached, with nothing probed, when the variable names some other platform, such as
  // wayland.
  return true;
}

// A null or unknown handle hides the pointer. Image data goes first; if it is too short or does
// not decode, the system id decides, and an unlisted id gives the arrow.
QCursor CursorFor(HCURSOR handle) {
  user::CursorShape shape;
  if (!handle || !user::GetCursorShape(handle, &shape)) return QCursor(Qt::BlankCursor);
  // A 6-byte header and one 16-byte directory entry make 22 bytes, so the hot spot at offsets 10
  // to 13 is within the data. Both values are little-endian: bytes 5 and 1 mean 5 + 256 = 261.
  if (shape.data && shape.size > 22) {
    // A cursor file: its first image, and the hot spot from its directory entry.
    QImage image = QImage::fromData(shape.data, static_cast<int>(shape.size), "ICO");
    if (!image.isNull()) {
      const int hx = shape.data[10] | (shape.data[11] << 8), hy = shape.data[12] | (shape.data[13] << 8);
      return QCursor(QPixmap::fromImage(image), hx, hy);
    }
  }
  switch (shape.systemId) {
    case 32513: return QCursor(Qt::IBeamCursor);
    case 32514: return QCursor(Qt::WaitCursor);
    case 32515: return QCursor(Qt::CrossCursor);
    case 32516: return QCursor(Qt::UpArrowCursor);
    case 32642: return QCursor(Qt::SizeFDiagCursor);
    case 32643: return QCursor(Qt::SizeBDiagCursor);
    case 32644: return QCursor(Qt::SizeHorCursor);
    case 32645: return QCursor(Qt::SizeVerCursor);
    case 32646: return QCursor(Qt::SizeAllCursor);
    case 32648: return QCursor(Qt::ForbiddenCursor);
    case 32649: return QCursor(Qt::PointingHandCursor);
    case 32650: return QCursor(Qt::BusyCursor);
    case 32651: return QCursor(Qt::WhatsThisCursor);
    default: return QCursor(Qt::ArrowCursor);
  }
}

// A window's icon (its own, else its class's) as Qt's.
QIcon IconOf(HWND hwnd, bool ownThread) {
  HICON icon = nullptr;
  // Sending to another thread's window would block until that thread handles the message, so for
  // those only the class icon is looked up.
  if (ownThread) icon = reinterpret_cast<HICON>(SendMessageA(hwnd, WM_GETICON, ICON_BIG, 0));
  if (!icon) icon = reinterpret_cast<HICON>(GetClassLongPtrA(hwnd, GCLP_HICON));
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info)) return QIcon();
  std::shared_ptr<gdi::Surface> color = info.hbmColor ? gdi::SurfaceOfBitmap(info.hbmColor) : nullptr;
  std::shared_ptr<gdi::Surface> mask = info.hbmMask ? gdi::SurfaceOfBitmap(info.hbmMask) : nullptr;
  QIcon result;
  if (color) {
    QImage image(color->Width(), color->Height(), QImage::Format_ARGB32);
    for (int y = 0; y < color->Height(); ++y)
      for (int x = 0; x < color->Width(); ++x) {
        // A set mask pixel becomes fully transparent. The others get their alpha forced on:
        // 0x00112233 turns into 0xFF112233.
        const bool transparent = mask && mask->Pixel(x, y) != 0;
        image.setPixel(x, y, transparent ? 0u : (color->Pixel(x, y) | 0xFF000000u));
      }
    result = QIcon(QPixmap::fromImage(image));
  }
  // GetIconInfo hands out bitmaps that the caller owns, so both are deleted, even when there was
  // no colour bitmap to build an icon from.
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return result;
}

}  // namespace

QtDriver* QtDriver::Create() {
  if (!QCoreApplication::instance()) {
    if (!DisplayReachable()) {
      std::fprintf(stderr, "display: no display to connect to; running without one\n");
      return nullptr;
    }
    // QApplication keeps references to argc and argv for its whole life, so they are static rather
    // than locals.
    static int argc = 1;
    static char name[] = "krt32";
    static char* argv[] = {name, nullptr};
    auto* app = new QApplication(argc, argv);
    // The model decides when windows come and go; closing the last one must not end Qt's
    // application.
    app->setQuitOnLastWindowClosed(false);
  }
  return new QtDriver();
}

QtDriver::QtDriver() : gui_(std::this_thread::get_id()) {
  // Push and MarkDirty call the waker without a null check, so it is made before anything can
  // reach them.
  waker_ = std::make_unique<PumpWaker>();
  const char* dir = std::getenv("KRT32_SCREENSHOT_DIR");
  if (dir && *dir) shots_ = std::make_unique<Screenshots>(dir);
  QClipboard* board = QGuiApplication::clipboard();
  clipboard_ = board->text().toStdString();
  QObject::connect(board, &QClipboard::dataChanged, qApp, [this] {
    // The text is fetched before the lock is taken, so other threads do not wait on mutex_ while
    // the desktop's clipboard answers.
    std::string text = QGuiApplication::clipboard()->text().toStdString();
    std::lock_guard<std::mutex> g(mutex_);
    clipboard_ = std::move(text);
  });
  // ShellExecute's documents and URLs open in the desktop's browser, from the GUI thread.
  w32::SetDocumentOpener(&QtDriver::OpenUrl, this);
}

// Off the GUI thread the result is true as soon as the job is queued, and says nothing about
// whether the URL opened.
bool QtDriver::OpenUrl(const std::string& url, void* context) {
  auto* driver = static_cast<QtDriver*>(context);
  const QUrl address(QString::fromStdString(url));
  if (driver->OnGuiThread()) return QDesktopServices::openUrl(address);
  Update job{Update::kJob};
  job.job = [address] { QDesktopServices::openUrl(address); };
  driver->Push(std::move(job));
  return true;
}

QtDriver::~QtDriver() {
  // The opener holds a pointer to this driver, so it is withdrawn before anything is torn down.
  w32::SetDocumentOpener(nullptr, nullptr);
  for (auto& [hwnd, widget] : widgets_) delete widget;
}

bool QtDriver::OnGuiThread() const { return std::this_thread::get_id() == gui_; }

// Updates keep the order in which they were pushed, so a window's show cannot overtake its
// destroy. The wake comes after the lock is released, since the GUI thread needs the same mutex to
// collect them.
void QtDriver::Push(Update update) {
  {
    std::lock_guard<std::mutex> g(mutex_);
    updates_.push_back(std::move(update));
  }
  waker_->WakeNow();
}

void QtDriver::ShowSurface(HWND hwnd, std::shared_ptr<gdi::Surface> surface, const RECT& screen) {
  // The screenshots take their copy of the pointer first; the move below leaves `surface` empty.
  if (shots_) shots_->Shown(hwnd, surface);
  Update u{Update::kShow, hwnd};
  u.surface = std::move(surface);
  u.rect = screen;
  Push(std::move(u));
}

void QtDriver::HideSurface(HWND hwnd) {
  if (shots_) shots_->Hidden(hwnd);
  Push(Update{Update::kHide, hwnd});
}

void QtDriver::MoveSurface(HWND hwnd, const RECT& screen) {
  Update u{Update::kMove, hwnd};
  u.rect = screen;
  Push(std::move(u));
}

void QtDriver::DestroySurface(HWND hwnd) {
  if (shots_) shots_->Destroyed(hwnd);
  Push(Update{Update::kDestroy, hwnd});
}

void QtDriver::MarkDirty(HWND hwnd, const RECT& rect) {
  if (shots_) shots_->Changed(hwnd);
  {
    std::lock_guard<std::mutex> g(mutex_);
    std::vector<RECT>& list = dirty_[hwnd];
    // The 33rd rectangle finds 32 in the list: they shrink to their union, the new one is added,
    // and two remain. The list thus stays bounded however long the GUI thread takes.
    if (list.size() >= 32) {
      // Many small changes: one rectangle around them all.
      RECT all = list.front();
      for (const RECT& r : list) UnionRect(&all, &all, &r);
      list.assign(1, all);
    }
    list.push_back(rect);
  }
  waker_->WakeNow();
}

void QtDriver::SetTitle(HWND hwnd, const std::string& text) {
  Update u{Update::kTitle, hwnd};
  u.text = text;
  Push(std::move(u));
}

void QtDriver::ShowCursorShape(HCURSOR cursor) {
  Update u{Update::kCursor};
  u.cursor = cursor;
  Push(std::move(u));
}

void QtDriver::Beep(UINT) { Push(Update{Update::kBeep}); }

bool QtDriver::SetClipboardText(const std::string& text) {
  {
    std::lock_guard<std::mutex> g(mutex_);
    // Stored at once, so that a read from another thread sees the new text before Qt has been
    // given it. The lock ends before setText, which can emit dataChanged, whose handler locks
    // mutex_ again.
    clipboard_ = text;
  }
  if (OnGuiThread()) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    return true;
  }
  Update u{Update::kClipboard};
  u.text = text;
  Push(std::move(u));
  return true;
}

bool QtDriver::GetClipboardText(std::string& text) {
  // Only the GUI thread may ask Qt, so it refreshes the copy first; other threads get the text
  // last seen. The inner lock ends with this block, as the mutex cannot be locked twice.
  if (OnGuiThread()) {
    std::string now = QGuiApplication::clipboard()->text().toStdString();
    std::lock_guard<std::mutex> g(mutex_);
    clipboard_ = now;
  }
  std::lock_guard<std::mutex> g(mutex_);
  text = clipboard_;
  return true;
}

void QtDriver::ThreadIdle(DWORD threadId) {
  if (shots_) shots_->Idle(threadId);
}

// Needs no lock and no wake: the queue is filled and drained on the GUI thread, and WaitForInput
// empties it right after Qt's events.
void QtDriver::Act(std::function<void()> action) { actions_.push_back(std::move(action)); }

bool QtDriver::ApplyUpdates() {
  std::vector<Update> updates;
  std::map<HWND, std::vector<RECT>> dirty;
  {
    // Swapped out rather than applied under the lock: Apply calls into the window manager, whose
    // threads may hold its locks while they wait for mutex_ in Push.
    std::lock_guard<std::mutex> g(mutex_);
    updates.swap(updates_);
    dirty.swap(dirty_);
  }
  // Updates go before damage, so a rectangle for a window first shown in this batch finds its
  // widget. Damage without a widget is dropped; a later show repaints the whole window anyway.
  for (Update& u : updates) Apply(u);
  for (auto& [hwnd, rects] : dirty) {
    auto it = widgets_.find(hwnd);
    if (it == widgets_.end()) continue;
    for (const RECT& r : rects) it->second->Dirty(r);
  }
  return !updates.empty() || !dirty.empty();
}

// Updates that concern no window carry a null handle, so `w` may be null here and each window case
// tests it.
void QtDriver::Apply(Update& u) {
  auto it = widgets_.find(u.hwnd);
  SurfaceWidget* w = it == widgets_.end() ? nullptr : it->second;
  switch (u.kind) {
    case Update::kShow: {
      if (!IsWindow(u.hwnd)) return;  // gone before the display got to it
      if (!w) {
        // The owner's widget becomes the Qt parent if it exists already; otherwise the window
        // starts without one.
        HWND ownerHwnd = GetWindow(u.hwnd, GW_OWNER);
        auto owner = widgets_.find(ownerHwnd);
        w = new SurfaceWidget(this, u.hwnd, u.surface, owner == widgets_.end() ? nullptr : owner->second);
        widgets_[u.hwnd] = w;
        char title[512];
        InternalGetWindowText(u.hwnd, title, sizeof title);
        w->setWindowTitle(FromAnsi(title));
        const bool own = GetWindowThreadProcessId(u.hwnd, nullptr) == GetCurrentThreadId();
        QIcon icon = IconOf(u.hwnd, own);
        if (!icon.isNull()) w->setWindowIcon(icon);
        // cursorSet_ tells "no cursor chosen yet" from a null cursor, which is a valid choice and
        // hides the pointer.
        if (cursorSet_) w->setCursor(CursorFor(cursor_));
      } else {
        w->SetSurface(u.surface);
      }
      w->Place(u.rect);
      w->show();
      // The widget is shown without activation, so the foreground window is activated explicitly.
      // Recording it keeps FollowForeground from doing the same again.
      if (GetForegroundWindow() == u.hwnd) {
        w->activateWindow();
        foreground_ = u.hwnd;
      }
      w->update();
      return;
    }
    case Update::kHide:
      if (w) w->hide();
      return;
    case Update::kMove:
      if (w) w->Place(u.rect);
      return;
    case Update::kDestroy:
      if (w) {
        // Erased first, so that the loop below does not visit `w`. Owned widgets must be detached
        // before the delete, because Qt deletes children with their parent and widgets_ would keep
        // dangling pointers.
        widgets_.erase(it);
        // Owned Qt windows go with their owner in Qt; the model destroys them itself.
        for (auto& [hwnd, other] : widgets_)
          if (other->parentWidget() == w) other->setParent(nullptr, other->windowFlags());
        delete w;
      }
      return;
    case Update::kTitle:
      if (w) w->setWindowTitle(FromAnsi(u.text));
      return;
    case Update::kCursor:
      cursor_ = u.cursor;
      cursorSet_ = true;
      for (auto& [hwnd, widget] : widgets_) widget->setCursor(CursorFor(cursor_));
      return;
    case Update::kBeep: QApplication::beep(); return;
    case Update::kClipboard: QGuiApplication::clipboard()->setText(QString::fromStdString(u.text)); return;
    case Update::kJob: u.job(); return;
  }
}

void QtDriver::FollowForeground() {
  HWND fg = GetForegroundWindow();
  // Acts only on a change, so a window is not raised again at each pass. One that has no visible
  // widget yet is just recorded; the show activates it.
  if (fg == foreground_) return;
  foreground_ = fg;
  auto it = widgets_.find(fg);
  if (it != widgets_.end() && it->second->isVisible() && it->second->windowType() != Qt::Popup) {
    it->second->raise();
    it->second->activateWindow();
  }
}

// Does not block, and uses neither argument. The result is true when Qt's events queued at least
// one action; off the GUI thread nothing is pumped.
bool QtDriver::WaitForInput(int64_t, int) {
  if (!OnGuiThread()) return false;
  ApplyUpdates();
  // The limit of 64 rounds keeps a steady stream of events from holding up the actions and updates
  // below.
  if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance())
    for (int i = 0; i < 64 && d->processEvents(QEventLoop::AllEvents); ++i) {
    }
  bool input = !actions_.empty();
  // Actions may enter the model, which may come back here from a nested message loop:
  // each is taken off the queue before it runs.
  while (!actions_.empty()) {
    std::function<void()> action = std::move(actions_.front());
    actions_.pop_front();
    action();
  }
  // The actions have entered the model, which may have pushed new updates; they reach the screen
  // in this pass instead of the next.
  ApplyUpdates();
  FollowForeground();
  waker_->Arm();
  return input;
}

}  // namespace display

extern "C" KRT_EXPORT user::DisplayDriver* krt_display_driver_create() { return display::QtDriver::Create(); }
