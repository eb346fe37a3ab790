// Feeds whole INS files to the interpreter's syntax check, as a check before installing
// runs it: every line read, checked, and the file's result kept.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "ins_interpreter.h"
#include "win32/path.h"

namespace {

const std::string& TempFile() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    std::string name = std::string(dir && *dir ? dir : "/tmp") + "/ins_file_XXXXXX.ins";
    int fd = mkstemps(name.data(), 4);
    if (fd >= 0) close(fd);
    return name;
  }();
  return path;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) std::abort();
  for (size_t done = 0; done < size;) {
    ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) std::abort();
    done += size_t(n);
  }
  close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteFile(TempFile(), data, size);
  const std::string path = w32::HostToWindows(TempFile());
  for (DWORD flags : {DWORD(0), DWORD(INS_FLASHFILE_SILENT)}) {
    CInsInterpreter check(flags);
    const WORD result = check.RunFile(path.c_str());
    if (result == INS_FILE_NOT_OPENED) std::abort();
  }
  return 0;
}
