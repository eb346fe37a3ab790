// Feeds arbitrary bytes to the INS interpreter: as one line, and as a file run.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ins_interpreter.h"
#include "win32/path.h"

namespace {

// The file is made on the first call and its name reused for every later input; mkstemp replaces
// the X's in place.
const std::string& TempFile() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    std::string name = std::string(dir && *dir ? dir : "/tmp") + "/ins_line_XXXXXX";
    int fd = mkstemp(name.data());
    if (fd >= 0) close(fd);
    return name;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CString line(reinterpret_cast<const char*>(data), static_cast<int>(size));
  CString help, output, error;
  // The first input byte decides whether the silent flag is set, so the fuzzer reaches both modes.
  CInsInterpreter ins(size > 0 ? data[0] & INS_FLASHFILE_SILENT : 0);
  int result = ins.ExecuteLine(line, FALSE, help, output, error);
  if (result < 0 || result > 2) std::abort();
  // A result of 1 has to come with an error code.
  if (result == 1 && ins.GetErrorCode() == 0) std::abort();

  if (FILE* f = std::fopen(TempFile().c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
    // A fresh interpreter, so that nothing the single line left behind affects the file run.
    CInsInterpreter run(0);
    run.RunFile(w32::HostToWindows(TempFile()).c_str());
  }
  return 0;
}
