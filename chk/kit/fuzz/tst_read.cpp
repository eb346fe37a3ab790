// Feeds tolerance files to the kit's reader, opened as a procedure opens them (text mode),
// and asks for keys that the file holds and for some it lacks.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "chk/tstfile.h"
#include "win32/crt_file.h"
#include "win32/path.h"

namespace {

const std::string& TempFile() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    std::string name = std::string(dir && *dir ? dir : "/tmp") + "/tst_read_XXXXXX";
    int fd = mkstemp(name.data());
    if (fd >= 0) close(fd);
    return name;
  }();
  return path;
}

// Writes the input to a file of its own, with the host's calls (the suite's fopen takes
// Windows paths).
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
  FILE* f = w32_fopen(w32::HostToWindows(TempFile()).c_str(), "r");
  if (!f) std::abort();
  // The first few words of the file as keys, then fixed ones.
  std::string text(reinterpret_cast<const char*>(data), size);
  size_t at = 0;
  for (int k = 0; k < 4 && at < text.size(); ++k) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    size_t end = at;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    if (end > at) (void)chk::ReadTstValue(f, text.substr(at, end - at).c_str());
    at = end;
  }
  (void)chk::ReadTstValue(f, "Tolerance");
  (void)chk::ReadTstValue(f, "");
  (void)chk::ReadTstValue(f, std::string(80, 'K').c_str());
  std::fclose(f);
  return 0;
}
