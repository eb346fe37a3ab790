// The templates and strings of A_QV2.
#include <windows.h>
#include <commctrl.h>

#include "qv2_ids.h"
#include "qvx_module/templates.h"
#include "user/resource.h"

namespace {

using namespace user::dlg;
using namespace qv2;
using qvxmod::templates::Hidden;
using qvxmod::templates::kDropList;
using qvxmod::templates::kFont;
using qvxmod::templates::kWindow;
using qvxmod::templates::Slider;

// A check box with this style looks like a push button that stays down while checked, so the
// button itself holds the on or off state of a digital output.
constexpr DWORD kPushLike = 0x1000u;  // BS_PUSHLIKE
// Keeps the user from typing into the analog-input values, while the program can still set their
// text.
constexpr DWORD kReadOnly = 0x0800u;  // ES_READONLY

// ---- digital outputs
#define QV2_DOUT(n)                                                                  \
  LText("DOUT-" #n ":", -1, {16, 22 + 16 * (n), 30, 8}),                             \
      CheckBox("0", IDC_DOUT0 + (n), {48, 20 + 16 * (n), 30, 13}, kPushLike)
// Rows are 16 units apart, so the button of DOUT-7 starts at y = 20 + 112 = 132 and ends at 145,
// inside the group box that ends at 152. The captions "0" and "Outputs disabled" are the starting
// state, matching the zeros the dialog writes when it opens. The output ids run up to 1007,
// directly below IDC_DOUT_ENABLE, so the row of ids has no room for a ninth output.
const user::DialogItem kDoutItems[] = {
    GroupBox("DOUT", -1, {7, 7, 80, 145}),
    QV2_DOUT(0), QV2_DOUT(1), QV2_DOUT(2), QV2_DOUT(3), QV2_DOUT(4), QV2_DOUT(5), QV2_DOUT(6), QV2_DOUT(7),
    CheckBox("Outputs disabled", IDC_DOUT_ENABLE, {95, 20, 75, 14}, kPushLike),
    PushButton("E&xit", IDC_EXIT, {95, 138, 75, 14}),
};
// The size leaves 7 units beyond the outermost controls: 95 + 75 + 7 = 177 wide and 138 + 14 + 7 =
// 159 high.
const user::DialogTemplate kDout = {
    .style = kWindow, .rect = {0, 0, 177, 159}, .caption = "QVX-2 - Digital outputs", .font = kFont, .items = kDoutItems};

// ---- digital inputs
#define QV2_DIN(n)                                                                                   \
  LText("DIN-" #n ":", -1, {16 + 70 * ((n) / 8), 22 + 13 * ((n) % 8), 30, 8}),                       \
      LText("", IDC_DIN0 + (n), {48 + 70 * ((n) / 8), 22 + 13 * ((n) % 8), 20, 8})
// n / 8 picks the column and n % 8 the row: DIN-10 is in column 1, row 2, with its label at x =
// 86, y = 48 and its value at x = 118. The value texts start empty and stay so until the first
// read.
const user::DialogItem kDinItems[] = {
    GroupBox("DIN", -1, {7, 7, 145, 122}),
    QV2_DIN(0),  QV2_DIN(1),  QV2_DIN(2),  QV2_DIN(3),  QV2_DIN(4),  QV2_DIN(5),  QV2_DIN(6),  QV2_DIN(7),
    QV2_DIN(8),  QV2_DIN(9),  QV2_DIN(10), QV2_DIN(11), QV2_DIN(12), QV2_DIN(13), QV2_DIN(14), QV2_DIN(15),
    GroupBox("Read mode", -1, {160, 7, 90, 50}),
    CheckBox("Read automatically", IDC_DIN_AUTO, {167, 20, 78, 10}),
    PushButton("Read inputs", IDC_DIN_READ, {167, 35, 70, 14}),
    PushButton("E&xit", IDC_EXIT, {167, 115, 70, 14}),
};
const user::DialogTemplate kDin = {
    .style = kWindow, .rect = {0, 0, 257, 136}, .caption = "QVX-2 - Digital inputs", .font = kFont, .items = kDinItems};

// ---- analog outputs
#define QV2_AOUT(n, name)                                                                                       \
  GroupBox(name, -1, {7, 7 + 60 * (n), 300, 54}),                                                               \
      LText("Output range:", -1, {14, 21 + 60 * (n), 50, 8}),                                                   \
      ComboBox(IDC_AOUT_RANGE0 + (n), {66, 19 + 60 * (n), 80, 80}, kDropList),                                  \
      LText("Value correction:", IDC_AOUT_CORRECTION_LABEL0 + (n), {160, 21 + 60 * (n), 60, 8}),               \
      ComboBox(IDC_AOUT_CORRECTION0 + (n), {222, 19 + 60 * (n), 45, 40}, kDropList),                            \
      EditText(IDC_AOUT_VALUE0 + (n), {14, 39 + 60 * (n), 60, 12}, ES_AUTOHSCROLL),                             \
      ComboBox(IDC_AOUT_FORMAT0 + (n), {78, 39 + 60 * (n), 35, 50}, kDropList),                                 \
      Slider(IDC_AOUT_SLIDER0 + (n), {118, 38 + 60 * (n), 184, 16})
// Output 1 repeats output 0's controls 60 units lower, each with the next id. Range and correction
// ids are adjacent pairs (1032 and 1033, 1034 and 1035), so a third output would need new numbers.
// "Set AOUT" stays hidden, as values are written when a slider moves or an edit loses the focus.
const user::DialogItem kAoutItems[] = {
    QV2_AOUT(0, "AOUT-0"),
    QV2_AOUT(1, "AOUT-1"),
    Hidden(PushButton("Set AOUT", IDC_AOUT_SET, {7, 130, 60, 14})),
    PushButton("E&xit", IDC_EXIT, {247, 130, 60, 14}),
};
// The entries appear in the lists in this order. They are the full range lists; on variants 1 and
// 2 the open dialog offers one range only, because a fixed template cannot depend on the board.
#define QV2_AOUT_INIT(n)                                                                                    \
  {IDC_AOUT_RANGE0 + (n), "0 ... +5 V"}, {IDC_AOUT_RANGE0 + (n), "0 ... +10 V"},                            \
      {IDC_AOUT_RANGE0 + (n), "-5 ... +5 V"}, {IDC_AOUT_RANGE0 + (n), "-10 ... +10 V"},                     \
      {IDC_AOUT_RANGE0 + (n), "0 ... 20 mA"}, {IDC_AOUT_CORRECTION0 + (n), "On"},                           \
      {IDC_AOUT_CORRECTION0 + (n), "Off"}, {IDC_AOUT_FORMAT0 + (n), "Dec"}, {IDC_AOUT_FORMAT0 + (n), "Hex"}, \
      {IDC_AOUT_FORMAT0 + (n), "V"}
const user::DialogInitEntry kAoutInit[] = {QV2_AOUT_INIT(0), QV2_AOUT_INIT(1)};
const user::DialogTemplate kAout = {.style = kWindow,
                                    .rect = {0, 0, 314, 151},
                                    .caption = "QVX-2 - Analog outputs",
                                    .font = kFont,
                                    .items = kAoutItems,
                                    .init = kAoutInit};

// ---- analog inputs: inputs 0 to 7 on the left, 8 to 15 on the right
#define QV2_AIN(n)                                                                                          \
  LText("AIN-" #n ":", AinLabel(n), {14 + 270 * ((n) / 8), 22 + 16 * ((n) % 8), 28, 8}),                    \
      EditText(AinValue(n), {44 + 270 * ((n) / 8), 20 + 16 * ((n) % 8), 55, 12}, kReadOnly),                \
      ComboBox(AinFormat(n), {103 + 270 * ((n) / 8), 20 + 16 * ((n) % 8), 32, 50}, kDropList),              \
      ComboBox(AinRange(n), {139 + 270 * ((n) / 8), 20 + 16 * ((n) % 8), 82, 150}, kDropList)
// Pair k joins inputs k and k + 8, so the box stands in the left column, in the row of its first
// input: box 3 governs AIN-3 and AIN-11.
#define QV2_PAIR(k) CheckBox("Differential", AinDifferential(k), {225, 21 + 16 * (k), 50, 10})
// Item order is also the tab order, so each "Differential" box follows its input's range list. The
// ids must come from the Ain functions, as input 0 breaks the sequences: AinRange(0) is 1004,
// while 1005 belongs to AinDifferential(0). Several id blocks also adjoin, such as ranges up to
// 1020 and values from 1021, so extending one runs into the next.
const user::DialogItem kAinItems[] = {
    GroupBox("AIN", -1, {7, 7, 540, 140}),
    QV2_AIN(0),  QV2_PAIR(0), QV2_AIN(1),  QV2_PAIR(1), QV2_AIN(2),  QV2_PAIR(2), QV2_AIN(3),  QV2_PAIR(3),
    QV2_AIN(4),  QV2_PAIR(4), QV2_AIN(5),  QV2_PAIR(5), QV2_AIN(6),  QV2_PAIR(6), QV2_AIN(7),  QV2_PAIR(7),
    QV2_AIN(8),  QV2_AIN(9),  QV2_AIN(10), QV2_AIN(11), QV2_AIN(12), QV2_AIN(13), QV2_AIN(14), QV2_AIN(15),
    GroupBox("Read mode", -1, {7, 152, 300, 30}),
    CheckBox("Read automatically every", IDC_AIN_AUTO, {14, 166, 100, 10}),
    EditText(IDC_AIN_PERIOD, {116, 164, 35, 12}, ES_AUTOHSCROLL),
    LText("ms", -1, {155, 166, 15, 8}),
    PushButton("Read inputs", IDC_AIN_READ, {230, 163, 70, 14}),
    PushButton("E&xit", IDC_AIN_EXIT, {477, 163, 70, 14}),
};
// Each input gets two formats and sixteen ranges: five below zero, five above and six around it.
// "V" is not among the formats here, though the open dialog lists it third. The tests compare
// these texts exactly, decimal commas and dots included.
#define QV2_AIN_INIT(n)                                                                                     \
  {WORD(AinFormat(n)), "Dec"}, {WORD(AinFormat(n)), "Hex"}, {WORD(AinRange(n)), "-625 ... 0 mV"},           \
      {WORD(AinRange(n)), "-1,25 ... 0 V"}, {WORD(AinRange(n)), "-2,5 ... 0 V"},                            \
      {WORD(AinRange(n)), "-5 ... 0 V"}, {WORD(AinRange(n)), "-10 ... 0 V"},                                \
      {WORD(AinRange(n)), "0 ... 625 mV"}, {WORD(AinRange(n)), "0 ... 1,25 V"},                             \
      {WORD(AinRange(n)), "0 ... 2,5 V"}, {WORD(AinRange(n)), "0 ... 5 V"}, {WORD(AinRange(n)), "0 ... 10 V"}, \
      {WORD(AinRange(n)), "-312,5 .... 312,5 mV"}, {WORD(AinRange(n)), "-625 ... 625 mV"},                  \
      {WORD(AinRange(n)), "-1,25 ... 1,25 V"}, {WORD(AinRange(n)), "-2,5 ... 2,5 V"},                       \
      {WORD(AinRange(n)), "-5 ... 5 V"}, {WORD(AinRange(n)), "-10 ... 10 V"}
// Sixteen inputs with 18 entries each make 288. Variants 1 and 2 end up with a single range whose
// text, such as "-5 ... +5 V", differs from the entries here.
const user::DialogInitEntry kAinInit[] = {
    QV2_AIN_INIT(0),  QV2_AIN_INIT(1),  QV2_AIN_INIT(2),  QV2_AIN_INIT(3),  QV2_AIN_INIT(4),  QV2_AIN_INIT(5),
    QV2_AIN_INIT(6),  QV2_AIN_INIT(7),  QV2_AIN_INIT(8),  QV2_AIN_INIT(9),  QV2_AIN_INIT(10), QV2_AIN_INIT(11),
    QV2_AIN_INIT(12), QV2_AIN_INIT(13), QV2_AIN_INIT(14), QV2_AIN_INIT(15)};
const user::DialogTemplate kAin = {.style = kWindow,
                                   .rect = {0, 0, 554, 189},
                                   .caption = "QVX-2 - Analog inputs",
                                   .font = kFont,
                                   .items = kAinItems,
                                   .init = kAinInit};

// The enable button shows one of these after each click. Its first caption in kDoutItems repeats
// the disabled text, so the two have to be changed together.
const user::StringEntry kStrings[] = {
    {IDS_OUTPUTS_ENABLED, "Outputs enabled"},
    {IDS_OUTPUTS_DISABLED, "Outputs disabled"},
};

// The entries point to the templates above, which have static storage and so stay valid while the
// library is loaded.
const user::DialogEntry kDialogs[] = {{IDD_DOUT, &kDout}, {IDD_DIN, &kDin}, {IDD_AOUT, &kAout}, {IDD_AIN, &kAin}};
const user::ResourceTable kResources = {.dialogs = kDialogs, .strings = kStrings};
// Everything above has internal linkage, so this line is what makes the table available outside
// this source.
KRT_RESOURCES(kResources);

}  // namespace
