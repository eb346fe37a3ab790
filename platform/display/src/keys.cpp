/*
 * Turns a Qt key event into a Windows virtual key, plus the Shift state a US keyboard would need
 * for the same character. KeyFromQt goes from the specific to the general: keypad keys, the table
 * of named keys, function keys, letters, and last the characters, which ForCharacter looks up by
 * trying US keys. The order matters, because a keypad digit has the same Qt code as the one in the
 * main row. A key that no step knows gives vk 0.
 */
#include "keys.h"

#include <Qt>

#include "user/window.h"
#include "winuser.h"

namespace display {
namespace {

struct Named {
  int qt;
  unsigned vk;
};

// Several Qt keys may share a virtual key: Backtab is Tab with Shift held, and AltGr counts as
// Alt.
constexpr Named kNamed[] = {
    {Qt::Key_Escape, VK_ESCAPE},   {Qt::Key_Tab, VK_TAB},          {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Backspace, VK_BACK},  {Qt::Key_Return, VK_RETURN},    {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Insert, VK_INSERT},   {Qt::Key_Delete, VK_DELETE},    {Qt::Key_Pause, VK_PAUSE},
    {Qt::Key_Print, VK_SNAPSHOT},  {Qt::Key_Clear, VK_CLEAR},      {Qt::Key_Home, VK_HOME},
    {Qt::Key_End, VK_END},         {Qt::Key_Left, VK_LEFT},        {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},     {Qt::Key_Down, VK_DOWN},        {Qt::Key_PageUp, VK_PRIOR},
    {Qt::Key_PageDown, VK_NEXT},   {Qt::Key_Shift, VK_SHIFT},      {Qt::Key_Control, VK_CONTROL},
    {Qt::Key_Alt, VK_MENU},        {Qt::Key_AltGr, VK_MENU},       {Qt::Key_CapsLock, VK_CAPITAL},
    {Qt::Key_NumLock, VK_NUMLOCK}, {Qt::Key_ScrollLock, VK_SCROLL}, {Qt::Key_Menu, VK_APPS},
    {Qt::Key_Space, VK_SPACE},
};

// The US key and Shift state that type an ASCII character.
KeyStroke ForCharacter(char32_t c) {
  // Virtual keys of letters are the upper-case ASCII codes: 'a' is 97, and 97 - 32 is 65, 'A'.
  if (c >= 'a' && c <= 'z') return KeyStroke{static_cast<unsigned>(c - 32), 0};
  if (c >= 'A' && c <= 'Z') return KeyStroke{static_cast<unsigned>(c), 1};
  static const unsigned keys[] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', VK_OEM_1, VK_OEM_PLUS,
                                  VK_OEM_COMMA, VK_OEM_MINUS, VK_OEM_PERIOD, VK_OEM_2, VK_OEM_3, VK_OEM_4,
                                  VK_OEM_5, VK_OEM_6, VK_OEM_7};
  // Searches backwards through the US layout: '!' is found at key '1' with shift 1. A character no
  // key types falls through to vk 0.
  for (unsigned k : keys)
    for (int shift = 0; shift < 2; ++shift)
      if (static_cast<unsigned char>(user::CharForKey(k, shift != 0, false, false)) == c) return KeyStroke{k, shift};
  return KeyStroke{};
}

}  // namespace

KeyStroke KeyFromQt(int qtKey, bool keypad, char32_t text, bool controlOrAlt) {
  // Keypad keys without a case here, such as Enter, go on to the table below.
  if (keypad) {
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return KeyStroke{static_cast<unsigned>(VK_NUMPAD0 + (qtKey - Qt::Key_0))};
    switch (qtKey) {
      case Qt::Key_Asterisk: return KeyStroke{VK_MULTIPLY};
      case Qt::Key_Plus: return KeyStroke{VK_ADD};
      case Qt::Key_Minus: return KeyStroke{VK_SUBTRACT};
      case Qt::Key_Period:
      case Qt::Key_Comma: return KeyStroke{VK_DECIMAL};
      case Qt::Key_Slash: return KeyStroke{VK_DIVIDE};
      default: break;
    }
  }
  for (const Named& n : kNamed)
    if (n.qt == qtKey) return KeyStroke{n.vk};
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return KeyStroke{static_cast<unsigned>(VK_F1 + (qtKey - Qt::Key_F1))};
  // Letters: the key whatever Shift and Control do to the character.
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return KeyStroke{static_cast<unsigned>(qtKey)};
  // Other characters: the US key that types what the user typed, with Shift as it needs.
  // With Control or Alt the character says little; the key's own character does.
  char32_t c = (!controlOrAlt && text >= 0x20 && text < 0x7F) ? text : 0;
  // With Ctrl held, '/' is looked up by its key code and gives VK_OEM_2. Shift is then put back to
  // -1, as no typed character calls for a certain state.
  if (!c && qtKey >= 0x20 && qtKey < 0x7F) {
    KeyStroke k = ForCharacter(static_cast<char32_t>(qtKey));
    k.shift = -1;
    return k;
  }
  // A '/' typed with Shift on a German keyboard gives VK_OEM_2 with shift 0, since the US key
  // needs Shift up.
  return c ? ForCharacter(c) : KeyStroke{};
}

}  // namespace display
