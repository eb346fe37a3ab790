// The pin view page's template and the carrier pictures.
#include <array>

#include "pin_view_resource.h"
#include "tmodule_res.h"
#include "user/resource.h"

namespace {

using namespace user::dlg;

constexpr DWORD kPageStyle = 0x40000000u | 0x08000000u | 0x00C00000u | 0x40u;  // child, disabled, caption, DS_SETFONT
constexpr DWORD kCentre = 0x0001u;                                              // SS_CENTER
constexpr DWORD kNotify = 0x0100u;                                              // SS_NOTIFY
constexpr DWORD kBitmap = 0x000Eu;                                              // SS_BITMAP
constexpr DWORD kDropDownList = 0x0003u | 0x00200000u;                          // CBS_DROPDOWNLIST | WS_VSCROLL
constexpr DWORD kVisible = 0x10000000u;

constexpr user::DialogItem Hidden(user::DialogItem item) {
  item.style &= ~kVisible;
  return item;
}

// Both ends count, hence the + 1. The ids must run without gaps, since the item loop forms each
// one as IDC_PIN_FIRST + k.
constexpr int kButtons = IDC_PIN_LAST - IDC_PIN_FIRST + 1;

// The buttons' placeholder texts: their running numbers.
constexpr auto kButtonTexts = [] {
  // Zero-filled, so each text ends with a null; four chars leave room for three digits, up to 999.
  // The array has static storage, which keeps the pointers that kItems takes into it valid.
  std::array<std::array<char, 4>, kButtons> texts{};
  for (int k = 0; k < kButtons; ++k) {
    const int n = k + 1;
    int i = 0;
    // Leading zeros are left out: 105 gives 1, then 105 / 10 % 10 = 0, then 5, while 7 skips both
    // tests and gives one digit.
    if (n >= 100) texts[k][i++] = char('0' + n / 100);
    if (n >= 10) texts[k][i++] = char('0' + n / 10 % 10);
    texts[k][i++] = char('0' + n % 10);
  }
  return texts;
}();

// The info box first, so that it lies above the pins; then the pins in four rows of 32,
// the captions, the group and picture, the channel list and the connection choice.
constexpr int kOtherItems = 14;
constexpr auto kItems = [] {
  std::array<user::DialogItem, kButtons + kOtherItems> items{};
  int n = 0;
  items[n++] = Hidden(CText("Pin function", IDC_PIN_INFO, {182, 35, 91, 8}));
  // Column k % 32, row k / 32: k = 33 lands at x = 12 + 21 = 33, y = 70 + 55 = 125. The step of 21
  // leaves one unit between buttons 20 wide.
  for (int k = 0; k < kButtons; ++k)
    items[n++] = Control(user::kStaticAtom, kButtonTexts[k].data(), IDC_PIN_FIRST + k,
                         {short(12 + 21 * (k % 32)), short(70 + 55 * (k / 32)), 20, 20}, kCentre | kNotify | kBorder);
  const struct {
    int id;
    const char* text;
  } captions[] = {{IDC_CAPTION_1, "Connector"}, {IDC_CAPTION_2, "Connector"}, {IDC_CAPTION_3, "Module"},
                  {IDC_CAPTION_4, "Module"},    {IDC_CAPTION_5, "Module"},    {IDC_CAPTION_6, "Module"}};
  for (int i = 0; i < 6; ++i)
    items[n++] = CText(captions[i].text, captions[i].id, {short(160 + 45 * i), 12, 40, 20}, kBorder);
  items[n++] = GroupBox("Pins", IDC_PINS_GROUP, {7, 57, 682, 239});
  // The size can be 0 x 0 because an SS_BITMAP control takes its size from the bitmap it is given.
  items[n++] = Control(user::kStaticAtom, "", IDC_CARRIER_PICTURE, {7, 298, 0, 0}, kBitmap | kBorder);
  items[n++] = LText("Channel-Selection", IDC_CHANNEL_CAPTION, {7, 4, 65, 8});
  items[n++] = ComboBox(IDC_CMB_CHANNEL, {7, 14, 68, 78}, kDropDownList);
  items[n++] = Hidden(GroupBox("SE or Differential", IDC_CONNECTION_GROUP, {79, 4, 70, 31}));
  // kGroup starts a radio group here; the next button lacks it and so belongs to the same group,
  // which makes the two exclude each other.
  items[n++] = Hidden(RadioButton("SE", IDC_RADIO_SE, {83, 12, 25, 10}, kGroup));
  items[n++] = Hidden(RadioButton("Differential", IDC_RADIO_DIFFERENTIAL, {83, 22, 49, 10}));
  return items;
}();
// An added item has to raise kOtherItems and this sum alike: 1 info box + 6 captions + 7 others =
// 14. Writing past the array would already stop the build, since kItems is evaluated at compile
// time.
static_assert(kItems.size() == kButtons + 1 + 6 + 7);

const user::DialogTemplate kPinViewPage = {
    .style = kPageStyle,
    .rect = {0, 0, 693, 498},
    .caption = "Pin View",
    .font = {.pointSize = 8, .face = "MS Sans Serif"},
    .items = kItems,
};

const user::DialogEntry kDialogs[] = {{IDD_PROPPAGE_PIN_VIEW, &kPinViewPage}};

// Drawings of the carriers: outline, connectors with their names, module positions.
#define PICTURE(id, name) {id, {tmodule_res_carrier_##name##_bmp, tmodule_res_carrier_##name##_bmp_size}}
const user::DataEntry kBitmaps[] = {
    PICTURE(IDB_CARRIER_ORB1536_4TO6, orb1536_4to6), PICTURE(IDB_CARRIER_ORB1536_1TO3, orb1536_1to3),
    PICTURE(IDB_CARRIER_ORB238, orb238),             PICTURE(IDB_CARRIER_ORB240, orb240),
    PICTURE(IDB_CARRIER_ORB243, orb243),
};
#undef PICTURE

const user::ResourceTable kResources = {.dialogs = kDialogs, .bitmaps = kBitmaps};
KRT_RESOURCES(kResources);

}  // namespace
