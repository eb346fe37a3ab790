/*
 * Shows one model window's pixels in a Qt window and hands Qt's input back to the model. The
 * model's rectangle includes a frame that the desktop draws itself, so insets_ is taken off on the
 * way to Qt (Place, Dirty, paintEvent) and added on the way back (ModelPoint, resizeEvent,
 * moveEvent). Handlers do not call into the model to change it; they queue actions holding copied
 * values through the driver's Act. screen_ and placedSizes_ let the resize and move handlers tell
 * the echo of Place from something the user did.
 */
#include "surface_widget.h"

#include <QCloseEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "gdi/surface.h"
#include "keys.h"
#include "qt_driver.h"
#include "user/window.h"
#include "win32/codepage.h"

namespace display {

RECT FrameInsets(DWORD style, DWORD exStyle) {
  // WS_CAPTION consists of two bits, so the whole mask is compared; a window with only a border
  // has no frame to remove.
  if ((style & WS_CAPTION) != WS_CAPTION) return RECT{0, 0, 0, 0};
  RECT r{0, 0, 0, 0};
  // Growing an empty rectangle yields the frame alone: {-4, -30, 4, 4} becomes insets 4, 30, 4, 4.
  // Scroll bars and the client edge lie inside the frame, so they are left out here and stay in
  // the shown pixels.
  AdjustWindowRectEx(&r, style & ~(WS_VSCROLL | WS_HSCROLL), FALSE, exStyle & ~WS_EX_CLIENTEDGE);
  return RECT{-r.left, -r.top, r.right, r.bottom};
}

bool IsPopup(DWORD style, DWORD exStyle) {
  return (style & WS_POPUP) && (style & WS_CAPTION) != WS_CAPTION && (exStyle & WS_EX_TOPMOST) &&
         (exStyle & WS_EX_TOOLWINDOW);
}

namespace {

Qt::WindowFlags FlagsFor(DWORD style, DWORD exStyle) {
  if (IsPopup(style, exStyle)) return Qt::Popup | Qt::FramelessWindowHint;
  Qt::WindowFlags f = (exStyle & WS_EX_TOOLWINDOW) ? Qt::Tool : Qt::Window;
  if ((style & WS_CAPTION) == WS_CAPTION) {
    // CustomizeWindowHint switches off Qt's default title bar buttons, so just those that the
    // style asks for appear.
    f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (style & WS_SYSMENU) f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style & WS_MINIMIZEBOX) f |= Qt::WindowMinimizeButtonHint;
    if (style & WS_MAXIMIZEBOX) f |= Qt::WindowMaximizeButtonHint;
  } else {
    // Matches the zero insets of a window without a caption: the model's own border is in the
    // pixels, so the desktop must add none.
    f |= Qt::FramelessWindowHint;
  }
  if (exStyle & WS_EX_TOPMOST) f |= Qt::WindowStaysOnTopHint;
  return f;
}

}  // namespace

SurfaceWidget::SurfaceWidget(QtDriver* driver, HWND hwnd, std::shared_ptr<gdi::Surface> surface, QWidget* owner)
    : QWidget(owner), driver_(driver), hwnd_(hwnd), surface_(std::move(surface)) {
  style_ = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
  const DWORD ex = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE));
  insets_ = FrameInsets(style_, ex);
  setWindowFlags(FlagsFor(style_, ex));
  // paintEvent fills its whole area, so Qt need not erase the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_InputMethodEnabled, false);
  // Which window is active follows the model; showing one must not take the focus by itself.
  setAttribute(Qt::WA_ShowWithoutActivating);
  // Without tracking, Qt reports moves only while a button is held.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setProperty("krt_hwnd", QVariant::fromValue(static_cast<qulonglong>(reinterpret_cast<uintptr_t>(hwnd))));
}

void SurfaceWidget::Place(const RECT& screen) {
  screen_ = screen;
  // With insets 4, 30, 4, 4, the rectangle (100, 100)-(308, 234) gives 200 x 100 at (104, 130).
  // The size is kept at 1 or more, even if the frame is larger than the window.
  QRect want(screen.left + insets_.left, screen.top + insets_.top,
             std::max<int>(1, screen.right - screen.left - insets_.left - insets_.right),
             std::max<int>(1, screen.bottom - screen.top - insets_.top - insets_.bottom));
  if (!(style_ & WS_THICKFRAME)) setFixedSize(want.size());
  // When the model repeats a move or resize that the user made, the geometry already fits and the
  // round ends here.
  if (placed_ && geometry() == want) return;
  placed_ = true;
  if (geometry().size() != want.size()) {
    // Remembered so that resizeEvent recognises this size as the driver's own. Only the last 8 are
    // kept, in case some never come back as events.
    placedSizes_.push_back(want.size());
    if (placedSizes_.size() > 8) placedSizes_.erase(placedSizes_.begin());
  }
  setGeometry(want);
}

