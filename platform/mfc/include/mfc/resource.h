// Where MFC code finds its resources: the current module state's resource handle, then
// the modules of its extension chain (see AFX_MODULE_STATE::GetResourceChain). CString's
// LoadString and the AfxFormatString functions look strings up the same way.
#pragma once

#include <windows.h>

#include "mfc/object.h"

KRT_BEGIN_EXPORTS

// The current module state's resource and instance handles (by default the module that
// holds the state).
HINSTANCE AFXAPI AfxGetResourceHandle();
void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource);
HINSTANCE AFXAPI AfxGetInstanceHandle();

// The first module along the current resource chain that has the resource; when none has
// it, AfxGetResourceHandle().
HINSTANCE AFXAPI AfxFindResourceHandle(LPCSTR lpszName, LPCSTR lpszType);

// String nIDS from the current resource chain into lpszBuf (LoadString's rules); 0 when
// no module of the chain has it.
int AFXAPI AfxLoadString(UINT nIDS, LPSTR lpszBuf, UINT nMaxBuf = 256);

namespace mfc {
// Makes CString::LoadString read strings along the current resource chain. The class
// library does this when it loads; callers only need it after installing another loader.
void InstallResourceStringLoader();
}  // namespace mfc

KRT_END_EXPORTS
