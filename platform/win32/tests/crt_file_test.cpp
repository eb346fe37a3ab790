/*
 * Runs the C stream and file functions on Windows paths and compares what they return with the
 * bytes on the host's disk. Test files are planted and inspected with the host helpers under the
 * home's drive_c, while the calls under test name the same files by their C: paths, so that
 * newline translation, byte positions and errno can be checked apart from each other.
 * KRT32_SUITE_CRT has to be defined before windows.h is included, since a macro has no effect on a
 * header already read.
 */
#include <gtest/gtest.h>

#define KRT32_SUITE_CRT  // remove and rename as the suite sees them
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "testing/home.h"

using krt::testing::ReadHostFile;
using krt::testing::WriteHostFile;

namespace {

class CrtFileTest : public krt::testing::HomeTest {
 protected:
  // rel counts from the root of C: and uses forward slashes: "d/run.exe" is the file the calls
  // open as C:\d\run.exe.
  std::string host(const std::string& rel) const { return home() + "/drive_c/" + rel; }
  // Gives the whole file as a text-mode stream delivers it. A failed open is recorded and yields
  // an empty string; an ASSERT cannot be used here because it returns without a value. The loop
  // ends at a read of 0 bytes, which an error would cause as well, hence the check of feof.
  std::string ReadText(const char* path) {
    FILE* f = fopen(path, "r");
    EXPECT_NE(f, nullptr);
    if (!f) return {};
    std::string out;
    char buf[7];  // small, so that CR LF pairs fall across reads
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    EXPECT_TRUE(feof(f));
    fclose(f);
    return out;
  }
};

// Writing puts a CR before each LF, even where one stands there already; reading drops a CR only
// directly before an LF. So "cr\r\nlf" goes to disk with two CRs and comes back unchanged, and a
// lone CR is left alone both ways.
TEST_F(CrtFileTest, TextModeRoundTrips) {
  struct Case {
    std::string written;  // through a text-mode stream
    std::string onDisk;
    std::string readBack;
  } cases[] = {
      {"a\nb\n", "a\r\nb\r\n", "a\nb\n"},
      {"lone\rcr", "lone\rcr", "lone\rcr"},
      {"cr\r\nlf", "cr\r\r\nlf", "cr\r\nlf"},  // CR CR LF reads back as CR LF
      {"end\r", "end\r", "end\r"},
      {"\n\n", "\r\n\r\n", "\n\n"},
      {"ab\x1A" "cd\n", "ab\x1A" "cd\r\n", "ab"},  // Ctrl-Z ends the file in text mode
      {std::string(5000, '\n'), [] {
         // 5000 newlines become 10000 bytes on disk, so this case takes the translation well past
         // a buffer of 4096 bytes.
         std::string s;
         for (int i = 0; i < 5000; ++i) s += "\r\n";
         return s;
       }(), std::string(5000, '\n')},
  };
  for (const Case& c : cases) {
    FILE* f = fopen("C:\\t.txt", "w");
    ASSERT_NE(f, nullptr);
    fputs(c.written.c_str(), f);
    fclose(f);
    EXPECT_EQ(ReadHostFile(host("t.txt")), c.onDisk);
    EXPECT_EQ(ReadText("C:\\t.txt"), c.readBack);
  }
  // Binary mode translates nothing either way.
  WriteHostFile(host("b.bin"), "x\r\ny\x1Az");
  FILE* f = fopen("C:\\b.bin", "rb");
  char buf[16];
  // All six bytes arrive: CR LF stays two bytes, and 0x1A does not end the file as it does in text
  // mode.
  EXPECT_EQ(fread(buf, 1, sizeof buf, f), 6u);
  fclose(f);
  f = fopen("C:\\b.bin", "ab");
  fputs("\n", f);
  fclose(f);
  EXPECT_EQ(ReadHostFile(host("b.bin")), "x\r\ny\x1Az\n");
}

TEST_F(CrtFileTest, LinesPositionsAndSeeks) {
  WriteHostFile(host("lines.txt"), "one\r\ntwo\r\nthree");
  FILE* f = fopen("c:\\LINES.TXT", "rt");
  ASSERT_NE(f, nullptr);
  char line[32];
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "one\n");
  EXPECT_EQ(ftell(f), 5);  // positions count the file's bytes
  // Kept as a byte offset, so that the later fseek returns to the start of "two".
  long second = ftell(f);
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "two\n");
  EXPECT_EQ(fgetc(f), 't');
  // The pushed-back character replaces the 't' just read for the next read only; the file keeps
  // its lower-case letter.
  EXPECT_EQ(ungetc('T', f), 'T');
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "Three");
  // The last line had no newline and was still returned. Only a read that finds no character at
  // all gives null.
  EXPECT_EQ(fgets(line, sizeof line, f), nullptr);
  EXPECT_TRUE(feof(f));
  EXPECT_FALSE(ferror(f));
  ASSERT_EQ(fseek(f, second, SEEK_SET), 0);
  // A successful seek clears the end-of-file flag, which the failed fgets had set.
  EXPECT_FALSE(feof(f));
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "two\n");
  rewind(f);
  EXPECT_EQ(fgetc(f), 'o');
  // "three" has no line end, so five bytes back from the end is its first letter.
  ASSERT_EQ(fseek(f, -5, SEEK_END), 0);
  EXPECT_EQ(fgetc(f), 't');
  fclose(f);

  // Read and write on one stream: "r+" overwrites in place, a write flushes at once.
  f = fopen("C:\\lines.txt", "r+");
  ASSERT_NE(f, nullptr);
  fseek(f, 5, SEEK_SET);
  // "TWO\n" is written as five bytes and exactly covers "two\r\n" at offsets 5 to 9, so "three"
  // stays whole and the position becomes 10.
  fputs("TWO\n", f);
  // C asks for a flush or a seek between writing and reading on the same stream; the fgetc below
  // relies on it.
  fflush(f);
  EXPECT_EQ(ReadHostFile(host("lines.txt")), "one\r\nTWO\r\nthree");
  EXPECT_EQ(ftell(f), 10);
  EXPECT_EQ(fgetc(f), 't');
  fclose(f);

  // Formatted output reaches the stream like any other.
  f = fopen("C:\\fmt.txt", "w");
  fprintf(f, "%d|%s\n", 7, "x");
  fclose(f);
  EXPECT_EQ(ReadHostFile(host("fmt.txt")), "7|x\r\n");
}

