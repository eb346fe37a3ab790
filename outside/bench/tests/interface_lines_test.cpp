// The older family's serial interfaces as lines: which line an interface is, and which
// programs make it carry bytes.
#include <functional>
#include <string>

#include "bench/bench_test.h"
#include "bench/interface_lines.h"

namespace {

using bench::Board;

// Fixture whose bench has both ways an interface is found: board 3 has no modules, so its
// interfaces are its own links, while board 4's are channels of the modules in its slots.
class InterfaceLines : public bench::BenchTest {
 protected:
  void SetUp() override {
    BenchTest::SetUp();
    UseBench(R"({"boards": [
      {"board": 3, "kind": "QVX-6", "connection": "local", "version": 1,
       "links": {"C": {"serial": {"S": "loopback"}}}},
      {"board": 4, "kind": "QVX-8", "connection": "local", "version": 1,
       "modules": [{"slot": 2, "layer": 0, "kind": "V-32", "version": 1},
                   {"slot": 5, "layer": 0, "kind": "V-48", "version": 1},
                   {"slot": 6, "layer": 0, "kind": "V-34", "version": 1}]}]})");
  }
  // The lambda dereferences the board unchecked, so pass only a board the bench holds, 3 or 4
  // here. An empty result means the slot and index name no line.
  std::string Address(uint16_t board, uint16_t slot, uint16_t index) {
    return B().View(board, [&](const Board* b) { return bench::InterfaceLineAddress(*b, slot, index); });
  }
};

// On the QVX-6 the link letter counts 2 * (slot - 1) + index from A, so slot 3, index 1 gives 5,
// link F; slot 0 and index 2 fall outside. On the QVX-8 the index picks the module's channel
// letter, 7 being H.
TEST_F(InterfaceLines, EachInterfaceIsALinkOrAModulesChannel) {
  const struct {
    uint16_t board, slot, index;
    const char* address;
  } cases[] = {
      {3, 1, 0, "3/A/S"}, {3, 1, 1, "3/B/S"}, {3, 2, 0, "3/C/S"}, {3, 3, 1, "3/F/S"}, {3, 0, 0, ""},
      {3, 2, 2, ""},      {4, 2, 1, "4/2/B"}, {4, 2, 2, ""},      {4, 5, 7, "4/5/H"}, {4, 6, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.board) + "/" + std::to_string(c.slot) + "/" + std::to_string(c.index));
    EXPECT_EQ(Address(c.board, c.slot, c.index), c.address);
  }
}

// SERLOOP at the device's task and the interface library naming this slot and index.
TEST_F(InterfaceLines, TheLineCarriesWhileItsProgramsRun) {
  // The parameters are sized before slot and index go into words 8 and 9, which would otherwise be
  // out of range.
  auto task = [](uint16_t program, uint8_t slot = 0, uint8_t index = 0) {
    bench::Task t;
    t.program = program;
    t.params.assign(16, 0);
    t.params[8] = slot;
    t.params[9] = index;
    return t;
  };
  // Each failing case after the empty one breaks a single condition of the first, so a wrong
  // result points at that condition.
  const struct {
    const char* name;
    std::function<void(Board&)> programs;
    bool carries;
  } cases[] = {
      {"both run", [&](Board& b) { b.qvx.tasks[0x20] = task(0x600); b.qvx.tasks[0x320] = task(0x520, 2, 0); }, true},
      {"nothing runs", [](Board&) {}, false},
      {"SERLOOP at another task", [&](Board& b) { b.qvx.tasks[0x21] = task(0x600); b.qvx.tasks[0x320] = task(0x520, 2, 0); },
       false},
      {"another program at the task", [&](Board& b) { b.qvx.tasks[0x20] = task(0x601); b.qvx.tasks[0x320] = task(0x520, 2, 0); },
       false},
      {"the library for another index", [&](Board& b) { b.qvx.tasks[0x20] = task(0x600); b.qvx.tasks[0x320] = task(0x520, 2, 1); },
       false},
      {"the library for another slot", [&](Board& b) { b.qvx.tasks[0x20] = task(0x600); b.qvx.tasks[0x320] = task(0x520, 1, 0); },
       false},
      {"no library", [&](Board& b) { b.qvx.tasks[0x20] = task(0x600); }, false},
  };
  // The tasks are set on a copy of the board, so no case leaves programs behind for the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Board board = B().View(3, [](const Board* b) { return *b; });
    board.qvx.tasks.clear();
    c.programs(board);
    EXPECT_EQ(bench::InterfaceLineCarries(board, 0x20, 2, 0), c.carries);
  }
}

}  // namespace
