// Type libraries as tables: their registration and the IDispatch helpers over them.
#include "com/typelib.h"

#include <windows.h>

#include <string>
#include <vector>

#include "win32/format.h"
#include "win32/registry_tree.h"

namespace {

// The automation marshaler, which Windows names for dual and automation interfaces.
constexpr const char* kAutomationMarshaler = "{00020424-0000-0000-C000-000000000046}";

std::string GuidText(REFGUID g) {
  OLECHAR text[40];
  StringFromGUID2(g, text, 40);
  // The length 38 leaves out the terminator that StringFromGUID2 wrote.
  return com::ToAnsi(text, 38);
}

std::string Version(WORD major, WORD minor) { return w32::Format("%u.%u", major, minor); }

// Creates the key, with any missing parents, or opens it if it exists, then writes one string
// value. A null name sets the key's default value.
LONG SetText(const std::string& key, const char* name, const std::string& data) {
  HKEY h = nullptr;
  LONG rc = RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  // The size of a REG_SZ value includes its terminator, hence the extra byte.
  rc = RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                      static_cast<DWORD>(data.size() + 1));
  RegCloseKey(h);
  return rc;
}

std::string Text(HKEY h, const char* name) {
  char data[300] = {};
  // One byte is held back from the query, so the zeroed buffer stays terminated even if the stored
  // text has no terminator. A missing value, one over 299 bytes or one of another type reads as
  // empty text.
  DWORD cb = sizeof data - 1, type = 0;
  if (RegQueryValueExA(h, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &cb) != ERROR_SUCCESS ||
      type != REG_SZ)
    return {};
  return data;
}

bool SameText(const OLECHAR* a, const OLECHAR* b) {
  // Only A to Z are folded, so the comparison does not depend on the locale.
  auto lower = [](OLECHAR c) { return static_cast<OLECHAR>(c >= u'A' && c <= u'Z' ? c + 32 : c); };
  for (; *a && *b; ++a, ++b)
    if (lower(*a) != lower(*b)) return false;
  // The loop ends when either text does. The two are equal only if both ended together, so a mere
  // prefix does not match.
  return *a == *b;
}

}  // namespace

HRESULT WINAPI RegisterTypeLib(const com::TypeLibInfo* ptlib, LPCOLESTR szFullPath, LPCOLESTR szHelpDir) {
  if (!ptlib || !szFullPath) return E_INVALIDARG;
  auto ansi = [](LPCOLESTR s) {
    size_t n = 0;
    while (s && s[n]) ++n;
    return com::ToAnsi(s, n);
  };
  const std::string libid = GuidText(*ptlib->libid), version = Version(ptlib->major, ptlib->minor);
  const std::string lib = "TypeLib\\" + libid + "\\" + version;
  struct Value {
    std::string key;
    const char* name;
    std::string data;
  };
  // All values are collected first and written in this order by one loop below, which stops at the
  // first failure. The locale is a key name in hexadecimal without a prefix, so 1033 becomes
  // "409".
  std::vector<Value> values = {
      {lib, nullptr, ptlib->help},
      {lib + "\\" + w32::Format("%x", ptlib->lcid) + "\\win32", nullptr, ansi(szFullPath)},
      {lib + "\\FLAGS", nullptr, "0"},
      {lib + "\\HELPDIR", nullptr, szHelpDir ? ansi(szHelpDir) : ""},
  };
  for (size_t i = 0; i < ptlib->count; ++i) {
    const com::InterfaceInfo& itf = ptlib->interfaces[i];
    const std::string key = "Interface\\" + GuidText(*itf.iid);
    values.push_back({key, nullptr, itf.name});
    // Only interfaces marked dual are pointed at the automation marshaler; the others get no proxy
    // entries here.
    if (itf.dual) {
      values.push_back({key + "\\ProxyStubClsid", nullptr, kAutomationMarshaler});
      values.push_back({key + "\\ProxyStubClsid32", nullptr, kAutomationMarshaler});
    }
    // The library id and version under the interface's TypeLib key are what UnRegisterTypeLib
    // later matches to find the interfaces of this library.
    values.push_back({key + "\\TypeLib", nullptr, libid});
    values.push_back({key + "\\TypeLib", "Version", version});
  }
  for (const Value& v : values)
    if (SetText(v.key, v.name, v.data) != ERROR_SUCCESS) return TYPE_E_REGISTRYACCESS;
  return S_OK;
}

