// KRT32's program entry: the application object and the exit status.
#include <afxwin.h>

#include <cstdio>

#include "krt32_app.h"

namespace {

CKrt32App theApp;

// The command line without the program's name (its quoted path, or its first word).
LPSTR ArgumentsOf(LPSTR line) {
  if (!line) return line;
  char* p = line;
  if (*p == '"') {
    ++p;
    while (*p && *p != '"') ++p;
    if (*p == '"') ++p;
  } else {
    while (*p && *p != ' ' && *p != '\t') ++p;
  }
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

}  // namespace

int main(int, char**) {
  const int result = AfxWinMain(GetModuleHandleA(nullptr), nullptr, ArgumentsOf(GetCommandLineA()), SW_SHOWNORMAL);
  // An exit status holds 8 bits: a larger installation result is also told in full.
  if (g_installRequested && DWORD(result) >= 256) {
    std::fflush(stdout);
    std::fprintf(stderr, "Installation result: %d\n", result);
    std::fflush(stderr);
  }
  return ExitStatusForResult(DWORD(result));
}
