// Feeds the channel-configuration reader: any bytes either parse into a configuration
// that is then applied and written, or are refused with a reason.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "chf_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CChmModel model;
  ChfContents contents;
  CString error;
  if (ChfParse(std::string_view(reinterpret_cast<const char*>(data), size), model, contents, error)) {
    ChfApply(model, contents);
    (void)ChfFormat(model, "2026-01-01, 00:00");
  }
  return 0;
}
