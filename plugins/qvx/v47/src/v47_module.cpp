// The counter modules' module object: channels, commands, counter values and registers.
#include "v47_module.h"

#include <cstring>

#include "qvx_module/plugin_app.h"
#include "qvx_module/qvx_driver.h"
#include "v47_dialogs.h"
#include "v47_ids.h"

// KRT1 after windows.h, whose definitions it shares.
#include "krt1.h"

using namespace v47;

namespace {

// Declares one constant per driver function, named with a trailing underscore. The type comes from
// the krt1.h declaration and the export string from the same token, so the signature and the name
// looked up cannot drift apart.
#define V47_DRIVER_PROC(name) const w32::LazyProc<decltype(::name)> name##_("qvxw32.dll", #name)
V47_DRIVER_PROC(mdd8_get_channel_info);
V47_DRIVER_PROC(mdd8_read_channel_word);
V47_DRIVER_PROC(mdd8_read_channel_dword);
V47_DRIVER_PROC(mdd8_write_channel_word);
V47_DRIVER_PROC(mdd8_write_channel_dword);
V47_DRIVER_PROC(mdd8_read_channel_block);
V47_DRIVER_PROC(mdd8_write_channel_block);
#undef V47_DRIVER_PROC

constexpr WORD kDin = 0x101, kDout = 0x102, kControl = 0x401, kLed = 0x402;
// Size in bytes of a parameter set: 14 words of 2 bytes. It must change together with the set[14]
// arrays below.
constexpr WORD kSetBytes = 28;
constexpr WORD kInfoKind = 0x42, kInfoLength = 0x44;
constexpr DWORD kKindBlock = 9;
// CONTROL registers by index.
constexpr WORD kIrqLineIndex = 0, kIntMaskIndex = 1, kRoutingIndex = 3, kCommandIndex = 4;

}  // namespace

WORD CV47Module::CheckErrors() { return GetErrorHandler(title, 0, 0); }

// Zero means "not open" for every handle here. Taking the handle by reference clears the member
// itself, so closing twice is harmless.
void CV47Module::Close(DWORD& handle) {
  if (handle != 0) qvxw::mdd8_close_channel(&handle);
  handle = 0;
}

void CV47Module::Reopen(DWORD& handle, WORD device, WORD index, WORD last, WORD flags, WORD readMode, WORD writeMode) {
  // A channel still open is closed first, so that reopening keeps the slot's channel count.
  Close(handle);
  // Only the first six words are given; the language fills the other eight with zeros.
  WORD set[14] = {device, index, last, flags, readMode, writeMode};
  handle = qvxw::mdd8_open_channel(slot, kSetBytes, set);
}

// Applies the record of counter k: the old channel is closed first, and a new one opened only if
// `wanted` is 1, otherwise the handle stays 0. The routing channel must already be open. `changed`
// is cleared in either case.
void CV47Module::OpenCounterChannel(WORD k) {
  if (k >= kCounters) return;
  CounterRecord& r = counters[k];
  ParameterSet set = CounterParameterSet(r, k);
  Close(hCounter[k]);
  if (r.wanted == 1) hCounter[k] = qvxw::mdd8_open_channel(slot, kSetBytes, set.words);
  // The three counters share one routing byte, so it is rebuilt from all the records; writing only
  // the selection of counter k would drop the others. Selections 1, 0 and 4 give 5.
  WriteRouting(BYTE(counters[0].outputSelect | counters[1].outputSelect | counters[2].outputSelect));
  r.changed = 0;
}

void CV47Module::CloseCounterChannel(WORD k) {
  if (k < kCounters) Close(hCounter[k]);
}

void CV47Module::OpenCommandChannel() { Reopen(hCommand, kControl, kCommandIndex, kCommandIndex, 0, 1, 1); }
void CV47Module::OpenRoutingChannel() { Reopen(hRouting, kControl, kRoutingIndex, kRoutingIndex, 0, 1, 1); }
void CV47Module::OpenIrqLineChannel() { Reopen(hIrqLine, kControl, kIrqLineIndex, kIrqLineIndex, 0, 1, 1); }
void CV47Module::OpenIntMaskChannel() { Reopen(hIntMask, kControl, kIntMaskIndex, kIntMaskIndex, 0, 1, 1); }
// One channel spans indexes 0 to 11, so ReadDin gets all twelve inputs in a single word.
void CV47Module::OpenDinChannel() { Reopen(hDin, kDin, 0, 11, 0, 1, 0); }

void CV47Module::OpenLedChannel(WORD k) {
  if (k < 2) Reopen(hLed[k], kLed, k, k, 0, 4, 1);
}

