// Simulated devices on PC serial ports (pty_server.h).
#include "pty_server.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "win32/clock.h"
#include "win32/serial.h"
#include "win32/sync.h"

namespace bench {

// The peer of a server's port: counts the bytes that the suite wrote and read, and makes
// the server's thread count as running when bytes were written.
class PtyPeer final : public w32::SerialPortPeer {
 public:
  // The port counts the server as running again; the server may already have taken these
  // bytes and gone to sleep, so it is woken to look again and count itself blocked anew.
  void Written(DWORD n) override {
    written.fetch_add(n);
    std::lock_guard<std::mutex> lock(mutex_);
    if (presence_) {
      presence_->Join();
      presence_->Unblock();
    }
    if (wake_ >= 0) {
      const uint64_t one = 1;
      (void)!write(wake_, &one, sizeof one);
    }
  }
  void Read(DWORD n) override { read.fetch_add(n); }
  void AwaitIdle() override {
    w32::BlockedScope blocked;  // a server between the pieces of an answer sleeps on the clock
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait_for(lock, std::chrono::seconds(20), [&] { return gone_ || processed_ >= written.load(); });
  }
  // The server has done what it does now with the first `n` bytes written.
  void Processed(uint64_t n) {
    std::lock_guard<std::mutex> lock(mutex_);
    processed_ = n;
    idle_.notify_all();
  }
  void Gone() {
    std::lock_guard<std::mutex> lock(mutex_);
    gone_ = true;
    idle_.notify_all();
  }
  void SetPresence(w32::Presence* p, int wake) {
    std::lock_guard<std::mutex> lock(mutex_);
    presence_ = p;
    wake_ = wake;
  }
  std::atomic<uint64_t> written{0}, read{0};

 private:
  std::mutex mutex_;
  std::condition_variable idle_;
  uint64_t processed_ = 0;
  bool gone_ = false;
  w32::Presence* presence_ = nullptr;
  int wake_ = -1;
};

PtyServer::PtyServer(uint16_t com) : com_(com), peer_(std::make_shared<PtyPeer>()) {}

PtyServer::~PtyServer() { Stop(); }

bool PtyServer::Start() {
  char name[256] = {};
  if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return false;
  fcntl(master_, F_SETFL, O_NONBLOCK);
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  stop_ = eventfd(0, EFD_CLOEXEC);
  wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  device_ = name;
  w32::RegisterSerialPort(com_, device_, peer_);
  thread_ = std::make_unique<std::thread>([this] { Run(); });
  return true;
}

void PtyServer::Stop() {
  if (!thread_) return;
  w32::RegisterSerialPort(com_, "", nullptr);
  uint64_t one = 1;
  (void)!write(stop_, &one, sizeof one);
  thread_->join();
  thread_.reset();
  HangUp();
  close(slave_);
  close(stop_);
  close(wake_);
}

void PtyServer::Abandon() { (void)thread_.release(); }

void PtyServer::HangUp() {
  if (master_ >= 0) close(master_);
  master_ = -1;
  peer_->Gone();
}

bool PtyServer::Stopping() {
  pollfd p = {stop_, POLLIN, 0};
  return poll(&p, 1, 0) > 0;
}

void PtyServer::Run() {
  w32::Presence& presence = w32::ThisThreadPresence();
  peer_->SetPresence(&presence, wake_);
  std::vector<uint8_t> in;
  while (!Stopping()) {
    uint8_t buffer[4096];
    ssize_t n = master_ >= 0 ? read(master_, buffer, sizeof buffer) : -1;
    if (n > 0) {
      consumed_ += uint64_t(n);
      in.insert(in.end(), buffer, buffer + n);
      Serve(in);
      peer_->Processed(consumed_);
      continue;
    }
    if (master_ >= 0 && consumed_ < peer_->written.load()) {  // bytes on their way
      pollfd p = {master_, POLLIN, 0};
      poll(&p, 1, 1);
      continue;
    }
    presence.Block();
    if (master_ >= 0 && consumed_ < peer_->written.load()) {
      presence.Unblock();
      continue;
    }
    pollfd p[3] = {{stop_, POLLIN, 0}, {wake_, POLLIN, 0}, {master_, POLLIN, 0}};
    poll(p, master_ >= 0 ? 3 : 2, -1);
    uint64_t wakes = 0;
    (void)!read(wake_, &wakes, sizeof wakes);
    presence.Unblock();
  }
  peer_->SetPresence(nullptr, -1);
  peer_->Gone();
}

void PtyServer::Answer(const std::vector<uint8_t>& bytes, size_t pieceBytes, uint32_t pieceMs) {
  const size_t piece = pieceBytes ? pieceBytes : bytes.size();
  for (size_t at = 0; at < bytes.size() && master_ >= 0; at += piece) {
    if (at && pieceMs) {
      peer_->Processed(consumed_);  // what comes now comes later
      Sleep(pieceMs);
    }
    const size_t n = std::min(piece, bytes.size() - at);
    size_t done = 0;
    while (done < n) {
      ssize_t w = write(master_, bytes.data() + at + done, n - done);
      if (w > 0) {
        done += size_t(w);
      } else {
        pollfd p = {master_, POLLOUT, 0};
        if (poll(&p, 1, 1000) <= 0 || Stopping()) return;
      }
    }
    answered_ += n;
    Settle();
  }
}

// Waits (a short while at most) until everything answered so far is readable on the port
// or has been read from it: the terminal moves bytes from master to slave later.
void PtyServer::Settle() {
  for (int i = 0; i < 20000 && !Stopping(); ++i) {
    int queued = 0;
    ioctl(slave_, FIONREAD, &queued);
    if (uint64_t(queued) + peer_->read.load() >= answered_) return;
    pollfd p = {slave_, POLLIN, 0};
    poll(&p, 1, 0);
    usleep(50);
  }
}

}  // namespace bench
