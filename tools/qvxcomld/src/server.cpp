// qvxcomld's command line, registration and service installation.
#include "server.h"

#include <cstring>
#include <vector>

#include "com_loader.h"
#include "win32/registry_tree.h"
#include "win32/services.h"
#include "win32/short_path.h"

namespace qvxcomld {

namespace {

// One key below HKEY_CLASSES_ROOT with its values: the default value when `name` is null,
// no value at all when `data` is null.
struct Entry {
  std::string key;
  const char* name;
  std::string data;
  // False only for the Programmable key, whose mere existence is the information.
  bool hasData = true;
};

// The application's keys.
std::vector<Entry> AppIdEntries() {
  return {{std::string("AppID\\") + kAppId, nullptr, "qvxcomld"},
          {"AppID\\qvxcomld.EXE", "AppID", kAppId}};
}

// The class's keys; the class key itself is replaced whole.
std::vector<Entry> ClassEntries() {
  // The order of entries is free as far as parents go, because RegCreateKeyExA creates missing
  // parent keys. The class key appears twice, once for its default value and once for AppID.
  const std::string clsid = std::string("CLSID\\") + kClsid;
  return {{"Qvxcomld.ComLoader.1", nullptr, "ComLoader Class"},
          {"Qvxcomld.ComLoader.1\\CLSID", nullptr, kClsid},
          {"Qvxcomld.ComLoader", nullptr, "ComLoader Class"},
          {"Qvxcomld.ComLoader\\CLSID", nullptr, kClsid},
          {"Qvxcomld.ComLoader\\CurVer", nullptr, "Qvxcomld.ComLoader.1"},
          {clsid, nullptr, "ComLoader Class"},
          {clsid + "\\ProgID", nullptr, "Qvxcomld.ComLoader.1"},
          {clsid + "\\VersionIndependentProgID", nullptr, "Qvxcomld.ComLoader"},
          {clsid + "\\Programmable", nullptr, "", false},
          {clsid + "\\LocalServer32", nullptr, ProgramPath()},
          {clsid, "AppID", kAppId},
          {clsid + "\\TypeLib", nullptr, kLibid}};
}

// Stops at the first failure and returns its code; keys written before it stay in place.
LONG Write(const std::vector<Entry>& entries) {
  for (const Entry& e : entries) {
    HKEY key = nullptr;
    LONG rc = RegCreateKeyExA(HKEY_CLASSES_ROOT, e.key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (rc != ERROR_SUCCESS) return rc;
    // REG_SZ data is stored with its terminator, hence size + 1: "qvxcomld" takes 9 bytes.
    if (e.hasData)
      rc = RegSetValueExA(key, e.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(e.data.c_str()),
                          static_cast<DWORD>(e.data.size() + 1));
    // Closed before rc is looked at, so a failed write doesn't leak the handle.
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return rc;
  }
  return ERROR_SUCCESS;
}

// Deletes a key of HKEY_CLASSES_ROOT with everything below it; a missing key is no error.
void DeleteTree(const std::string& name) { SHDeleteKeyA(HKEY_CLASSES_ROOT, name.c_str()); }

// Also removes the LocalService value under the application's key. Without that key main ends
// before it loads any tasks.
void RemoveAppId() {
  DeleteTree(std::string("AppID\\") + kAppId);
  DeleteTree("AppID\\qvxcomld.EXE");
}

void RemoveClass() {
  DeleteTree("Qvxcomld.ComLoader.1");
  DeleteTree("Qvxcomld.ComLoader");
  DeleteTree(std::string("CLSID\\") + kClsid);
}

// The type library is the program's resource 1 of type TYPELIB: the program's own path,
// its folder the help folder.
HRESULT RegisterTypeLibrary() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string folder = path;
  // Cuts from the last backslash on: "C:\KRT\qvxcomld.exe" gives "C:\KRT", and a path without a
  // backslash gives an empty folder.
  folder.erase(folder.rfind('\\') == std::string::npos ? 0 : folder.rfind('\\'));
  const std::u16string file = com::FromAnsi(path), help = com::FromAnsi(folder);
  return RegisterTypeLib(&TypeLibrary(), file.c_str(), help.c_str());
}

void Box(const char* text) { MessageBoxA(nullptr, text, ServiceName().c_str(), MB_OK); }

}  // namespace

// Tries the text after every '-' or '/' and compares it, ignoring case, with the whole rest of the
// line. "-x /regserver" therefore gives RegServer, while "-RegServer now" gives None because of
// the trailing word. Null arguments count as empty.
Option ParseOption(const char* arguments) {
  static const struct {
    const char* word;
    Option option;
  } kWords[] = {{"UnregServer", Option::UnregServer}, {"RegServer", Option::RegServer}, {"Service", Option::Service}};
  for (const char* p = arguments ? arguments : ""; *p; ++p) {
    if (*p != '-' && *p != '/') continue;
    for (const auto& w : kWords)
      if (_stricmp(p + 1, w.word) == 0) return w.option;
  }
  return Option::None;
}

std::string ServiceName() {
  char name[64] = {};
  // LoadStringA returns the length copied, so 0 means a missing or empty string and the fixed name
  // takes over.
  if (LoadStringA(GetModuleHandleA(nullptr), kServiceNameId, name, sizeof name) <= 0) return "qvxcomld";
  return name;
}

std::string ProgramPath() {
  char path[MAX_PATH] = {}, shortPath[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, sizeof path);
  const DWORD n = GetShortPathNameA(path, shortPath, sizeof shortPath);
  // GetShortPathNameA returns 0 on failure and the size it needs when the buffer is too small; in
  // both cases the long path is used.
  return n > 0 && n < sizeof shortPath ? shortPath : path;
}

// False also when the service manager can't be opened; InstallService then meets the same failure
// at its own open and shows the message.
bool ServiceInstalled() {
  SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (!scm) return false;
  SC_HANDLE service = OpenServiceA(scm, ServiceName().c_str(), SERVICE_QUERY_CONFIG);
  if (service) CloseServiceHandle(service);
  CloseServiceHandle(scm);
  // The handle is already closed here; only its value is compared, to tell whether the open
  // succeeded.
  return service != nullptr;
}

bool InstallService() {
  if (ServiceInstalled()) return true;
  SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (!scm) {
    Box("Couldn't open service manager");
    return false;
  }
  const std::string name = ServiceName(), path = ProgramPath();
  // Started automatically at boot, after RPCSS. The dependency list must end with two zeros: one
  // is written in the literal, the other is its own terminator.
  SC_HANDLE service = CreateServiceA(scm, name.c_str(), name.c_str(), SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                     SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, path.c_str(), nullptr, nullptr,
                                     "RPCSS\0", nullptr, nullptr);
  if (!service) {
    CloseServiceHandle(scm);
    Box("Erstellen des Dienstes nicht m\xF6glich");
    return false;
  }
  CloseServiceHandle(service);
  CloseServiceHandle(scm);
  return true;
}

bool UninstallService() {
  if (!ServiceInstalled()) return true;
  SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (!scm) {
    // The literal is split after \xD6 because a hex escape takes every hex digit that follows, and
    // "ff" would become part of it.
    Box("\xD6" "ffnen des Dienst-Managers nicht m\xF6glich");
    return false;
  }
  // Asks for just the two rights used below, stopping and deleting.
  SC_HANDLE service = OpenServiceA(scm, ServiceName().c_str(), SERVICE_STOP | DELETE);
  if (!service) {
    CloseServiceHandle(scm);
    Box("\xD6" "ffnen des Dienstes nicht m\xF6glich");
    return false;
  }
  SERVICE_STATUS status;
  // The result is ignored because stopping a service that isn't running fails, and it's to be
  // deleted either way. The status is only there because the call requires it.
  ControlService(service, SERVICE_CONTROL_STOP, &status);
  const BOOL deleted = DeleteService(service);
  CloseServiceHandle(service);
  CloseServiceHandle(scm);
  if (!deleted) Box("L\xF6schen des Dienstes nicht m\xF6glich");
  return deleted != FALSE;
}

// Registers as local server or as service, starting each time by removing an installed service, so
// that a switch from service to local server leaves none behind. The application's keys must be
// written before the key is opened for the service values; the class keys and the type library
// follow, and a registry error ends the sequence early.
HRESULT RegisterServer(bool service) {
  UninstallService();
  LONG rc = Write(AppIdEntries());
  if (rc != ERROR_SUCCESS) return rc;
  HKEY appIds = nullptr, appId = nullptr;
  if ((rc = RegOpenKeyExA(HKEY_CLASSES_ROOT, "AppID", 0, KEY_WRITE, &appIds)) != ERROR_SUCCESS) return rc;
  rc = RegOpenKeyExA(appIds, kAppId, 0, KEY_WRITE, &appId);
  RegCloseKey(appIds);
  if (rc != ERROR_SUCCESS) return rc;
  // main takes the presence of this value as service mode, so one left from an earlier service
  // registration would outlive the switch to local server. A missing value is no error.
  RegDeleteValueA(appId, "LocalService");
  if (service) {
    auto text = [&](const char* name, const char* data) {
      RegSetValueExA(appId, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data),
                     static_cast<DWORD>(std::strlen(data) + 1));
    };
    text("LocalService", "qvxcomld");
    text("ServiceParameters", "-Service");
    // The result isn't used: InstallService shows its own message on failure, and the class is
    // registered all the same.
    InstallService();
  }
  RegCloseKey(appId);
  DeleteTree(std::string("CLSID\\") + kClsid);  // the class key is replaced whole
  rc = Write(ClassEntries());
  if (rc != ERROR_SUCCESS) return rc;
  return RegisterTypeLibrary();
}

// Runs every step whatever the earlier ones gave and reports S_OK, so it can be repeated or used
// after a partial registration.
HRESULT UnregisterServer() {
  RemoveAppId();
  UninstallService();
  RemoveClass();
  // Version and language come from the same table that RegisterTypeLibrary registers, here 1.0 and
  // 0x409, so both sides name the same library.
  UnRegisterTypeLib(LIBID_QVXCOMLDLib, TypeLibrary().major, TypeLibrary().minor, TypeLibrary().lcid, SYS_WIN32);
  return S_OK;
}

}  // namespace qvxcomld
