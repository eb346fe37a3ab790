// The older family's serial interfaces as lines (bench/interface_lines.h): their ports, the
// programs that make them carry bytes, and each opened line served on a pseudo-terminal
// whose port's peer carries the modem lines.
#include "bench/interface_lines.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "model.h"
#include "terminal_line.h"
#include "win32/clock.h"
#include "win32/error.h"
#include "win32/serial.h"
#include "wires_internal.h"

namespace bench {

namespace {

constexpr uint16_t kSerLoopProgram = 0x600, kInterfaceLibrary = 0x520;
constexpr uint32_t kLineQueue = 128;

int InterfaceChannels(const Module& m) {
  switch (m.type) {
    case 0x20:
    case 0x21: return 2;
    case 0x30: return 8;
    default: return 0;
  }
}

class LineServer;

class LinePeer final : public w32::SerialPortPeer {
 public:
  explicit LinePeer(LineServer* server) : server_(server) {}
  void Written(DWORD) override;
  void Read(DWORD) override {}
  void AwaitIdle() override;
  void SetOutputs(bool rts, bool dtr, bool breakOn) override;
  bool Inputs(DWORD* status, DWORD* breaks) override;
  std::atomic<LineServer*> server_;
};

std::mutex g_ringsMutex;
std::map<std::string, bool> g_rings;

bool Ringing(const std::string& address) {
  std::lock_guard lock(g_ringsMutex);
  auto it = g_rings.find(address);
  return it != g_rings.end() && it->second;
}

// One interface's line in this process: the pseudo-terminal whose slave the port opens,
// and the bench's side that moves bytes between its master and the line.
class LineServer final : public w32::clock::ClockSource {
 public:
  LineServer(Bench* bench, uint16_t board, uint16_t slot, uint16_t index, std::string address)
      : bench_(bench), board_(board), slot_(slot), index_(index), address_(std::move(address)) {}
  ~LineServer() { Stop(); }

  bool Start() {
    char name[256] = {};
    int slave = -1;
    if (openpty(&master_, &slave, name, nullptr, nullptr) != 0) return false;
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    close(slave);  // the master sees a hang-up while no port has the terminal open
    fcntl(master_, F_SETFL, O_NONBLOCK);
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    device_ = name;
    stop_ = eventfd(0, EFD_CLOEXEC);
    peer_ = std::make_shared<LinePeer>(this);
    w32::clock::AddSource(this);
    thread_ = std::thread([this] { Run(); });
    return true;
  }

  void Stop() {
    if (!thread_.joinable()) return;
    w32::clock::RemoveSource(this);
    uint64_t one = 1;
    (void)!write(stop_, &one, sizeof one);
    thread_.join();
    std::lock_guard lock(mutex_);
    close(master_);
    close(stop_);
    master_ = -1;
    peer_->server_ = nullptr;
  }
  void Abandon() {  // after fork: the thread is not in the child
    if (thread_.joinable()) thread_.detach();
  }

  HANDLE Open(uint16_t task, DWORD access, DWORD flags) {
    task_.store(task);
    breaks_.store(0);
    {
      std::lock_guard lock(mutex_);
      WiresBenchScope scope(bench_);
      SerialReceive(address_);  // what came while nobody listened is gone
    }
    return w32::OpenSerialDevice(device_, peer_, access, flags);
  }

  // Moves what the port wrote onto the line and what arrived to the port, while the
  // board's programs carry the line; then the port serves its requests.
  void Pump() {
    {
      std::lock_guard lock(mutex_);
      if (master_ < 0) return;
      WiresBenchScope scope(bench_);
      const bool carries = Carries();
      pollfd p = {master_, POLLIN, 0};
      const bool listened = poll(&p, 1, 0) >= 0 && !(p.revents & POLLHUP);
      uint8_t buffer[4096];
      ssize_t n = listened ? read(master_, buffer, sizeof buffer) : 0;
      termios t{};
      if (n > 0 && carries && tcgetattr(master_, &t) == 0) {
        SetSerialSettings(address_, FromTermios(t));
        SerialSend(address_, buffer, size_t(n));
      }
      for (const SerialChar& c : SerialReceive(address_, sizeof buffer)) {
        if (!carries || !listened) continue;
        if (c.flags & serial_flag::kBreak) {
          breaks_.fetch_add(1);
          continue;
        }
        uint8_t v = c.value;
        (void)!write(master_, &v, 1);
      }
      due_.store(NextArrivalMs(), std::memory_order_relaxed);
    }
    w32::NotifySerialPort(peer_.get());
  }

