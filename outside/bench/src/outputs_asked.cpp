// What this process's driver was asked to put out on the analog outputs: tests compare it
// with what the module holds after limiting it to the output's range.
#include <map>
#include <mutex>
#include <tuple>

#include "bench/bench.h"

namespace bench {

namespace {

using Key = std::tuple<uint16_t, uint16_t, uint16_t, uint16_t>;

std::mutex g_mutex;
std::map<Key, int64_t> g_asked;

}  // namespace

void NoteOutputAsked(uint16_t board, uint16_t slot, uint16_t layer, uint16_t output, int64_t value) {
  std::lock_guard lock(g_mutex);
  g_asked[{board, slot, layer, output}] = value;
}

std::optional<int64_t> OutputAsked(uint16_t board, uint16_t slot, uint16_t layer, uint16_t output) {
  std::lock_guard lock(g_mutex);
  auto it = g_asked.find({board, slot, layer, output});
  if (it == g_asked.end()) return std::nullopt;
  return it->second;
}

void ForgetOutputsAsked() {
  std::lock_guard lock(g_mutex);
  g_asked.clear();
}

}  // namespace bench
