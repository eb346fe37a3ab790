// The Qt driver under QT_QPA_PLATFORM=offscreen: windows on screen where the model has
// them, their pixels and screenshots, input through Qt reaching the controls as the
// model's messages, other threads' windows, and the desktop services.
#include <QClipboard>
#include <QCursor>
#include <QFileDialog>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "commdlg.h"
#include "fixture.h"
#include "win32/path.h"

namespace displaytest {
namespace {

constexpr int kButton = 101, kEdit = 102;

class OffscreenTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    shots_ = home() + "/shots";
    std::filesystem::create_directories(shots_);
    setenv("KRT32_SCREENSHOT_DIR", shots_.c_str(), 1);
    ASSERT_TRUE(StartDisplay());
  }

  // A window with a push button and an edit, shown and painted on screen.
  HWND Form() {
    HWND top = MakeTop("Display test", WS_OVERLAPPEDWINDOW, 40, 30, 320, 200);
    button_ = MakeChild("Button", "Press", BS_PUSHBUTTON, kButton, top, 10, 10, 90, 26);
    edit_ = MakeChild("Edit", "", WS_BORDER | ES_AUTOHSCROLL, kEdit, top, 10, 50, 160, 24);
    ShowWindow(top, SW_SHOW);
    UpdateWindow(top);
    EXPECT_TRUE(PumpUntil([&] { return Widget(top) && Widget(top)->isVisible(); }));
    return top;
  }

  // Where a control's pixel (client coordinates) is in the Qt window.
  static QPoint InWidget(HWND top, HWND control, POINT client) {
    ClientToScreen(control, &client);
    QWidget* w = Widget(top);
    const QPoint origin = w->geometry().topLeft();
    return QPoint(client.x - origin.x(), client.y - origin.y());
  }
  static POINT InSurface(HWND top, HWND control, POINT client) {
    ClientToScreen(control, &client);
    RECT wr;
    GetWindowRect(top, &wr);
    return POINT{client.x - wr.left, client.y - wr.top};
  }

  static void Click(QWidget* w, QPoint at) {
    QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                                                   Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, at, w->mapToGlobal(at),
                                                   Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
  }
  static void Key(QWidget* w, int key, const QString& text, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, key, mods, text));
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, key, mods, text));
  }

  std::string shots_;
  HWND button_ = nullptr;
  HWND edit_ = nullptr;
};

// The Qt window sits where the model puts the window's inside, its title is the caption,
// and it shows the surface's pixels: the controls appear where the model has them.
TEST_F(OffscreenTest, WindowShowsTheModelsPixels) {
  HWND top = Form();
  QWidget* w = Widget(top);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->windowTitle().toStdString(), "Display test");
  SetWindowTextA(top, "Caf\xE9");  // 1252 in the model, Unicode on the desktop
  EXPECT_TRUE(PumpUntil([&] { return w->windowTitle() == QString::fromUtf8("Caf\xC3\xA9"); }));
  RECT wr;
  GetWindowRect(top, &wr);
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
  EXPECT_EQ(w->geometry(), QRect(wr.left - frame.left, wr.top - frame.top, (wr.right - wr.left) + frame.left - frame.right,
                                 (wr.bottom - wr.top) + frame.top - frame.bottom));

  QImage shown = Grab(w);
  // The button's top-left frame pixel and a face pixel, the edit's sunken border.
  for (POINT p : {POINT{0, 0}, POINT{45, 13}, POINT{89, 25}}) {
    const QPoint q = InWidget(top, button_, p);
    const POINT s = InSurface(top, button_, p);
    const COLORREF c = SurfaceAt(top, s.x, s.y);
    EXPECT_EQ(shown.pixel(q) & 0xFFFFFF, static_cast<QRgb>(RGB(GetBValue(c), GetGValue(c), GetRValue(c))))
        << p.x << "," << p.y;
  }

  // Painting a rectangle repaints that part on screen.
  HDC dc = GetDC(top);
  RECT red{200, 100, 240, 130};
  HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &red, brush);
  DeleteObject(brush);
  ReleaseDC(top, dc);
  POINT inside{220, 115};
  ClientToScreen(top, &inside);
  const QPoint at(inside.x - w->geometry().left(), inside.y - w->geometry().top());
  EXPECT_TRUE(PumpUntil([&] { return (Grab(w).pixel(at) & 0xFFFFFF) == 0xFF0000; }));
}

