// The service control manager's database in the registry, its handles and their rights,
// and the event log file.
#include "win32/services.h"

#include <cstdint>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "win32/atomic_file.h"
#include "win32/error.h"
#include "win32/path.h"
#include "win32/registry.h"
#include "win32/registry_tree.h"
#include "win32/rights.h"
#include "services_internal.h"

namespace w32::svc {

// Each service is one registry subkey, found by name without regard to case, and an open handle is
// an entry in a map holding the kind, the service name and the granted rights. The open and create
// calls make entries; the later service calls pass through Check for kind and rights, then read
// the configuration afresh from the registry, so handles hold no cached settings. One name,
// kRpcss, is answered from built-in values instead. Event sources bypass the map: their handle is
// the object's own address, and each report becomes one tab-separated line of text.
constexpr const char* kServicesKey = "System\\CurrentControlSet\\Services";


// Guards g_objects and g_next. It is held only for the map access itself, not during registry
// work.
std::mutex g_mutex;
std::map<uintptr_t, ScObject> g_objects;
// Raised by 4 before use, so the first handle is 0x5C004 and the next 0x5C008. A closed value is
// not handed out again while the counter runs on, so a stale handle fails the lookup instead of
// reaching a newer object.
uintptr_t g_next = 0x5C000;

SC_HANDLE NewHandle(ScObject o) {
  std::lock_guard lock(g_mutex);
  uintptr_t h = g_next += 4;
  g_objects[h] = std::move(o);
  return reinterpret_cast<SC_HANDLE>(h);
}

// Copies the object out under the lock, so the caller can go on using name and rights after
// another thread closes the handle. On failure out is left as it was.
bool Find(SC_HANDLE h, ScObject& out) {
  std::lock_guard lock(g_mutex);
  auto it = g_objects.find(reinterpret_cast<uintptr_t>(h));
  if (it == g_objects.end()) return false;
  out = it->second;
  return true;
}

// What a plain user may ask of the manager and of a service.
constexpr DWORD kUserManagerRights = SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE | SC_MANAGER_QUERY_LOCK_STATUS |
                                     READ_CONTROL;
constexpr DWORD kUserServiceRights = SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS | SERVICE_ENUMERATE_DEPENDENTS |
                                     SERVICE_INTERROGATE | SERVICE_USER_DEFINED_CONTROL | READ_CONTROL;

// Lets a BOOL call set the last error and return in one statement.
BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// The object behind a handle of the wanted kind with the wanted rights, else the error.
DWORD Check(SC_HANDLE h, bool manager, DWORD rights, ScObject& out) {
  // A service handle passed where a manager is wanted counts as invalid, not as lacking rights.
  // Callers test the result as a condition, which works because ERROR_SUCCESS is zero.
  if (!Find(h, out) || out.manager != manager) return ERROR_INVALID_HANDLE;
  if ((out.access & rights) != rights) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

// The name becomes a single registry key name, so a backslash would reach into a subkey. The limit
// of 256 characters also keeps names within the 260-byte buffer that ReadConfig enumerates into.
bool ValidName(const char* name) {
  return name && name[0] && std::strlen(name) <= 256 && !std::strchr(name, '\\') && !std::strchr(name, '/');
}

// Asks for the size first, then for the data. A missing, unreadable or empty value gives an empty
// string, so callers cannot tell these apart.
std::string QueryText(HKEY key, const char* name) {
  DWORD type = 0, cb = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &cb) != ERROR_SUCCESS || cb == 0) return {};
  std::string data(cb, '\0');
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &cb) != ERROR_SUCCESS)
    return {};
  // The second call may report fewer bytes than the first, so the length follows what was really
  // read.
  data.resize(cb);
  if (type == REG_MULTI_SZ) {
    while (data.size() >= 2 && data[data.size() - 1] == 0 && data[data.size() - 2] == 0) data.pop_back();
    // For example, the five bytes of "A", zero, "B", zero, zero come back as four.
    // QueryServiceConfigA relies on this when it adds the final zero again.
    return data;  // names with their zeros, one zero at the end
  }
  while (!data.empty() && data.back() == 0) data.pop_back();
  return data;
}

// A missing value and one of another type both read as 0, the same as a stored 0.
DWORD QueryNumber(HKEY key, const char* name) {
  DWORD v = 0, cb = sizeof v, type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &cb) != ERROR_SUCCESS ||
      type != REG_DWORD)
    return 0;
  return v;
}

