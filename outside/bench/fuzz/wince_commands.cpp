// Fuzz target: what a Windows CE module's FTP and Telnet servers receive, read by their
// sessions against folders in memory. The first byte chooses the session and the faults.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "wince_protocol.h"

namespace {

// Folders and files keyed by the path's components, the empty path being the root. A folder exists
// only if it has an entry in folders_, so a name in a listing alone can't be opened as a folder.
class MemoryFolders final : public bench::WinceFolders {
 public:
  MemoryFolders() {
    folders_[{}] = {"OnboardFlash"};
    folders_[{"OnboardFlash"}] = {"QUORVA"};
    folders_[{"OnboardFlash", "QUORVA"}] = {"MDD", "Bootwriter.exe"};
    // The entry with an empty list makes MDD an existing folder, so Folder answers an empty list
    // instead of nullopt and Store accepts files there.
    folders_[{"OnboardFlash", "QUORVA", "MDD"}] = {};
  }
  std::optional<std::vector<std::string>> Folder(const std::vector<std::string>& path) override {
    auto it = folders_.find(path);
    if (it == folders_.end()) return std::nullopt;
    return it->second;
  }
  bool Store(const std::vector<std::string>& folder, const std::string& name, const std::string& bytes) override {
    auto it = folders_.find(folder);
    // The shift binds before the comparison: 1,048,576 bytes are still stored, one more is
    // refused.
    if (it == folders_.end() || bytes.size() > 1 << 20) return false;
    it->second.push_back(name);
    auto path = folder;
    path.push_back(name);
    files_[path] = bytes;
    return true;
  }
  std::optional<std::string> Read(const std::vector<std::string>& path) override {
    auto it = files_.find(path);
    // The size test comes first because it guards path[2]. Bytes stored under the same path take
    // precedence over this "MZ" stand-by content.
    if (it == files_.end()) return path.size() == 3 && path[2] == "Bootwriter.exe" ? std::optional<std::string>("MZ") : std::nullopt;
    return it->second;
  }

 private:
  std::map<std::vector<std::string>, std::vector<std::string>> folders_;
  std::map<std::vector<std::string>, std::string> files_;
};

class FtpHosts final : public bench::FtpSession::Host {
 public:
  explicit FtpHosts(uint8_t faults) : faults_(faults) {}
  void Send(const std::string&) override {}
  // Bit 0 fails only the calls whose fourth character is 'S'; a call name must therefore have at
  // least three characters, so that index 3 is within it or its terminator.
  uint16_t Fault(const char* call) override { return (faults_ & 1) && call[3] == 'S' ? 553 : 0; }
  bench::WinceFolders& Files() override { return folders; }
  uint32_t PeerIp() override { return 0x7F000001; }
  std::optional<uint16_t> Listen() override { return uint16_t(4000); }
  std::optional<std::string> ReceivePassive() override { return std::string("passive bytes"); }
  std::optional<std::string> ReceiveActive(uint32_t, uint16_t) override {
    // Bit 1 makes active transfers fail, while passive ones still deliver their bytes.
    if (faults_ & 2) return std::nullopt;
    return std::string("active bytes");
  }
  MemoryFolders folders;

 private:
  uint8_t faults_;
};

class TelnetHosts final : public bench::TelnetSession::Host {
 public:
  explicit TelnetHosts(uint8_t faults) : faults_(faults) {}
  void Send(const std::string&) override {}
  void SendLater(const std::string&) override {}
  void Close() override {}
  std::optional<uint16_t> Fault(const char*) override {
    if (!(faults_ & 8)) return std::nullopt;
    // Bits 4 and 5 give the code, 0 to 3: mode 0xB8 has bit 3 set and answers 3. A code of 0 is
    // still a value, distinct from nullopt.
    return uint16_t(faults_ >> 4 & 3);
  }
  bench::WinceFolders& Files() override { return folders; }
  bool WriteImage(const std::string&) override { return !(faults_ & 4); }
  MemoryFolders folders;

 private:
  uint8_t faults_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if (mode & 0x80) {
    TelnetHosts host(mode);
    bench::TelnetSession session(host);
    session.Open();
    // In two feeds, so that a line split between receives is read too.
    const size_t half = rest.size() / 2;
    // The second half is fed only if the first Feed returns true; five bytes split into two and
    // three.
    if (session.Feed(rest.substr(0, half))) session.Feed(rest.substr(half));
  } else {
    FtpHosts host(mode);
    bench::FtpSession session(host);
    session.Open();
    // Feed needs a modifiable string, and what it leaves in it is measured below.
    std::string in(rest);
    session.Feed(in);
    if (in.size() > bench::kWinceMaxLine) __builtin_trap();  // a line never grows past its limit
  }
  return 0;
}
