// Resource lookup along the current module state's chain.
#include "mfc/resource.h"

#include "mfc/string.h"
#include "user/resource.h"

namespace {

constexpr int kMaxChain = 128;

struct Chain {
  HINSTANCE handles[kMaxChain];
  int count;
  Chain() : count(AfxGetModuleState()->GetResourceChain(handles, kMaxChain)) {}
};

// Per string rather than per block of sixteen: a library that has another string of the
// same block does not hide this one from the libraries after it.
BOOL LoadFromChain(UINT nID, CString& rString) {
  Chain chain;
  for (int i = 0; i < chain.count; ++i) {
    user::StringRef s = user::FindString(chain.handles[i], nID);
    if (s.text && s.length > 0) {
      rString = CString(s.text, s.length);
      return TRUE;
    }
  }
  return FALSE;
}

// The class library reads strings through the chain from the moment it is loaded.
const bool g_loaderInstalled = (mfc::SetStringLoader(&LoadFromChain), true);

}  // namespace

HINSTANCE AFXAPI AfxGetResourceHandle() {
  AFX_MODULE_STATE* state = AfxGetModuleState();
  return state->m_hCurrentResourceHandle ? state->m_hCurrentResourceHandle : w32::ModuleFromAddress(state);
}

void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource) {
  AfxGetModuleState()->m_hCurrentResourceHandle = hInstResource;
}

HINSTANCE AFXAPI AfxGetInstanceHandle() {
  AFX_MODULE_STATE* state = AfxGetModuleState();
  return state->m_hCurrentInstanceHandle ? state->m_hCurrentInstanceHandle : w32::ModuleFromAddress(state);
}

HINSTANCE AFXAPI AfxFindResourceHandle(LPCSTR lpszName, LPCSTR lpszType) {
  Chain chain;
  for (int i = 0; i < chain.count; ++i)
    if (FindResourceA(chain.handles[i], lpszName, lpszType)) return chain.handles[i];
  return AfxGetResourceHandle();
}

int AFXAPI AfxLoadString(UINT nIDS, LPSTR lpszBuf, UINT nMaxBuf) {
  Chain chain;
  for (int i = 0; i < chain.count; ++i) {
    user::StringRef s = user::FindString(chain.handles[i], nIDS);
    if (s.text && s.length > 0) return LoadStringA(chain.handles[i], nIDS, lpszBuf, int(nMaxBuf));
  }
  if (lpszBuf && nMaxBuf > 0) lpszBuf[0] = '\0';
  return 0;
}

void mfc::InstallResourceStringLoader() {
  (void)g_loaderInstalled;
  mfc::SetStringLoader(&LoadFromChain);
}
