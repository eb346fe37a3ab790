// LoadBitmap, LoadIcon and LoadImage: the resource tables' image bytes decoded by the
// drawing library.
#include <fstream>
#include <iterator>
#include <map>
#include <tuple>
#include <mutex>
#include <string>
#include <vector>

#include <wingdi.h>
#include <winuser.h>

#include "gdi/image.h"
#include "user/controls.h"
#include "user/resource.h"
#include "win32/error.h"
#include "win32/path.h"
#include "user_icons.h"

namespace {

// The size matters for icons and cursors only; a bitmap is decoded without it. An unknown type
// leaves h null and so fails with the same error as bad bytes.
HANDLE Decode(const void* data, size_t size, UINT type, int cx, int cy) {
  HANDLE h = nullptr;
  if (type == IMAGE_BITMAP)
    h = gdi::LoadBmpFromMemory(data, size);
  else if (type == IMAGE_ICON || type == IMAGE_CURSOR)
    h = gdi::LoadIconFromMemory(data, size, cx, cy);
  if (!h) SetLastError(ERROR_INVALID_DATA);
  return h;
}

// Null doubles as the test for an unsupported image type, both here in FromResource and in
// LoadImageA.
LPCSTR ResourceTypeOf(UINT type) {
  switch (type) {
    case IMAGE_BITMAP: return RT_BITMAP;
    case IMAGE_ICON: return RT_GROUP_ICON;
    case IMAGE_CURSOR: return RT_GROUP_CURSOR;
    default: return nullptr;
  }
}

// Windows' own icons that boxes show (IDI_HAND ... IDI_ASTERISK), drawn for this system;
// shared, so one handle per size.
HANDLE SystemIcon(LPCSTR name, int cx, int cy) {
  // Only ids name a system icon; a string name falls out here, before the pointer is used as a
  // number.
  if (!IS_INTRESOURCE(name)) return nullptr;
  const unsigned char* data = nullptr;
  size_t size = 0;
  switch (reinterpret_cast<uintptr_t>(name)) {
    case 32513: data = user_icons_icon_hand_ico; size = user_icons_icon_hand_ico_size; break;
    case 32514: data = user_icons_icon_question_ico; size = user_icons_icon_question_ico_size; break;
    case 32515: data = user_icons_icon_exclamation_ico; size = user_icons_icon_exclamation_ico_size; break;
    case 32516: data = user_icons_icon_asterisk_ico; size = user_icons_icon_asterisk_ico_size; break;
    default: return nullptr;
  }
  static std::mutex mutex;
  static std::map<std::tuple<uintptr_t, int, int>, HANDLE> loaded;
  std::lock_guard<std::mutex> g(mutex);
  // The lock is held through the decoding, so two threads asking for the same icon and size get
  // one handle. A failed decode leaves a null entry, and the next call tries again.
  HANDLE& h = loaded[{reinterpret_cast<uintptr_t>(name), cx, cy}];
  if (!h) h = Decode(data, size, IMAGE_ICON, cx, cy);
  return h;
}

HANDLE FromResource(HINSTANCE module, LPCSTR name, UINT type, int cx, int cy) {
  LPCSTR rt = ResourceTypeOf(type);
  if (!rt) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!module) {  // Windows' own images: the box icons only
    if (type == IMAGE_ICON)
      if (HANDLE h = SystemIcon(name, cx, cy)) return h;
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  HRSRC res = FindResourceA(module, name, rt);
  if (!res) return nullptr;  // FindResource has set the error
  const void* data = LockResource(LoadResource(module, res));
  // The handle was just found, so LoadResource returns the registered bytes directly and the
  // decoder reads them in place, with no copy made here.
  return Decode(data, SizeofResource(module, res), type, cx, cy);
}

}  // namespace

HBITMAP WINAPI LoadBitmapA(HINSTANCE hInstance, LPCSTR lpBitmapName) {
  return static_cast<HBITMAP>(FromResource(hInstance, lpBitmapName, IMAGE_BITMAP, 0, 0));
}

HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName) {
  return static_cast<HICON>(
      FromResource(hInstance, lpIconName, IMAGE_ICON, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)));
}

HANDLE WINAPI LoadImageA(HINSTANCE hInstance, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
  // Fills in only the dimensions left at zero: with cx = 0 and cy = 16, cx becomes the system
  // width and cy stays 16. Without the flag zeros go on to the decoder.
  if ((flags & LR_DEFAULTSIZE) && type != IMAGE_BITMAP) {
    if (!cx) cx = GetSystemMetrics(type == IMAGE_ICON ? SM_CXICON : SM_CXCURSOR);
    if (!cy) cy = GetSystemMetrics(type == IMAGE_ICON ? SM_CYICON : SM_CYCURSOR);
  }
  if (!(flags & LR_LOADFROMFILE)) return FromResource(hInstance, name, type, cx, cy);
  // The file path does not pass through FromResource, so the type has to be checked here, before
  // the file is opened.
  if (!name || IS_INTRESOURCE(name) || !ResourceTypeOf(type)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::ifstream in(w32::WindowsToHost(name), std::ios::binary);
  if (!in) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return Decode(bytes.data(), bytes.size(), type, cx, cy);
}
