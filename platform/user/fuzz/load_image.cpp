// Feeds image files to LoadImage with LR_LOADFROMFILE, as a bitmap, an icon at its default
// and at a chosen size, and a cursor. A file that does not decode fails with
// ERROR_INVALID_DATA; what decodes is deleted again.
#include <fcntl.h>
#include <unistd.h>

#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "user/resource.h"
#include "win32/error.h"
#include "win32/path.h"

namespace {

const std::string& TempFile() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    std::string name = std::string(dir && *dir ? dir : "/tmp") + "/load_image_XXXXXX";
    int fd = mkstemp(name.data());
    if (fd >= 0) close(fd);
    return name;
  }();
  return path;
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) std::abort();
  for (size_t done = 0; done < size;) {
    ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) std::abort();
    done += size_t(n);
  }
  close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteFile(TempFile(), data, size);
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
