// Feeds the module tables (tarbusmod.txt, module.txt, jport.txt) to the frame's readers:
// the same bytes as the Tarbus table, read against a carrier whose positions hold modules
// of the shipped types, and as an older-family module table and link-channel table.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_input_file.h"
#include "krt32_app.h"
#include "main_frame.h"
#include "shell_resource.h"
#include "win32/path.h"

namespace {

constexpr WORD kNoModule = 0x502;
constexpr WORD kTarbusTypes[] = {11, 12, 14, 20, 21, 32, 36, 40, 44, 45, 50, 54, 58, 84, 91, 112, 128};
constexpr WORD kQvxTypes[] = {3, 6, 7, 8, 9, 13, 20, 24, 29, 34, 64};

// The driver's module information: slots 1 to 15 hold a module at layer 0, odd slots one
// more at layer 1, of the shipped types and variants 0 to 3.
DWORD WINAPI ModuleInfo(WORD, WORD slot, WORD layer, void* record) {
  if (layer > 1 || (layer == 1 && slot % 2 == 0)) return kNoModule;
  const unsigned k = slot * 2u + layer;
  const WORD type = kTarbusTypes[k % (sizeof kTarbusTypes / sizeof kTarbusTypes[0])];
  auto* info = static_cast<BYTE*>(record);
  std::memset(info, 0, 16);
  info[0] = BYTE(type);
  info[1] = BYTE(type >> 8);
  info[2] = BYTE(k % 4);
  return 0;
}
DWORD WINAPI ClearError() { return 0; }

const std::string& TempFile() {
  static const std::string path = fuzzing::NewTempFile("module_tables");
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CKrt32App* app = [] {
    auto* a = new CKrt32App;
    a->orb.orb_get_module_info = ModuleInfo;
    a->orb.orb_clear_error = ClearError;
    return a;
  }();
  static CMainFrame* frame = new CMainFrame;
  (void)app;

  fuzzing::WriteInput(TempFile(), data, size);
  const CString path = w32::HostToWindows(TempFile()).c_str();

  frame->tarbusModuleTablePath = path;
  frame->ReadTarbusModuleTable();

  for (int k = 1; k <= 10; ++k) {
    frame->moduleTable8[k] = ModuleSlotEntry();
    frame->moduleTable8[k].moduleType = kQvxTypes[k - 1];
  }
  frame->ReadQvxTableFile(path, IDS_MODULE_FILE_ERROR, frame->moduleTable8, 1, 10);
  for (int k = 1; k <= 6; ++k) {
    frame->linkChannels[k] = ModuleSlotEntry();
    frame->linkChannels[k].moduleType = k % 2 ? 64 : 3;
  }
  frame->ReadQvxTableFile(path, IDS_JPORT_FILE_ERROR, frame->linkChannels, 1, 6);
  return 0;
}
