// sscanf with the size rules of the Visual C++ 6 runtime. <cstdio> comes first, as in
// suite sources.
#include <cstdio>

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(Scan, IntegerSizes) {
  short s = 0;
  EXPECT_EQ(sscanf("-5", "%hd", &s), 1);
  EXPECT_EQ(s, -5);
  // %hd stores two bytes, also into a wider destination.
  int wide = 0x12340000;
  // Only the low half changes, so the 0x1234 above it survives.
  EXPECT_EQ(sscanf("5", "%hd", &wide), 1);
  EXPECT_EQ(wide, 0x12340005);
  LONG l = 0;
  EXPECT_EQ(sscanf("-2147483648", "%ld", &l), 1);
  EXPECT_EQ(l, INT32_MIN);
  // 4294967297 is 2^32 + 1. The value wraps to its low 32 bits and is not clamped to the largest
  // int.
  int wrapped = 0;
  EXPECT_EQ(sscanf("4294967297", "%d", &wrapped), 1);
  EXPECT_EQ(wrapped, 1);
  int64_t big = 0;
  EXPECT_EQ(sscanf("-1234567890123", "%I64d", &big), 1);
  EXPECT_EQ(big, -1234567890123LL);
  // A 64-bit destination under %d gets its low 32 bits only, as there.
  int64_t low = 0;
  // The upper half keeps the zero it was initialised with, so the result is 4294967295 and not -1.
  EXPECT_EQ(sscanf("-1", "%d", &low), 1);
  EXPECT_EQ(low, 0xFFFFFFFFLL);
}

TEST(Scan, IntegerBases) {
  struct {
    const char* input;
    const char* fmt;
    DWORD value;
  } cases[] = {
      {"ff", "%x", 255},  {"0x1A", "%x", 26},  {"1aZ", "%X", 26},       {"0x10", "%i", 16},
      {"010", "%i", 8},   {"-12", "%i", (DWORD)-12}, {"17", "%o", 15}, {"-1", "%u", 0xFFFFFFFF},
      {"  +9", "%d", 9},  {"12345", "%3d", 123},
  };
  // %i takes its base from the prefix: "0x10" gives 16 and "010" gives 8. Negative results are
  // compared as their 32-bit patterns.
  for (auto& c : cases) {
    DWORD v = 0;
    EXPECT_EQ(sscanf(c.input, c.fmt, &v), 1) << c.input;
    EXPECT_EQ(v, c.value) << c.input << " " << c.fmt;
  }
  int a = 0, b = 0;
  EXPECT_EQ(sscanf("12345", "%2d%3d", &a, &b), 2);
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 345);
  void* p = nullptr;
  EXPECT_EQ(sscanf("0012FF7C", "%p", &p), 1);
  EXPECT_EQ(p, (void*)0x12FF7C);
}

TEST(Scan, StringsCharactersAndSets) {
  char w1[8], w2[8];
  EXPECT_EQ(sscanf("hello world", "%s %s", w1, w2), 2);
  EXPECT_STREQ(w1, "hello");
  EXPECT_STREQ(w2, "world");

  struct {
    char small[4];
    char after[4];
  } s = {{}, {'k', 'e', 'e', 'p'}};
  // The array's size limits %s to three characters and a terminator. The neighbouring member would
  // show an overrun.
  EXPECT_EQ(sscanf("abcdef 7", "%s", s.small), 1);
  EXPECT_STREQ(s.small, "abc");
  EXPECT_EQ(std::memcmp(s.after, "keep", 4), 0);

  char c = 0;
  // Unlike %s and %d, %c does not skip white space.
  EXPECT_EQ(sscanf(" x", "%c", &c), 1);
  EXPECT_EQ(c, ' ');
  // %3c adds no terminator; the one from the initial "###" ends the string.
  char three[4] = "###";
  EXPECT_EQ(sscanf("abcdef", "%3c", three), 1);
  EXPECT_STREQ(three, "abc");

  char name[16];
  int n = 0;
  EXPECT_EQ(sscanf("name,5", "%[^,],%d", name, &n), 2);
  EXPECT_STREQ(name, "name");
  EXPECT_EQ(n, 5);
  EXPECT_EQ(sscanf("abc123", "%[a-z]", name), 1);
  EXPECT_STREQ(name, "abc");
  // A ] placed first belongs to the set and does not close it.
  EXPECT_EQ(sscanf("]]x", "%[]]", name), 1);
  EXPECT_STREQ(name, "]]");
  EXPECT_EQ(sscanf("123", "%[a-z]", name), 0);

  wchar_t ws[8];
  wchar_t wc = 0;
  // %S and %lc widen narrow input: byte 0x80 becomes the euro sign, as in Windows code page 1252.
  EXPECT_EQ(sscanf("\xE9t\xE9 \x80", "%S %lc", ws, &wc), 2);
  EXPECT_STREQ(ws, L"\u00e9t\u00e9");
  EXPECT_EQ(wc, L'\u20ac');
}

TEST(Scan, FloatsCountsAndSuppression) {
  float f = 0;
  double d = 0;
  EXPECT_EQ(sscanf("3.5 -1.25e2", "%f %lf", &f, &d), 2);
  EXPECT_EQ(f, 3.5f);
  EXPECT_EQ(d, -125.0);
  // The destination is a double, and 1e300 would not fit a float.
  EXPECT_EQ(sscanf("1e300", "%e", &d), 1);
  EXPECT_EQ(d, 1e300);
  EXPECT_EQ(sscanf("2.5x", "%lf", &d), 1);
  EXPECT_EQ(d, 2.5);

  int a = 0, consumed = 0;
  // %n stores the characters read so far but does not count as a conversion.
  EXPECT_EQ(sscanf("12 34", "%d%n", &a, &consumed), 1);
  EXPECT_EQ(consumed, 2);
  EXPECT_EQ(sscanf("1 2", "%*d %d", &a), 1);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(sscanf("50%", "%d%%", &a), 1);
}

TEST(Scan, ReturnValues) {
  int a = 0, b = 0;
  EXPECT_EQ(sscanf("", "%d", &a), EOF);
  EXPECT_EQ(sscanf("   ", "%d", &a), EOF);
  EXPECT_EQ(sscanf("abc", "%d", &a), 0);
  EXPECT_EQ(sscanf("1 x", "%d %d", &a, &b), 1);
  EXPECT_EQ(sscanf("1", "%d %d", &a, &b), 1);
  // Input that ends before the first conversion gives EOF, even after matching literal text. A
  // mismatch gives 0.
  EXPECT_EQ(sscanf("key=", "key=%d", &a), EOF);
  EXPECT_EQ(sscanf("k=1", "x=%d", &a), 0);
  // More conversions than destinations: the scan stops, nothing is written.
  EXPECT_EQ(sscanf("1 2", "%d %d", &a), 1);
}

}  // namespace