void CV47Module::OpenDoutChannel(WORD k) {
  // Unlike Reopen, this keeps a channel that is already open, so repeated calls do not disturb the
  // output.
  if (k >= 4 || hDout[k] != 0) return;
  WORD set[14] = {kDout, k, k, 1, 4, 1};
  hDout[k] = qvxw::mdd8_open_channel(slot, kSetBytes, set);
}

void CV47Module::Command(WORD k, BYTE command) {
  // An index outside the counters falls back to a default record instead of reading past the
  // array; k itself is passed on unchanged.
  const BYTE byte = CommandByte(k < kCounters ? counters[k] : CounterRecord{}, k, command);
  mdd8_write_channel_block_(hCommand, 1, &byte);
}

void CV47Module::ResetCounter(WORD k) {
  // A reset is sent as three bytes, the command followed by two zeros, where Command sends just
  // one.
  const BYTE bytes[3] = {CommandByte(k < kCounters ? counters[k] : CounterRecord{}, k, kReset), 0, 0};
  mdd8_write_channel_block_(hCommand, 3, bytes);
}

// The caller's buffer must have room for three bytes.
void CV47Module::ReadStatus(BYTE* status) { mdd8_read_channel_block_(hCommand, 3, status); }

// The driver is asked how the open channel is accessed, and the length is queried only for a block
// channel. Whatever the width, the bytes are collected lowest first and CounterValue turns them
// into the number. An invalid k gives 0.
int64_t CV47Module::ReadCounter(WORD k) {
  if (k >= kCounters) return 0;
  const DWORD handle = hCounter[k];
  const DWORD kind = mdd8_get_channel_info_(handle, kInfoKind);
  const CounterAccess access = CounterAccessOf(kind, kind == kKindBlock ? mdd8_get_channel_info_(handle, kInfoLength) : 0);
  BYTE bytes[8] = {};
  if (access.form == CounterAccess::kWord) {
    const WORD w = mdd8_read_channel_word_(handle);
    // Lowest byte first: 0x1234 becomes 0x34, 0x12.
    bytes[0] = BYTE(w), bytes[1] = BYTE(w >> 8);
  } else if (access.form == CounterAccess::kDword) {
    const DWORD d = mdd8_read_channel_dword_(handle);
    for (int i = 0; i < 4; ++i) bytes[i] = BYTE(d >> (8 * i));
  } else if (access.form == CounterAccess::kBlock) {
    const bool pair = EncoderPairForm(counters[k]);
    // The pair form reads four bytes regardless of the access length; CounterValue is told which
    // form the buffer holds.
    mdd8_read_channel_block_(handle, pair ? WORD(4) : access.bytes, bytes);
    return CounterValue(access, pair, bytes);
  }
  return CounterValue(access, false, bytes);
}

// Picks the width in the same way as ReadCounter. Higher bits are cut off without notice: 0x12345
// written to a word channel arrives as 0x2345.
void CV47Module::WriteCounter(WORD k, int64_t value) {
  if (k >= kCounters) return;
  const DWORD handle = hCounter[k];
  const DWORD kind = mdd8_get_channel_info_(handle, kInfoKind);
  const CounterAccess access = CounterAccessOf(kind, kind == kKindBlock ? mdd8_get_channel_info_(handle, kInfoLength) : 0);
  if (access.form == CounterAccess::kWord) {
    mdd8_write_channel_word_(handle, WORD(value));
  } else if (access.form == CounterAccess::kDword) {
    mdd8_write_channel_dword_(handle, DWORD(value));
  } else if (access.form == CounterAccess::kBlock) {
    BYTE bytes[8];
    // All eight bytes are prepared lowest first, but only access.bytes of them are sent. With a
    // length of 4, 0x12345 goes out as 45 23 01 00.
    for (int i = 0; i < 8; ++i) bytes[i] = BYTE(uint64_t(value) >> (8 * i));
    mdd8_write_channel_block_(handle, access.bytes, bytes);
  }
}

void CV47Module::WriteRouting(BYTE value) {
  qvxw::mdd8_write_channel_byte(hRouting, value);
  CheckErrors();
}

BYTE CV47Module::ReadRouting() { return BYTE(qvxw::mdd8_read_channel_byte(hRouting) & 0xFF); }

void CV47Module::WriteIrqLine(BYTE value) {
  qvxw::mdd8_write_channel_byte(hIrqLine, value);
  CheckErrors();
}

BYTE CV47Module::ReadIrqLine() { return BYTE(qvxw::mdd8_read_channel_byte(hIrqLine) & 0xFF); }

void CV47Module::WriteIntMask(DWORD value) {
  mdd8_write_channel_dword_(hIntMask, value);
  CheckErrors();
}

