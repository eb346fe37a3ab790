// CObject, run-time class records and module states.
//
// Run-time classes are looked up by name per module state, never in one process-wide
// list: plug-ins define classes of the same name. Each shared library (and the program)
// that includes this header has a module state of its own, AfxGetStaticModuleState():
// an inline variable compiled with hidden visibility, so every library gets its own copy.
// IMPLEMENT_DYNAMIC and its relatives register the class into the module state of the
// library whose source expands the macro. Lookup by name (CRuntimeClass::FromName) starts
// at the calling thread's current module state (AfxGetModuleState) and then follows that
// state's chain of extension links, each of which names another module's state (the way
// an extension library's classes become visible to the module that uses it).
#pragma once

#include <windows.h>

#include <cstddef>

#ifndef AFXAPI
#define AFXAPI
#endif
#ifndef AFX_CDECL
#define AFX_CDECL
#endif

// Forward declarations sit inside the export region: a class takes its visibility from
// its first declaration.
KRT_BEGIN_EXPORTS

class CObject;
class CArchive;
class CDumpContext;
class CWinApp;
struct AFX_MODULE_STATE;

struct CRuntimeClass {
  LPCSTR m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;                            // 0xFFFF unless serializable
  CObject*(PASCAL* m_pfnCreateObject)();     // NULL unless dynamically creatable
  CRuntimeClass*(PASCAL* m_pfnGetBaseClass)();  // the base class, resolved at run time
  CRuntimeClass* m_pBaseClass;               // used when m_pfnGetBaseClass is NULL
  CRuntimeClass* m_pNextClass;               // next class of the same module state

  // A new object of this class, or NULL when the class is not dynamically creatable.
  CObject* CreateObject();
  BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
  CRuntimeClass* GetBaseClass() const;

  // The class of that name in the current module state or its extension chain, or NULL.
  static CRuntimeClass* PASCAL FromName(LPCSTR lpszClassName);
  // The class record of an archive (WORD schema, WORD name length, name bytes). Part of
  // the archive format, so they are defined with CArchive.
  static CRuntimeClass* PASCAL Load(CArchive& ar, UINT* pwSchemaNum);
  void Store(CArchive& ar) const;
};

// One entry of a module state's extension chain: it makes the classes (and, once
// resources exist, the resources) of another module visible to the module it is linked
// into. Whoever links it owns it; it must be unlinked before it or its module goes away.
struct AFX_EXTENSION_LINK {
  AFX_MODULE_STATE* m_pModuleState = nullptr;
  AFX_EXTENSION_LINK* m_pNext = nullptr;
  // The module whose resources this link adds; NULL: those of m_pModuleState (and its chain).
  HINSTANCE m_hResource = nullptr;
};

// What a module (the program or one shared library) keeps for itself. Constant-
// initialized, so it is usable while the module's static constructors run.
struct AFX_MODULE_STATE {
  LPCSTR m_lpszName = nullptr;               // for diagnostics only
  CRuntimeClass* m_pFirstClass = nullptr;    // classes registered by this module, newest first
  AFX_EXTENSION_LINK* m_pExtensions = nullptr;  // searched after this module, in order
  // NULL: the module that holds this state (found from the state's address).
  HINSTANCE m_hCurrentInstanceHandle = nullptr;
  HINSTANCE m_hCurrentResourceHandle = nullptr;
  CWinApp* m_pCurrentWinApp = nullptr;       // the module's application object, if any
  LPCSTR m_lpszCurrentAppName = nullptr;
  BOOL m_bAppStarted = FALSE;                // its InitInstance succeeded (ExitInstance due)

  void AddClass(CRuntimeClass* pClass);
  void RemoveClass(CRuntimeClass* pClass);
  // Appends a link at the end of the chain (searched after those already there), or
  // removes it again.
  void AddExtension(AFX_EXTENSION_LINK* pLink);
  void RemoveExtension(AFX_EXTENSION_LINK* pLink);
  // This module's class of that name, then the extension chain's (depth first).
  CRuntimeClass* FindClass(LPCSTR lpszClassName) const;
  // The modules whose resources this state sees, in search order: its resource handle,
  // then the extension chain's (depth first), each once. Returns how many were stored.
  int GetResourceChain(HINSTANCE* pHandles, int nMax) const;
};

