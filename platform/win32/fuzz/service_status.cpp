// Feeds a service's status file: any bytes as the file, then the manager's reading of the
// status, a control and a start's claim over what it holds.
#include <cstdint>
#include <string>

#include "win32/atomic_file.h"
#include "win32/local_socket.h"
#include "win32/path.h"
#include "win32/services.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static SC_HANDLE service = [] {
    SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE s = OpenServiceA(scm, "Fuzzed", SERVICE_ALL_ACCESS);
    if (!s)
      s = CreateServiceA(scm, "Fuzzed", "Fuzzed", SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, SERVICE_DISABLED,
                         SERVICE_ERROR_NORMAL, "Z:\\nonexistent", nullptr, nullptr, nullptr, nullptr, nullptr);
    return s;
  }();
  if (w32::local::PrivateFolder("services").empty()) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (!w32::AtomicWrite(w32::Krt32Home() + "/services/fuzzed.status", text)) return 0;
  SERVICE_STATUS st{};
  QueryServiceStatus(service, &st);
  ControlService(service, SERVICE_CONTROL_INTERROGATE, &st);
  StartServiceA(service, 0, nullptr);  // disabled: refused before anything runs
  return 0;
}
