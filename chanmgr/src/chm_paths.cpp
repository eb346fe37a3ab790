#include "chm_paths.h"

#include <afxwin.h>

#include <vector>

#include "win32/file.h"
#include "win32/module.h"
#include "win32/path.h"
#include "win32/registry.h"

namespace {

constexpr DWORD kMaxValueChars = 200;
constexpr const char* kRootKey = "SOFTWARE\\Quorva\\KRT32";

struct Setting {
  const char* subKey;
  const char* value;
  const char* pattern;  // the Zox image pattern of a board type
  // Where the installation keeps what the setting names, below its base folder, when
  // KRT32 has saved no setting (as KRT32 itself starts); null: the program's folder.
  const char* installed;
};

// By kind, 1 to 7.
const Setting kSettings[] = {
    {"", "path", nullptr, nullptr},
    {"\\SETTINGS", "mdd_path", nullptr, "driver\\"},
    {"\\QV2", "zox", "qv2-*.??r", "zox\\qv2-*.*"},
    {"\\QV6", "zox", "qv6-*.??r", "zox\\qv6-*.*"},
    {"\\QV7", "zox", "qv7-*.??r", "zox\\qv7-*.*"},
    {"\\QV8", "zox", "qv8-*.??r", "zox\\qv8-*.*"},
    {"", "path", nullptr, nullptr},
};

// The folder of a path's file, with its final "\".
CString FolderOf(const char* file) {
  CString folder = file;
  const int slash = folder.ReverseFind('\\');
  return slash >= 0 ? folder.Left(slash + 1) : CString();
}

}  // namespace

CString ChmLibraryFolder() {
  char file[MAX_PATH] = {};
  // The module that holds this code: QVXCHM, or a program linked with it.
  GetModuleFileNameA(w32::ModuleFromAddress(kSettings), file, MAX_PATH);
  return FolderOf(file);
}

CString ChmInstallationFolder() {
  CString bin = ChmLibraryFolder();
  if (bin.IsEmpty()) return bin;
  return FolderOf(bin.Left(bin.GetLength() - 1));
}

CString ChmEnteredPath(LPCSTR path) {
  if (!path || path[0] != '/') return path ? path : "";
  return w32::HostToWindows(path).c_str();
}

CString ChmProgramFolder() {
  char file[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, file, MAX_PATH);
  return FolderOf(file);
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
  // Without KRT32's setting a driver or Zox image comes from the installation's own folder.
  const CString installation = ChmInstallationFolder();
  const bool fallBack = setting.installed && !installation.IsEmpty();
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, CString(kRootKey) + setting.subKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
    return fallBack ? installation + setting.installed : programPath;
  CString value;
  const BOOL read = ChmQueryRegistryText(key, setting.value, value);
  RegCloseKey(key);
  if (!read) return fallBack ? installation + setting.installed : base;
  // A Zox setting names an image, a pattern or "ROM", never a folder.
  if (setting.pattern) return value;
  if (kind == kChmPathHelp) value += "\\help";
  return value + "\\";
}
