/*
 * Checks reading and writing of INI files through the private profile calls. SetUp writes the same
 * fixture file anew for each test, so changes made by one test do not reach another. Reads go
 * through the Windows name kIni, while the results of writes are compared byte for byte in the
 * host file behind it. This shows that an edit leaves comments, blanks, order and spelling of the
 * other lines alone.
 */
#include "win32/profile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "testing/home.h"
#include "win32/error.h"
#include "win32/path.h"

namespace {

using krt::testing::HomeTest;
using krt::testing::ReadHostFile;
using krt::testing::WriteHostFile;
using namespace std::string_literals;

const char kIni[] = "C:\\krt\\settings.ini";

// Several lines are irregular on purpose for the tests below: a key given twice, a section name
// with a trailing blank, and a section repeated in other letter case. Changing a line here also
// changes the expected text in the write test.
const std::string kFixture =
    "; settings\r\n"
    "[General]\r\n"
    "  Name = Board One  \r\n"
    "Quoted=\" padded \"\r\n"
    "Single='x'\r\n"
    "Empty=\r\n"
    "NoEquals\r\n"
    "Number=42\r\n"
    "Negative= -7\r\n"
    "Trailing=12abc\r\n"
    "Word=abc\r\n"
    "name=second\r\n"
    "\r\n"
    "[ports ]\r\n"
    "COM1=9600\r\n"
    "[general]\r\n"
    "Late=hidden\r\n";

class Profile : public HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    // C: maps to a folder below home(), so the path is worked out after the base class has set up.
    host_ = w32::WindowsToHost(kIni);
    WriteHostFile(host_, kFixture);
  }
  // Reads one value into a 64-byte buffer and checks that the returned count leaves out the
  // terminator. It suits single values only, since a list has NULs inside and strlen would stop at
  // the first.
  std::string Get(const char* app, const char* key, const char* def = "dflt") {
    char buf[64];
    DWORD n = GetPrivateProfileStringA(app, key, def, buf, sizeof buf, kIni);
    EXPECT_EQ(n, strlen(buf));
    return buf;
  }
  std::string host_;
};

TEST_F(Profile, ReadsValuesAsWindowsDoes) {
  struct Case {
    const char* app;
    const char* key;
    const char* def;
    const char* expected;
  } cases[] = {
      {"general", "NAME", "d", "Board One"},  // case-insensitive, trimmed; the first of two wins
      {"General", "Quoted", "d", " padded "},  // quotes removed
      {"General", "Single", "d", "x"},
      {"General", "Empty", "d", ""},
      {"General", "NoEquals", "d", "d"},  // a line without '=' has no value
      {"General", "Late", "d", "d"},      // a repeated section is not read
      {"Ports", "com1", "d", "9600"},
      {"General", "Missing", "fallback  ", "fallback"},  // the default loses trailing blanks
      {"General", "Missing", nullptr, ""},
      {"Nowhere", "x", "d", "d"},
  };
  for (const auto& c : cases) EXPECT_EQ(Get(c.app, c.key, c.def), c.expected) << c.app << "/" << c.key;

  // Five bytes hold four characters and the terminator, so "Board One" is cut to "Boar" and 4 is
  // returned.
  char small[5];
  EXPECT_EQ(GetPrivateProfileStringA("General", "Name", "", small, sizeof small, kIni), 4u);
  EXPECT_STREQ(small, "Boar");
  EXPECT_EQ(GetPrivateProfileStringA("General", "Name", "", small, 0, kIni), 0u);
  char buf[16];
  // A missing file acts like a missing key: the default is returned.
  EXPECT_EQ(GetPrivateProfileStringA("a", "b", "d", buf, sizeof buf, "C:\\krt\\missing.ini"), 1u);
  EXPECT_STREQ(buf, "d");
}

