/*
 * Checks the text that mdd_diagnosis_text writes for a diagnosis word, and that the longest one
 * fills the buffer exactly.
 */
#include "mdd_diagnosis_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string Text(WORD word) {
  char buffer[kMddDiagnosisTextSize];
  // Filled with 'x' so that the comparison cannot pass thanks to zeros already in the buffer.
  std::memset(buffer, 'x', sizeof buffer);
  mdd_diagnosis_text(buffer, word);
  return buffer;
}

TEST(MddDiagnosisText, KnownUnknownAndParameterWords) {
  // 0x0100 and 0x01FF share a text because their low byte is an offset; elsewhere the low byte
  // matters, as with 0x0604 and 0x0605.
  const struct {
    WORD word;
    const char* text;
  } cases[] = {
      {0x0000, "No error occured"},
      {0x0001, "Called without any effect"},
      {0x0002, "Diagnosis is unknown"},
      {0x0100, "Wrong parameter (offset = Low-Byte of diagnosis word)"},
      {0x01FF, "Wrong parameter (offset = Low-Byte of diagnosis word)"},
      {0x0213, "Number of data outputs too low"},
      {0x0331, "Missing string termination"},
      {0x0502, "Timeout error"},
      {0x0561, "CPS is not supported"},
      {0x0604, "Error when reading from EEPROM"},
      {0x0605, "Diagnosis is unknown"},
      {0xFFFE, "Diagnosis is unknown"},
      {0xFFFF, "Diagnosis is invalid"},
  };
  for (const auto& c : cases) EXPECT_EQ(Text(c.word), c.text) << std::hex << c.word;
}

TEST(MddDiagnosisText, LongestTextFitsTheBuffer) {
  EXPECT_EQ(Text(0x0142).size() + 1, static_cast<size_t>(kMddDiagnosisTextSize));
}

}  // namespace
