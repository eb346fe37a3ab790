// Tolerance files: every entry form, missing and long keys, bad numbers.
#include <gtest/gtest.h>

#include <string>

#include "chk/tstfile.h"
#include "testing/home.h"
#include "win32/crt_file.h"
#include "win32/path.h"

namespace {

class TstFileTest : public krt::testing::HomeTest {
 protected:
  // Opens a file of these bytes as a procedure does: by name, mode "r" (text mode).
  FILE* Open(const std::string& bytes) {
    std::string host = home() + "/t.tst";
    krt::testing::WriteHostFile(host, bytes);
    file_ = fopen(w32::HostToWindows(host).c_str(), "r");
    EXPECT_NE(file_, nullptr);
    return file_;
  }
  // Closes a file that the test left open. A test that closes it itself has to set file_ to null,
  // because closing a stream twice is undefined.
  void TearDown() override {
    if (file_) fclose(file_);
  }
  FILE* file_ = nullptr;
};

TEST_F(TstFileTest, EntriesAndKeys) {
  // Shares its first 79 characters with key79, so a reader that cut long keys short would wrongly
  // find the value under key79.
  std::string longKey(80, 'K');  // one character more than a key holds
  std::string key79(79, 'K');
  struct Case {
    const char* what;
    // The results fit a reader that takes three parts separated by blanks: key, separator, number.
    // In "Leak:25", the key is the whole word, Tolerance is taken as the separator and the number
    // fails at "=". Reading goes on there with "=" as key and 150 as separator, fails again at
    // ADCDegression, and then reads that entry correctly.
    std::string text;
    std::string key;
    // A result of 0 stands for a missing key, a bad number and one too large for an int, so it
    // cannot be told from an entry that holds 0. The smallest int is written as a difference
    // because 2147483648 itself does not fit an int.
    int value;
  } cases[] = {
      {"equals sign", "Leak = 25\nTolerance = 150\nADCDegression = 20\n", "Tolerance", 150},
      {"colon, tabs, CR LF line ends", "Leak\t:\t25\r\nTolerance : 150\r\n", "Tolerance", 150},
      {"one line of several entries", "Leak = 25 Tolerance = 150", "Tolerance", 150},
      {"negative number", "Offset = -3\n", "Offset", -3},
      {"last entry without line end", "Leak = 25\nTolerance = 150", "Tolerance", 150},
      {"first of two occurrences", "Leak = 1\nLeak = 2\n", "Leak", 1},
      {"keys compare exactly", "leak = 25\nLeakage = 7\n", "Leak", 0},
      {"missing key", "Leak = 25\n", "Tolerance", 0},
      {"empty file", "", "Leak", 0},
      {"blanks only", " \n\t\n", "Leak", 0},
      {"a separator without blanks joins key and number", "Leak:25\nTolerance = 150\n", "Leak", 0},
      {"... and the next key is lost too", "Leak:25\nTolerance = 150\n", "Tolerance", 0},
      {"... while a later one is found", "Leak:25\nTolerance = 150\nADCDegression = 20\n", "ADCDegression", 20},
      {"a key of 79 characters", key79 + " = 5\n", key79, 5},
      {"a longer key is skipped whole", longKey + " = 5\nLeak = 25\n", "Leak", 25},
      {"... and never matches its first 79 characters", longKey + " = 5\n", key79, 0},
      {"... nor itself", longKey + " = 5\n", longKey, 0},
      {"a number that does not parse gives nothing", "Leak = high\n", "Leak", 0},
      {"... and reading goes on where it stopped", "Leak = x 9\nTolerance = 150\n", "Tolerance", 150},
      {"a number too large for an int gives nothing", "Leak = 99999999999\nTolerance = 1\n", "Leak", 0},
      {"the digits before other characters count", "Leak = 12mA\n", "Leak", 12},
      {"the smallest int", "Low = -2147483648\n", "Low", -2147483647 - 1},
      {"a key with nothing after it", "Leak", "Leak", 0},
      {"Ctrl-Z ends a text-mode file", "Leak = 1\n\x1aTolerance = 150\n", "Tolerance", 0},
  };
  for (const auto& c : cases) {
    FILE* f = Open(c.text);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(chk::ReadTstValue(f, c.key.c_str()), c.value) << c.what;
    fclose(f);
    file_ = nullptr;
  }
}

// Each lookup starts from the top, in any order, also after the end was reached.
TEST_F(TstFileTest, EachReadRewinds) {
  FILE* f = Open("Leak = 25\nTolerance = 150\nADCDegression = 20\n");
  ASSERT_NE(f, nullptr);
  // Asks for the last key first, then runs to the end for a missing one. The two keys after that
  // are found only if each call goes back to the top.
  EXPECT_EQ(chk::ReadTstValue(f, "ADCDegression"), 20);
  EXPECT_EQ(chk::ReadTstValue(f, "Missing"), 0);
  EXPECT_EQ(chk::ReadTstValue(f, "Leak"), 25);
  EXPECT_EQ(chk::ReadTstValue(f, "Tolerance"), 150);
  EXPECT_EQ(chk::ReadTstValue(nullptr, "Leak"), 0);
  EXPECT_EQ(chk::ReadTstValue(f, nullptr), 0);
}

TEST_F(TstFileTest, AFailingReadLeavesTheErrorFlagSet) {
  // This file opens, but reading it fails. The value is the same 0 as for a missing key, so only
  // ferror tells the two apart.
  file_ = fopen(krt::testing::kUnreadableFile, "r");
  ASSERT_NE(file_, nullptr);
  EXPECT_EQ(chk::ReadTstValue(file_, "Leak"), 0);
  EXPECT_TRUE(ferror(file_));
}

}  // namespace
