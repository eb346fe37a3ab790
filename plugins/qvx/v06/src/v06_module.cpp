// The V-06/A's module object.
#include "v06_module.h"

#include "qvx_module/qvx_driver.h"
#include "v06_dialogs.h"

namespace {

const w32::LazyProc<decltype(::mdd8_read_channel_word)> ReadChannelWord("qvxw32.dll", "mdd8_read_channel_word");

constexpr WORD kDin = 0x101, kControl = 0x401;

}  // namespace

void CV06Module::DecodeEeprom() {
  CSlotModule::DecodeEeprom();
  // Decode takes the Settings base of this object, so the decoded values land directly in the
  // fields the dialogs use.
  v06::Decode(image, *this);
}

void CV06Module::EncodeEeprom() {
  // Starting from zero drops stray bits: a word 2 read as 0xFFFD goes back as 0x0001. Word 0 is
  // therefore rebuilt after this loop, and Encode fills words 2 to 7 last.
  for (int w = 0; w < 16; ++w) image[w] = 0;
  RebuildWord0();
  CSlotModule::EncodeEeprom();
  v06::Encode(*this, image);
}

void CV06Module::OpenChannels() {
  // The inputs read as one word (read mode 1, nothing written); the register read and
  // written as a byte.
  const WORD din[6] = {kDin, 0, 15, 0, 1, 0};
  const WORD control[6] = {kControl, 1, 1, 0, 1, 1};
  // sizeof passes the length of the list in bytes, 12 for its six words.
  hDin = qvxw::mdd8_open_channel(slot, sizeof din, din);
  hControl = qvxw::mdd8_open_channel(slot, sizeof control, control);
}

void CV06Module::WriteIrqLinks() {
  // A set bit means connected here, the reverse of EEPROM word 2, where a clear bit does. Both
  // links give 0x03.
  BYTE value = 0;
  if (din0IrqE == 1) value |= 0x01;
  if (din1IrqB == 1) value |= 0x02;
  qvxw::mdd8_write_channel_byte(hControl, value);
}

void CV06Module::ReadIrqLinks() {
  const BYTE value = qvxw::mdd8_read_channel_byte(hControl);
  din0IrqE = value & 0x01;
  din1IrqB = (value >> 1) & 0x01;
}

WORD CV06Module::ReadDin() { return ReadChannelWord(hDin); }

bool CV06Module::MainTexts(CString* model, CString*, CString*) const {
  *model = "V-06/A";  // the library's strings give description and title
  return true;
}

CConfigDialog* CV06Module::NewConfigDialog() { return new CV06Config(slot, this); }

bool CV06Module::OpenOwnInOut(CWnd* mainDialog) {
  OpenChannels();
  // Asked after opening and again after reading, so an error in either step ends before a dialog
  // is created.
  if (EndAccess() == 1) return true;
  ReadIrqLinks();
  if (EndAccess() == 1) return true;
  (new CV06Input(slot, this))->MakeOrDelete(mainDialog);
  return true;
}
