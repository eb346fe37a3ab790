// The main sheet's resources: its three page templates, the Module View's context menus and
// the views' images.
#include <afxwin.h>

#include <commctrl.h>

#include "chm_resource.h"
#include "chm_view_images.h"
#include "user/resource.h"

namespace {

using namespace user::dlg;

// The tables are built from the bottom up: control lists go into page templates, popups into menu
// bars, and both into ID or name tables that kResources hands over in one piece. A new page or
// menu therefore needs its own tables and also an entry in kDialogs or kMenus.
constexpr user::DialogFont kFont = {.pointSize = 8, .face = "MS Sans Serif"};
// A property sheet takes each tab's label from its page template's caption, hence WS_CAPTION on a
// child window.
constexpr DWORD kPage = WS_CHILD | WS_CAPTION | WS_DISABLED | DS_SETFONT;
// With a margin of 7 units, controls may reach x = 313 and y = 203. The tree and the list fill
// that area exactly: 7 + 306 and 7 + 196.
constexpr user::DialogRect kPageRect = {0, 0, 320, 210};

// Only the user and the description can be edited, the two fields CPageFile::StoreEdits stores.
// ES_WANTRETURN lets Enter start a new line in the description instead of pressing the sheet's
// default button.
const user::DialogItem kFileItems[] = {
    LText("Configuration Name:", -1, {7, 9, 70, 8}),
    EditText(IDC_FILE_CONFIG_NAME, {80, 7, 233, 12}, ES_AUTOHSCROLL | ES_READONLY),
    LText("User Name:", -1, {7, 27, 70, 8}),
    EditText(IDC_FILE_USER, {80, 25, 233, 12}, ES_AUTOHSCROLL),
    LText("Last Update:", -1, {7, 45, 70, 8}),
    EditText(IDC_FILE_DATE, {80, 43, 120, 12}, ES_AUTOHSCROLL | ES_READONLY),
    LText("Description:", -1, {7, 63, 70, 8}),
    EditText(IDC_FILE_DESCRIPTION, {80, 61, 233, 110},
             ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL),
    PushButton("New", IDC_FILE_NEW, {7, 185, 55, 14}),
    PushButton("Open", IDC_FILE_OPEN, {69, 185, 55, 14}),
    PushButton("Save", IDC_FILE_SAVE, {131, 185, 55, 14}),
    PushButton("Save as", IDC_FILE_SAVE_AS, {193, 185, 55, 14}),
    PushButton("Create INS-file", IDC_FILE_CREATE_INS, {255, 185, 58, 14}),
};
const user::DialogTemplate kFile = {
    .style = kPage, .rect = kPageRect, .caption = "File", .font = kFont, .items = kFileItems};

// TVS_LINESATROOT gives the top-level items their expand buttons too. TVS_SHOWSELALWAYS keeps the
// selection visible while a dialog has the focus.
const user::DialogItem kModviewItems[] = {
    Control(WC_TREEVIEWA, "Tree1", IDC_MODVIEW_TREE, {7, 7, 306, 196},
            TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS | kBorder | kTabStop),
};
const user::DialogTemplate kModview = {
    .style = kPage, .rect = kPageRect, .caption = "Module View", .font = kFont, .items = kModviewItems};

// Report style supplies the column headers that sorting by a click needs. Without LVS_SINGLESEL
// several rows can be selected, as CPageChaview::SelectedIds expects.
const user::DialogItem kChaviewItems[] = {
    Control(WC_LISTVIEWA, "List1", IDC_CHAVIEW_LIST, {7, 7, 306, 196},
            LVS_REPORT | LVS_SHOWSELALWAYS | kBorder | kTabStop),
};
const user::DialogTemplate kChaview = {
    .style = kPage, .rect = kPageRect, .caption = "Channel View", .font = kFont, .items = kChaviewItems};

const user::DialogEntry kDialogs[] = {
    {IDD_CHM_PAGE_FILE, &kFile},
    {IDD_CHM_PAGE_MODVIEW, &kModview},
    {IDD_CHM_PAGE_CHAVIEW, &kChaview},
};

// Each menu is one popup, shown at the cursor.
const user::MenuItem kRootItems[] = {{ID_CHM_ADD_BOARD, "Add board"}};
// Boards and modules share these items and so their command IDs. Which record a command is meant
// for has to come from the tree item, not from the ID.
const user::MenuItem kRecordItems[] = {{ID_CHM_DELETE, "Delete"}, {ID_CHM_CONFIGURATION, "Configuration"}};
const user::MenuItem kSlotItems[] = {{ID_CHM_ADD_MODULE, "Add module"}};
const user::MenuItem kMddItems[] = {{ID_CHM_CONFIGURATION, "Configuration"}};
const user::MenuItem kDeviceItems[] = {{ID_CHM_ADD_CHANNEL, "Add channel"}};
// The bar is only a holder: a context menu is shown from its first submenu, so the bar's own text
// does not appear there.
const user::MenuItem kRootBar[] = {{0, "Module View", 0, kRootItems}};
const user::MenuItem kBoardBar[] = {{0, "Board", 0, kRecordItems}};
const user::MenuItem kSlotBar[] = {{0, "Slot", 0, kSlotItems}};
const user::MenuItem kModuleBar[] = {{0, "Module", 0, kRecordItems}};
const user::MenuItem kMddBar[] = {{0, "MDD", 0, kMddItems}};
const user::MenuItem kDeviceBar[] = {{0, "Device", 0, kDeviceItems}};
const user::MenuTemplate kRootMenu = {kRootBar};
const user::MenuTemplate kBoardMenu = {kBoardBar};
const user::MenuTemplate kSlotMenu = {kSlotBar};
const user::MenuTemplate kModuleMenu = {kModuleBar};
const user::MenuTemplate kMddMenu = {kMddBar};
const user::MenuTemplate kDeviceMenu = {kDeviceBar};
const user::MenuEntry kMenus[] = {
    {"MODULE_VIEW_ROOT", &kRootMenu},     {"MODULE_VIEW_BOARD", &kBoardMenu}, {"MODULE_VIEW_SLOT", &kSlotMenu},
    {"MODULE_VIEW_MODULE", &kModuleMenu}, {"MODULE_VIEW_MDD", &kMddMenu},     {"MODULE_VIEW_DEVICE", &kDeviceMenu},
};

const user::DataEntry kBitmaps[] = {{IDB_CHM_VIEW_IMAGES, {chm_view_images_views_bmp, chm_view_images_views_bmp_size}}};

const user::ResourceTable kResources = {.dialogs = kDialogs, .menus = kMenus, .bitmaps = kBitmaps};
KRT_RESOURCES(kResources);

}  // namespace
