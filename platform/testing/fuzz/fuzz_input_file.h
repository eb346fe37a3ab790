// For fuzz targets whose reader takes a file: each input is written, with the host's own
// calls (the suite's fopen takes Windows paths), to one temporary file of the target's.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace fuzzing {

// A new empty file in TMPDIR (or /tmp) whose name starts with `stem` and ends with
// `suffix` (an extension a reader may look at).
inline std::string NewTempFile(const std::string& stem, const std::string& suffix = "") {
  const char* dir = std::getenv("TMPDIR");
  std::string name = std::string(dir && *dir ? dir : "/tmp") + "/" + stem + "_XXXXXX" + suffix;
  int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
  if (fd < 0) std::abort();
  close(fd);
  return name;
}

// Replaces the file's contents with the input.
inline void WriteInput(const std::string& path, const uint8_t* data, size_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) std::abort();
  for (size_t done = 0; done < size;) {
    ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) std::abort();
    done += static_cast<size_t>(n);
  }
  close(fd);
}

}  // namespace fuzzing
