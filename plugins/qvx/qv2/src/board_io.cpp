// A_QV2's board-I/O object: thin over QVXW32, which is bound by name at the first call.
#include "board_io.h"

// KRT1 after windows.h, whose definitions it shares.
#include "krt1.h"
#include "qvx_module/qvx_driver.h"

namespace qv2 {

CBoardIo g_boardIo;
DialogRegistry g_dialogs;

namespace {

// Device codes of the lab board's parameter sets.
constexpr WORD kDinDevice = 0x101, kDoutDevice = 0x102, kAinSingle = 0x201, kAinDiff = 0x202, kAoutDevice = 0x203,
               kControl = 0x401;

// DEVICE, INDEXFIRST, INDEXLAST, FLAGS, READMODE, WRITEMODE, RANGE, MODE.
DWORD Open(WORD task, WORD device, WORD first, WORD last, WORD flags, WORD readMode, WORD writeMode, WORD range) {
  // All eight words are sent and the size is given in bytes, 16. OpenAnalogInput(3, 102,
  // kSingleEnded), for example, sends {0x201, 3, 3, 0, 1, 0, 102, 0}.
  const WORD set[8] = {device, first, last, flags, readMode, writeMode, range, 0};
  return qvxw::mdd8_open_channel(task, WORD(sizeof set), set);
}

}  // namespace

// Each output gets a channel of its own, with the same first and last index, so that
// WriteOutputBit can change one bit without knowing the other seven.
void CBoardIo::OpenDigitalOutputs() {
  for (WORD n = 0; n < 8; ++n) doutBit[n] = Open(mddTask, kDoutDevice, n, n, 0, 4, 1, 0);
  control = Open(mddTask, kControl, 0, 0, 0, 0, 0, 0);
}

void CBoardIo::CloseDigitalOutputs() {
  for (DWORD& h : doutBit) qvxw::mdd8_close_channel(&h);
  qvxw::mdd8_close_channel(&control);
}

void CBoardIo::WriteOutputBit(WORD index, BYTE value) { qvxw::mdd8_write_channel_byte(doutBit[index], value); }

void CBoardIo::WriteControlByte(BYTE value) { qvxw::mdd8_write_channel_byte(control, value); }

// One channel spans inputs 0 to 15, so a single word read fetches them all.
void CBoardIo::OpenDigitalInputs() { din = Open(mddTask, kDinDevice, 0, 15, 0, 1, 0, 0); }

void CBoardIo::CloseDigitalInputs() { qvxw::mdd8_close_channel(&din); }

// The word is read once and then split, so all 16 entries of dinBit belong to the same read.
void CBoardIo::ReadDigitalInputs() {
  const WORD word = qvxw::mdd8_read_channel_word(din);
  for (WORD n = 0; n < 16; ++n) dinBit[n] = usBITxy(word, n, n);
}

// The new handle overwrites aout[index], so an open channel has to be closed with
// CloseAnalogOutput first.
void CBoardIo::OpenAnalogOutput(WORD index, WORD range, WORD flags) {
  aout[index] = Open(mddTask, kAoutDevice, index, index, flags, 4, 1, range);
}

void CBoardIo::CloseAnalogOutput(WORD index) { qvxw::mdd8_close_channel(&aout[index]); }

void CBoardIo::WriteAnalogOutput(WORD index, SHORT value) { qvxw::mdd8_write_channel_short(aout[index], value); }

SHORT CBoardIo::ReadAnalogOutput(WORD index) { return qvxw::mdd8_read_channel_short(aout[index]); }

// An index has a separate handle for each mode, and a differential one must be below 8. Only the
// handle about to be replaced is closed here, as it would otherwise be lost; one open in the other
// mode stays open until CloseAnalogInputs.
void CBoardIo::OpenAnalogInput(WORD index, WORD range, WORD mode) {
  DWORD& slot = mode == kDifferential ? ainDiff[index] : ainSingle[index];
  if (slot != 0) qvxw::mdd8_close_channel(&slot);
  slot = Open(mddTask, mode == kDifferential ? kAinDiff : kAinSingle, index, index, 0, 1, 0, range);
}

void CBoardIo::CloseAnalogInputs() {
  CloseOpen(ainDiff, 8);
  CloseOpen(ainSingle, 16);
}

// The mode must be the one the input was last opened with, since it picks the handle table.
SHORT CBoardIo::ReadAnalogInput(WORD index, WORD mode) {
  return qvxw::mdd8_read_channel_short(mode == kDifferential ? ainDiff[index] : ainSingle[index]);
}

WORD CBoardIo::ShowErrors() { return GetErrorHandler("Error - QVX-2", 0, 0); }

void CBoardIo::CloseOpen(DWORD* handles, int count) {
  for (int i = 0; i < count; ++i)
    if (handles[i] != 0) qvxw::mdd8_close_channel(&handles[i]);
}

}  // namespace qv2
