// CModuleInfo: one Tarbus module at (board, slot, layer) as ORBW32 reports it, with its
// production record, model name and description, chip-design version, error boxes and
// window title.
//
// Every deliverable that shows Tarbus modules compiles its own hidden copy of this class.
// The copies share one field order: a plug-in creates the object and hands its address to
// a_tmodule's pages, which read and write the fields directly. Do not reorder, insert or
// widen fields.
#pragma once

#include <afx.h>

#include <cstddef>

#include "win32/types.h"

class CDialog;

// The production record in EEPROM area 27 (22 bytes, little-endian).
struct ProductionRecord {
  static constexpr WORD kArea = 27;
  static constexpr DWORD kSize = 22;
  static constexpr size_t kStateSize = 11;

  WORD version = 0;
  DWORD serialNumber = 0;
  BYTE day = 0;
  BYTE month = 0;
  WORD year = 0;
  char state[kStateSize] = {};  // not necessarily terminated
  BYTE extra = 0;               // valid from record version 4 on

  // The record from its 22 bytes.
  static ProductionRecord FromBytes(const BYTE* bytes);
  // Bytes 6 to 9 as one value: day, month, year from the low byte up.
  DWORD Date() const { return DWORD(day) | DWORD(month) << 8 | DWORD(year) << 16; }
};

// A supply-current channel's calibration: raw value * scale + offset.
struct PowerCalibration {
  double scale;
  double offset;
};

class CModuleInfo {
 public:
  CModuleInfo();
  // Not virtual: the one virtual operation is Control.
  ~CModuleInfo();
  CModuleInfo(const CModuleInfo&) = delete;
  CModuleInfo& operator=(const CModuleInfo&) = delete;

  // The module's operation hook for the plug-ins' module contexts; the base answers -1.
  virtual SHORT Control(DWORD command);

  // Identifies the module: type, variant, version, production record, model name and
  // description. 0, or the driver's code when an ORB-1536's board information fails.
  WORD ReadModuleInfo();
  // Reads the chip-design version into chipVersion and chipText; 0 or the driver's code.
  WORD ReadChipVersion();
  // Reads the EEPROM user area (area 11) whole into buffer; *ioSize holds the buffer's
  // capacity in bytes and receives the area's size. 6112 when the area does not fit.
  WORD ReadUserArea(void* buffer, WORD* ioSize);
  WORD WriteEepromWord(DWORD wordIndex, WORD value);
  WORD WriteUserAreaWord(DWORD byteOffset, WORD value);
  // Supply currents in A from the three supply-current channels; 1 after an error box.
  WORD ReadPower(double* at3V3, double* at12V, double* atMinus12V);

  // Error boxes with the driver's text for code; nothing for a code whose low 16 bits are
  // 0. Each returns the code's low 16 bits and clears the driver's error.
  WORD ShowError(WORD code);
  WORD ShowChannelError(WORD code, int channel);
  WORD ShowErrorText(CString extra, WORD code);

  // The model name followed by the module's position, the title of its windows.
  CString GetTitle();
  CString GetModelName();
  CString GetVersionText();
  CString GetDescription();
  CString GetProductionState();
  CString GetProductionDate();

  // The plug-ins' driver loader; defined only in the plug-ins' copies.
  int LoadMdd();

  DWORD board = 0;
  DWORD hostBoardType = 0;
  DWORD slot = 0;
  DWORD layer = 0;
  DWORD mddHandle = 0;
  DWORD mddType = 0;
  DWORD adapterMddHandle = 0;
  DWORD onTestAdapter = 0;
  WORD adapterVersion = 0;
  DWORD powerChannel[3] = {};
  PowerCalibration powerCalibration[3] = {};
  DWORD moduleType = 0;
  DWORD version = 0;
  DWORD subType = 0;
  DWORD info1 = 0;
  DWORD info2 = 0;
  DWORD productionDate = 0;
  DWORD serialNumber = 0;
  char modelName[1000] = {};
  char description[1000] = {};
  char productionState[20] = {};
  char versionText[1000] = {};
  char productionDateText[12] = {};
  char chipText[6] = {};
  BYTE productionExtra = 0;
  CDialog* loadingDialog = nullptr;
  BYTE eepromHeader[128] = {};
  WORD headerValues[9] = {};
  WORD* eepromWords = nullptr;
  WORD unitSize = 0;
  DWORD chipVersion[3] = {};

 private:
  // The error box's text for code (the channel form when channel is not -1, the extra
  // text's form when extra is set), shown with the stop icon.
  WORD Box(WORD code, int channel, const CString* extra);
};

// The module model table: writes the model name and description of (type, subType) into
// the two texts of 1000 bytes each. A combination that names only one of the two leaves
// the other as it was.
void ModuleModel(DWORD type, DWORD subType, char* modelName, char* description);
