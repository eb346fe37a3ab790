/*
 * Checks process creation and what surrounds it: splitting and quoting command lines, finding
 * programs, waiting, exit codes, opening documents and environment variables. Most process tests
 * start a fixture program through Child, tell it by arguments what to do, and read its exit code
 * or a file it wrote. Arguments go through QuoteArgument on the way out and are split again on the
 * child's side, so both must follow the same rules. PATH, DISPLAY and the other variables belong
 * to the whole test process, so tests that change them undo it for the tests that follow.
 */
#include <windows.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "testing/home.h"

namespace {

using krt::testing::ReadHostFile;
using krt::testing::WriteHostFile;

std::string FixtureDir() { return krt::testing::BuildDir() + "/tests/fixtures"; }

// Expects an absolute host path: "/a/b" becomes "Z:\a\b". Only slashes change, so the bytes of
// non-ASCII names would not be converted.
std::string WinPath(std::string host) {
  for (char& c : host)
    if (c == '/') c = '\\';
  return "Z:" + host;
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Waits (at most 10 s) until cond holds.
template <class Cond>
bool WaitUntil(Cond cond) {
  // The steady clock keeps the limit right even if the system time is changed during the wait.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// Owns one started process and its two handles. The destructor ends the process, so a test that
// leaves early at a failed ASSERT does not leave a child running.
struct Child {
  PROCESS_INFORMATION pi{};
  bool ok = false;
  DWORD error = 0;
  Child(std::string cmd, LPCSTR app = nullptr, LPCSTR dir = nullptr, LPVOID env = nullptr) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    // CreateProcessA takes a writable command line, which is why cmd is a copy and not a const
    // reference.
    ok = CreateProcessA(app, cmd.data(), nullptr, nullptr, FALSE, 0, env, dir, &si, &pi);
    // Read at once, before another call can replace it; it only has a meaning when ok is false.
    error = GetLastError();
  }
  ~Child() {
    if (!ok) return;
    // For a child that has already ended this call is refused and its exit code stays as it was.
    TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  // Waits up to 10 s for the end. The code starts at a value no test expects, so a failed query
  // also shows up in the caller's comparison. The handles stay open for further checks until the
  // destructor.
  DWORD Finish() {
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), (DWORD)WAIT_OBJECT_0);
    DWORD code = 0xDEAD;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    return code;
  }
};

class ProcessTest : public krt::testing::HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    // Spelled in capitals with .EXE, while the host name used further down is fixture_child, so
    // starting it also depends on name matching.
    child_ = WinPath(FixtureDir()) + "\\FIXTURE_CHILD.EXE";
  }
  std::string child_;
};

TEST(CommandLine, SplitsAsWindowsPrograms) {
  struct Case {
    const char* line;
    std::vector<std::string> args;
  } cases[] = {
      {"prog a b", {"prog", "a", "b"}},
      {"prog  \t a\t\tb  ", {"prog", "a", "b"}},
      {"\"C:\\Program Files\\x.exe\" arg", {"C:\\Program Files\\x.exe", "arg"}},
      {"C:\\dir\\x.exe \"hello there.txt\"", {"C:\\dir\\x.exe", "hello there.txt"}},
      {"p \"C:\\Hello there\\\\\"", {"p", "C:\\Hello there\\"}},
      {"p a\\\\b d\"e f\"g h", {"p", "a\\\\b", "de fg", "h"}},
      {"p a\\\\\\\"b c d", {"p", "a\\\"b", "c", "d"}},
      {"p a\\\\\\\\\"b c\" d e", {"p", "a\\\\b c", "d", "e"}},
      {"p \"hello\\\"there\"", {"p", "hello\"there"}},
      {"p \"a\"\"b c\"", {"p", "a\"b", "c"}},
      {"p \"\" x", {"p", "", "x"}},
      {"p \"unterminated arg", {"p", "unterminated arg"}},
      {"p a\\b\\", {"p", "a\\b\\"}},
      {"\"prog\"x y", {"prog", "x", "y"}},
      {"pro\"g x\" y", {"pro\"g", "x y"}},
  };
  // Before a quote, two backslashes stand for one, and an odd one left over makes the quote
  // literal: three and a quote give \", while four and a quote give two backslashes and open a
  // quoted part. Backslashes elsewhere stay as they are. A doubled quote inside quotes gives one
  // quote and closes the part, so "a""b c" splits after a"b. The first word has simpler rules: a
  // leading quote runs to the next quote, and a later quote is an ordinary character.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(w32::SplitCommandLine(c.line), c.args);
  }
}

