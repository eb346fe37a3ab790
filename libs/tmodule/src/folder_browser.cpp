// The folder chooser of the Windows CE flash page (flash_wince_page.h).
#include <shlobj.h>

#include "flash_wince_page.h"

namespace {

// Selects the preset folder once the dialog stands.
int CALLBACK BrowseCallback(HWND hwnd, UINT msg, LPARAM, LPARAM data) {
  // The pointer is the one Browse stores in lParam; it stays valid because the dialog is modal and
  // Browse waits for it.
  const auto* browser = reinterpret_cast<const CFolderBrowser*>(data);
  // TRUE tells the dialog that the selection is a path string and not an item list. An empty
  // preset leaves the dialog's own selection.
  if (msg == BFFM_INITIALIZED && !browser->preset.IsEmpty())
    ::SendMessageA(hwnd, BFFM_SETSELECTION, TRUE, LPARAM(static_cast<LPCTSTR>(browser->preset)));
  return 0;
}

}  // namespace

CFolderBrowser::CFolderBrowser() = default;
CFolderBrowser::~CFolderBrowser() = default;

BOOL CFolderBrowser::Browse() {
  IMalloc* malloc = nullptr;
  if (FAILED(SHGetMalloc(&malloc)) || !malloc) return FALSE;
  PIDLIST_RELATIVE rootList = nullptr;
  // An empty root leaves rootList null, which makes the desktop the top of the tree. A root that
  // cannot be parsed ends the call before a dialog appears.
  if (!root.IsEmpty()) {
    WCHAR wide[MAX_PATH] = {};
    MultiByteToWideChar(CP_ACP, 0, root, -1, wide, MAX_PATH);
    IShellFolder* desktop = nullptr;
    ULONG eaten = 0;
    const bool parsed = SUCCEEDED(SHGetDesktopFolder(&desktop)) && desktop &&
                        SUCCEEDED(desktop->ParseDisplayName(nullptr, nullptr, wide, &eaten, &rootList, nullptr));
    if (desktop) desktop->Release();
    if (!parsed) {
      malloc->Release();
      return FALSE;
    }
  }
  char display[MAX_PATH] = {};
  BROWSEINFOA info = {};
  info.hwndOwner = nullptr;
  info.pidlRoot = rootList;
  info.pszDisplayName = display;
  info.lpszTitle = title.IsEmpty() ? "Open" : static_cast<LPCTSTR>(title);
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS;
  info.lpfn = BrowseCallback;
  info.lParam = LPARAM(this);
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderA(&info);
  BOOL ok = FALSE;
  if (chosen) {
    // image is taken for any chosen item, but path changes only when the item converts to a file
    // system path; cancelling leaves both as they were.
    image = info.iImage;
    char folder[MAX_PATH] = {};
    ok = SHGetPathFromIDListA(chosen, folder);
    if (ok) path = folder;
    // The shell hands over ownership of the item lists, so both are freed with its allocator
    // before that is released.
    malloc->Free(chosen);
  }
  if (rootList) malloc->Free(rootList);
  malloc->Release();
  return ok;
}
