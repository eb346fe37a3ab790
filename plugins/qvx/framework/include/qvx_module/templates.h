// What the module plug-ins' templates share: their window and page styles and font, and
// the items their value fields, sliders and calibration pages are made of.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <array>
#include <span>

#include "user/resource.h"

namespace qvxmod::templates {

inline constexpr DWORD kWindow = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT;
inline constexpr DWORD kMainWindow = kWindow | WS_MINIMIZEBOX;
inline constexpr DWORD kPage = WS_CHILD | WS_CAPTION | WS_DISABLED | DS_SETFONT;
inline constexpr user::DialogFont kFont = {.pointSize = 8, .face = "MS Sans Serif"};
inline constexpr DWORD kStaticBitmap = 0x0000000Eu;  // SS_BITMAP
inline constexpr DWORD kDropList = CBS_DROPDOWNLIST | WS_VSCROLL;

// A horizontal slider, without ticks unless given.
constexpr user::DialogItem Slider(int id, user::DialogRect r, DWORD ticks = TBS_NOTICKS) {
  return user::dlg::Control(TRACKBAR_CLASS, "", id, r, user::dlg::kTabStop | TBS_HORZ | TBS_BOTH | ticks);
}
// A value field that sends: one line high, several-line mode with want-return and no
// vertical scrolling, so that Enter gives the edit's text-full notification.
constexpr user::DialogItem OutputField(int id, user::DialogRect r) {
  return user::dlg::EditText(id, r, ES_MULTILINE | ES_WANTRETURN | ES_AUTOHSCROLL);
}
// An item made without the visible style (and disabled).
constexpr user::DialogItem Hidden(user::DialogItem item, bool disabled = false) {
  item.style &= ~DWORD(WS_VISIBLE);
  if (disabled) item.style |= WS_DISABLED;
  return item;
}

// A calibration page's value step: the prompt, the label, the number field and the unit.
constexpr std::array<user::DialogItem, 4> ValuePage(const char* label, int field, int prompt, int unit,
                                                    const char* unitText = "") {
  return {user::dlg::LText("", prompt, {7, 7, 246, 26}), user::dlg::LText(label, -1, {7, 44, 70, 8}),
          user::dlg::EditText(field, {80, 42, 60, 12}, ES_AUTOHSCROLL), user::dlg::LText(unitText, unit, {146, 44, 100, 8})};
}
// A calibration page of the wizards' size.
constexpr user::DialogTemplate Page(const char* caption, std::span<const user::DialogItem> items,
                                    std::span<const user::DialogInitEntry> init = {}) {
  return {.style = kPage, .rect = {0, 0, 260, 100}, .caption = caption, .font = kFont, .items = items, .init = init};
}

}  // namespace qvxmod::templates
