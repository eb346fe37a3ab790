// The C runtime pieces with Windows behaviour. The C headers come first on purpose, as in
// suite sources, so these tests show that the calls still reach our versions.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <windows.h>

// Standard headers that use rand and strtol themselves still compile after it.
#include <algorithm>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(CrtPrintf, SprintfReachesTheFormatter) {
  char buf[64];
  EXPECT_EQ(sprintf(buf, "%ld", (LONG)-1), 2);
  EXPECT_STREQ(buf, "-1");
  // A pointer prints as eight upper-case hex digits without "0x", an exponent has at least three
  // digits, and I64 marks a 64-bit argument.
  sprintf(buf, "%p|%e|%I64d", (void*)0x12FF7C, 1.0, (int64_t)-5);
  EXPECT_STREQ(buf, "0012FF7C|1.000000e+000|-5");
  char* p = buf;
  // %hu keeps the low 16 bits: 65537 - 65536 = 1.
  EXPECT_EQ(_stprintf(p, "%s-%hu", "x", 65537), 3);
  EXPECT_STREQ(buf, "x-1");
  EXPECT_EQ(sprintf(buf, "plain"), 5);
  EXPECT_STREQ(buf, "plain");
}

// Three letters and the NUL fill the array. The result counts the characters stored, 3, not the 6
// of the whole text.
TEST(CrtPrintf, SprintfIntoAnArrayStopsAtItsEnd) {
  struct {
    // Two char arrays lie side by side without padding, so an overrun by a single byte would
    // change the "keep" behind this one.
    char small[4];
    char after[4];
  } s = {{}, {'k', 'e', 'e', 'p'}};
  EXPECT_EQ(sprintf(s.small, "%s", "abcdef"), 3);
  EXPECT_STREQ(s.small, "abc");
  EXPECT_EQ(std::memcmp(s.after, "keep", 4), 0);
}

// The three cases set the size against the length. With room to spare the text gets its NUL; at
// equal size all of it is stored with no NUL and the length is returned; below that the part that
// fits is stored and the result is -1. The '#' fill shows which bytes were left untouched.
TEST(CrtPrintf, SnprintfTerminatesOnlyWhenItFits) {
  char buf[8];
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(_snprintf(buf, 8, "%d", 1234), 4);
  EXPECT_STREQ(buf, "1234");
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(_snprintf(buf, 4, "%d", 1234), 4);
  EXPECT_EQ(std::string(buf, 5), "1234#");
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(_snprintf(buf, 3, "%s", "abcdef"), -1);
  EXPECT_EQ(std::string(buf, 4), "abc#");
}

// Turns its arguments into the va_list that _vsnprintf takes and hands the result on unchanged, so
// that a -1 reaches the test.
int Vsn(char* buf, size_t n, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int r = _vsnprintf(buf, n, fmt, ap);
  va_end(ap);
  return r;
}

// Knows no size: buf has to hold the whole text and its NUL.
int Vs(char* buf, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int r = vsprintf(buf, fmt, ap);
  va_end(ap);
  return r;
}

TEST(CrtPrintf, VaListVariants) {
  char buf[32];
  // Two characters for "-7", one for "x", eight for "1.0e+001" and two spaces make 13.
  EXPECT_EQ(Vs(buf, "%ld %s %.1e", (LONG)-7, "x", 10.0), 13);
  EXPECT_STREQ(buf, "-7 x 1.0e+001");
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(Vsn(buf, 2, "%d", 123), -1);
  EXPECT_EQ(std::string(buf, 3), "12#");
}

// The limit of 1024 includes the NUL, so 1023 of the 1500 letters are written. The buffer is
// larger than the uncut text, so a missing limit would show as a wrong count, not as an overrun.
TEST(CrtPrintf, WsprintfStopsAt1024) {
  std::vector<char> big(2000, '#');
  std::string text(1500, 'x');
  EXPECT_EQ(wsprintf(big.data(), "%s", text.c_str()), 1023);
  EXPECT_EQ(std::strlen(big.data()), 1023u);
  char buf[16];
  EXPECT_EQ(wsprintfA(buf, "%lu:%s", (DWORD)7, "ok"), 4);
  EXPECT_STREQ(buf, "7:ok");
}

TEST(CrtPrintf, FprintfWritesTheFormattedText) {
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  // 2 to the power 40 has 13 digits; with "|w|" and the six characters of "1e+020" that makes 22.
  // %S takes a wide string in this narrow function.
  EXPECT_EQ(fprintf(f, "%I64u|%S|%g", (uint64_t)1 << 40, L"w", 1e20), 22);
  std::rewind(f);
  char buf[64] = {};
  ASSERT_NE(std::fgets(buf, sizeof buf, f), nullptr);
  EXPECT_STREQ(buf, "1099511627776|w|1e+020");
  std::fclose(f);
}

