// Feeds the readers of the serial driver's configuration: any bytes as the machine's
// registry (a hive text), read by the assistant (its interface's device, every program key
// of it) and by the task loader, whose driver calls stand in for a board on which every
// program is missing and every installation succeeds.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "port_registry.h"
#include "task_loader.h"
#include "win32/atomic_file.h"
#include "win32/path.h"

namespace {

// Boxes are answered at once.
struct Quiet : w32::MessageBoxResponder {
  int Respond(const w32::MessageBoxRequest&) override { return IDOK; }
} g_quiet;

WORD g_installed = 0;
WORD WINAPI Ok0(void*) { return 0; }
WORD WINAPI OkVoid() { return 0; }
WORD WINAPI Select(WORD) { return 0; }
WORD WINAPI CardInfo(void* record) {
  static_cast<BYTE*>(record)[14] = 6;
  return 0;
}
WORD WINAPI Start(WORD, WORD, WORD, WORD, WORD, QvxErrorCallback, WORD) { return 0; }
WORD WINAPI Reset(WORD, WORD, WORD, WORD, WORD, QvxErrorCallback, const char*, WORD) { return 0; }
WORD WINAPI TaskNumber(WORD, WORD* found) {
  *found = 0;
  return 0;
}
WORD WINAPI TaskInfo(WORD, WORD, DWORD* value) { return *value = 0, 0; }
WORD WINAPI InstallTask(WORD, WORD program, WORD, WORD, DWORD, DWORD) { return g_installed = program, 0; }
WORD WINAPI Transfer(const char* path, WORD, WORD, WORD program, WORD, WORD, DWORD) {
  volatile size_t n = std::strlen(path);  // the path must be a terminated text
  (void)n;
  return g_installed = program, 0;
}
WORD WINAPI Installed(WORD) { return g_installed; }
WORD WINAPI WriteBlock(WORD, WORD, WORD count, const void* data) {
  volatile BYTE sum = 0;
  for (WORD i = 0; i < count; ++i) sum = static_cast<BYTE>(sum + static_cast<const BYTE*>(data)[i]);
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] { return w32::SetMessageBoxResponder(&g_quiet), true; }();
  (void)ready;
  const std::string hive(reinterpret_cast<const char*>(data), size);
  if (!w32::AtomicWrite(w32::Krt32Home() + "/system.reg", hive)) return 0;

  portcfg::PortInterface ifc{};
  ifc.board = 1;
  ifc.interfaceKey = 0x10000;
  portcfg::ReadConfigurationList(ifc);
  if (portcfg::ReadDeviceConfig(ifc) && ifc.deviceKey) {
    char name[64];
    for (DWORD i = 0;; ++i) {
      DWORD length = sizeof name;
      if (RegEnumKeyExA(ifc.deviceKey, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      portcfg::ProgramRecord* record = nullptr;
      if (portcfg::ReadProgramKey(ifc, name, &record)) {
        volatile uint32_t sum = 0;
        for (uint32_t b = 0; b < record->blockCount; ++b)
          for (uint32_t k = 0; k < record->Blocks()[b].length; ++k) sum = sum + record->Blocks()[b].data[k];
        std::free(record);
      }
    }
    uint16_t task = 0;
    portcfg::FindFreeTaskNumber(ifc, 0x20, 0x3F, &task);
  }
  if (ifc.deviceKey) RegCloseKey(ifc.deviceKey);
  if (ifc.serviceKey) RegCloseKey(ifc.serviceKey);
  uint32_t used[4];
  portcfg::ScanSerialPorts(used);

  qvxcomld::LoaderEntries e;
  e.getErrorInfo = Ok0;
  e.clearError = OkVoid;
  e.selectCard = Select;
  e.getCardInfo = CardInfo;
  e.start6 = e.start7 = e.start8 = Start;
  e.reset6 = e.reset7 = e.reset8 = Reset;
  e.getTaskNumber = TaskNumber;
  e.getTaskInfo = TaskInfo;
  e.installTask = InstallTask;
  e.transferAndInstall = Transfer;
  e.getPgmInstalled = Installed;
  e.writeParBlock = WriteBlock;
  qvxcomld::RunLoader(e, "all");
  return 0;
}
