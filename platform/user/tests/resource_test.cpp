/*
 * Declares one program's resources as constant tables and reads them back through the Win32
 * resource, string, menu and accelerator calls. Items feed templates, templates feed entry arrays,
 * and kResources gathers these for registration under the test program's module. Lookups then go
 * from FindResource over LoadResource to LockResource, and many checks compare the resulting
 * pointer with the table's own object. Menus and accelerator tables are instead built as new
 * objects on each load, so the tests that edit or destroy them leave the shared tables as they
 * were.
 */
#include "user/resource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The test program's resource ids (a library keeps these in a header of its own).
enum : int {
  IDD_ABOUT = 100,
  IDD_PAGE = 7931,  // shared with a bitmap, as the suite's ids are
  IDB_PAGE = 7931,
  IDI_SHEET = 7940,
  IDR_MAINFRAME = 128,
  // Equal to IDR_MAINFRAME without a clash, because an id only has to be unique within its
  // resource type.
  IDS_TITLE = 128,
  IDS_SHORT = 129,
  // 128 / 16 and 143 / 16 are both 8, so the two share block 9, with 143 in its last slot, 15.
  IDS_UMLAUT = 143,  // same string block as 128..129
  IDS_FAR = 57344,
  IDC_COMBO = 1008,
  ID_FILE_OPEN = 32776,
  ID_FILE_EXIT = 57665,
  ID_VIEW_A = 32822,
  ID_VIEW_B = 32823,
  ID_VIEW_C = 32824,
};

using namespace user::dlg;

// The order matters: InMemoryForms picks the icon, the OK button and the track bar by index 0, 3
// and 4.
const user::DialogItem kAboutItems[] = {
    Icon(IDI_SHEET, -1, {7, 7, 20, 20}),
    LText("KRT32 Version 1.0", -1, {40, 10, 119, 8}),
    ComboBox(IDC_COMBO, {40, 24, 60, 60}, 0x0003 | 0x00200000),
    DefPushButton("OK", 1, {178, 7, 50, 14}),
    Control("msctls_trackbar32", "", 1009, {7, 40, 100, 15}, 0x0001, 0x200),
};
// Two entries for the same control, kept in this order in the RT_DLGINIT bytes that InMemoryForms
// compares.
const user::DialogInitEntry kAboutInit[] = {{IDC_COMBO, "COM1"}, {IDC_COMBO, "COM2"}};
const user::DialogTemplate kAbout = {
    .style = 0x80000000u | 0x00C00000u | 0x00080000u | 0x40u,
    .rect = {0, 0, 235, 55},
    .caption = "About KRT32",
    .font = {8, 400, 0, 1, "MS Sans Serif"},
    .items = kAboutItems,
    .init = kAboutInit,
};
// Has no init entries, so that looking up RT_DLGINIT under its id must fail.
const user::DialogTemplate kPage = {.style = 0x40000000u, .rect = {0, 0, 100, 50}, .caption = "Page"};
const user::DialogTemplate kGeneral = {.caption = "General"};

const user::DialogEntry kDialogs[] = {{IDD_ABOUT, &kAbout}, {IDD_PAGE, &kPage}, {"General", &kGeneral}};

// The empty string is there to show that it loads as if it were missing. The umlaut literal is
// split before its last letter because a hex escape takes every hex digit that follows, and "e" is
// one.
const user::StringEntry kStrings[] = {
    {IDS_TITLE, "Quorva KRT32"},
    {IDS_SHORT, ""},
    {IDS_UMLAUT, "Gr\xF6\xDF" "e"},
    {IDS_FAR, "far away"},
};

