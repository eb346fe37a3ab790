// Resources: per-library tables of dialog templates, strings, menus, accelerators, bitmaps,
// icons, cursors and binary data, and the Win32 lookups over them.
//
// Each library (and the program) describes its resources as constant aggregates and
// registers them under its own module handle while it loads:
//
//   static const user::ResourceTable kResources = {.dialogs = kDialogs, .strings = kStrings};
//   KRT_RESOURCES(kResources);
//
// The ids are the library's own (a header of its own, as resource.h is on Windows). The
// table and everything it points to must stay alive as long as the library is loaded;
// static constant data does. The registration goes away when the library unloads.
//
// What LoadResource/LockResource hand out (the in-memory form of each type):
//   RT_DIALOG        const user::DialogTemplate*        (SizeofResource: sizeof the struct)
//   RT_DLGINIT       the Windows DLGINIT records of the dialog of that name: per string
//                    WORD control id, WORD message 0x0403 (combo box add string), DWORD
//                    length, the text with its NUL; a WORD 0 ends the list
//   RT_STRING        const user::StringBlock*  (name: block number = id / 16 + 1, as on Windows)
//   RT_MENU          const user::MenuTemplate*          (SizeofResource: sizeof the struct)
//   RT_ACCELERATOR   const ACCEL[]                      (SizeofResource: count * sizeof(ACCEL))
//   RT_BITMAP        the embedded .bmp file, whole
//   RT_GROUP_ICON, RT_ICON       the embedded .ico file, whole (both types find it by the same name)
//   RT_GROUP_CURSOR, RT_CURSOR   the embedded .cur file, whole (likewise)
//   RT_RCDATA and named types    the bytes as given
#pragma once

#define LR_DEFAULTCOLOR 0x0000
#define LR_MONOCHROME 0x0001
#define LR_LOADFROMFILE 0x0010
#define LR_LOADTRANSPARENT 0x0020
#define LR_DEFAULTSIZE 0x0040
#define LR_CREATEDIBSECTION 0x2000
#define LR_SHARED 0x8000

#include <span>

#include "win32/types.h"
#include "win32/error.h"
#include "win32/module.h"
#include "user/menu_data.h"

#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_FONTDIR MAKEINTRESOURCE(7)
#define RT_FONT MAKEINTRESOURCE(8)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_MESSAGETABLE MAKEINTRESOURCE(11)
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)
#define RT_VERSION MAKEINTRESOURCE(16)
#define RT_DLGINIT MAKEINTRESOURCE(240)

namespace user {

// A resource, type or class name: a 16-bit id or a string. A string "#123" means id 123.
struct ResId {
  WORD id = 0;
  const char* name = nullptr;

  constexpr ResId() = default;
  constexpr ResId(int i) : id(WORD(i)) {}
  constexpr ResId(const char* s) : name(s) {}

