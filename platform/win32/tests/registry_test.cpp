/*
 * Drives the Win32 registry calls and checks them against the REGEDIT4 text they keep under the
 * fixture's home: user.reg for HKEY_CURRENT_USER, system.reg for HKEY_LOCAL_MACHINE. Tests write
 * through Create and Set, read through Get and GetSz, and call ReloadFromDisk to move the files to
 * a new home, so that a repeated check sees what was stored and not what was cached. Other tests
 * compare the file's text directly, or fork a child to act as a second process on the same files.
 * Handles gather in open_ and are closed at teardown.
 */
#include "win32/registry.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "testing/home.h"
#include "win32/atomic_file.h"
#include "win32/error.h"

namespace {

using krt::testing::HomeTest;
using krt::testing::ReadHostFile;
using krt::testing::WriteHostFile;
using namespace std::string_literals;

// Gives -1 for a failed wait or a child ended by a signal. Real exit codes run from 0 to 255, so a
// crash cannot pass for one.
int WaitExitCode(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

class Registry : public HomeTest {
 protected:
  // Results are ignored, so a handle may stay in the list after its key was deleted.
  void TearDown() override {
    for (HKEY k : open_) RegCloseKey(k);
  }
  std::string UserReg() { return home() + "/user.reg"; }

  // Also reopens a key that exists, which tests use after a reload. Missing parent keys are made
  // on the way. A failure is recorded with EXPECT because gtest's ASSERT macros cannot be used in
  // a function that returns a value; the caller then gets the null handle.
  HKEY Create(HKEY root, const char* path) {
    HKEY k = nullptr;
    EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS) << path;
    open_.push_back(k);
    return k;
  }
  // The size is the string's exact length, so inner NULs and a missing terminator reach the store
  // as given: "abc"s stores 3 bytes, "abc\0"s stores 4.
  LONG Set(HKEY k, const char* name, DWORD type, const std::string& bytes) {
    return RegSetValueExA(k, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                          static_cast<DWORD>(bytes.size()));
  }
  // The value's type and bytes as RegQueryValueEx reports them, or the error.
  LONG Get(HKEY k, const char* name, DWORD* type, std::string* bytes) {
    // The first query passes no buffer and gets the size; the second passes that size as the
    // capacity and gets the bytes.
    DWORD size = 0;
    LONG rc = RegQueryValueExA(k, name, nullptr, type, nullptr, &size);
    if (rc != ERROR_SUCCESS) return rc;
    bytes->assign(size, '\0');
    rc = RegQueryValueExA(k, name, nullptr, type, reinterpret_cast<BYTE*>(bytes->data()), &size);
    bytes->resize(size);
    return rc;
  }
  // Cuts at the first NUL. Without one, find gives npos and substr returns the whole value. A
  // value that is there but empty gives "", which stays distinct from "<missing>".
  std::string GetSz(HKEY k, const char* name) {
    DWORD type = 0;
    std::string bytes;
    if (Get(k, name, &type, &bytes) != ERROR_SUCCESS) return "<missing>";
    return bytes.substr(0, bytes.find('\0'));
  }
  // Moves the registry files to a fresh KRT32_HOME, so that the next call reads them
  // back from disk rather than from this process's cache.
  void ReloadFromDisk() {
    // Must be taken before SetUp, which changes what home() returns.
    std::string from = home();
    SetUp();
    // A test that wrote under one root only has just one of the files, so an absent one is
    // skipped.
    for (const char* f : {"/user.reg", "/system.reg"})
      if (std::filesystem::exists(from + f)) WriteHostFile(home() + f, ReadHostFile(from + f));
  }

  std::vector<HKEY> open_;
};

TEST_F(Registry, EveryTypeRoundTripsThroughTheFile) {
  // Each byte is i * 7 modulo 256: index 19 gives 133, above the ASCII range, and index 37 gives
  // 259, stored as 3. A hundred bytes also need continuation lines in the file.
  std::string ramp(100, '\0');
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<char>(i * 7);
  // The s suffix keeps NULs inside the literals. Several cases do not have the usual form of their
  // type, such as a REG_SZ without terminator or a REG_DWORD of two bytes, and must still come
  // back byte for byte.
  struct Case {
    const char* name;
    DWORD type;
    std::string bytes;
  } cases[] = {
      {"", REG_SZ, "default\0"s},
      {"sz", REG_SZ, "plain text\0"s},
      {"quotes \"and\" \\", REG_SZ, "C:\\Krt32 \"x\" \xE9\xFF\0"s},
      {"no terminator", REG_SZ, "abc"s},
      {"empty sz", REG_SZ, ""s},
      {"nul inside", REG_SZ, "a\0b\0"s},
      {"line break", REG_SZ, "a\r\nb\0"s},
      {"expand", REG_EXPAND_SZ, "%HOME%\\x\0"s},
      {"multi", REG_MULTI_SZ, "one\0two\0\0"s},
      {"dword", REG_DWORD, "\x2a\x00\x00\x80"s},
      {"short dword", REG_DWORD, "\x01\x02"s},
      {"binary", REG_BINARY, ramp},
      {"empty binary", REG_BINARY, ""s},
      {"none", REG_NONE, "\x01"s},
      {"qword", REG_QWORD, "\x01\x02\x03\x04\x05\x06\x07\x08"s},
  };
  HKEY k = Create(HKEY_CURRENT_USER, "Software\\Types");
  for (const auto& c : cases) ASSERT_EQ(Set(k, c.name, c.type, c.bytes), ERROR_SUCCESS) << c.name;
  // Pass 0 reads in the home where the values were set; pass 1 reads the copied file. The handle k
  // is used in both, so it has to keep working after the home changes.
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& c : cases) {
      // 99 is no case's type, so a query that leaves the type unset is noticed.
      DWORD type = 99;
      std::string bytes;
      ASSERT_EQ(Get(k, c.name, &type, &bytes), ERROR_SUCCESS) << c.name << " pass " << pass;
      EXPECT_EQ(type, c.type) << c.name;
      EXPECT_EQ(bytes, c.bytes) << c.name << " pass " << pass;
    }
    ReloadFromDisk();
  }
}

