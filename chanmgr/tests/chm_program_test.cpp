// The example user program run as a child process on a bench built in the test, and the
// help that the library shows in the desktop's browser.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <windows.h>

#include <string>
#include <vector>

#include "bench/bench.h"
#include "chm_api.h"
#include "chm_test_util.h"
#include "qvx_error_text.h"
#include "qvxw32.h"
#include "testing/boxes.h"
#include "testing/home.h"
#include "testing/opener.h"
#include "win32/module.h"
#include "win32/path.h"
#include "win32/registry.h"

extern char** environ;

namespace {

using krt::testing::BuildDir;
using krt::testing::WriteHostFile;

void SetRegText(const std::string& subKey, const char* name, const std::string& value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, ("SOFTWARE\\Quorva\\KRT32" + subKey).c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
  RegCloseKey(key);
}

// Runs a program of the installation to its end: its exit code and what it printed.
int RunProgram(const std::string& program, const std::vector<std::string>& args, std::string* output) {
  int fds[2];
  EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  const std::string path = BuildDir() + "/bin/" + program;
  std::vector<std::string> copy = args;
  std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  EXPECT_EQ(spawned, 0) << path;
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) output->append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

const char* kChannelFile =
    "Quorva Channel-Manager\r\n"
    "[board info start]\r\n      [name]=plant\r\n      [id]=10000001\r\n      [type]=f0000008\r\n"
    "      [number]=1\r\n[board info stop]\r\n"
    "[module info start]\r\n      [name]=inputs\r\n      [id]=20000001\r\n      [type]=27\r\n"
    "      [slot number]=1\r\n      [board id]=10000001\r\n      [mdd name]=qv8d2700.lib\r\n"
    "      [mdd prog number]=42c\r\n      [mdd task number]=1\r\n      [mdd irq number]=0\r\n"
    "      [mdd data size]=0\r\n      [mdd flags]=800\r\n[module info stop]\r\n"
    "[channel info start]\r\n      [name]=Tank level\r\n      [id]=30000001\r\n      [type]=201\r\n"
    "      [parent id]=20000001\r\n      [cps size]=c\r\n"
    "      [cps]=(0,2)DEVICE:201;(2,2)INDEXFIRST:0;(4,2)INDEXLAST:0;(6,2)FLAGS:4;(8,2)READMODE:1;(a,2)RANGE:65\r\n"
    "[channel info stop]\r\n"
    "Quorva Channel-Manager\r\n";

class ChmExample : public krt::testing::HomeTest {
 protected:
  void TearDown() override {
    qv8_exit();
    bench::Bench::Install(nullptr);
    unsetenv("KRT32_BENCH");
  }
  // The bench the child and this test share: a QVX-8 on RAM Zox, 2.5 V at the V-39's
  // input 0.
  void UseBench(bool reacting) {
    const std::string file = home() + "/bench.json";
    WriteHostFile(file, std::string(R"({"boards": [{"board": 1, "kind": "QVX-8", "reacting": )") +
                            (reacting ? "true" : "false") + R"(, "qvx": {"os": "ram"},
        "modules": [{"slot": 1, "kind": "V-39", "signals": {"0": 2500000}}]}]})");
    setenv("KRT32_BENCH", file.c_str(), 1);
    bench::Bench::Install(nullptr);
    // The driver folder as KRT32 saves it.
    SetRegText("\\SETTINGS", "mdd_path", w32::HostToWindows(BuildDir()) + "\\driver");
    WriteHostFile(home() + "/plant.chf", kChannelFile);
  }
  static WORD OnCard1(WORD (*read)(WORD, WORD), WORD task, WORD offset) {
    qv8_select_card(1);
    return read(task, offset);
  }
};

TEST_F(ChmExample, ReadsTheSignalOfANamedChannelAndClosesIt) {
  UseBench(true);
  std::string output;
  ASSERT_EQ(RunProgram("chm_example", {home() + "/plant.chf", "Tank level"}, &output), 0) << output;
  // 2.5 V in the +-5 V range: 2048 counts per 5 V.
  EXPECT_NE(output.find("Tank level: 1024\n"), std::string::npos) << output;
  ASSERT_EQ(qv8_start(1, 0, 0, 0, 0, nullptr, 50), 0);
  EXPECT_EQ(qv8_get_pgm_installed(1), 1068);
  EXPECT_EQ(qv8_read_par_word(1, 2), 0);  // no channel left open on the driver
}

