// KRT32 on screen through the Qt display driver (offscreen): the main window's and a
// plug-in window's screenshots show what the model drew, and a double-click on a tree node
// delivered through Qt opens the node's plug-in.
#include "shell_fixture.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "gdi/surface.h"
#include "shell_resource.h"
#include "testing/ui_driver.h"
#include "testing/wait.h"
#include "user/driver.h"

namespace {

class KrtOnScreen : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // One folder for the process: the display driver takes it once, at its loading.
    shots_ = (std::filesystem::temp_directory_path() / ("krt32-shots." + std::to_string(getpid()))).string();
    std::filesystem::create_directories(shots_);
    setenv("KRT32_SCREENSHOT_DIR", shots_.c_str(), 1);
    unsetenv("KRT32_HEADLESS");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ASSERT_TRUE(user::LoadDisplayDriver());
    UseBench(krt::testing::ReadHostFile(krt::testing::BuildDir() + "/bench/default.json"));
  }

  // Runs this thread's messages (and so the driver) until pred holds or real time runs out.
  // Each round ends in a message wait, where the thread counts as idle for the screenshots.
  static bool PumpUntil(const std::function<bool()>& pred) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(krt::testing::kWaitMs);
    for (;;) {
      MSG m;
      while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (!AfxPreTranslateMessage(&m)) {
          TranslateMessage(&m);
          DispatchMessageA(&m);
        }
      }
      if (pred()) return true;
      if (std::chrono::steady_clock::now() >= until) return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
  }

  static QWidget* Widget(HWND hwnd) {
    if (!QCoreApplication::instance()) return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->property("krt_hwnd").toULongLong() == reinterpret_cast<uintptr_t>(hwnd)) return w;
    return nullptr;
  }

  std::string ShotOf(HWND hwnd) const {
    char name[32];
    std::snprintf(name, sizeof name, "/%08X.png", static_cast<unsigned>(reinterpret_cast<uintptr_t>(hwnd)));
    return shots_ + name;
  }

  // The window's screenshot, once it has been written.
  QImage Shot(HWND hwnd) {
    const std::string path = ShotOf(hwnd);
    QImage image;
    EXPECT_TRUE(PumpUntil([&] { return std::filesystem::exists(path) && image.load(QString::fromStdString(path)); }))
        << path;
    return image.convertToFormat(QImage::Format_RGB32);
  }

  // Compares a control's area of the screenshot with the model's pixels of its window. The
  // screenshot holds what the Qt window shows, which lies at the Qt window's place on the
  // screen (the desktop draws the frame around it).
  static int DifferencesInControl(const QImage& shot, HWND top, HWND control) {
    std::shared_ptr<gdi::Surface> surface = user::WindowSurface(top);
    QWidget* w = Widget(top);
    if (!surface || !w) return -1;
    RECT window, rc;
    GetWindowRect(top, &window);
    GetWindowRect(control, &rc);
    const QPoint origin = w->geometry().topLeft();
    int differences = 0;
    for (int y = rc.top; y < rc.bottom; y += 3)
      for (int x = rc.left; x < rc.right; x += 3) {
        const COLORREF model = surface->PixelColor(x - window.left, y - window.top);
        const QRgb p = shot.pixel(x - origin.x(), y - origin.y());
        if (RGB(qRed(p), qGreen(p), qBlue(p)) != model) ++differences;
      }
    return differences;
  }

  static int Colours(const QImage& shot) {
    int colours = 0;
    const QRgb first = shot.pixel(0, 0);
    for (int y = 0; y < shot.height(); y += 4)
      for (int x = 0; x < shot.width(); x += 4)
        if (shot.pixel(x, y) != first) ++colours;
    return colours;
  }

  // A double-click on a point of a top-level window's client area, through Qt.
  static void DoubleClick(HWND top, POINT screen) {
    QWidget* w = Widget(top);
    ASSERT_NE(w, nullptr);
    const QPoint at(screen.x - w->geometry().left(), screen.y - w->geometry().top());
    const QPoint global = w->mapToGlobal(at);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
      const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
      QCoreApplication::postEvent(w, new QMouseEvent(type, at, global, Qt::LeftButton, held, Qt::NoModifier));
    }
  }

  std::string shots_;
};