TEST(CommandLine, QuotedArgumentsSplitBackUnchanged) {
  std::vector<std::string> args = {"plain", "", "two words", "tab\there", "quote\"in", "end\\",
                                   "dir with space\\", "\\\\server\\x", "a\\\"b", "\"", "\\\""};
  std::string line = "prog";
  for (const std::string& a : args) line += " " + w32::QuoteArgument(a);
  std::vector<std::string> back = w32::SplitCommandLine(line.c_str());
  ASSERT_EQ(back.size(), args.size() + 1) << line;
  // The first word is left out because it is the program name, which QuoteArgument did not
  // produce.
  EXPECT_EQ(std::vector<std::string>(back.begin() + 1, back.end()), args);
  EXPECT_EQ(w32::QuoteArgument("plain"), "plain");
  // The final backslash is doubled, otherwise it would turn the closing quote into a literal one.
  EXPECT_EQ(w32::QuoteArgument("a b\\"), "\"a b\\\\\"");
}

TEST(CommandLine, OwnCommandLineIsInWindowsForm) {
  char path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(nullptr, path, MAX_PATH), 0u);
  std::string line = GetCommandLineA();
  std::string prefix = std::string("\"") + path + "\"";
  EXPECT_EQ(line.substr(0, prefix.size()), prefix);
  EXPECT_EQ(w32::SplitCommandLine(line.c_str()).front(), path);
}

TEST_F(ProcessTest, ExitCodesAndArguments) {
  {
    Child c(w32::QuoteArgument(child_) + " exit 3");
    ASSERT_TRUE(c.ok) << c.error;
    EXPECT_NE(c.pi.dwProcessId, 0u);
    EXPECT_EQ(GetProcessId(c.pi.hProcess), c.pi.dwProcessId);
    EXPECT_EQ(c.Finish(), 3u);
  }
  const std::string out = home() + "/args.txt";
  // The path in out is added without quotes, so home() must not contain blanks. The child sees
  // a\\\"b and should read it as a\"b.
  Child c(w32::QuoteArgument(child_) + " args " + out + " \"two words\" a\\\\\\\"b \"\" last\\");
  ASSERT_TRUE(c.ok) << c.error;
  EXPECT_EQ(c.Finish(), 0u);
  // One argument per line, so the empty argument shows as an empty line.
  EXPECT_EQ(ReadHostFile(out), "two words\na\\\"b\n\nlast\\\n");
}

TEST_F(ProcessTest, ExecutableFoundByWindowsNameOnPath) {
  const char* oldPath = std::getenv("PATH");
  std::string saved = oldPath ? oldPath : "";
  // The folder that does not exist comes first, so the search has to pass over it and go on.
  setenv("PATH", ("/nonexistent:" + FixtureDir() + ":" + saved).c_str(), 1);
  {
    Child c("Fixture_Child.exe exit 4");
    ASSERT_TRUE(c.ok) << c.error;
    EXPECT_EQ(c.Finish(), 4u);
  }
  {
    // The application name wins over the command line's first word.
    Child c("whatever exit 6", "fixture_child");
    ASSERT_TRUE(c.ok) << c.error;
    EXPECT_EQ(c.Finish(), 6u);
  }
  Child missing("no_such_program.exe x");
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.error, (DWORD)ERROR_FILE_NOT_FOUND);
  setenv("PATH", saved.c_str(), 1);
}

TEST_F(ProcessTest, CurrentDirectoryAndEnvironmentBlock) {
  const std::string work = home() + "/Work Dir";
  // Writing a file is what creates the folder.
  WriteHostFile(work + "/.keep", "");
  const std::string out = home() + "/out.txt";
  {
    Child c(w32::QuoteArgument(child_) + " cwd " + out, nullptr, WinPath(work).c_str());
    ASSERT_TRUE(c.ok) << c.error;
    EXPECT_EQ(c.Finish(), 0u);
    // The child reports its folder with links resolved, so the expected path is resolved too, in
    // case the home folder is reached through a link.
    char real[PATH_MAX];
    ASSERT_TRUE(realpath(work.c_str(), real));
    EXPECT_EQ(ReadHostFile(out), real);
  }
  {
    // Each entry ends with a NUL and an empty entry ends the block. The NUL that the compiler adds
    // to the literal supplies that second one.
    static const char block[] = "FIXTURE_VAR=from block\0OTHER=1\0";
    Child c(w32::QuoteArgument(child_) + " env FIXTURE_VAR " + out, nullptr, nullptr,
            const_cast<char*>(block));
    ASSERT_TRUE(c.ok) << c.error;
    EXPECT_EQ(c.Finish(), 0u);
    EXPECT_EQ(ReadHostFile(out), "from block");
  }
  // The program itself exists here, so the error can only come from the folder.
  Child bad(w32::QuoteArgument(child_) + " exit 0", nullptr, "Z:\\no\\such\\folder");
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(bad.error, (DWORD)ERROR_DIRECTORY);
}

