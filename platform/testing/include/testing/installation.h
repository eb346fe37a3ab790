// A temporary installation for a test: a base folder under the test's KRT32_HOME with a
// bin folder holding chosen files of the build's bin folder (KRT32_BUILD_DIR/bin) and
// chosen table files.
#pragma once

#include <string>

namespace krt::testing {

class Installation {
 public:
  enum class Link { Symlink, Copy };

  // Lays out <KRT32_HOME>/<name>/bin.
  explicit Installation(const std::string& name = "install");

  // A library of the build by its deliverable name ("a_ta06" or "a_ta06.so"). A symlink
  // is cheap; a copy makes the library's real path lie in this installation.
  Installation& Library(const std::string& name, Link how = Link::Symlink);
  // Any other file of the build's bin folder (a program), by its exact name.
  Installation& Binary(const std::string& fileName, Link how = Link::Symlink);
  // A table file in bin with the given bytes.
  Installation& Table(const std::string& fileName, const std::string& bytes);
  // A file anywhere under the base folder (relative path, '/' separated).
  Installation& File(const std::string& relativePath, const std::string& bytes);

  const std::string& Base() const { return base_; }
  const std::string& Bin() const { return bin_; }

 private:
  std::string base_;
  std::string bin_;
};

}  // namespace krt::testing
