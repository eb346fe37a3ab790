// The packed-decimal word of the converter and isolated-input modules' EEPROMs.
#include <gtest/gtest.h>

#include "qvx_module/bcd_word.h"

namespace {

TEST(BcdWord, EncodesFourDigitsAndTenThousandAsA000) {
  struct Case {
    WORD value, word;
  };
  const Case cases[] = {{0, 0x0000}, {7, 0x0007}, {470, 0x0470}, {9999, 0x9999}, {10000, 0xA000}, {1234, 0x1234},
                        {15999, 0xF999}, {16000, 0x0000}, {65535, 0x1535}};  // above 15999 the field is cut
  for (const Case& c : cases) {
    EXPECT_EQ(qvxmod::EncodeBcdWord(c.value), c.word) << c.value;
    if (c.value <= 15999) {
      EXPECT_EQ(qvxmod::DecodeBcdWord(c.word), c.value) << c.value;
    }
  }
}

TEST(BcdWord, DecodesWithoutCheckingTheDigits) {
  EXPECT_EQ(qvxmod::DecodeBcdWord(0x00AF), 115);
  EXPECT_EQ(qvxmod::DecodeBcdWord(0xFFFF), 16665);
}

}  // namespace
