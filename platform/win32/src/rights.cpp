// The machine's user and their rights, kept as a marker file of the machine.
#include "win32/rights.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "win32/atomic_file.h"
#include "win32/path.h"

namespace w32 {

namespace {
std::string MarkerPath() { return Krt32Home() + "/plain_user"; }
}  // namespace

bool PlainUser() {
  struct stat st;
  return ::stat(MarkerPath().c_str(), &st) == 0;
}

void SetPlainUserForTesting(bool plain) {
  if (plain)
    AtomicWrite(MarkerPath(), "a plain user: HKEY_LOCAL_MACHINE and the service manager refuse writing\n");
  else
    std::remove(MarkerPath().c_str());
}

}  // namespace w32
