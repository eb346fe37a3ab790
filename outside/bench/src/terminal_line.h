// A line of the wires served on a pseudo-terminal in this process: its slave is the device
// that the suite's serial code opens, and the bench's side moves bytes between its master
// and the line (the PC's ports, the serial interfaces' lines).
//
// Under the virtual clock the line is a clock source due at the next arrival at its port;
// its thread pumps when the port wrote and keeps the due time fresh for what the far end
// sent. Under the real clock the thread pumps all the time.
#pragma once

#include <termios.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "bench/wires.h"
#include "win32/clock.h"

namespace bench {

class Bench;

// A line's settings as a terminal has them.
SerialSettings FromTermios(const termios& t);

class TerminalLine : public w32::clock::ClockSource {
 public:
  TerminalLine(Bench* bench, std::string address) : bench_(bench), address_(std::move(address)) {}
  virtual ~TerminalLine() = default;  // a deriving class calls Stop() in its destructor
  TerminalLine(const TerminalLine&) = delete;
  TerminalLine& operator=(const TerminalLine&) = delete;

  bool Start();
  void Stop();
  void Abandon();  // after fork: the thread is not in the child

  // Moves bytes between the terminal and the line (under mutex_).
  virtual void Pump() = 0;

  int64_t NextDueMs() override { return due_.load(std::memory_order_relaxed); }
  void RunDue(int64_t) override { Pump(); }

  Bench* bench() const { return bench_; }
  const std::string& address() const { return address_; }
  const std::string& device() const { return device_; }

 protected:
  virtual void Started() {}   // the terminal exists, the thread not yet
  virtual void Stopping() {}  // before the thread ends
  virtual void Stopped() {}   // the terminal closed
  // The next arrival at the port on the platform's clock (call under the wires' bench).
  int64_t NextArrivalMs();
  // A time of the bench clock (ns) on the platform's clock (ms), rounded up.
  static int64_t ClockMs(uint64_t benchNs);
  void LowerDue(int64_t ms);

  Bench* const bench_;
  const std::string address_;
  std::string device_;
  int master_ = -1;
  std::mutex mutex_;
  std::atomic<int64_t> due_{w32::clock::kNever};

 private:
  void Run();
  int stop_ = -1;
  std::thread thread_;
};

}  // namespace bench
