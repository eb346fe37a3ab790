// Each test runs with a fresh KRT32_HOME (per-user state: registry files, bench state).
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>

namespace krt::testing {

// The host folder that KRT32_HOME names for the running test.
std::string HomeDir();

// Makes a fresh, empty KRT32_HOME and points the environment at it.
std::string FreshHome();

// Build and source folders, for tests that need the installation or data files.
std::string BuildDir();
std::string SourceDir();

// Writes a host file (creating folders), for fixtures.
void WriteHostFile(const std::string& path, const std::string& bytes);
std::string ReadHostFile(const std::string& path);

// A file that opens for reading but whose every read fails (EIO at offset 0), in the
// suite's Windows form: a disk that fails under a reader.
inline constexpr const char* kUnreadableFile = "Z:\\proc\\self\\mem";

// Runs `save` in a child process in which no file may grow past `limit` bytes (a disk
// that fills in mid-write) and returns its result, the child's exit code (0 to 255).
int WithFileSizeLimit(size_t limit, const std::function<int()>& save);

// A fixture whose KRT32_HOME is fresh for each test.
class HomeTest : public ::testing::Test {
 protected:
  void SetUp() override { home_ = FreshHome(); }
  const std::string& home() const { return home_; }

 private:
  std::string home_;
};

}  // namespace krt::testing