DWORD CV47Module::ReadIntMask() { return mdd8_read_channel_dword_(hIntMask); }

WORD CV47Module::ReadDin() { return mdd8_read_channel_word_(hDin); }

void CV47Module::WriteDout(WORD k, BYTE value) {
  // OpenDoutChannel(k) must have come first, as the handle is used unchecked. An index above 3 is
  // ignored.
  if (k < 4) qvxw::mdd8_write_channel_byte(hDout[k], value);
}

void CV47Module::WriteLed(WORD k, BYTE value) {
  if (k < 2) qvxw::mdd8_write_channel_byte(hLed[k], value);
}

void CV47Module::CloseCounterChannels() {
  for (DWORD& h : hCounter) Close(h);
}
void CV47Module::CloseDoutChannels() {
  for (DWORD& h : hDout) Close(h);
}
void CV47Module::CloseLedChannels() {
  for (DWORD& h : hLed) Close(h);
}
void CV47Module::CloseDinChannel() { Close(hDin); }
void CV47Module::CloseCommandChannel() { Close(hCommand); }
void CV47Module::CloseRoutingChannel() { Close(hRouting); }
void CV47Module::CloseIntMaskChannel() { Close(hIntMask); }
void CV47Module::CloseIrqLineChannel() { Close(hIrqLine); }

// Checking after each group ties an error to the channels just closed. Handles that are 0 are
// skipped, so it works with any subset open.
void CV47Module::CloseAllChannels() {
  CloseLedChannels();
  CheckErrors();
  CloseCounterChannels();
  CheckErrors();
  CloseCommandChannel();
  CheckErrors();
  CloseDinChannel();
  CheckErrors();
  CloseDoutChannels();
  CheckErrors();
  CloseRoutingChannel();
  CheckErrors();
  CloseIntMaskChannel();
  CheckErrors();
  CloseIrqLineChannel();
  CheckErrors();
}

WORD CV47Module::ResetDriver() {
  const WORD result = CSlotModule::ResetDriver();
  // After the driver reset the old handles are forgotten rather than closed, so a later Close does
  // not pass a stale one to the driver. Channels must be opened again before use.
  for (DWORD& h : hCounter) h = 0;
  for (DWORD& h : hDout) h = 0;
  for (DWORD& h : hLed) h = 0;
  hCommand = hRouting = hIrqLine = hIntMask = hDin = 0;
  return result;
}

// Opens three register channels and sets each register to 0 at once. Call it before
// OpenCounterChannel, which writes through hRouting; called later, it would wipe the counters'
// routing.
void CV47Module::OpenRegisterChannels() {
  OpenIrqLineChannel();
  WriteIrqLine(0);
  OpenIntMaskChannel();
  WriteIntMask(0);
  OpenRoutingChannel();
  WriteRouting(0);
  CheckErrors();
}

void CV47Module::DecodeEeprom() { CSlotModule::DecodeEeprom(); }

void CV47Module::EncodeEeprom() {
  // The first two entries are cleared before RebuildWord0 runs, and the base class encodes last,
  // so it sees the rebuilt word.
  image[0] = 0;
  image[1] = 0;
  RebuildWord0();
  CSlotModule::EncodeEeprom();
}

// The digits are the module number in hexadecimal: 0x2F is 47, 0x33 is 51. Any type other than
// kV47 gets the second key.
const char* CV47Module::EepromKey() const { return typeId == kV47 ? "[002F]" : "[0033]"; }

bool CV47Module::MainTexts(CString* model, CString* description, CString* ending) const {
  // Another type id keeps the template's texts and gives no title ending.
  model->Empty();
  description->Empty();
  ending->Empty();
  if (typeId != kV47 && typeId != kV51) return true;
  const bool v47 = typeId == kV47;
  *model = v47 ? "V-47" : "V-51";
  description->LoadString(v47 ? IDS_V47_DESCRIPTION : IDS_V51_DESCRIPTION);
  ending->LoadString(v47 ? IDS_V47_ASSISTANT : IDS_V51_ASSISTANT);
  return true;
}

bool CV47Module::OpenOwnInOut(CWnd* mainDialog) {
  CString counter;
  counter.LoadString(typeId == kV51 ? IDS_V51_COUNTER : IDS_V47_COUNTER);
  auto* sheet = new CSheetTest(CPluginApp::Get().SlotCaption(slot, counter), mainDialog, slot, this);
  // The sheet may already be deleted when this returns, so the pointer must not be used
  // afterwards. The sheet works on this module, which therefore has to outlive it. True is
  // returned even if no window was created.
  sheet->MakeOrDelete();
  return true;
}

CConfigDialog* CV47Module::NewConfigDialog() { return new CV47Config(slot, this); }
