// The module drivers' diagnosis texts.
#include "mdd_diagnosis_text.h"

#include <cstring>

namespace {

// Turns a 16-bit diagnosis word into English text. A high byte of 1 selects one shared text, other
// words are searched in a table, and a word without an entry keeps the default text.
struct Entry {
  WORD word;
  const char* text;
};

const Entry kTexts[] = {
    {0x0000, "No error occured"},
    {0x0001, "Called without any effect"},
    {0x0201, "Wrong number of data inputs"},
    {0x0202, "Number of data inputs too high"},
    {0x0203, "Number of data inputs too low"},
    {0x0211, "Wrong number of data outputs"},
    {0x0212, "Number of data outputs too high"},
    {0x0213, "Number of data outputs too low"},
    {0x0221, "Driver service is locked"},
    {0x0321, "Range crossed over"},
    {0x0322, "Range crossed under"},
    {0x0323, "Data is not possible"},
    {0x0324, "Reached end of data area"},
    {0x0331, "Missing string termination"},
    {0x0401, "Not enough memory"},
    {0x0411, "Data buffer is empty"},
    {0x0412, "Data buffer is full"},
    {0x0501, "Hardware conflict (unknown device)"},
    {0x0502, "Timeout error"},
    {0x0503, "Data lost"},
    {0x0504, "EEPROM value out of range"},
    {0x0511, "Device not available"},
    {0x0512, "Device already in use"},
    {0x0531, "Channel not found"},
    {0x0541, "Specified infotext not available"},
    {0x0551, "No buffer for caption reserved"},
    {0x0561, "CPS is not supported"},
    {0x0601, "Error when setting the real time clock"},
    {0x0602, "Error when reading the real time clock"},
    {0x0603, "Error when writing to EEPROM"},
    {0x0604, "Error when reading from EEPROM"},
    {0xFFFF, "Diagnosis is invalid"},
};

}  // namespace

void mdd_diagnosis_text(char* buffer, WORD diagnosis) {
  const char* text = "Diagnosis is unknown";
  // Words 0x0100 to 0x01FF share one text because their low byte is an offset: 0x0105 means offset
  // 5. 0x0001 has high byte 0 and goes to the table.
  if (HIBYTE(diagnosis) == 1) {
    text = "Wrong parameter (offset = Low-Byte of diagnosis word)";
  } else {
    // The scan does not stop at a match, so a word entered twice would give its last text.
    for (const Entry& e : kTexts)
      if (e.word == diagnosis) text = e.text;
  }
  // Unbounded copy: the wrong-parameter text, 53 characters plus terminator, sets the minimum
  // buffer size.
  std::strcpy(buffer, text);
}
