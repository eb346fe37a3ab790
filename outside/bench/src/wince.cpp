// The Windows CE modules' network (bench/wince.h): the hosts of a bench, the modules' files
// in the bench state, Bootwriter's write of the flash, and the servers on loopback ports.
#include "bench/wince.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <linux/sockios.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>

#include "bench/bench.h"
#include "bench/boot_monitor.h"
#include "codec.h"
#include "internal.h"
#include "process_servers.h"
#include "wince_internal.h"
#include "wince_protocol.h"
#include "win32/address_map.h"
#include "win32/clock.h"

namespace bench {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kHeaderAddress = 0x20000, kHeaderSize = 96, kHeaderBlockEnd = 0x2FFFF;
constexpr uint32_t kPlainImage = 0xFFFFFFFC, kCompressedImage = 0xFFFFFFF8;
constexpr char kTempPrefix[] = ".wince-tmp";
constexpr int kTransferMs = 60000;  // a data connection that stays silent this long fails

// ---- The hosts ----------------------------------------------------------------------

bool ReadDotted(const json& v, uint32_t* out) {
  if (!v.is_string()) return false;
  unsigned a, b, c, d;
  char tail;
  if (std::sscanf(v.get<std::string>().c_str(), "%3u.%3u.%3u.%3u%c", &a, &b, &c, &d, &tail) != 4) return false;
  if (a > 255 || b > 255 || c > 255 || d > 255) return false;
  *out = a << 24 | b << 16 | c << 8 | d;
  return true;
}

std::string Dotted(uint32_t ip) {
  return std::to_string(ip >> 24) + "." + std::to_string(ip >> 16 & 0xFF) + "." + std::to_string(ip >> 8 & 0xFF) + "." +
         std::to_string(ip & 0xFF);
}

std::mutex g_hostsMutex;
std::map<const Bench*, std::vector<WinceHost>>& g_hosts = *new std::map<const Bench*, std::vector<WinceHost>>;

std::vector<WinceHost> HostsOf(const Bench* bench) {
  std::lock_guard lock(g_hostsMutex);
  auto it = g_hosts.find(bench);
  return it == g_hosts.end() ? std::vector<WinceHost>() : it->second;
}

// ---- The module's files ---------------------------------------------------------------

std::string ModuleRoot(Bench& bench, const WinceHost& h) {
  return bench.StateDir() + "/wince/" + std::to_string(h.board) + "." + std::to_string(h.slot) + "." +
         std::to_string(h.layer);
}

std::string UpperName(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The module's file system as delivered: the three folders and the flasher.
void MakeDelivered(const std::string& root) {
  std::error_code ec;
  if (fs::is_directory(root, ec)) return;
  fs::create_directories(fs::path(root).parent_path(), ec);
  const std::string fresh = root + kTempPrefix + std::to_string(getpid()) + "." +
                            std::to_string(std::hash<std::thread::id>()(std::this_thread::get_id()));
  fs::create_directories(fresh + "/OnboardFlash/QUORVA/MDD", ec);
  std::ofstream(fresh + "/OnboardFlash/QUORVA/Bootwriter.exe", std::ios::binary) << "MZ Bootwriter for ORB-P14";
  // Another process may have made it first: then its tree stands and this one goes.
  if (rename(fresh.c_str(), root.c_str()) != 0) fs::remove_all(fresh, ec);
}

class HostFolders final : public WinceFolders {
 public:
  explicit HostFolders(std::string root) : root_(std::move(root)) { MakeDelivered(root_); }

  std::optional<std::vector<std::string>> Folder(const std::vector<std::string>& path) override {
    auto dir = HostPath(path);
    if (!dir || !fs::is_directory(*dir)) return std::nullopt;
    return Names(*dir);
  }
  bool Store(const std::vector<std::string>& folder, const std::string& name, const std::string& bytes) override {
    auto dir = HostPath(folder);
    if (!dir || !fs::is_directory(*dir)) return false;
    std::string target = *dir + "/" + name;
    for (const std::string& n : Names(*dir))
      if (UpperName(n) == UpperName(name)) target = *dir + "/" + n;  // the name keeps its first spelling
    const std::string temp = *dir + "/" + kTempPrefix + std::to_string(getpid());
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), std::streamsize(bytes.size()));
      out.flush();
      if (!out) return false;
    }
    return rename(temp.c_str(), target.c_str()) == 0;
  }
  std::optional<std::string> Read(const std::vector<std::string>& path) override {
    auto file = HostPath(path);
    if (!file || !fs::is_regular_file(*file)) return std::nullopt;
    std::ifstream in(*file, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    if (!in) return std::nullopt;
    return ss.str();
  }

  // The host path of a module path, each name matched case-insensitively.
  std::optional<std::string> HostPath(const std::vector<std::string>& path) {
    std::string at = root_;
    for (const std::string& part : path) {
      std::string match;
      for (const std::string& n : Names(at))
        if (n == part || (match.empty() && UpperName(n) == UpperName(part))) match = n;
      if (match.empty()) return std::nullopt;
      at += "/" + match;
    }
    return at;
  }

 private:
  static std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str())) {
      while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != ".." && n.rfind(kTempPrefix, 0) != 0) out.push_back(n);
      }
      closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  std::string root_;
};

