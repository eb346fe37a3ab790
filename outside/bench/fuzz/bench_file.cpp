// Feeds the bench-file reader: any text either builds a bench, whose test stations are then
// solved with the modules on them, or is refused with a message. Modules of types 900 and
// 901 have ports here (serial A and B; CAN0 and ETH), and a QVX-6's links, so that wiring
// and cables can name them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "bench/bench.h"
#include "bench/pins.h"
#include "bench/wires.h"

namespace {
void DeclarePorts(const bench::Board& board, const bench::Module* m, std::vector<bench::PortSpec>& out) {
  if (!m && board.kind == "QVX-6") {  // links A (CAN), B and C (serial), E (Ethernet)
    const std::pair<char, bench::PortSpec> links[] = {
        {'A', {"CAN0", bench::PortKind::Can, {}, 8}},
        {'B', {"S", bench::PortKind::Serial, {}, 8}},
        {'C', {"S", bench::PortKind::Serial, {}, 8}},
        {'E', {"ETH", bench::PortKind::Ethernet, {}, 8}}};
    for (auto [letter, spec] : links) {
      spec.link = letter;
      out.push_back(spec);
    }
  } else if (m && m->type == 900) {
    out.push_back({"A", bench::PortKind::Serial, {{"TxD", 1}, {"RxD", 2}}, 4});
    out.push_back({"B", bench::PortKind::Serial, {{"TxD", 8}, {"RxD", 9}}, 4});
  } else if (m && m->type == 901) {
    out.push_back({"CAN0", bench::PortKind::Can, {{"CAN-H", 1}, {"CAN-L", 2}}, 8});
    out.push_back({"ETH", bench::PortKind::Ethernet, {{"TX+", 3}, {"TX-", 4}, {"RX+", 5}, {"RX-", 6}}, 8});
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bench::AddPortModel(DeclarePorts);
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
