// The Qt driver on a real X server (Xvfb), with xdotool moving the pointer, clicking and
// typing as a user would; skipped where Xvfb or xdotool is missing.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QWindow>

#include <cstdlib>
#include <string>
#include <vector>

#include "fixture.h"

extern char** environ;

namespace displaytest {
namespace {

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    if (access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

pid_t Spawn(const std::vector<std::string>& args, posix_spawn_file_actions_t* actions = nullptr) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

class XvfbTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    if (QCoreApplication::instance()) GTEST_SKIP() << "Qt already runs on another display in this process";
    // Xvfb picks a free display and says which; it ends when its last client has gone
    // (this process, and the keeper that holds it until the driver is connected).
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    server_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-terminate", "-nolisten", "tcp", "-screen", "0",
                     "1024x768x24"},
                    &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    ASSERT_GT(server_, 0);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (poll(&p, 1, static_cast<int>(krt::testing::kWaitMs)) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
      number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    setenv("DISPLAY", (":" + number).c_str(), 1);
    // The keeper connects, says where the pointer is (so it holds the server from then
    // on), and stays connected; nobody else may connect and leave before it.
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t keeperActions;
    posix_spawn_file_actions_init(&keeperActions);
    posix_spawn_file_actions_adddup2(&keeperActions, out[1], 1);
    posix_spawn_file_actions_addclose(&keeperActions, out[0]);
    keeper_ = Spawn({"xdotool", "getmouselocation", "sleep", "120"}, &keeperActions);
    posix_spawn_file_actions_destroy(&keeperActions);
    close(out[1]);
    pollfd k{out[0], POLLIN, 0};
    const bool held = poll(&k, 1, static_cast<int>(krt::testing::kWaitMs)) > 0 && read(out[0], &c, 1) == 1;
    close(out[0]);
    ASSERT_TRUE(held) << "xdotool could not connect to Xvfb";
    unsetenv("QT_QPA_PLATFORM");
    ASSERT_TRUE(StartDisplay(""));
    ASSERT_EQ(QGuiApplication::platformName().toStdString(), "xcb");
  }
  void TearDown() override {
    DisplayTest::TearDown();
    if (keeper_ > 0) {
      kill(keeper_, SIGTERM);
      waitpid(keeper_, nullptr, 0);
    }
  }

  // Runs xdotool while this thread keeps pumping; true when it succeeded.
  static bool Xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> all{"xdotool"};
    all.insert(all.end(), args.begin(), args.end());
    pid_t pid = Spawn(all);
    int status = -1;
    bool ended = PumpUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; });
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  pid_t server_ = -1;
  pid_t keeper_ = -1;
};

TEST_F(XvfbTest, XdotoolClicksAndTypesInTheRealWindow) {
  constexpr int kButton = 201, kEdit = 202;
  HWND top = MakeTop("On Xvfb", WS_OVERLAPPEDWINDOW, 100, 80, 320, 200);
  HWND button = MakeChild("Button", "Press", BS_PUSHBUTTON, kButton, top, 10, 10, 90, 26);
  HWND edit = MakeChild("Edit", "", WS_BORDER | ES_AUTOHSCROLL, kEdit, top, 10, 50, 160, 24);
  ShowWindow(top, SW_SHOW);
  UpdateWindow(top);
  ASSERT_TRUE(PumpUntil([&] {
    QWidget* w = Widget(top);
    return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
  }));
  // Without a window manager the window is exactly where the model has its inside.
  auto screenPoint = [](HWND control, POINT client) {
    ClientToScreen(control, &client);
    return std::vector<std::string>{std::to_string(client.x), std::to_string(client.y)};
  };
  std::vector<std::string> at = screenPoint(button, POINT{45, 13});
  ASSERT_TRUE(Xdotool({"mousemove", "--sync", at[0], at[1], "click", "1"}));
  EXPECT_TRUE(PumpUntil([] { return Saw(WM_COMMAND, MAKEWPARAM(kButton, BN_CLICKED)); }));

  at = screenPoint(edit, POINT{20, 10});
  ASSERT_TRUE(Xdotool({"mousemove", "--sync", at[0], at[1], "click", "1"}));
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == edit; }));
  ASSERT_TRUE(Xdotool({"type", "--delay", "30", "Ok, 42!"}));
  char text[64] = {};
  EXPECT_TRUE(PumpUntil([&] {
    GetWindowTextA(edit, text, sizeof text);
    return std::string(text) == "Ok, 42!";
  })) << text;
}

}  // namespace
}  // namespace displaytest
