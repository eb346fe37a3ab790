// Feeds the INS-to-INF conversion: any bytes as an INS file, converted in the measuring
// mode; a program file PROG.LIB lies in the file's folder.
#include <stdlib.h>

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "flash_api.h"

namespace {

// The Windows path of a host path (Z: is the host's root).
std::string Windows(const std::string& host) {
  std::string w = "Z:" + host;
  for (char& c : w)
    if (c == '/') c = '\\';
  return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = [] {
    char pattern[] = "/tmp/ins_to_inf.XXXXXX";
    const std::string made = Windows(mkdtemp(pattern) ? pattern : "/tmp");
    if (FILE* f = std::fopen((made + "\\PROG.LIB").c_str(), "wb")) {
      std::fputs("program", f);
      std::fclose(f);
    }
    ::SetCurrentDirectoryA(made.c_str());
    return made;
  }();
  const std::string ins = folder + "\\FUZZ.INS";
  FILE* f = std::fopen(ins.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  DWORD next = 0;
  WORD task = 0;
  qv8_install_flash(ins.c_str(), 0, 0x1000, &next, &task);
  return 0;
}
