// The older family's board objects: one class per board family with one table of
// operations, so that A_QVX's exports and dialogs work on a board without knowing its type.
// QVXW32 calls act on the board the library last started, reset or selected; ORBW32 calls
// take the object's board number.
#pragma once

#include <afx.h>
#include <afxtempl.h>

#include "win32/types.h"

// A task as FillTaskTable found it.
struct TaskEntry {
  WORD program = 0;  // 0: none
  CString type;      // "NI", "II", "DI" or "TI"
};

// One row of the task dialog's detail list: label, a tab, value.
struct DetailRow {
  static constexpr int kInformation = 2;
  static constexpr int kParameter = 4;
  static constexpr int kData = 8;

  CString text;
  int kind = kInformation;
  int index = -1;  // byte index; -1 for a heading or information row
  DWORD value = 0;
};

class CBoard {
 public:
  static constexpr int kTasks = 1024;
  static constexpr int kEepromAreas = 100;
  static constexpr WORD kMddProgram = 0x4FF;

  CBoard();
  virtual ~CBoard();
  CBoard(const CBoard&) = delete;
  CBoard& operator=(const CBoard&) = delete;

  // ---- operations, in the order of the one table all board classes share ----
  // Starts the board (a Tarbus carrier: checks that it reacts); on failure asks whether to
  // reset it. 0 when it runs or the user declined the reset, 1 when the reset failed.
  virtual SHORT StartOrReset() = 0;
  // Installs the family's base module-driver library under the MDD task; 0 installed or
  // already there, 1 after an error box.
  virtual int InstallMdd() = 0;
  virtual void CpuInfo() = 0;
  virtual void FpgaInfo() = 0;
  // The memory figures; -1 where the operating system keeps none, else ShowBoardErrors.
  virtual int MemorySizes();
  virtual void ReadRamAt(DWORD first, DWORD last, BYTE* buffer);
  virtual void ReadRamNext();
  virtual CString ParameterText(WORD task);
  virtual CString DataText(WORD task);
  virtual void OpenLed() = 0;
  virtual void CloseLed() = 0;
  virtual void WriteLed(SHORT selector, BYTE value) = 0;
  virtual void OpenClock();
  virtual void CloseClock();
  virtual void ReadTime(int* hours, int* minutes, int* seconds);
  virtual void WriteTime(int hours, int minutes, int seconds);
  virtual void ReadDate(int* day, int* month, int* year, int* weekday);
  virtual void WriteDate(int day, int month, int year, int weekday);
  virtual void TimerRange();
  virtual void OpenTimer();
  virtual void CloseTimer();
  virtual void StartTimer(WORD timer, DWORD interval);
  virtual void StopTimer(WORD timer);
  virtual void OpenSerial(WORD channel);
  virtual void CloseSerial(WORD channel);
  virtual void WriteSerialByte(WORD channel, BYTE value);
  virtual BYTE ReadSerialByte(WORD channel);
  virtual int TransmitStatus(WORD channel);
  virtual int ReceiveStatus(WORD channel);
  // The interrupt-channel test's box; 0 passed, 1 failed.
  virtual SHORT SrqTest(DWORD value);
  virtual void DebuggerState();
  virtual void WriteDebuggerParams();
  virtual SHORT InstallDebuggerKernel();
  // Builds eepromInfo afresh.
  virtual void EepromInfoText() = 0;

  // ---- members the dialogs use ----
  // Shows a pending QVXW32 error in KRT1's error box; 1 when it did.
  int ShowBoardErrors();
  void FillTaskTable();
  void TaskSummaryRows(WORD task);
  void PdtRows(WORD task);
  void TdtRows(WORD task);
  void WriteParameterByte(WORD task, WORD offset, BYTE value);
  void WriteDataByte(WORD task, WORD offset, BYTE value);
  void ReadEepromArea(WORD area);
  void WriteEepromWord(WORD area, WORD word, WORD value);
  void StartDebugger();
  void StopDebugger();
  BYTE ReadMasterIrr();
  BYTE ReadSlaveIrr();
  BYTE ReadMasterImr();
  BYTE ReadSlaveImr();
  void SetInterruptEdge(BOOL negative);
  CString KernelErrorText(WORD code);

  // Whether the driver library of the board's family can be loaded; without it no
  // operation may run.
  bool DriverLoaded() const;

  // The "Error Handler - ..." caption for the board type.
  CString ErrorTitle() const;

  WORD boardType = 0;
  WORD boardNumber = 0;
  char errorTitle[80] = {};
  WORD mddTask = 0;
  CString mddFolder;  // ends with a path separator; any length
  CString cpuType, cpuRevision, cpuManufacturer, cpuCoprocessor, cpuClock;
  CString fpgaText;
  BYTE ramBuffer[160] = {};
  DWORD ramAddress = 0;
  DWORD lowestAddress = 0, highestAddress = 0, memorySize = 0, freeStart = 0, freeEnd = 0;
  WORD taskCount = 0;
  TaskEntry tasks[kTasks];
  CArray<DetailRow, const DetailRow&> details;
  DWORD ledChannels[2] = {};
  DWORD timeChannel = 0, dateChannel = 0;
  BYTE kernelErrorClass = 0, kernelErrorCode = 0;
  WORD timerClock = 0;
  DWORD timerMax[3] = {};
  bool timerMaxKnown = true;  // false when the board reports no timer clock
  DWORD timerChannels[3] = {};
  WORD eepromAreaCount = 0;
  WORD eepromWordsPerArea[kEepromAreas] = {};
  WORD eepromCopy[kEepromAreas] = {};
  DWORD serialChannels[3] = {};
  WORD serialSettings[4][3] = {};
  CString debuggerFolder;
  DWORD kernelFound = 0;
  CString kernelProgramName;
  WORD kernelTask = 0, kernelProgram = 0xFF00, kernelState = 0, kernelError = 0, stack = 0, kernelWord4 = 0,
       debuggerVersion = 0;
  DWORD interfaceFound = 0;
  CString interfaceProgramName;
  WORD interfaceTask = 0, interfaceProgram = 0xFF01, interfaceState = 0, interfaceError = 0, interfaceByte2 = 0,
       interfaceByte3 = 0, interfaceChannel = 0, quartzClock = 0;
  DWORD baudRate = 0;
  CString eepromInfo;

