// Code page 1252, UTF-8 and the Win32 conversions between them.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Rows are checked in both directions, so a pair must be a true inverse. The bytes that 1252
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control character of the same number
// instead of failing; without that, the round trip over the whole byte range below could not hold.
TEST(Codepage, Cp1252Table) {
  struct {
    unsigned char byte;
    char32_t cp;
  } cases[] = {
      {0x41, 0x41},     {0x7F, 0x7F},     {0x80, 0x20AC}, {0x81, 0x81},   {0x82, 0x201A},
      {0x8A, 0x160},    {0x8D, 0x8D},     {0x8F, 0x8F},   {0x90, 0x90},   {0x91, 0x2018},
      {0x96, 0x2013},   {0x99, 0x2122},   {0x9D, 0x9D},   {0x9F, 0x178},  {0xA0, 0xA0},
      {0xE9, 0xE9},     {0xFF, 0xFF},
  };
  for (auto& c : cases) {
    EXPECT_EQ(w32::Cp1252ToUnicode(c.byte), c.cp) << int(c.byte);
    EXPECT_EQ(w32::UnicodeToCp1252(c.cp), c.byte) << int(c.byte);
  }
  // A code point with no byte gives -1, which cannot be mistaken for a byte: U+00FF has the valid
  // answer 0xFF.
  EXPECT_EQ(w32::UnicodeToCp1252(0x4E2D), -1);
  EXPECT_EQ(w32::UnicodeToCp1252(0x83), -1);  // 0x83 is U+0192 in 1252
  EXPECT_EQ(GetACP(), 1252u);
}

TEST(Codepage, Utf8RoundTripsEveryByte) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(w32::Utf8ToCp1252(w32::Cp1252ToUtf8(all)), all);
  // Three bytes grow to six: the euro sign takes three in UTF-8, the space one and the e with
  // acute two.
  EXPECT_EQ(w32::Cp1252ToUtf8("\x80 \xE9"), "\xE2\x82\xAC \xC3\xA9");
}

TEST(Codepage, Utf8ToCp1252Unmappable) {
  struct {
    const char* utf8;
    const char* cp1252;
  } cases[] = {
      {"\xE2\x82\xAC", "\x80"},
      {"a\xE4\xB8\xAD" "b", "a?b"},       // no such character in 1252
      {"\xF0\x9F\x98\x80", "?"},          // beyond the BMP
      {"\xC3", "?"},                      // truncated sequence
      {"\xC0\xAF", "??"},                 // overlong
      {"\xED\xA0\x80", "???"},            // surrogate
      {"\xFF" "x", "?x"},
  };
  for (auto& c : cases) EXPECT_EQ(w32::Utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
}

TEST(Codepage, MultiByteToWideChar) {
  // Length -1 converts and counts the terminator too: 'a', the euro sign and NUL make 3. Size 0
  // only asks for the count.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "a\x80", -1, nullptr, 0), 3);
  WCHAR w[8] = {};
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "a\x80", -1, w, 8), 3);
  EXPECT_EQ(std::wstring(w), L"a\u20ac");
  // An explicit length converts just that many bytes and counts no terminator.
  EXPECT_EQ(MultiByteToWideChar(1252, 0, "xyz", 2, w, 8), 2);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xC3\xA9", 2, w, 8), 1);
  EXPECT_EQ(w[0], L'\u00e9');

  SetLastError(0);
  // Six letters and the NUL need 7 units, so a buffer of 3 makes the call return 0, not a
  // shortened count.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abcdef", -1, w, 3), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  // The flag decides what a truncated sequence does: with it the call fails, without it the lone
  // C3 becomes one U+FFFD.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xC3", 1, w, 8), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_UNICODE_TRANSLATION);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xC3", 1, w, 8), 1);
  EXPECT_EQ(w[0], L'\ufffd');
  EXPECT_EQ(MultiByteToWideChar(932, 0, "a", 1, w, 8), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST(Codepage, WideCharToMultiByte) {
  const WCHAR* text = L"\u20ac\u4e2dx";
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr), 4);
  char buf[8] = {};
  BOOL used = FALSE;
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, buf, 8, nullptr, &used), 4);
  EXPECT_STREQ(buf, "\x80?x");
  EXPECT_TRUE(used);
  // The caller's default character replaces '?'. With a count of 3 no terminator is part of the
  // result, so the comparison below takes exactly three bytes.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, 3, buf, 8, "*", &used), 3);
  EXPECT_EQ(std::string(buf, 3), "\x80*x");
  // The flag is still TRUE from the call before, so FALSE here shows that it is written even when
  // nothing was replaced.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"ok", 2, buf, 8, nullptr, &used), 2);
  EXPECT_FALSE(used);

  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"\u20ac", -1, buf, 8, nullptr, nullptr), 4);
  EXPECT_STREQ(buf, "\xE2\x82\xAC");

  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"\u20ac", -1, buf, 2, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  // CP_UTF8 does not accept a pointer for the used-default flag, even where the text would convert
  // without trouble.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"a", -1, buf, 8, nullptr, &used), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
}

}  // namespace
