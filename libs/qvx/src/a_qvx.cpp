// A_QVX's exports.
#include <windows.h>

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

}  // namespace

// Runs an INS file (a null path: the user chooses one) as the flags say. Relative names
// inside the file resolve against the file's own folder; KRT1's INS folder follows the
// last file run. Returns the interpreter's code, 519 when no file was run.
KRT_API DWORD WINAPI a_qvx_install(LPCSTR path, DWORD flags) {
  CInsInterpreter interpreter(flags & 0xFFFF);
  const CString saved = CurrentFolder();
  const CString insFolder = krt1::InsPath();
  if (!insFolder.IsEmpty()) SetCurrentDirectoryA(insFolder);
  // Without a path the user would choose the file in a file-open dialog; there is none to
  // show here, which is a cancelled choice.
  CString file = path != nullptr ? FullPath(path) : CString();
  if (path != nullptr && CString(path).Find('\\', 1) >= 0)
    SetCurrentDirectoryA(file.Left(file.ReverseFind('\\') + 1));
  WORD code = INS_FILE_NOT_OPENED;
  if (!file.IsEmpty()) code = interpreter.RunFile(file);
  krt1::SetInsPath(CurrentFolder());
  SetCurrentDirectoryA(saved);
  return code;
}
