// CModuleInfo over ORBW32, bound by name at first use as every deliverable binds it.
#include "module_info.h"

#include <afxwin.h>

#include <cstring>
#include <string>

#include "orbw32.h"
#include "win32/format.h"
#include "win32/module.h"

namespace {

constexpr char kOrb[] = "orbw32.dll";
// Each use defines an object with a trailing underscore, such as orb_clear_error_, whose call
// signature comes from the declaration in orbw32.h.
#define ORB_PROC(name) const w32::LazyProc<decltype(::name)> name##_(kOrb, #name)
ORB_PROC(orb_get_error_message);
ORB_PROC(orb_clear_error);
ORB_PROC(orb_get_board_info);
ORB_PROC(orb_get_module_info);
ORB_PROC(orb_read_port);
ORB_PROC(orb_open_eeprom);
ORB_PROC(orb_close_eeprom);
ORB_PROC(orb_write_eeprom);
ORB_PROC(orb_read_eeprom_area);
ORB_PROC(orb_write_eeprom_area);
ORB_PROC(orb_get_eeprom_area_size);
ORB_PROC(orb_connect_cpu);
ORB_PROC(orb_exit_cpu);
ORB_PROC(orb_send_macro);
ORB_PROC(orb_read_channel_long);
#undef ORB_PROC

constexpr WORD kUserArea = 11;
// Returned by ReadUserArea itself when the caller's buffer is smaller than the area.
constexpr WORD kAreaTooLarge = 6112;
constexpr DWORD kOrb1536 = 1536;

// Built from single bytes, low byte first, so the source may lie at an odd address: 0x0E 0x00
// gives 14.
WORD U16(const BYTE* p) { return WORD(p[0] | p[1] << 8); }
DWORD U32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }

// Copies text into a field of `size` bytes, cut to fit and always terminated.
template <size_t N>
void SetText(char (&field)[N], const std::string& text) {
  size_t n = text.size() < N - 1 ? text.size() : N - 1;
  std::memcpy(field, text.data(), n);
  field[n] = 0;
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// An unwritten EEPROM area reads 0xFF in every byte.
bool Unwritten(const BYTE* bytes, size_t n) {
  // One byte other than 0xFF is enough to count as written.
  for (size_t i = 0; i < n; ++i)
    if (bytes[i] != 0xFF) return false;
  return true;
}

// "YYYY-MM-DD", or empty when the record holds no date that the field can show.
std::string DateText(const ProductionRecord& r) {
  // The limits keep the text at exactly ten characters, as in "2004-03-09". The day is checked
  // only against 31, not against the length of the month.
  if (r.year > 9999 || r.month < 1 || r.month > 12 || r.day < 1 || r.day > 31) return std::string();
  return w32::Format("%.4d-%.2d-%.2d", int(r.year), int(r.month), int(r.day));
}

// The chip design as a letter (A for 1) and its number, "C (3)"; where that does not fit
// the field's five characters the blank goes ("J(10)"), and a design with no letter shows
// its number alone.
std::string ChipText(DWORD part) {
  // The room comes from the field itself, less the terminator. The letter is the number plus 0x40:
  // 3 gives 0x43, which is 'C'.
  constexpr size_t kRoom = sizeof(CModuleInfo::chipText) - 1;
  if (part <= 26) {
    std::string text = w32::Format("%lc (%hu)", wchar_t(part + 0x40), WORD(part));
    if (text.size() > kRoom) text = w32::Format("%lc(%hu)", wchar_t(part + 0x40), WORD(part));
    if (text.size() <= kRoom) return text;
  }
  return w32::Format("%hu", WORD(part)).substr(0, kRoom);
}

}  // namespace

// The caller must supply at least 22 bytes. The fields are picked out by offset and not by copying
// a structure, because the serial number at offset 2 is not aligned and a compiler could insert
// padding.
ProductionRecord ProductionRecord::FromBytes(const BYTE* b) {
  ProductionRecord r;
  r.version = U16(b + 0);
  r.serialNumber = U32(b + 2);
  r.day = b[6];
  r.month = b[7];
  r.year = U16(b + 8);
  std::memcpy(r.state, b + 10, kStateSize);
  r.extra = b[21];
  return r;
}

CModuleInfo::CModuleInfo() = default;

CModuleInfo::~CModuleInfo() {
  // The object owns this buffer, which has to come from malloc to match free.
  if (eepromWords) free(eepromWords);
}

// No request is handled here; each one is answered with -1.
SHORT CModuleInfo::Control(DWORD) { return -1; }

