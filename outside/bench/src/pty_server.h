// A simulated device on a PC serial port: a pseudo-terminal pair that the bench opens in
// each process that loads it, its slave registered as the run-time device of COM<com>, and
// a thread of the bench that answers on the master side, so the suite's serial code runs
// on a real terminal (the boot monitors, the process calibrator).
//
// Under the virtual clock the server's thread is a participant: it counts as running from
// the moment bytes are written to its port until its answer can be read on the port.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace bench {

class PtyPeer;

class PtyServer {
 public:
  explicit PtyServer(uint16_t com);
  virtual ~PtyServer();
  PtyServer(const PtyServer&) = delete;
  PtyServer& operator=(const PtyServer&) = delete;

  bool Start();
  // Stop() must run before the deriving object goes (its destructor calls it).
  void Stop();
  // After fork: the thread is gone; the child forgets the server without joining it.
  void Abandon();

  uint16_t com() const { return com_; }
  const std::string& device() const { return device_; }

 protected:
  // Answers what it can of the bytes received so far, taking what it used from `in`.
  virtual void Serve(std::vector<uint8_t>& in) = 0;
  // Writes an answer (in pieces of `pieceBytes`, `pieceMs` apart on the one clock, when
  // given) and returns once the port can read it.
  void Answer(const std::vector<uint8_t>& bytes, size_t pieceBytes = 0, uint32_t pieceMs = 0);
  // The server hangs up its end of the line.
  void HangUp();
  bool HungUp() const { return master_ < 0; }

 private:
  void Run();
  bool Stopping();
  void Settle();

  const uint16_t com_;
  int master_ = -1, slave_ = -1, stop_ = -1, wake_ = -1;
  std::string device_;
  std::shared_ptr<PtyPeer> peer_;
  std::unique_ptr<std::thread> thread_;
  uint64_t consumed_ = 0, answered_ = 0;
};

}  // namespace bench
