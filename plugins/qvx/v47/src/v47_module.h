// The counter modules' module object: the framework's CSlotModule with the settings of the
// three counters, the fourteen MDD channel handles and every operation the dialogs make on
// the module driver. No result is checked here beyond what a comment says; callers ask
// CheckErrors (KRT1's error handler) after each group of calls.
#pragma once

#include <cstdint>

#include "qvx_module/slot_module.h"
#include "v47_records.h"

class CV47Module : public CSlotModule {
 public:
  CV47Module() = default;

  // The framework's flag of the slot's input/output window: here, the test sheet's.
  WORD& sheetOpen = ioOpen;

  v47::CounterRecord counters[v47::kCounters];
  DWORD hCounter[v47::kCounters] = {};
  DWORD hCommand = 0;
  DWORD hRouting = 0;
  DWORD hDout[4] = {};
  DWORD hIrqLine = 0;
  DWORD hIntMask = 0;
  DWORD hLed[2] = {};
  DWORD hDin = 0;

  // 1 when a driver error was pending and KRT1's error handler has shown it under `title`.
  WORD CheckErrors();
  WORD EndAccess() override { return CheckErrors(); }

  void OpenCounterChannel(WORD k);
  void CloseCounterChannel(WORD k);
  void OpenCommandChannel();
  void OpenRoutingChannel();
  void OpenIrqLineChannel();
  void OpenIntMaskChannel();
  void OpenDinChannel();
  void OpenLedChannel(WORD k);
  // Only when DOUT-k is not open.
  void OpenDoutChannel(WORD k);

  void StartCounter(WORD k) { Command(k, v47::kStart); }
  void StopCounter(WORD k) { Command(k, v47::kStop); }
  void LoadCounter(WORD k) { Command(k, v47::kLoad); }
  void FreezeCounter(WORD k) { Command(k, v47::kFreeze); }
  void ResetCounter(WORD k);
  void ReadStatus(BYTE* status);
  int64_t ReadCounter(WORD k);
  void WriteCounter(WORD k, int64_t value);

  void WriteRouting(BYTE value);
  BYTE ReadRouting();
  void WriteIrqLine(BYTE value);
  BYTE ReadIrqLine();
  void WriteIntMask(DWORD value);
  DWORD ReadIntMask();
  WORD ReadDin();
  void WriteDout(WORD k, BYTE value);
  void WriteLed(WORD k, BYTE value);

  void CloseCounterChannels();
  void CloseDoutChannels();
  void CloseLedChannels();
  void CloseDinChannel();
  void CloseCommandChannel();
  void CloseRoutingChannel();
  void CloseIntMaskChannel();
  void CloseIrqLineChannel();
  void CloseAllChannels() override;
  // The driver reset releases every channel of the slot: all handles become 0.
  WORD ResetDriver() override;

  // The three register channels opened and their registers written with 0.
  void OpenRegisterChannels() override;

  void DecodeEeprom() override;
  // Words 0 and 1 rebuilt from the decoded fields; words 2 to 31 as they are.
  void EncodeEeprom() override;
  const char* EepromKey() const override;
  bool MainTexts(CString* model, CString* description, CString* ending) const override;
  // The test sheet instead of an input/output dialog.
  bool OpenOwnInOut(CWnd* mainDialog) override;

  CConfigDialog* NewConfigDialog() override;
  CInOutDialog* NewInOutDialog() override { return nullptr; }

 private:
  void Command(WORD k, BYTE command);
  // A register, command, DIN or LED channel (re)opened into `handle`.
  void Reopen(DWORD& handle, WORD device, WORD index, WORD last, WORD flags, WORD readMode, WORD writeMode);
  void Close(DWORD& handle);
};
