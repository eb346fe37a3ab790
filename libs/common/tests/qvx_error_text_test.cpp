/*
 * Checks the texts qvx_error_text writes for an error class and code. A table compares chosen
 * pairs through Text, which returns the filled buffer as a string. A second test calls the
 * function directly for every pair of byte values and watches the byte behind the buffer.
 */
#include "qvx_error_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string Text(int errClass, int code) {
  char buffer[kQvxErrorTextSize];
  // Filled with 'x' so that the terminator must come from the function, not from a buffer that
  // happened to be zero.
  std::memset(buffer, 'x', sizeof buffer);
  qvx_error_text(buffer, static_cast<BYTE>(errClass), static_cast<BYTE>(code));
  return buffer;
}

struct Case {
  int errClass;
  int code;
  const char* text;
};

// The class decides how a code is read: code 1 is a TBF error in class 0 but unknown in class 12.
// The wording for unknown codes differs between classes too, as "errorcode" in class 1 and "Error
// Code" in class 11, and is compared exactly.
const Case kCases[] = {
    {0, 0, "No error"},
    {0, 1, "TBF error: TBF did not become low while trying to send"},
    {0, 10, "The error code is unknown"},
    {0, 22, "Serial communication error"},
    {0, 23, "The error code is unknown"},
    {1, 7, "The errorcode is unknown"},
    {1, 69, "Boot error: error when resetting the instruction pointer"},
    {2, 128, "Attention: The year 2080 will be returned as 80"},
    {2, 255, "The error code is unknown"},
    {3, 0, "Error class is unknown"},
    {3, 1, "Error class is unknown"},
    {4, 18, "No DLP reset in service routine"},
    {4, 4, "The error code is unknown"},
    {5, 0, "The error code is invalid; please use 'qvx_get_message'"},
    {5, 255, "The error code is invalid; please use 'qvx_get_message'"},
    {6, 3, "TBF error: TBF did not become low while trying to send"},
    {6, 32, "Handle is invalid"},
    {6, 16, "The error code is unknown"},
    {7, 1, "System error occured. The code of 'GetLastError()' is in <Struct>.System.error"},
    {7, 3, "The error code is unknown"},
    {8, 0, "The error code is unknown"},
    {8, 255, "General driver failure"},
    {8, 15, "The error code is unknown"},
    {9, 1, "Error class is unknown"},
    {10, 0, "Error class is unknown"},
    {11, 0, "No Error"},
    {11, 71, "MDD not started (Diagnosis possible)"},
    {11, 70, "The Error Code is unknown"},
    {12, 0, "No Error"},
    {12, 140, "Flash-Eprom is not programmable/eraseable (Timeout)"},
    {12, 1, "The Error Code is unknown"},
    {13, 0, "Error class is unknown"},
    {255, 255, "Error class is unknown"},
};

TEST(QvxErrorText, TextsByClassAndCode) {
  for (const Case& c : kCases)
    EXPECT_EQ(Text(c.errClass, c.code), c.text) << "class " << c.errClass << " code " << c.code;
}

TEST(QvxErrorText, EveryTextFitsTheBuffer) {
  size_t longest = 0;
  for (int errClass = 0; errClass < 256; ++errClass) {
    for (int code = 0; code < 256; ++code) {
      char buffer[kQvxErrorTextSize + 1];
      // One guard byte past the size the function may use; a text one character too long would
      // overwrite the '#' with its terminator.
      buffer[kQvxErrorTextSize] = '#';
      qvx_error_text(buffer, static_cast<BYTE>(errClass), static_cast<BYTE>(code));
      ASSERT_EQ(buffer[kQvxErrorTextSize], '#') << "class " << errClass << " code " << code;
      longest = std::max(longest, std::strlen(buffer));
    }
  }
  // The length of the text for class 7, code 1, which needs 79 bytes with its terminator.
  EXPECT_EQ(longest, 78u);
}

}  // namespace
