// The PC's serial ports that cables reach (bench/wires.h): each is served, in every process
// that loads the bench, on a pseudo-terminal registered as COMn. What the suite writes there
// leaves the port at the line settings it gave the terminal; what arrives at the port is
// written to the terminal when its last bit has passed, while a program has it open.
//
// Under the virtual clock the port is a clock source due at the next arrival, and it takes
// what was written before a read waits, so that the outcome does not depend on real timing.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "terminal_line.h"
#include "wires_internal.h"
#include "win32/clock.h"
#include "win32/serial.h"

namespace bench {

SerialSettings FromTermios(const termios& t) {
  SerialSettings s;
  static const std::pair<speed_t, uint32_t> rates[] = {
      {B300, 300},     {B600, 600},     {B1200, 1200},     {B2400, 2400},     {B4800, 4800},   {B9600, 9600},
      {B19200, 19200}, {B38400, 38400}, {B57600, 57600},   {B115200, 115200}, {B230400, 230400}, {B460800, 460800},
      {B921600, 921600}};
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
  s.stopHalves = (t.c_cflag & CSTOPB) ? 4 : 2;
  return s;
}

namespace {

class PcPort;

class PcPeer final : public w32::SerialPortPeer {
 public:
  explicit PcPeer(PcPort* port) : port_(port) {}
  void Written(DWORD) override;
  void Read(DWORD) override {}
  void AwaitIdle() override;
  PcPort* port_;
};

class PcPort final : public w32::clock::ClockSource {
 public:
  PcPort(Bench* bench, uint16_t com, std::string address) : bench_(bench), com_(com), address_(std::move(address)) {}
  ~PcPort() { Stop(); }

  bool Start() {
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
    peer_ = std::make_shared<PcPeer>(this);
    w32::RegisterSerialPort(com_, device_, peer_);
    w32::clock::AddSource(this);
    thread_ = std::thread([this] { Run(); });
    return true;
  }

  void Stop() {
    if (!thread_.joinable()) return;
    w32::clock::RemoveSource(this);
    w32::RegisterSerialPort(com_, "", nullptr);
    uint64_t one = 1;
    (void)!write(stop_, &one, sizeof one);
    thread_.join();
    std::lock_guard lock(mutex_);
    close(master_);
    close(stop_);
    master_ = -1;
    peer_->port_ = nullptr;
  }

  void Abandon() {  // after fork: the thread is not in the child
    if (thread_.joinable()) thread_.detach();
  }

  // Takes what the suite wrote onto the line and gives it what has arrived.
  void Pump() {
    std::lock_guard lock(mutex_);
    if (master_ < 0) return;
    WiresBenchScope scope(bench_);
    pollfd p = {master_, POLLIN, 0};
    if (poll(&p, 1, 0) < 0 || (p.revents & POLLHUP)) return;  // nobody has the terminal open
    uint8_t buffer[4096];
    ssize_t n = read(master_, buffer, sizeof buffer);
    termios t{};
    if (n > 0 && tcgetattr(master_, &t) == 0) {
      SetSerialSettings(address_, FromTermios(t));
      SerialSend(address_, buffer, size_t(n));
    }
    for (const SerialChar& c : SerialReceive(address_, sizeof buffer)) {
      uint8_t v = c.value;
      (void)!write(master_, &v, 1);
    }
    due_.store(NextArrivalMs(), std::memory_order_relaxed);
  }

  int64_t NextDueMs() override { return due_.load(std::memory_order_relaxed); }
  void RunDue(int64_t) override { Pump(); }

  void Noted(uint64_t atNs) {
    int64_t ms = ClockMs(atNs);
    int64_t now = due_.load(std::memory_order_relaxed);
    while (ms < now && !due_.compare_exchange_weak(now, ms)) {
    }
  }

  uint16_t com() const { return com_; }
  const std::string& device() const { return device_; }

 private:
  // The bench clock's next arrival at the port, as the platform's clock counts it.
  int64_t NextArrivalMs() {
    WiresBenchScope scope(bench_);
    uint64_t next = UINT64_MAX;
    WithWires([&](Wires& w) {
      if (const PortInfo* p = w.Find(address_)) {
        const auto& coming = w.State(*p).chars.coming;
        if (!coming.empty()) next = coming.front().atNs;
      }
    });
    return next == UINT64_MAX ? w32::clock::kNever : ClockMs(next);
  }
  // A time of the bench clock (ns) on the platform's clock (ms), rounded up.
  static int64_t ClockMs(uint64_t benchNs) {
    const int64_t offset = int64_t(NowMs()) - w32::clock::NowMs();
    return int64_t((benchNs + 999999) / 1000000) - offset;
  }

  void Run() {
    while (true) {
      pollfd p[2] = {{stop_, POLLIN, 0}, {master_, POLLIN, 0}};
      int n = poll(p, 2, w32::clock::IsVirtual() ? 20 : 1);
      if (n > 0 && (p[0].revents & POLLIN)) return;
      if (p[1].revents & POLLHUP) {  // no program on the terminal: look again later
        pollfd s = {stop_, POLLIN, 0};
        if (poll(&s, 1, 10) > 0) return;
        continue;
      }
      if (!w32::clock::IsVirtual() || (p[1].revents & POLLIN)) Pump();
    }
  }

  Bench* const bench_;
  const uint16_t com_;
  const std::string address_;
  std::string device_;
  int master_ = -1, stop_ = -1;
  std::mutex mutex_;
  std::shared_ptr<PcPeer> peer_;
  std::thread thread_;
  std::atomic<int64_t> due_{w32::clock::kNever};
};

void PcPeer::Written(DWORD) {
  if (port_) port_->Pump();
}
void PcPeer::AwaitIdle() {
  if (port_) port_->Pump();
}

std::mutex g_portsMutex;
std::vector<std::unique_ptr<PcPort>>& Ports() {
  static std::vector<std::unique_ptr<PcPort>> ports;
  return ports;
}
pid_t g_portsPid = 0;

}  // namespace

void ServePcPorts(Bench* bench) {
  std::vector<std::unique_ptr<PcPort>> old;
  {
    std::lock_guard lock(g_portsMutex);
    old.swap(Ports());
  }
  for (auto& p : old)
    if (g_portsPid == getpid()) p->Stop();
    else p->Abandon();
  old.clear();
  if (!bench) return;
  std::vector<std::unique_ptr<PcPort>> fresh;
  for (const PortInfo& info : bench->Wires().ports) {
    if (info.owner != PortOwner::Pc) continue;
    auto port = std::make_unique<PcPort>(bench, info.com, info.address);
    if (port->Start()) fresh.push_back(std::move(port));
  }
  std::lock_guard lock(g_portsMutex);
  Ports() = std::move(fresh);
  g_portsPid = getpid();
}

void NotePcArrival(uint16_t com, uint64_t atNs) {
  std::lock_guard lock(g_portsMutex);
  for (auto& p : Ports())
    if (p->com() == com) p->Noted(atNs);
}

std::string PcPortDevice(uint16_t com) {
  std::lock_guard lock(g_portsMutex);
  for (auto& p : Ports())
    if (p->com() == com) return p->device();
  return {};
}

}  // namespace bench