// The screenshot is written once the window's thread is idle after showing it; it is the
// window's inside as the model drew it.
TEST_F(OffscreenTest, ScreenshotWhenIdle) {
  HWND top = Form();
  char name[32];
  std::snprintf(name, sizeof name, "/%08X.png", static_cast<unsigned>(reinterpret_cast<uintptr_t>(top)));
  const std::string path = shots_ + name;
  ASSERT_TRUE(PumpUntil([&] { return std::filesystem::exists(path); })) << path;
  QImage shot(QString::fromStdString(path));
  ASSERT_FALSE(shot.isNull());
  QWidget* w = Widget(top);
  EXPECT_EQ(shot.size(), w->size());
  // Not blank, and pixel for pixel the surface (below the frame).
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
  int differences = 0, colours = 0;
  QRgb first = shot.pixel(0, 0);
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const COLORREF c = SurfaceAt(top, x - frame.left, y - frame.top);
      const QRgb want = RGB(GetBValue(c), GetGValue(c), GetRValue(c));
      if ((shot.pixel(x, y) & 0xFFFFFF) != want) ++differences;
      if (shot.pixel(x, y) != first) ++colours;
    }
  EXPECT_EQ(differences, 0);
  EXPECT_GT(colours, 100);
}

// A click through Qt presses the button (BN_CLICKED from the button itself); keys through
// Qt type into the edit, as WM_KEYDOWN/WM_CHAR/WM_KEYUP with the virtual keys.
TEST_F(OffscreenTest, InputReachesTheControls) {
  HWND top = Form();
  QWidget* w = Widget(top);
  Record(edit_);
  TakeSeen();
  Click(w, InWidget(top, button_, POINT{45, 13}));
  ASSERT_TRUE(PumpUntil([] { return Saw(WM_COMMAND, MAKEWPARAM(kButton, BN_CLICKED)); }));

  Click(w, InWidget(top, edit_, POINT{20, 10}));
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == edit_; }));
  TakeSeen();
  QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier));
  Key(w, Qt::Key_H, "H", Qt::ShiftModifier);
  QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier));
  Key(w, Qt::Key_I, "i");
  // "!" with the model's Shift up (as on a layout where "!" needs no Shift): the US key '1'.
  Key(w, Qt::Key_Exclam, "!", Qt::ShiftModifier);
  char text[32] = {};
  ASSERT_TRUE(PumpUntil([&] {
    GetWindowTextA(edit_, text, sizeof text);
    return std::string(text) == "Hi!";
  })) << text;
  std::vector<Seen> seen = TakeSeen();
  const std::vector<std::pair<UINT, WPARAM>> want = {
      {WM_KEYDOWN, VK_SHIFT}, {WM_KEYDOWN, 'H'}, {WM_CHAR, 'H'}, {WM_KEYUP, 'H'}, {WM_KEYUP, VK_SHIFT},
      {WM_KEYDOWN, 'I'},      {WM_CHAR, 'i'},    {WM_KEYUP, 'I'},
      // Shift pressed around the '1' key only, since the model's Shift was up.
      {WM_KEYDOWN, VK_SHIFT}, {WM_KEYDOWN, '1'}, {WM_CHAR, '!'}, {WM_KEYUP, VK_SHIFT}, {WM_KEYUP, '1'}};
  std::vector<std::pair<UINT, WPARAM>> got;
  for (const Seen& s : seen)
    if (s.hwnd == edit_) got.emplace_back(s.message, s.wParam);
  EXPECT_EQ(got, want);

  // Characters without a US key arrive as the code page's bytes.
  Key(w, Qt::Key_Adiaeresis, QString::fromUtf8("\xC3\xA4"));
  Key(w, Qt::Key_unknown, QString::fromUtf8("\xE2\x82\xAC"));
  ASSERT_TRUE(PumpUntil([&] {
    GetWindowTextA(edit_, text, sizeof text);
    return std::string(text) == "Hi!\xE4\x80";
  })) << text;
  EXPECT_TRUE(Saw(WM_CHAR, 0xE4));
  EXPECT_TRUE(Saw(WM_CHAR, 0x80));
}