void SurfaceWidget::Dirty(const RECT& r) {
  // Damage arrives relative to the model window's corner: with a top inset of 30, row 50 is the
  // widget's row 20.
  update(QRect(r.left - insets_.left, r.top - insets_.top, r.right - r.left, r.bottom - r.top));
}

void SurfaceWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect area = event->rect();
  QImage image(area.size(), QImage::Format_RGB32);
  // Parts of the area that the surface does not cover stay white.
  image.fill(Qt::white);
  if (surface_) {
    // Held while copying, because other threads may draw on the surface; the painting itself
    // happens after it is released.
    std::lock_guard<std::mutex> g(surface_->Mutex());
    const int sw = surface_->Width(), sh = surface_->Height();
    const uint32_t* pixels = surface_->Pixels();
    for (int y = 0; y < area.height(); ++y) {
      const int sy = area.top() + y + insets_.top;
      if (sy < 0 || sy >= sh) continue;
      auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
      for (int x = 0; x < area.width(); ++x) {
        const int sx = area.left() + x + insets_.left;
        if (sx >= 0 && sx < sw) line[x] = pixels[static_cast<size_t>(sy) * static_cast<size_t>(sw) + static_cast<size_t>(sx)] | 0xFF000000u;
      }
    }
  }
  painter.drawImage(area.topLeft(), image);
}

POINT SurfaceWidget::ModelPoint(const QPointF& local) const {
  // floor, not a cast: -0.5, just outside the left edge, must become -1, while truncation would
  // put it at 0, inside.
  return POINT{screen_.left + insets_.left + static_cast<LONG>(std::floor(local.x())),
               screen_.top + insets_.top + static_cast<LONG>(std::floor(local.y()))};
}

void SurfaceWidget::Mouse(QMouseEvent* event, bool down) {
  UINT msg = 0;
  switch (event->button()) {
    case Qt::LeftButton: msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
    case Qt::RightButton: msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
    case Qt::MiddleButton: msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
    default: return;
  }
  const POINT p = ModelPoint(event->position());
  // The event is gone by the time the action runs, so the message and point are captured by value.
  driver_->Act([msg, p] { user::InjectMouse(msg, p); });
  event->accept();
}

// Double clicks are the window manager's to recognise (CS_DBLCLKS, its own timing): Qt's
// double-click event is the second press.
void SurfaceWidget::mousePressEvent(QMouseEvent* event) { Mouse(event, true); }
void SurfaceWidget::mouseDoubleClickEvent(QMouseEvent* event) { Mouse(event, true); }
void SurfaceWidget::mouseReleaseEvent(QMouseEvent* event) { Mouse(event, false); }

void SurfaceWidget::mouseMoveEvent(QMouseEvent* event) {
  const POINT p = ModelPoint(event->position());
  driver_->Act([p] { user::InjectMouse(WM_MOUSEMOVE, p); });
  event->accept();
}

void SurfaceWidget::wheelEvent(QWheelEvent* event) {
  // Qt and Windows both count 120 for a wheel notch, so the value passes unscaled. Purely
  // horizontal scrolling gives 0 and is swallowed.
  const int delta = event->angleDelta().y();
  if (delta) {
    const POINT p = ModelPoint(event->position());
    driver_->Act([delta, p] { user::InjectWheel(delta, p); });
  }
  event->accept();
}

