// KRT1's calls made by A_QVX.
#include "krt1_calls.h"

#include "win32/module.h"

namespace krt1 {

namespace {

constexpr char kKrt1[] = "krt1.dll";
const w32::LazyProc<WORD()> GetTarbusTimeout(kKrt1, "GetTarbusTimeout");
const w32::LazyProc<WORD(char*)> GetInsPath(kKrt1, "GetInsPath");
const w32::LazyProc<WORD(const char*)> SetInsPathProc(kKrt1, "SetInsPath");

// KRT1 keeps the INS folder in a buffer of this size.
constexpr int kPathSize = 300;

// Without KRT1 a carrier gets 10 s for its reset.
constexpr WORD kDefaultTarbusTimeout = 100;

}  // namespace

WORD TarbusTimeout() { return GetTarbusTimeout ? GetTarbusTimeout() : kDefaultTarbusTimeout; }

CString InsPath() {
  if (!GetInsPath) return CString();
  char buffer[kPathSize + 1] = {};
  GetInsPath(buffer);
  buffer[kPathSize] = '\0';
  return buffer;
}

void SetInsPath(const CString& path) {
  if (SetInsPathProc) SetInsPathProc(path);
}

}  // namespace krt1