TEST_F(ProcessTest, WaitWithTimeoutThenExit) {
  const std::string flag = home() + "/go";
  Child c(w32::QuoteArgument(child_) + " wait " + flag);
  ASSERT_TRUE(c.ok) << c.error;
  // A timeout of 0 only asks for the state and returns at once.
  EXPECT_EQ(WaitForSingleObject(c.pi.hProcess, 0), (DWORD)WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(c.pi.hProcess, 20), (DWORD)WAIT_TIMEOUT);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(c.pi.hProcess, &code));
  EXPECT_EQ(code, (DWORD)STILL_ACTIVE);
  // The child waits for this file to appear and then exits with 7.
  WriteHostFile(flag, "");
  EXPECT_EQ(c.Finish(), 7u);
  // The thread handle ends with its process.
  EXPECT_EQ(WaitForSingleObject(c.pi.hThread, 0), (DWORD)WAIT_OBJECT_0);
}

TEST_F(ProcessTest, TerminateSetsTheExitCode) {
  Child c(w32::QuoteArgument(child_) + " wait " + home() + "/never");
  ASSERT_TRUE(c.ok) << c.error;
  EXPECT_TRUE(TerminateProcess(c.pi.hProcess, 5));
  EXPECT_EQ(c.Finish(), 5u);
  // Finish has already seen the process end, so this second call meets a finished process. It must
  // fail and leave the first code, 5, in place.
  EXPECT_FALSE(TerminateProcess(c.pi.hProcess, 6));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(c.pi.hProcess, &code));
  EXPECT_EQ(code, 5u);
  EXPECT_EQ(WaitForSingleObject(INVALID_HANDLE_VALUE, 0), (DWORD)WAIT_FAILED);
  EXPECT_TRUE(GetExitCodeProcess(GetCurrentProcess(), &code));
  EXPECT_EQ(code, (DWORD)STILL_ACTIVE);
  // Process ids are the host's own.
  EXPECT_EQ(GetCurrentProcessId(), (DWORD)getpid());
}

TEST_F(ProcessTest, ProgramRunsStartHooksOfLoadTimeLibrariesAndDetachesAtExit) {
  const std::string events = home() + "/events.txt";
  // Without an environment block the child gets a copy of this process's variables when it starts.
  // The variable must therefore be set before the start and can go right after it.
  setenv("KRT_FIXTURE_EVENTS_FILE", events.c_str(), 1);
  Child c(w32::QuoteArgument(WinPath(FixtureDir()) + "\\fixture_host.exe"));
  unsetenv("KRT_FIXTURE_EVENTS_FILE");
  ASSERT_TRUE(c.ok) << c.error;
  EXPECT_EQ(c.Finish(), 0u);
  // The library's start hook runs before main and its detach after main returns.
  EXPECT_EQ(ReadHostFile(events), "dep+;main;dep-;");
}

TEST_F(ProcessTest, ShellExecuteWithoutDisplaySaysSo) {
  const std::string doc = home() + "/manual.pdf";
  WriteHostFile(doc, "%PDF");
  ::testing::internal::CaptureStderr();
  HINSTANCE r = ShellExecuteA(nullptr, "open", WinPath(doc).c_str(), nullptr, nullptr, 1);
  std::string err = ::testing::internal::GetCapturedStderr();
  // Results above 32 mean success and smaller ones are error codes, so the returned handle is
  // compared as a number.
  EXPECT_EQ(reinterpret_cast<intptr_t>(r), SE_ERR_NOASSOC);
  EXPECT_NE(err.find("no display"), std::string::npos) << err;
  // A missing document is reported as such even without a display, so that check comes first.
  EXPECT_EQ(reinterpret_cast<intptr_t>(ShellExecuteA(nullptr, nullptr, "Z:\\no\\such.pdf", nullptr, nullptr, 1)),
            SE_ERR_FNF);
}

TEST_F(ProcessTest, ShellExecuteWithDisplayUsesTheDesktopOpener) {
  const std::string bin = home() + "/bin";
  WriteHostFile(bin + "/.keep", "");
  // The fixture takes the place of xdg-open. Its folder goes to the front of PATH, so a real
  // opener on the machine is not started.
  ASSERT_EQ(symlink((FixtureDir() + "/fixture_child").c_str(), (bin + "/xdg-open").c_str()), 0);
  const std::string doc = home() + "/Read Me.txt";
  WriteHostFile(doc, "text");
  const std::string opened = home() + "/opened";
  std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (bin + ":" + saved).c_str(), 1);
  setenv("KRT_FIXTURE_OPENED", opened.c_str(), 1);
  setenv("KRT32_HEADLESS", "0", 1);
  setenv("DISPLAY", ":99", 1);
  // The document is named relative to the directory argument, and the opener must still receive
  // its full host path.
  HINSTANCE r = ShellExecuteA(nullptr, "open", "Read Me.txt", nullptr, WinPath(home()).c_str(), 1);
  // Put back before the first assertion that could leave the test, so later tests run without a
  // display again.
  setenv("KRT32_HEADLESS", "1", 1);
  unsetenv("DISPLAY");
  setenv("PATH", saved.c_str(), 1);
  EXPECT_GT(reinterpret_cast<intptr_t>(r), 32);
  // ShellExecuteA can return before the opener has done its work, so the file is polled for.
  ASSERT_TRUE(WaitUntil([&] { return Exists(opened); }));
  EXPECT_EQ(ReadHostFile(opened), doc);
  unsetenv("KRT_FIXTURE_OPENED");
}

