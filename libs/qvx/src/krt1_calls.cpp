// KRT1's calls made by A_QVX.
#include "krt1_calls.h"

#include "win32/module.h"
#include "win32/registry.h"

namespace krt1 {

namespace {

// Forwards calls to krt1.dll through lazily bound procedures, each tested before it is called, so
// that a missing library or export leads to a fallback instead of a failed call. Simple queries
// fall back to a fixed value or an empty path, and the bit-field functions to the same work done
// here. SettingsKey opens its key in the constructor, and its reads and writes then depend on that
// one result until the destructor closes the key.
constexpr char kKrt1[] = "krt1.dll";
const w32::LazyProc<WORD()> GetTarbusTimeout(kKrt1, "GetTarbusTimeout");
const w32::LazyProc<WORD(char*)> GetInsPath(kKrt1, "GetInsPath");
const w32::LazyProc<WORD(const char*)> SetInsPathProc(kKrt1, "SetInsPath");
const w32::LazyProc<WORD(const char*, DWORD, DWORD)> GetErrorHandler(kKrt1, "GetErrorHandler");
const w32::LazyProc<WORD()> GetUserMode(kKrt1, "GetUserMode");
const w32::LazyProc<WORD(char*)> GetKrt32Path(kKrt1, "GetKrt32Path");
const w32::LazyProc<WORD(const char*, const char*, DWORD)> ShowHelpFileProc(kKrt1, "ShowHelpFile");
const w32::LazyProc<DWORD(DWORD, WORD, WORD)> UlBitXy(kKrt1, "ulBITxy");
const w32::LazyProc<WORD(DWORD*, WORD, WORD, DWORD)> UlXyBit(kKrt1, "ulxyBIT");
const w32::LazyProc<WORD(WORD, const WORD*, const char*, const char*, char*)> SaveValues(kKrt1, "SaveEepromValues");
const w32::LazyProc<WORD(WORD, WORD*, const char*, const char*, char*)> LoadValues(kKrt1, "LoadEepromValues");
const w32::LazyProc<WORD(const char*, HKEY*)> CreateReg(kKrt1, "CreateReg");
const w32::LazyProc<WORD(HKEY, const char*, char*)> ReadRegString(kKrt1, "ReadRegString");
const w32::LazyProc<WORD(HKEY, const char*, DWORD*)> ReadRegDword(kKrt1, "ReadRegDword");
const w32::LazyProc<WORD(HKEY, const char*, const char*)> WriteRegString(kKrt1, "WriteRegString");
const w32::LazyProc<WORD(HKEY, const char*, DWORD)> WriteRegDword(kKrt1, "WriteRegDword");

// The name buffer the value-file calls fill, and the strings KRT1's registry reads give
// back at most (with the terminator).
constexpr int kFileNameSize = 200;
constexpr int kRegStringSize = MAX_PATH;

// Fields 4 to 7 give width 4 and mask 0xF, not yet shifted into place. The full width is handled
// apart because shifting a 32-bit value by 32 is undefined in C++. Callers check first <= last
// beforehand.
DWORD FieldMask(WORD first, WORD last) {
  const int width = last - first + 1;
  return width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1u);
}

// KRT1 keeps the INS folder in a buffer of this size.
constexpr int kPathSize = 300;

// Without KRT1 a carrier gets 10 s for its reset.
constexpr WORD kDefaultTarbusTimeout = 100;

}  // namespace

WORD TarbusTimeout() { return GetTarbusTimeout ? GetTarbusTimeout() : kDefaultTarbusTimeout; }

namespace {

// The buffer starts zeroed and has one byte beyond kPathSize, which is set to zero again after the
// call, so the text ends inside the buffer even when all 300 bytes were filled.
CString PathFrom(const w32::LazyProc<WORD(char*)>& get) {
  if (!get) return CString();
  char buffer[kPathSize + 1] = {};
  get(buffer);
  buffer[kPathSize] = '\0';
  return buffer;
}

}  // namespace

CString InsPath() { return PathFrom(GetInsPath); }

CString Krt32Path() { return PathFrom(GetKrt32Path); }

WORD ErrorHandler(const char* caption) { return GetErrorHandler ? GetErrorHandler(caption, 0, 0) : 0; }

WORD UserMode() { return GetUserMode ? GetUserMode() : 0; }

void ShowHelpFile(const char* file, const char* topic) {
  if (ShowHelpFileProc) ShowHelpFileProc(file, topic, 0);
}

// Without KRT1, value 0xABCD with bits 4 to 7 is shifted to 0xABC and masked to 0xC. A reversed
// range, or one reaching past bit 31, gives 0.
DWORD BitField(DWORD value, WORD first, WORD last) {
  if (UlBitXy) return UlBitXy(value, first, last);
  return first <= last && last < 32 ? (value >> first) & FieldMask(first, last) : 0;
}

void SetBitField(DWORD* target, WORD first, WORD last, DWORD value) {
  if (UlXyBit) {
    UlXyBit(target, first, last, value);
    return;
  }
  // A null target or an impossible range leaves everything as it was.
  if (!target || first > last || last >= 32) return;
  // With *target 0xFFFF, bits 4 to 7 and value 2, the mask is 0xF0 and the result 0xFF2F. Bits of
  // value too high for the field are masked off and cannot spill into its neighbours.
  const DWORD mask = FieldMask(first, last) << first;
  *target = (*target & ~mask) | ((value << first) & mask);
}

void SetInsPath(const CString& path) {
  if (SetInsPathProc) SetInsPathProc(path);
}

// The file name that KRT1 puts into the buffer is dropped; callers get only the result code.
WORD SaveEepromValues(WORD count, const WORD* words, const char* key) {
  if (!SaveValues) return 2;
  char name[kFileNameSize + 1] = {};
  return SaveValues(count, words, key, "", name);
}

WORD LoadEepromValues(WORD count, WORD* words, const char* key) {
  if (!LoadValues) return 2;
  char name[kFileNameSize + 1] = {};
  return LoadValues(count, words, key, "", name);
}

// Only a result of exactly 1 counts as open. Otherwise the object stays usable, but its reads give
// false, its writes do nothing and the destructor closes nothing.
SettingsKey::SettingsKey(const char* path) { open_ = CreateReg && CreateReg(path, &key_) == 1; }

SettingsKey::~SettingsKey() {
  if (open_) RegCloseKey(key_);
}

// The text goes through a local buffer and reaches value only on success, so a caller can put its
// default there first and ignore a failed read.
bool SettingsKey::ReadString(const char* name, CString& value) const {
  char buffer[kRegStringSize + 1] = {};
  if (!open_ || !ReadRegString || ReadRegString(key_, name, buffer) != 1) return false;
  value = buffer;
  return true;
}

// Like ReadString, leaves value untouched on failure.
bool SettingsKey::ReadDword(const char* name, DWORD& value) const {
  DWORD v = 0;
  if (!open_ || !ReadRegDword || ReadRegDword(key_, name, &v) != 1) return false;
  value = v;
  return true;
}

// A write is dropped silently when the key is not open, and KRT1's own result is not passed on; a
// caller that needs to know can only ask IsOpen beforehand.
void SettingsKey::WriteString(const char* name, const char* value) const {
  if (open_ && WriteRegString) WriteRegString(key_, name, value);
}

void SettingsKey::WriteDword(const char* name, DWORD value) const {
  if (open_ && WriteRegDword) WriteRegDword(key_, name, value);
}

}  // namespace krt1