// The calling thread's current module state: the one last set on this thread, else the
// process default.
AFX_MODULE_STATE* AFXAPI AfxGetModuleState();
// Makes pState current for the calling thread (NULL: back to the process default);
// returns what the thread had set before (NULL when it followed the process default), so
// that restoring it follows the default again.
AFX_MODULE_STATE* AFXAPI AfxSetModuleState(AFX_MODULE_STATE* pState);

namespace mfc {
// The process default module state, normally the program's. Until the program installs
// its own, it is the class library's. Returns the previous default.
AFX_MODULE_STATE* SetProcessModuleState(AFX_MODULE_STATE* pState);
}  // namespace mfc

class CObject {
 public:
  virtual CRuntimeClass* GetRuntimeClass() const;
  virtual ~CObject();

  BOOL IsKindOf(const CRuntimeClass* pClass) const;
  BOOL IsSerializable() const;
  virtual void Serialize(CArchive& ar);
  virtual void AssertValid() const;
  virtual void Dump(CDumpContext& dc) const;

  static CRuntimeClass classCObject;
  static CRuntimeClass* PASCAL GetThisClass();

 protected:
  CObject();

 public:
  CObject(const CObject&) = delete;
  void operator=(const CObject&) = delete;
};

// NULL unless pObject is of that class or derived from it.
CObject* AFXAPI AfxDynamicDownCast(CRuntimeClass* pClass, CObject* pObject);

KRT_END_EXPORTS

namespace mfc::detail {
// This module's state; one per shared library and one for the program (hidden inline).
__attribute__((visibility("hidden"))) inline AFX_MODULE_STATE g_thisModuleState{};
}  // namespace mfc::detail

// The module state of the library (or program) whose code calls this.
__attribute__((visibility("hidden"))) inline AFX_MODULE_STATE* AfxGetStaticModuleState() {
  return &mfc::detail::g_thisModuleState;
}

// Registers a run-time class into the calling module's state while that module loads.
struct AFX_CLASSINIT {
  explicit AFX_CLASSINIT(CRuntimeClass* pNewClass) { AfxGetStaticModuleState()->AddClass(pNewClass); }
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)                 \
 protected:                                         \
  static CRuntimeClass* PASCAL _GetBaseClass();     \
                                                    \
 public:                                            \
  static CRuntimeClass class##class_name;           \
  static CRuntimeClass* PASCAL GetThisClass() { return &class##class_name; } \
  virtual CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject* PASCAL CreateObject();

#define DECLARE_SERIAL(class_name) \
  DECLARE_DYNCREATE(class_name)    \
  friend CArchive& AFXAPI operator>>(CArchive& ar, class_name*& pOb);

#define IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew)                         \
  CRuntimeClass* PASCAL class_name::_GetBaseClass() { return RUNTIME_CLASS(base_class_name); }       \
  CRuntimeClass class_name::class##class_name = {                                                    \
      #class_name, int(sizeof(class class_name)), wSchema, pfnNew, &class_name::_GetBaseClass,       \
      nullptr, nullptr};                                                                             \
  static AFX_CLASSINIT _init_##class_name(&class_name::class##class_name);                           \
  CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
  IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)              \
  CObject* PASCAL class_name::CreateObject() { return new class_name; } \
  IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema)                            \
  CObject* PASCAL class_name::CreateObject() { return new class_name; }                   \
  IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, class_name::CreateObject)  \
  CArchive& AFXAPI operator>>(CArchive& ar, class_name*& pOb) {                           \
    pOb = static_cast<class_name*>(ar.ReadObject(RUNTIME_CLASS(class_name)));            \
    return ar;                                                                            \
  }

#define DYNAMIC_DOWNCAST(class_name, object) \
  (static_cast<class_name*>(AfxDynamicDownCast(RUNTIME_CLASS(class_name), (object))))
#define STATIC_DOWNCAST(class_name, object) (static_cast<class_name*>(object))
