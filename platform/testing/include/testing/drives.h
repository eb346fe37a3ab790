// Drives of a test: while it lives, only C: (the test's $KRT32_HOME/drive_c), the local
// drives and one remote drive given here exist, each a folder of the test; Z: (the host's
// root) is unmapped, so that nothing a test walks reaches the host. The remote drive's root
// is taken for an NFS mount; Mount() makes any folder a mount point of a chosen kind.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace krt::testing {

class DriveMap {
 public:
  // `local`: letters of fixed drives besides C:; `remote`: the letter of the network drive
  // (0: none).
  explicit DriveMap(const std::string& local = "D", char remote = 'N');
  ~DriveMap();
  DriveMap(const DriveMap&) = delete;
  DriveMap& operator=(const DriveMap&) = delete;

  // The host folder of a mapped drive's root.
  std::string Root(char letter) const;
  // A host folder taken for a mount point of the file-system kind ("nfs", "proc" ...).
  void Mount(const std::string& hostFolder, const std::string& kind);

 private:
  std::vector<std::pair<char, std::string>> roots_;
  std::vector<std::pair<std::string, std::string>> mounts_;
};

}  // namespace krt::testing
