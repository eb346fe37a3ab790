// Keys of the display as Windows virtual keys.
#pragma once

#include <cstdint>

namespace display {

// The virtual key of a key event and the Shift state that the character it typed needs
// on a US keyboard (TranslateMessage's layout). `qtKey` is the Qt::Key, `keypad` whether
// it came from the numeric keypad, `text` the character it typed (0: none or not ASCII).
struct KeyStroke {
  unsigned vk = 0;  // 0: no virtual key for it
  // -1: as the keyboard has it; 0 or 1: Shift must be up or down for this key (a
  // character whose US key differs in Shift from the user's layout).
  int shift = -1;
};
KeyStroke KeyFromQt(int qtKey, bool keypad, char32_t text, bool controlOrAlt);

}  // namespace display
