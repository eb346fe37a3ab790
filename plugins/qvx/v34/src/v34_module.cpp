// The V-34's module object.
#include "v34_module.h"

#include "qvx_module/qvx_driver.h"
#include "v34_dialogs.h"

namespace {

// Takes at most six words, the size of `set`; a shorter list leaves the rest 0. The driver is
// given the size in bytes, 12.
DWORD Open(BYTE slot, std::initializer_list<WORD> words) {
  WORD set[6] = {};
  std::copy(words.begin(), words.end(), set);
  return qvxw::mdd8_open_channel(slot, sizeof set, set);
}

}  // namespace

void CV34Module::DecodeEeprom() {
  CSlotModule::DecodeEeprom();
  v34::Decode(image, *this);
}

void CV34Module::EncodeEeprom() {
  // Cleared first, because the calls below fill in the same array; v34::Encode rebuilds words 2 to
  // 5 and does not touch 0 and 1, which are the framework's.
  for (WORD& w : image) w = 0;
  RebuildWord0();
  CSlotModule::EncodeEeprom();
  v34::Encode(*this, image);
}

void CV34Module::OpenChannels() {
  hDin = Open(slot, {257, 0, 3, 0, 1, 0});
  hLed = Open(slot, {1026, 0, 7, 0, 4, 1});
  hLink = Open(slot, {1025, 0, 0, 0, 0, 0});
}

BYTE CV34Module::ReadDin() { return qvxw::mdd8_read_channel_byte(hDin); }
BYTE CV34Module::ReadLeds() { return qvxw::mdd8_read_channel_byte(hLed); }
void CV34Module::WriteLeds(BYTE value) { qvxw::mdd8_write_channel_byte(hLed, value); }
BYTE CV34Module::ReadLinks() { return qvxw::mdd8_read_channel_byte(hLink); }
void CV34Module::WriteLinks(BYTE value) { qvxw::mdd8_write_channel_byte(hLink, value); }

bool CV34Module::MainTexts(CString* model, CString*, CString*) const {
  *model = "V-34";  // the library's strings give description and title
  return true;
}

CConfigDialog* CV34Module::NewConfigDialog() { return new CV34Config(slot, this); }

bool CV34Module::OpenOwnInOut(CWnd* mainDialog) {
  OpenChannels();
  // One question covers the three opens. On an error no dialog is made, yet the result is still
  // true, so it does not tell whether one opened.
  if (EndAccess() == 1) return true;
  (new CV34InOut(slot, this))->MakeOrDelete(mainDialog);
  return true;
}
