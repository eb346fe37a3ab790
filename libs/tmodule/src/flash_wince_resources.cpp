// The dialog template of the Windows CE flash page: the three choices with their Browse
// buttons, Start and the status, and the IP group the template keeps hidden.
#include "flash_wince_resource.h"
#include "user/resource.h"

namespace {

using namespace user::dlg;

// The bits are the Windows styles WS_CHILD, WS_DISABLED and WS_CAPTION. DS_SETFONT has to stay
// together with the font given in kPage, because a dialog template only carries a font when that
// bit is set.
constexpr DWORD kPageStyle = 0x40000000u | 0x08000000u | 0x00C00000u | 0x40u;  // child, disabled, caption, DS_SETFONT
// WS_VISIBLE and WS_DISABLED, the two bits that decide how a hidden item is stored.
constexpr DWORD kVisible = 0x10000000u, kDisabled = 0x08000000u;
constexpr const char kProgressClass[] = "msctls_progress32";
constexpr const char kIpClass[] = "SysIPAddress32";
constexpr user::DialogFont kFont = {.pointSize = 8, .face = "MS Sans Serif"};

// An item as the template keeps it: not visible.
constexpr user::DialogItem Hidden(user::DialogItem item, DWORD style = 0) {
  // Visibility is removed first and the extra style is added afterwards, so the other bits
  // survive. For example 0x50010000 becomes 0x40010000, and with kDisabled 0x48010000.
  item.style = (item.style & ~kVisible) | style;
  return item;
}

// The order of the items is also the tab order. Items with id -1 are plain frames and labels. The
// edit style 0x0080 is ES_AUTOHSCROLL, which lets a path longer than the box be entered. The
// progress and IP address classes come from the common controls and must be registered before the
// dialog is created.
const user::DialogItem kItems[] = {
    GroupBox("Select the Files or Directory you want  to write to ORB-P14 Filesystem:", -1, {7, 7, 286, 104}),
    CheckBox("Write Win CE Image", IDC_WCEFLASH_IMAGE_CHECK, {15, 22, 120, 10}),
    EditText(IDC_WCEFLASH_IMAGE_EDIT, {15, 34, 214, 12}, 0x0080u),
    PushButton("Broswe...", IDC_WCEFLASH_IMAGE_BROWSE, {235, 33, 50, 14}),
    CheckBox("Load Win CE Driver", IDC_WCEFLASH_DRIVER_CHECK, {15, 52, 120, 10}),
    EditText(IDC_WCEFLASH_DRIVER_EDIT, {15, 64, 214, 12}, 0x0080u),
    PushButton("Broswe...", IDC_WCEFLASH_DRIVER_BROWSE, {235, 63, 50, 14}),
    CheckBox("Load CEZOX Driver", IDC_WCEFLASH_CEZOX_CHECK, {15, 82, 120, 10}),
    EditText(IDC_WCEFLASH_CEZOX_EDIT, {15, 94, 214, 12}, 0x0080u),
    PushButton("Broswe...", IDC_WCEFLASH_CEZOX_BROWSE, {235, 93, 50, 14}),
    PushButton("Start", IDC_WCEFLASH_START, {122, 117, 56, 14}),
    GroupBox("Status", -1, {7, 136, 286, 44}),
    LText("", IDC_WCEFLASH_STATUS, {15, 148, 270, 10}),
    Control(kProgressClass, "", IDC_WCEFLASH_PROGRESS, {15, 162, 270, 10}, kBorder),
    // The IP group, kept hidden.
    Hidden(GroupBox("IP Settings ORB-P14:", -1, {7, 186, 140, 48})),
    Hidden(LText("IP- Adress:", -1, {13, 200, 44, 8})),
    Hidden(Control(kIpClass, "", IDC_WCEFLASH_MODULE_IP, {60, 198, 80, 12}, kTabStop), kDisabled),
    Hidden(LText("Subnetmask:", -1, {13, 216, 44, 8})),
    Hidden(Control(kIpClass, "", IDC_WCEFLASH_MASK, {60, 214, 80, 12}, kTabStop), kDisabled),
    Hidden(GroupBox("Please enter IP-Adress of local machine:", -1, {153, 186, 140, 48})),
    Hidden(LText("IP Adress:", -1, {159, 206, 40, 8})),
    Hidden(Control(kIpClass, "", IDC_WCEFLASH_LOCAL_IP, {203, 204, 80, 12}, kTabStop)),
};

// The page is 186 units high and the hidden IP group starts at y = 186, so showing those items
// would also need a taller page.
const user::DialogTemplate kPage = {
    .style = kPageStyle, .rect = {0, 0, 300, 186}, .caption = "Flash", .font = kFont, .items = kItems};

const user::DialogEntry kDialogs[] = {{IDD_PROPPAGE_FLASH_WINCE, &kPage}};
const user::ResourceTable kResources = {.dialogs = kDialogs};
KRT_RESOURCES(kResources);

}  // namespace
