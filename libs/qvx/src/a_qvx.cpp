// A_QVX's exports.
#include <windows.h>
#include <commdlg.h>

#include "ins_interpreter.h"
#include "krt1_calls.h"

KRT_API DWORD WINAPI a_qvx_init(DWORD) { return 0; }

namespace {

CString CurrentFolder() {
  char buffer[MAX_PATH + 1] = {};
  GetCurrentDirectoryA(sizeof buffer, buffer);
  return buffer;
}

// The path made whole against the current folder, so that it still names the same file
// once another folder is current.
CString FullPath(const CString& path) {
  char buffer[MAX_PATH + 1] = {};
  DWORD n = GetFullPathNameA(path, sizeof buffer, buffer, nullptr);
  return n > 0 && n < sizeof buffer ? CString(buffer) : path;
}

// The user chooses an INS file in the open-file dialog; empty when cancelled.
CString ChooseInsFile() {
  char name[MAX_PATH + 1] = "*.ins";
  static const char kFilter[] = "Quorva installation files (*.ins) \0*.ins\0";
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = GetActiveWindow();
  ofn.lpstrFilter = kFilter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = name;
  ofn.nMaxFile = sizeof name;
  ofn.lpstrTitle = "Open Quorva installation file ...";
  ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  return GetOpenFileNameA(&ofn) ? CString(name) : CString();
}

}  // namespace

// Runs an INS file (a null path: the user chooses one) as the flags say. Relative names
// inside the file resolve against the file's own folder; KRT1's INS folder follows the
// last file run. Returns the interpreter's code, 519 when no file was run.
KRT_API DWORD WINAPI a_qvx_install(LPCSTR path, DWORD flags) {
  CInsInterpreter interpreter(flags & 0xFFFF);
  const CString saved = CurrentFolder();
  const CString insFolder = krt1::InsPath();
  if (!insFolder.IsEmpty()) SetCurrentDirectoryA(insFolder);
  CString file;
  if (path != nullptr) {
    file = FullPath(path);
    if (CString(path).Find('\\', 1) >= 0)
      SetCurrentDirectoryA(file.Left(file.ReverseFind('\\') + 1));
  } else {
    file = ChooseInsFile();
    if (!file.IsEmpty()) krt1::SetInsPath(CurrentFolder());
  }
  WORD code = INS_FILE_NOT_OPENED;
  if (!file.IsEmpty()) code = interpreter.RunFile(file);
  krt1::SetInsPath(CurrentFolder());
  SetCurrentDirectoryA(saved);
  return code;
}
