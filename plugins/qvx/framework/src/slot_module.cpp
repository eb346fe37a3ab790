// The module object: the driver's installation, the EEPROM image and the channel calls.
#include "qvx_module/slot_module.h"

#include "qvx_module/plugin_app.h"
#include "qvx_module/qvx_driver.h"

// KRT1 after windows.h, whose definitions it shares.
#include "krt1.h"

namespace {

// Carries out a slot's driver calls: checking or installing the driver program, moving EEPROM
// words and using channels. The image array is the state shared by the EEPROM methods: ReadEeprom
// fills it, DecodeEeprom takes fields from it, and EncodeEeprom has to put a changed resetInit
// back before WriteImage sends the words. Channel calls look up their handle by index, and an
// index outside the vector gives handle 0. EndAccess follows a group of calls to report a pending
// driver error.
constexpr WORD kOpenChannelsWord = 2;  // parameter word of the driver task
constexpr WORD kInstallFlags = 0x800;
constexpr BYTE kControlHandle = 4, kOutputHandle = 4, kFirstLineHandle = 5;

// The installation's refusals: task-modal, stop icon, no owner, the slot's caption.
void InstallMessage(const CString& text, const CString& title) {
  ::MessageBoxA(nullptr, text, title, MB_OK | MB_ICONSTOP | MB_TASKMODAL);
}

// The library's own text of a refusal, or the framework's when it has none.
CString InstallText(UINT qvxmod::PluginStrings::*role, const char* fallback) {
  const CPluginApp& app = CPluginApp::Get();
  return app.constants.strings.*role ? app.Text(role) : CString(fallback);
}

}  // namespace

// Revision 1 gives A and 15 gives 'A' + 14, which is O. Revision 0 and values outside the range
// give an empty text.
CString qvxmod::RevisionText(int revision) {
  CString text;
  if (revision >= 1 && revision <= 15) text = char('A' + revision - 1);
  return text;
}

// A negative count is taken as 0, since converting it to size_t would ask for an enormous vector.
CSlotModule::CSlotModule(int handleCount) : handle(size_t(handleCount > 0 ? handleCount : 0), 0) {}

DWORD CSlotModule::Handle(int index) const {
  return index >= 0 && size_t(index) < handle.size() ? handle[size_t(index)] : 0;
}

// Returns 0 when the slot's task holds the wanted program and 1 on a refusal, after which Start
// deletes the module. A program already in place returns early, so the driver file is not needed
// then.
WORD CSlotModule::InstallDriver() {
  const qvxmod::PluginConstants& c = CPluginApp::Get().constants;
  const CString file = mddDir + c.mddFile;
  const WORD installed = qvxw::qv8_get_pgm_installed(slot);
  // The query's error is checked before its answer is used, so that a failed query is not taken
  // for an empty task.
  if (EndAccess() == 1) return 1;
  if (installed == c.program) return 0;
  if (installed == 0) {
    if (qvxw::qv8_transfer_and_install(file, 0, slot, c.program, 0, kInstallFlags, 0) == 0) return 0;
    // The failure stays the only box: the driver's pending error would otherwise come up
    // at the next EndAccess anywhere, under another slot's caption.
    qvxw::qv8_clear_error();
    InstallMessage(InstallText(&qvxmod::PluginStrings::notInstalled, "MDD could not be installed!"), title);
    return 1;
  }
  InstallMessage(InstallText(&qvxmod::PluginStrings::anotherProgram,
                             "QVX-M Device Driver could not be installed!\r\nAnother programm is already installed at this "
                             "tasknumber!"),
                 title);
  return 1;
}

// Words outside the configured range keep what the image held before, and the second condition
// stops at the end of the array.
void CSlotModule::ReadEeprom() {
  const qvxmod::PluginConstants& c = CPluginApp::Get().constants;
  for (int a = c.readFirst; a <= c.readLast && a < qvxmod::kEepromWords; ++a)
    image[a] = qvxw::qv8_read_eeprom_copy(slot, WORD(a));
}

