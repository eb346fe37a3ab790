// Feeds arbitrary bytes to the flash installer's readers: as an MDD program file, as a
// flash header, and as INS lines.
#include <cstdint>
#include <cstring>
#include <string>

#include "flash_format.h"
#include "flash_header.h"

// Three passes over the same input share no state. Only the header pass checks its result; the
// other two discard theirs, so they reveal just crashes, hangs or sanitizer reports.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Behaves like a file's end: with 10 bytes of input, 8 asked for at offset 6 yield 4. The offset
  // test comes first because size - offset would otherwise wrap.
  flashformat::ReadAt read = [&](uint32_t offset, void* out, size_t length) -> size_t {
    if (offset >= size || length == 0) return 0;
    size_t n = length < size - offset ? length : size - offset;
    std::memcpy(out, data + offset, n);
    return n;
  };
  flashformat::MddProgram program;
  uint32_t versionsAt = 0, dependenciesAt = 0;
  if (flashformat::ReadMddHeader(read, &program, &versionsAt, &dependenciesAt))
    flashformat::MddAccepts(read, versionsAt, dependenciesAt, size > 0, size > 1 ? data[1] : 0, size > 2 ? data[2] : 0,
                            &program);

  BYTE header[FlashHeader::kSize] = {};
  // Short input leaves the tail zero; empty input may come with a null pointer, which memcpy must
  // not get.
  if (size) std::memcpy(header, data, size < sizeof header ? size : sizeof header);
  BYTE again[FlashHeader::kSize];
  FlashHeader::FromBytes(header).ToBytes(again);
  if (std::memcmp(header, again, sizeof header) != 0) __builtin_trap();  // what is read is written back

  std::string text(reinterpret_cast<const char*>(data), size);
  size_t at = 0;
  // With <=, the empty piece behind a last newline is parsed too: "A\n" gives "A", then "".
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    std::string line = flashformat::NormalizeLine(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    flashformat::LoadMdd v;
    flashformat::ParseLoadMdd(line, &v);
    std::string name;
    flashformat::ParseFileName(line, &name);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return 0;
}
