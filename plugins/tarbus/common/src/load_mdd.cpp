// The driver loader: makes sure that the module's driver program runs, on the board's CPU
// module or on the PC, with the driver of a T-X01 test adapter one layer below.
#include <afxwin.h>

#include "module_info.h"
#include "orbw32.h"
#include "tarbus/loading_dialog.h"
#include "win32/module.h"

namespace {

constexpr char kOrb[] = "orbw32.dll";
#define ORB_PROC(name) const w32::LazyProc<decltype(::name)> name##_(kOrb, #name)
ORB_PROC(orb_get_module_info);
ORB_PROC(orb_connect_cpu);
ORB_PROC(orb_load_zox);
ORB_PROC(orb_get_os_version);
ORB_PROC(orb_load_mdd);
ORB_PROC(orb_clear_error);
#undef ORB_PROC

constexpr DWORD kNoHandleFill = 0xCCCCCCCCu;
constexpr WORD kAdapterType = 128;
constexpr WORD kAdapterProgram = 0x8080;
constexpr WORD kOrbP14 = 14;
// The driver library's code for "not started", answered when it cannot be bound.
constexpr WORD kLibraryMissing = 0x0101;

const char kNoCpuModule[] =
    "\r\n\r\nNo CPU-module available!\r\nPlease install module-device-driver on your PC or insert a CPU-module.";
const char kMiniZoxQuestion[] = "CPU-module only runs Mini-Zox\n\rStart ROM Zox?";
const char kNoCorrectZox[] = "Error!\r\n\r\nNo correct Zox available!\r\nPlease install RAM or ROM Zox on one CPU-module.";
const char kNotLoaded[] = "Error!\r\n\r\nModule Device Driver could not be loaded.";

WORD U16(const BYTE* p) { return WORD(p[0] | p[1] << 8); }

void ClearError() {
  if (orb_clear_error_) orb_clear_error_();
}

// The module information at (board, slot, layer): its code; the type and version out.
WORD ModuleInfo(DWORD board, DWORD slot, WORD layer, WORD* type, WORD* version = nullptr) {
  BYTE record[64] = {};
  if (!orb_get_module_info_) return kLibraryMissing;
  WORD code = WORD(orb_get_module_info_(WORD(board), WORD(slot), layer, record));
  if (code == 0) {
    *type = U16(record);
    if (version) *version = U16(record + 6);
  }
  return code;
}

bool IsCpuModule(WORD type) { return type == 11 || type == 12 || type == kOrbP14; }
bool RunsDrivers(WORD os) { return os == 1 || os == 2 || os == 6; }

void StopBox(const char* text) { AfxMessageBox(text, MB_ICONSTOP | MB_OK); }

// The caller's loading dialog: deleted, and the pointer cleared, when the load ends on
// whichever path.
class DialogScope {
 public:
  explicit DialogScope(CDialog*& pointer) : pointer_(pointer) {}
  ~DialogScope() {
    delete pointer_;
    pointer_ = nullptr;
  }
  DialogScope(const DialogScope&) = delete;
  DialogScope& operator=(const DialogScope&) = delete;
  // The dialog, when it is one the frame can show and end.
  CLoadingDialog* Dialog() const { return dynamic_cast<CLoadingDialog*>(pointer_); }

 private:
  CDialog*& pointer_;
};

}  // namespace

int CModuleInfo::LoadMdd() {
  DialogScope scope(loadingDialog);
  if (mddHandle != 0 && mddHandle != kNoHandleFill) return 0;
  if (!orb_connect_cpu_ || !orb_load_mdd_) {
    ShowError(kLibraryMissing);
    return 1;
  }

  // The board's CPU module: the lowest slot, then the lowest layer.
  bool haveCpu = false;
  WORD cpuSlot = 0, cpuLayer = 0, cpuType = 0;
  for (WORD s = 1; s <= 15 && !haveCpu; ++s) {
    for (WORD l = 0; l <= 15; ++l) {
      WORD type = 0;
      WORD code = ModuleInfo(board, s, l, &type);
      ClearError();
      if (code == 0 && IsCpuModule(type)) {
        haveCpu = true;
        cpuSlot = s;
        cpuLayer = l;
        cpuType = type;
        break;
      }
    }
  }

  DWORD cpu = 0;
  WORD os = 0;
  if (!haveCpu) {
    // The PC itself runs the driver.
    orb_connect_cpu_(WORD(board), 0, 0, &os, &cpu);
    WORD code = WORD(orb_load_mdd_(cpu, WORD(slot), WORD(layer), 0, WORD(mddType), nullptr, &mddHandle));
    ClearError();
    if (code != 0) {
      StopBox(kNoCpuModule);
      ClearError();
      return 1;
    }
    if (mddHandle == 0) {
      StopBox(kNotLoaded);
      return 1;
    }
    return 0;
  }

  WORD code = WORD(orb_connect_cpu_(WORD(board), cpuSlot, cpuLayer, &os, &cpu));
  if (code != 0) {
    ClearError();
    ShowError(code);
    return 1;
  }
  if (os == 0) {
    if (::MessageBoxA(::GetActiveWindow(), kMiniZoxQuestion, AfxGetAppName(), MB_YESNO) != IDYES) return 1;
    code = orb_load_zox_ ? WORD(orb_load_zox_(cpu, "ROM")) : kLibraryMissing;
    if (code != 0) {
      ClearError();
      if (cpuType != kOrbP14) {
        ShowError(code);
        return 1;
      }
      ::Sleep(5000);  // the ORB-P14 answers the start with an error and runs its Zox later
    }
    ::Sleep(100);
    BYTE record[14] = {};
    code = orb_get_os_version_ ? WORD(orb_get_os_version_(cpu, record)) : kLibraryMissing;
    if (code != 0) {
      ShowError(code);
      return 1;
    }
    os = U16(record);
  }
  if (!RunsDrivers(os)) {
    StopBox(kNoCorrectZox);
    ClearError();
    return 1;
  }

  mddHandle = 0;
  adapterMddHandle = 0;
  CLoadingDialog* dialog = scope.Dialog();
  CWinThread* worker = dialog ? BeginLoadingDialog(dialog) : nullptr;

  const WORD loadCode = WORD(orb_load_mdd_(cpu, WORD(slot), WORD(layer), 0, WORD(mddType), nullptr, &mddHandle));
  ClearError();

  // A T-X01 test adapter one layer below (none below layer 0: the layer wraps and fails).
  const WORD below = WORD(layer - 1);
  WORD belowType = 0;
  if (ModuleInfo(board, slot, below, &belowType) != 0) {
    ClearError();
    onTestAdapter = 0;
  } else if (belowType == kAdapterType) {
    onTestAdapter = 1;
    if (orb_load_mdd_(cpu, WORD(slot), below, 0, kAdapterProgram, nullptr, &adapterMddHandle) != 0) ClearError();
  } else {
    onTestAdapter = 0;
  }

  if (dialog) EndLoadingDialog(dialog, worker);

  if (onTestAdapter == 1) {
    WORD type = 0, version = 0;
    code = ModuleInfo(board, slot, below, &type, &version);
    if (code != 0) {
      ShowError(code);
      ClearError();
      return 1;
    }
    adapterVersion = version;
  } else if (loadCode != 0) {
    ShowError(loadCode);
    return 1;
  }

  if (mddHandle != 0) return 0;
  StopBox(kNotLoaded);
  return 1;
}