const user::MenuItem kFileMenu[] = {
    {ID_FILE_OPEN, "&Open...\tCtrl+O", MF_CHECKED},
    user::MenuSeparator(),
    {ID_FILE_EXIT, "E&xit", MF_GRAYED},
};
const user::MenuItem kViewMenu[] = {
    {ID_VIEW_A, "&Orb Switch", MFT_RADIOCHECK | MF_CHECKED},
    {ID_VIEW_B, "&Board", MF_MENUBARBREAK},
    {ID_VIEW_C, "&Carrier", MF_DISABLED},
};
// Covers three kinds of popup: one without an id, one with an id of its own (4000), and one
// without items, which only MF_POPUP marks as a popup.
const user::MenuItem kMainItems[] = {
    {0, "&File", 0, kFileMenu},
    {4000, "&View", 0, kViewMenu},
    {0, "&Empty", MF_POPUP},
};
const user::MenuTemplate kMainMenu = {kMainItems};
const user::MenuEntry kMenus[] = {{IDR_MAINFRAME, &kMainMenu}};

const ACCEL kMainAccel[] = {
    {FVIRTKEY | FALT, 'B', 1002},
    {FVIRTKEY | FCONTROL, 'E', 32799},
    {FVIRTKEY | FCONTROL | FSHIFT | FALT, 'U', 32830},
};
const user::AcceleratorEntry kAccels[] = {{IDR_MAINFRAME, kMainAccel}};

// Stubs rather than usable images: the tests here compare addresses and bytes and never decode
// them.
const unsigned char kBitmapBytes[] = {'B', 'M', 1, 2, 3};
const unsigned char kIconBytes[] = {0, 0, 1, 0, 1, 0};
const unsigned char kRcBytes[] = {9, 8, 7};
const unsigned char kPictureBytes[] = {'p', 'i', 'c'};
const user::DataEntry kBitmaps[] = {{IDB_PAGE, kBitmapBytes}};
const user::DataEntry kIcons[] = {{IDI_SHEET, kIconBytes}};
const user::DataEntry kRcData[] = {{"Table", kRcBytes}};
const user::CustomEntry kCustom[] = {{"Picture", 7, kPictureBytes}};

// Designated initialisers must follow the order in which ResourceTable declares its members, so a
// new kind has to go in at its declared place.
const user::ResourceTable kResources = {
    .dialogs = kDialogs,
    .strings = kStrings,
    .menus = kMenus,
    .accelerators = kAccels,
    .bitmaps = kBitmaps,
    .icons = kIcons,
    .rcdata = kRcData,
    .custom = kCustom,
};
// Makes the tables those of the test program itself, which the tests reach through Self() or
// through a null module handle.
KRT_RESOURCES(kResources);

HMODULE Self() { return GetModuleHandleA(nullptr); }

// Runs the whole chain from find to lock and copies the data out. The length comes from
// SizeofResource, as the data has no terminator; an empty result means that the lookup failed.
std::vector<unsigned char> Bytes(HMODULE h, LPCSTR name, LPCSTR type) {
  HRSRC r = FindResourceA(h, name, type);
  if (!r) return {};
  auto* p = static_cast<const unsigned char*>(LockResource(LoadResource(h, r)));
  return std::vector<unsigned char>(p, p + SizeofResource(h, r));
}

// ---- lookups ----

struct FindCase {
  const char* what;
  LPCSTR name;
  LPCSTR type;
  // Also decides the branch taken: with nullptr the row expects a failure and checks error,
  // otherwise error is not looked at.
  const void* data;  // expected data, or nullptr when the lookup fails
  DWORD error;
};