// Both files start with the same two bytes, so a difference in the result comes from the mode
// alone.
TEST_F(CrtFileTest, AppendModes) {
  WriteHostFile(host("a.txt"), "x\x1A");
  FILE* f = fopen("C:\\a.txt", "a");  // "a" keeps the Ctrl-Z
  fputs("y\n", f);
  fclose(f);
  EXPECT_EQ(ReadHostFile(host("a.txt")), "x\x1Ay\r\n");
  WriteHostFile(host("b.txt"), "x\x1A");
  f = fopen("C:\\b.txt", "a+");  // "a+" in text mode drops it
  fputs("y\n", f);
  // The position is at the end after an append, so the stream has to go back before it can read.
  // Had the 0x1A stayed, the line would stop after "x".
  rewind(f);
  char line[8];
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "xy\n");
  fclose(f);
}

// A missing file, folder or drive is ENOENT. A directory is EACCES even for reading, and so is a
// read-only file opened with "w" or "r+". A mode that is not known gives EINVAL.
TEST_F(CrtFileTest, OpenErrors) {
  WriteHostFile(host("dir/ro"), "");
  chmod(host("dir/ro").c_str(), 0444);
  struct Case {
    const char* path;
    const char* mode;
    int err;
  } cases[] = {
      {"C:\\none", "r", ENOENT},   {"C:\\nodir\\f", "w", ENOENT}, {"C:\\dir", "r", EACCES},
      {"C:\\dir\\ro", "w", EACCES}, {"C:\\dir\\ro", "r+", EACCES}, {"Q:\\x", "r", ENOENT},
      {"C:\\dir\\ro", "x", EINVAL},
  };
  for (const Case& c : cases) {
    // Cleared for each row, so that the value of the row before cannot pass for this one's.
    errno = 0;
    EXPECT_EQ(fopen(c.path, c.mode), nullptr) << c.path << " " << c.mode;
    EXPECT_EQ(errno, c.err) << c.path << " " << c.mode;
  }
  // The same file opens for reading, so the EACCES above came from the wish to write.
  FILE* f = fopen("C:\\dir\\ro", "r");
  EXPECT_NE(f, nullptr);
  fclose(f);
}

// fgets, fgetc and fread return the same value for an error as for the end of the file, so ferror
// and feof are what tells a caller which it was.
TEST_F(CrtFileTest, AFailingReadIsAnErrorNotTheEnd) {
  for (const char* mode : {"r", "rb"}) {
    for (int way = 0; way < 3; ++way) {  // a line, a character, a block
      SCOPED_TRACE(std::string(mode) + " " + std::to_string(way));
      FILE* f = fopen(krt::testing::kUnreadableFile, mode);
      // The open has to succeed, so that the failure comes from the first read.
      ASSERT_NE(f, nullptr);
      char buf[16];
      if (way == 0) {
        EXPECT_EQ(fgets(buf, sizeof buf, f), nullptr);
      } else if (way == 1) {
        EXPECT_EQ(fgetc(f), EOF);
      } else {
        EXPECT_EQ(fread(buf, 1, sizeof buf, f), 0u);
      }
      EXPECT_TRUE(ferror(f));
      EXPECT_FALSE(feof(f));
      fclose(f);
    }
  }
}

