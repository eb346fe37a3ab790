// The service module of qvxcomld: Run, ServiceMain, the control handler and the log.
#include "service_module.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "com/com.h"
#include "com_loader.h"
#include "server.h"

namespace qvxcomld {
namespace {

std::string g_name;
std::atomic<bool> g_serviceMode{true};
std::atomic<DWORD> g_runThread{0};
std::atomic<LONG> g_locks{0};
DWORD g_cookie = 0;  // the class object's registration, on the thread of Run
SERVICE_STATUS g_status{};
SERVICE_STATUS_HANDLE g_statusHandle = nullptr;

void SetState(DWORD state) {
  g_status.dwCurrentState = state;
  if (g_statusHandle) SetServiceStatus(g_statusHandle, &g_status);
}

void WINAPI Handler(DWORD control) {
  switch (control) {
    case SERVICE_CONTROL_STOP:
      SetState(SERVICE_STOP_PENDING);
      PostThreadMessageA(g_runThread, WM_QUIT, 0, 0);
      break;
    case SERVICE_CONTROL_PAUSE:
    case SERVICE_CONTROL_CONTINUE:
    case SERVICE_CONTROL_INTERROGATE:
    case SERVICE_CONTROL_SHUTDOWN: break;
    default: Log("Fehlerhafte Dienstanforderung");
  }
}

void WINAPI ServiceMain(DWORD, LPSTR*) {
  g_status.dwCurrentState = SERVICE_START_PENDING;
  g_statusHandle = RegisterServiceCtrlHandlerA(g_name.c_str(), Handler);
  if (!g_statusHandle) {
    Log("Handler not installed");
    return;
  }
  g_status.dwWin32ExitCode = 0;
  g_status.dwCheckPoint = 0;
  g_status.dwWaitHint = 0;
  SetState(SERVICE_START_PENDING);
  Run();
  SetState(SERVICE_STOPPED);
  Log("Dienst angehalten");
}

}  // namespace

void InitModule() {
  g_name = ServiceName();
  g_serviceMode = true;
  g_status = SERVICE_STATUS{};
  g_status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  g_status.dwCurrentState = SERVICE_STOPPED;
  g_status.dwControlsAccepted = SERVICE_ACCEPT_STOP;
}

bool ServiceMode() { return g_serviceMode; }
void SetServiceMode(bool on) { g_serviceMode = on; }
DWORD ExitCode() { return g_status.dwWin32ExitCode; }

void Run() {
  g_runThread = GetCurrentThreadId();
  CoInitialize(nullptr);
  // Who may call is decided by the transport: the same user only, which is what the
  // system, the administrators and the interactive user amount to on one user's machine.
  CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_CONNECT, RPC_C_IMP_LEVEL_IDENTIFY, nullptr,
                       EOAC_NONE, nullptr);
  CoRegisterClassObject(CLSID_ComLoader, ClassObject(), CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
                        REGCLS_MULTIPLEUSE, &g_cookie);
  Log("Dienst gestartet");
  if (g_serviceMode) SetState(SERVICE_RUNNING);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  CoRevokeClassObject(g_cookie);
  CoUninitialize();
}

bool StartDispatcher() {
  const SERVICE_TABLE_ENTRYA table[] = {{g_name.data(), ServiceMain}, {nullptr, nullptr}};
  return StartServiceCtrlDispatcherA(table) != FALSE;
}

void LockModule() { ++g_locks; }

// The class object is revoked at once, so that a client arriving while the server ends
// activates a new one instead of creating an object that the ending server would drop.
void UnlockModule() {
  if (--g_locks != 0 || g_serviceMode) return;
  if (GetCurrentThreadId() == g_runThread) CoRevokeClassObject(g_cookie);
  PostThreadMessageA(g_runThread, WM_QUIT, 0, 0);
}

void Log(const char* text) {
  char line[261];
  std::snprintf(line, sizeof line, "%s", text);
  if (g_serviceMode) {
    HANDLE source = RegisterEventSourceA(nullptr, g_name.c_str());
    if (source) {
      const char* strings[] = {line};
      ReportEventA(source, EVENTLOG_INFORMATION_TYPE, 0, 0, nullptr, 1, 0, strings, nullptr);
      DeregisterEventSource(source);
    }
  } else {
    std::printf("%s\n", line);
    std::fflush(stdout);
  }
}

}  // namespace qvxcomld
