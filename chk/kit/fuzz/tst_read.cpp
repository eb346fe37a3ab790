// Feeds tolerance files to the kit's reader, opened as a procedure opens them (text mode),
// and asks for keys that the file holds and for some it lacks.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_input_file.h"
#include "chk/tstfile.h"
#include "win32/crt_file.h"
#include "win32/path.h"

namespace {

const std::string& TempFile() {
  static const std::string path = fuzzing::NewTempFile("tst_read");
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::WriteInput(TempFile(), data, size);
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
