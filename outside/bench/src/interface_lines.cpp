// The older family's serial interfaces as lines (bench/interface_lines.h): their ports, the
// programs that make them carry bytes, and each opened line served on a pseudo-terminal
// whose port's peer carries the modem lines.
#include "bench/interface_lines.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

#include "bench/can_units.h"
#include "model.h"
#include "terminal_line.h"
#include "win32/clock.h"
#include "win32/error.h"
#include "win32/serial_io.h"
#include "wires_internal.h"

namespace bench {

namespace {

// Connects the serial interfaces of the older family's boards and modules with handles a program
// can open. OpenInterfaceLine finds the interface's address and starts or reuses one LineServer
// for it; the server's Pump then moves bytes between its pseudo-terminal and the wires. The port
// reaches the server through a LinePeer for modem outputs, inputs and flushing. Bytes pass only
// while the board runs the two programs InterfaceLineCarries looks for, though the line can be
// opened without them.
constexpr uint16_t kSerLoopProgram = 0x600, kInterfaceLibrary = 0x520;
constexpr uint32_t kLineQueue = 128;

// Zero means the module has no serial interface, which leaves it without ports and addresses.
int InterfaceChannels(const Module& m) {
  switch (m.type) {
    case 0x20:
    case 0x21: return 2;
    case 0x30: return 8;
    default: return 0;
  }
}

class LineServer;

// Passes the port's calls on to the server. It is held by shared pointer and can outlive the
// server, so each call reads server_ once and does nothing when it is null.
class LinePeer final : public w32::SerialLinesPeer {
 public:
  explicit LinePeer(LineServer* server) : server_(server) {}
  void Written(DWORD) override;
  void Read(DWORD) override {}
  void AwaitIdle() override;
  void SetOutputs(bool rts, bool dtr, bool breakOn) override;
  void Inputs(DWORD* status, DWORD* breaks) override;
  std::atomic<LineServer*> server_;
};

std::mutex g_ringsMutex;
// Kept apart from the servers, so a ring set before the line is opened is still seen afterwards.
std::map<std::string, bool> g_rings;

bool Ringing(const std::string& address) {
  std::lock_guard lock(g_ringsMutex);
  auto it = g_rings.find(address);
  return it != g_rings.end() && it->second;
}

// One interface's line in this process, on its pseudo-terminal.
class LineServer final : public TerminalLine {
 public:
  LineServer(Bench* bench, uint16_t board, uint16_t slot, uint16_t index, std::string address)
      : TerminalLine(bench, std::move(address)), board_(board), slot_(slot), index_(index) {}
  // Stopped here, not left to the base class: once this destructor is over, virtual calls no
  // longer reach this class's overrides.
  ~LineServer() override { Stop(); }

  // Each opening starts afresh: the opener's task decides whether the line carries, the break
  // count returns to zero and waiting characters are dropped.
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
  void Pump() override {
    {
      std::lock_guard lock(mutex_);
      if (master_ < 0) return;
      WiresBenchScope scope(bench_);
      const bool carries = Carries();
      pollfd p = {master_, POLLIN, 0};
      // With a timeout of 0 the poll does not wait. POLLHUP tells that nobody holds the terminal's
      // other side open.
      const bool listened = poll(&p, 1, 0) >= 0 && !(p.revents & POLLHUP);
      uint8_t buffer[4096];
      ssize_t n = listened ? read(master_, buffer, sizeof buffer) : 0;
      termios t{};
      // The bytes have already been taken from the terminal, so what the port writes while the
      // line does not carry is lost. The settings go to the wires first, so that the bytes leave
      // with the port's present ones.
      if (n > 0 && carries && tcgetattr(master_, &t) == 0) {
        SetSerialSettings(address_, FromTermios(t));
        SerialSend(address_, buffer, size_t(n));
      }
      // The wires are emptied even when nothing is passed on; otherwise old characters would turn
      // up once the line carries.
      for (const SerialChar& c : SerialReceive(address_, sizeof buffer)) {
        if (!carries || !listened) continue;
        // A break is counted for Inputs and does not reach the port as a byte.
        if (c.flags & serial_flag::kBreak) {
          breaks_.fetch_add(1);
          continue;
        }
        uint8_t v = c.value;
        (void)!write(master_, &v, 1);
      }
      due_.store(NextArrivalMs(), std::memory_order_relaxed);
    }
    // The lock is released before this, as the port's calls to Pump and SetOutputs through the
    // peer take it too.
    w32::NotifySerialPort(peer_.get());
  }

