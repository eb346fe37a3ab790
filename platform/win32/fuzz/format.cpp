// Feeds arbitrary format strings to the formatter and to sscanf. The input is a format,
// optionally followed by a NUL and the text to scan.
#include <cstdint>
#include <cstring>
#include <string>

#include "win32/crt.h"
#include "win32/format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  size_t split = bytes.find('\0');
  std::string fmt = bytes.substr(0, split);
  std::string input = split == std::string::npos ? fmt : bytes.substr(split + 1);

  int count = 0;
  const char* none = nullptr;
  // Every kind of argument, then none at all: missing arguments must be harmless.
  w32::Format(fmt.c_str(), 42, -1LL, 3.5, "text", L"wide", nullptr, none, &count, 'c', (unsigned short)7,
              -0.0, 1e308, (wchar_t)0x20AC, (void*)&count, true);
  w32::Format(fmt.c_str());
  w32::Format(fmt.c_str(), 1e-300);

  int i = 0;
  short s = 0;
  int64_t big = 0;
  double d = 0;
  float f = 0;
  char text[16];
  wchar_t wide[8];
  char c[1];  // char destinations are arrays: a plain char* has no known bound
  void* p = nullptr;
  sscanf(input.c_str(), fmt.c_str(), &i, &s, &big, &d, &f, text, wide, c, &p, text, &i);
  sscanf(input.c_str(), fmt.c_str(), text);
  return 0;
}