// The stream reads the file a buffer at a time: positions stay those of the file's bytes
// where a CR LF or a lone CR falls across two fills, and a seek reads the file again.
TEST_F(CrtFileTest, BufferedTextKeepsBytePositions) {
  std::string onDisk, expected;
  std::vector<long> lineEnds;  // file position after each line
  for (int i = 0; onDisk.size() < 3 * 4096; ++i) {
    std::string text(static_cast<size_t>(i % 37 + 4095 * (i == 0)), char('a' + i % 26));
    std::string end = i % 5 == 4 ? "\r" : "\r\n";  // now and then a lone CR inside a line
    onDisk += text + end;
    expected += text + (end == "\r\n" ? "\n" : "\r");
    // A lone CR ends no line for fgets: the text after it belongs to the same line, so no position
    // is recorded there.
    if (end == "\r\n") lineEnds.push_back(static_cast<long>(onDisk.size()));
  }
  ASSERT_EQ(onDisk.substr(4095, 2), "\r\n");  // the first line's CR LF falls across the first two fills
  WriteHostFile(host("long.txt"), onDisk);
  FILE* f = fopen("C:\\long.txt", "r");
  ASSERT_NE(f, nullptr);
  std::string got;
  std::vector<long> tells;
  // Holds the longest line, 4095 letters with newline and NUL, so that one fgets returns one whole
  // line.
  char line[8192];
  while (fgets(line, sizeof line, f)) {
    got += line;
    // If the file ends in a lone CR, the last piece has no newline; it is skipped here just as
    // lineEnds has no entry for it.
    if (got.back() == '\n') tells.push_back(ftell(f));
  }
  EXPECT_EQ(got, expected);
  EXPECT_EQ(tells, lineEnds);
  for (size_t i : {size_t{0}, lineEnds.size() / 2}) {
    SCOPED_TRACE(i);
    ASSERT_EQ(fseek(f, lineEnds[i], SEEK_SET), 0);
    std::string rest;
    for (int c; (c = fgetc(f)) != EOF;) rest += char(c);
    size_t at = 0;
    // Steps over i + 1 newlines of the translated text, which leads to the character that stands
    // at byte lineEnds[i] on disk.
    for (size_t n = 0; n <= i; ++n) at = expected.find('\n', at) + 1;
    EXPECT_EQ(rest, expected.substr(at));
  }
  // A character pushed back counts one before where it was read.
  rewind(f);
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  EXPECT_EQ(ungetc('x', f), 'x');
  // 4097 - 1 = 4096: a pushback counts as one byte, although the newline read last took two on
  // disk.
  EXPECT_EQ(ftell(f), lineEnds[0] - 1);
  EXPECT_EQ(fgetc(f), 'x');
  EXPECT_EQ(ftell(f), lineEnds[0]);
  fclose(f);
}

// A seek has to drop what the reader has buffered, even one that moves by 0 from the current
// position; otherwise the next line would still be the old "second".
TEST_F(CrtFileTest, ASeekSeesWhatAnotherHandleWrote) {
  WriteHostFile(host("shared.txt"), "first\r\nsecond\r\nthird\r\n");
  FILE* reader = fopen("C:\\shared.txt", "r");
  ASSERT_NE(reader, nullptr);
  char line[32];
  ASSERT_NE(fgets(line, sizeof line, reader), nullptr);  // the whole file is in the buffer now
  const long second = ftell(reader);
  EXPECT_EQ(second, 7);
  FILE* writer = fopen("C:\\shared.txt", "r+");
  ASSERT_NE(writer, nullptr);
  ASSERT_EQ(fseek(writer, second, SEEK_SET), 0);
  // The new lines are as long as the old ones, so they replace them exactly and the file keeps its
  // 22 bytes.
  fputs("SECOND\nTHIRD\n", writer);
  // Until the flush the new text may exist only in the writer's own buffer.
  ASSERT_EQ(fflush(writer), 0);
  ASSERT_EQ(fseek(reader, 0, SEEK_CUR), 0);
  ASSERT_NE(fgets(line, sizeof line, reader), nullptr);
  EXPECT_STREQ(line, "SECOND\n");
  fclose(writer);
  ASSERT_EQ(fseek(reader, second, SEEK_SET), 0);
  ASSERT_NE(fgets(line, sizeof line, reader), nullptr);
  EXPECT_STREQ(line, "SECOND\n");
  fclose(reader);
}

