#include "chm_paths.h"

#include <afxwin.h>

#include <vector>

#include "win32/file.h"
#include "win32/registry.h"

namespace {

constexpr DWORD kMaxValueChars = 200;
constexpr const char* kRootKey = "SOFTWARE\\Quorva\\KRT32";

struct Setting {
  const char* subKey;
  const char* value;
  const char* pattern;  // the Zox image pattern of a board type
};

// By kind, 1 to 7.
const Setting kSettings[] = {
    {"", "path", nullptr},          {"\\SETTINGS", "mdd_path", nullptr}, {"\\QV2", "zox", "qv2-*.??r"},
    {"\\QV6", "zox", "qv6-*.??r"},  {"\\QV7", "zox", "qv7-*.??r"},       {"\\QV8", "zox", "qv8-*.??r"},
    {"", "path", nullptr},
};

}  // namespace

CString ChmProgramFolder() {
  char file[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, file, MAX_PATH);
  CString folder = file;
  const int slash = folder.ReverseFind('\\');
  if (slash >= 0) folder = folder.Left(slash);
  return folder + "\\";
}

BOOL ChmQueryRegistryText(HKEY key, LPCSTR name, CString& text) {
  DWORD type = 0, size = 0;
  LONG result = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
  if (result == ERROR_FILE_NOT_FOUND) return FALSE;
  std::vector<char> data(size + 1, 0);
  if (result == ERROR_SUCCESS)
    result = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
  if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
    AfxMessageBox("Error STRING", MB_ICONSTOP);
    return FALSE;
  }
  data.back() = 0;
  text = CString(data.data()).Left(static_cast<int>(kMaxValueChars));
  return TRUE;
}

BOOL ChmFileExists(LPCSTR pattern) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) return FALSE;
  FindClose(search);
  return TRUE;
}

CString ChmGetPath(int kind, int mode) {
  const CString base = ChmProgramFolder();
  if (kind < kChmPathConfig || kind > kChmPathHelp) return base;
  const Setting& setting = kSettings[kind - 1];
  const CString programPath = setting.pattern ? base + setting.pattern : base;
  if (mode == kChmPathProgram) return programPath;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, CString(kRootKey) + setting.subKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
    return programPath;
  CString value;
  const BOOL read = ChmQueryRegistryText(key, setting.value, value);
  RegCloseKey(key);
  if (!read) return base;
  // A Zox setting names an image, a pattern or "ROM", never a folder.
  if (setting.pattern) return value;
  if (kind == kChmPathHelp) value += "\\help";
  return value + "\\";
}
