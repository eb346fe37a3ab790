// The framework's template: the main dialog of a slot.
#include <windows.h>

#include "qvx_module/module_ids.h"
#include "user/resource.h"

namespace {

using namespace user::dlg;
using namespace qvxmod;

// Describes the slot's main dialog as constant tables and registers them for the module on
// request. The items belong to the template, the template to a dialog entry and the entry to the
// resource table, which is what the registrar receives.
constexpr DWORD kStaticBitmap = 0x0000000Eu;  // SS_BITMAP

const user::DialogItem kMainItems[] = {
    Control(user::kStaticAtom, IDB_MODULE_PICTURE, IDC_MAIN_PICTURE, {7, 7, 60, 90}, kStaticBitmap),
    LText("", IDC_MAIN_MODEL, {76, 7, 150, 24}),
    LText("", IDC_MAIN_DESCRIPTION, {76, 36, 150, 62}),
    PushButton("In&put", IDC_MAIN_INOUT, {7, 106, 54, 14}),
    PushButton("C&onfiguration", IDC_MAIN_CONFIG, {65, 106, 54, 14}),
    PushButton("Reset &MDD", IDC_MAIN_RESET_MDD, {123, 106, 54, 14}),
    PushButton("E&xit", IDC_MAIN_EXIT, {181, 106, 45, 14}),
};
// The size leaves a margin of 7 units beyond the last button: 181 + 45 + 7 = 233 across and 106 +
// 14 + 7 = 127 down.
const user::DialogTemplate kMain = {
    .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE | DS_MODALFRAME | DS_SETFONT,
    .rect = {0, 0, 233, 127},
    .font = {.pointSize = 8, .face = "MS Sans Serif"},
    .items = kMainItems,
};

const user::DialogEntry kDialogs[] = {{IDD_MAIN_DIALOG, &kMain}};
const user::ResourceTable kResources = {.dialogs = kDialogs};

}  // namespace

// A second call registers nothing again, because the static registrar is constructed on the first
// call only.
void qvxmod::RegisterFrameworkResources() {
  // Unregistered when the library unloads, as KRT_RESOURCES' tables are.
  static user::ResourceRegistrar registrar(w32::ThisModule(), kResources);
}