TEST_F(Registry, QueryReportsSizesAndWindowsErrors) {
  HKEY k = Create(HKEY_CURRENT_USER, "Software\\Q");
  ASSERT_EQ(Set(k, "s", REG_SZ, "hello\0"s), ERROR_SUCCESS);
  ASSERT_EQ(Set(k, "raw", REG_SZ, "abc"s), ERROR_SUCCESS);

  DWORD type = 0, size = 0;
  EXPECT_EQ(RegQueryValueExA(k, "S", nullptr, &type, nullptr, &size), ERROR_SUCCESS);  // names fold case
  EXPECT_EQ(type, (DWORD)REG_SZ);
  EXPECT_EQ(size, 6u);  // the terminator counts
  // Filled with x so that the terminator added after "abc" further down can be seen: without it
  // the string would run on into old contents.
  char buf[16] = "xxxxxxxxxxxxxxx";
  // Three bytes cannot hold the six of "hello" and its terminator. The call fails but still
  // reports the size needed, so a caller can retry.
  size = 3;
  EXPECT_EQ(RegQueryValueExA(k, "s", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(RegQueryValueExA(k, "s", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), nullptr),
            ERROR_INVALID_PARAMETER);
  // Stored without a terminator: the size says 3, and one is added when it fits.
  size = sizeof buf;
  EXPECT_EQ(RegQueryValueExA(k, "raw", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 3u);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(RegQueryValueExA(k, "missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  // A null name means the default value. It is unset here, which this call reports as an error,
  // while RegQueryValueA below reads it as an empty string.
  EXPECT_EQ(RegQueryValueExA(k, nullptr, nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  // Null data is refused when the count is not zero.
  EXPECT_EQ(RegSetValueExA(k, "v", 0, REG_BINARY, nullptr, 4), ERROR_NOACCESS);

  // The old default-value calls: a key's unset default reads as "".
  ASSERT_EQ(RegSetValueA(HKEY_CURRENT_USER, "Software\\Q\\Sub", REG_SZ, "text", 0), ERROR_SUCCESS);
  // The length 0 given to RegSetValueA is not what gets stored: the text is measured, and "text"
  // with its terminator makes 5 bytes.
  LONG cb = 0;
  EXPECT_EQ(RegQueryValueA(k, "Sub", nullptr, &cb), ERROR_SUCCESS);
  EXPECT_EQ(cb, 5);
  cb = sizeof buf;
  EXPECT_EQ(RegQueryValueA(k, "sub", buf, &cb), ERROR_SUCCESS);
  EXPECT_STREQ(buf, "text");
  // The count is the capacity on entry and the size on return, so it is set again before the
  // buffer is reused. The empty default then counts 1, its terminator.
  cb = sizeof buf;
  EXPECT_EQ(RegQueryValueA(k, nullptr, buf, &cb), ERROR_SUCCESS);
  EXPECT_EQ(cb, 1);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(RegQueryValueA(k, "nope", buf, &cb), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegSetValueA(k, "x", REG_DWORD, "1", 1), ERROR_INVALID_PARAMETER);

  // A second handle to the same key. Closing it ends that handle alone: k still works in the flush
  // at the end, while using or closing the second one again is an error.
  HKEY closed = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Q", 0, KEY_READ, &closed), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(closed), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExA(closed, "s", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(closed), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
  EXPECT_EQ(RegFlushKey(k), ERROR_SUCCESS);
}

TEST_F(Registry, KeysEnumerateSortedCaseInsensitivelyValuesInInsertionOrder) {
  HKEY k = Create(HKEY_CURRENT_USER, "Software\\Enum");
  // Upper-case folding puts '_' after the letters.
  for (const char* name : {"beta", "_x", "Alpha", "gamma", "ALPHA2"}) Create(k, name);
  for (const char* name : {"zulu", "alpha", "Mike"}) ASSERT_EQ(Set(k, name, REG_DWORD, "\1\0\0\0"s), ERROR_SUCCESS);

  for (int pass = 0; pass < 2; ++pass) {
    // Opened anew in each pass, by a path in different case from the one that created it.
    HKEY e = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\enum", 0, KEY_READ, &e), ERROR_SUCCESS);
    open_.push_back(e);
    std::vector<std::string> keys, values;
    char name[64];
    // Indexes run up from 0 until ERROR_NO_MORE_ITEMS, so the number of keys need not be known.
    // cch is the capacity going in and the length without terminator coming out, and so is set
    // again in each round.
    for (DWORD i = 0;; ++i) {
      DWORD cch = sizeof name;
      LONG rc = RegEnumKeyExA(e, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      ASSERT_EQ(rc, ERROR_SUCCESS);
      EXPECT_EQ(cch, strlen(name));
      keys.push_back(name);
    }
    for (DWORD i = 0;; ++i) {
      DWORD cch = sizeof name, type = 0;
      LONG rc = RegEnumValueA(e, i, name, &cch, nullptr, &type, nullptr, nullptr);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      ASSERT_EQ(rc, ERROR_SUCCESS);
      values.push_back(name);
    }
    // Keys compare as ALPHA, ALPHA2, BETA, GAMMA, _X but are returned in the case they were
    // created with. Values keep the order of their first write, which the file has to preserve for
    // pass 1.
    EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "ALPHA2", "beta", "gamma", "_x"})) << "pass " << pass;
    EXPECT_EQ(values, (std::vector<std::string>{"zulu", "alpha", "Mike"})) << "pass " << pass;

    // The name maxima leave out the terminator: 6 for "ALPHA2" and 5 for "alpha". The largest data
    // is a DWORD's 4 bytes.
    DWORD subkeys = 0, maxSub = 0, nvalues = 0, maxName = 0, maxData = 0;
    ASSERT_EQ(RegQueryInfoKeyA(e, nullptr, nullptr, nullptr, &subkeys, &maxSub, nullptr, &nvalues, &maxName, &maxData,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subkeys, 5u);
    EXPECT_EQ(maxSub, 6u);
    EXPECT_EQ(nvalues, 3u);
    EXPECT_EQ(maxName, 5u);
    EXPECT_EQ(maxData, 4u);

    // Short buffers: the name needs room for its terminator.
    DWORD cch = 5;
    EXPECT_EQ(RegEnumKeyExA(e, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    EXPECT_EQ(RegEnumKeyA(e, 0, name, 6), ERROR_SUCCESS);
    EXPECT_STREQ(name, "Alpha");
    // The name has room here but the 4 bytes of data do not, so the call fails and cb gives the
    // size needed.
    BYTE data[2];
    DWORD cb = sizeof data;
    cch = sizeof name;
    EXPECT_EQ(RegEnumValueA(e, 0, name, &cch, nullptr, nullptr, data, &cb), ERROR_MORE_DATA);
    EXPECT_EQ(cb, 4u);
    ReloadFromDisk();
  }
}

TEST_F(Registry, CreateOpenAndDeleteFollowWindows) {
  HKEY k = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\D\\Leaf", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k,
                            &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, (DWORD)REG_CREATED_NEW_KEY);
  HKEY again = nullptr;
  // Different case and a trailing backslash still name the same key, so it is opened, not created.
  // The caller gets a handle of its own, and closing it leaves k open.
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "software\\d\\LEAF\\", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &again,
                            &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, (DWORD)REG_OPENED_EXISTING_KEY);
  EXPECT_NE(again, k);
  RegCloseKey(again);

  // Starts as a non-null handle, so the null seen afterwards shows that a failed open clears the
  // output.
  HKEY out = HKEY_CURRENT_USER;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\D\\Missing", 0, KEY_READ, &out), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "\\Software", 0, KEY_READ, &out), ERROR_BAD_PATHNAME);
  // An empty path gives back the root handle itself instead of a new one.
  EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "", &out), ERROR_SUCCESS);
  EXPECT_EQ(out, HKEY_CURRENT_USER);
  EXPECT_EQ(RegOpenKeyExA(HKEY_USERS, "x", 0, KEY_READ, &out), ERROR_INVALID_HANDLE);

  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\D"), ERROR_ACCESS_DENIED);  // has a subkey
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\D\\Nothing"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);
  // The leaf has to go before its parent, which is refused while it has a subkey. k still refers
  // to the deleted leaf, and a write through it must fail and not bring the key back.
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\d\\leaf"), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExA(k, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2), ERROR_KEY_DELETED);
  RegCloseKey(k);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\D"), ERROR_SUCCESS);

  HKEY v = Create(HKEY_CURRENT_USER, "Software\\V");
  ASSERT_EQ(Set(v, "a", REG_SZ, "1\0"s), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(v, "A"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(v, "a"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyA(v, ""), ERROR_SUCCESS);  // the handle's own key
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\V", 0, KEY_READ, &out), ERROR_FILE_NOT_FOUND);

  // HKEY_CLASSES_ROOT is HKLM\SOFTWARE\Classes, stored in system.reg.
  HKEY cls = Create(HKEY_CLASSES_ROOT, ".krt");
  // Written through one root and read through the other. In the file the section carries the full
  // HKEY_LOCAL_MACHINE path and the name as first created, ".krt", although it was opened as
  // ".KRT".
  ASSERT_EQ(Set(cls, "", REG_SZ, "Krt.Document\0"s), ERROR_SUCCESS);
  HKEY lm = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Classes\\.KRT", 0, KEY_READ, &lm), ERROR_SUCCESS);
  open_.push_back(lm);
  EXPECT_EQ(GetSz(lm, nullptr), "Krt.Document");
  EXPECT_NE(ReadHostFile(home() + "/system.reg").find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\.krt]"),
            std::string::npos);
  EXPECT_EQ(ReadHostFile(UserReg()).find("Classes"), std::string::npos);
}

TEST_F(Registry, WritesRegedit4TextExactly) {
  HKEY k = Create(HKEY_CURRENT_USER, "Software\\Krt32\\Settings");
  // Created after Krt32 but expected before it in the file, since sections follow the case-folded
  // key order.
  Create(HKEY_CURRENT_USER, "Software\\alpha");
  ASSERT_EQ(Set(k, "", REG_SZ, "default\0"s), ERROR_SUCCESS);
  ASSERT_EQ(Set(k, "Path", REG_SZ, "C:\\Krt \"32\"\0"s), ERROR_SUCCESS);
  // DWORD bytes are little-endian: 2b 00 00 00 is written as dword:0000002b.
  ASSERT_EQ(Set(k, "Count", REG_DWORD, "\x2a\0\0\0"s), ERROR_SUCCESS);
  ASSERT_EQ(Set(k, "Blob", REG_BINARY, "\x01\x02"s), ERROR_SUCCESS);
  ASSERT_EQ(Set(k, "Exp", REG_EXPAND_SZ, "%A%\0"s), ERROR_SUCCESS);
  ASSERT_EQ(Set(k, "Multi", REG_MULTI_SZ, "a\0b\0\0"s), ERROR_SUCCESS);
  // Without a terminator the quoted form would read back one byte longer, so the value is written
  // as hex(1) to keep its exact bytes.
  ASSERT_EQ(Set(k, "Raw", REG_SZ, "ab"s), ERROR_SUCCESS);
  ASSERT_EQ(Set(k, "Long", REG_BINARY, std::string(30, '\xAB')), ERROR_SUCCESS);
  ASSERT_EQ(Set(k, "Count", REG_DWORD, "\x2b\0\0\0"s), ERROR_SUCCESS);  // keeps its place
  // Parent keys get sections of their own even without values. Inside quotes, backslashes and
  // quotes are escaped with a backslash. The 30 bytes of "Long" are split into 22 and 8, the first
  // line ending in a comma and backslash.
  EXPECT_EQ(ReadHostFile(UserReg()),
            "REGEDIT4\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software]\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software\\alpha]\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software\\Krt32]\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software\\Krt32\\Settings]\n"
            "@=\"default\"\n"
            "\"Path\"=\"C:\\\\Krt \\\"32\\\"\"\n"
            "\"Count\"=dword:0000002b\n"
            "\"Blob\"=hex:01,02\n"
            "\"Exp\"=hex(2):25,41,25,00\n"
            "\"Multi\"=hex(7):61,00,62,00,00\n"
            "\"Raw\"=hex(1):61,62\n"
            "\"Long\"=hex:ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,\\\n"
            "  ab,ab,ab,ab,ab,ab,ab,ab\n");

  // The same text read back, with CRLF line ends and regedit's spacing, gives the same values.
  std::string text = ReadHostFile(UserReg());
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? "\r\n"s : std::string(1, c);
  // The order matters: the text was read from the old home, the reload switches to a new one, and
  // the CRLF text replaces the copy there before a registry call has read it.
  ReloadFromDisk();
  WriteHostFile(UserReg(), crlf);
  HKEY r = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Krt32\\Settings", 0, KEY_READ, &r), ERROR_SUCCESS);
  open_.push_back(r);
  EXPECT_EQ(GetSz(r, "Path"), "C:\\Krt \"32\"");
  DWORD type = 0;
  std::string bytes;
  // This value spans two lines, so it also checks that a continuation is joined when the backslash
  // is followed by CRLF.
  ASSERT_EQ(Get(r, "Long", &type, &bytes), ERROR_SUCCESS);
  EXPECT_EQ(bytes, std::string(30, '\xAB'));
}

TEST_F(Registry, AValueWrittenByOneProcessIsReadByAnother) {
  HKEY k = Create(HKEY_CURRENT_USER, "Software\\Shared");
  ASSERT_EQ(Set(k, "mine", REG_SZ, "parent\0"s), ERROR_SUCCESS);
  EXPECT_EQ(GetSz(k, "theirs"), "<missing>");  // the cache is warm before the child writes

  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child reports through its exit code, because assertion results recorded in its copy of
    // the memory would not reach the parent. _exit keeps it from running the parent's exit
    // handlers and flushing its buffered output.
    HKEY c = nullptr;
    bool ok = RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Shared", 0, KEY_ALL_ACCESS, &c) == ERROR_SUCCESS &&
              RegSetValueExA(c, "theirs", 0, REG_SZ, reinterpret_cast<const BYTE*>("child"), 6) == ERROR_SUCCESS;
    _exit(ok ? 0 : 1);
  }
  ASSERT_EQ(WaitExitCode(pid), 0);
  // Uses the handle opened before the fork: the cached state must give way once another process
  // has changed the file.
  EXPECT_EQ(GetSz(k, "theirs"), "child");
  // A change made now starts from the child's version of the file.
  ASSERT_EQ(Set(k, "later", REG_SZ, "parent\0"s), ERROR_SUCCESS);
  // All three values must be in the file itself. A parent that wrote from its old cache would have
  // dropped "theirs".
  ReloadFromDisk();
  HKEY r = Create(HKEY_CURRENT_USER, "Software\\Shared");
  EXPECT_EQ(GetSz(r, "mine"), "parent");
  EXPECT_EQ(GetSz(r, "theirs"), "child");
  EXPECT_EQ(GetSz(r, "later"), "parent");
}

TEST_F(Registry, ThreadsChangingOneKeyLoseNothing) {
  HKEY k = Create(HKEY_CURRENT_USER, "Software\\Threads");
  std::vector<std::thread> threads;
  // t is captured by value because the loop goes on changing it. The names run from "0-0" to
  // "3-9", all different, so 4 threads with 10 writes give 40 values, and a lost update shows as a
  // smaller count.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) {
        std::string name = std::to_string(t) + "-" + std::to_string(i);
        EXPECT_EQ(RegSetValueExA(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&i), 4), ERROR_SUCCESS);
      }
    });
  for (auto& th : threads) th.join();
  ReloadFromDisk();
  HKEY r = Create(HKEY_CURRENT_USER, "Software\\Threads");
  DWORD values = 0;
  ASSERT_EQ(RegQueryInfoKeyA(r, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(values, 40u);
}

TEST_F(Registry, AWriterKilledInMidWriteLeavesThePreviousFile) {
  HKEY k = Create(HKEY_CURRENT_USER, "Software\\Kill");
  ASSERT_EQ(Set(k, "v", REG_SZ, "old\0"s), ERROR_SUCCESS);
  const std::string before = ReadHostFile(UserReg());
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Set after the fork, so the parent's own writes do not run the hook. Exit code 42 shows that
    // the write got as far as the hook; a child that finished the call would return 0.
    w32::SetAtomicWriteHookForTesting([](const std::string&) { _exit(42); });
    RegSetValueExA(k, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("new"), 4);
    _exit(0);
  }
  ASSERT_EQ(WaitExitCode(pid), 42);
  EXPECT_EQ(ReadHostFile(UserReg()), before);
  EXPECT_EQ(GetSz(k, "v"), "old");
  ASSERT_EQ(Set(k, "v", REG_SZ, "newer\0"s), ERROR_SUCCESS);  // the lock is free again
  EXPECT_EQ(GetSz(k, "v"), "newer");
}

