// Feeds image files to LoadImage with LR_LOADFROMFILE, as a bitmap, an icon at its default
// and at a chosen size, and a cursor. A file that does not decode fails with
// ERROR_INVALID_DATA; what decodes is deleted again.
#include <fcntl.h>
#include <unistd.h>

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_input_file.h"
#include "user/resource.h"
#include "win32/error.h"
#include "win32/path.h"

namespace {

const std::string& TempFile() {
  static const std::string path = fuzzing::NewTempFile("load_image");
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::WriteInput(TempFile(), data, size);
  const std::string path = w32::HostToWindows(TempFile());
  static const struct {
    UINT type;
    int cx, cy;
    UINT flags;
  } kLoads[] = {{IMAGE_BITMAP, 0, 0, 0},
                {IMAGE_ICON, 0, 0, LR_DEFAULTSIZE},
                {IMAGE_ICON, 16, 16, 0},
                {IMAGE_CURSOR, 0, 0, LR_DEFAULTSIZE}};
  for (const auto& l : kLoads) {
    SetLastError(0);
    HANDLE h = LoadImageA(nullptr, path.c_str(), l.type, l.cx, l.cy, l.flags | LR_LOADFROMFILE);
    if (!h) {
      if (GetLastError() != ERROR_INVALID_DATA) std::abort();
      continue;
    }
    if (l.type == IMAGE_BITMAP) DeleteObject(h);
    else DestroyIcon(static_cast<HICON>(h));
  }
  return 0;
}
