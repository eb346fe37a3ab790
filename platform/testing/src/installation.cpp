/*
 * Builds an installation folder below the test's home from built binaries and files written by the
 * test. The constructor fixes the base folder and its bin subfolder; the other methods add to them
 * and return the object, so that calls chain. Names pass through Inside, which throws before
 * anything is written.
 */
#include "testing/installation.h"

#include <filesystem>
#include <stdexcept>

#include "testing/home.h"

namespace fs = std::filesystem;

namespace krt::testing {

namespace {

// Names given by tests stay inside the installation: no absolute paths, no "..".
fs::path Inside(const std::string& base, const std::string& relative) {
  fs::path rel(relative);
  if (relative.empty() || rel.is_absolute()) throw std::invalid_argument("not a relative path: " + relative);
  // The check goes by whole path components: a/../b is refused, while a..b is an ordinary name.
  for (const auto& part : rel)
    if (part == "..") throw std::invalid_argument("path leaves the installation: " + relative);
  return fs::path(base) / rel;
}

}  // namespace

Installation::Installation(const std::string& name) {
  base_ = Inside(HomeDir(), name).string();
  bin_ = (fs::path(base_) / "bin").string();
  fs::create_directories(bin_);
}

Installation& Installation::Library(const std::string& name, Link how) {
  const bool hasSuffix = name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0;
  return Binary(hasSuffix ? name : name + ".so", how);
}

Installation& Installation::Binary(const std::string& fileName, Link how) {
  const fs::path from = Inside(BuildDir() + "/bin", fileName);
  if (!fs::exists(from)) throw std::runtime_error("not in the build: " + from.string());
  const fs::path to = Inside(bin_, fileName);
  // An entry left by an earlier call has to go first: create_symlink fails on an existing name,
  // and copy_file through an old link would find the source itself.
  fs::remove(to);
  if (how == Link::Symlink) {
    fs::create_symlink(from, to);
  } else {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  }
  return *this;
}

Installation& Installation::Table(const std::string& fileName, const std::string& bytes) {
  WriteHostFile(Inside(bin_, fileName).string(), bytes);
  return *this;
}

Installation& Installation::File(const std::string& relativePath, const std::string& bytes) {
  WriteHostFile(Inside(base_, relativePath).string(), bytes);
  return *this;
}

}  // namespace krt::testing