// The generator is the well-known state * 214013 + 2531011, of which bits 16 to 30 are returned.
// From state 1 that is 2745024 >> 16 = 41; from 42 it is 11519557 >> 16 = 175.
TEST(CrtRand, VisualCppSequencePerThread) {
  EXPECT_EQ(RAND_MAX, 32767);
  std::vector<int> fresh;
  // A new thread starts as if seeded with 1, whatever earlier tests did to the state of this one.
  std::thread([&] {
    for (int k = 0; k < 5; ++k) fresh.push_back(rand());
  }).join();
  EXPECT_EQ(fresh, (std::vector<int>{41, 18467, 6334, 26500, 19169}));

  srand(42);
  std::vector<int> seeded;
  int other = 0;
  for (int k = 0; k < 2; ++k) seeded.push_back(rand());
  // Drawn between the second and third seeded number: with a shared state this call would take
  // 17869 and the sequence below would miss it.
  std::thread([&] { other = rand(); }).join();  // another thread keeps its own state
  for (int k = 0; k < 3; ++k) seeded.push_back(rand());
  EXPECT_EQ(seeded, (std::vector<int>{175, 400, 17869, 30056, 16083}));
  EXPECT_EQ(other, 41);

  std::srand(1);  // the std:: spelling reaches the same generator
  EXPECT_EQ(std::rand(), 41);
}

// The four parts joined give the path again: the drive keeps its colon, the directory its last
// separator, the extension its dot. Only the last dot after the last separator starts an
// extension, so "\dir.x\name" has none. A server and share count as directory.
TEST(CrtPath, SplitPath) {
  struct {
    const char* path;
    const char *drive, *dir, *fname, *ext;
  } cases[] = {
      {"C:\\dir\\sub\\file.txt", "C:", "\\dir\\sub\\", "file", ".txt"},
      {"c:/a/b.c", "c:", "/a/", "b", ".c"},
      {"file", "", "", "file", ""},
      {"\\dir.x\\name", "", "\\dir.x\\", "name", ""},
      {"a.b.c", "", "", "a.b", ".c"},
      {"C:", "C:", "", "", ""},
      {"\\\\server\\share\\f.x", "", "\\\\server\\share\\", "f", ".x"},
      {"", "", "", "", ""},
  };
  for (auto& c : cases) {
    char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
    _splitpath(c.path, drive, dir, fname, ext);
    EXPECT_STREQ(drive, c.drive) << c.path;
    EXPECT_STREQ(dir, c.dir) << c.path;
    EXPECT_STREQ(fname, c.fname) << c.path;
    EXPECT_STREQ(ext, c.ext) << c.path;
  }
  char ext[_MAX_EXT];
  // A part the caller does not want may be null.
  _splitpath("C:\\x\\y.dat", nullptr, nullptr, nullptr, ext);
  EXPECT_STREQ(ext, ".dat");
}

// Adds what is missing between the parts: a colon after "C", a backslash after "\dir", a dot
// before "txt". A part that already has its separator gets no second one, and a null or empty part
// adds nothing. "c:dir/f.x" shows that no root is put in after the drive.
TEST(CrtPath, MakePath) {
  struct {
    const char *drive, *dir, *fname, *ext, *expected;
  } cases[] = {
      {"C", "\\dir", "file", "txt", "C:\\dir\\file.txt"},
      {"c:", "dir/", "f", ".x", "c:dir/f.x"},
      {nullptr, nullptr, "f", nullptr, "f"},
      {"", "", "", "", ""},
      {"D:", "\\", "name", "", "D:\\name"},
  };
  for (auto& c : cases) {
    char path[_MAX_PATH];
    _makepath(path, c.drive, c.dir, c.fname, c.ext);
    EXPECT_STREQ(path, c.expected);
  }
}

TEST(CrtTime, AsctimeAndCtimeText) {
  struct tm t = {};
  // Years count from 1900 and months from 0. The day is padded with a zero, "02", where standard C
  // pads with a space.
  t.tm_year = 80, t.tm_mon = 0, t.tm_mday = 2, t.tm_hour = 2, t.tm_min = 3, t.tm_sec = 55, t.tm_wday = 3;
  EXPECT_STREQ(asctime(&t), "Wed Jan 02 02:03:55 1980\n");
  time_t now = 315626635;
  struct tm local;
  // The local time depends on the zone of the machine, so the expected text is built from the same
  // fields instead of being fixed.
  ASSERT_NE(localtime_r(&now, &local), nullptr);
  std::string expected = asctime(&local);
  EXPECT_STREQ(ctime(&now), expected.c_str());
  time_t before = -1;
  // A time before 1970 has no text; the result is null, which callers have to expect.
  EXPECT_EQ(ctime(&before), nullptr);
}

