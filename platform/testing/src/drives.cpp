/*
 * Gives the test drive letters backed by folders under its home folder, with drive C always among
 * them and one optional letter listed as an NFS mount, until the destructor clears the drive and
 * mount tables.
 */
#include "testing/drives.h"

#include <filesystem>

#include "testing/home.h"
#include "win32/path.h"

namespace krt::testing {

DriveMap::DriveMap(const std::string& local, char remote) {
  const std::string base = HomeDir() + "/drives";
  roots_.emplace_back('C', HomeDir() + "/drive_c");
  // Letters are folded to upper case, so a local string "de" gives drives D and E in drives/D and
  // drives/E.
  for (char c : local) roots_.emplace_back(w32::FoldUpper(c), base + "/" + std::string(1, w32::FoldUpper(c)));
  if (remote) {
    roots_.emplace_back(w32::FoldUpper(remote), base + "/" + std::string(1, w32::FoldUpper(remote)));
    mounts_.emplace_back(roots_.back().second, "nfs4");
  }
  std::vector<w32::DriveMapping> map;
  for (const auto& [letter, root] : roots_) {
    std::filesystem::create_directories(root);
    map.push_back({letter, root});
  }
  w32::SetDrivesForTesting(map);
  // The test's mount table replaces the host's, so that only the folders named here count.
  w32::SetMountsForTesting(mounts_.empty() ? std::vector<std::pair<std::string, std::string>>{{"", ""}} : mounts_);
}

DriveMap::~DriveMap() {
  w32::SetDrivesForTesting({});
  w32::SetMountsForTesting({});
}

std::string DriveMap::Root(char letter) const {
  for (const auto& [l, root] : roots_)
    if (l == w32::FoldUpper(letter)) return root;
  return {};
}

// The whole table is handed over again; the first folder also displaces the single empty entry set
// when there was no remote drive.
void DriveMap::Mount(const std::string& hostFolder, const std::string& kind) {
  mounts_.emplace_back(hostFolder, kind);
  w32::SetMountsForTesting(mounts_);
}

}  // namespace krt::testing
