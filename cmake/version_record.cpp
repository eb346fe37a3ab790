// The version record of a program or library of the suite: a VS_VERSIONINFO with its
// VS_FIXEDFILEINFO, as a Windows file keeps it as its RT_VERSION resource 1, placed in an
// ELF section of its own so that GetFileVersionInfo reads it from the file unloaded.
// Built twice by cmake/Suite.cmake: KRT32_FILE_TYPE 1 (VFT_APP) and 2 (VFT_DLL).
#include <cstdint>

namespace {

constexpr uint32_t kMS = (uint32_t(KRT32_VERSION_MAJOR) << 16) | uint32_t(KRT32_VERSION_MINOR);
constexpr uint32_t kLS = (uint32_t(KRT32_VERSION_PATCH) << 16) | uint32_t(KRT32_VERSION_BUILD);

struct Record {
  uint16_t length;
  uint16_t valueLength;
  uint16_t type;      // 0: binary value
  char16_t key[16];   // "VS_VERSION_INFO" and its terminator
  uint16_t padding;   // to the value's 32-bit boundary
  uint32_t value[13]; // VS_FIXEDFILEINFO
};
static_assert(sizeof(Record) == 92);

__attribute__((section(".krt32.version"), used, aligned(4))) const Record kVersionRecord = {
    sizeof(Record), 52, 0, u"VS_VERSION_INFO", 0,
    {0xFEEF04BDu, 0x00010000u, kMS, kLS, kMS, kLS, 0x3Fu, 0, 0x00040004u, uint32_t(KRT32_FILE_TYPE), 0, 0, 0}};

}  // namespace