  void SetOutputs(bool rts, bool dtr, bool breakOn) {
    {
      std::lock_guard lock(mutex_);
      WiresBenchScope scope(bench_);
      SetModemOutputs(address_, rts, dtr);
      if (breakOn && !breakOn_ && Carries()) SerialSendBreak(address_);
      breakOn_ = breakOn;
      due_.store(NextArrivalMs(), std::memory_order_relaxed);
    }
  }

  void Inputs(DWORD* status, DWORD* breaks) {
    WiresBenchScope scope(bench_);
    const ModemInputs in = GetModemInputs(address_);
    *status = (in.cts ? MS_CTS_ON : 0) | (in.dsr ? MS_DSR_ON : 0) | (in.dcd ? MS_RLSD_ON : 0) |
              (Ringing(address_) ? MS_RING_ON : 0);
    *breaks = breaks_.load();
  }

  int64_t NextDueMs() override { return due_.load(std::memory_order_relaxed); }
  void RunDue(int64_t) override { Pump(); }

  Bench* bench() const { return bench_; }
  const std::string& address() const { return address_; }
  w32::SerialPortPeer* peer() const { return peer_.get(); }

 private:
  bool Carries() {
    const uint16_t task = task_.load();
    return bench_->View(board_, [&](const Board* b) { return b && InterfaceLineCarries(*b, task, slot_, index_); });
  }

  int64_t NextArrivalMs() {
    uint64_t next = UINT64_MAX;
    WithWires([&](Wires& w) {
      if (const PortInfo* p = w.Find(address_)) {
        const auto& coming = w.State(*p).chars.coming;
        if (!coming.empty()) next = coming.front().atNs;
      }
    });
    if (next == UINT64_MAX) return w32::clock::kNever;
    const int64_t offset = int64_t(NowMs()) - w32::clock::NowMs();
    return int64_t((next + 999999) / 1000000) - offset;
  }

  void Run() {
    while (true) {
      pollfd p[2] = {{stop_, POLLIN, 0}, {master_, POLLIN, 0}};
      int n = poll(p, 2, w32::clock::IsVirtual() ? 5 : 1);
      if (n > 0 && (p[0].revents & POLLIN)) return;
      if (w32::clock::IsVirtual()) {  // what the far end sent since makes the line due
        std::lock_guard lock(mutex_);
        WiresBenchScope scope(bench_);
        due_.store(NextArrivalMs(), std::memory_order_relaxed);
      }
      if (p[1].revents & POLLHUP) {  // no port on the terminal: look again later
        pollfd s = {stop_, POLLIN, 0};
        if (poll(&s, 1, 10) > 0) return;
        continue;
      }
      if (!w32::clock::IsVirtual() || (p[1].revents & POLLIN)) Pump();
    }
  }

