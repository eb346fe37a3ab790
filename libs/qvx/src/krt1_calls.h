// What A_QVX asks of the support library KRT1, bound by name at first use.
#pragma once

#include <afx.h>

namespace krt1 {

// The time-out of a Tarbus carrier's reset, in 0.1 s.
WORD TarbusTimeout();

// The folder of INS files; empty when KRT1 is missing.
CString InsPath();
// Stores the folder of INS files (nothing when KRT1 is missing).
void SetInsPath(const CString& path);

// Shows a pending older-family error in KRT1's error box under caption; 1 when it did, 0
// also when KRT1 is missing.
WORD ErrorHandler(const char* caption);
// The user level (0 the lowest); 0 when KRT1 is missing.
WORD UserMode();
// The product folder; empty when KRT1 is missing.
CString Krt32Path();
// The bits first to last of value, and value put into those bits of *target (KRT1's
// bit-field functions; computed here when KRT1 is missing).
DWORD BitField(DWORD value, WORD first, WORD last);
void SetBitField(DWORD* target, WORD first, WORD last, DWORD value);
// Opens a topic of a help file.
void ShowHelpFile(const char* file, const char* topic);

// KRT1's EEPROM value files: the user chooses the file. 0 done, 1 cancelled, 2 the file did
// not open, 3 not a value file, 4 another section or word count; 2 when KRT1 is missing.
WORD SaveEepromValues(WORD count, const WORD* words, const char* key);
WORD LoadEepromValues(WORD count, WORD* words, const char* key);

// A key of the suite's settings under HKEY_CURRENT_USER, opened (created) through KRT1 and
// closed when it goes. Reads give false when the value is missing or of another type.
class SettingsKey {
 public:
  explicit SettingsKey(const char* path);
  ~SettingsKey();
  SettingsKey(const SettingsKey&) = delete;
  SettingsKey& operator=(const SettingsKey&) = delete;

  bool IsOpen() const { return open_; }
  bool ReadString(const char* name, CString& value) const;
  bool ReadDword(const char* name, DWORD& value) const;
  void WriteString(const char* name, const char* value) const;
  void WriteDword(const char* name, DWORD value) const;

 private:
  HKEY key_ = nullptr;
  bool open_ = false;
};

}  // namespace krt1
