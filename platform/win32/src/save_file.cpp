/*
 * Replaces a host file as a whole. The contents go into a temporary file in the target's folder,
 * which gets its permissions, is synced and closed, and is then renamed over the target. A failure
 * before or at the rename removes the temporary file and leaves the target as it was. The caller
 * then gets false and, if it passed a string, a message with the step and the system error.
 */
#include "win32/save_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace w32 {

namespace {

bool Fail(std::string* error, const std::string& what, const std::string& path, int err) {
  if (error) *error = what + " " + path + ": " + std::strerror(err);
  return false;
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

bool SaveWholeFile(const std::string& hostPath, std::string_view contents, std::string* error) {
  if (hostPath.empty()) return Fail(error, "cannot save", "(no file)", ENOENT);
  const std::filesystem::path target(hostPath);
  std::string folder = target.parent_path().string();
  if (folder.empty()) folder = ".";
  // A name of its own beside the target, so that two saves never share a temporary file.
  std::string tmp = (std::filesystem::path(folder) / ("." + target.filename().string() + ".XXXXXX")).string();
  int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return Fail(error, "cannot create a file in", folder, errno);
  auto abandon = [&](const char* what) {
    // errno is copied first because close and unlink can change it before the message is built.
    const int err = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    return Fail(error, what, hostPath, err);
  };
  struct stat st {};
  // A file being replaced keeps its permission bits; a new one gets 0644, as mkostemp creates with
  // 0600.
  const mode_t mode = ::stat(hostPath.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  if (::fchmod(fd, mode) != 0) return abandon("cannot set the permissions of");
  if (!WriteAll(fd, contents)) return abandon("cannot write");
  if (::fsync(fd) != 0) return abandon("cannot sync");
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    return Fail(error, "cannot write", hostPath, err);
  }
  if (::rename(tmp.c_str(), hostPath.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    return Fail(error, "cannot replace", hostPath, err);
  }
  // The rename is an entry in the folder, so the folder is synced too; a failure here is not
  // reported, as the new file is already in place.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace w32
