/*
 * Checks that CheckField returns 1 for an empty or short enough field of allowed characters, and 0
 * otherwise.
 */
#include <gtest/gtest.h>

#include "ins_interpreter.h"

namespace {

TEST(CheckField, LengthAndCharacters) {
  const char* hex = "0123456789ABCDEFabcdef";
  EXPECT_EQ(CheckField("", 4, hex), 1);
  EXPECT_EQ(CheckField("FfA0", 4, hex), 1);
  EXPECT_EQ(CheckField("FfA01", 4, hex), 0);
  EXPECT_EQ(CheckField("1G", 4, hex), 0);
  EXPECT_EQ(CheckField("0x1", 4, hex), 0);
  // The length 3 keeps the zero byte inside the string, where it counts as a wrong character. The
  // literal is split because \02 would be a single escape.
  EXPECT_EQ(CheckField(CString("1\0" "2", 3), 4, hex), 0);
}

}  // namespace
