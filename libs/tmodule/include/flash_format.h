// What the flash installer reads of outside files: the signature block of an MDD program
// file and the commands of an INS line that bring files into the flash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace flashformat {

// Reads up to `length` bytes at `offset` of a file into `out`; the number read.
using ReadAt = std::function<size_t(uint32_t offset, void* out, size_t length)>;

// The self-description of an MDD program file (a DOS executable).
struct MddProgram {
  uint16_t number = 0;                        // the module record's program number
  std::vector<std::pair<uint16_t, uint16_t>> versions;  // (MDD identifier, version)
  bool versionListEnded = false;              // the list reached its end entry
  std::vector<uint16_t> dependencies;         // up to the first 0, at most eight
};

constexpr uint32_t kMddMagic = 0x87654321;
constexpr uint16_t kMessageProgram = 0x8FFF;

// Reads the signature block and module record; false when the file has none.
bool ReadMddHeader(const ReadAt& read, MddProgram* out, uint32_t* versionsAt, uint32_t* dependenciesAt);
// Whether the program fits a module of MDD identifier `id` and version byte `version`
// (hasModule false: the module's identity could not be read). Reads the lists as needed.
bool MddAccepts(const ReadAt& read, uint32_t versionsAt, uint32_t dependenciesAt, bool hasModule, uint16_t id,
                uint8_t version, MddProgram* program);

// An INS line upper-cased and stripped of white space at both ends.
std::string NormalizeLine(const std::string& line);

// ORBLOADMDD's values. 0 read; 1 a keyword is missing; 2 a value is not hexadecimal.
struct LoadMdd {
  uint32_t slot = 0, layer = 0, program = 0;
};
int ParseLoadMdd(const std::string& line, LoadMdd* out);

// The quoted name behind FILE= of an ORBINST or ORBFLASHFILE line; false when missing.
bool ParseFileName(const std::string& line, std::string* name);

}  // namespace flashformat
