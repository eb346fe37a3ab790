// Feeds a COM server's request reader: any bytes as the frames of one client's connection
// to a class object whose objects answer IDispatch through a type table.
#include <cstdint>

#include "com/com.h"
#include "com/typelib.h"

namespace {

const IID kIid = {0x0BADF00D, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
const com::MethodInfo kMethods[] = {{1, u"Echo", 1, ""}};
const com::InterfaceInfo kInterface = {&kIid, "IEcho", "", true, kMethods, 1};

class Echo final : public IDispatch {
 public:
  HRESULT WINAPI QueryInterface(REFIID riid, void** ppv) override {
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IDispatch) return E_NOINTERFACE;
    *ppv = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  ULONG WINAPI AddRef() override { return ++refs_; }
  ULONG WINAPI Release() override {
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  HRESULT WINAPI GetTypeInfoCount(UINT* n) override { return *n = 0, S_OK; }
  HRESULT WINAPI GetTypeInfo(UINT, LCID, ITypeInfo**) override { return DISP_E_BADINDEX; }
  HRESULT WINAPI GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    return com::IdsOfNames(kInterface, names, count, ids);
  }
  HRESULT WINAPI Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                        UINT*) override {
    const com::MethodInfo* method = nullptr;
    HRESULT hr = com::CheckInvoke(kInterface, member, flags, params, &method);
    if (FAILED(hr) || !result) return hr;
    const VARIANT& arg = params->rgvarg[0];
    VariantInit(result);
    result->vt = arg.vt;
    if (arg.vt == VT_I4) result->lVal = arg.lVal;
    if (arg.vt == VT_BSTR && arg.bstrVal) result->bstrVal = SysAllocStringLen(arg.bstrVal, SysStringLen(arg.bstrVal));
    return S_OK;
  }

 private:
  ULONG refs_ = 0;
};

class Factory final : public IClassFactory {
 public:
  HRESULT WINAPI QueryInterface(REFIID riid, void** ppv) override {
    *ppv = riid == IID_IUnknown || riid == IID_IClassFactory ? this : nullptr;
    return *ppv ? S_OK : E_NOINTERFACE;
  }
  ULONG WINAPI AddRef() override { return 2; }
  ULONG WINAPI Release() override { return 1; }
  HRESULT WINAPI CreateInstance(IUnknown*, REFIID riid, void** ppv) override {
    auto* e = new Echo;
    e->AddRef();
    const HRESULT hr = e->QueryInterface(riid, ppv);
    e->Release();
    return hr;
  }
  HRESULT WINAPI LockServer(BOOL) override { return S_OK; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Factory factory;
  com::ServeRequestsForFuzzing(&factory, data, size);
  return 0;
}
