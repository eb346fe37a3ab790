// The LCD panel of a CPU module in a kit board, as its display task (program 0xA002) drives
// it: the panel takes the task's settings when the task's procedures apply them, and the
// text and its origin from the task's functions.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

constexpr uint16_t kDisplayTaskProgram = 0xA002;

struct DisplayPanel {
  uint16_t type = 0;  // 1 Hitachi SX16H003-ZZA, 2 Sharp LQ057Q3DC02; 0 before the first apply
  uint16_t contrast = 0, brightness = 0, fontSize = 0;  // 0 to 4095, 0 to 4095, points
  uint16_t originX = 0, originY = 0;                    // where the text starts
  std::string text;                                      // the bytes shown, without their zero

  bool operator==(const DisplayPanel&) const = default;
};

}  // namespace bench
