// A small FTP server on a loopback port for the tests of the internet core and classes:
// a login (or its refusal), CWD into the folders it is given, PWD, TYPE, active mode
// (EPRT, PORT) and STOR (or its refusal); every other command gets 502. It serves one
// control connection at a time, on a thread of its own.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace krt::testing {

class FtpResponder {
 public:
  struct Options {
    std::set<std::string> folders = {"/"};  // absolute, case as given
    bool refuseLogin = false;
    bool refuseStore = false;
  };
  struct File {
    char type = 0;  // 'A' or 'I': the TYPE in force when it was stored
    std::string bytes;
  };

  explicit FtpResponder(Options options);
  ~FtpResponder();
  FtpResponder(const FtpResponder&) = delete;
  FtpResponder& operator=(const FtpResponder&) = delete;

  uint16_t port() const { return port_; }
  // Maps address (host order) in the address map for the responder's lifetime: port 21
  // reaches the responder, every other port is refused.
  void Serve(uint32_t address);

  // The command lines received, without their line ends.
  std::vector<std::string> Commands() const;
  // The files stored, by absolute path ("/OnboardFlash/nk.bin").
  std::map<std::string, File> Files() const;

 private:
  void Run();
  void Session(uintptr_t control);

  Options options_;
  uintptr_t listener_;
  uint16_t port_ = 0;
  int resolver_ = 0;
  mutable std::mutex mutex_;
  bool stopping_ = false;
  uintptr_t control_;
  std::vector<std::string> commands_;
  std::map<std::string, File> files_;
  std::thread thread_;
};

}  // namespace krt::testing