// Fills c and returns true if the service exists; stored, when given, receives the name as the
// registry spells it. On failure c is left untouched. The built-in service does not set group or
// dependencies, so callers pass a fresh Config.
bool ReadConfig(const std::string& name, Config& c, std::string* stored) {
  if (NamesEqualNoCase(name, kRpcss)) {
    c.type = SERVICE_WIN32_SHARE_PROCESS;
    c.start = SERVICE_AUTO_START;
    c.errorControl = SERVICE_ERROR_NORMAL;
    c.imagePath = "C:\\WINDOWS\\system32\\svchost -k rpcss";
    c.objectName = "NT AUTHORITY\\NetworkService";
    c.displayName = "Remote Procedure Call (RPC)";
    if (stored) *stored = kRpcss;
    return true;
  }
  HKEY services = nullptr, key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kServicesKey, 0, KEY_READ, &services) != ERROR_SUCCESS) return false;
  bool found = false;
  char keyName[260];
  // Walks the subkeys instead of opening by name, because the enumeration yields the stored
  // spelling. The loop stops on a match with keyName still holding it.
  for (DWORD i = 0; !found; ++i) {
    DWORD length = sizeof keyName;
    LONG rc = RegEnumKeyExA(services, i, keyName, &length, nullptr, nullptr, nullptr, nullptr);
    // The key's name does not fit the buffer, so it cannot equal a name that passed ValidName; go
    // on to the next index.
    if (rc == ERROR_MORE_DATA) continue;
    if (rc != ERROR_SUCCESS) break;
    found = NamesEqualNoCase(keyName, name);
  }
  if (found && RegOpenKeyExA(services, keyName, 0, KEY_READ, &key) == ERROR_SUCCESS) {
    DWORD type = 0;
    // A key without a Type value is not taken for a service, so opening it fails and
    // CreateServiceA may still fill it in.
    found = RegQueryValueExA(key, "Type", nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS;
    if (found) {
      c.type = QueryNumber(key, "Type");
      c.start = QueryNumber(key, "Start");
      c.errorControl = QueryNumber(key, "ErrorControl");
      c.imagePath = QueryText(key, "ImagePath");
      c.group = QueryText(key, "Group");
      c.dependencies = QueryText(key, "DependOnService");
      c.objectName = QueryText(key, "ObjectName");
      c.displayName = QueryText(key, "DisplayName");
      if (stored) *stored = keyName;
    }
    RegCloseKey(key);
  } else {
    found = false;
  }
  RegCloseKey(services);
  return found;
}

// Event sources are objects of their own.
struct EventSource {
  // Tells a live source from other handles; both ReportEventA and DeregisterEventSource compare it
  // before they use the name or free the object.
  uint32_t magic = 0x45564C47;
  std::string name;
};

// Tabs separate the log's fields and newlines its records, so neither may appear raw inside a
// field. The backslash is doubled so that a written \t stays distinct from an escaped tab. Null
// gives an empty string.
std::string Escaped(const char* s) {
  std::string out;
  for (; s && *s; ++s) {
    if (*s == '\\') out += "\\\\";
    else if (*s == '\t') out += "\\t";
    else if (*s == '\n') out += "\\n";
    else if (*s == '\r') out += "\\r";
    else out += *s;
  }
  return out;
}

// Null for an unknown type, which ReportEventA turns into ERROR_INVALID_PARAMETER.
const char* TypeName(WORD type) {
  switch (type) {
    case EVENTLOG_SUCCESS: return "Success";
    case EVENTLOG_ERROR_TYPE: return "Error";
    case EVENTLOG_WARNING_TYPE: return "Warning";
    case EVENTLOG_INFORMATION_TYPE: return "Information";
    case EVENTLOG_AUDIT_SUCCESS: return "Audit Success";
    case EVENTLOG_AUDIT_FAILURE: return "Audit Failure";
    default: return nullptr;
  }
}

}  // namespace w32::svc

using namespace w32;
using namespace w32::svc;