std::vector<std::string> PathParts(const std::string& path) {
  std::vector<std::string> out;
  std::string part;
  for (char c : path + "\\") {
    if (c == '\\' || c == '/') {
      if (!part.empty()) out.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  return out;
}

std::optional<WinceHost> HostAt(uint16_t board, uint16_t slot, uint16_t layer) {
  for (const WinceHost& h : HostsOf(Bench::Current()))
    if (h.board == board && h.slot == slot && h.layer == layer) return h;
  return std::nullopt;
}

// ---- The flash ------------------------------------------------------------------------

// The image's place by the info header: its start and length, when they fit the flash.
std::optional<std::pair<uint32_t, uint32_t>> ImagePlace(const Flash& flash, const uint8_t* header) {
  const uint32_t start = GetU32(header + 72), length = GetU32(header + 76);
  if (start <= kHeaderBlockEnd || uint64_t(start) + length > flash.size) return std::nullopt;
  return std::make_pair(start, length);
}

// Bootwriter: the image at the header's start address, then the header with the image's
// kind and length, as the boot monitor's image update leaves them.
Code WriteImage(Bench& bench, const WinceHost& h, const std::string& image) {
  return bench.Change(h.board, [&](Board& b) -> Code {
    Module* m = b.ModuleAt(h.slot, h.layer);
    if (!m || !m->cpu || !m->cpu->hasFlash) return orb::kNoModule;
    Flash& flash = m->cpu->flash;
    uint8_t header[kHeaderSize];
    if (flash.size < kHeaderAddress + kHeaderSize || flash.Read(kHeaderAddress, kHeaderSize, header)) return orb::kFlashAddress;
    PutU32(header + 76, uint32_t(image.size()));
    auto place = ImagePlace(flash, header);
    if (!place) return orb::kFlashAddress;
    const auto* bytes = reinterpret_cast<const uint8_t*>(image.data());
    if (!image.empty()) {
      if (Code c = flash.Erase(place->first, place->first + place->second - 1)) return c;
      if (Code c = flash.Write(place->first, place->second, bytes)) return c;
      std::vector<uint8_t> back(image.size());
      flash.Read(place->first, place->second, back.data());
      if (std::memcmp(back.data(), bytes, image.size()) != 0) return orb::kFlashNotErased;
    }
    const bool compressed = image.size() >= 4 && image.compare(0, 4, "SCOZ") == 0;
    PutU32(header + 64, compressed ? kCompressedImage : kPlainImage);
    if (Code c = flash.Erase(kHeaderAddress, kHeaderBlockEnd - 1)) return c;
    return flash.Write(kHeaderAddress, kHeaderSize, header);
  });
}

// ---- The servers ------------------------------------------------------------------------

// A server waiting for its peer counts as blocked on the virtual clock.
bool WaitFd(int fd, short events, int ms) {
  w32::BlockedScope blocked;
  pollfd p = {fd, events, 0};
  return poll(&p, 1, ms) > 0 && (p.revents & (events | POLLHUP | POLLERR));
}

bool SendAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += size_t(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!WaitFd(fd, POLLOUT, 5000)) return false;
    } else {
      return false;
    }
  }
  return true;
}

std::optional<std::string> ReceiveToEnd(int fd) {
  std::string out;
  char buffer[65536];
  while (true) {
    if (!WaitFd(fd, POLLIN, kTransferMs)) return std::nullopt;
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n == 0) return out;
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return std::nullopt;
    }
    out.append(buffer, size_t(n));
  }
}

