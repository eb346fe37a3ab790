// Feeds arbitrary bytes to the INS lexer line by line, as the editing component styles a
// file it was given; every byte gets one of the lexer's styles.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ins_lexer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<std::unordered_set<std::string>> keywords = {
      scilexer::KeywordSet("ORBRESET M7INST M7DEVICE"), scilexer::KeywordSet("board slot file TIMEOUT"),
      scilexer::KeywordSet("ORB_NI_TASK ORB_DI_TASK")};
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<unsigned char> styles(text.size() + 1, 0xEE);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    scilexer::StyleInsLine(text.data() + start, static_cast<int>(end - start), keywords, styles.data() + start);
    start = end;
  }
  for (size_t i = 0; i < text.size(); ++i)
    if (styles[i] > 9) std::abort();
  if (styles[text.size()] != 0xEE) std::abort();  // nothing written past the text
  return 0;
}