// The user resizing the Qt window resizes the model's (WM_SIZE); the close box asks the
// window to close (SC_CLOSE), and the model's destruction takes the Qt window away.
TEST_F(OffscreenTest, ResizeAndCloseGoBackToTheModel) {
  HWND top = Form();
  QWidget* w = Widget(top);
  TakeSeen();
  w->resize(400, 260);
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
  ASSERT_TRUE(PumpUntil([&] {
    RECT r;
    GetWindowRect(top, &r);
    return r.right - r.left == 400 + frame.right - frame.left && r.bottom - r.top == 260 + frame.bottom - frame.top;
  }));
  EXPECT_TRUE(PumpUntil([] {
    for (const Seen& s : TakeSeen())
      if (s.message == WM_SIZE) return true;
    return false;
  }));
  w->close();
  ASSERT_TRUE(PumpUntil([&] { return !IsWindow(top); }));
  EXPECT_TRUE(PumpUntil([&] { return Widget(top) == nullptr; }));
}

// A window of another thread reaches the screen through the driver's update queue.
TEST_F(OffscreenTest, WorkerWindowUpdatesReachTheScreen) {
  std::atomic<HWND> made{nullptr};
  std::atomic<COLORREF> colour{RGB(0, 0, 255)};
  std::thread worker([&] {
    HWND h = CreateWindowExA(0, "DisplayTestTop", "Worker", WS_POPUP | WS_VISIBLE | WS_BORDER, 500, 300, 120, 80,
                             nullptr, nullptr, nullptr, nullptr);
    made = h;
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) {
      if (m.message == WM_APP) {
        HDC dc = GetDC(h);
        RECT r{10, 10, 60, 40};
        HBRUSH b = CreateSolidBrush(colour.load());
        FillRect(dc, &r, b);
        DeleteObject(b);
        ReleaseDC(h, dc);
        continue;
      }
      DispatchMessageA(&m);
    }
    DestroyWindow(h);
  });
  ASSERT_TRUE(PumpUntil([&] { return made.load() && Widget(made.load()) && Widget(made.load())->isVisible(); }));
  HWND h = made.load();
  QWidget* w = Widget(h);
  EXPECT_EQ(w->geometry(), QRect(500, 300, 120, 80));  // no frame of the desktop's: all of it
  for (COLORREF c : {RGB(0, 0, 255), RGB(0, 160, 0)}) {
    colour = c;
    PostMessageA(h, WM_APP, 0, 0);
    const QRgb want = qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
    EXPECT_TRUE(PumpUntil([&] { return (Grab(w).pixel(30, 20) & 0xFFFFFF) == (want & 0xFFFFFF); }));
  }
  PostThreadMessageA(GetWindowThreadProcessId(h, nullptr), WM_QUIT, 0, 0);
  worker.join();
  EXPECT_TRUE(PumpUntil([&] { return Widget(h) == nullptr; }));
}

