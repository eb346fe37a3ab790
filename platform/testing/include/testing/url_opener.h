// A stand-in for the display driver's URL opener, for tests of what the suite shows in
// the desktop's browser: while it lives ShellExecute hands every document and URL to it,
// and it records them as opened.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace krt::testing {

class UrlOpener {
 public:
  UrlOpener();
  ~UrlOpener();
  UrlOpener(const UrlOpener&) = delete;
  UrlOpener& operator=(const UrlOpener&) = delete;

  // The URLs opened so far ("file://" and a host path for a document), in order.
  std::vector<std::string> Urls() const;

 private:
  static bool Open(const std::string& url, void* context);
  mutable std::mutex mutex_;
  std::vector<std::string> urls_;
  bool (*previous_)(const std::string&, void*) = nullptr;
  void* previousContext_ = nullptr;
};

}  // namespace krt::testing
