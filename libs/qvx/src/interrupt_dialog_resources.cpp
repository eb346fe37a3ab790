// The interrupt-controller window's template and titles.
#include <afxwin.h>

#include "interrupt_dialog.h"
#include "user/resource.h"

namespace {

using namespace user::dlg;
using D = CInterruptDialog;

// Lays out the interrupt window as static template data and registers it together with its title
// strings. The control ids come from the dialog class, so a field added there also needs its item
// here. CONTROLLER expands to one controller's whole group and is used twice, once per controller
// with its own left edge and id tables, which keeps the two halves alike.
constexpr user::DialogFont kFont = {.pointSize = 8, .face = "MS Sans Serif"};
// WS_VISIBLE matters here: CItemDialog::Make calls only Create and no ShowWindow, so the template
// itself has to make the window appear.
constexpr DWORD kItemWindow = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT;

// One bit of a register: a small sunken field.
constexpr user::DialogItem Bit(int id, short x, short y) { return CText("0", id, {x, y, 14, 10}, SS_SUNKEN); }

// One row of a controller's group: its label and its request and mask bits.
#define ROW(label, irr, imr, x, y) \
  LText("", label, {short(x + 6), short(y + 1), 92, 8}), Bit(irr, short(x + 100), y), Bit(imr, short(x + 121), y)
// Rows lie 12 units apart from y 31 to 115. Label ids run on from the first one, while the bit ids
// have gaps and must come from the arrays. For the master (x 7), row 3 gets label 1126, request
// bit 1042 at x 107 and mask bit 1037 at x 128.
#define CONTROLLER(title, x, label, irr, imr)                                                     \
  GroupBox(title, -1, {x, 7, 143, 128}), LText("IRR:", -1, {short(x + 100), 19, 18, 8}),            \
      LText("IMR:", -1, {short(x + 121), 19, 18, 8}), ROW(label, irr[0], imr[0], x, 31),             \
      ROW(label + 1, irr[1], imr[1], x, 43), ROW(label + 2, irr[2], imr[2], x, 55),                  \
      ROW(label + 3, irr[3], imr[3], x, 67), ROW(label + 4, irr[4], imr[4], x, 79),                  \
      ROW(label + 5, irr[5], imr[5], x, 91), ROW(label + 6, irr[6], imr[6], x, 103),                 \
      ROW(label + 7, irr[7], imr[7], x, 115)

const user::DialogItem kInterruptItems[] = {
    CONTROLLER("Interrupt Controller - Master", 7, D::IDC_MASTER_LABEL, D::kMasterIrr, D::kMasterImr),
    CONTROLLER("Interrupt Controller - Slave", 157, D::IDC_SLAVE_LABEL, D::kSlaveIrr, D::kSlaveImr),
    GroupBox("Readmode", -1, {7, 140, 143, 48}),
    CheckBox("Read automatically", D::IDC_AUTO_READ, {14, 153, 120, 10}),
    PushButton("Read Interrupt Register", D::IDC_READ, {14, 167, 100, 14}),
    LText("Edge:", -1, {164, 148, 30, 8}),
    ComboBox(D::IDC_EDGE, {198, 146, 90, 50}, CBS_DROPDOWNLIST | WS_VSCROLL | kTabStop),
    DefPushButton("E&xit", CItemDialog::kExitButton, {208, 172, 50, 14}),
};
#undef CONTROLLER
#undef ROW
const user::DialogTemplate kInterrupt = {
    .style = kItemWindow,
    .rect = {0, 0, 307, 195},
    .caption = "Interrupt informations",
    .font = kFont,
    .items = kInterruptItems,
};

const user::DialogEntry kDialogs[] = {
    {D::IDD, &kInterrupt},
};
const user::StringEntry kStrings[] = {
    {57351, "QVX-6 - Interrupt informations"},
    {57352, "QVX-8 - Interrupt informations"},
};
const user::ResourceTable kResources = {.dialogs = kDialogs, .strings = kStrings};
KRT_RESOURCES(kResources);

}  // namespace