// The whole range goes to the module first and then, if copyPass is set, to the driver's copy. The
// second pass runs even when direct writes failed, since errors surface only at EndAccess. An
// oversized last is cut to the image's final word.
void CSlotModule::WriteWords(const qvxmod::EepromWrite& how) {
  const int last = how.last < qvxmod::kEepromWords ? how.last : qvxmod::kEepromWords - 1;
  for (int a = how.first; a <= last; ++a) qvxw::qv8_write_eeprom_direct(slot, WORD(a), image[a]);
  if (!how.copyPass) return;
  for (int a = how.first; a <= last; ++a) qvxw::qv8_write_eeprom_copy(slot, WORD(a), image[a]);
}

void CSlotModule::WriteImage() { WriteWords(CPluginApp::Get().constants.write); }

// Word 0 of 0x0127 gives type 0x27, which is 39, and revision 1, shown as A.
void CSlotModule::DecodeEeprom() {
  typeId = BITxy(image[0], 0, 7);
  revision = BITxy(image[0], 8, 11);
  resetInit = BITxy(image[1], 0, 0);
}

void CSlotModule::EncodeEeprom() { usxyBIT(&image[1], 0, 0, resetInit ? 1 : 0); }

// Bit 12 is not written and keeps its value. With that bit 0, type 39 and revision 1 give 0x2127.
void CSlotModule::RebuildWord0() {
  usxyBIT(&image[0], 0, 7, typeId);
  usxyBIT(&image[0], 8, 11, revision);
  usxyBIT(&image[0], 13, 15, 1);
}

const char* CSlotModule::EepromKey() const { return CPluginApp::Get().constants.eepromKey; }

WORD CSlotModule::EndAccess() { return Qv8EndAccess(slot, title); }

WORD CSlotModule::ResetDriver() { return qvxw::mdd8_reset_driver(slot); }

WORD CSlotModule::ReadOpenChannels() {
  openChannels = qvxw::qv8_read_par_word(slot, kOpenChannelsWord);
  return openChannels;
}

short CSlotModule::ReadChannelShort(BYTE index) { return qvxw::mdd8_read_channel_short(Handle(index)); }

WORD CSlotModule::WriteChannelShort(BYTE index, short value) {
  return qvxw::mdd8_write_channel_short(Handle(index), value);
}

WORD CSlotModule::WriteControlByte(BYTE value) { return qvxw::mdd8_write_channel_byte(Handle(kControlHandle), value); }

WORD CSlotModule::WriteChannelByte(BYTE index, BYTE value) {
  return qvxw::mdd8_write_channel_byte(Handle(index + kFirstLineHandle), value);
}

BYTE CSlotModule::ReadChannelByte(BYTE index) { return qvxw::mdd8_read_channel_byte(Handle(index + kFirstLineHandle)); }

WORD CSlotModule::WriteOutput(short value) { return qvxw::mdd8_write_channel_short(Handle(kOutputHandle), value); }

void CSlotModule::OpenOutputChannels() {
  for (WORD n = 0; n < 2; ++n) {
    // DEVICE analog output, INDEXFIRST = INDEXLAST = n, FLAGS 0, READMODE 4, WRITEMODE 1.
    const WORD set[6] = {515, n, n, 0, 4, 1};
    const DWORD h = qvxw::mdd8_open_channel(slot, sizeof set, set);
    if (n < handle.size()) handle[n] = h;
  }
}

// An index outside the vector still reaches the driver, with a null pointer, so the caller gets
// the driver's own return code.
WORD CSlotModule::CloseChannel(int index) {
  if (index < 0 || size_t(index) >= handle.size()) return qvxw::mdd8_close_channel(nullptr);
  return qvxw::mdd8_close_channel(&handle[size_t(index)]);
}

// The calibration pages call this on entry whether or not a channel was opened, hence the test for
// 0.
void CSlotModule::CloseCalibChannel() {
  if (calibHandle != 0) qvxw::mdd8_close_channel(&calibHandle);
}