TEST(Resources, FindResourceByIdNameAndType) {
  // The two failures differ by what is missing. Dialogs exist but none is 101, so the name is not
  // found; no table holds a type "General" or a cursor, so there the type is not found, whatever
  // the name.
  const FindCase cases[] = {
      {"dialog by id", MAKEINTRESOURCE(IDD_ABOUT), RT_DIALOG, &kAbout, 0},
      {"dialog by name, any case", "GENERAL", RT_DIALOG, &kGeneral, 0},
      {"\"#id\" is the id", "#7931", RT_DIALOG, &kPage, 0},
      {"same id, other type", MAKEINTRESOURCE(IDB_PAGE), RT_BITMAP, kBitmapBytes, 0},
      {"icon as group", MAKEINTRESOURCE(IDI_SHEET), RT_GROUP_ICON, kIconBytes, 0},
      {"icon as image", MAKEINTRESOURCE(IDI_SHEET), RT_ICON, kIconBytes, 0},
      {"rcdata by name", "table", RT_RCDATA, kRcBytes, 0},
      {"named type", MAKEINTRESOURCE(7), "PICTURE", kPictureBytes, 0},
      {"named type as \"#7\"", "#7", "picture", kPictureBytes, 0},
      {"menu", MAKEINTRESOURCE(IDR_MAINFRAME), RT_MENU, &kMainMenu, 0},
      {"accelerators", MAKEINTRESOURCE(IDR_MAINFRAME), RT_ACCELERATOR, kMainAccel, 0},
      {"missing name", MAKEINTRESOURCE(101), RT_DIALOG, nullptr, ERROR_RESOURCE_NAME_NOT_FOUND},
      {"id is not the name", MAKEINTRESOURCE(IDD_PAGE), "General", nullptr, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {"missing type", MAKEINTRESOURCE(IDD_ABOUT), RT_CURSOR, nullptr, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {"\"#\" alone is a name", "#", RT_DIALOG, nullptr, ERROR_RESOURCE_NAME_NOT_FOUND},
  };
  for (const FindCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A marker that a failing lookup must overwrite with its own code.
    SetLastError(0xDEAD);
    HRSRC r = FindResourceA(nullptr, c.name, c.type);
    if (!c.data) {
      EXPECT_EQ(r, nullptr);
      EXPECT_EQ(GetLastError(), c.error);
      continue;
    }
    ASSERT_NE(r, nullptr);
    // Compares addresses, not contents: loading hands out the table's own object without a copy.
    EXPECT_EQ(LockResource(LoadResource(Self(), r)), c.data);
    // The Ex form takes the type before the name, the reverse of FindResourceA. Finding the same
    // resource twice must give the same HRSRC.
    EXPECT_EQ(FindResourceExA(Self(), c.type, c.name, 0x0409), r);  // language ignored
  }
}

TEST(Resources, ModuleWithoutTablesAndStaleHandles) {
  // plat_user itself has no resources.
  HMODULE plain = w32::ModuleFromAddress(&user::DialogClassName(user::ResId(0x0080))[0]);
  // Guards the test's premise: if this were the program's own module, the lookup below would find
  // kAbout.
  ASSERT_NE(plain, Self());
  SetLastError(0);
  EXPECT_EQ(FindResourceA(plain, MAKEINTRESOURCE(IDD_ABOUT), RT_DIALOG), nullptr);
  // A third kind of failure, for a module that has no resources at all, apart from a missing type
  // or name.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_DATA_NOT_FOUND));

  // A table registered at run time under another handle, then removed: its HRSRC dies with it.
  HMODULE fake = reinterpret_cast<HMODULE>(0x7000);
  // Uses the id of kAbout for another template, so that the two loads below show each module
  // handle leading to its own table.
  const user::DialogEntry dialogs[] = {{IDD_ABOUT, &kGeneral}};
  const user::ResourceTable table = {.dialogs = dialogs};
  user::RegisterResources(fake, &table);
  HRSRC r = FindResourceA(fake, MAKEINTRESOURCE(IDD_ABOUT), RT_DIALOG);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(LoadResource(fake, r), &kGeneral);
  EXPECT_EQ(LoadResource(Self(), FindResourceA(nullptr, MAKEINTRESOURCE(IDD_ABOUT), RT_DIALOG)), &kAbout);
  user::UnregisterResources(fake, &table);
  EXPECT_EQ(FindResourceA(fake, MAKEINTRESOURCE(IDD_ABOUT), RT_DIALOG), nullptr);
  // The handle is kept past the unregistering on purpose: it must be recognised as dead and give
  // null and size 0, not the old data.
  EXPECT_EQ(LoadResource(fake, r), nullptr);
  EXPECT_EQ(SizeofResource(fake, r), 0u);
  EXPECT_FALSE(FreeResource(nullptr));
}

TEST(Resources, InMemoryForms) {
  HRSRC r = FindResourceA(nullptr, MAKEINTRESOURCE(IDR_MAINFRAME), RT_ACCELERATOR);
  EXPECT_EQ(SizeofResource(nullptr, r), 3 * sizeof(ACCEL));
  EXPECT_EQ(Bytes(nullptr, MAKEINTRESOURCE(IDB_PAGE), RT_BITMAP),
            std::vector<unsigned char>(std::begin(kBitmapBytes), std::end(kBitmapBytes)));

  // DLGINIT: the combo box's strings as Windows records them.
  const std::vector<unsigned char> init = {0xF0, 0x03, 0x03, 0x04, 5, 0, 0, 0, 'C', 'O', 'M', '1', 0,
                                           0xF0, 0x03, 0x03, 0x04, 5, 0, 0, 0, 'C', 'O', 'M', '2', 0,
                                           0,    0};
  // Each record starts with the control id, low byte first: 0xF0 0x03 is 1008, IDC_COMBO. After
  // two more bytes comes a 32-bit length of 5, which counts "COM1" and its terminator. A zero id
  // ends the list.
  EXPECT_EQ(Bytes(nullptr, MAKEINTRESOURCE(IDD_ABOUT), RT_DLGINIT), init);
  EXPECT_EQ(FindResourceA(nullptr, MAKEINTRESOURCE(IDD_PAGE), RT_DLGINIT), nullptr);

  // Strings come in blocks of sixteen, numbered id / 16 + 1.
  auto* block = static_cast<const user::StringBlock*>(
      LockResource(LoadResource(nullptr, FindResourceA(nullptr, MAKEINTRESOURCE(IDS_TITLE / 16 + 1), RT_STRING))));
  // 128 / 16 + 1 asks for block 9, in which 128 has slot 0 and 143 slot 15. Slot 2 would be string
  // 130, which is not defined, so it holds null.
  ASSERT_NE(block, nullptr);
  EXPECT_STREQ(block->text[IDS_TITLE % 16], "Quorva KRT32");
  EXPECT_STREQ(block->text[IDS_UMLAUT % 16], "Gr\xF6\xDF" "e");
  EXPECT_EQ(block->text[2], nullptr);

  // What a dialog manager reads from a template.
  const user::DialogItem& icon = kAbout.items[0];
  EXPECT_STREQ(user::DialogClassName(icon.cls), "Static");
  // For an icon the text field carries a resource id in place of a caption.
  EXPECT_EQ(icon.text.Get(), MAKEINTRESOURCE(IDI_SHEET));
  EXPECT_EQ(icon.style, 0x50000003u);  // WS_CHILD | WS_VISIBLE | SS_ICON
  EXPECT_STREQ(user::DialogClassName(kAbout.items[3].cls), "Button");
  EXPECT_EQ(kAbout.items[3].style, 0x50010001u);  // + WS_TABSTOP | BS_DEFPUSHBUTTON
  EXPECT_STREQ(user::DialogClassName(kAbout.items[4].cls), "msctls_trackbar32");
  EXPECT_STREQ(user::DialogClassName(user::ResId(0x0085)), "ComboBox");
}

// ---- strings ----

TEST(Resources, LoadStringCopiesAndTruncates) {
  // size counts the terminator: 7 leaves room for the six letters of "Quorva", and 1 for an empty
  // string, which is still no error.
  struct Case {
    UINT id;
    int size;
    int result;
    const char* text;  // the buffer afterwards
    DWORD error;       // 0: unchanged
  } cases[] = {
      {IDS_TITLE, 64, 12, "Quorva KRT32", 0},
      {IDS_TITLE, 7, 6, "Quorva", 0},
      {IDS_TITLE, 1, 0, "", 0},
      {IDS_UMLAUT, 64, 5, "Gr\xF6\xDF" "e", 0},
      {IDS_FAR, 64, 8, "far away", 0},
      {IDS_SHORT, 64, 0, "", ERROR_RESOURCE_NAME_NOT_FOUND},  // empty strings do not exist
      {130, 64, 0, "", ERROR_RESOURCE_NAME_NOT_FOUND},
      {IDS_TITLE + 0x10000, 64, 12, "Quorva KRT32", 0},  // only the low word names it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << "/" << c.size);
    char buf[64];
    // Filled with a non-zero byte so that the text only matches if the call wrote the terminator
    // itself.
    std::memset(buf, 'x', sizeof buf);
    SetLastError(0xDEAD);
    EXPECT_EQ(LoadStringA(nullptr, c.id, buf, c.size), c.result);
    EXPECT_STREQ(buf, c.text);
    // Where no error is expected, the marker must have survived the call.
    EXPECT_EQ(GetLastError(), c.error ? c.error : 0xDEADu);
  }
  char untouched[4] = "abc";
  // With no room even for a terminator, nothing may be written.
  EXPECT_EQ(LoadStringA(nullptr, IDS_TITLE, untouched, 0), 0);
  EXPECT_STREQ(untouched, "abc");
  EXPECT_EQ(user::FindString(Self(), IDS_TITLE).length, 12);
}

// ---- menus ----

std::string MenuText(HMENU m, UINT id, UINT flags) {
  char buf[64];
  int n = GetMenuStringA(m, id, buf, sizeof buf, flags);
  return std::string(buf, size_t(n));
}

TEST(Menus, LoadMenuBuildsTheTree) {
  HMENU bar = LoadMenuA(nullptr, MAKEINTRESOURCE(IDR_MAINFRAME));
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(user::IsMenuBar(bar));
  ASSERT_EQ(GetMenuItemCount(bar), 3);
  HMENU file = GetSubMenu(bar, 0);
  HMENU view = GetSubMenu(bar, 1);
  HMENU empty = GetSubMenu(bar, 2);
  ASSERT_TRUE(file && view && empty);
  EXPECT_FALSE(user::IsMenuBar(file));
  EXPECT_EQ(GetMenuItemCount(empty), 0);
  EXPECT_EQ(GetMenuItemID(bar, 0), UINT(-1));  // a popup has no command
  EXPECT_EQ(GetMenuItemID(file, 2), UINT(ID_FILE_EXIT));
  // A separator has id 0, unlike popups and positions past the end, which both give -1.
  EXPECT_EQ(GetMenuItemID(file, 1), 0u);
  EXPECT_EQ(GetMenuItemID(file, 3), UINT(-1));
  EXPECT_EQ(GetSubMenu(file, 0), nullptr);

  EXPECT_EQ(MenuText(bar, 0, MF_BYPOSITION), "&File");
  EXPECT_EQ(MenuText(bar, ID_FILE_OPEN, MF_BYCOMMAND), "&Open...\tCtrl+O");  // found in a submenu
  char small[5];
  // Five bytes hold four characters and the terminator.
  EXPECT_EQ(GetMenuStringA(bar, ID_FILE_OPEN, small, 5, MF_BYCOMMAND), 4);
  EXPECT_STREQ(small, "&Ope");
  // A null buffer asks for the full length: 8 characters up to the dots, the tab, and 6 for
  // "Ctrl+O" make 15.
  EXPECT_EQ(GetMenuStringA(bar, ID_FILE_OPEN, nullptr, 0, MF_BYCOMMAND), 15);
  EXPECT_EQ(GetMenuStringA(bar, 999, small, 5, MF_BYCOMMAND), 0);

  // One row per query. A popup with three items reads as 0x300 | MF_POPUP, and an item that is not
  // found as all bits set. ID_FILE_EXIT is asked of the bar, so a search by command must go down
  // into the submenus.
  struct State {
    HMENU menu;
    UINT id;
    UINT flags;
    UINT state;
  } states[] = {
      {file, ID_FILE_OPEN, MF_BYCOMMAND, MF_CHECKED},
      {file, 1, MF_BYPOSITION, MF_SEPARATOR},
      {bar, ID_FILE_EXIT, MF_BYCOMMAND, MF_GRAYED},
      {view, 0, MF_BYPOSITION, MF_CHECKED | MFT_RADIOCHECK},
      {view, ID_VIEW_B, MF_BYCOMMAND, MF_MENUBARBREAK},
      {view, ID_VIEW_C, MF_BYCOMMAND, MF_DISABLED},
      {bar, 1, MF_BYPOSITION, (3u << 8) | MF_POPUP},  // popups: item count in the high byte
      {bar, 4000, MF_BYCOMMAND, (3u << 8) | MF_POPUP},  // a MENUEX popup's own id
      {bar, 999, MF_BYCOMMAND, UINT(-1)},
      {bar, 3, MF_BYPOSITION, UINT(-1)},
  };
  for (const State& s : states) {
    SCOPED_TRACE(testing::Message() << s.id);
    EXPECT_EQ(GetMenuState(s.menu, s.id, s.flags), s.state);
  }

  MENUITEMINFOA mii = {sizeof mii, MIIM_ID | MIIM_SUBMENU | MIIM_STATE | MIIM_FTYPE | MIIM_STRING};
  char text[32];
  mii.dwTypeData = text;
  // cch goes in as the size of the buffer, 32, and comes back as the length of the text, 5 for
  // "&View".
  mii.cch = sizeof text;
  ASSERT_TRUE(GetMenuItemInfoA(bar, 1, TRUE, &mii));
  EXPECT_EQ(mii.wID, 4000u);
  EXPECT_EQ(mii.hSubMenu, view);
  EXPECT_STREQ(text, "&View");
  EXPECT_EQ(mii.cch, 5u);

  ASSERT_TRUE(DestroyMenu(bar));
  EXPECT_FALSE(IsMenu(file));  // submenus go with their menu
  EXPECT_FALSE(IsMenu(view));
  SetLastError(0);
  // A dead handle gives -1, because 0 is the valid count of an empty menu.
  EXPECT_EQ(GetMenuItemCount(bar), -1);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_MENU_HANDLE));
  EXPECT_FALSE(DestroyMenu(bar));
}

