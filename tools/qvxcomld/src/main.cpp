// qvxcomld's start: its command line, the check of its registration, the task loader's
// run over the devices whose autoload flag is set, then the service's dispatcher or the
// local server.
#include <windows.h>

#include <user/resource.h>

#include "server.h"
#include "service_module.h"
#include "task_loader.h"

namespace {

const user::StringEntry kStrings[] = {{qvxcomld::kServiceNameId, "qvxcomld"}};
const user::ResourceTable kResources = {.strings = kStrings};
KRT_RESOURCES(kResources);

// The command line without the program's name (its quoted path, or its first word).
const char* ArgumentsOf(const char* line) {
  if (!line) return "";
  const char* p = line;
  if (*p == '"') {
    ++p;
    while (*p && *p != '"') ++p;
    if (*p == '"') ++p;
  } else {
    while (*p && *p != ' ' && *p != '\t') ++p;
  }
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

}  // namespace

int main(int, char**) {
  w32::RunStartHooks();
  qvxcomld::InitModule();
  switch (qvxcomld::ParseOption(ArgumentsOf(GetCommandLineA()))) {
    case qvxcomld::Option::UnregServer: return static_cast<int>(qvxcomld::UnregisterServer());
    case qvxcomld::Option::RegServer: return static_cast<int>(qvxcomld::RegisterServer(false));
    case qvxcomld::Option::Service: return static_cast<int>(qvxcomld::RegisterServer(true));
    case qvxcomld::Option::None: break;
  }
  // Unregistered, the program does not run; registered as service, it runs as one.
  HKEY appIds = nullptr, appId = nullptr;
  LONG rc = RegOpenKeyExA(HKEY_CLASSES_ROOT, "AppID", 0, KEY_READ, &appIds);
  if (rc != ERROR_SUCCESS) return static_cast<int>(rc);
  rc = RegOpenKeyExA(appIds, qvxcomld::kAppId, 0, KEY_READ, &appId);
  RegCloseKey(appIds);
  if (rc != ERROR_SUCCESS) return static_cast<int>(rc);
  char service[260];
  DWORD cb = sizeof service;
  qvxcomld::SetServiceMode(RegQueryValueExA(appId, "LocalService", nullptr, nullptr, reinterpret_cast<BYTE*>(service),
                                            &cb) == ERROR_SUCCESS);
  RegCloseKey(appId);

  qvxcomld::LoadPortTasks("selected");  // a failing board does not stop the server

  if (qvxcomld::ServiceMode() && !qvxcomld::StartDispatcher()) qvxcomld::SetServiceMode(false);
  if (!qvxcomld::ServiceMode()) qvxcomld::Run();
  return static_cast<int>(qvxcomld::ExitCode());
}
