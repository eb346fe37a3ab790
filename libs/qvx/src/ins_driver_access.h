// The boards behind an executing interpreter when its caller names none: the two driver
// libraries, QVXW32 for the older family and ORBW32 for Tarbus carriers, each bound by
// name at first use so that A_QVX loads without them.
#pragma once

#include "ins_board_access.h"

class CInsDriverAccess : public CInsBoardAccess {
 public:
  // The process's one driver access.
  static CInsDriverAccess& Instance();

  int QvxDevice(const QvxDeviceCommand& cmd, InsOutcome& out) override;
  int QvxInstall(const QvxInstallCommand& cmd, InsOutcome& out) override;
  int QvxPar(const QvxParCommand& cmd, InsOutcome& out) override;
  int QvxProc(const QvxProcCommand& cmd, InsOutcome& out) override;
  int QvxFunc(const QvxFuncCommand& cmd, InsOutcome& out) override;
  int QvxMacro(const QvxMacroCommand& cmd, InsOutcome& out) override;

  int OrbReset(const OrbResetCommand& cmd, InsOutcome& out) override;
  int OrbConnectCpu(const OrbConnectCommand& cmd, DWORD& cpu, InsOutcome& out) override;
  int OrbLoadZox(DWORD cpu, const OrbLoadZoxCommand& cmd, InsOutcome& out) override;
  int OrbInstall(DWORD cpu, const OrbInstallCommand& cmd, InsOutcome& out) override;
  int OrbProc(DWORD cpu, const OrbProcCommand& cmd, InsOutcome& out) override;
  int OrbFunc(DWORD cpu, const OrbFuncCommand& cmd, InsOutcome& out) override;
  int OrbPar(DWORD cpu, const OrbParCommand& cmd, InsOutcome& out) override;
  int OrbLoadMdd(DWORD cpu, const OrbLoadMddCommand& cmd, InsOutcome& out) override;
  void OrbExitCpu(DWORD& cpu) override;

  // The text of the older-family error last seen through the error callback (or pending
  // in the driver); clears it and ErrorSeen; the error code becomes code * 256 + class.
  static CString LastErrorReport(WORD& errorCode);
  // The text of an ORBW32 result (empty for 0); clears the driver's error; the error code
  // becomes the result.
  static CString OrbErrorText(WORD code, WORD& errorCode);
};

// The error callback that MxDEVICE gives QVXW32: notes that the driver reported an error.
void CALLBACK InsErrorCallback();
