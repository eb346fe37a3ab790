// The Qt window of one top-level window: shows the part of its surface below the caption
// and frame (the desktop's frame stands in for those; frameless windows show it all) and
// turns Qt's input into the window manager's input.
#pragma once

#include <QWidget>

#include <memory>
#include <vector>

#include "windows.h"

namespace gdi {
class Surface;
}

namespace display {

class QtDriver;

// How much of a window's rectangle the desktop's frame replaces, for a style.
RECT FrameInsets(DWORD style, DWORD exStyle);
// Whether the window is shown as a frameless popup (menus, drop-down lists).
bool IsPopup(DWORD style, DWORD exStyle);

class SurfaceWidget : public QWidget {
 public:
  SurfaceWidget(QtDriver* driver, HWND hwnd, std::shared_ptr<gdi::Surface> surface, QWidget* owner);

  HWND hwnd() const { return hwnd_; }
  void SetSurface(std::shared_ptr<gdi::Surface> surface) { surface_ = std::move(surface); }
  // Places the Qt window where the model has the window (screen rectangle of the window).
  void Place(const RECT& screen);
  // A changed rectangle of the surface.
  void Dirty(const RECT& surfaceRect);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  POINT ModelPoint(const QPointF& local) const;
  void Mouse(QMouseEvent* event, bool down);
  void Key(QKeyEvent* event, bool down);

  QtDriver* driver_;
  HWND hwnd_;
  std::shared_ptr<gdi::Surface> surface_;
  DWORD style_;
  RECT insets_;
  RECT screen_{};          // the model's window rectangle, as last placed
  std::vector<QSize> placedSizes_;  // client sizes we asked for, not yet seen back
  bool placed_ = false;
};

}  // namespace display
