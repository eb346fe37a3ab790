// qvxcomld's service module: its mode (service or local server), the service's status, the
// server loop Run, ServiceMain, the control handler, the module's lock and the log.
#pragma once

#include <windows.h>

#include "win32/services.h"

namespace qvxcomld {

// Service name from string resource 100, service mode on, the initial service status.
void InitModule();
bool ServiceMode();
void SetServiceMode(bool on);
// The exit code of the service status.
DWORD ExitCode();

// The server loop on the calling thread: COM for the thread, the process's security, the
// class object of ComLoader, "Dienst gestartet", messages until WM_QUIT.
void Run();
// Hands the main thread to the service control dispatcher; false when the manager did not
// start this process as the service.
bool StartDispatcher();

// The module's lock: objects and LockServer hold it; when it drops to 0 outside service
// mode, the thread of Run is asked to quit.
void LockModule();
void UnlockModule();

// The text (at most 260 characters) to the event log under the service's name in service
// mode, else to the standard output with a line break.
void Log(const char* text);

}  // namespace qvxcomld