// Waits (a short while at most) until the peer has acknowledged everything sent on `fd`,
// the connection's end too: the kernel delivers loopback bytes later, and what the server
// sent has to stand at the client before the server counts itself done with it.
void Settle(int fd) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  int queued = 0;
  while (ioctl(fd, SIOCOUTQ, &queued) == 0 && queued > 0 && std::chrono::steady_clock::now() < end) usleep(50);
}

int ListenLoopback(uint16_t* port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in a = {};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 8) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    close(fd);
    return -1;
  }
  *port = ntohs(a.sin_port);
  return fd;
}

// Bytes sent on the loopback connection `fd` that its other end has not read yet (the
// receive queue of the peer's socket, from the kernel's table of TCP sockets).
std::optional<uint64_t> PeerUnread(int fd) {
  sockaddr_in self = {}, peer = {};
  socklen_t a = sizeof self, b = sizeof peer;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&self), &a) || getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &b))
    return std::nullopt;
  char want[64];
  std::snprintf(want, sizeof want, "%08X:%04X %08X:%04X", unsigned(peer.sin_addr.s_addr), unsigned(ntohs(peer.sin_port)),
                unsigned(self.sin_addr.s_addr), unsigned(ntohs(self.sin_port)));
  std::ifstream table("/proc/net/tcp");
  std::string line;
  while (std::getline(table, line)) {
    size_t at = line.find(want);
    if (at == std::string::npos) continue;
    unsigned state = 0, tx = 0, rx = 0;
    if (std::sscanf(line.c_str() + at + std::strlen(want), " %x %x:%x", &state, &tx, &rx) != 3) return std::nullopt;
    return rx;
  }
  return std::nullopt;
}

class Server;

// What a connecting socket learns of the server: under the virtual clock a receive lets
// time pass only once the server has done what it does with what it was sent, and the
// server counts as running from the moment it was sent something.
class ServerPeer final : public w32::AddressPeer {
 public:
  explicit ServerPeer(Server* server) : server_(server) {}
  void AwaitIdle() override;
  void Reached(size_t bytes) override;
  void Forget() {
    std::lock_guard lock(mutex_);
    server_ = nullptr;
  }

 private:
  std::mutex mutex_;
  Server* server_;
};

// One connection of a server.
class Connection {
 public:
  Connection(Server& server, int fd) : server_(server), fd_(fd) {}
  // The client sees the end of the connection before the server goes on.
  virtual ~Connection() {
    shutdown(fd_, SHUT_WR);
    Settle(fd_);
    close(fd_);
  }
  int fd() const { return fd_; }
  virtual void Open() = 0;
  // False when the connection ends.
  virtual bool Received(std::string_view bytes) = 0;

 protected:
  Server& server_;
  int fd_;
};

class Server {
 public:
  Server(Bench* bench, WinceHost host, uint16_t service)
      : bench_(bench), host_(host), service_(service), peer_(std::make_shared<ServerPeer>(this)) {}
  ~Server() { Stop(); }
  std::shared_ptr<ServerPeer> peer() const { return peer_; }

  bool Start() {
    listen_ = ListenLoopback(&port_);
    if (listen_ < 0) return false;
    stop_ = eventfd(0, EFD_CLOEXEC);
    // Under the virtual clock the thread counts as running from now, as the platform's
    // threads do: the connection that starts it is about to reach it.
    const uint32_t session = w32::clock::CountNewThread();
    try {
      thread_ = std::make_unique<std::thread>([this, session] { Run(session); });
    } catch (const std::system_error&) {
      w32::clock::UncountNewThread(session);
      return false;
    }
    return true;
  }
  void Stop() {
    peer_->Forget();
    if (!thread_) return;
    const uint64_t one = 1;
    (void)!write(stop_, &one, sizeof one);
    thread_->join();
    thread_.reset();
    connections_.clear();
    close(listen_);
    close(stop_);
  }
  void Abandon() { (void)thread_.release(); }

  uint16_t port() const { return port_; }
  uint16_t service() const { return service_; }
  const WinceHost& host() const { return host_; }
  Bench& bench() { return *bench_; }
  HostFolders& files() {
    if (!files_) files_ = std::make_unique<HostFolders>(ModuleRoot(*bench_, host_));
    return *files_;
  }
  // The fault of `call` on this module now: its code (0 for none) and detail.
  Code Fault(const char* call, uint16_t* detail) { return bench_->Check(call, host_.board, host_.slot, host_.layer, detail); }