SC_HANDLE WINAPI OpenSCManagerA(LPCSTR lpMachineName, LPCSTR lpDatabaseName, DWORD dwDesiredAccess) {
  // Null and an empty string both mean the local machine.
  if (lpMachineName && lpMachineName[0]) {
    SetLastError(1722);  // RPC_S_SERVER_UNAVAILABLE: no other machine is reachable
    return nullptr;
  }
  if (lpDatabaseName && !NamesEqualNoCase(lpDatabaseName, SERVICES_ACTIVE_DATABASEA)) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  // One bit outside the permitted set refuses the whole request; the rights are not trimmed to
  // fit.
  if (PlainUser() && (dwDesiredAccess & ~kUserManagerRights)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  BootIfNeeded();
  // The connect right is added even when not asked for, so a handle opened with an access of 0
  // still works in OpenServiceA.
  return NewHandle(ScObject{true, {}, dwDesiredAccess | SC_MANAGER_CONNECT});
}

// Creates the key and its values, then returns a handle with exactly the rights asked for. The
// last parameter is unnamed and ignored, and asking for a tag is refused, in line with the tag of
// 0 that QueryServiceConfigA reports.
SC_HANDLE WINAPI CreateServiceA(SC_HANDLE hSCManager, LPCSTR lpServiceName, LPCSTR lpDisplayName,
                                DWORD dwDesiredAccess, DWORD dwServiceType, DWORD dwStartType, DWORD dwErrorControl,
                                LPCSTR lpBinaryPathName, LPCSTR lpLoadOrderGroup, LPDWORD lpdwTagId,
                                LPCSTR lpDependencies, LPCSTR lpServiceStartName, LPCSTR) {
  ScObject m;
  if (DWORD e = Check(hSCManager, true, SC_MANAGER_CREATE_SERVICE, m)) return SetLastError(e), nullptr;
  if (!ValidName(lpServiceName)) return SetLastError(ERROR_INVALID_NAME), nullptr;
  if (!lpBinaryPathName || !lpBinaryPathName[0] || dwStartType > SERVICE_DISABLED ||
      dwErrorControl > SERVICE_ERROR_CRITICAL || lpdwTagId)
    return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  Config existing;
  // The lookup ignores case, so a name differing only in case is a duplicate, and the built-in
  // service's name is always taken.
  if (ReadConfig(lpServiceName, existing)) return SetLastError(ERROR_SERVICE_EXISTS), nullptr;
  HKEY key = nullptr;
  const std::string path = std::string(kServicesKey) + "\\" + lpServiceName;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return SetLastError(ERROR_ACCESS_DENIED), nullptr;
  // The stored size counts the closing zero, as registry strings expect; QueryText strips it
  // again.
  auto text = [&](const char* name, DWORD type, const std::string& s) {
    RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(s.c_str()), static_cast<DWORD>(s.size() + 1));
  };
  auto number = [&](const char* name, DWORD v) {
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
  };
  // This value is what makes ReadConfig recognise the key as a service.
  number("Type", dwServiceType);
  number("Start", dwStartType);
  number("ErrorControl", dwErrorControl);
  text("ImagePath", REG_EXPAND_SZ, lpBinaryPathName);
  text("DisplayName", REG_SZ, lpDisplayName && lpDisplayName[0] ? lpDisplayName : lpServiceName);
  if (lpLoadOrderGroup && lpLoadOrderGroup[0]) text("Group", REG_SZ, lpLoadOrderGroup);
  if (lpDependencies && lpDependencies[0]) {
    std::string list;
    // The list ends at the first empty name. For "A", zero, "BC", zero, zero the loop copies 2 and
    // then 3 bytes, and the zero added after it makes 6.
    for (const char* p = lpDependencies; *p; p += std::strlen(p) + 1) list.append(p, std::strlen(p) + 1);
    list.push_back(0);
    RegSetValueExA(key, "DependOnService", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(list.data()),
                   static_cast<DWORD>(list.size()));
  }
  // Other service types get no account, so theirs reads back as an empty string.
  if (dwServiceType & (SERVICE_WIN32_OWN_PROCESS | SERVICE_WIN32_SHARE_PROCESS))
    text("ObjectName", REG_SZ, lpServiceStartName && lpServiceStartName[0] ? lpServiceStartName : "LocalSystem");
  RegCloseKey(key);
  return NewHandle(ScObject{false, lpServiceName, dwDesiredAccess});
}

SC_HANDLE WINAPI OpenServiceA(SC_HANDLE hSCManager, LPCSTR lpServiceName, DWORD dwDesiredAccess) {
  ScObject m;
  if (DWORD e = Check(hSCManager, true, SC_MANAGER_CONNECT, m)) return SetLastError(e), nullptr;
  if (!ValidName(lpServiceName)) return SetLastError(ERROR_INVALID_NAME), nullptr;
  Config c;
  std::string stored;
  if (!ReadConfig(lpServiceName, c, &stored)) return SetLastError(ERROR_SERVICE_DOES_NOT_EXIST), nullptr;
  // Checked after the lookup, so a plain user asking for a missing service learns that it does not
  // exist, whatever rights were requested.
  if (PlainUser() && (dwDesiredAccess & ~kUserServiceRights)) return SetLastError(ERROR_ACCESS_DENIED), nullptr;
  // Keeps the registry's spelling, not the caller's, for later calls on this handle.
  return NewHandle(ScObject{false, stored, dwDesiredAccess});
}

