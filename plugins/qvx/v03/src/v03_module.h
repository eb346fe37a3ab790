// The V-03's module object: the framework's CSlotModule with the digital I/O module's
// decoded configuration, its MDD channels (three controls, the software trigger and the 40
// lines read directly and from the latch) and every read and write the dialogs make
// through them. No result is checked here; callers ask EndAccess after each group.
#pragma once

#include "qvx_module/slot_module.h"
#include "v03_image.h"

class CV03Module : public CSlotModule, public v03::Settings {
 public:
  CV03Module() = default;

  WORD readMode = 0;  // 0 direct, else latched: which channel set the line reads and writes use

  DWORD hControlEnable = 0;   // CONTROL 0: output groups
  DWORD hControlInt = 0;      // CONTROL 1: interrupt connections
  DWORD hControlTrigger = 0;  // CONTROL 2: trigger mode
  DWORD hTrigger = 0;         // TRIGGER 0: the software trigger
  DWORD hDioDirect[v03::kLines] = {};
  DWORD hDioLatched[v03::kLines] = {};

  void DecodeEeprom() override;
  // The whole image rebuilt from the decoded fields.
  void EncodeEeprom() override;

  // The 84 channels, handles stored as the driver returns them.
  void OpenChannels();
  void WriteOutputEnable();
  void WriteInterruptControl();
  void WriteTriggerControl();
  // Line n (taken modulo 256; 0 to 39) through the set `readMode` chooses.
  void WriteDioBit(int n, BYTE value);
  BYTE ReadDioBit(int n);
  void TriggerSoftware();

  CConfigDialog* NewConfigDialog() override;
  // Opens the channels first; no dialog when the driver reported an error.
  CInOutDialog* NewInOutDialog() override;

 private:
  DWORD LineHandle(int n) const;
};