  Bench* const bench_;
  const uint16_t board_, slot_, index_;
  const std::string address_;
  std::string device_;
  int master_ = -1, stop_ = -1;
  std::mutex mutex_;
  std::shared_ptr<LinePeer> peer_;
  std::thread thread_;
  std::atomic<int64_t> due_{w32::clock::kNever};
  std::atomic<uint16_t> task_{0};
  std::atomic<DWORD> breaks_{0};
  bool breakOn_ = false;
};

void LinePeer::Written(DWORD) {
  if (LineServer* s = server_) s->Pump();
}
void LinePeer::AwaitIdle() {
  if (LineServer* s = server_) s->Pump();
}
void LinePeer::SetOutputs(bool rts, bool dtr, bool breakOn) {
  if (LineServer* s = server_) s->SetOutputs(rts, dtr, breakOn);
}
bool LinePeer::Inputs(DWORD* status, DWORD* breaks) {
  LineServer* s = server_;
  if (!s) return false;
  s->Inputs(status, breaks);
  return true;
}

std::mutex g_serversMutex;
std::map<std::string, std::unique_ptr<LineServer>>& Servers() {
  static std::map<std::string, std::unique_ptr<LineServer>> servers;
  return servers;
}
pid_t g_serversPid = 0;

}  // namespace

void DeclareInterfaceLinePorts(const Board& board, const Module* module, std::vector<PortSpec>& out) {
  if (board.family != Family::Qvx) return;
  auto add = [&](const std::string& name, char link) {
    PortSpec p;
    p.name = name;
    p.kind = PortKind::Serial;
    p.queueSize = kLineQueue;
    p.link = link;
    out.push_back(p);
  };
  if (!module) {
    if (board.type == 6)
      for (char link = 'A'; link <= 'F'; ++link) add("S", link);
    return;
  }
  for (int c = 0; c < InterfaceChannels(*module); ++c) add(std::string(1, char('A' + c)), 0);
}

std::string InterfaceLineAddress(const Board& board, uint16_t slot, uint16_t index) {
  const std::string b = std::to_string(board.number);
  if (board.family != Family::Qvx) return {};
  if (board.type == 6 && slot >= 1 && slot <= 3 && index <= 1)
    return b + "/" + char('A' + (slot - 1) * 2 + index) + "/S";
  if (const Module* m = board.ModuleAt(slot, 0); m && index < InterfaceChannels(*m))
    return b + "/" + std::to_string(slot) + "/" + char('A' + index);
  return {};
}

bool InterfaceLineCarries(const Board& board, uint16_t task, uint16_t slot, uint16_t index) {
  const auto& tasks = board.qvx.tasks;
  auto serloop = tasks.find(task);
  if (task == 0 || serloop == tasks.end() || serloop->second.program != kSerLoopProgram) return false;
  for (const auto& [number, t] : tasks)
    if (t.program == kInterfaceLibrary && t.params.size() > 9 && t.params[8] == slot && t.params[9] == index)
      return true;
  return false;
}

HANDLE OpenInterfaceLine(uint16_t board, uint16_t slot, uint16_t index, uint16_t task, DWORD access, DWORD flags) {
  Bench* bench = Bench::Current();
  std::string address;
  if (bench) bench->View(board, [&](const Board* b) { address = b ? InterfaceLineAddress(*b, slot, index) : ""; });
  if (address.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  LineServer* server = nullptr;
  {
    std::lock_guard lock(g_serversMutex);
    auto& servers = Servers();
    auto& slotted = servers[address];
    if (slotted && slotted->bench() != bench) slotted.reset();  // another machine since
    if (!slotted) {
      auto fresh = std::make_unique<LineServer>(bench, board, slot, index, address);
      if (!fresh->Start()) {
        SetLastError(ERROR_GEN_FAILURE);
        return INVALID_HANDLE_VALUE;
      }
      slotted = std::move(fresh);
      g_serversPid = getpid();
    }
    server = slotted.get();
  }
  return server->Open(task, access, flags);
}

void SetLineRing(const std::string& address, bool on) {
  {
    std::lock_guard lock(g_ringsMutex);
    g_rings[address] = on;
  }
  std::lock_guard lock(g_serversMutex);
  auto it = Servers().find(address);
  if (it != Servers().end()) w32::NotifySerialPort(it->second->peer());
}

void StopInterfaceLines() {
  std::map<std::string, std::unique_ptr<LineServer>> old;
  {
    std::lock_guard lock(g_serversMutex);
    old.swap(Servers());
  }
  for (auto& [address, server] : old)
    if (g_serversPid != getpid()) server->Abandon();
  old.clear();
}

}  // namespace bench
