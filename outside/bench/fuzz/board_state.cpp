// Feeds the reader of a board's state file: any text leaves the board as far as it could
// be applied, and what is then written reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "internal.h"

namespace {

const bench::Board& Initial() {
  static const bench::Board board = [] {
    std::string error;
    auto b = bench::Bench::FromText(R"({"boards": [{"board": 0, "kind": "QVX-6"}]})", "(fuzz)", &error);
    if (!b) std::abort();
    bench::Board copy;
    b->View(0, [&](const bench::Board* bd) {
      copy = *bd;
      return 0;
    });
    return copy;
  }();
  return board;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bench::Board board = Initial();
  bench::ApplyState(board, std::string(reinterpret_cast<const char*>(data), size));
  const std::string written = bench::SerializeState(board);
  bench::Board again = Initial();
  bench::ApplyState(again, written);
  if (bench::SerializeState(again) != written) std::abort();
  return 0;
}