// Menus and drop-down lists (top-most tool popups) are frameless Qt popups; the wait
// cursor shows on the windows; CF_TEXT goes through the desktop's clipboard both ways.
TEST_F(OffscreenTest, PopupsCursorAndClipboard) {
  HWND top = Form();
  HWND popup = MakeTop("", WS_POPUP | WS_BORDER, 60, 60, 100, 80, WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
  ShowWindow(popup, SW_SHOWNOACTIVATE);
  ASSERT_TRUE(PumpUntil([&] { return Widget(popup) && Widget(popup)->isVisible(); }));
  EXPECT_EQ(Widget(popup)->windowType(), Qt::Popup);
  ShowWindow(popup, SW_HIDE);
  EXPECT_TRUE(PumpUntil([&] { return !Widget(popup)->isVisible(); }));

  SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  EXPECT_TRUE(PumpUntil([&] { return Widget(top)->cursor().shape() == Qt::WaitCursor; }));
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  EXPECT_TRUE(PumpUntil([&] { return Widget(top)->cursor().shape() == Qt::ArrowCursor; }));

  ASSERT_TRUE(OpenClipboard(top));
  EmptyClipboard();
  const char text[] = "M\xFC" "nchen\r\nzwei";
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
  std::memcpy(GlobalLock(mem), text, sizeof text);
  GlobalUnlock(mem);
  SetClipboardData(CF_TEXT, mem);
  CloseClipboard();
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "M\xC3\xBCnchen\nzwei");
  QGuiApplication::clipboard()->setText(QString::fromUtf8("from the desktop \xE2\x82\xAC"));
  ASSERT_TRUE(OpenClipboard(top));
  HANDLE got = GetClipboardData(CF_TEXT);
  ASSERT_TRUE(got);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(got)), "from the desktop \x80");
  GlobalUnlock(got);
  CloseClipboard();
}

// A worker's GetOpenFileName shows Qt's file dialog; its choice comes back as a Windows path.
TEST_F(OffscreenTest, FileDialogAnswersTheCaller) {
  HWND top = Form();
  const std::string folder = home() + "/files";
  std::filesystem::create_directories(folder);
  krt::testing::WriteHostFile(folder + "/Probe.INS", "x");
  std::atomic<bool> done{false};
  BOOL ok = FALSE;
  char file[MAX_PATH] = {};
  const std::string dir = w32::HostToWindows(folder);
  std::thread worker([&] {
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = "INS files (*.ins)\0*.ins\0All files\0*.*\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = dir.c_str();
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR;
    ok = GetOpenFileNameA(&ofn);
    done = true;
  });
  QFileDialog* dialog = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "krt_file_dialog" && w->isVisible()) dialog = static_cast<QFileDialog*>(w);
    return dialog != nullptr;
  }));
  // The filter matches without regard to case, as Windows' does.
  EXPECT_EQ(QDir(dialog->directory()).canonicalPath().toStdString(), std::filesystem::canonical(folder).string());
  auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_TRUE(name);
  name->setText("Probe.INS");
  ASSERT_TRUE(QMetaObject::invokeMethod(dialog, "accept"));
  ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
  worker.join();
  EXPECT_TRUE(ok);
  EXPECT_EQ(std::string(file), dir + "\\Probe.INS");
  (void)top;
}

// The GUI thread's own GetSaveFileName runs a modal loop that keeps Qt going (a Qt timer
// answers the dialog from inside it); the chosen filter comes back as its index.
TEST_F(OffscreenTest, FileDialogOnTheGuiThread) {
  HWND top = Form();
  const std::string folder = home() + "/out";
  std::filesystem::create_directories(folder);
  const std::string dir = w32::HostToWindows(folder);
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      if (!dialog || !dialog->isVisible() || dialog->objectName() != "krt_file_dialog") continue;
      dialog->selectNameFilter(dialog->nameFilters().at(1));
      dialog->findChild<QLineEdit*>("fileNameEdit")->setText("New.log");
      QMetaObject::invokeMethod(dialog, "accept");
    }
  });
  answer.start(20);
  char file[MAX_PATH] = {};
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = top;
  ofn.lpstrFilter = "Text (*.txt)\0*.txt\0Logs (*.log)\0*.log\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrInitialDir = dir.c_str();
  ofn.Flags = OFN_NOCHANGEDIR;
  ASSERT_TRUE(GetSaveFileNameA(&ofn));
  EXPECT_EQ(std::string(file), dir + "\\New.log");
  EXPECT_EQ(ofn.nFilterIndex, 2u);
  EXPECT_TRUE(IsWindowEnabled(top));  // the owner was disabled only meanwhile
}

}  // namespace
}  // namespace displaytest
