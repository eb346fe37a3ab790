// Feeds files to the runtime's text-mode streams and checks what they read against the
// rule: "\r\n" reads as "\n", a lone "\r" stays, Ctrl-Z ends the file. The same bytes are
// read character by character, in lines of several buffer sizes (each line ending at its
// own file position), in blocks, and around an ftell/fseek back to a remembered position.
// A stream over a descriptor that cannot be read reports the error.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_input_file.h"
#include "win32/crt_file.h"
#include "win32/path.h"

namespace {

const std::string& TempFile() {
  static const std::string path = fuzzing::NewTempFile("text_stream");
  return path;
}

// What text mode reads, and after each character read the file position that ftell gives.
std::string Expected(const uint8_t* data, size_t size, std::vector<int64_t>* positions) {
  std::string out;
  for (size_t i = 0; i < size && data[i] != 0x1A; ++i) {
    if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n') continue;
    out += char(data[i]);
    positions->push_back(static_cast<int64_t>(i + 1));
  }
  return out;
}

FILE* Open(const std::string& windowsPath) {
  FILE* f = w32_fopen(windowsPath.c_str(), "r");
  if (!f) std::abort();
  return f;
}

// A broken rule names its line.
#define Check(ok) \
  do {            \
    if (!(ok)) {  \
      std::fprintf(stderr, "text_stream.cpp:%d: %s\n", __LINE__, #ok); \
      std::abort(); \
    }             \
  } while (0)

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::WriteInput(TempFile(), data, size);
  const std::string path = w32::HostToWindows(TempFile());
  std::vector<int64_t> positions;
  const std::string expected = Expected(data, size, &positions);

  {  // character by character
    FILE* f = Open(path);
    std::string got;
    for (int c; (c = std::fgetc(f)) != EOF;) got += char(c);
    Check(got == expected && std::feof(f) && !std::ferror(f));
    std::fclose(f);
  }
  for (int bufferSize : {2, 3, 17, 4096}) {  // in lines
    FILE* f = Open(path);
    std::string got;
    char line[4096];
    // A NUL byte hides the rest of its line from strlen.
    const bool whole = expected.find('\0') == std::string::npos;
    while (std::fgets(line, bufferSize, f)) {
      got += line;
      if (whole && !got.empty()) Check(std::ftell(f) == positions[got.size() - 1]);
    }
    Check(!std::ferror(f));
    if (whole) Check(got == expected);
    std::fclose(f);
  }
  {  // in blocks, with a position remembered half way and read again from there
    FILE* f = Open(path);
    std::string got;
    char block[7];
    int64_t mark = -1;
    size_t markAt = 0;
    for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) {
      got.append(block, n);
      if (mark < 0 && got.size() >= expected.size() / 2) {
        mark = std::ftell(f);
        markAt = got.size();
      }
    }
    Check(got == expected && !std::ferror(f));
    if (mark >= 0) {
      Check(std::fseek(f, mark, SEEK_SET) == 0);
      std::string rest;
      for (int c; (c = std::fgetc(f)) != EOF;) rest += char(c);
      Check(rest == expected.substr(markAt));
    }
    std::fclose(f);
  }
  {  // a character pushed back reads again
    FILE* f = Open(path);
    const int c = std::fgetc(f);
    if (c != EOF) {
      Check(std::ungetc(c, f) == c);
      Check(std::fgetc(f) == c);
    }
    std::fclose(f);
  }
  {  // a read error is an error, not the end of the file
    int fd = open("/", O_RDONLY | O_DIRECTORY);
    FILE* f = w32_fdopen(fd, "r");
    Check(f != nullptr);
    Check(std::fgetc(f) == EOF && std::ferror(f) && !std::feof(f));
    std::fclose(f);
  }
  return 0;
}
