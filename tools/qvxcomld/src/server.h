// qvxcomld's identities, command line and registration: the keys of its class, application
// and service, written from one table, and the service's installation.
#pragma once

#include <windows.h>

#include <string>

namespace qvxcomld {

inline constexpr const char* kClsid = "{98B8F0DD-5A1F-11D3-AC3E-00500437F65B}";
inline constexpr const char* kIid = "{98B8F0DC-5A1F-11D3-AC3E-00500437F65B}";
inline constexpr const char* kLibid = "{98B8F0D0-5A1F-11D3-AC3E-00500437F65B}";
inline constexpr const char* kAppId = "{98B8F0D1-5A1F-11D3-AC3E-00500437F65B}";
inline constexpr UINT kServiceNameId = 100;  // string resource: the service's name

// The options of the command line.
enum class Option { None, UnregServer, RegServer, Service };

// The option of a command line without the program's name: each '-' or '/' starts a
// candidate whose rest of the line must be one of the words, in any case.
Option ParseOption(const char* arguments);

// The service's name (string resource 100).
std::string ServiceName();

// The program's own path in its short form, as the registration writes it.
std::string ProgramPath();

// Registers the class and its application, as a service or as a local server only (an
// installed service is removed first). The result is the exit code.
HRESULT RegisterServer(bool service);
// Removes what the registration wrote and the service; 0.
HRESULT UnregisterServer();

// The service in the manager's database: created when missing, removed when present.
// Failures are shown in a box titled with the service's name.
bool InstallService();
bool UninstallService();
bool ServiceInstalled();

}  // namespace qvxcomld