  constexpr bool IsSet() const { return name || id; }
  // The Win32 form: MAKEINTRESOURCE(id) or the string.
  LPCSTR Get() const { return name ? name : MAKEINTRESOURCE(id); }
};

// ---- Dialog templates (DIALOGEX) ----

// The predefined control classes as a template names them (atoms 0x0080-0x0085).
inline constexpr WORD kButtonAtom = 0x0080;
inline constexpr WORD kEditAtom = 0x0081;
inline constexpr WORD kStaticAtom = 0x0082;
inline constexpr WORD kListBoxAtom = 0x0083;
inline constexpr WORD kScrollBarAtom = 0x0084;
inline constexpr WORD kComboBoxAtom = 0x0085;

// A rectangle in dialog units: origin and extent, as templates give it.
struct DialogRect {
  short x = 0, y = 0, cx = 0, cy = 0;
};

// The template's font; a template without a face has none (no DS_SETFONT).
struct DialogFont {
  WORD pointSize = 0;
  WORD weight = 0;
  BYTE italic = 0;
  BYTE charset = 1;  // DEFAULT_CHARSET
  const char* face = nullptr;
};

struct DialogItem {
  ResId cls;          // a predefined atom (kButtonAtom...) or a class name
  ResId text;         // the text, or a resource id (the icon or bitmap of a static)
  int id = 0;         // the control id (-1: IDC_STATIC)
  DialogRect rect;
  DWORD style = 0;    // complete: WS_CHILD, WS_VISIBLE and the rest as the window gets them
  DWORD exStyle = 0;
  DWORD helpId = 0;
};

// One string that a combo box of the dialog receives (CB_ADDSTRING) before OnInitDialog,
// in order.
struct DialogInitEntry {
  WORD control = 0;
  const char* text = nullptr;
};

struct DialogTemplate {
  DWORD style = 0;
  DWORD exStyle = 0;
  DialogRect rect;
  const char* caption = nullptr;
  DialogFont font;
  ResId menu;
  ResId windowClass;
  DWORD helpId = 0;
  std::span<const DialogItem> items;  // in template (z and tab) order
  std::span<const DialogInitEntry> init;
};

// Items as the resource compiler's statements make them: the given style is added to the
// statement's defaults (which include WS_CHILD | WS_VISIBLE).
namespace dlg {
inline constexpr DWORD kChildVisible = 0x40000000u | 0x10000000u;
inline constexpr DWORD kTabStop = 0x00010000u;
inline constexpr DWORD kGroup = 0x00020000u;
inline constexpr DWORD kBorder = 0x00800000u;

constexpr DialogItem Control(ResId cls, ResId text, int id, DialogRect r, DWORD style, DWORD exStyle = 0) {
  return {cls, text, id, r, kChildVisible | style, exStyle, 0};
}
constexpr DialogItem PushButton(const char* text, int id, DialogRect r, DWORD style = 0) {
  return Control(kButtonAtom, text, id, r, kTabStop | 0x0u | style);
}
constexpr DialogItem DefPushButton(const char* text, int id, DialogRect r, DWORD style = 0) {
  return Control(kButtonAtom, text, id, r, kTabStop | 0x1u | style);
}
constexpr DialogItem CheckBox(const char* text, int id, DialogRect r, DWORD style = 0) {
  return Control(kButtonAtom, text, id, r, kTabStop | 0x3u | style);  // BS_AUTOCHECKBOX
}
constexpr DialogItem RadioButton(const char* text, int id, DialogRect r, DWORD style = 0) {
  return Control(kButtonAtom, text, id, r, 0x9u | style);  // BS_AUTORADIOBUTTON
}
constexpr DialogItem GroupBox(const char* text, int id, DialogRect r, DWORD style = 0) {
  return Control(kButtonAtom, text, id, r, 0x7u | style);
}
constexpr DialogItem LText(const char* text, int id, DialogRect r, DWORD style = 0) {
  return Control(kStaticAtom, text, id, r, kGroup | 0x0u | style);
}
constexpr DialogItem CText(const char* text, int id, DialogRect r, DWORD style = 0) {
  return Control(kStaticAtom, text, id, r, kGroup | 0x1u | style);
}
constexpr DialogItem RText(const char* text, int id, DialogRect r, DWORD style = 0) {
  return Control(kStaticAtom, text, id, r, kGroup | 0x2u | style);
}
// A static showing icon `icon` (SS_ICON); the extent comes from the icon.
constexpr DialogItem Icon(ResId icon, int id, DialogRect r, DWORD style = 0) {
  return Control(kStaticAtom, icon, id, r, 0x3u | style);
}
constexpr DialogItem EditText(int id, DialogRect r, DWORD style = 0) {
  return Control(kEditAtom, "", id, r, kTabStop | kBorder | style);
}
constexpr DialogItem ComboBox(int id, DialogRect r, DWORD style = 0) {
  return Control(kComboBoxAtom, "", id, r, kTabStop | (style ? style : 0x1u));  // CBS_SIMPLE unless given
}
constexpr DialogItem ListBox(int id, DialogRect r, DWORD style = 0) {
  return Control(kListBoxAtom, "", id, r, kBorder | 0x1u | style);  // LBS_NOTIFY
}
}  // namespace dlg

// ---- String tables ----

struct StringEntry {
  UINT id = 0;
  const char* text = nullptr;  // Windows-1252
};

// Sixteen consecutive string ids (block number n holds ids (n - 1) * 16 ... + 15); a null
// text is a missing string.
struct StringBlock {
  const char* text[16] = {};
};

// ---- The table a library registers ----

struct DialogEntry {
  ResId name;
  const DialogTemplate* dialog = nullptr;
};
struct MenuEntry {
  ResId name;
  const MenuTemplate* menu = nullptr;
};
struct AcceleratorEntry {
  ResId name;
  AcceleratorTable table;
};
// An embedded file or block of bytes.
struct DataEntry {
  ResId name;
  std::span<const unsigned char> bytes;
};
// Data of a named or numbered type of the library's own (or RT_RCDATA, id 10).
struct CustomEntry {
  ResId type;
  ResId name;
  std::span<const unsigned char> bytes;
};

struct ResourceTable {
  std::span<const DialogEntry> dialogs;
  std::span<const StringEntry> strings;
  std::span<const MenuEntry> menus;
  std::span<const AcceleratorEntry> accelerators;
  std::span<const DataEntry> bitmaps;   // .bmp files
  std::span<const DataEntry> icons;     // .ico files
  std::span<const DataEntry> cursors;   // .cur files
  std::span<const DataEntry> rcdata;    // RT_RCDATA
  std::span<const CustomEntry> custom;  // any type
};

}  // namespace user