HRESULT WINAPI UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID, SYSKIND) {
  const std::string libid = GuidText(libID), version = Version(wVerMajor, wVerMinor);
  const std::string libKey = "TypeLib\\" + libid;
  HKEY h = nullptr;
  // The version key is opened only to prove that it exists, so an unregistered library is reported
  // before anything is deleted.
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, (libKey + "\\" + version).c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
    return TYPE_E_LIBNOTREGISTERED;
  RegCloseKey(h);
  // The interfaces registered for this library and version.
  std::vector<std::string> interfaces;
  HKEY all = nullptr;
  // The names are gathered here and deleted after the loop, because removing subkeys during an
  // enumeration shifts the indexes and would skip entries.
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "Interface", 0, KEY_READ, &all) == ERROR_SUCCESS) {
    char name[260];
    for (DWORD i = 0;; ++i) {
      // The call overwrites length with the size of the name it returned, so it must be reset to
      // the full buffer each time.
      DWORD length = sizeof name;
      LONG rc = RegEnumKeyExA(all, i, name, &length, nullptr, nullptr, nullptr, nullptr);
      // A name too long for the buffer is passed over, and the loop goes on with the next index.
      if (rc == ERROR_MORE_DATA) continue;
      if (rc != ERROR_SUCCESS) break;
      HKEY lib = nullptr;
      if (RegOpenKeyExA(all, (std::string(name) + "\\TypeLib").c_str(), 0, KEY_READ, &lib) != ERROR_SUCCESS) continue;
      // The id is compared without regard to case, as its hex digits may be stored in either. The
      // version must match too, so interfaces now registered to another version of the library
      // stay.
      if (_stricmp(Text(lib, nullptr).c_str(), libid.c_str()) == 0 && Text(lib, "Version") == version)
        interfaces.push_back(name);
      RegCloseKey(lib);
    }
    RegCloseKey(all);
  }
  // SHDeleteKeyA also removes the subkeys, so the proxy and TypeLib entries go with each
  // interface.
  for (const std::string& i : interfaces)
    if (SHDeleteKeyA(HKEY_CLASSES_ROOT, ("Interface\\" + i).c_str()) != ERROR_SUCCESS) return TYPE_E_REGISTRYACCESS;
  if (SHDeleteKeyA(HKEY_CLASSES_ROOT, (libKey + "\\" + version).c_str()) != ERROR_SUCCESS)
    return TYPE_E_REGISTRYACCESS;
  // The library's key goes with its last version.
  HKEY rest = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, libKey.c_str(), 0, KEY_READ, &rest) == ERROR_SUCCESS) {
    char name[260];
    DWORD length = sizeof name;
    // Asking for subkey 0 is enough to tell whether another version remains. Only
    // ERROR_NO_MORE_ITEMS counts as empty, so any other error keeps the library's key.
    const bool more = RegEnumKeyExA(rest, 0, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_NO_MORE_ITEMS;
    RegCloseKey(rest);
    if (!more) SHDeleteKeyA(HKEY_CLASSES_ROOT, libKey.c_str());
  }
  return S_OK;
}

namespace com {

HRESULT IdsOfNames(const InterfaceInfo& info, LPOLESTR* names, UINT count, DISPID* ids) {
  if (!names || !ids || count == 0) return E_INVALIDARG;
  HRESULT hr = S_OK;
  for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
  // Only names[0] is looked up as a method. Further names, which in IDispatch stand for
  // parameters, stay DISPID_UNKNOWN, so a request for a method plus one parameter fills ids[0] but
  // returns DISP_E_UNKNOWNNAME.
  for (size_t m = 0; names[0] && m < info.count; ++m)
    if (SameText(names[0], info.methods[m].name)) ids[0] = info.methods[m].id;
  for (UINT i = 0; i < count; ++i)
    if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  return hr;
}

HRESULT CheckInvoke(const InterfaceInfo& info, DISPID member, WORD flags, const DISPPARAMS* params,
                    const MethodInfo** method) {
  *method = nullptr;
  // The method is stored before the other checks, so the caller may receive it along with an error
  // code.
  for (size_t m = 0; m < info.count; ++m)
    if (info.methods[m].id == member) *method = &info.methods[m];
  // The flag is tested as a bit, so a call that combines DISPATCH_METHOD with DISPATCH_PROPERTYGET
  // is accepted, while a pure property access is not.
  if (!*method || !(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
  if (!params) return E_INVALIDARG;
  if (params->cNamedArgs) return DISP_E_NONAMEDARGS;
  // The count must match exactly: a method with two parameters rejects one argument as well as
  // three.
  if (params->cArgs != (*method)->params) return DISP_E_BADPARAMCOUNT;
  return S_OK;
}

}  // namespace com