 protected:
  // "This module is not implemented." with the error-box title as caption.
  void NotImplemented();
  // Starts the board of this family; 0 when it runs.
  virtual WORD Start() = 0;
  // Resets the board of this family; 0 when it came up.
  virtual WORD Reset() = 0;
  // The common start-or-reset sequence over Start and Reset.
  SHORT StartOrResetWith();
  // The install name: the folder and the library's file name, whatever the folder's length.
  CString MddName(const char* library) const { return mddFolder + library; }
  // CpuInfo for the given manufacturer names (index 1 up) and with or without the clock.
  void ReadCpu(const char* const* makers, int makerCount, bool withClock);
  // Fills fpgaText for the version ports of ICs starting at the given ports.
  void ReadFpgaBits(const WORD* bases, int count);
  // Parameter set of an MDD channel: 16 or 18 bytes.
  DWORD OpenChannel(WORD device, WORD unit, int size, WORD settings = 0);
  static void CloseChannel(DWORD& handle);
  // The words of module 0 up to modules - 1, 32 words each.
  void ModuleEepromText(WORD modules);
  // The timer maxima computed from the timer clock.
  void ComputedTimerRange();
  CString DataTextWithLimit(WORD task, DWORD limit, bool blockRead);
  // Five service requests through the family's ports and the box; true when all came.
  bool SrqTestWrites(bool labBoard);
  void DebuggerStateBoth();
  SHORT InstallKernelAndInterface(WORD kernelInterrupt, WORD kernelFlags, bool withInterface);
};

// The lab board, type 2.
class CBoardQV2 : public CBoard {
 public:
  SHORT StartOrReset() override;
  int InstallMdd() override;
  void CpuInfo() override;
  void FpgaInfo() override;
  CString DataText(WORD task) override;
  void OpenLed() override;
  void CloseLed() override;
  void WriteLed(SHORT selector, BYTE value) override;
  void OpenClock() override;
  void CloseClock() override {}
  void ReadTime(int* hours, int* minutes, int* seconds) override;
  void WriteTime(int, int, int) override {}
  void ReadDate(int* day, int* month, int* year, int* weekday) override;
  void WriteDate(int, int, int, int) override {}
  void TimerRange() override;
  void OpenTimer() override;
  void CloseTimer() override;
  void OpenSerial(WORD channel) override;
  void CloseSerial(WORD) override {}
  void WriteSerialByte(WORD channel, BYTE value) override;
  BYTE ReadSerialByte(WORD channel) override;
  int TransmitStatus(WORD channel) override;
  int ReceiveStatus(WORD channel) override;
  SHORT SrqTest(DWORD value) override;
  void DebuggerState() override;
  void WriteDebuggerParams() override;
  SHORT InstallDebuggerKernel() override;
  void EepromInfoText() override;

  DWORD controlPort = 14, dataPort = 0, receivePort = 0, statusPort = 0;

 protected:
  WORD Start() override;
  WORD Reset() override;
};

// The serial-interface board, type 6.
class CBoardQV6 : public CBoard {
 public:
  SHORT StartOrReset() override;
  int InstallMdd() override;
  void CpuInfo() override;
  void FpgaInfo() override;
  void OpenLed() override;
  void CloseLed() override;
  void WriteLed(SHORT selector, BYTE value) override;
  void EepromInfoText() override;

 protected:
  WORD Start() override;
  WORD Reset() override;
};

// Boards of types 7 and 8: one object that follows the type field.
class CBoardQV8 : public CBoardQV6 {
 public:
  int InstallMdd() override;
  void FpgaInfo() override;
  void EepromInfoText() override;

 protected:
  WORD Start() override;
  WORD Reset() override;
};

// Tarbus carriers 16 and 1536, for the board information text only.
class CBoardTarbus : public CBoard {
 public:
  SHORT StartOrReset() override;
  int InstallMdd() override;
  void CpuInfo() override;
  void FpgaInfo() override;
  CString ParameterText(WORD) override { return CString(); }
  void OpenLed() override { NotImplemented(); }
  void CloseLed() override {}
  void WriteLed(SHORT, BYTE) override {}
  void OpenClock() override { NotImplemented(); }
  void CloseClock() override {}
  void ReadTime(int* hours, int* minutes, int* seconds) override;
  void WriteTime(int, int, int) override {}
  void ReadDate(int* day, int* month, int* year, int* weekday) override;
  void WriteDate(int, int, int, int) override {}
  void OpenTimer() override { NotImplemented(); }
  void CloseTimer() override { NotImplemented(); }
  void StartTimer(WORD, DWORD) override { NotImplemented(); }
  void StopTimer(WORD) override { NotImplemented(); }
  SHORT SrqTest(DWORD) override { return 0; }
  void EepromInfoText() override;

 protected:
  WORD Start() override { return 0; }
  WORD Reset() override { return 0; }
};

// The board object the exports chose last; null before the first.
extern CBoard* CurrentBoard;

// The object for a board type (2: QV2, 6: QV6, 7 and 8: QV8; 16 and 1536: Tarbus when
// tarbus is set), with the type written into it; null for another type.
CBoard* ChooseBoard(WORD type, bool tarbus = false);
