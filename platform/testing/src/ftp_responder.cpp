/*
 * Plays a small FTP server on a loopback port for tests of code that uploads files. One thread
 * accepts clients and serves them one after another; Session answers their commands, and for STOR
 * it connects out to the address the client gave with PORT or EPRT, as in active mode. The mutex
 * guards the stop flag, the control socket, the command log and the stored files, which the test
 * reads as copies while the thread runs.
 */
#include "testing/ftp_responder.h"

#include <winsock2.h>

#include <cstdio>
#include <cstring>

#include "win32/address_map.h"

namespace krt::testing {

namespace {

void SendText(SOCKET s, const std::string& text) { send(s, text.data(), int(text.size()), 0); }

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

}  // namespace

FtpResponder::FtpResponder(Options options)
    : options_(std::move(options)), listener_(socket(AF_INET, SOCK_STREAM, 0)), control_(INVALID_SOCKET) {
  // Port 0 lets the system choose a free port, which getsockname then reports.
  sockaddr_in a = Loopback(0);
  bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  listen(listener_, 4);
  int length = sizeof a;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length);
  port_ = ntohs(a.sin_port);
  thread_ = std::thread([this] { Run(); });
}

FtpResponder::~FtpResponder() {
  if (resolver_) w32::UnregisterAddressResolver(resolver_);
  {
    // The flag has to be set before the wake-up connection, or Run would take that connection for
    // a client. Shutting the control socket down ends a recv that Session may be blocked in.
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    if (control_ != INVALID_SOCKET) shutdown(control_, SD_BOTH);
  }
  // Wakes the accept.
  SOCKET wake = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = Loopback(port_);
  connect(wake, reinterpret_cast<sockaddr*>(&a), sizeof a);
  thread_.join();
  closesocket(wake);
  closesocket(listener_);
}

// Routes port 21 of the given address to this responder and refuses its other ports; other
// addresses get the default route. The lambda holds copies of address and port, so it does not
// depend on this object.
void FtpResponder::Serve(uint32_t address) {
  uint16_t port = port_;
  resolver_ = w32::RegisterAddressResolver([address, port](uint32_t a, uint16_t p) {
    w32::AddressRoute r;
    if (a != address) return r;
    r.kind = p == 21 ? w32::AddressRoute::kLoopback : w32::AddressRoute::kRefused;
    r.loopbackPort = port;
    return r;
  });
}

std::vector<std::string> FtpResponder::Commands() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return commands_;
}

std::map<std::string, FtpResponder::File> FtpResponder::Files() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return files_;
}

void FtpResponder::Run() {
  for (;;) {
    SOCKET c = accept(listener_, nullptr, nullptr);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_ || c == INVALID_SOCKET) {
        if (c != INVALID_SOCKET) closesocket(c);
        return;
      }
      control_ = c;
    }
    Session(c);
    // Forgetting and closing the socket under one lock keeps the destructor from shutting down a
    // handle that is already closed.
    std::lock_guard<std::mutex> lock(mutex_);
    control_ = INVALID_SOCKET;
    closesocket(c);
  }
}

void FtpResponder::Session(uintptr_t control) {
  SOCKET s = control;
  SendText(s, "220 Test FTP ready.\r\n");
  std::string folder = "/", pending;
  char type = 'A';
  sockaddr_in data{};
  bool haveData = false;
  char buffer[4096];
  for (;;) {
    // TCP may split or join commands, so bytes gather in pending until a line is complete, and
    // whatever follows the line stays for the next round.
    size_t end = pending.find("\r\n");
    if (end == std::string::npos) {
      int n = recv(s, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      pending.append(buffer, size_t(n));
      continue;
    }
    std::string line = pending.substr(0, end);
    pending.erase(0, end + 2);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      commands_.push_back(line);
    }
    std::string verb = line.substr(0, line.find(' '));
    std::string arg = line.size() > verb.size() ? line.substr(verb.size() + 1) : "";
    if (verb == "USER") {
      SendText(s, "331 Password, please.\r\n");
    } else if (verb == "PASS") {
      SendText(s, options_.refuseLogin ? "530 Login incorrect.\r\n" : "230 Logged in.\r\n");
    } else if (verb == "PWD") {
      SendText(s, "257 \"" + folder + "\" is the current folder.\r\n");
    } else if (verb == "CWD") {
      // In folder /a, "b/" becomes /a/b/ and then /a/b; the result has to be listed in
      // options_.folders.
      std::string target = arg.starts_with('/') ? arg : (folder == "/" ? "/" : folder + "/") + arg;
      if (target.size() > 1 && target.back() == '/') target.pop_back();
      if (options_.folders.count(target)) {
        folder = target;
        SendText(s, "250 Folder changed.\r\n");
      } else {
        SendText(s, "550 No such folder.\r\n");
      }
    } else if (verb == "TYPE" && (arg == "A" || arg == "I")) {
      type = arg[0];
      SendText(s, "200 Type set.\r\n");
    } else if (verb == "EPRT") {
      // |1|127.0.0.1|port|
      char address[64] = {};
      unsigned port = 0;
      haveData = std::sscanf(arg.c_str(), "|1|%63[0-9.]|%u|", address, &port) == 2;
      data = Loopback(uint16_t(port));
      data.sin_addr.s_addr = inet_addr(address);
      SendText(s, haveData ? "200 EPRT command successful.\r\n" : "501 Bad EPRT.\r\n");
    } else if (verb == "PORT") {
      unsigned h[6] = {};
      haveData = std::sscanf(arg.c_str(), "%u,%u,%u,%u,%u,%u", &h[0], &h[1], &h[2], &h[3], &h[4], &h[5]) == 6;
      // The last two numbers are the port's high and low byte: 127,0,0,1,4,1 gives 4 * 256 + 1 =
      // 1025.
      data = Loopback(uint16_t(h[4] << 8 | h[5]));
      data.sin_addr.s_addr = htonl(h[0] << 24 | h[1] << 16 | h[2] << 8 | h[3]);
      SendText(s, haveData ? "200 PORT command successful.\r\n" : "501 Bad PORT.\r\n");
    } else if (verb == "STOR") {
      if (options_.refuseStore) {
        SendText(s, "553 Could not create file.\r\n");
        continue;
      }
      if (!haveData) {
        SendText(s, "425 Use PORT first.\r\n");
        continue;
      }
      SendText(s, "150 Ok to send data.\r\n");
      SOCKET d = socket(AF_INET, SOCK_STREAM, 0);
      std::string bytes;
      if (connect(d, reinterpret_cast<sockaddr*>(&data), sizeof data) == 0) {
        // The client marks the end of the file by closing the data connection, which makes recv
        // return 0.
        for (int n; (n = recv(d, buffer, sizeof buffer, 0)) > 0;) bytes.append(buffer, size_t(n));
      }
      closesocket(d);
      // Each transfer needs a new PORT or EPRT; without one the next STOR gets 425.
      haveData = false;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        files_[(folder == "/" ? "/" : folder + "/") + arg] = File{type, bytes};
      }
      SendText(s, "226 Transfer complete.\r\n");
    } else if (verb == "QUIT") {
      SendText(s, "221 Goodbye.\r\n");
      return;
    } else {
      SendText(s, "502 Command not implemented.\r\n");
    }
  }
}

}  // namespace krt::testing
