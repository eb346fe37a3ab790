// Unix-domain sockets of the machine's processes: private folders, same-user peers, frames.
#include "win32/local_socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "win32/path.h"

namespace w32::local {
namespace {

// The socket's address through the folder's descriptor; false when the name is too long.
bool AddressOf(int dirFd, const std::string& name, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // Going through the descriptor keeps the address short however deep the folder lies. The path
  // resolves only while dirFd stays open.
  const std::string path = "/proc/self/fd/" + std::to_string(dirFd) + "/" + name;
  // The terminator must fit as well. With Linux's 108-byte sun_path and descriptor 7, the prefix
  // takes 16 bytes, so names of up to 91 bytes pass.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// The folder opened for naming sockets in it, after checking that only we may enter it.
int OpenFolder(const std::string& folder) {
  // O_PATH opens the folder only as a place to name things in, not for reading its entries.
  const int fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  // Checks the opened descriptor, not the path, so the folder examined is the one used afterwards.
  // Any group or other permission bit fails: 0700 passes, 0750 does not.
  if (fstat(fd, &st) != 0 || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
    close(fd);
    errno = EACCES;
    return -1;
  }
  return fd;
}

bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end
    // the process. One send may take only part of the data, hence the loop.
    const ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

bool ReadAll(int fd, char* p, size_t n) {
  while (n > 0) {
    const ssize_t r = recv(fd, p, n, 0);
    if (r < 0 && errno == EINTR) continue;
    // 0 means the peer closed the connection before all n bytes arrived, which counts as failure.
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

}  // namespace

std::string PrivateFolder(const std::string& name) {
  const std::string home = Krt32Home();
  // The result is ignored because the folder usually exists; a real failure shows up in the next
  // mkdir.
  mkdir(home.c_str(), 0700);
  const std::string folder = home + "/" + name;
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat st;
  // lstat does not follow links, so a symbolic link in the folder's place is refused. An empty
  // string reports failure.
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return {};
  if ((st.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0) return {};
  return folder;
}

namespace {

// A socket for `name` in `folder`, handed to `use` with its address; -1 with errno set
// when the folder, the name or `use` fails.
template <class Use>
int AtSocket(const std::string& folder, const std::string& name, Use use) {
  const int dir = OpenFolder(folder);
  if (dir < 0) return -1;
  sockaddr_un address;
  int fd = -1;
  if (!AddressOf(dir, name, address)) {
    errno = ENAMETOOLONG;
  } else if ((fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) >= 0 && !use(fd, dir, address)) {
    // close may change errno, so the cause of the failure is kept across it, here and at the end.
    const int e = errno;
    close(fd);
    fd = -1;
    errno = e;
  }
  const int e = errno;
  // Closed only after use has run, because the address resolves through this descriptor. The
  // returned socket does not depend on it and belongs to the caller.
  close(dir);
  errno = e;
  return fd;
}

}  // namespace

int Listen(const std::string& folder, const std::string& name) {
  return AtSocket(folder, name, [&](int fd, int dir, const sockaddr_un& address) {
    // bind fails if the name exists, so a socket file left by an earlier process is removed first.
    // The name of a listener that is still running is taken over in the same way.
    unlinkat(dir, name.c_str(), 0);
    return bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && listen(fd, 16) == 0;
  });
}

int Connect(const std::string& folder, const std::string& name) {
  return AtSocket(folder, name, [](int fd, int, const sockaddr_un& address) {
    int rc;
    while ((rc = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address)) != 0 && errno == EINTR) {
    }
    if (rc != 0) return false;
    // The listener is checked as well as the client: Connect refuses a socket served by another
    // user with EACCES.
    if (PeerIsSameUser(fd)) return true;
    errno = EACCES;
    return false;
  });
}

// Also returns -1 when a peer of another user was turned away, so -1 does not by itself mean the
// listener has failed.
int Accept(int listener) {
  const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return -1;
  if (!PeerIsSameUser(fd)) {
    close(fd);
    return -1;
  }
  return fd;
}

void Unlink(const std::string& folder, const std::string& name) {
  const int dir = OpenFolder(folder);
  if (dir < 0) return;
  unlinkat(dir, name.c_str(), 0);
  close(dir);
}

// The kernel supplies these credentials, not the peer's messages. Both ends of a connection use
// this check.
bool PeerIsSameUser(int fd) {
  ucred peer{};
  socklen_t length = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && length == sizeof peer &&
         peer.uid == geteuid();
}

// A frame is a four-byte little-endian length and then the bytes: "hello" is sent as 05 00 00 00
// and five characters. Large frames may take several sends, so concurrent senders on one socket
// need their own locking.
bool SendFrame(int fd, std::string_view bytes) {
  if (bytes.size() > UINT32_MAX) return false;
  Writer header;
  header.U32(static_cast<uint32_t>(bytes.size()));
  std::string frame = header.data();
  frame.append(bytes);
  return WriteAll(fd, frame.data(), frame.size());
}

bool ReadFrame(int fd, std::string& bytes, size_t limit) {
  char header[4];
  if (!ReadAll(fd, header, sizeof header)) return false;
  uint32_t length = 0;
  Reader(std::string_view(header, sizeof header)).U32(length);
  // Checked before the buffer grows, so a peer cannot force a huge allocation. The body stays
  // unread, so the stream is out of step and no further frame can be read from it.
  if (length > limit) return false;
  bytes.resize(length);
  return ReadAll(fd, bytes.data(), length);
}

// Low byte first whatever the host's byte order: 0x1234 is written as 34 12.
Writer& Writer::U16(uint16_t v) {
  const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  return Bytes(b, 2);
}

Writer& Writer::U32(uint32_t v) {
  const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 24)};
  return Bytes(b, 4);
}

bool Reader::Bytes(void* p, size_t n) {
  // Failure sticks: after one short read every later read fails, so a caller can read several
  // fields and check the last result. Comparing with the remaining size avoids the overflow that
  // pos_ + n could have.
  if (!ok_ || data_.size() - pos_ < n) return ok_ = false;
  std::memcpy(p, data_.data() + pos_, n);
  pos_ += n;
  return true;
}

bool Reader::U16(uint16_t& v) {
  uint8_t b[2];
  // On failure v keeps its old value.
  if (!Bytes(b, 2)) return false;
  v = static_cast<uint16_t>(b[0] | b[1] << 8);
  return true;
}

bool Reader::U32(uint32_t& v) {
  uint8_t b[4];
  if (!Bytes(b, 4)) return false;
  // Each byte is widened to uint32_t before shifting; as a promoted int, a high byte of 0x80 or
  // more would be shifted into the sign bit.
  v = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
      static_cast<uint32_t>(b[3]) << 24;
  return true;
}

}  // namespace w32::local
