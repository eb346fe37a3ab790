// The Windows CE flash page's reading of Telnet blocks (wince_answers.h).
#include "wince_answers.h"

namespace tmodule {

bool PromptStandsAt77(std::string_view block) { return block.rfind('>') == 77; }

bool ImageWrittenWatch::Add(std::string_view block) {
  constexpr size_t kKeep = sizeof kImageWrittenText - 2;  // one byte short of the text
  tail_.append(block);
  if (tail_.find(kImageWrittenText) != std::string::npos) return true;
  if (tail_.size() > kKeep) tail_.erase(0, tail_.size() - kKeep);
  return false;
}

}  // namespace tmodule