// Missing module information or a missing production record is no error for the caller: the fields
// concerned are cleared and reading goes on. A non-zero result comes only from the board query of
// an ORB-1536.
WORD CModuleInfo::ReadModuleInfo() {
  const WORD b = LOWORD(board), s = LOWORD(slot), l = LOWORD(layer);

  BYTE info[12] = {};
  // Only the low 16 bits of the driver's return value are the code, so they are cut out before the
  // comparison.
  if (LOWORD(orb_get_module_info_(b, s, l, info)) == 0) {
    moduleType = U16(info + 0);
    subType = info[2];
    version = U16(info + 6);
    info1 = U16(info + 8);
    info2 = U16(info + 10);
  } else {
    moduleType = version = subType = info1 = info2 = 0;
    orb_clear_error_();
  }

  // The open is matched by the close below on both outcomes of the read. The error state is
  // cleared once more after closing, so that nothing from these calls stays pending.
  orb_open_eeprom_(b, s, l, 0);
  BYTE bytes[ProductionRecord::kSize] = {};
  const bool read = LOWORD(orb_read_eeprom_area_(b, s, l, ProductionRecord::kArea, 0, ProductionRecord::kSize,
                                                 bytes, 0)) == 0;
  if (!read) orb_clear_error_();
  // A record never written is no record.
  if (read && !Unwritten(bytes, sizeof bytes)) {
    const ProductionRecord record = ProductionRecord::FromBytes(bytes);
    serialNumber = record.serialNumber;
    size_t n = 0;
    while (n < ProductionRecord::kStateSize && record.state[n] != 0) ++n;
    // The text in the record need not be terminated, so the count stops at a zero byte or at
    // kStateSize. A state that does not begin with a letter is shown as empty.
    SetText(productionState, IsLetter(record.state[0]) ? std::string(record.state, n) : std::string());
    productionDate = record.Date();
    SetText(productionDateText, DateText(record));
    // The extra byte is taken only from records of version 4 or later.
    if (record.version >= 4) productionExtra = record.extra;
  } else {
    serialNumber = 0;
    productionDate = 0;
    productionState[0] = 0;
    productionDateText[0] = 0;
    productionExtra = 0;
  }
  orb_close_eeprom_(b, s, l, 0);
  orb_clear_error_();

  // Type 14 gives 0x800E. This value and the version text are formed from the module's own answer,
  // before the branch below may replace type and version with those of the board.
  mddType = moduleType + 0x8000;
  // The low byte is the letter and the high byte the number: 0x0241 gives "A.2".
  SetText(versionText, w32::Format("%lC.%hu", wchar_t(LOBYTE(version)), WORD(HIBYTE(version))));

  WORD result = 0;
  // For this type the board's own type, version and serial number take the place of the module's.
  // If the board query fails, the type becomes 0, which has no row in the model table and
  // therefore ends as unknown hardware.
  if (moduleType == kOrb1536) {
    BYTE record[10] = {};
    const WORD code = LOWORD(orb_get_board_info_(b, record));
    if (code == 0) {
      moduleType = U16(record + 0);
      version = U16(record + 4);
      serialNumber = U32(record + 6);
    } else {
      moduleType = version = subType = info1 = info2 = 0;
      orb_clear_error_();
      result = code;
    }
  }

  ModuleModel(moduleType, subType, modelName, description);
  return result;
}

// Depends on moduleType, so ReadModuleInfo has to run first. The chip text is renewed only on
// success; the early returns leave it as it was.
WORD CModuleInfo::ReadChipVersion() {
  // 0xFFFFFFFF marks a value that was not read; the second and third keep it on CPU modules, which
  // deliver only the first.
  chipVersion[0] = chipVersion[1] = chipVersion[2] = 0xFFFFFFFFu;
  const WORD b = LOWORD(board), s = LOWORD(slot), l = LOWORD(layer);

  // These are the CPU modules of the model table. They answer through a macro sent over a CPU
  // connection, which is closed again on both outcomes of the macro.
  if (moduleType == 11 || moduleType == 12 || moduleType == 14) {
    WORD osCode = 0;
    DWORD cpu = 0;
    WORD code = LOWORD(orb_connect_cpu_(b, s, l, &osCode, &cpu));
    if (code != 0) {
      orb_clear_error_();
      return code;
    }
    static const BYTE kMacro[4] = {0x27, 0x22, 0x06, 0x80};
    WORD sendLength = 4, answerLength = 4, statusLength = 0, status = 0;
    BYTE answer[4] = {};
    code = LOWORD(orb_send_macro_(cpu, &sendLength, &answerLength, kMacro, answer, &statusLength, &status));
    if (code != 0) {
      orb_clear_error_();
      return LOWORD(orb_exit_cpu_(&cpu));
    }
    orb_exit_cpu_(&cpu);
    chipVersion[0] = answer[0];
  } else {
    WORD value = 0;
    const WORD code = LOWORD(orb_read_port_(b, s, l, 8, 4, 2, &value));
    // One port word holds three values: 0x0315 splits into 3 from the high byte, 2 from bits 3 to
    // 7 and 5 from the lowest three bits.
    chipVersion[0] = (value >> 8) & 0xFF;
    chipVersion[1] = (value >> 3) & 0x1F;
    chipVersion[2] = value & 7;
    if (code != 0) {
      orb_clear_error_();
      return code;
    }
  }
  SetText(chipText, ChipText(chipVersion[0]));
  return 0;
}

