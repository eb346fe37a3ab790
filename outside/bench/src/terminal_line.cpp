// Lines served on pseudo-terminals (terminal_line.h).
#include "terminal_line.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "wires_internal.h"

namespace bench {

// Runs a line of the wires over a pseudo-terminal. Start opens the pair, registers the object as a
// clock source and starts a thread whose loop calls Pump, which the deriving class supplies; Stop
// takes this down again. Under the virtual clock the loop also refreshes due_, which tells the
// clock when the line wants its next RunDue. FromTermios translates a terminal's settings into
// those of a line.
SerialSettings FromTermios(const termios& t) {
  SerialSettings s;
  static const std::pair<speed_t, uint32_t> rates[] = {
      {B300, 300},     {B600, 600},     {B1200, 1200},     {B2400, 2400},     {B4800, 4800},   {B9600, 9600},
      {B19200, 19200}, {B38400, 38400}, {B57600, 57600},   {B115200, 115200}, {B230400, 230400}, {B460800, 460800},
      {B921600, 921600}};
  // A speed that is not in the table leaves the default baud of SerialSettings.
  for (auto [speed, baud] : rates)
    if (cfgetospeed(&t) == speed) s.baud = baud;
  switch (t.c_cflag & CSIZE) {
    case CS5: s.dataBits = 5; break;
    case CS6: s.dataBits = 6; break;
    case CS7: s.dataBits = 7; break;
    default: s.dataBits = 8; break;
  }
  if (t.c_cflag & PARENB) {
#ifdef CMSPAR
    if (t.c_cflag & CMSPAR) s.parity = (t.c_cflag & PARODD) ? Parity::Mark : Parity::Space;
    else
#endif
      s.parity = (t.c_cflag & PARODD) ? Parity::Odd : Parity::Even;
  }
  // Counted in halves: 4 means two stop bits, 2 means one.
  s.stopHalves = (t.c_cflag & CSTOPB) ? 4 : 2;
  return s;
}

bool TerminalLine::Start() {
  char name[256] = {};
  int slave = -1;
  if (openpty(&master_, &slave, name, nullptr, nullptr) != 0) return false;
  termios t{};
  tcgetattr(slave, &t);
  cfmakeraw(&t);
  tcsetattr(slave, TCSANOW, &t);
  close(slave);  // the master sees a hang-up while no program has the terminal open
  fcntl(master_, F_SETFL, O_NONBLOCK);
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  device_ = name;
  stop_ = eventfd(0, EFD_CLOEXEC);
  Started();
  w32::clock::AddSource(this);
  thread_ = std::thread([this] { Run(); });
  return true;
}

// Returns at once when there is no joinable thread, so a second call does nothing. The join
// precedes the closes because Run polls both descriptors.
void TerminalLine::Stop() {
  if (!thread_.joinable()) return;
  w32::clock::RemoveSource(this);
  Stopping();
  uint64_t one = 1;
  (void)!write(stop_, &one, sizeof one);
  thread_.join();
  std::lock_guard lock(mutex_);
  close(master_);
  close(stop_);
  master_ = -1;
  Stopped();
}

void TerminalLine::Abandon() {
  if (thread_.joinable()) thread_.detach();
}

int64_t TerminalLine::NextArrivalMs() {
  uint64_t next = UINT64_MAX;
  WithWires([&](Wires& w) {
    if (const PortInfo* p = w.Find(address_)) {
      const auto& coming = w.State(*p).chars.coming;
      if (!coming.empty()) next = coming.front().atNs;
    }
  });
  return next == UINT64_MAX ? w32::clock::kNever : ClockMs(next);
}

int64_t TerminalLine::ClockMs(uint64_t benchNs) {
  const int64_t offset = int64_t(NowMs()) - w32::clock::NowMs();
  // Adding 999999 rounds up: 1500001 ns gives 2 ms, so the line does not fall due before the
  // arrival.
  return int64_t((benchNs + 999999) / 1000000) - offset;
}

void TerminalLine::LowerDue(int64_t ms) {
  int64_t now = due_.load(std::memory_order_relaxed);
  // A failed exchange reloads now, so the loop ends once due_ holds ms or something earlier.
  while (ms < now && !due_.compare_exchange_weak(now, ms)) {
  }
}

void TerminalLine::Run() {
  while (true) {
    pollfd p[2] = {{stop_, POLLIN, 0}, {master_, POLLIN, 0}};
    int n = poll(p, 2, w32::clock::IsVirtual() ? 5 : 1);
    if (n > 0 && (p[0].revents & POLLIN)) return;
    if (w32::clock::IsVirtual()) {  // what the far end sent since makes the line due
      std::lock_guard lock(mutex_);
      WiresBenchScope scope(bench_);
      due_.store(NextArrivalMs(), std::memory_order_relaxed);
    }
    if (p[1].revents & POLLHUP) {  // no program on the terminal: look again later
      // A hang-up makes the poll above return immediately; waiting up to 10 ms on stop_ alone
      // avoids a busy loop and still notices Stop.
      pollfd s = {stop_, POLLIN, 0};
      if (poll(&s, 1, 10) > 0) return;
      continue;
    }
    // Under the virtual clock the thread pumps only what the terminal wrote; arrivals from the far
    // end are left to RunDue.
    if (!w32::clock::IsVirtual() || (p[1].revents & POLLIN)) Pump();
  }
}

}  // namespace bench
