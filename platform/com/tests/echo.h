// A class object for COM's tests and fuzz target: its objects answer IDispatch from a
// table with Echo (gives its argument back) and Flag (gives a VT_BOOL, which does not
// cross); the number of live objects and the last reference count are there to see.
#pragma once

#include <atomic>

#include "com/com.h"
#include "com/typelib.h"

namespace com::testing {

inline const IID kEchoIid = {0x1F2E3D4D, 0x0102, 0x0304, {5, 6, 7, 8, 9, 10, 11, 12}};
inline const MethodInfo kEchoMethods[] = {{1, u"Echo", 1, "gives its argument back"}, {2, u"Flag", 0, "a VT_BOOL"}};
inline const InterfaceInfo kEchoInterface = {&kEchoIid, "IEcho", "the echo", true, kEchoMethods, 2};

inline std::atomic<int> g_echoes{0};
inline std::atomic<ULONG> g_echoRefs{0};

class Echo final : public TableDispatch<IDispatch> {
 public:
  Echo() : TableDispatch(kEchoInterface) { ++g_echoes; }
  HRESULT WINAPI QueryInterface(REFIID riid, void** ppv) override {
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IDispatch) return E_NOINTERFACE;
    *ppv = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  ULONG WINAPI AddRef() override { return g_echoRefs = ++refs_; }
  ULONG WINAPI Release() override {
    const ULONG n = g_echoRefs = --refs_;
    if (n == 0) delete this;
    return n;
  }

 private:
  ~Echo() { --g_echoes; }
  HRESULT Call(const MethodInfo& method, DISPPARAMS& params, VARIANT* result, EXCEPINFO*) override {
    if (!result) return S_OK;
    if (method.id == 2) {
      result->vt = VT_BOOL;
      return S_OK;
    }
    const VARIANT& arg = params.rgvarg[0];
    *result = arg;
    if (arg.vt == VT_BSTR && arg.bstrVal) result->bstrVal = SysAllocStringLen(arg.bstrVal, SysStringLen(arg.bstrVal));
    if (arg.vt != VT_BSTR && arg.vt != VT_I4) result->vt = VT_EMPTY;
    return S_OK;
  }
  ULONG refs_ = 0;
};

class EchoFactory final : public IClassFactory {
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

}  // namespace com::testing