  // A client connected (`bytes` 0) or sent bytes: the server's thread counts as running
  // until it has taken them.
  void Wake(size_t bytes) {
    std::lock_guard lock(mutex_);
    if (bytes) expectedBytes_ += bytes;
    else ++expectedConnects_;
    if (presence_) presence_->Unblock();
  }
  // What each Telnet connection received (WinceTelnetReceived): a new record, and bytes
  // added to one.
  size_t NewRecord() {
    std::lock_guard lock(mutex_);
    received_.emplace_back();
    return received_.size() - 1;
  }
  void Record(size_t record, std::string_view bytes) {
    std::lock_guard lock(mutex_);
    received_[record].append(bytes);
  }
  std::vector<std::string> Received() {
    std::lock_guard lock(mutex_);
    return received_;
  }

  // Whether the server has done what it does with everything sent to it.
  bool Idle() {
    std::lock_guard lock(mutex_);
    if (busy_ || expectedBytes_ > takenBytes_ || expectedConnects_ > takenConnects_ || WaitFd(listen_, POLLIN, 0))
      return false;
    for (int fd : fds_) {
      int queued = 0;
      if (ioctl(fd, FIONREAD, &queued) == 0 && queued > 0) return false;
    }
    return true;
  }

 private:
  void Run(uint32_t session);

  Bench* bench_;
  WinceHost host_;
  uint16_t service_;
  int listen_ = -1, stop_ = -1;
  uint16_t port_ = 0;
  std::unique_ptr<std::thread> thread_;
  std::unique_ptr<HostFolders> files_;
  std::vector<std::unique_ptr<Connection>> connections_;
  std::mutex mutex_;
  bool busy_ = false;
  std::vector<int> fds_;
  w32::Presence* presence_ = nullptr;  // the thread's, while it runs
  // What clients said they sent (Wake) and what the thread took; the kernel hands loopback
  // connections and bytes over a little later, and the thread does not count itself
  // blocked while some are on their way.
  uint64_t expectedBytes_ = 0, expectedConnects_ = 0, takenBytes_ = 0, takenConnects_ = 0;
  std::vector<std::string> received_;
  std::shared_ptr<ServerPeer> peer_;
};

void ServerPeer::AwaitIdle() {
  w32::BlockedScope blocked;
  for (int i = 0; i < 5000; ++i) {
    {
      std::lock_guard lock(mutex_);
      if (!server_ || server_->Idle()) return;
    }
    usleep(1000);
  }
}

void ServerPeer::Reached(size_t bytes) {
  std::lock_guard lock(mutex_);
  if (server_) server_->Wake(bytes);
}

class FtpConnection final : public Connection, private FtpSession::Host {
 public:
  FtpConnection(Server& server, int fd) : Connection(server, fd), session_(*this) {}
  ~FtpConnection() override {
    if (passive_ >= 0) close(passive_);
  }
  void Open() override { session_.Open(); }
  bool Received(std::string_view bytes) override {
    in_.append(bytes);
    return session_.Feed(in_);
  }

