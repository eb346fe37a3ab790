// What the service manager's calls share: the handles, the database's entries and the
// running services' status.
#pragma once

#include <string>

#include "win32/services.h"

namespace w32::svc {

inline constexpr const char* kRpcss = "RPCSS";  // the system's RPC service: always there, always running

struct ScObject {
  bool manager = false;
  std::string name;  // a service's name as stored
  DWORD access = 0;
};

// The object behind a handle of the wanted kind with the wanted rights, else the error.
DWORD Check(SC_HANDLE h, bool manager, DWORD rights, ScObject& out);
BOOL Fail(DWORD error);

struct Config {
  DWORD type = 0, start = 0, errorControl = 0;
  std::string imagePath, group, dependencies /* zero-separated, doubly terminated */, objectName, displayName;
};

// A service's entry: its key holds a "Type" value. The name as stored, through `stored`.
bool ReadConfig(const std::string& name, Config& c, std::string* stored = nullptr);

// The service's status as the manager reports it.
SERVICE_STATUS CurrentStatus(const std::string& name, const Config& c);
// Sends a control to the service's dispatcher and waits for its handler.
BOOL SendControl(const std::string& name, const Config& c, DWORD control, LPSERVICE_STATUS status);

}  // namespace w32::svc