  void SetOutputs(bool rts, bool dtr, bool breakOn) {
    std::lock_guard lock(mutex_);
    WiresBenchScope scope(bench_);
    SetModemOutputs(address_, rts, dtr);
    // Only the change from off to on sends a break. The state is noted even when the line does not
    // carry, so a break held on since then is not sent later.
    if (breakOn && !breakOn_ && Carries()) SerialSendBreak(address_);
    breakOn_ = breakOn;
    due_.store(NextArrivalMs(), std::memory_order_relaxed);
  }

  void Inputs(DWORD* status, DWORD* breaks) {
    WiresBenchScope scope(bench_);
    const ModemInputs in = GetModemInputs(address_);
    *status = (in.cts ? MS_CTS_ON : 0) | (in.dsr ? MS_DSR_ON : 0) | (in.dcd ? MS_RLSD_ON : 0) |
              (Ringing(address_) ? MS_RING_ON : 0);
    *breaks = breaks_.load();
  }

  w32::SerialPortPeer* peer() const { return peer_.get(); }

 private:
  void Started() override { peer_ = std::make_shared<LinePeer>(this); }
  void Stopped() override { peer_->server_ = nullptr; }

  // Asked anew at each use, so the line falls silent as soon as one of the programs ends.
  bool Carries() {
    const uint16_t task = task_.load();
    return bench_->View(board_, [&](const Board* b) { return b && InterfaceLineCarries(*b, task, slot_, index_); });
  }

  const uint16_t board_, slot_, index_;
  std::shared_ptr<LinePeer> peer_;
  std::atomic<uint16_t> task_{0};
  std::atomic<DWORD> breaks_{0};
  bool breakOn_ = false;
};

void LinePeer::Written(DWORD) {
  // Moves the bytes at once instead of leaving them to the server's next turn.
  if (LineServer* s = server_) s->Pump();
}
void LinePeer::AwaitIdle() {
  if (LineServer* s = server_) s->Pump();
}
void LinePeer::SetOutputs(bool rts, bool dtr, bool breakOn) {
  if (LineServer* s = server_) s->SetOutputs(rts, dtr, breakOn);
}
void LinePeer::Inputs(DWORD* status, DWORD* breaks) {
  *status = *breaks = 0;
  if (LineServer* s = server_) s->Inputs(status, breaks);
}

std::mutex g_serversMutex;
std::map<std::string, std::unique_ptr<LineServer>>& Servers() {
  static std::map<std::string, std::unique_ptr<LineServer>> servers;
  return servers;
}
// The process that last started a server; in a forked child it differs from getpid().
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
  // Without a module the board's own ports are meant: on type 6 the links A to F, less those that
  // are CAN units.
  if (!module) {
    if (board.type == 6)  // a J-F03 link is a CAN unit, no line (bench/can_units.h)
      for (char link = 'A'; link <= 'F'; ++link)
        if (!IsCanLink(board, static_cast<uint16_t>(link - 'A'))) add("S", link);
    return;
  }
  for (int c = 0; c < InterfaceChannels(*module); ++c) add(std::string(1, char('A' + c)), 0);
}

std::string InterfaceLineAddress(const Board& board, uint16_t slot, uint16_t index) {
  const std::string b = std::to_string(board.number);
  if (board.family != Family::Qvx) return {};
  // Slots 1 to 3 hold two links each: slot 2, index 1 gives 'A' + 2 + 1, so on board 5 the address
  // is "5/D/S".
  if (board.type == 6 && slot >= 1 && slot <= 3 && index <= 1)
    return b + "/" + char('A' + (slot - 1) * 2 + index) + "/S";
  // Other interfaces are named by slot and channel letter: board 5, slot 3, index 1 gives "5/3/B".
  if (const Module* m = board.ModuleAt(slot, 0); m && index < InterfaceChannels(*m))
    return b + "/" + std::to_string(slot) + "/" + char('A' + index);
  return {};
}

// Two tasks are needed: the opener must itself run program 0x600, and some task must run 0x520
// with this slot and index as its parameters 8 and 9. The size test keeps shorter parameter lists
// from being read past their end.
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
  // A null handle means that there is no such interface; a line that exists but cannot be started
  // gives INVALID_HANDLE_VALUE and an error code.
  if (address.empty()) return nullptr;
  LineServer* server = nullptr;
  {
    std::lock_guard lock(g_serversMutex);
    auto& servers = Servers();
    auto& slotted = servers[address];
    // A server keeps the bench it was made for, so one left from another bench is replaced.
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

// The ring is stored before the port is notified, so that the port finds the new state when it
// asks. The two locks are taken one after the other, never together.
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
    // Taken out under the lock but ended outside it, so that stopping a server does not hold up
    // the table.
    old.swap(Servers());
  }
  for (auto& [address, server] : old)
    if (g_serversPid != getpid()) server->Abandon();
  old.clear();
}

}  // namespace bench
