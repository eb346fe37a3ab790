// Feeds the bench-file reader: any text either builds a bench, whose test stations are then
// solved with the modules on them, or is refused with a message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bench/bench.h"
#include "bench/pins.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto b = bench::Bench::FromText(std::string(reinterpret_cast<const char*>(data), size), "(fuzz)", &error);
  if (!b) {
    if (error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  for (uint16_t n : b->BoardNumbers()) {
    b->View(n, [](const bench::Board* board) {
      for (const bench::Module& m : board->modules) {
        if (m.adapter) (void)bench::SolveStation(*board, m.slot, m.layer);
        bench::AnalogReading r;
        for (uint16_t kind : {513, 514}) (void)bench::ReadAnalogPins(*board, m, {kind, 1, 0, 102}, &r);
        (void)bench::DigitalPinLevels(*board, m);
      }
      return 0;
    });
  }
  return 0;
}
