/*
 * Checks that a file is replaced as a whole or not at all, and that concurrent updates are not
 * lost. AtomicUpdate is driven through callbacks that get the current contents and return the new
 * ones, or nullopt to leave the file alone, and file stamps tell one version from the next. Forked
 * children compete with threads for one counter, or die in the middle of a write through a test
 * hook. ReplaceWholeFile is then tried on saves that succeed, are refused, or hit a file size
 * limit.
 */
#include "win32/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "testing/home.h"

namespace {

using krt::testing::HomeTest;
using krt::testing::ReadHostFile;

// Adds one to a decimal counter kept in the file.
bool Increment(const std::string& path) {
  // Reading and writing inside one update is the point: with two separate calls another writer
  // could come in between and one count would be lost. A missing file counts as 0.
  return w32::AtomicUpdate(path, [](const std::string& current, bool exists) {
    int n = exists ? std::stoi(current) : 0;
    return std::optional<std::string>(std::to_string(n + 1));
  });
}

int WaitExitCode(pid_t pid) {
  int status = 0;
  // A child killed by a signal gives -1, which no exit status can equal, so a crash is not
  // mistaken for a result.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

class AtomicFile : public HomeTest {
 protected:
  std::string File(const char* name) { return home() + "/" + name; }
};

TEST_F(AtomicFile, UpdateSeesCurrentContentsAndNulloptWritesNothing) {
  const std::string path = File("sub/dir/state.txt");  // the folder is created
  bool sawMissing = false;
  ASSERT_TRUE(w32::AtomicUpdate(path, [&](const std::string& current, bool exists) {
    sawMissing = !exists && current.empty();
    return std::optional<std::string>("one");
  }));
  EXPECT_TRUE(sawMissing);
  EXPECT_EQ(ReadHostFile(path), "one");

  w32::FileStamp before = w32::StampOf(path), written;
  EXPECT_TRUE(before.exists);
  std::string seen;
  ASSERT_TRUE(w32::AtomicUpdate(
      path,
      [&](const std::string& current, bool) {
        seen = current;
        return std::optional<std::string>();
      },
      nullptr, &written));
  EXPECT_EQ(seen, "one");
  // Comparing contents would not be enough here: rewriting "one" would leave them equal but change
  // the stamp.
  EXPECT_EQ(w32::StampOf(path), before);
  EXPECT_EQ(written, before);

  std::string read;
  w32::FileStamp readStamp;
  ASSERT_TRUE(w32::ReadWholeFile(path, read, &readStamp));
  EXPECT_EQ(read, "one");
  EXPECT_EQ(readStamp, before);
  EXPECT_FALSE(w32::ReadWholeFile(File("missing"), read));
  EXPECT_FALSE(w32::StampOf(File("missing")).exists);
}

TEST_F(AtomicFile, EveryWriteGivesANewStamp) {
  // Same size, back to back: the stamps must still tell the versions apart.
  const std::string path = File("s");
  std::vector<w32::FileStamp> stamps;
  // The third and fourth texts repeat the first two, so neither size nor contents can tell those
  // versions apart.
  for (const char* text : {"aa", "bb", "aa", "bb"}) {
    w32::FileStamp written;
    ASSERT_TRUE(w32::AtomicUpdate(
        path, [&](const std::string&, bool) { return std::optional<std::string>(text); }, nullptr, &written));
    EXPECT_EQ(written, w32::StampOf(path));
    for (const auto& earlier : stamps) EXPECT_FALSE(earlier == written);
    stamps.push_back(written);
  }
}

TEST_F(AtomicFile, ThreadsAndProcessesNeverLoseAnUpdate) {
  const std::string path = File("counter");
  constexpr int kRounds = 25, kThreads = 4, kChildren = 3;
  std::vector<pid_t> children;
  for (int c = 0; c < kChildren; ++c) {
    // The children are forked before the threads below start, so none of them inherits a lock held
    // by a thread that does not exist in the child.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      bool ok = true;
      // Increment stands first so that it still runs after an earlier failure; the other order
      // would skip the remaining rounds.
      for (int i = 0; i < kRounds; ++i) ok = Increment(path) && ok;
      // _exit skips exit handlers and the test framework's own reporting, which belong to the
      // parent.
      _exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) EXPECT_TRUE(Increment(path));
    });
  for (auto& t : threads) t.join();
  for (pid_t pid : children) EXPECT_EQ(WaitExitCode(pid), 0);
  // Four threads and three children at 25 rounds each make 175; a lost update would leave less.
  EXPECT_EQ(ReadHostFile(path), std::to_string((kThreads + kChildren) * kRounds));
}