TEST_F(Profile, ListsSectionsAndKeysDoubleNulTerminated) {
  char buf[64];
  DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", buf, sizeof buf, kIni);
  // The count includes the NUL after each name but not the final one: 8 for General and 6 for
  // ports make 14, so n + 1 takes in both closing NULs. The s suffix keeps the NULs inside the
  // expected text. The repeated [general] is not listed.
  EXPECT_EQ(std::string(buf, n + 1), "General\0ports\0\0"s);
  n = GetPrivateProfileStringA("PORTS", nullptr, "", buf, sizeof buf, kIni);
  EXPECT_EQ(std::string(buf, n + 1), "COM1\0\0"s);
  // Too small: the last name is cut and two NULs end the buffer.
  char small[12];
  n = GetPrivateProfileStringA(nullptr, nullptr, "", small, sizeof small, kIni);
  // Two of the 12 bytes are kept for the closing NULs, which leaves 10: "General" with its NUL
  // takes 8 and "po" the other 2.
  EXPECT_EQ(n, 10u);
  EXPECT_EQ(std::string(small, sizeof small), "General\0po\0\0"s);
}

TEST_F(Profile, ReadsIntegers) {
  struct Case {
    const char* key;
    INT def;
    UINT expected;
  } cases[] = {
      {"Number", 5, 42u}, {"Negative", 5, static_cast<UINT>(-7)}, {"Trailing", 5, 12u},
      {"Word", 5, 0u},    {"Empty", 5, 5u},                       {"Missing", -1, static_cast<UINT>(-1)},
  };
  // Digits are read up to the first other character, so "12abc" gives 12 and "abc" gives 0. The
  // default is used for a missing key and also for an empty value. Negative numbers come back in
  // the unsigned result, so -7 is compared after a cast.
  for (const auto& c : cases) EXPECT_EQ(GetPrivateProfileIntA("General", c.key, c.def, kIni), c.expected) << c.key;
}

TEST_F(Profile, WritesChangeOnlyTheLinesConcerned) {
  // These calls work on the same file one after another, and the text below is the result of all
  // six.
  ASSERT_TRUE(WritePrivateProfileStringA("GENERAL", "number", "43", kIni));  // in place, spelling kept
  ASSERT_TRUE(WritePrivateProfileStringA("General", "Added", "yes", kIni));  // after the last entry
  ASSERT_TRUE(WritePrivateProfileStringA("General", "Word", nullptr, kIni)); // deleted
  ASSERT_TRUE(WritePrivateProfileStringA("ports", nullptr, nullptr, kIni));  // whole section
  ASSERT_TRUE(WritePrivateProfileStringA("New", "k", "v", kIni));            // new section at the end
  // Deleting a key that is not there succeeds and changes nothing.
  ASSERT_TRUE(WritePrivateProfileStringA("General", "Absent", nullptr, kIni));
  // "Added" goes before the blank line that ends the first [General], not into the repeated
  // section. Removing [ports ] takes its entry along but leaves that blank line, and [New] gets a
  // blank line in front.
  EXPECT_EQ(ReadHostFile(host_),
            "; settings\r\n"
            "[General]\r\n"
            "  Name = Board One  \r\n"
            "Quoted=\" padded \"\r\n"
            "Single='x'\r\n"
            "Empty=\r\n"
            "NoEquals\r\n"
            "Number=43\r\n"
            "Negative= -7\r\n"
            "Trailing=12abc\r\n"
            "name=second\r\n"
            "Added=yes\r\n"
            "\r\n"
            "[general]\r\n"
            "Late=hidden\r\n"
            "\r\n"
            "[New]\r\n"
            "k=v\r\n");
  EXPECT_EQ(GetPrivateProfileIntA("general", "NUMBER", 0, kIni), 43u);

  // A name without a folder lives in the Windows directory; a missing folder fails.
  ASSERT_TRUE(WritePrivateProfileStringA("S", "k", "v", "krt32.ini"));
  // In a file that did not exist before, the section starts on the first line, with no blank line
  // ahead of it.
  EXPECT_EQ(ReadHostFile(w32::WindowsToHost("C:\\WINDOWS\\krt32.ini")), "[S]\r\nk=v\r\n");
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", "C:\\no\\such\\folder.ini"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
}

}  // namespace