TEST_F(Registry, ADamagedFileIsKeptAsBadAndNothingIsLost) {
  // The readable part. Where a case puts its damage after it, key A and "good" must survive.
  const std::string head =
      "REGEDIT4\n"
      "\n"
      "[HKEY_CURRENT_USER\\Software\\A]\n"
      "\"good\"=\"1\"\n";
  const std::string tail = "\"after\"=\"2\"\n\n[HKEY_CURRENT_USER\\Software\\B]\n\"b\"=dword:00000001\n";
  // Each case: the file, and the part of it from the damage on.
  struct Case {
    const char* what;
    std::string file;
    std::string unread;
  } cases[] = {
      {"bad string", head + "\"broken=oops\n" + tail, "\"broken=oops\n" + tail},
      {"bad hex on a continuation line", head + "\"h\"=hex:01,\\\n  zz\n" + tail, "\"h\"=hex:01,\\\n  zz\n" + tail},
      {"value outside any key", "REGEDIT4\n\n\"lost\"=\"x\"\n" + tail, "\"lost\"=\"x\"\n" + tail},
      {"no header", "[HKEY_CURRENT_USER\\Software\\A]\n\"good\"=\"1\"\n", "[HKEY_CURRENT_USER\\Software\\A]\n\"good\"=\"1\"\n"},
      {"foreign root", head + "[HKEY_LOCAL_MACHINE\\X]\n" + tail, "[HKEY_LOCAL_MACHINE\\X]\n" + tail},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    WriteHostFile(UserReg(), c.file);
    // rfind from position 0 tests for a prefix. It is false for the two cases that do not begin
    // with the head, and there key A must not be found.
    bool goodReadable = c.file.rfind(head, 0) == 0;

    // Capturing starts before the first registry call, since that call reads the file and reports
    // the damage.
    testing::internal::CaptureStderr();
    HKEY a = nullptr;
    LONG rc = RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\A", 0, KEY_READ, &a);
    EXPECT_EQ(rc, goodReadable ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
    if (rc == ERROR_SUCCESS) {
      EXPECT_EQ(GetSz(a, "good"), "1");
      EXPECT_EQ(GetSz(a, "after"), "<missing>");  // read up to the damage only
      RegCloseKey(a);
    }
    // The copy exists after a mere read, before a write could change the original.
    EXPECT_EQ(ReadHostFile(UserReg() + ".bad"), c.file);

    // Writes keep the unread rest word for word, and the damage is reported once.
    HKEY n = Create(HKEY_CURRENT_USER, "Software\\New");
    // Two writes, so that a report repeated for each write would be caught. The first and the last
    // "damaged" in the output must be at the same place.
    ASSERT_EQ(Set(n, "x", REG_SZ, "1\0"s), ERROR_SUCCESS);
    ASSERT_EQ(Set(n, "y", REG_SZ, "2\0"s), ERROR_SUCCESS);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("damaged"), std::string::npos);
    EXPECT_EQ(err.find("damaged"), err.rfind("damaged")) << err;
    std::string now = ReadHostFile(UserReg());
    const std::string marked = "\n" REG_UNREAD_MARKER "\n" + c.unread;
    // The sizes are unsigned, so without this check a short file would make the subtraction below
    // wrap round.
    ASSERT_GE(now.size(), marked.size());
    EXPECT_EQ(now.substr(now.size() - marked.size()), marked);
    EXPECT_EQ(ReadHostFile(UserReg() + ".bad"), c.file);

    // Read afresh: what was readable and what was written since, and no new report.
    testing::internal::CaptureStderr();
    // The reload does not copy the .bad file. One in the new home would therefore mean that the
    // marked rest had been taken for new damage.
    ReloadFromDisk();
    HKEY r = Create(HKEY_CURRENT_USER, "Software\\New");
    EXPECT_EQ(GetSz(r, "y"), "2");
    ASSERT_EQ(Set(r, "z", REG_SZ, "3\0"s), ERROR_SUCCESS);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    now = ReadHostFile(UserReg());
    EXPECT_EQ(now.substr(now.size() - marked.size()), marked);
    EXPECT_FALSE(std::filesystem::exists(UserReg() + ".bad"));
  }
}

}  // namespace
