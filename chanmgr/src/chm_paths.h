// The folders QVXCHM works with: the running program's folder and the suite's folder
// settings under HKEY_CURRENT_USER SOFTWARE\Quorva\KRT32.
#pragma once

#include <afx.h>

// What a path is for.
enum ChmPathKind {
  kChmPathConfig = 1,  // channel-configuration files ("path")
  kChmPathMdd = 2,     // module-driver programs (SETTINGS "mdd_path")
  kChmPathZox2 = 3,    // Zox images of board types 2, 6, 7 and 8 (QV2 ... QV8 "zox")
  kChmPathZox6 = 4,
  kChmPathZox7 = 5,
  kChmPathZox8 = 6,
  kChmPathHelp = 7,  // help pages ("path" + "help")
};

// Where to look.
constexpr int kChmPathProgram = 101;   // the program's folder
constexpr int kChmPathSettings = 100;  // the registry's setting

// The folder of the running program's executable followed by "\".
CString ChmProgramFolder();
// The folder of this library's own file (QVXCHM's, wherever the program lies) followed by
// "\"; ChanAid1 lies beside it.
CString ChmLibraryFolder();
// The installation's base folder (the one above the library's bin folder) followed by "\".
CString ChmInstallationFolder();
// A path as a program hands it in: a host path ("/home/...") in its Windows form
// ("Z:\home\..."), any other as it is.
CString ChmEnteredPath(LPCSTR path);

// A path of the kind. Mode 101: the program's folder, for a Zox kind followed by the
// board type's image pattern ("qv8-*.??r"). Otherwise the registry's value: a folder
// followed by "\" ("help\" added for kind 7), or for a Zox kind the image, pattern or
// "ROM" as the setting holds it. Without the setting (a key that does not open, a value
// that is missing or unreadable) a driver or Zox kind gives the installation's own
// "driver\" folder or "zox\qv8-*.*" image, as KRT32 starts with; the other kinds give
// mode 101's path for a key that does not open, else the program's folder alone.
CString ChmGetPath(int kind, int mode);

// Reads the text value name of key into text (at most 200 characters of it). FALSE when
// the value is missing, or present but no text (with the box "Error STRING").
BOOL ChmQueryRegistryText(HKEY key, LPCSTR name, CString& text);

// Whether any file matches the pattern (wildcards in its last component).
BOOL ChmFileExists(LPCSTR pattern);
