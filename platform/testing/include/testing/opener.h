// A stand-in for the desktop's opener (xdg-open) for tests of what the suite opens in the
// desktop's browser: while it lives a display counts as present and every document that
// ShellExecute opens is recorded.
#pragma once

#include <string>
#include <vector>

namespace krt::testing {

class DesktopOpener {
 public:
  DesktopOpener();
  ~DesktopOpener();
  DesktopOpener(const DesktopOpener&) = delete;
  DesktopOpener& operator=(const DesktopOpener&) = delete;

  // The host paths opened so far, in order (the opener runs as a child process).
  std::vector<std::string> Opened() const;
  // Waits in real time until n documents have been opened.
  bool WaitForOpened(size_t n) const;

 private:
  std::string folder_, record_, path_, headless_, display_;
  bool hadDisplay_ = false, hadHeadless_ = false;
};

}  // namespace krt::testing
