// What an analog-input plug-in (T-A06, T-A07, T-A01 family, T-A05) gives the shared sheet,
// AIN page and input calibration (tarbus/ain.h): its variant, its sheet's row and the sizes
// of its channel lists. The plug-in's own header defines its row (kAinRow) and the ids of
// its AIN template that differ (IDD_PROPPAGE_AIN, IDC_CALIBRATION, IDC_RESET_CALIBRATION,
// IDC_REPETITION).
#pragma once

#include "tarbus/frame.h"
#include "win32/types.h"

// The ids every AIN template shares.
#define IDC_CHANNEL_LIST 8000
#define IDC_SINGLE_READ 8001
#define IDC_CONTINUOUS_READ 8003
#define IDC_GRAPH 8004
#define IDC_GRAPH_CHANNEL 8005

namespace tarbus {

enum class AinModule { kTA06, kTA07, kTA01, kTA05 };

struct AinRow {
  AinModule module;
  SheetRow sheet;
  int channels;       // the context's channel records
  DWORD recordSize;   // bytes of a channel record the driver gets
};

// The controls of a plug-in's channel settings dialog (0: the dialog has no such control).
struct SettingsIds {
  int dialog;
  int sampleMode, filter, oversampling, trigger, sensor;  // T-A06, T-A07 (T-A05: oversampling)
  int kind, range, hwOversampling, swOversampling;         // T-A01 family
  int readMode, rangeText;                                 // T-A05
  int reset;                                               // "Reset calibration data"
};

// The styles of the AIN templates' controls.
namespace ain_style {
constexpr DWORD kPage = 0x40000000u | 0x08000000u | 0x00C00000u | 0x40u;  // child, disabled, caption, DS_SETFONT
constexpr DWORD kReport = 0x0001u | 0x0004u | 0x0008u;                    // LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS
constexpr DWORD kDropDownList = 0x0003u | 0x00200000u;                   // CBS_DROPDOWNLIST | WS_VSCROLL
constexpr DWORD kCentredReadOnly = 0x0001u | 0x0800u;                    // ES_CENTER | ES_READONLY
constexpr DWORD kFrame = 0x0007u;                                        // SS_BLACKFRAME
}  // namespace ain_style

}  // namespace tarbus
