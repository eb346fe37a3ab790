/*
 * Registers run-time classes per module, finds them by name and answers type questions about
 * objects. Each module state heads two linked lists, its classes and its extension links, all
 * guarded by one mutex that the helpers named Locked expect to be held already. A lookup by name
 * starts from the calling thread's state, else the process's, else the static one, and searches
 * that state's own classes before going down into its extensions. Type tests take no lock: they
 * climb from one class record to its base.
 */
#include "mfc/object.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// Guards every module state's class list and extension chain: registrations happen while
// libraries load, lookups on any thread.
std::mutex& StateLock() {
  // A function-local static is ready at its first use, whatever the order in which static objects
  // elsewhere register their classes.
  static std::mutex m;
  return m;
}

std::atomic<AFX_MODULE_STATE*> g_processState{nullptr};
thread_local AFX_MODULE_STATE* t_currentState = nullptr;

// It calls itself for each extension, and the mutex is not recursive, so this must not go through
// FindClass, which would lock again.
CRuntimeClass* FindLocked(const AFX_MODULE_STATE* state, LPCSTR name, int depth) {
  // A chain that loops back is a fault of whoever linked it; stop rather than spin.
  if (!state || depth > 64) return nullptr;
  for (CRuntimeClass* c = state->m_pFirstClass; c; c = c->m_pNextClass)
    if (std::strcmp(c->m_lpszClassName, name) == 0) return c;
  for (AFX_EXTENSION_LINK* l = state->m_pExtensions; l; l = l->m_pNext)
    if (CRuntimeClass* c = FindLocked(l->m_pModuleState, name, depth + 1)) return c;
  return nullptr;
}

// Fills out in search order, without duplicates or nulls, and stops at max. If a state has handle
// A and two links, one with handle B and one leading to a state with handles A and C, the result
// is A, B, C and n is 3.
void ResourceChainLocked(const AFX_MODULE_STATE* state, HINSTANCE* out, int max, int* n, int depth) {
  if (!state || depth > 64) return;
  auto put = [&](HINSTANCE h) {
    if (!h || *n >= max) return;
    for (int i = 0; i < *n; ++i)
      if (out[i] == h) return;
    out[(*n)++] = h;
  };
  // Without a resource handle of its own, a state stands for the module whose memory holds the
  // state object.
  put(state->m_hCurrentResourceHandle ? state->m_hCurrentResourceHandle : w32::ModuleFromAddress(state));
  for (AFX_EXTENSION_LINK* l = state->m_pExtensions; l; l = l->m_pNext) {
    if (l->m_hResource) put(l->m_hResource);
    else ResourceChainLocked(l->m_pModuleState, out, max, n, depth + 1);
  }
}

}  // namespace

// ---- module states ----

int AFX_MODULE_STATE::GetResourceChain(HINSTANCE* pHandles, int nMax) const {
  std::lock_guard<std::mutex> lock(StateLock());
  int n = 0;
  ResourceChainLocked(this, pHandles, nMax, &n, 0);
  return n;
}

void AFX_MODULE_STATE::AddClass(CRuntimeClass* pClass) {
  std::lock_guard<std::mutex> lock(StateLock());
  // The newest class goes to the front, so it hides an older one of the same name. The record
  // itself is the list node: it can be on one list only and must stay alive until RemoveClass.
  pClass->m_pNextClass = m_pFirstClass;
  m_pFirstClass = pClass;
}

void AFX_MODULE_STATE::RemoveClass(CRuntimeClass* pClass) {
  std::lock_guard<std::mutex> lock(StateLock());
  // Walking the address of each link, not the node, lets the first entry be unlinked like the
  // others. A class that is not listed changes nothing.
  for (CRuntimeClass** p = &m_pFirstClass; *p; p = &(*p)->m_pNextClass) {
    if (*p == pClass) {
      *p = pClass->m_pNextClass;
      pClass->m_pNextClass = nullptr;
      return;
    }
  }
}