 private:
  void Send(const std::string& bytes) override { SendAll(fd_, bytes); }
  uint16_t Fault(const char* call) override { return server_.Fault(call, nullptr); }
  WinceFolders& Files() override { return server_.files(); }
  uint32_t PeerIp() override {
    sockaddr_in a = {};
    socklen_t len = sizeof a;
    return getpeername(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0 ? ntohl(a.sin_addr.s_addr) : 0;
  }
  std::optional<uint16_t> Listen() override {
    if (passive_ >= 0) close(passive_);
    uint16_t port = 0;
    passive_ = ListenLoopback(&port);
    if (passive_ < 0) return std::nullopt;
    return port;
  }
  std::optional<std::string> ReceivePassive() override {
    if (passive_ < 0) return std::nullopt;
    const bool ready = WaitFd(passive_, POLLIN, kTransferMs);
    int data = ready ? accept4(passive_, nullptr, nullptr, SOCK_CLOEXEC) : -1;
    close(passive_);
    passive_ = -1;
    if (data < 0) return std::nullopt;
    auto bytes = ReceiveToEnd(data);
    close(data);
    return bytes;
  }
  std::optional<std::string> ReceiveActive(uint32_t ip, uint16_t port) override {
    int data = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (data < 0) return std::nullopt;
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(ip);
    a.sin_port = htons(port);
    std::optional<std::string> bytes;
    if (connect(data, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) bytes = ReceiveToEnd(data);
    close(data);
    return bytes;
  }

  FtpSession session_;
  std::string in_;
  int passive_ = -1;
};

class TelnetConnection final : public Connection, private TelnetSession::Host {
 public:
  TelnetConnection(Server& server, int fd) : Connection(server, fd), session_(*this), record_(server.NewRecord()) {}
  void Open() override { session_.Open(); }
  bool Received(std::string_view bytes) override {
    server_.Record(record_, bytes);
    return session_.Feed(bytes) && open_;
  }

 private:
  void Send(const std::string& bytes) override { SendAll(fd_, bytes); }
  void SendLater(const std::string& bytes) override {
    // The first piece is read before the second is written, so that they arrive apart.
    Settle(fd_);
    w32::BlockedScope blocked;
    for (int i = 0; i < 5000; ++i) {
      auto unread = PeerUnread(fd_);
      if (!unread || *unread == 0) break;
      usleep(1000);
    }
    SendAll(fd_, bytes);
  }
  void Close() override { open_ = false; }
  std::optional<uint16_t> Fault(const char* call) override {
    uint16_t detail = 0;
    if (!server_.Fault(call, &detail)) return std::nullopt;
    return detail;
  }
  WinceFolders& Files() override { return server_.files(); }
  bool WriteImage(const std::string& image) override {
    return bench::WriteImage(server_.bench(), server_.host(), image) == 0;
  }

  TelnetSession session_;
  size_t record_;
  bool open_ = true;
};

// The server's thread takes part in the virtual clock as the boot monitors' threads do: it
// counts as blocked while it waits for its clients, and as running from the moment a
// client reached it (ServerPeer::Reached) until it waits again.
void Server::Run(uint32_t session) {
  w32::Presence& presence = w32::ThisThreadPresence();
  presence.Adopt(session);
  {
    std::lock_guard lock(mutex_);
    presence_ = &presence;
  }
  auto onTheirWay = [&] {
    std::lock_guard lock(mutex_);
    return expectedBytes_ > takenBytes_ || expectedConnects_ > takenConnects_;
  };
  int waitedMs = 0;  // for what is on its way
  while (true) {
    presence.Join();  // the virtual clock may have been switched on since the last round
    std::vector<pollfd> p = {{stop_, POLLIN, 0}, {listen_, POLLIN, 0}};
    for (auto& c : connections_) p.push_back({c->fd(), POLLIN, 0});
    int ready = 0;
    if (onTheirWay()) {
      ready = poll(p.data(), p.size(), 1);
      if (ready == 0) {
        if (++waitedMs >= 1000) {  // sent to a connection gone meanwhile: it never comes
          std::lock_guard lock(mutex_);
          takenBytes_ = expectedBytes_;
          takenConnects_ = expectedConnects_;
        }
        continue;
      }
    } else {
      presence.Block();
      // What came before the thread counted itself blocked has to be taken first.
      ready = poll(p.data(), p.size(), 0);
      if (ready == 0 && !onTheirWay()) ready = poll(p.data(), p.size(), -1);
      presence.Unblock();
      if (ready == 0) continue;
    }
    waitedMs = 0;
    if (ready < 0 && errno != EINTR) break;
    if (p[0].revents) break;
    std::unique_lock lock(mutex_);
    busy_ = true;
    lock.unlock();
    if (p[1].revents & POLLIN) {
      int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) {
        lock.lock();
        ++takenConnects_;
        lock.unlock();
        std::unique_ptr<Connection> c;
        if (service_ == kFtpPort) c = std::make_unique<FtpConnection>(*this, fd);
        else c = std::make_unique<TelnetConnection>(*this, fd);
        c->Open();
        connections_.push_back(std::move(c));
      }
    }
    for (size_t i = 2; i < p.size(); ++i) {
      if (!p[i].revents) continue;
      auto it = std::find_if(connections_.begin(), connections_.end(), [&](auto& c) { return c->fd() == p[i].fd; });
      if (it == connections_.end()) continue;
      char buffer[4096];
      ssize_t n = recv(p[i].fd, buffer, sizeof buffer, 0);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n > 0) {
        lock.lock();
        takenBytes_ += uint64_t(n);
        lock.unlock();
      }
      if (n <= 0 || !(*it)->Received(std::string_view(buffer, size_t(n)))) connections_.erase(it);
    }
    for (auto& c : connections_) Settle(c->fd());
    lock.lock();
    fds_.clear();
    for (auto& c : connections_) fds_.push_back(c->fd());
    busy_ = false;
  }
  {
    std::lock_guard lock(mutex_);
    presence_ = nullptr;
  }
  presence.Leave();
}