void SurfaceWidget::Key(QKeyEvent* event, bool down) {
  event->accept();
  if (!down && event->isAutoRepeat()) return;  // a held key repeats its down only
  const Qt::KeyboardModifiers mods = event->modifiers();
  const QString text = event->text();
  // Text of no or several UTF-16 units yields 0, and the key code alone decides.
  const char32_t c = text.size() == 1 ? text.at(0).unicode() : 0;
  KeyStroke k = KeyFromQt(event->key(), (mods & Qt::KeypadModifier) != 0, c,
                          (mods & (Qt::ControlModifier | Qt::AltModifier)) != 0);
  if (!k.vk) {
    // A character that no US key types (ä, ß, \u20AC) comes as it does on Windows when input
    // has no key: VK_PACKET, which translates to WM_CHAR with the code page's byte.
    if (down && c >= 0x80 && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
      const std::string ansi = w32::Utf8ToCp1252(text.toStdString());
      // A '?' is taken as "not in the code page" and dropped; "ä" passes as the single byte 0xE4.
      // Just the press sends something, as a release without a key code returns below.
      if (ansi.size() == 1 && ansi[0] != '?') {
        const unsigned char b = static_cast<unsigned char>(ansi[0]);
        driver_->Act([b] { user::InjectPacket(b); });
      }
    }
    return;
  }
  const unsigned vk = k.vk;
  // Releases, and keys for which Shift does not matter, go through without touching Shift.
  if (!down || k.shift < 0) {
    driver_->Act([vk, down] { user::InjectKey(vk, down); });
    return;
  }
  // When the US key for this character needs Shift the other way round from the model's
  // Shift state, it is flipped around the press.
  const bool want = k.shift == 1;
  driver_->Act([vk, want] {
    // Read when the action runs, not when it is queued, as earlier actions may change Shift. If
    // Shift is needed but up, the model gets Shift down, the key down, Shift up.
    const bool shiftDown = (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0;
    if (shiftDown != want) user::InjectKey(VK_SHIFT, want);
    user::InjectKey(vk, true);
    if (shiftDown != want) user::InjectKey(VK_SHIFT, shiftDown);
  });
}

bool SurfaceWidget::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
      // Every key, Tab included, is the model's: no focus chain or shortcut of Qt's.
      Key(static_cast<QKeyEvent*>(event), true);
      return true;
    case QEvent::KeyRelease:
      Key(static_cast<QKeyEvent*>(event), false);
      return true;
    case QEvent::ShortcutOverride:
      // Accepting the override makes Qt deliver the key as an ordinary press instead of trying it
      // as a shortcut.
      event->accept();
      return true;
    default: return QWidget::event(event);
  }
}

void SurfaceWidget::closeEvent(QCloseEvent* event) {
  // The close box asks the window (SC_CLOSE); the model decides and destroys it.
  event->ignore();
  if (windowType() == Qt::Popup) return;
  HWND h = hwnd_;
  // The action holds the handle rather than the widget, which may have been deleted before it
  // runs.
  driver_->Act([h] { PostMessageA(h, WM_SYSCOMMAND, SC_CLOSE, 0); });
}

void SurfaceWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const QSize now = event->size();
  auto mine = std::find(placedSizes_.begin(), placedSizes_.end(), now);
  if (mine != placedSizes_.end()) {
    // Older entries go along with the match: if A and B were placed and the event reports B, A has
    // been overtaken.
    placedSizes_.erase(placedSizes_.begin(), mine + 1);
    return;
  }
  // Only a window with a sizing frame can be resized by the user; the others have a fixed size.
  if (!placed_ || !isVisible() || !(style_ & WS_THICKFRAME)) return;
  // Back to the model's outer size: 200 x 100 with insets 4, 30, 4, 4 is 208 x 134.
  const int cx = now.width() + insets_.left + insets_.right, cy = now.height() + insets_.top + insets_.bottom;
  if (cx == screen_.right - screen_.left && cy == screen_.bottom - screen_.top) return;
  // The user resized the window: the model follows (WM_SIZE and repainting come from it).
  HWND h = hwnd_;
  driver_->Act([h, cx, cy] { SetWindowPos(h, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE); });
}

void SurfaceWidget::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // A spontaneous event comes from the window system, which rules out moves that Qt reports for
  // the program's own calls.
  if (!placed_ || !isVisible() || !event->spontaneous() || windowType() == Qt::Popup) return;
  const QPoint at = geometry().topLeft();
  const int x = at.x() - insets_.left, y = at.y() - insets_.top;
  if (x == screen_.left && y == screen_.top) return;
  // The desktop moved it (the user dragged its frame): so does the model.
  HWND h = hwnd_;
  driver_->Act([h, x, y] { SetWindowPos(h, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE); });
}

void SurfaceWidget::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::ActivationChange || !isActiveWindow() || windowType() == Qt::Popup) return;
  // The desktop activated the window (a click on its frame, the task switcher): the model
  // activates it too unless it is disabled (a modal dialog's owner).
  HWND h = hwnd_;
  driver_->Act([h] {
    // Tested inside the action, against the state at that moment. When the driver activated this
    // widget to follow the model, the window is already in the foreground and nothing is sent
    // back.
    if (GetForegroundWindow() != h && IsWindowEnabled(h)) SetForegroundWindow(h);
  });
}

}  // namespace display
