// COM between the processes of one machine, over Unix-domain sockets, with no daemon.
//
// A server registers a class object (CoRegisterClassObject, CLSCTX_LOCAL_SERVER): it then
// listens on a socket named after the CLSID in $KRT32_HOME/com/, a folder only the user may
// enter. Calls run on the registering thread, delivered through its message queue as a
// single-threaded apartment's are, so that thread must get and dispatch messages.
//
// CoCreateInstance (CLSCTX_LOCAL_SERVER) connects to that socket; when no class object
// listens it activates as COM does from the registry: the CLSID's AppID with
// "LocalService" starts that service (with its "ServiceParameters" as the service's
// arguments), else "LocalServer32" runs with "-Embedding". It waits in real time for the
// class object: REGDB_E_CLASSNOTREG for an unregistered class, CO_E_SERVER_EXEC_FAILURE
// when none appears within 30 s or the server ends first. The client gets a proxy that
// answers IUnknown and IDispatch (other interfaces: E_NOINTERFACE); GetIDsOfNames and
// Invoke cross with VT_EMPTY, VT_I4 and VT_BSTR. AddRef and Release reach the server's
// object; a client's connection that ends releases what it held; calls to a server that
// has gone give RPC_E_DISCONNECTED. Both ends admit only a peer of the same user, which is
// what a descriptor admitting the system, the administrators and the interactive user
// means on one user's machine. A malformed request closes its connection, changing nothing.
#pragma once

#include "com/oleauto.h"

typedef LONG DISPID;
typedef DISPID MEMBERID;
typedef LONG SCODE;
#define DISPID_UNKNOWN (-1)
#define DISPATCH_METHOD 0x1
#define DISPATCH_PROPERTYGET 0x2
#define DISPATCH_PROPERTYPUT 0x4
#define DISPATCH_PROPERTYPUTREF 0x8

#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define CLSCTX_REMOTE_SERVER 0x10
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define CLSCTX_ALL (CLSCTX_SERVER | CLSCTX_INPROC_HANDLER)

#define REGCLS_SINGLEUSE 0
#define REGCLS_MULTIPLEUSE 1
#define REGCLS_MULTI_SEPARATE 2

#define COINIT_MULTITHREADED 0x0
#define COINIT_APARTMENTTHREADED 0x2

#define RPC_C_AUTHN_LEVEL_DEFAULT 0
#define RPC_C_AUTHN_LEVEL_NONE 1
#define RPC_C_AUTHN_LEVEL_CONNECT 2
#define RPC_C_IMP_LEVEL_DEFAULT 0
#define RPC_C_IMP_LEVEL_ANONYMOUS 1
#define RPC_C_IMP_LEVEL_IDENTIFY 2
#define RPC_C_IMP_LEVEL_IMPERSONATE 3
#define EOAC_NONE 0x0

#ifndef E_ACCESSDENIED
#define E_ACCESSDENIED ((HRESULT)0x80070005L)
#endif
#define REGDB_E_CLASSNOTREG ((HRESULT)0x80040154L)
#define CLASS_E_NOAGGREGATION ((HRESULT)0x80040110L)
#define CLASS_E_CLASSNOTAVAILABLE ((HRESULT)0x80040111L)
#define CO_E_NOTINITIALIZED ((HRESULT)0x800401F0L)
#define CO_E_OBJNOTREG ((HRESULT)0x800401FBL)
#define CO_E_SERVER_EXEC_FAILURE ((HRESULT)0x80080005L)
#define RPC_E_CHANGED_MODE ((HRESULT)0x80010106L)
#define RPC_E_DISCONNECTED ((HRESULT)0x80010108L)
#define RPC_E_TOO_LATE ((HRESULT)0x80010119L)
#define DISP_E_UNKNOWNINTERFACE ((HRESULT)0x80020001L)
#define DISP_E_MEMBERNOTFOUND ((HRESULT)0x80020003L)
#define DISP_E_TYPEMISMATCH ((HRESULT)0x80020005L)
#define DISP_E_UNKNOWNNAME ((HRESULT)0x80020006L)
#define DISP_E_NONAMEDARGS ((HRESULT)0x80020007L)
#define DISP_E_EXCEPTION ((HRESULT)0x80020009L)
#define DISP_E_BADINDEX ((HRESULT)0x8002000BL)
#define DISP_E_BADPARAMCOUNT ((HRESULT)0x8002000EL)

typedef struct tagDISPPARAMS {
  VARIANTARG* rgvarg;  // the arguments, the last first
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
} DISPPARAMS;

typedef struct tagEXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  void* pvReserved;
  HRESULT(WINAPI* pfnDeferredFillIn)(struct tagEXCEPINFO*);
  SCODE scode;
} EXCEPINFO;

struct ITypeInfo;

struct IDispatch : IUnknown {
  virtual HRESULT WINAPI GetTypeInfoCount(UINT* pctinfo) = 0;
  virtual HRESULT WINAPI GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) = 0;
  virtual HRESULT WINAPI GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                                       DISPID* rgDispId) = 0;
  virtual HRESULT WINAPI Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                                VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) = 0;

 protected:
  ~IDispatch() = default;
};

struct IClassFactory : IUnknown {
  virtual HRESULT WINAPI CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
  virtual HRESULT WINAPI LockServer(BOOL fLock) = 0;

 protected:
  ~IClassFactory() = default;
};

typedef void* PSECURITY_DESCRIPTOR;
typedef struct tagSOLE_AUTHENTICATION_SERVICE SOLE_AUTHENTICATION_SERVICE;

KRT_BEGIN_EXPORTS

extern const IID IID_NULL;
extern const IID IID_IUnknown;
extern const IID IID_IDispatch;
extern const IID IID_IClassFactory;

HRESULT WINAPI CoInitialize(LPVOID pvReserved);
HRESULT WINAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
// Ends the thread's apartment: its class objects are revoked and its clients disconnected.
void WINAPI CoUninitialize();

// Records the process's security settings (once: later calls give RPC_E_TOO_LATE). Calls
// are admitted by the same-user check whatever the descriptor says.
HRESULT WINAPI CoInitializeSecurity(PSECURITY_DESCRIPTOR pSecDesc, LONG cAuthSvc,
                                    SOLE_AUTHENTICATION_SERVICE* asAuthSvc, void* pReserved1, DWORD dwAuthnLevel,
                                    DWORD dwImpLevel, void* pAuthList, DWORD dwCapabilities, void* pReserved3);

HRESULT WINAPI CoRegisterClassObject(REFCLSID rclsid, IUnknown* pUnk, DWORD dwClsContext, DWORD flags,
                                     LPDWORD lpdwRegister);
HRESULT WINAPI CoRevokeClassObject(DWORD dwRegister);
HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv);
// No in-process servers are loaded here: nothing to free.
void WINAPI CoFreeUnusedLibraries();

namespace com {

struct SecuritySettings {
  bool initialized = false;
  bool descriptor = false;  // a descriptor was given
  DWORD authnLevel = 0, impLevel = 0, capabilities = 0;
};
// What CoInitializeSecurity recorded.
SecuritySettings Security();

// For the fuzz target: the requests in `data` (frames as on the wire: a 32-bit length, then
// the bytes) run one by one on one connection to the class object `factory`, as a server
// runs them, until one is malformed; then the connection ends.
void ServeRequestsForFuzzing(IUnknown* factory, const uint8_t* data, size_t size);

}  // namespace com

KRT_END_EXPORTS