TEST_F(ChmExample, ABoardThatDoesNotReactEndsWithNineAndTheBoardLibrarysText) {
  UseBench(false);
  std::string output;
  EXPECT_EQ(RunProgram("chm_example", {home() + "/plant.chf", "Tank level"}, &output), 9);
  char text[kQvxErrorTextSize] = {};
  qvx_error_text(text, QVX_ERR_BOARD_NOT_REACTING >> 8, QVX_ERR_BOARD_NOT_REACTING & 0xFF);
  EXPECT_NE(output.find(std::string("chm_init_boards: ") + text), std::string::npos) << output;
}

TEST_F(ChmExample, AnUnknownChannelAndAMissingFile) {
  UseBench(true);
  std::string output;
  EXPECT_EQ(RunProgram("chm_example", {home() + "/plant.chf", "nowhere"}, &output), 2);
  EXPECT_NE(output.find("chm_open_channel: Channel not defined"), std::string::npos) << output;
  output.clear();
  EXPECT_EQ(RunProgram("chm_example", {home() + "/none.chf", "Tank level"}, &output), 7);
  EXPECT_NE(output.find("chm_init_config: Error at opening file"), std::string::npos) << output;
}

// The example as its header says, on the default bench and with nothing saved by KRT32:
// the QVX-8 (on its ROM Zox) is reset onto the installation's Zox image, the V-39's driver
// comes from the installation's driver folder, and the V-39's input 0 (1 V) is read.
TEST_F(ChmExample, RunsAsItsHeaderSaysOnTheDefaultBench) {
  const std::string file = home() + "/bench.json";
  WriteHostFile(file, krt::testing::ReadHostFile(BuildDir() + "/bench/default.json"));
  setenv("KRT32_BENCH", file.c_str(), 1);
  bench::Bench::Install(nullptr);
  std::string output;
  ASSERT_EQ(RunProgram("chm_example", {BuildDir() + "/chf/sample.chf", "Tank level"}, &output), 0) << output;
  // 1 V in the +-10 V range (2048 counts per 10 V) with the module's gain error of -0.4 %
  // and offset of +1 count.
  EXPECT_EQ(output, "Tank level: 205\n");
}

// Help pages of a help file lie in the suite's help folder.
TEST(ChmHelp, TopicsDefaultPageAndMissingPages) {
  const std::string home = krt::testing::HomeDir();
  chmtest::UseStandIn();
  SetRegText("", "path", w32::HostToWindows(home));
  WriteHostFile(home + "/help/chm.htm", "<html>channel manager</html>");
  WriteHostFile(home + "/help/open.htm", "<html>opening channels</html>");
  krt::testing::BoxResponder boxes;
  HMODULE lib = LoadLibraryA(w32::HostToWindows(BuildDir() + "/bin/QVXCHM.so").c_str());
  ASSERT_NE(lib, nullptr) << w32::LastLoadErrorText();
  auto help = reinterpret_cast<decltype(&chm_show_help)>(GetProcAddress(lib, "chm_show_help"));
  ASSERT_NE(help, nullptr);
  {
    krt::testing::DesktopOpener opener;
    struct Case {
      const char* file;
      const char* topic;
      const char* opened;  // nullptr: nothing, "Help File Error"
    } const cases[] = {
        {"chm.chm", "open.htm", "open.htm"}, {"chm.chm", "missing.htm", "chm.htm"},
        {"chm.chm", "", "chm.htm"},          {"chm.chm", "..\\help\\open.htm", "chm.htm"},
        {"none.chm", "x.htm", nullptr},      {"none.chm", "open.htm", "open.htm"},
    };
    size_t opened = 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.file) + " " + c.topic);
      const size_t shown = boxes.Count();
      EXPECT_EQ(help(c.file, c.topic, 0), CHM_OK);
      if (!c.opened) {
        ASSERT_EQ(boxes.Count(), shown + 1);
        EXPECT_EQ(boxes.Boxes().back().text, "Help File Error");
        continue;
      }
      EXPECT_EQ(boxes.Count(), shown);
      ASSERT_TRUE(opener.WaitForOpened(++opened));
      EXPECT_EQ(opener.Opened().back(), home + "/help/" + c.opened);
    }
    EXPECT_EQ(opener.Opened().size(), opened);
  }
  FreeLibrary(lib);
  unsetenv("KRT32_LIBRARY_PATH");
}

}  // namespace
