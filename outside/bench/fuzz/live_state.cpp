// Feeds the decoder of the shared live state: any bytes leave the board's volatile state
// either as they decode or as the bench file gives it, and what is then encoded decodes to
// the same encoding again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "internal.h"

namespace {

const bench::Board& Initial() {
  static const bench::Board board = [] {
    std::string error;
    auto b = bench::Bench::FromText(R"({"boards": [{"board": 0, "kind": "ORB-238", "modules": [
        {"slot": 2, "kind": "T-D02", "variant": 1}, {"slot": 4, "kind": "T-X01"},
        {"slot": 4, "layer": 1, "kind": "T-A01/F", "variant": 1}]}]})",
                                    "(fuzz)", &error);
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
  const bench::Board& initial = Initial();
  bench::Board board = initial;
  bench::DecodeLive(board, initial, std::string_view(reinterpret_cast<const char*>(data), size));
  std::string once = bench::EncodeLive(board);
  bench::Board again = initial;
  bench::DecodeLive(again, initial, once);
  if (bench::EncodeLive(again) != once) std::abort();
  return 0;
}
