// The class ComLoader, its type information and its class object.
#include "com_loader.h"

#include <atomic>
#include <string>

#include "service_module.h"
#include "task_loader.h"

namespace qvxcomld {

// Puts the task loader behind COM: a client gets the static class object, has it create a
// ComLoader, and calls LoadInterface directly or through IDispatch. Both ways end in the
// namespace's LoadInterface, which turns the variant into an ANSI name and runs LoadPortTasks.
// Each ComLoader keeps the module locked from construction to destruction, while the factory is
// static and isn't counted.
const CLSID CLSID_ComLoader = {0x98B8F0DD, 0x5A1F, 0x11D3, {0xAC, 0x3E, 0x00, 0x50, 0x04, 0x37, 0xF6, 0x5B}};
const IID IID_IComLoader = {0x98B8F0DC, 0x5A1F, 0x11D3, {0xAC, 0x3E, 0x00, 0x50, 0x04, 0x37, 0xF6, 0x5B}};
const GUID LIBID_QVXCOMLDLib = {0x98B8F0D0, 0x5A1F, 0x11D3, {0xAC, 0x3E, 0x00, 0x50, 0x04, 0x37, 0xF6, 0x5B}};

namespace {

const com::MethodInfo kMethods[] = {{1, u"LoadInterface", 1, "Methode LoadInterface"}};
const com::InterfaceInfo kInterfaces[] = {
    {&IID_IComLoader, "IComLoader", "IComLoader-Schnittstelle", true, kMethods, 1}};
const com::TypeLibInfo kLibrary = {
    &LIBID_QVXCOMLDLib, "QVXCOMLDLib", 1, 0, 0x409, "qvxcomld 1.0 Typbibliothek", kInterfaces, 1};

class ComLoader final : public com::TableDispatch<IComLoader> {
 public:
  ComLoader() : TableDispatch(kInterfaces[0]) { LockModule(); }

  HRESULT WINAPI QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // The three interfaces form one inheritance chain, so a single pointer serves them all.
    if (riid != IID_IUnknown && riid != IID_IDispatch && riid != IID_IComLoader) return E_NOINTERFACE;
    *ppv = static_cast<IComLoader*>(this);
    AddRef();
    return S_OK;
  }
  ULONG WINAPI AddRef() override { return ++refs_; }
  ULONG WINAPI Release() override {
    // The new count is kept in a local because refs_ is gone after delete.
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

  // The qualifier is needed: unqualified, the name would find this member again and recurse
  // without end.
  HRESULT WINAPI LoadInterface(VARIANT vComName) override { return qvxcomld::LoadInterface(vComName); }

 private:
  // A method's failure comes back as an exception whose code is the method's result, as
  // automation's Invoke reports it.
  HRESULT Call(const com::MethodInfo&, DISPPARAMS& params, VARIANT*, EXCEPINFO* info) override {
    const HRESULT hr = LoadInterface(params.rgvarg[0]);
    if (SUCCEEDED(hr)) return hr;
    // A caller may pass no EXCEPINFO; it then learns only that an exception occurred.
    if (info) {
      *info = EXCEPINFO{};
      info->scode = hr;
    }
    return DISP_E_EXCEPTION;
  }
  ~ComLoader() { UnlockModule(); }
  std::atomic<ULONG> refs_{0};
};

class Factory final : public IClassFactory {
 public:
  HRESULT WINAPI QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
    *ppv = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  ULONG WINAPI AddRef() override { return 2; }  // a static object
  ULONG WINAPI Release() override { return 1; }
  HRESULT WINAPI CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* object = new ComLoader;
    // The count starts at 0, so this reference keeps the object alive during QueryInterface. On
    // success the count goes 1, 2, 1 and the caller owns the rest; on a refused interface Release
    // brings it to 0 and deletes the object.
    object->AddRef();
    const HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
  }
  HRESULT WINAPI LockServer(BOOL lock) override {
    if (lock) LockModule();
    else UnlockModule();
    return S_OK;
  }
};

Factory g_factory;

}  // namespace

const com::TypeLibInfo& TypeLibrary() { return kLibrary; }

IUnknown* ClassObject() { return &g_factory; }

HRESULT LoadInterface(const VARIANT& vComName) {
  // Only a plain BSTR is taken; other variant types, VT_BSTR | VT_BYREF included, are refused
  // without conversion.
  if (vComName.vt != VT_BSTR) return E_FAIL;
  const std::string name = com::ToAnsi(vComName.bstrVal, SysStringLen(vComName.bstrVal));
  return LoadPortTasks(name.c_str()) ? E_FAIL : S_OK;
}

}  // namespace qvxcomld
