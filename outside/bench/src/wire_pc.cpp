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

class PcPort final : public TerminalLine {
 public:
  PcPort(Bench* bench, uint16_t com, std::string address) : TerminalLine(bench, std::move(address)), com_(com) {}
  ~PcPort() override { Stop(); }

  // Takes what the suite wrote onto the line and gives it what has arrived.
  void Pump() override {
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

  void Noted(uint64_t atNs) { LowerDue(ClockMs(atNs)); }
  uint16_t com() const { return com_; }

 private:
  void Started() override {
    peer_ = std::make_shared<PcPeer>(this);
    w32::RegisterSerialPort(com_, device_, peer_);
  }
  void Stopping() override { w32::RegisterSerialPort(com_, "", nullptr); }
  void Stopped() override { peer_->port_ = nullptr; }

  const uint16_t com_;
  std::shared_ptr<PcPeer> peer_;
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