KRT_BEGIN_EXPORTS

HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType);
HRSRC WINAPI FindResourceExA(HMODULE hModule, LPCSTR lpType, LPCSTR lpName, WORD wLanguage);
HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo);
LPVOID WINAPI LockResource(HGLOBAL hResData);
DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo);
BOOL WINAPI FreeResource(HGLOBAL hResData);
int WINAPI LoadStringA(HINSTANCE hInstance, UINT uID, LPSTR lpBuffer, int cchBufferMax);

#define FindResource FindResourceA
#define FindResourceEx FindResourceExA
#define LoadString LoadStringA

namespace user {

// Registers table under module (normally through KRT_RESOURCES), or removes it again.
// A module may register several tables; lookups search them in registration order.
void RegisterResources(HMODULE module, const ResourceTable* table);
void UnregisterResources(HMODULE module, const ResourceTable* table);

// String nID of module (NULL: the program) without copying: the text and its length, or
// {nullptr, 0} when missing.
struct StringRef {
  const char* text;
  int length;
};
StringRef FindString(HMODULE module, UINT nID);

// The class name a dialog manager passes to CreateWindowEx: "Button", "Edit", "Static",
// "ListBox", "ScrollBar", "ComboBox" for the predefined atoms, else the name (or atom).
LPCSTR DialogClassName(const ResId& cls);

}  // namespace user

// Images from a module's resources (or, with LR_LOADFROMFILE, from a file), decoded by the
// drawing library. Windows' own images (a NULL module with OBM_/IDI_ ids) are not there:
// those calls fail with ERROR_RESOURCE_NAME_NOT_FOUND.
HBITMAP WINAPI LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName);
HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName);
HANDLE WINAPI LoadImageA(HINSTANCE hInstance, LPCSTR name, UINT type, int cx, int cy, UINT flags);
#define LoadBitmap LoadBitmapA
#define LoadIcon LoadIconA
#define LoadImage LoadImageA
KRT_END_EXPORTS

namespace user {

// Registers a table for the lifetime of the library that holds this object.
class __attribute__((visibility("hidden"))) ResourceRegistrar {
 public:
  ResourceRegistrar(HMODULE module, const ResourceTable& table) : module_(module), table_(&table) {
    RegisterResources(module_, table_);
  }
  ~ResourceRegistrar() { UnregisterResources(module_, table_); }
  ResourceRegistrar(const ResourceRegistrar&) = delete;
  ResourceRegistrar& operator=(const ResourceRegistrar&) = delete;

 private:
  HMODULE module_;
  const ResourceTable* table_;
};

}  // namespace user

#define KRT_RESOURCES_CAT2(a, b) a##b
#define KRT_RESOURCES_CAT(a, b) KRT_RESOURCES_CAT2(a, b)
// Registers `table` (a user::ResourceTable) under the module of the source that expands it.
#define KRT_RESOURCES(table)                                                                  \
  static ::user::ResourceRegistrar KRT_RESOURCES_CAT(krt_resources_, __LINE__)(::w32::ThisModule(), \
                                                                             (table))
