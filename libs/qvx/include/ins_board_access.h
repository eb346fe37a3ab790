// What an INS line asks of the boards once its syntax holds. The interpreter checks a
// line, turns it into one of these commands and, when executing, hands it to a board
// access; the board access makes the driver calls and reports the outcome.
#pragma once

#include <afx.h>

#include <vector>

// What an executed command reports: the output text (answers), the error text and the
// interpreter's error code (both set when the command fails).
struct InsOutcome {
  CString& output;
  CString& error;
  WORD& errorCode;
};

// MxDEVICE: start or reset an older-family board.
struct QvxDeviceCommand {
  char family;       // the keyword's digit: '8', '7', '6' or '2'
  WORD address;      // below 100 a board number, else a hardware address
  DWORD timeout;     // TIMEOUT= (read as hexadecimal), 10 without it
  BOOL reset;        // RESET given
  CString osName;    // operating system for the reset ("ROM" when none is named)
};

// MxINST: transfer and install a program.
struct QvxInstallCommand {
  CString fileName;
  WORD number;
  WORD task;
  WORD interrupt;
  DWORD dataSize;
  DWORD flags;  // an InstFlags word
};

// MxPAR: write parameter bytes from start on.
struct QvxParCommand {
  WORD task;
  WORD start;
  std::vector<BYTE> bytes;
};

// MxPROC: call a procedure of a task.
struct QvxProcCommand {
  WORD task;
  WORD proc;
};

// MxFUNC: call a function of a task with parameter bytes (at most kMaxFuncParams).
struct QvxFuncCommand {
  WORD task;
  WORD func;
  std::vector<BYTE> params;
};

// MxCMD: a board macro command.
struct QvxMacroCommand {
  BYTE code;
  BYTE format;
  WORD lengthWord;   // 0 when the format has none
  WORD answerWord;   // 0 when the format has none
  std::vector<BYTE> params;
  DWORD answerBytes; // size of the answer the format announces
};

// The Tarbus commands. Values are the hexadecimal fields of the line.
struct OrbResetCommand {
  WORD board;
};

struct OrbConnectCommand {
  WORD board;
  WORD slot;
  WORD layer;
};

struct OrbLoadZoxCommand {
  CString zox;
};

// Task types and flags of ORBINST's installation record.
enum : WORD {
  kOrbNiTask = 0,
  kOrbIiTask = 1,
  kOrbTiTask = 3,
};
enum : WORD {
  kOrbInstTaskTypeGiven = 0x0008,
  kOrbInstNoDataSize = 0x0600,
  kOrbInstAutoInit = 0x0800,
  kOrbInstActivate = 0x1000,
};

struct OrbInstallCommand {
  CString fileName;
  WORD number;
  WORD task;
  WORD taskType;
  WORD level;
  WORD irq;
  WORD flags;
  DWORD dataSize;
};

struct OrbProcCommand {
  WORD task;
  WORD proc;
};

// ORBFUNC and ORBPAR: TASK=, FUNC= or START=, and the bytes behind PARA=.
struct OrbFuncCommand {
  WORD task;
  WORD func;
  std::vector<BYTE> params;
};

struct OrbParCommand {
  WORD task;
  WORD start;
  std::vector<BYTE> params;
};

struct OrbLoadMddCommand {
  WORD slot;
  WORD layer;
  WORD progNo;
};

// The boards behind an executing interpreter. Each call returns ExecuteLine's result for
// the command (0 done, 1 failed with outcome's error text and code set). cpu is the
// interpreter's CPU connection (0 when none); OrbConnectCpu replaces it.
class CInsBoardAccess {
 public:
  virtual ~CInsBoardAccess() = default;

  virtual int QvxDevice(const QvxDeviceCommand& cmd, InsOutcome& out) = 0;
  virtual int QvxInstall(const QvxInstallCommand& cmd, InsOutcome& out) = 0;
  virtual int QvxPar(const QvxParCommand& cmd, InsOutcome& out) = 0;
  virtual int QvxProc(const QvxProcCommand& cmd, InsOutcome& out) = 0;
  virtual int QvxFunc(const QvxFuncCommand& cmd, InsOutcome& out) = 0;
  virtual int QvxMacro(const QvxMacroCommand& cmd, InsOutcome& out) = 0;

  virtual int OrbReset(const OrbResetCommand& cmd, InsOutcome& out) = 0;
  virtual int OrbConnectCpu(const OrbConnectCommand& cmd, DWORD& cpu, InsOutcome& out) = 0;
  virtual int OrbLoadZox(DWORD cpu, const OrbLoadZoxCommand& cmd, InsOutcome& out) = 0;
  virtual int OrbInstall(DWORD cpu, const OrbInstallCommand& cmd, InsOutcome& out) = 0;
  virtual int OrbProc(DWORD cpu, const OrbProcCommand& cmd, InsOutcome& out) = 0;
  virtual int OrbFunc(DWORD cpu, const OrbFuncCommand& cmd, InsOutcome& out) = 0;
  virtual int OrbPar(DWORD cpu, const OrbParCommand& cmd, InsOutcome& out) = 0;
  virtual int OrbLoadMdd(DWORD cpu, const OrbLoadMddCommand& cmd, InsOutcome& out) = 0;

  // Closes the CPU connection (the interpreter ends or replaces it) and sets it to 0.
  virtual void OrbExitCpu(DWORD& cpu) = 0;
};
