// What a benchmark that starts KRT32 in its own process sets up first: a fresh home folder,
// no display, and the installation's bin folder (beside the benchmarks' folder) for the
// libraries loaded by name.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace benchhome {

// False when no home folder could be made; `prefix` names it under /tmp.
inline bool UseFreshHome(const std::string& prefix) {
  std::string home = "/tmp/" + prefix + "_XXXXXX";
  if (!mkdtemp(home.data())) return false;
  setenv("KRT32_HOME", home.c_str(), 1);
  setenv("KRT32_HEADLESS", "1", 1);
  char self[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string folder(self, n > 0 ? size_t(n) : 0);
  folder = folder.substr(0, folder.rfind('/'));
  setenv("KRT32_LIBRARY_PATH", (folder + "/../bin").c_str(), 1);
  return true;
}

}  // namespace benchhome