// On entry *ioSize is the room in the buffer, on return the size the driver reported, cut to 16
// bits. It is set even when the area is too large, so the caller can see how much room is needed.
WORD CModuleInfo::ReadUserArea(void* buffer, WORD* ioSize) {
  DWORD size = 0;
  WORD code = LOWORD(orb_get_eeprom_area_size_(LOWORD(board), LOWORD(slot), LOWORD(layer), kUserArea, &size));
  // The comparison has to come before *ioSize is overwritten, and its code keeps the read below
  // from running past the buffer.
  if (size > *ioSize) code = kAreaTooLarge;
  *ioSize = WORD(size);
  if (code == 0)
    code = LOWORD(orb_read_eeprom_area_(LOWORD(board), LOWORD(slot), LOWORD(layer), kUserArea, 0, size, buffer, 0));
  return code;
}

// Takes a word index and doubles it for the driver, so word 7 is written at byte 14.
// WriteUserAreaWord takes a byte offset instead.
WORD CModuleInfo::WriteEepromWord(DWORD wordIndex, WORD value) {
  return LOWORD(orb_write_eeprom_(LOWORD(board), LOWORD(slot), LOWORD(layer), 2 * wordIndex, 2, &value));
}

WORD CModuleInfo::WriteUserAreaWord(DWORD byteOffset, WORD value) {
  return LOWORD(orb_write_eeprom_area_(LOWORD(board), LOWORD(slot), LOWORD(layer), kUserArea, byteOffset, 2, &value, 0));
}

// The three channels are read in the order of the parameters. The calibrated value is in
// millionths: raw 1000 with scale 3300 and offset 0 gives 3.3. The first failure is shown and ends
// the call with 1, leaving that output and the later ones untouched.
WORD CModuleInfo::ReadPower(double* at3V3, double* at12V, double* atMinus12V) {
  double* out[3] = {at3V3, at12V, atMinus12V};
  for (int i = 0; i < 3; ++i) {
    INT32 raw = 0;
    const WORD code = LOWORD(orb_read_channel_long_(powerChannel[i], &raw));
    if (code != 0) {
      ShowError(code);
      orb_clear_error_();
      return 1;
    }
    *out[i] = (raw * powerCalibration[i].scale + powerCalibration[i].offset) * 1e-6;
  }
  return 0;
}

// Channel -1 stands for an error that belongs to no channel.
WORD CModuleInfo::ShowError(WORD code) { return ShowChannelError(code, -1); }

WORD CModuleInfo::ShowChannelError(WORD code, int channel) { return Box(code, channel, nullptr); }

WORD CModuleInfo::ShowErrorText(CString extra, WORD code) { return Box(code, -1, &extra); }

// Code 0 shows nothing. Any other code is returned unchanged after the box, so a caller can show
// and pass on an error in one statement.
WORD CModuleInfo::Box(WORD code, int channel, const CString* extra) {
  if (code == 0) return 0;
  char text[1001] = {};
  // One byte less than the buffer, which keeps room for the terminator. A length of 0 after the
  // call means that there is no text for this code.
  WORD length = 1000;
  orb_get_error_message_(code, &length, text);
  CString message;
  if (extra) {
    message.Format("ERROR (0x%x):\n%s\n\n%s", unsigned(code), length == 0 ? "Unknown Error Code" : text, *extra);
  } else {
    CString driverText = text;
    // kAreaTooLarge, for example, would appear here as 0x17E0 if the driver has no text for it.
    if (length == 0) driverText.Format("Unknown Error Code (0x%lX)", DWORD(code));
    if (channel == -1)
      message.Format("ERROR (0x%x):\n%s", unsigned(code), driverText);
    else
      message.Format("ERROR (0x%x) at channel %d:\n%s", unsigned(code), channel, driverText);
  }
  AfxMessageBox(message, MB_ICONSTOP | MB_OK);
  orb_clear_error_();
  return code;
}

// Uses the name that ReadModuleInfo filled in, for example "T-A07/S (Board: 0 Slot: 2 Layer: 1)".
CString CModuleInfo::GetTitle() {
  CString title;
  title.Format("%s (Board: %lu Slot: %lu Layer: %lu)", modelName, board, slot, layer);
  return title;
}

CString CModuleInfo::GetModelName() { return modelName; }
CString CModuleInfo::GetVersionText() { return versionText; }
CString CModuleInfo::GetDescription() { return description; }
CString CModuleInfo::GetProductionState() { return productionState; }
CString CModuleInfo::GetProductionDate() { return productionDateText; }