// The steps build on each other: the folder and its two files made here are examined, listed,
// renamed and removed in turn, and the last _rmdir needs the folder empty.
TEST_F(CrtFileTest, RuntimeFileFunctions) {
  EXPECT_EQ(_mkdir("C:\\d"), 0);
  EXPECT_EQ(_mkdir("C:\\d"), -1);
  EXPECT_EQ(errno, EEXIST);
  WriteHostFile(host("d/file.txt"), "12345");
  WriteHostFile(host("d/run.exe"), "");

  struct _stat st;
  ASSERT_EQ(_stat("c:\\D\\FILE.TXT", &st), 0);
  EXPECT_EQ(st.st_size, 5);
  EXPECT_EQ(st.st_mode, _S_IFREG | 0666);  // read and write, copied to group and other
  // Drives count from A as 0, so C is 2.
  EXPECT_EQ(st.st_dev, 2u);
  EXPECT_GT(st.st_mtime, 0);
  ASSERT_EQ(_stat("C:\\d\\run.exe", &st), 0);
  // The file is empty, so the execute bits cannot come from its contents; file.txt has none.
  EXPECT_EQ(st.st_mode & 0777, 0777);
  ASSERT_EQ(_stat("C:\\d", &st), 0);
  EXPECT_EQ(st.st_mode & _S_IFMT, _S_IFDIR);
  EXPECT_EQ(_stat("C:\\d\\", &st), -1);  // a trailing separator is refused
  EXPECT_EQ(_stat("C:\\none", &st), -1);
  EXPECT_EQ(errno, ENOENT);

  EXPECT_EQ(_access("C:\\d\\file.txt", 0), 0);
  // The mode adds up 4 for reading and 2 for writing; 0 asks only whether the file exists.
  EXPECT_EQ(_access("C:\\d\\file.txt", 6), 0);
  EXPECT_EQ(_access("C:\\d\\none", 0), -1);
  chmod(host("d/file.txt").c_str(), 0444);
  EXPECT_EQ(_access("C:\\d\\file.txt", 4), 0);
  EXPECT_EQ(_access("C:\\d\\file.txt", 2), -1);
  EXPECT_EQ(errno, EACCES);
  chmod(host("d/file.txt").c_str(), 0644);

  _finddata_t fd;
  intptr_t h = _findfirst("C:\\d\\*.*", &fd);
  ASSERT_NE(h, -1);
  // _findfirst already delivers an entry. It is taken without the "/" mark, which is why the
  // expected list has "." beside "../".
  std::string names = fd.name;
  while (_findnext(h, &fd) == 0) names += std::string(",") + fd.name + (fd.attrib & _A_SUBDIR ? "/" : "");
  EXPECT_EQ(_findclose(h), 0);
  EXPECT_EQ(names, ".,../,file.txt,run.exe");
  EXPECT_EQ(_findfirst("C:\\d\\*.none", &fd), -1);
  EXPECT_EQ(errno, ENOENT);

  // The current directory belongs to the whole process, so it is put back below, before C:\d is
  // removed and other tests run.
  std::string saved = w32::CurrentWindowsDirectory();
  EXPECT_EQ(_chdir("C:\\D"), 0);
  char buf[MAX_PATH];
  EXPECT_STREQ(_getcwd(buf, sizeof buf), "C:\\D");
  // "C:\D" needs five bytes with its NUL.
  EXPECT_EQ(_getcwd(buf, 3), nullptr);
  EXPECT_EQ(errno, ERANGE);
  // Worked out from the text alone: ".." leads from C:\D to the root, "." disappears, and neither
  // x nor y has to exist.
  EXPECT_STREQ(_fullpath(buf, "..\\x\\.\\y", sizeof buf), "C:\\x\\y");
  // With a null buffer the result is allocated, and the caller has to free it.
  char* owned = _fullpath(nullptr, "file.txt", 0);
  EXPECT_STREQ(owned, "C:\\D\\file.txt");
  free(owned);
  EXPECT_EQ(_chdir("C:\\none"), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(_chdir(saved.c_str()), 0);

  EXPECT_EQ(rename("C:\\d\\file.txt", "C:\\d\\run.exe"), -1);  // an existing target is refused
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(rename("C:\\d\\file.txt", "C:\\d\\moved.txt"), 0);
  EXPECT_EQ(remove("C:\\d\\moved.txt"), 0);
  EXPECT_EQ(remove("C:\\d\\moved.txt"), -1);
  EXPECT_EQ(errno, ENOENT);
  // run.exe is still inside, so the folder is refused until the next step has deleted it.
  EXPECT_EQ(_rmdir("C:\\d"), -1);
  EXPECT_EQ(errno, ENOTEMPTY);
  EXPECT_EQ(_unlink("C:\\d\\run.exe"), 0);
  EXPECT_EQ(_rmdir("C:\\d"), 0);
}

}  // namespace
