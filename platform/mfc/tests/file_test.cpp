/*
 * Checks opening, seeking, text translation, error reporting and directory search through the MFC
 * file classes. The files live on drive C:, which the fixture maps to a host directory, so a test
 * can write through one side and compare raw bytes on the other. Failures are checked in both
 * forms: a FALSE return that fills in a CFileException, and an exception thrown by pointer, which
 * the catcher must delete. Writers are closed before the host bytes are compared, because buffered
 * output may not have reached the file until then.
 */
#include <afx.h>
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "testing/home.h"

using krt::testing::ReadHostFile;
using krt::testing::WriteHostFile;

namespace {

class MfcFileTest : public krt::testing::HomeTest {
 protected:
  std::string host(const std::string& rel) const { return home() + "/drive_c/" + rel; }
};

TEST_F(MfcFileTest, OpenReadWriteSeek) {
  CFile f;
  ASSERT_TRUE(f.Open("C:\\data.bin", CFile::modeCreate | CFile::modeReadWrite));
  EXPECT_EQ(f.GetFilePath(), "C:\\data.bin");
  EXPECT_EQ(f.GetFileName(), "data.bin");
  EXPECT_EQ(f.GetFileTitle(), "data");
  f.Write("0123456789", 10);
  EXPECT_EQ(f.GetLength(), 10u);
  EXPECT_EQ(f.GetPosition(), 10u);
  f.SeekToBegin();
  char buf[16] = {};
  EXPECT_EQ(f.Read(buf, 4), 4u);
  EXPECT_EQ(std::string(buf, 4), "0123");
  // Two back from the end of 10 bytes is position 8, so the next read asks for 16 bytes and gets
  // 2.
  EXPECT_EQ(f.Seek(-2, CFile::end), 8);
  EXPECT_EQ(f.Read(buf, sizeof buf), 2u);
  EXPECT_EQ(f.SeekToEnd(), 10u);
  f.SetLength(3);
  EXPECT_EQ(f.GetLength(), 3u);
  CFileStatus st;
  ASSERT_TRUE(f.GetStatus(st));
  EXPECT_EQ(st.m_size, 3);
  f.Close();
  EXPECT_EQ(ReadHostFile(host("data.bin")), "012");

  // modeNoTruncate keeps the content; without it modeCreate empties the file.
  ASSERT_TRUE(f.Open("C:\\data.bin", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite));
  // A fresh open starts at position 0; without this seek the "3" would replace the first byte and
  // leave "312".
  f.SeekToEnd();
  f.Write("3", 1);
  f.Close();
  EXPECT_EQ(ReadHostFile(host("data.bin")), "0123");

  ASSERT_TRUE(CFile::GetStatus("c:\\DATA.BIN", st));
  EXPECT_EQ(st.m_size, 4);
  // The lookup ignores case, but the full name keeps the caller's spelling apart from the drive
  // letter: the file was created as data.bin.
  EXPECT_STREQ(st.m_szFullName, "C:\\DATA.BIN");
  EXPECT_EQ(st.m_attribute, CFile::archive);
  EXPECT_GT(st.m_mtime.GetTime(), 0);
  EXPECT_FALSE(CFile::GetStatus("C:\\none", st));
}

TEST_F(MfcFileTest, ExceptionsCarryCauseAndName) {
  CFileException e;
  CFile f;
  // With an exception object passed in, Open returns FALSE and fills it instead of throwing. The
  // folder itself is missing, hence badPath and not fileNotFound.
  EXPECT_FALSE(f.Open("C:\\none\\x.dat", CFile::modeRead, &e));
  EXPECT_EQ(e.m_cause, CFileException::badPath);
  EXPECT_EQ(e.m_lOsError, (LONG)ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(e.m_strFileName, "C:\\none\\x.dat");
  char text[128];
  ASSERT_TRUE(e.GetErrorMessage(text, sizeof text));
  EXPECT_STREQ(text, "C:\\none\\x.dat contains an invalid path.");

  try {
    // A constructor has no result to return, so a failed open throws here.
    CFile missing("C:\\missing.dat", CFile::modeRead);
    FAIL() << "no exception";
  } catch (CFileException* ex) {
    EXPECT_EQ(ex->m_cause, CFileException::fileNotFound);
    EXPECT_EQ(ex->m_strFileName, "C:\\missing.dat");
    ex->Delete();
  }

  // Sharing: an exclusive open refuses a second one.
  CFile first("C:\\excl.dat", CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive);
  // This open would share everything, so the refusal can only come from the mode of the first
  // handle. The same call succeeds once that handle is closed.
  EXPECT_FALSE(f.Open("C:\\excl.dat", CFile::modeRead | CFile::shareDenyNone, &e));
  EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
  first.Close();
  EXPECT_TRUE(f.Open("C:\\excl.dat", CFile::modeRead | CFile::shareDenyNone, &e));
  f.Close();

  try {
    CFile::Remove("C:\\missing.dat");
    FAIL() << "no exception";
  } catch (CFileException* ex) {
    EXPECT_EQ(ex->m_cause, CFileException::fileNotFound);
    EXPECT_EQ(ex->m_lOsError, (LONG)ERROR_FILE_NOT_FOUND);
    ex->Delete();
  }
  CFile::Rename("C:\\excl.dat", "C:\\renamed.dat");
  // Also proves the rename, since removing a missing file throws, as shown above.
  CFile::Remove("C:\\renamed.dat");
  EXPECT_EQ(GetFileAttributesA("C:\\renamed.dat"), INVALID_FILE_ATTRIBUTES);

  struct {
    LONG os;
    int cause;
  } map[] = {
      {0, CFileException::none},
      {ERROR_FILE_NOT_FOUND, CFileException::fileNotFound},
      {ERROR_ACCESS_DENIED, CFileException::accessDenied},
      {ERROR_SHARING_VIOLATION, CFileException::sharingViolation},
      {ERROR_LOCK_VIOLATION, CFileException::lockViolation},
      {ERROR_DISK_FULL, CFileException::diskFull},
      {ERROR_HANDLE_EOF, CFileException::endOfFile},
      {ERROR_NEGATIVE_SEEK, CFileException::badSeek},
      {ERROR_TOO_MANY_OPEN_FILES, CFileException::tooManyOpenFiles},
      {ERROR_CURRENT_DIRECTORY, CFileException::removeCurrentDir},
      {ERROR_INVALID_DRIVE, CFileException::badPath},
      {12345, CFileException::generic},
  };
  // The last row is a code with no mapping of its own and falls back to generic. The code is
  // printed so that a failure names its row.
  for (auto& m : map) EXPECT_EQ(CFileException::OsErrorToException(m.os), m.cause) << m.os;
}

TEST_F(MfcFileTest, ReportErrorGoesToTheHook) {
  // Static, because the hook is a lambda without captures and can reach only variables of static
  // storage.
  static std::string reported;
  auto old = mfc::SetReportErrorHook([](LPCSTR text, UINT) {
    reported = text;
    return 1;
  });
  CFileException e(CFileException::accessDenied, ERROR_ACCESS_DENIED, "C:\\x");
  EXPECT_EQ(e.ReportError(), 1);
  EXPECT_EQ(reported, "Access to C:\\x was denied.");
  CFileException unnamed(CFileException::diskFull);
  unnamed.ReportError();
  EXPECT_EQ(reported, "Disk full while accessing an unnamed file.");
  // The hook outlives this test unless the old one is put back. The checks above are all EXPECTs,
  // so none of them returns before this line.
  mfc::SetReportErrorHook(old);
}

TEST_F(MfcFileTest, StdioTextRoundTrips) {
  // What ReadString(CString&) returns for each file content, line by line.
  struct Case {
    // Only "\r\n" ends a line here: a lone "\r" stays in the text, and "x\r\r\ny" loses just the
    // second one. A final newline starts no further line, while 0x1A ends the file. In
    // "cut\x1Arest" the escape stops at "r" because that is no hex digit; a letter from a to f
    // would be taken into it.
    std::string onDisk;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},
      {"\r\n\r\n", {"", ""}},
      {"lone\rcr\r\n", {"lone\rcr"}},
      {"x\r\r\ny", {"x\r", "y"}},
      {"cut\x1Arest\r\n", {"cut"}},
      {std::string(300, 'L') + "\r\nshort", {std::string(300, 'L'), "short"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    WriteHostFile(host("t.txt"), c.onDisk);
    CStdioFile f("C:\\t.txt", CFile::modeRead | CFile::typeText);
    std::vector<std::string> lines;
    CString line;
    while (f.ReadString(line)) lines.emplace_back(line, line.GetLength());
    EXPECT_EQ(lines, c.lines) << c.onDisk;
  }

  // The buffer form keeps the newline and stops at the buffer's size.
  WriteHostFile(host("t.txt"), "abcdef\r\ng");
  CStdioFile f("C:\\t.txt", CFile::modeRead);
  char buf[5];
  // Five bytes hold four characters and the terminating null; the rest of the line comes with the
  // next call.
  EXPECT_STREQ(f.ReadString(buf, sizeof buf), "abcd");
  EXPECT_STREQ(f.ReadString(buf, sizeof buf), "ef\n");
  EXPECT_STREQ(f.ReadString(buf, sizeof buf), "g");
  EXPECT_EQ(f.ReadString(buf, sizeof buf), nullptr);
  f.Close();

  // Writing: "\n" becomes "\r\n" in text mode, nothing changes in binary mode.
  CStdioFile out("C:\\w.txt", CFile::modeCreate | CFile::modeWrite | CFile::typeText);
  out.WriteString("one\ntwo\r\n");
  out.Write("3\n", 2);
  // The position counts translated bytes: 5 for "one", 6 for "two", whose own "\r" is kept before
  // the added one, and 3 for the last line.
  EXPECT_EQ(out.GetPosition(), 14u);
  out.Close();
  EXPECT_EQ(ReadHostFile(host("w.txt")), "one\r\ntwo\r\r\n3\r\n");
  CStdioFile bin("C:\\w.bin", CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
  bin.WriteString("one\n");
  bin.Close();
  EXPECT_EQ(ReadHostFile(host("w.bin")), "one\n");

  // A write-only open without modeCreate appends.
  CStdioFile app("C:\\w.bin", CFile::modeWrite | CFile::typeBinary);
  app.WriteString("two\n");
  app.Close();
  EXPECT_EQ(ReadHostFile(host("w.bin")), "one\ntwo\n");
}

// A read that fails, at once or in the middle of a line, throws instead of ending the file.
TEST_F(MfcFileTest, StdioReadErrorsThrow) {
  // Memory read through /proc/self/mem: a mapped page reads, the unmapped page after it
  // fails, so the second line below is cut by a failing read.
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  char* map = static_cast<char*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(map, MAP_FAILED);
  munmap(map + page, page);
  const std::string text = "whole\r\ncut short";
  // The 16 bytes of text end exactly at the page's end, so reading on after "cut short" runs into
  // the unmapped page.
  char* start = map + page - text.size();
  std::memcpy(start, text.data(), text.size());
  enum Call { kLine, kBuffer, kRead };
  for (Call call : {kLine, kBuffer, kRead}) {
    for (bool midLine : {false, true}) {
      SCOPED_TRACE(testing::Message() << call << " " << midLine);
      // Without the seek below, the first read fails at once, which is the case where midLine is
      // false.
      CStdioFile f(krt::testing::kUnreadableFile, CFile::modeRead | CFile::typeText);
      CString line;
      char buf[64];
      if (midLine) {
        // An offset in this file is a memory address, so seeking to the pointer's value lands on
        // the text.
        ASSERT_EQ(fseeko(f.m_pStream, static_cast<off_t>(reinterpret_cast<uintptr_t>(start)), SEEK_SET), 0);
        // Reading the whole first line proves the seek worked, so the failure that follows belongs
        // to the cut line.
        ASSERT_TRUE(f.ReadString(line));
        EXPECT_EQ(line, "whole");
      }
      CFileException* thrown = nullptr;
      try {
        if (call == kLine) f.ReadString(line);
        if (call == kBuffer) f.ReadString(buf, sizeof buf);
        if (call == kRead) f.Read(buf, sizeof buf);
      } catch (CFileException* e) {
        thrown = e;
      }
      ASSERT_NE(thrown, nullptr);
      thrown->Delete();
    }
  }
  munmap(map, page);
}

TEST_F(MfcFileTest, FindFiles) {
  WriteHostFile(host("f/b.ins"), "12");
  WriteHostFile(host("f/A.INS"), "1");
  WriteHostFile(host("f/c.txt"), "");
  // Creates the folder "sub" as well; the search lists the folder but not the file inside it.
  WriteHostFile(host("f/sub/x"), "");
  // Without write permission on the host, the file is reported as read-only.
  chmod(host("f/b.ins").c_str(), 0444);

  CFileFind finder;
  std::vector<std::string> seen;
  BOOL working = finder.FindFile("C:\\f\\*.*");
  ASSERT_TRUE(working);
  while (working) {
    // FindNextFile loads the entry and tells whether another follows, so it must run before the
    // getters. The entry is recorded even when it returns FALSE, or the last match would be lost.
    working = finder.FindNextFile();
    std::string entry(finder.GetFilePath());
    if (finder.IsDots()) entry += " dots";
    if (finder.IsDirectory()) entry += " dir";
    if (finder.IsReadOnly()) entry += " ro";
    seen.push_back(entry);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"C:\\f\\. dots dir", "C:\\f\\.. dots dir", "C:\\f\\A.INS", "C:\\f\\b.ins ro",
                                            "C:\\f\\c.txt", "C:\\f\\sub dir"}));

  // Forward slashes and a pattern in lower case still find A.INS.
  ASSERT_TRUE(finder.FindFile("c:/f/*.ins"));
  EXPECT_TRUE(finder.FindNextFile());
  EXPECT_EQ(finder.GetFileName(), "A.INS");
  EXPECT_EQ(finder.GetFileTitle(), "A");
  EXPECT_EQ(finder.GetLength(), 1u);
  EXPECT_FALSE(finder.FindNextFile());  // the last match, still valid
  EXPECT_EQ(finder.GetFileName(), "b.ins");
  CTime when;
  EXPECT_TRUE(finder.GetLastWriteTime(when));
  EXPECT_GT(when.GetTime(), 0);
  finder.Close();
  EXPECT_FALSE(finder.FindFile("C:\\f\\*.none"));
  // After a search without matches there is nothing to step to, and the earlier search is not
  // resumed.
  EXPECT_FALSE(finder.FindNextFile());
}

}  // namespace
