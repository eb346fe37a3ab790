// Small ELF files for the version-record reader's tests and fuzz seeds: a 64-bit
// little-endian header, a section-name table and, optionally, a version section.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace elf_image {

inline void Put(std::string& s, size_t at, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

// A version record of the suite's form for the file version ms.ls.
inline std::string Record(uint32_t ms, uint32_t ls, uint32_t signature = 0xFEEF04BDu) {
  std::string r(92, '\0');
  Put(r, 0, 92, 2);
  Put(r, 2, 52, 2);
  const char key[] = "VS_VERSION_INFO";
  for (size_t i = 0; i < sizeof key; ++i) Put(r, 6 + 2 * i, uint8_t(key[i]), 2);
  const uint32_t fixed[13] = {signature, 0x10000, ms, ls, ms, ls, 0x3F, 0, 0x40004, 2, 0, 0, 0};
  for (int i = 0; i < 13; ++i) Put(r, 40 + 4 * size_t(i), fixed[i], 4);
  return r;
}

// An ELF file whose section ".krt32.version" (or `sectionName`) holds `section`.
inline std::string File(const std::string& section, const std::string& sectionName = ".krt32.version") {
  std::string names = std::string("\0.shstrtab\0", 11) + sectionName + std::string(1, '\0');
  std::string f(64, '\0');
  std::memcpy(f.data(), "\x7f" "ELF\x02\x01\x01", 7);
  const size_t namesAt = f.size();
  f += names;
  while (f.size() % 8) f += '\0';
  const size_t sectionAt = f.size();
  f += section;
  while (f.size() % 8) f += '\0';
  const size_t headersAt = f.size();
  f += std::string(3 * 64, '\0');
  Put(f, 0x28, headersAt, 8);
  Put(f, 0x3A, 64, 2);
  Put(f, 0x3C, 3, 2);
  Put(f, 0x3E, 1, 2);
  auto header = [&](int i, uint32_t name, uint32_t type, size_t offset, size_t size) {
    size_t h = headersAt + 64 * size_t(i);
    Put(f, h, name, 4);
    Put(f, h + 4, type, 4);
    Put(f, h + 0x18, offset, 8);
    Put(f, h + 0x20, size, 8);
  };
  header(1, 1, 3, namesAt, names.size());
  header(2, 11, 1, sectionAt, section.size());
  return f;
}

}  // namespace elf_image