std::mutex g_serversMutex;
std::vector<std::unique_ptr<Server>>* g_servers = new std::vector<std::unique_ptr<Server>>;
const Bench* g_servedBench = nullptr;

void StopAll() { StopServers(g_serversMutex, *g_servers); }
void InChild() { AbandonServers(*g_servers); }

// Whether the module at the host's place runs Windows CE now, outside its boot monitor.
bool Serving(Bench& bench, const WinceHost& h) {
  std::optional<uint16_t> monitor;
  bool ce = bench.View(h.board, [&](const Board* b) {
    const Module* m = b ? b->ModuleAt(h.slot, h.layer) : nullptr;
    if (!m || !m->cpu || !m->reacts) return false;
    if (m->bootMonitor) monitor = m->bootMonitor->com;
    return m->cpu->os == 5 || m->cpu->os == 6;
  });
  return ce && !(monitor && BootMonitorOn(*monitor));
}

}  // namespace

std::vector<WinceHost> ReadWinceHosts(const json& doc, const std::map<uint16_t, Board>& boards, const AdapterFail& fail) {
  std::vector<WinceHost> given, defaults;
  std::vector<std::string> givenAt;
  const json& list = doc.at("boards");
  for (size_t i = 0; i < list.size(); ++i) {
    auto number = list[i].find("board");
    auto modules = list[i].find("modules");
    if (number == list[i].end() || !number->is_number_unsigned() || modules == list[i].end() || !modules->is_array()) continue;
    auto board = boards.find(number->get<uint16_t>());
    if (board == boards.end()) continue;
    for (size_t k = 0; k < modules->size(); ++k) {
      const json& mj = (*modules)[k];
      const std::string ptr = "/boards/" + std::to_string(i) + "/modules/" + std::to_string(k);
      const Board& b = board->second;
      auto slot = mj.find("slot"), layer = mj.find("layer");
      const Module* found = b.ModuleAt(slot != mj.end() ? slot->get<uint16_t>() : 0,
                                       layer != mj.end() ? layer->get<uint16_t>() : 0);
      if (!found) continue;
      const Module& m = *found;
      const json* network = nullptr;
      if (auto cpu = mj.find("cpu"); cpu != mj.end() && cpu->is_object())
        if (auto n = cpu->find("network"); n != cpu->end()) network = &*n;
      if (!m.cpu || (!network && m.type != 14)) continue;
      WinceHost h{b.number, m.slot, m.layer};
      if (!network) {
        defaults.push_back(h);
        continue;
      }
      const std::string np = ptr + "/cpu/network";
      if (!network->is_object()) fail(np, "an object with \"ip\" and \"mask\" is expected");
      if (auto ip = network->find("ip"); ip != network->end() && !ReadDotted(*ip, &h.ip))
        fail(np + "/ip", "a dotted IPv4 address is expected");
      if (auto mask = network->find("mask"); mask != network->end() && !ReadDotted(*mask, &h.mask))
        fail(np + "/mask", "a dotted IPv4 address is expected");
      for (size_t g = 0; g < given.size(); ++g)
        if (given[g].ip == h.ip) fail(np + "/ip", "the address " + Dotted(h.ip) + " is given at " + givenAt[g] + " already");
      given.push_back(h);
      givenAt.push_back(np);
    }
  }
  // A module without a `network` key takes the default address where no other has it.
  for (const WinceHost& h : defaults)
    if (std::none_of(given.begin(), given.end(), [&](const WinceHost& o) { return o.ip == h.ip; })) given.push_back(h);
  return given;
}

void NoteBenchWince(const Bench* bench, std::vector<WinceHost> hosts) {
  std::lock_guard lock(g_hostsMutex);
  g_hosts[bench] = std::move(hosts);
}

