// a_tmodule's frame: an extension library that runs in its caller's module state and
// links its resources and run-time classes into the caller's chain.
#include <afxwin.h>

#include "a_tmodule.h"
#include "win32/module.h"

namespace {

// The library's extension-module record, filled when the library is loaded.
AFX_EXTENSION_MODULE extensionModule;

BOOL LibraryEntry(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    if (!AfxInitExtensionModule(extensionModule, instance)) return 0;
  } else if (reason == DLL_PROCESS_DETACH) {
    AfxTermExtensionModule(extensionModule, FALSE);
  }
  return 1;
}

}  // namespace

KRT_DLLMAIN(LibraryEntry);

// Adds one link to the calling module state's chain (each call adds another). The link
// lives as long as the process, as the library stays loaded by its importers.
KRT_API void Inita_tmodule() { new CDynLinkLibrary(extensionModule); }
