// Version records, read from a file's ELF section headers: the file is opened for reading
// only (a FIFO or device never blocks the reader: only regular files are read), nothing of
// it is mapped or run, and every offset and size is checked against the file before use.
#include "win32/version.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "win32/error.h"
#include "win32/path.h"

namespace w32 {
namespace {

// The longest record a 16-bit length can describe.
constexpr size_t kMaxRecord = 0xFFFF;
constexpr size_t kFixedOffset = 40;  // header (6), "VS_VERSION_INFO\0" in UTF-16 (32), padding (2)

uint16_t U16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t U32(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint64_t U64(const unsigned char* p) { return uint64_t(U32(p)) | uint64_t(U32(p + 4)) << 32; }

class File {
 public:
  explicit File(const std::string& host) {
    fd_ = ::open(host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st;
    if (fd_ >= 0 && (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) Close();
    if (fd_ >= 0) size_ = static_cast<uint64_t>(st.st_size);
  }
  ~File() { Close(); }
  bool Open() const { return fd_ >= 0; }
  // Reads exactly `count` bytes at `offset` when they lie inside the file.
  bool Read(uint64_t offset, uint64_t count, void* out) const {
    if (offset > size_ || count > size_ - offset) return false;
    auto* p = static_cast<unsigned char*>(out);
    while (count > 0) {
      ssize_t n = ::pread(fd_, p, count, static_cast<off_t>(offset));
      if (n <= 0) return false;
      p += n;
      offset += static_cast<uint64_t>(n);
      count -= static_cast<uint64_t>(n);
    }
    return true;
  }

 private:
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
  uint64_t size_ = 0;
};

// The bytes of the version section of a 64-bit little-endian ELF file, cut to the record's
// own length; empty when there is no sound record.
std::vector<unsigned char> ReadRecord(const std::string& host, DWORD* error) {
  *error = ERROR_RESOURCE_DATA_NOT_FOUND;
  File f(host);
  if (!f.Open()) {
    *error = host.empty() ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
    return {};
  }
  unsigned char eh[64];
  if (!f.Read(0, sizeof eh, eh) || std::memcmp(eh, "\x7f" "ELF", 4) != 0 || eh[4] != 2 || eh[5] != 1) return {};
  const uint64_t shoff = U64(eh + 0x28);
  const uint16_t shentsize = U16(eh + 0x3A), shnum = U16(eh + 0x3C), shstrndx = U16(eh + 0x3E);
  if (shentsize != 64 || shnum == 0 || shstrndx >= shnum) return {};
  std::vector<unsigned char> sh(size_t(shnum) * 64);
  if (!f.Read(shoff, sh.size(), sh.data())) return {};
  const unsigned char* strHeader = sh.data() + size_t(shstrndx) * 64;
  const uint64_t strOffset = U64(strHeader + 0x18), strSize = U64(strHeader + 0x20);
  constexpr uint32_t kNoBits = 8;
  if (U32(strHeader + 4) == kNoBits || strSize == 0 || strSize > (1u << 24)) return {};
  std::vector<char> names(strSize);
  if (!f.Read(strOffset, strSize, names.data())) return {};
  static constexpr char kName[] = KRT32_VERSION_SECTION;
  for (uint16_t i = 0; i < shnum; ++i) {
    const unsigned char* h = sh.data() + size_t(i) * 64;
    uint32_t name = U32(h);
    if (name >= strSize || strSize - name < sizeof kName || std::memcmp(&names[name], kName, sizeof kName) != 0) continue;
    if (U32(h + 4) == kNoBits) return {};
    const uint64_t offset = U64(h + 0x18), size = U64(h + 0x20);
    if (size < kFixedOffset + sizeof(VS_FIXEDFILEINFO)) return {};
    std::vector<unsigned char> record(size > kMaxRecord ? kMaxRecord : size);
    if (!f.Read(offset, record.size(), record.data())) return {};
    const uint16_t length = U16(record.data());
    if (length > record.size()) return {};
    record.resize(length);
    // The copy in a vector is suitably aligned for the check.
    if (!FixedInfoOfRecord(record.data(), record.size())) return {};
    *error = ERROR_SUCCESS;
    return record;
  }
  *error = ERROR_RESOURCE_TYPE_NOT_FOUND;
  return {};
}

}  // namespace

const VS_FIXEDFILEINFO* FixedInfoOfRecord(const void* record, size_t size) {
  const auto* p = static_cast<const unsigned char*>(record);
  if (!p || reinterpret_cast<uintptr_t>(p) % 4 != 0 || size < kFixedOffset + sizeof(VS_FIXEDFILEINFO)) return nullptr;
  const uint16_t length = U16(p), valueLength = U16(p + 2);
  if (length < kFixedOffset + sizeof(VS_FIXEDFILEINFO) || length > size || valueLength != sizeof(VS_FIXEDFILEINFO))
    return nullptr;
  static constexpr char kKey[] = "VS_VERSION_INFO";
  for (size_t i = 0; i < sizeof kKey; ++i)
    if (U16(p + 6 + 2 * i) != static_cast<unsigned char>(kKey[i])) return nullptr;
  if (U32(p + kFixedOffset) != VS_FFI_SIGNATURE) return nullptr;
  return reinterpret_cast<const VS_FIXEDFILEINFO*>(p + kFixedOffset);
}

}  // namespace w32

using namespace w32;

DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle) {
  if (handle) *handle = 0;
  if (!fileName || !*fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DWORD error;
  std::vector<unsigned char> record = ReadRecord(WindowsToHost(fileName), &error);
  SetLastError(error);
  return static_cast<DWORD>(record.size());
}

BOOL WINAPI GetFileVersionInfoA(LPCSTR fileName, DWORD, DWORD size, LPVOID data) {
  if (!fileName || !*fileName || !data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD error;
  std::vector<unsigned char> record = ReadRecord(WindowsToHost(fileName), &error);
  if (record.empty()) {
    SetLastError(error);
    return FALSE;
  }
  size_t n = record.size() < size ? record.size() : size;
  std::memcpy(data, record.data(), n);
  // A cut copy says how much of it is there, so that a query never reads past it.
  if (n >= 2 && n < record.size()) {
    auto* p = static_cast<unsigned char*>(data);
    p[0] = static_cast<unsigned char>(n);
    p[1] = static_cast<unsigned char>(n >> 8);
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL WINAPI VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, PUINT length) {
  if (!block || !subBlock || !buffer || !length) return FALSE;
  if (std::strcmp(subBlock, "\\") != 0) return FALSE;
  const auto* p = static_cast<const unsigned char*>(block);
  const VS_FIXEDFILEINFO* fixed = FixedInfoOfRecord(block, U16(p));
  if (!fixed) return FALSE;
  *buffer = const_cast<VS_FIXEDFILEINFO*>(fixed);
  *length = sizeof(VS_FIXEDFILEINFO);
  return TRUE;
}
