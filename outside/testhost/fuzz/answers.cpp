// Feeds the answers file reader: any text is read or refused with a message, and a file that
// reads gives its answers and hands over its actions in order, each one the table knows with
// arguments its check accepted.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  std::optional<testhost::Answers> answers = testhost::Answers::FromText(text, "(fuzz)", &error);
  if (!answers) {
    if (error.empty()) std::abort();
    return 0;
  }
  size_t actions = 0;
  answers->OnAction([&](const testhost::Action& action, const std::string& where) {
    if (!action.word || action.args.size() != action.word->arguments || where.empty()) std::abort();
    ++actions;
  });
  size_t given = 0;
  while (answers->Next("")) {
    if (++given > size + 1) std::abort();
  }
  if (actions > size) std::abort();
  return 0;
}