BOOL WINAPI QueryServiceStatus(SC_HANDLE hService, LPSERVICE_STATUS lpServiceStatus) {
  ScObject s;
  if (DWORD e = Check(hService, false, SERVICE_QUERY_STATUS, s)) return Fail(e);
  if (!lpServiceStatus) return Fail(ERROR_INVALID_PARAMETER);
  Config c;
  // The handle outlives the registry key, so a service deleted after the open ends up here.
  if (!ReadConfig(s.name, c)) return Fail(ERROR_SERVICE_MARKED_FOR_DELETE);
  *lpServiceStatus = CurrentStatus(s.name, c);
  return TRUE;
}

// Writes the structure and its five strings into the one caller buffer, with the fields pointing
// into it, so they last only as long as that buffer. The needed size is set on success too; a
// first call with no buffer fails with ERROR_INSUFFICIENT_BUFFER and delivers it.
BOOL WINAPI QueryServiceConfigA(SC_HANDLE hService, LPQUERY_SERVICE_CONFIGA lpServiceConfig, DWORD cbBufSize,
                                LPDWORD pcbBytesNeeded) {
  ScObject s;
  if (DWORD e = Check(hService, false, SERVICE_QUERY_CONFIG, s)) return Fail(e);
  if (!pcbBytesNeeded) return Fail(ERROR_INVALID_ADDRESS);
  Config c;
  if (!ReadConfig(s.name, c)) return Fail(ERROR_SERVICE_MARKED_FOR_DELETE);
  // Stored dependencies already end in one zero and get the second below. With none, the result is
  // two zeros, an empty list.
  std::string deps = c.dependencies.empty() ? std::string(1, '\0') : c.dependencies;
  deps.push_back(0);
  const std::string* texts[] = {&c.imagePath, &c.group, &deps, &c.objectName, &c.displayName};
  DWORD need = sizeof(QUERY_SERVICE_CONFIGA);
  // Index 2 is the dependency list, which carries its own zeros; the other strings need one more
  // byte each. The copy loop below must count the same way.
  for (int i = 0; i < 5; ++i) need += static_cast<DWORD>(texts[i]->size() + (i == 2 ? 0 : 1));
  *pcbBytesNeeded = need;
  if (!lpServiceConfig || cbBufSize < need) return Fail(ERROR_INSUFFICIENT_BUFFER);
  char* p = reinterpret_cast<char*>(lpServiceConfig + 1);
  LPSTR* fields[] = {&lpServiceConfig->lpBinaryPathName, &lpServiceConfig->lpLoadOrderGroup,
                     &lpServiceConfig->lpDependencies, &lpServiceConfig->lpServiceStartName,
                     &lpServiceConfig->lpDisplayName};
  for (int i = 0; i < 5; ++i) {
    const size_t n = texts[i]->size() + (i == 2 ? 0 : 1);
    std::memcpy(p, texts[i]->c_str(), n);
    *fields[i] = p;
    p += n;
  }
  lpServiceConfig->dwServiceType = c.type;
  lpServiceConfig->dwStartType = c.start;
  lpServiceConfig->dwErrorControl = c.errorControl;
  lpServiceConfig->dwTagId = 0;
  return TRUE;
}

// Maps the control to the right it needs before looking at the handle, so an unsupported code is
// reported even when the handle is bad too.
BOOL WINAPI ControlService(SC_HANDLE hService, DWORD dwControl, LPSERVICE_STATUS lpServiceStatus) {
  DWORD right = 0;
  switch (dwControl) {
    case SERVICE_CONTROL_STOP: right = SERVICE_STOP; break;
    case SERVICE_CONTROL_PAUSE:
    case SERVICE_CONTROL_CONTINUE: right = SERVICE_PAUSE_CONTINUE; break;
    case SERVICE_CONTROL_INTERROGATE: right = SERVICE_INTERROGATE; break;
    default:
      // The range for user-defined controls: 127 is refused, 128 and 255 pass.
      if (dwControl < 128 || dwControl > 255) return Fail(ERROR_INVALID_PARAMETER);
      right = SERVICE_USER_DEFINED_CONTROL;
  }
  ScObject s;
  if (DWORD e = Check(hService, false, right, s)) return Fail(e);
  if (!lpServiceStatus) return Fail(ERROR_INVALID_PARAMETER);
  Config c;
  if (!ReadConfig(s.name, c)) return Fail(ERROR_SERVICE_MARKED_FOR_DELETE);
  // The built-in service takes no control at all, not even an interrogate.
  if (NamesEqualNoCase(s.name, kRpcss)) return Fail(ERROR_INVALID_SERVICE_CONTROL);
  return SendControl(s.name, c, dwControl, lpServiceStatus);
}

