// The version line of an older-family Zox image: what the loaded operating system reports.
#include <algorithm>

#include "bench/bench.h"

namespace bench {

// Walks the image line by line and returns what follows the key on the first line that starts with
// it. A key further inside a line does not count.
std::optional<std::string> ZoxImageVersion(std::string_view image) {
  static constexpr std::string_view kKey = "Zox version: ";
  const std::string_view head = image.substr(0, std::min<size_t>(image.size(), 4096));
  for (size_t at = 0; at < head.size();) {
    const size_t end = std::min(head.find_first_of("\r\n", at), head.size());
    const std::string_view line = head.substr(at, end - at);
    if (line.substr(0, kKey.size()) == kKey) {
      std::string_view version = line.substr(kKey.size());
      while (!version.empty() && version.back() == ' ') version.remove_suffix(1);
      // The first matching line decides: an empty, overlong or unprintable version gives nullopt,
      // even if a later line would match.
      if (version.empty() || version.size() > 16) return std::nullopt;
      for (char c : version)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return std::nullopt;
      return " " + std::string(version);
    }
    // In a CR LF pair the LF starts an empty line, which cannot match.
    at = end + 1;
  }
  return std::nullopt;
}

}  // namespace bench
