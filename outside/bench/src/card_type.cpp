// The card type of an older-family board: the driver keeps it in parameter set 4, and the
// board answers as that type from its next start on.
#include "bench/bench.h"

namespace bench {

uint16_t QvxCardType(const Board& board) {
  if (board.family != Family::Qvx) return board.type;
  const std::vector<uint8_t>& set = board.qvx.set4;
  if (set.size() < 20) return board.type;
  const uint32_t written = uint32_t(set[16]) | uint32_t(set[17]) << 8 | uint32_t(set[18]) << 16 | uint32_t(set[19]) << 24;
  return written != 0 ? static_cast<uint16_t>(written) : board.type;
}

}  // namespace bench
