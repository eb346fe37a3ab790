/*
 * Captures what a test would open on the desktop by placing a shell script named xdg-open first on
 * PATH. The script appends its first argument to a text file, which Opened reads back line by
 * line. The environment stays changed from constructor to destructor, for the whole process.
 */
#include "testing/opener.h"

#include <sys/stat.h>

#include <cstdlib>
#include <sstream>

#include "testing/home.h"
#include "testing/wait.h"

namespace krt::testing {

namespace {

std::string Env(const char* name, bool* present) {
  const char* v = std::getenv(name);
  *present = v != nullptr;
  return v ? v : "";
}

// Keeps a variable that was unset apart from one that was set but empty.
void Restore(const char* name, bool present, const std::string& value) {
  if (present)
    setenv(name, value.c_str(), 1);
  else
    unsetenv(name);
}

}  // namespace

DesktopOpener::DesktopOpener() {
  folder_ = HomeDir() + "/opener-bin";
  record_ = HomeDir() + "/opener-opened.txt";
  const std::string script = folder_ + "/xdg-open";
  WriteHostFile(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record_ + "'\n");
  chmod(script.c_str(), 0755);
  bool hadPath = false;
  path_ = Env("PATH", &hadPath);
  display_ = Env("DISPLAY", &hadDisplay_);
  headless_ = Env("KRT32_HEADLESS", &hadHeadless_);
  setenv("PATH", (folder_ + ":" + path_).c_str(), 1);
  setenv("DISPLAY", ":99", 1);
  setenv("KRT32_HEADLESS", "0", 1);
}

DesktopOpener::~DesktopOpener() {
  setenv("PATH", path_.c_str(), 1);
  Restore("DISPLAY", hadDisplay_, display_);
  Restore("KRT32_HEADLESS", hadHeadless_, headless_);
}

std::vector<std::string> DesktopOpener::Opened() const {
  struct stat st;
  // The script creates the file on its first run, so no file means nothing opened yet.
  if (stat(record_.c_str(), &st) != 0) return {};
  std::istringstream lines(ReadHostFile(record_));
  std::vector<std::string> out;
  for (std::string line; std::getline(lines, line);) out.push_back(line);
  return out;
}

bool DesktopOpener::WaitForOpened(size_t n) const {
  return WaitUntil([&] { return Opened().size() >= n; });
}

}  // namespace krt::testing
