// Feeds whole INS files to the interpreter's syntax check, as a check before installing
// runs it: every line read, checked, and the file's result kept.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_input_file.h"
#include "ins_interpreter.h"
#include "win32/path.h"

namespace {

const std::string& TempFile() {
  static const std::string path = fuzzing::NewTempFile("ins_file", ".ins");
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::WriteInput(TempFile(), data, size);
  const std::string path = w32::HostToWindows(TempFile());
  for (DWORD flags : {DWORD(0), DWORD(INS_FLASHFILE_SILENT)}) {
    CInsInterpreter check(flags);
    const WORD result = check.RunFile(path.c_str());
    if (result == INS_FILE_NOT_OPENED) std::abort();
  }
  return 0;
}