TEST(CrtString, CaseFunctionsAreAsciiOnly) {
  char s[] = "abc\xE9z_Q";
  EXPECT_STREQ(_strupr(s), "ABC\xE9Z_Q");
  // The conversion works in place, so this starts from the upper-case text left by the line above.
  EXPECT_STREQ(strlwr(s), "abc\xE9z_q");
  char t[] = "MiXeD";
  EXPECT_STREQ(strupr(t), "MIXED");
  EXPECT_STREQ(_strlwr(t), "mixed");
  EXPECT_EQ(_stricmp("Hello", "hELLO"), 0);
  EXPECT_LT(_stricmp("a", "B"), 0);
  EXPECT_GT(stricmp("abc", "AB"), 0);
  // Comparison is of lower-case letters, so '_' sorts before letters.
  EXPECT_LT(_stricmp("_", "A"), 0);
  // These bytes are the two cases of one letter in 1252, but only A to Z is folded.
  EXPECT_NE(_stricmp("\xC9", "\xE9"), 0);
  EXPECT_EQ(_strnicmp("abcX", "ABCy", 3), 0);
  EXPECT_NE(strnicmp("abcX", "ABCy", 4), 0);
  EXPECT_EQ(_strcmpi("Path", "PATH"), 0);
}

// Only base 10 writes a minus sign. Other bases print the bits of the type at its own width: -1 in
// base 16 is eight digits for an int and sixteen for 64 bits, and -10 in base 8 is 4294967286.
TEST(CrtNumbers, ToText) {
  char b[72];
  EXPECT_STREQ(_itoa(-255, b, 10), "-255");
  EXPECT_STREQ(_itoa(-1, b, 16), "ffffffff");
  EXPECT_STREQ(itoa(255, b, 2), "11111111");
  EXPECT_STREQ(_itoa(35, b, 36), "z");
  EXPECT_STREQ(_ltoa((LONG)INT_MIN, b, 10), "-2147483648");
  EXPECT_STREQ(ltoa((LONG)-10, b, 8), "37777777766");
  EXPECT_STREQ(_ultoa(0xFFFFFFFFu, b, 10), "4294967295");
  EXPECT_STREQ(_i64toa(INT64_MIN, b, 10), "-9223372036854775808");
  EXPECT_STREQ(_i64toa(-1, b, 16), "ffffffffffffffff");
}

TEST(CrtNumbers, AtoiFamilyWrapsAt32Bits) {
  EXPECT_EQ(atoi("  -42xyz"), -42);
  EXPECT_EQ(atoi("+7"), 7);
  EXPECT_EQ(atoi("x1"), 0);
  EXPECT_EQ(atoi(""), 0);
  // Only the low 32 bits count: 3000000000 - 4294967296 = -1294967296. Unlike strtol below,
  // nothing is clamped.
  EXPECT_EQ(atoi("3000000000"), -1294967296);
  EXPECT_EQ(atol("4294967297"), 1);
  // sizeof does not run the call; it checks the type, which would be wider where long has 64 bits.
  static_assert(sizeof(atol("")) == 4, "atol returns a 32-bit LONG");
  EXPECT_EQ(_atoi64(" 9223372036854775807"), INT64_MAX);
  EXPECT_EQ(_atoi64("-12345678901"), -12345678901LL);
}

// A value out of range gives the nearest limit and ERANGE, yet its digits are all consumed. For
// strtoul a minus sign is no error: "-1" wraps to 0xFFFFFFFF.
TEST(CrtNumbers, StrtolIs32BitAndClamps) {
  static_assert(sizeof(strtol("", nullptr, 0)) == 4 && sizeof(strtoul("", nullptr, 0)) == 4);
  struct {
    const char* text;
    int base;
    bool is_unsigned;
    // 64 bits wide, so that an unsigned 0xFFFFFFFF and a signed -1 stay different.
    int64_t value;
    // Counted from the start of the text, blanks and sign included. Without a digit it is 0, even
    // after the blanks and sign of "  -".
    int consumed;
    bool range;
  } cases[] = {
      {"2147483647", 10, false, INT32_MAX, 10, false},
      {"2147483648", 10, false, INT32_MAX, 10, true},
      {"-2147483648", 10, false, INT32_MIN, 11, false},
      {"-2147483649", 10, false, INT32_MIN, 11, true},
      {"99999999999999999999", 10, false, INT32_MAX, 20, true},
      {"0x1F", 16, false, 31, 4, false},
      {"0x1Fg", 0, false, 31, 4, false},
      {"017", 0, false, 15, 3, false},
      {" +12abc", 10, false, 12, 4, false},
      {"xyz", 10, false, 0, 0, false},
      {"  -", 10, false, 0, 0, false},
      {"z", 36, false, 35, 1, false},
      {"4294967295", 10, true, 0xFFFFFFFF, 10, false},
      {"4294967296", 10, true, 0xFFFFFFFF, 10, true},
      {"-1", 10, true, 0xFFFFFFFF, 2, false},
  };
  for (auto& c : cases) {
    char* end = nullptr;
    // A successful call leaves errno as it was, so a stale ERANGE would spoil the next row.
    errno = 0;
    int64_t got = c.is_unsigned ? (int64_t)strtoul(c.text, &end, c.base) : (int64_t)strtol(c.text, &end, c.base);
    EXPECT_EQ(got, c.value) << c.text;
    EXPECT_EQ(end - c.text, c.consumed) << c.text;
    EXPECT_EQ(errno == ERANGE, c.range) << c.text;
  }
}

}  // namespace