TEST(Environment, NamesMatchInAnyCase) {
  ASSERT_TRUE(SetEnvironmentVariableA("Krt_Test_Var", "value"));
  char buf[64];
  // On success the result is the length without the terminator, 5 for "value"; a buffer that is
  // too small gives the size needed, 6 for "other".
  EXPECT_EQ(GetEnvironmentVariableA("KRT_TEST_VAR", buf, sizeof buf), 5u);
  EXPECT_STREQ(buf, "value");
  // Setting under another case replaces the one variable, keeping its spelling.
  ASSERT_TRUE(SetEnvironmentVariableA("KRT_TEST_VAR", "other"));
  EXPECT_STREQ(std::getenv("Krt_Test_Var"), "other");
  EXPECT_EQ(std::getenv("KRT_TEST_VAR"), nullptr);
  // Too small: the size needed, terminator included.
  char small[3];
  EXPECT_EQ(GetEnvironmentVariableA("krt_test_var", small, sizeof small), 6u);
  EXPECT_EQ(GetEnvironmentVariableA("krt_test_var", nullptr, 0), 6u);
  ASSERT_TRUE(SetEnvironmentVariableA("KRT_test_VAR", nullptr));
  EXPECT_EQ(std::getenv("Krt_Test_Var"), nullptr);
  // Cleared so that an error left by an earlier call cannot satisfy the check below.
  SetLastError(0);
  EXPECT_EQ(GetEnvironmentVariableA("KRT_TEST_VAR", buf, sizeof buf), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ENVVAR_NOT_FOUND);
  // '=' separates name from value in the environment and so cannot be part of a name.
  EXPECT_FALSE(SetEnvironmentVariableA("A=B", "x"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST(Environment, HostPathValuesReadInWindowsForm) {
  setenv("KRT_TEST_DIR", "/tmp/some dir", 1);
  setenv("KRT_TEST_LIST", "/a:/b", 1);
  char buf[64];
  // A value that is one absolute host path is converted on reading, while a list such as "/a:/b"
  // is handed over unchanged.
  GetEnvironmentVariableA("KRT_TEST_DIR", buf, sizeof buf);
  EXPECT_STREQ(buf, "Z:\\tmp\\some dir");
  GetEnvironmentVariableA("KRT_TEST_LIST", buf, sizeof buf);
  EXPECT_STREQ(buf, "/a:/b");
  unsetenv("KRT_TEST_DIR");
  unsetenv("KRT_TEST_LIST");
}

TEST(Environment, ExpandStrings) {
  SetEnvironmentVariableA("KRT_X", "ex");
  SetEnvironmentVariableA("KRT_EMPTY", "");
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"plain", "plain"},
      {"%KRT_X%", "ex"},
      {"a%krt_x%b%KRT_X%", "aexbex"},
      {"%KRT_NONE%", "%KRT_NONE%"},
      {"%KRT_NONE%KRT_X%", "%KRT_NONE%KRT_X%"},
      {"100%", "100%"},
      {"%%", "%%"},
      {"[%KRT_EMPTY%]", "[]"},
      {"", ""},
  };
  // An unknown name is copied with both its percent signs. The closing one does not open another
  // name, so "%KRT_NONE%KRT_X%" stays whole instead of ending in "ex".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    char buf[64];
    DWORD n = ExpandEnvironmentStringsA(c.in, buf, sizeof buf);
    EXPECT_EQ(n, std::string(c.out).size() + 1);
    EXPECT_STREQ(buf, c.out);
  }
  char small[2] = {'?', 0};
  // The text "exex" needs 4 characters and a terminator, so 5 comes back, and the first byte of
  // the small buffer stays untouched.
  EXPECT_EQ(ExpandEnvironmentStringsA("%KRT_X%%KRT_X%", small, sizeof small), 5u);
  EXPECT_EQ(small[0], '?');
  SetEnvironmentVariableA("KRT_X", nullptr);
  SetEnvironmentVariableA("KRT_EMPTY", nullptr);
}

}  // namespace
