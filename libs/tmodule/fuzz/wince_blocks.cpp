// Fuzz target: blocks a Windows CE module's Telnet session sends, read as the flash page
// reads them (the prompt check of the first, the success text over all that follow). The
// first byte sets where the input is cut into blocks.
#include <cstddef>
#include <cstdint>
#include <string>

#include "wince_answers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t piece = size_t(data[0] % 64) + 1;
  const std::string_view all(reinterpret_cast<const char*>(data + 1), size - 1);
  tmodule::PromptStandsAt77(all.substr(0, 1024));
  tmodule::ImageWrittenWatch watch;
  bool found = false;
  for (size_t at = 0; at < all.size() && !found; at += piece) found = watch.Add(all.substr(at, piece));
  // The watch finds the text exactly when the whole holds it, however it was cut.
  if (found != (all.find(tmodule::kImageWrittenText) != std::string_view::npos)) __builtin_trap();
  return 0;
}