BOOL WINAPI DeleteService(SC_HANDLE hService) {
  ScObject s;
  if (DWORD e = Check(hService, false, DELETE, s)) return Fail(e);
  // The built-in service is refused before the registry is touched.
  if (NamesEqualNoCase(s.name, kRpcss)) return Fail(ERROR_ACCESS_DENIED);
  Config c;
  if (!ReadConfig(s.name, c)) return Fail(ERROR_SERVICE_MARKED_FOR_DELETE);
  HKEY services = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kServicesKey, 0, KEY_ALL_ACCESS, &services) != ERROR_SUCCESS)
    return Fail(ERROR_ACCESS_DENIED);
  // Removes the key with any subkeys below it. Handles still open stay in the map, and their later
  // calls report the service as marked for delete.
  LONG rc = SHDeleteKeyA(services, s.name.c_str());
  RegCloseKey(services);
  return rc == ERROR_SUCCESS ? TRUE : Fail(static_cast<DWORD>(rc));
}

// Serves manager and service handles alike. Closing the manager leaves its service handles
// working, since each entry stands alone. A second close of the same handle finds nothing and
// fails.
BOOL WINAPI CloseServiceHandle(SC_HANDLE hSCObject) {
  std::lock_guard lock(g_mutex);
  if (!g_objects.erase(reinterpret_cast<uintptr_t>(hSCObject))) return Fail(ERROR_INVALID_HANDLE);
  return TRUE;
}

// Any non-empty name will do; it is not looked up anywhere, just copied for use in the log lines.
HANDLE WINAPI RegisterEventSourceA(LPCSTR lpUNCServerName, LPCSTR lpSourceName) {
  if (lpUNCServerName && lpUNCServerName[0]) {
    SetLastError(1722);
    return nullptr;
  }
  if (!lpSourceName || !lpSourceName[0]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto* source = new EventSource;
  source->name = lpSourceName;
  return source;
}

BOOL WINAPI DeregisterEventSource(HANDLE hEventLog) {
  auto* source = static_cast<EventSource*>(hEventLog);
  if (!source || source->magic != 0x45564C47) return Fail(ERROR_INVALID_HANDLE);
  source->magic = 0;
  delete source;
  return TRUE;
}

// Writes time, source, type, category, event id and then the strings. The id is the full 32-bit
// number in decimal, so 0xC0000001 appears as 3221225473. The unnamed parameters, the user SID and
// the raw data, are not logged.
BOOL WINAPI ReportEventA(HANDLE hEventLog, WORD wType, WORD wCategory, DWORD dwEventID, PSID, WORD wNumStrings,
                         DWORD, LPCSTR* lpStrings, LPVOID) {
  auto* source = static_cast<EventSource*>(hEventLog);
  if (!source || source->magic != 0x45564C47) return Fail(ERROR_INVALID_HANDLE);
  const char* type = TypeName(wType);
  if (!type || (wNumStrings && !lpStrings)) return Fail(ERROR_INVALID_PARAMETER);
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char when[32];
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
  std::string line = std::string(when) + "\t" + Escaped(source->name.c_str()) + "\t" + type + "\t" +
                     std::to_string(wCategory) + "\t" + std::to_string(dwEventID);
  // A null entry becomes an empty field, so the later strings keep their positions.
  for (WORD i = 0; i < wNumStrings; ++i) line += "\t" + Escaped(lpStrings[i]);
  line += "\n";
  // The callback returns the whole existing text with the new line added, so earlier events are
  // kept.
  bool ok = AtomicUpdate(Krt32Home() + "/eventlog.txt",
                         [&](const std::string& current, bool) -> std::optional<std::string> { return current + line; });
  return ok ? TRUE : Fail(ERROR_WRITE_FAULT);
}
