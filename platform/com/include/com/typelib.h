// Type information as a table of ours: what a program's type library (its resource 1 of
// type TYPELIB) describes, the interfaces and their methods, from which an object answers
// IDispatch's GetIDsOfNames and checks Invoke's arguments, and which RegisterTypeLib
// writes to the registry as Windows does:
//   TypeLib\{LIBID}\<major.minor>           (default) the library's help string
//   ...\<major.minor>\<lcid, hex>\win32     (default) the file holding the library
//   ...\<major.minor>\FLAGS                 (default) "0"
//   ...\<major.minor>\HELPDIR               (default) the help folder
//   Interface\{IID}                         (default) the interface's name
//   ...\ProxyStubClsid, ProxyStubClsid32    (default) the automation marshaler (dual interfaces)
//   ...\TypeLib                             (default) {LIBID}, "Version" <major.minor>
#pragma once

#include "com/com.h"

typedef enum tagSYSKIND { SYS_WIN16 = 0, SYS_WIN32 = 1, SYS_MAC = 2, SYS_WIN64 = 3 } SYSKIND;

#define TYPE_E_REGISTRYACCESS ((HRESULT)0x8002801CL)
#define TYPE_E_LIBNOTREGISTERED ((HRESULT)0x8002801DL)

namespace com {

struct MethodInfo {
  DISPID id;
  const OLECHAR* name;
  UINT params;  // VARIANT parameters, passed by value
  const char* help;
};

struct InterfaceInfo {
  const IID* iid;
  const char* name;
  const char* help;
  bool dual;
  const MethodInfo* methods;
  size_t count;
};

struct TypeLibInfo {
  const GUID* libid;
  const char* name;
  WORD major, minor;
  LCID lcid;
  const char* help;
  const InterfaceInfo* interfaces;
  size_t count;
};

}  // namespace com

KRT_BEGIN_EXPORTS

// Writes the library's keys (above) below HKEY_CLASSES_ROOT; TYPE_E_REGISTRYACCESS when
// the registry refuses.
HRESULT WINAPI RegisterTypeLib(const com::TypeLibInfo* ptlib, LPCOLESTR szFullPath, LPCOLESTR szHelpDir);
// Removes the library's version key and the interfaces registered for it (the library's
// key goes with its last version); TYPE_E_LIBNOTREGISTERED when it is not registered.
HRESULT WINAPI UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid, SYSKIND syskind);

namespace com {

// IDispatch's GetIDsOfNames over an interface's table: the method's DISPID for the first
// name (in any case), DISPID_UNKNOWN and DISP_E_UNKNOWNNAME otherwise (parameter names are
// not in the table).
HRESULT IdsOfNames(const InterfaceInfo& info, LPOLESTR* names, UINT count, DISPID* ids);
// Checks an Invoke against the table: the method it names, called as a method with its
// number of arguments and no named ones.
HRESULT CheckInvoke(const InterfaceInfo& info, DISPID member, WORD flags, const DISPPARAMS* params,
                    const MethodInfo** method);

// IDispatch answered from an interface's table: names and calls are checked against it
// (no ITypeInfo is handed out), and the object's Call runs the method with its arguments.
template <class Interface>
class TableDispatch : public Interface {
 public:
  explicit TableDispatch(const InterfaceInfo& info) : info_(info) {}
  HRESULT WINAPI GetTypeInfoCount(UINT* pctinfo) override {
    if (!pctinfo) return E_POINTER;
    *pctinfo = 0;
    return S_OK;
  }
  HRESULT WINAPI GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override {
    if (ppTInfo) *ppTInfo = nullptr;
    return DISP_E_BADINDEX;
  }
  HRESULT WINAPI GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    return IdsOfNames(info_, names, count, ids);
  }
  HRESULT WINAPI Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* excepInfo, UINT*) override {
    const MethodInfo* method = nullptr;
    const HRESULT hr = CheckInvoke(info_, member, flags, params, &method);
    if (FAILED(hr)) return hr;
    if (result) VariantInit(result);
    return Call(*method, *params, result, excepInfo);
  }

 protected:
  ~TableDispatch() = default;
  virtual HRESULT Call(const MethodInfo& method, DISPPARAMS& params, VARIANT* result, EXCEPINFO* excepInfo) = 0;

 private:
  const InterfaceInfo& info_;
};

}  // namespace com

KRT_END_EXPORTS
