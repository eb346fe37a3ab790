// KRT1: EEPROM value files and the file dialog that chooses them.
#include <windows.h>
#include <commdlg.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "krt1.h"
#include "win32/atomic_file.h"
#include "win32/path.h"

namespace {

// Stores a block of up to 100 words as a keyed section of a text file that the user picks in a
// dialog, and reads it back. Saving builds the whole text in memory before the file is touched.
// Loading checks the signature line, collects the matching section in local arrays and copies to
// the caller only when every word is there, so a refused load changes neither the words nor the
// name buffer.
constexpr char kSignature[] = "; KRT1 EEPROM values";
// Sizes the local arrays of LoadEepromValues; the count check at its entry is what keeps index <
// count inside them.
constexpr WORD kMaxWords = 100;

// Results of LoadEepromValues and SaveEepromValues.
enum : WORD { kDone = 0, kCancelled = 1, kFileError = 2, kNotValueFile = 3, kWrongKey = 4 };

// KRT1's file dialog: the platform's open or save dialog (the display's, or without one
// the answer of the dialog responder). False when the user cancelled.
bool ChooseFile(bool save, std::string& windowsPath) {
  char file[1024] = {};
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  // Pairs of label and pattern, each ended by a null; the literal's own terminator supplies the
  // second null that ends the list.
  ofn.lpstrFilter = "EEPROM value files (*.krt)\0*.krt\0All files (*.*)\0*.*\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrDefExt = "krt";
  ofn.lpstrTitle = save ? "Save EEPROM values" : "Load EEPROM values";
  ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | (save ? OFN_OVERWRITEPROMPT : 0);
  // The dialog calls also return 0 when the dialog itself fails, so that case is reported as
  // cancelled too.
  if (!(save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn))) return false;
  windowsPath = file;
  return !windowsPath.empty();
}

void ReturnName(char* fileName, const std::string& name) {
  if (!fileName) return;
  // 199 bytes and the terminator fill the caller's 200-byte buffer; a longer path is cut.
  size_t n = std::min<size_t>(name.size(), 199);
  std::memcpy(fileName, name.data(), n);
  fileName[n] = 0;
}

// std::getline splits at the line feed only, so the carriage return of a CRLF file is removed
// here.
std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return s.substr(i);
}

}  // namespace

WORD WINAPI SaveEepromValues(WORD count, const WORD* words, const char* key, const char*, char* fileName) {
  if (!words || !key || !*key || count == 0 || count > kMaxWords) return kFileError;
  std::string win;
  if (!ChooseFile(true, win)) return kCancelled;
  std::string host = w32::WindowsToHost(win);
  if (host.empty()) return kFileError;
  std::string text = std::string(kSignature) + "\r\n" + key + "\r\n" + "Count=" + std::to_string(count) + "\r\n";
  for (WORD i = 0; i < count; ++i) {
    char line[32];
    // Word 5 holding 0x27 becomes "W05=0027". The key above is written as given, brackets
    // included, because loading compares it with the whole line.
    std::snprintf(line, sizeof line, "W%02u=%04X\r\n", static_cast<unsigned>(i), static_cast<unsigned>(words[i]));
    text += line;
  }
  // Replaced whole, so that a failed save leaves the previous file as it was.
  if (w32::ReplaceWholeFile(host, text) != 0) return kFileError;
  ReturnName(fileName, win);
  return kDone;
}

WORD WINAPI LoadEepromValues(WORD count, WORD* words, const char* key, const char*, char* fileName) {
  if (!words || !key || !*key || count == 0 || count > kMaxWords) return kFileError;
  std::string win;
  if (!ChooseFile(false, win)) return kCancelled;
  // Read whole first: a file whose read fails is one that cannot be opened.
  std::string host = w32::WindowsToHost(win), text;
  if (host.empty() || !w32::ReadWholeFile(host, text)) return kFileError;
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || Trim(line) != kSignature) return kNotValueFile;
  bool inSection = false, sawCount = false;
  WORD loaded[kMaxWords] = {};
  bool have[kMaxWords] = {};
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      if (inSection) break;  // the key's section ended
      inSection = line == key;
      continue;
    }
    if (!inSection) continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) return kNotValueFile;
    std::string name = line.substr(0, eq), value = line.substr(eq + 1);
    char* end = nullptr;
    if (name == "Count") {
      unsigned long n = std::strtoul(value.c_str(), &end, 10);
      // An empty value parses as 0 and is refused here as well, since count is never 0.
      if (*end || n != count) return kWrongKey;
      sawCount = true;
    } else if (name.size() >= 2 && name[0] == 'W') {
      unsigned long index = std::strtoul(name.c_str() + 1, &end, 10);
      if (*end || index >= count) return kWrongKey;
      unsigned long v = std::strtoul(value.c_str(), &end, 16);
      // The empty test is needed because strtoul turns an empty text into 0 without leaving a
      // rest. If an index occurs twice, the later line wins.
      if (*end || v > 0xFFFF || value.empty()) return kNotValueFile;
      loaded[index] = static_cast<WORD>(v);
      have[index] = true;
    }
  }
  if (!inSection || !sawCount) return kWrongKey;
  for (WORD i = 0; i < count; ++i)
    if (!have[i]) return kWrongKey;
  std::memcpy(words, loaded, count * sizeof(WORD));
  ReturnName(fileName, win);
  return kDone;
}