void AFX_MODULE_STATE::AddExtension(AFX_EXTENSION_LINK* pLink) {
  std::lock_guard<std::mutex> lock(StateLock());
  // The link goes to the tail, so extensions are searched in the order they were added. Its next
  // pointer must be null, as that ends the list.
  pLink->m_pNext = nullptr;
  AFX_EXTENSION_LINK** p = &m_pExtensions;
  while (*p) p = &(*p)->m_pNext;
  *p = pLink;
}

void AFX_MODULE_STATE::RemoveExtension(AFX_EXTENSION_LINK* pLink) {
  std::lock_guard<std::mutex> lock(StateLock());
  for (AFX_EXTENSION_LINK** p = &m_pExtensions; *p; p = &(*p)->m_pNext) {
    if (*p == pLink) {
      *p = pLink->m_pNext;
      pLink->m_pNext = nullptr;
      return;
    }
  }
}

CRuntimeClass* AFX_MODULE_STATE::FindClass(LPCSTR lpszClassName) const {
  if (!lpszClassName) return nullptr;
  std::lock_guard<std::mutex> lock(StateLock());
  return FindLocked(this, lpszClassName, 0);
}

AFX_MODULE_STATE* AFXAPI AfxGetModuleState() {
  if (t_currentState) return t_currentState;
  // The acquire pairs with the exchange in SetProcessModuleState: a thread that sees the pointer
  // also sees what was written to the state before it was published.
  if (AFX_MODULE_STATE* p = g_processState.load(std::memory_order_acquire)) return p;
  return AfxGetStaticModuleState();
}

// Returns the thread's raw former value, which may be null. Passing it back restores the thread
// exactly, and null returns it to the process-wide state.
AFX_MODULE_STATE* AFXAPI AfxSetModuleState(AFX_MODULE_STATE* pState) {
  AFX_MODULE_STATE* previous = t_currentState;
  t_currentState = pState;
  return previous;
}

AFX_MODULE_STATE* mfc::SetProcessModuleState(AFX_MODULE_STATE* pState) {
  AFX_MODULE_STATE* previous = g_processState.exchange(pState, std::memory_order_acq_rel);
  return previous ? previous : AfxGetStaticModuleState();
}

// ---- run-time classes ----

CObject* CRuntimeClass::CreateObject() {
  if (!m_pfnCreateObject) return nullptr;
  // Only running out of memory becomes a null result; other exceptions from the constructor reach
  // the caller.
  try {
    return m_pfnCreateObject();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

CRuntimeClass* CRuntimeClass::GetBaseClass() const {
  // The function, when there is one, takes precedence over the stored pointer.
  return m_pfnGetBaseClass ? m_pfnGetBaseClass() : m_pBaseClass;
}

// A class counts as derived from itself. Records are compared by address, so two classes that
// share a name stay distinct, and a null argument gives FALSE.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
  for (const CRuntimeClass* c = this; c; c = c->GetBaseClass())
    if (c == pBaseClass) return TRUE;
  return FALSE;
}

CRuntimeClass* PASCAL CRuntimeClass::FromName(LPCSTR lpszClassName) {
  return AfxGetModuleState()->FindClass(lpszClassName);
}

// ---- CObject ----

CRuntimeClass CObject::classCObject = {"CObject", int(sizeof(CObject)), 0xFFFF, nullptr, nullptr, nullptr, nullptr};

CObject::CObject() = default;
CObject::~CObject() = default;

CRuntimeClass* PASCAL CObject::GetThisClass() {
  return &classCObject;
}

CRuntimeClass* CObject::GetRuntimeClass() const {
  return &classCObject;
}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const {
  return GetRuntimeClass()->IsDerivedFrom(pClass);
}

BOOL CObject::IsSerializable() const {
  // Schema 0xFFFF marks a class that cannot be serialized; CObject's own record carries it.
  return GetRuntimeClass()->m_wSchema != 0xFFFF;
}

void CObject::Serialize(CArchive&) {}
void CObject::AssertValid() const {}
void CObject::Dump(CDumpContext&) const {}

CObject* AFXAPI AfxDynamicDownCast(CRuntimeClass* pClass, CObject* pObject) {
  return (pObject && pObject->IsKindOf(pClass)) ? pObject : nullptr;
}