TEST_F(AtomicFile, WriterKilledBeforeRenameLeavesPreviousFileAndFreeLock) {
  const std::string path = File("user.reg");
  ASSERT_TRUE(w32::AtomicWrite(path, "previous"));
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    w32::SetAtomicWriteHookForTesting([](const std::string&) { _exit(42); });
    w32::AtomicWrite(path, "next version, never renamed");
    _exit(0);  // not reached when the hook fires
  }
  // 42 proves that the hook ended the child; 0 would mean that the write ran to its end.
  ASSERT_EQ(WaitExitCode(pid), 42);
  EXPECT_EQ(ReadHostFile(path), "previous");

  // There is no O_CREAT, so this also requires the lock file to exist already.
  int fd = open((path + ".lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0) << "the dead writer still holds the lock";
  // Closing drops the lock just taken, which would otherwise stand in the way of the next write.
  close(fd);

  ASSERT_TRUE(w32::AtomicWrite(path, "after"));
  EXPECT_EQ(ReadHostFile(path), "after");
}

// The names in a folder, sorted.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(AtomicFile, ReplaceWholeFileLeavesTheFileAloneOrWhole) {
  const std::string dir = home() + "/save";
  std::filesystem::create_directories(dir + "/folder.txt");
  krt::testing::WriteHostFile(dir + "/old.txt", "previous");
  chmod((dir + "/old.txt").c_str(), 0640);
  krt::testing::WriteHostFile(dir + "/ro.txt", "read-only");
  chmod((dir + "/ro.txt").c_str(), 0444);
  krt::testing::WriteHostFile(dir + "/real.txt", "real");
  // The target is relative, so it resolves from the link's own folder.
  std::filesystem::create_symlink("real.txt", dir + "/link.txt");
  const std::vector<std::string> before = Names(dir);

  // Saves that succeed: the file holds the new contents; an existing file keeps its mode
  // and a link stays a link to the replaced file.
  ASSERT_EQ(w32::ReplaceWholeFile(dir + "/new.txt", "new"), 0);
  ASSERT_EQ(w32::ReplaceWholeFile(dir + "/old.txt", "next"), 0);
  ASSERT_EQ(w32::ReplaceWholeFile(dir + "/link.txt", "through the link"), 0);
  EXPECT_EQ(ReadHostFile(dir + "/new.txt"), "new");
  EXPECT_EQ(ReadHostFile(dir + "/old.txt"), "next");
  struct stat st {};
  ASSERT_EQ(stat((dir + "/old.txt").c_str(), &st), 0);
  // The mode was set to 0640 above, so a replacement created with default permissions would show
  // here.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_TRUE(std::filesystem::is_symlink(dir + "/link.txt"));
  EXPECT_EQ(ReadHostFile(dir + "/real.txt"), "through the link");
  std::vector<std::string> expected = before;
  expected.push_back("new.txt");
  std::sort(expected.begin(), expected.end());
  // Only new.txt was added, so no temporary or lock file was left in the folder.
  EXPECT_EQ(Names(dir), expected);

  // Saves that fail: nothing changes, nothing is left beside the files.
  struct Case {
    std::string path;
    int err;
  } refused[] = {
      {dir + "/folder.txt", EISDIR},
      {dir + "/ro.txt", EACCES},
      {dir + "/no/such/folder.txt", ENOENT},
  };
  for (const Case& c : refused) {
    std::string error;
    EXPECT_EQ(w32::ReplaceWholeFile(c.path, "x", &error), c.err) << c.path;
    EXPECT_NE(error, "") << c.path;
  }
  // 4096 bytes against a limit of 100 makes the write fail partway, once over an existing file and
  // once for a new name. The listing below shows that never.txt did not appear.
  const std::string big(4096, 'b');
  for (const char* name : {"/old.txt", "/never.txt"})
    EXPECT_EQ(krt::testing::WithFileSizeLimit(100, [&] { return w32::ReplaceWholeFile(dir + name, big); }), EFBIG);
  EXPECT_EQ(ReadHostFile(dir + "/old.txt"), "next");
  EXPECT_EQ(ReadHostFile(dir + "/ro.txt"), "read-only");
  EXPECT_EQ(Names(dir), expected);
}

}  // namespace
