// What the Windows CE flash page makes of the blocks its Telnet session receives.
#pragma once

#include <string>
#include <string_view>

namespace tmodule {

inline constexpr char kImageWrittenText[] = "Image successfully written";

// The module's first block ends with its prompt: its last '>' at index 77.
bool PromptStandsAt77(std::string_view block);

// Watches what arrives after Bootwriter's command for its success text, which may come
// split over several blocks.
class ImageWrittenWatch {
 public:
  // True once the text has come, in this block or together with those before.
  bool Add(std::string_view block);

 private:
  std::string tail_;  // the end of what came, too short to hold the text
};

}  // namespace tmodule
