// Feeds files to the version-record reader: whatever the bytes, the size, the copy and the
// query agree, and the fixed part found lies inside the copy.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_input_file.h"
#include "win32/error.h"
#include "win32/path.h"
#include "win32/version.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzzing::NewTempFile("version", ".dll");
  static const std::string winPath = w32::HostToWindows(path);
  fuzzing::WriteInput(path, data, size);
  DWORD n = GetFileVersionInfoSizeA(winPath.c_str(), nullptr);
  if (n == 0) return 0;
  if (n > 0xFFFF) std::abort();
  std::vector<uint32_t> copy((n + 3) / 4);
  if (!GetFileVersionInfoA(winPath.c_str(), 0, n, copy.data())) std::abort();
  void* block = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(copy.data(), "\\", &block, &length)) std::abort();
  auto* fixed = static_cast<const uint8_t*>(block);
  auto* begin = reinterpret_cast<const uint8_t*>(copy.data());
  if (fixed < begin || fixed + length > begin + n || length != sizeof(VS_FIXEDFILEINFO)) std::abort();
  if (static_cast<const VS_FIXEDFILEINFO*>(block)->dwSignature != VS_FFI_SIGNATURE) std::abort();
  return 0;
}