void ForgetBenchWince(const Bench* bench) {
  std::lock_guard lock(g_hostsMutex);
  g_hosts.erase(bench);
}

std::vector<WinceHost> WinceHosts() { return HostsOf(Bench::Current()); }

namespace {

// The route and the server's peer.
std::optional<uint16_t> Route(uint32_t ip, uint16_t port, std::shared_ptr<ServerPeer>* peer) {
  Bench* bench = Bench::Current();
  if (!bench) return std::nullopt;
  std::optional<WinceHost> host;
  for (const WinceHost& h : HostsOf(bench))
    if (h.ip == ip) host = h;
  if (!host) return std::nullopt;
  if ((port != kFtpPort && port != kTelnetPort) || !Serving(*bench, *host)) return uint16_t(0);
  if (port == kTelnetPort && bench->Check("telnetConnect", host->board, host->slot, host->layer)) return uint16_t(0);
  std::lock_guard lock(g_serversMutex);
  if (g_servedBench != bench) return uint16_t(0);
  Server* server = nullptr;
  for (auto& s : *g_servers)
    if (s->host().ip == ip && s->service() == port) server = s.get();
  if (!server) {
    auto fresh = std::make_unique<Server>(bench, *host, port);
    if (!fresh->Start()) return uint16_t(0);
    server = fresh.get();
    g_servers->push_back(std::move(fresh));
  }
  if (peer) *peer = server->peer();
  return server->port();
}

}  // namespace

std::optional<uint16_t> WinceRoute(uint32_t ip, uint16_t port) { return Route(ip, port, nullptr); }

void ServeWince(Bench* bench) {
  static std::once_flag once;
  std::call_once(once, [] {
    pthread_atfork(nullptr, nullptr, InChild);
    std::atexit(StopAll);
    // Connections of this process to a module's address reach its servers.
    w32::RegisterAddressResolver([](uint32_t ip, uint16_t port) {
      w32::AddressRoute route;
      std::shared_ptr<ServerPeer> peer;
      auto to = Route(ip, port, &peer);
      if (!to) return route;
      route.kind = *to ? w32::AddressRoute::kLoopback : w32::AddressRoute::kRefused;
      route.loopbackPort = *to;
      route.peer = peer;
      return route;
    });
  });
  StopAll();
  std::lock_guard lock(g_serversMutex);
  g_servedBench = bench;
}

std::optional<std::string> WinceFile(uint16_t board, uint16_t slot, uint16_t layer, const std::string& path) {
  auto h = HostAt(board, slot, layer);
  if (!h) return std::nullopt;
  HostFolders files(ModuleRoot(*Bench::Current(), *h));
  return files.Read(PathParts(path));
}

bool RemoveWinceFolder(uint16_t board, uint16_t slot, uint16_t layer, const std::string& path) {
  auto h = HostAt(board, slot, layer);
  if (!h) return false;
  HostFolders files(ModuleRoot(*Bench::Current(), *h));
  auto dir = files.HostPath(PathParts(path));
  std::error_code ec;
  return dir && fs::is_directory(*dir) && fs::remove_all(*dir, ec) > 0;
}

std::vector<std::string> WinceTelnetReceived(uint16_t board, uint16_t slot, uint16_t layer) {
  std::lock_guard lock(g_serversMutex);
  for (auto& s : *g_servers)
    if (s->service() == kTelnetPort && s->host().board == board && s->host().slot == slot && s->host().layer == layer)
      return s->Received();
  return {};
}

std::optional<std::string> WinceImage(uint16_t board, uint16_t slot, uint16_t layer) {
  Bench* bench = Bench::Current();
  if (!bench) return std::nullopt;
  return bench->View(board, [&](const Board* b) -> std::optional<std::string> {
    const Module* m = b ? b->ModuleAt(slot, layer) : nullptr;
    if (!m || !m->cpu || m->cpu->flash.size < kHeaderAddress + kHeaderSize) return std::nullopt;
    const Flash& flash = m->cpu->flash;
    uint8_t header[kHeaderSize];
    flash.Read(kHeaderAddress, kHeaderSize, header);
    auto place = ImagePlace(flash, header);
    if (!place) return std::nullopt;
    std::string image(place->second, '\0');
    flash.Read(place->first, place->second, reinterpret_cast<uint8_t*>(image.data()));
    return image;
  });
}

}  // namespace bench
