// Unix-domain sockets between the processes of one machine ($KRT32_HOME), as COM's class
// objects and the services' control connections use them.
//
// Sockets live in folders of the machine's state that only the user may enter (mode 0700,
// owned by the user); a folder of other rights or another owner is refused. A socket is
// bound and reached through the folder's descriptor (/proc/self/fd/N/name), so the length
// of $KRT32_HOME does not matter. Both ends of a connection admit only a peer of the same
// user (SO_PEERCRED). Messages are frames: a 32-bit little-endian length, then the bytes;
// a frame longer than its reader allows is malformed, and the connection is closed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "win32/export.h"

KRT_BEGIN_EXPORTS
namespace w32::local {

// $KRT32_HOME/<name>, made when missing; "" when it cannot be made private to the user.
std::string PrivateFolder(const std::string& name);

// A listening socket `name` in `folder` (a stale socket of that name is replaced), or -1
// with errno set. Close-on-exec, like every descriptor here.
int Listen(const std::string& folder, const std::string& name);
// A connection to the socket, or -1 with errno set (ENOENT, ECONNREFUSED: nobody listens;
// EACCES: the peer is another user).
int Connect(const std::string& folder, const std::string& name);
// The next connection of a listening socket whose peer is the same user; -1 when none is
// waiting or the peer was refused (that connection is closed).
int Accept(int listener);
// Removes the socket's name (the listener stops being reachable).
void Unlink(const std::string& folder, const std::string& name);

// True when the process at the other end of the connection runs as our user.
bool PeerIsSameUser(int fd);

// Whole frames. False when the connection failed or ended, or (reading) the frame is
// longer than `limit`.
bool SendFrame(int fd, std::string_view bytes);
bool ReadFrame(int fd, std::string& bytes, size_t limit);

// Writes and reads the fields of a frame, little-endian.
class Writer {
 public:
  Writer& U8(uint8_t v) { return Bytes(&v, 1); }
  Writer& U16(uint16_t v);
  Writer& U32(uint32_t v);
  Writer& Bytes(const void* p, size_t n) {
    data_.append(static_cast<const char*>(p), n);
    return *this;
  }
  const std::string& data() const { return data_; }

 private:
  std::string data_;
};

// Every read fails once the frame is exhausted; ok() tells whether all reads succeeded.
class Reader {
 public:
  explicit Reader(std::string_view data) : data_(data) {}
  bool U8(uint8_t& v) { return Bytes(&v, 1); }
  bool U16(uint16_t& v);
  bool U32(uint32_t& v);
  bool Bytes(void* p, size_t n);
  bool ok() const { return ok_; }
  bool AtEnd() const { return ok_ && pos_ == data_.size(); }
  size_t Left() const { return data_.size() - pos_; }

 private:
  std::string_view data_;
  size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace w32::local
KRT_END_EXPORTS