TEST(Menus, EditingItems) {
  HMENU bar = CreateMenu();
  HMENU view = CreatePopupMenu();
  ASSERT_TRUE(AppendMenuA(view, MF_STRING, ID_VIEW_A, "Orb Switch"));
  ASSERT_TRUE(AppendMenuA(view, MF_STRING, ID_VIEW_B, "Board"));
  ASSERT_TRUE(AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(view), "&View"));
  ASSERT_TRUE(AppendMenuA(bar, MF_STRING, ID_FILE_EXIT, nullptr));  // no text: a separator
  EXPECT_EQ(GetMenuState(bar, 1, MF_BYPOSITION), UINT(MF_SEPARATOR));

  // Taking an item out and putting it back before another, by command through the bar.
  ASSERT_TRUE(DeleteMenu(bar, ID_VIEW_A, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuItemCount(view), 1);
  ASSERT_TRUE(InsertMenuA(bar, ID_VIEW_B, MF_BYCOMMAND | MF_STRING, ID_VIEW_A, "Orb Switch"));
  EXPECT_EQ(GetMenuItemID(view, 0), UINT(ID_VIEW_A));
  EXPECT_EQ(GetMenuItemID(view, 1), UINT(ID_VIEW_B));
  ASSERT_TRUE(InsertMenuA(view, UINT(-1), MF_BYPOSITION | MF_STRING, ID_VIEW_C, "Carrier"));
  EXPECT_EQ(GetMenuItemID(view, 2), UINT(ID_VIEW_C));
  // Shifts the others down by one, so position 1 in the check below is ID_VIEW_A.
  ASSERT_TRUE(InsertMenuA(view, 0, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr));
  EXPECT_EQ(GetMenuItemCount(view), 4);

  // Returns the state from before the call, which is why the second call reports the grey that the
  // first one set.
  EXPECT_EQ(EnableMenuItem(bar, ID_VIEW_B, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
  EXPECT_EQ(EnableMenuItem(bar, ID_VIEW_B, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
  EXPECT_EQ(EnableMenuItem(bar, 999, MF_BYCOMMAND | MF_GRAYED), -1);
  EXPECT_EQ(CheckMenuItem(view, 1, MF_BYPOSITION | MF_CHECKED), DWORD(MF_UNCHECKED));
  EXPECT_EQ(CheckMenuItem(view, ID_VIEW_A, MF_BYCOMMAND | MF_UNCHECKED), DWORD(MF_CHECKED));
  EXPECT_EQ(CheckMenuItem(view, 999, MF_BYCOMMAND), DWORD(-1));
  // Marks the middle item and clears the check from the rest of the range, the two ends included.
  ASSERT_TRUE(CheckMenuRadioItem(view, ID_VIEW_A, ID_VIEW_C, ID_VIEW_B, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuState(view, ID_VIEW_B, MF_BYCOMMAND), UINT(MF_CHECKED | MFT_RADIOCHECK));
  EXPECT_EQ(GetMenuState(view, ID_VIEW_A, MF_BYCOMMAND), 0u);

  // Replaces the id along with the text and the state, so from here on the item answers to 4711.
  ASSERT_TRUE(ModifyMenuA(bar, ID_VIEW_C, MF_BYCOMMAND | MF_STRING | MF_CHECKED, 4711, "Module"));
  EXPECT_EQ(MenuText(view, 4711, MF_BYCOMMAND), "Module");
  EXPECT_EQ(GetMenuState(view, 4711, MF_BYCOMMAND), UINT(MF_CHECKED));

  // RemoveMenu keeps a popup's submenu alive; DeleteMenu and ModifyMenu destroy it.
  ASSERT_TRUE(RemoveMenu(bar, 0, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(view));
  // Possible only because the removal left view alive; from here the bar owns it again.
  ASSERT_TRUE(InsertMenuA(bar, 0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(view), "&View"));
  ASSERT_TRUE(ModifyMenuA(bar, 0, MF_BYPOSITION | MF_STRING, 77, "Plain"));
  EXPECT_FALSE(IsMenu(view));
  HMENU other = CreatePopupMenu();
  ASSERT_TRUE(AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(other), "Other"));
  // Position 2 follows from the steps before: "Plain" is at 0, the separator at 1 and "Other" was
  // appended last.
  ASSERT_TRUE(DeleteMenu(bar, 2, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(other));

  SetLastError(0);
  EXPECT_FALSE(DeleteMenu(bar, 5, MF_BYPOSITION));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MENU_ITEM_NOT_FOUND));
  EXPECT_FALSE(RemoveMenu(bar, 999, MF_BYCOMMAND));
  EXPECT_FALSE(AppendMenuA(other, MF_STRING, 1, "x"));  // destroyed
  EXPECT_TRUE(DestroyMenu(bar));
}

// ---- accelerators ----

TEST(Accelerators, LoadCopyDestroy) {
  HACCEL h = LoadAcceleratorsA(nullptr, MAKEINTRESOURCE(IDR_MAINFRAME));
  ASSERT_NE(h, nullptr);
  // Without a buffer the call returns the number of entries; with one, it copies no more than the
  // given count.
  EXPECT_EQ(CopyAcceleratorTableA(h, nullptr, 0), 3);
  ACCEL two[2] = {};
  EXPECT_EQ(CopyAcceleratorTableA(h, two, 2), 2);
  EXPECT_EQ(two[1].fVirt, FVIRTKEY | FCONTROL);
  EXPECT_EQ(two[1].key, 'E');
  EXPECT_EQ(two[1].cmd, 32799);
  EXPECT_NE(LoadAcceleratorsA(nullptr, MAKEINTRESOURCE(IDR_MAINFRAME)), h);  // a table per load

  ACCEL one = {0, 'q', 9};
  HACCEL made = CreateAcceleratorTableA(&one, 1);
  ACCEL back{};
  EXPECT_EQ(CopyAcceleratorTableA(made, &back, 1), 1);
  EXPECT_EQ(back.key, 'q');
  EXPECT_TRUE(DestroyAcceleratorTable(made));
  // A destroyed handle is recognised: a second destroy fails, and a copy finds no entries.
  EXPECT_FALSE(DestroyAcceleratorTable(made));
  EXPECT_EQ(CopyAcceleratorTableA(made, nullptr, 0), 0);

  SetLastError(0);
  // An empty table cannot be created; a count of 0 is refused as a bad parameter.
  EXPECT_EQ(CreateAcceleratorTableA(&one, 0), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  SetLastError(0);
  EXPECT_EQ(LoadAcceleratorsA(nullptr, MAKEINTRESOURCE(5)), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_TRUE(DestroyAcceleratorTable(h));
}

}  // namespace