TEST_F(KrtOnScreen, MainWindowAndAModulesWindowOpenedThroughQt) {
  ASSERT_TRUE(Start());
  CMainFrame& frame = Frame();
  HWND main = frame.m_hWnd;
  ASSERT_TRUE(PumpUntil([&] { return Widget(main) && Widget(main)->isVisible(); }));
  const QImage mainShot = Shot(main);
  ASSERT_FALSE(mainShot.isNull());
  EXPECT_GT(Colours(mainShot), 200);
  EXPECT_EQ(DifferencesInControl(mainShot, main, frame.m_wndTree.m_hWnd), 0);
  EXPECT_EQ(DifferencesInControl(mainShot, main, frame.m_wndDlgBar2.m_hWnd), 0);
  // KRT32_KEEP_SCREENSHOT names a file that receives the main window's screenshot (the README's).
  if (const char* keep = std::getenv("KRT32_KEEP_SCREENSHOT")) std::filesystem::copy_file(ShotOf(main), keep,
                                                                        std::filesystem::copy_options::overwrite_existing);

  // The T-A06/R node opens the module's sheet.
  HWND tree = frame.m_wndTree.m_hWnd;
  HTREEITEM item = krt::testing::UiDriver::FindTreeItem(tree, "T-A06/R");
  ASSERT_NE(item, nullptr);
  RECT label{};
  *reinterpret_cast<HTREEITEM*>(&label) = item;
  ASSERT_TRUE(::SendMessageA(tree, TVM_GETITEMRECT, TRUE, LPARAM(&label)));
  POINT at{(label.left + label.right) / 2, (label.top + label.bottom) / 2};
  ClientToScreen(tree, &at);
  DoubleClick(main, at);
  HWND plugin = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    plugin = FindWindowA(nullptr, "T-A06/R (Board: 0 Slot: 1 Layer: 0)");
    return plugin != nullptr;
  }));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
  ASSERT_TRUE(PumpUntil([&] { return Widget(plugin) && Widget(plugin)->isVisible(); }));
  const QImage pluginShot = Shot(plugin);
  ASSERT_FALSE(pluginShot.isNull());
  EXPECT_GT(Colours(pluginShot), 50);
  HWND text = GetWindow(plugin, GW_CHILD);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(DifferencesInControl(pluginShot, plugin, text), 0);
  DestroyWindow(plugin);
}

// A board chosen from the board list: the bar, uncovered when the layout moves the windows
// beneath it, is drawn again with its list and its three buttons.
TEST_F(KrtOnScreen, TheBarKeepsItsButtonsAfterABoardChange) {
  ASSERT_TRUE(Start());
  CMainFrame& frame = Frame();
  HWND main = frame.m_hWnd, bar = frame.m_wndDlgBar2.m_hWnd;
  ASSERT_TRUE(PumpUntil([&] { return Widget(main) && Widget(main)->isVisible(); }));
  const QImage before = Shot(main);
  HWND list = ::GetDlgItem(bar, IDC_BOARD_LIST);
  int board1 = -1;
  for (int i = 0; i < int(::SendMessageA(list, CB_GETCOUNT, 0, 0)); ++i)
    if (::SendMessageA(list, CB_GETITEMDATA, WPARAM(i), 0) == 1) board1 = i;
  ASSERT_GE(board1, 0);
  ::SendMessageA(list, CB_SHOWDROPDOWN, TRUE, 0);
  ASSERT_TRUE(PumpUntil([&] { return ::SendMessageA(list, CB_GETDROPPEDSTATE, 0, 0) != 0; }));
  ::SendMessageA(list, CB_SETCURSEL, WPARAM(board1), 0);
  ::SendMessageA(list, CB_SHOWDROPDOWN, FALSE, 0);
  frame.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BOARD_LIST, CBN_SELCHANGE), LPARAM(list));
  ASSERT_EQ(frame.currentBoard, 1);
  std::filesystem::remove(ShotOf(main));
  const QImage after = Shot(main);
  ASSERT_FALSE(after.isNull());
  // Each button is drawn as before the change, and as the model holds it.
  QWidget* w = Widget(main);
  for (int id : {IDC_RESET, IDC_START, IDC_HELP_BUTTON}) {
    HWND button = ::GetDlgItem(bar, id);
    ASSERT_NE(button, nullptr);
    RECT rc;
    GetWindowRect(button, &rc);
    const QPoint origin = w->geometry().topLeft();
    int differences = 0;
    for (int y = rc.top; y < rc.bottom; ++y)
      for (int x = rc.left; x < rc.right; ++x)
        differences += before.pixel(x - origin.x(), y - origin.y()) != after.pixel(x - origin.x(), y - origin.y());
    EXPECT_EQ(differences, 0) << id;
    EXPECT_EQ(DifferencesInControl(after, main, button), 0) << id;
  }
}

}  // namespace
