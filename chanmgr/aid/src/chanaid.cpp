// ChanAid1: the channel manager's library of board and module types. QVXCHM loads it by
// name and asks it which types exist, which driver settings a type starts with, whether a
// type's driver serves a device, and what a channel's parameter set holds.
#include <afxwin.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "channel_context.h"
#include "digital_descriptors.h"
#include "chm_records.h"
#include "sheet_config.h"
#include "type_descriptor.h"

namespace {

class CChanAidApp : public CWinApp {
 public:
  CChanAidApp() : CWinApp("ChanAid1") {}
};

CChanAidApp theApp;

constexpr int kBoard = 1, kModule = 2;
constexpr int kQvx2 = static_cast<int>(kChmBoardType2), kQvx7 = static_cast<int>(kChmBoardType7),
              kQvx8 = static_cast<int>(kChmBoardType8);

// The registered types, in the order RegisterModule hands them out: the boards, the
// extender (slot 1 of a QVX-8 only), then every module type for the QVX-8 and the QVX-7.
const CHM_REGISTER_INFO kRegistered[] = {
    {kQvx2, 1, "QVX-2", kBoard, 0, -1},      {kQvx2, 4, "QVX-2", kBoard, 0, -1},
    {kQvx2, 8, "QVX-2", kBoard, 0, -1},      {kQvx2, 9, "QVX-2", kBoard, 0, -1},
    {kQvx8, 0, "QVX-8", kBoard, 0, -1},      {kQvx7, 0, "QVX-7", kBoard, 0, -1},
    {41, 0, "Extender", kModule, kQvx8, 1},
    {39, 0, "V-39", kModule, kQvx8, -1},     {39, 0, "V-39", kModule, kQvx7, -1},
    {43, 0, "V-43", kModule, kQvx8, -1},     {43, 0, "V-43", kModule, kQvx7, -1},
    {24, 0, "V-24", kModule, kQvx8, -1},     {24, 0, "V-24", kModule, kQvx7, -1},
    {8, 0, "V-08", kModule, kQvx8, -1},      {8, 0, "V-08", kModule, kQvx7, -1},
    {9, 0, "V-09", kModule, kQvx8, -1},      {9, 0, "V-09", kModule, kQvx7, -1},
    {29, 0, "V-29", kModule, kQvx8, -1},     {29, 0, "V-29", kModule, kQvx7, -1},
    {6, 0, "V-06/A", kModule, kQvx8, -1},    {6, 0, "V-06/A", kModule, kQvx7, -1},
    {7, 0, "V-07/B", kModule, kQvx8, -1},    {7, 0, "V-07/B", kModule, kQvx7, -1},
    {13, 0, "V-13", kModule, kQvx8, -1},     {13, 0, "V-13", kModule, kQvx7, -1},
    {3, 0, "V-03", kModule, kQvx8, -1},      {3, 0, "V-03", kModule, kQvx7, -1},
    {49, 0, "V-49", kModule, kQvx8, -1},     {49, 0, "V-49", kModule, kQvx7, -1},
};
constexpr int kRegisteredCount = static_cast<int>(std::size(kRegistered));
static_assert(kRegisteredCount == 29);

// The next entry RegisterModule hands out; one for the whole process.
int g_nextEntry = 0;

}  // namespace

// 768: restarts the enumeration and returns the number of types. 769: fills the record with
// the next type (a call past the last leaves it alone). 0 otherwise.
KRT_API int WINAPI RegisterModule(int command, CHM_REGISTER_INFO* record) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  if (command == kChmRegisterCount) {
    g_nextEntry = 0;
    return kRegisteredCount;
  }
  if (command == kChmRegisterNext && g_nextEntry < kRegisteredCount) {
    const int taken = g_nextEntry++;
    if (record) *record = kRegistered[taken];
  }
  return 0;
}

// Configures one channel: allocates its parameter set when it has none and rebuilds the
// set from its text (silent) or shows the channel sheet. 0 configured (status 257), 1 not:
// a parent type without channels or without a descriptor, an open channel, or Cancel.
KRT_API int WINAPI ConfigChannel(int silent, CHM_CHANNEL_CONFIG* config) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  if (config == nullptr) return 1;
  const int size = ChanAidCpsSize(config->parentType);
  if (size == 0) return 1;
  if (std::unique_ptr<CTypeDescriptor>(CreateTypeDescriptor(config->parentType)) == nullptr) return 1;
  if (config->cps == nullptr) {
    // As large as any set, like QVXCHM's own blocks, so no layout reaches past it.
    config->cps = std::calloc(1, kChmLargestCpsSize);
    if (config->cps == nullptr) return 1;
  }
  // The driver receives the set the descriptor laid out, whatever size a file gave.
  *config->cpsSize = size;
  CChannelContext context(config);
  if (silent) {
    context.ParseCpsText();
    // The text does not carry the V-47's data size: it follows from the counters.
    if (config->parentType == 47) {
      int first = 0, last = 0;
      context.GetIndexFirst(&first);
      context.GetIndexLast(&last);
      context.SetCpsValue(kV47DataSizeOffset, 2, V47DataSize(first, last));
    }
    *config->status = static_cast<int>(CHM_STATUS_CONFIGURED);
    return 0;
  }
  if (*config->status == static_cast<int>(CHM_STATUS_OPEN)) {
    ::MessageBoxA(nullptr, "This channel is opened.\r\nPlease close and try again.", AfxGetAppName(), MB_OK);
    return 1;
  }
  // The pages store defaults and fall-backs while they fill their lists; a configured
  // channel gets its set back on Cancel, so that block and text keep agreeing.
  BYTE kept[kChmLargestCpsSize];
  std::memcpy(kept, config->cps, sizeof kept);
  const bool configured = *config->status == static_cast<int>(CHM_STATUS_CONFIGURED);
  CSheetConfig sheet(&context);
  g_currentSheet = &sheet;
  const INT_PTR answer = sheet.DoModal();
  g_currentSheet = nullptr;
  if (answer != IDOK) {
    if (configured) std::memcpy(config->cps, kept, sizeof kept);
    return 1;
  }
  context.BuildCpsText();
  *config->status = static_cast<int>(CHM_STATUS_CONFIGURED);
  return 0;
}

// Writes the type's driver defaults into the record: 1, or 0 (record untouched) for a
// type without a descriptor.
KRT_API int WINAPI ConfigMDD(int, CHM_MDD_CONFIG* config) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  std::unique_ptr<CTypeDescriptor> descriptor(config ? CreateTypeDescriptor(config->typeId) : nullptr);
  if (!descriptor) return 0;
  descriptor->GetMddDefaults(config);
  return 1;
}

// Whether the type's driver serves the device: 0 with *supported 1 or 0, or 1 with
// *supported 0 for a type without a descriptor.
KRT_API int WINAPI MDDCheckDevice(int deviceType, CHM_MDD_CONFIG* config, int* supported) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  std::unique_ptr<CTypeDescriptor> descriptor(config ? CreateTypeDescriptor(config->typeId) : nullptr);
  int found = 0;
  if (descriptor) {
    CDWordArray devices;
    descriptor->QueryDevice(&devices, nullptr, nullptr, CHM_PARAM_QUERY{});
    for (INT_PTR i = 0; i < devices.GetSize(); ++i) found |= devices[i] == static_cast<DWORD>(deviceType);
  }
  if (supported) *supported = found;
  return descriptor ? 0 : 1;
}
