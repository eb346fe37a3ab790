// LoadBitmap, LoadIcon and LoadImage: the resource tables' image bytes decoded by the
// drawing library.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <wingdi.h>
#include <winuser.h>

#include "gdi/image.h"
#include "user/controls.h"
#include "user/resource.h"
#include "win32/error.h"
#include "win32/path.h"

namespace {

HANDLE Decode(const void* data, size_t size, UINT type, int cx, int cy) {
  HANDLE h = nullptr;
  if (type == IMAGE_BITMAP)
    h = gdi::LoadBmpFromMemory(data, size);
  else if (type == IMAGE_ICON || type == IMAGE_CURSOR)
    h = gdi::LoadIconFromMemory(data, size, cx, cy);
  if (!h) SetLastError(ERROR_INVALID_DATA);
  return h;
}

LPCSTR ResourceTypeOf(UINT type) {
  switch (type) {
    case IMAGE_BITMAP: return RT_BITMAP;
    case IMAGE_ICON: return RT_GROUP_ICON;
    case IMAGE_CURSOR: return RT_GROUP_CURSOR;
    default: return nullptr;
  }
}

HANDLE FromResource(HINSTANCE module, LPCSTR name, UINT type, int cx, int cy) {
  LPCSTR rt = ResourceTypeOf(type);
  if (!rt) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!module) {  // Windows' own images
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  HRSRC res = FindResourceA(module, name, rt);
  if (!res) return nullptr;  // FindResource has set the error
  const void* data = LockResource(LoadResource(module, res));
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
  if ((flags & LR_DEFAULTSIZE) && type != IMAGE_BITMAP) {
    if (!cx) cx = GetSystemMetrics(type == IMAGE_ICON ? SM_CXICON : SM_CXCURSOR);
    if (!cy) cy = GetSystemMetrics(type == IMAGE_ICON ? SM_CYICON : SM_CYCURSOR);
  }
  if (!(flags & LR_LOADFROMFILE)) return FromResource(hInstance, name, type, cx, cy);
  if (!name || IS_INTRESOURCE(name) || !ResourceTypeOf(type)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::ifstream in(w32::WindowsToHost(name), std::ios::binary);
  if (!in) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return Decode(bytes.data(), bytes.size(), type, cx, cy);
}
