// The interpreter of installation (INS) files: checks the syntax of a file or a line
// and, when executing, hands each checked command to the boards.
#pragma once

#include <afx.h>
#include <afxcoll.h>

#include "ins_board_access.h"

// InstallFlags: what a run shows and whether it executes.
enum : DWORD {
  INS_SHOW_ERRORS = 0x01,     // error boxes: the file cannot be opened, or a line fails
  INS_SHOW_FINISHED = 0x02,   // "Installation finished!" after a run without error
  INS_EXECUTE = 0x04,         // execute the lines; without it the run checks syntax only
  INS_FLASHFILE_SILENT = 0x08,// accept ORBFLASHFILE lines without a warning
  INS_SHOW_WARNINGS = 0x10,   // warning boxes
};

// Result codes of a run or a line.
enum : WORD {
  INS_OK = 0,
  INS_WRONG_BOARD = 513,
  INS_FILE_NOT_OPENED = 519,
  INS_SYNTAX_ERROR = 0x1207,
};

// ExecuteLine's results.
enum {
  INS_LINE_DONE = 0,
  INS_LINE_ERROR = 1,
  INS_LINE_WARNING = 2,
};

// MxFUNC takes at most this many parameter bytes; MxINST file names at most
// kMaxInstFileName characters.
constexpr int kMaxFuncParams = 256;
constexpr int kMaxInstFileName = 199;

// 1 when text has at most maxLength characters, all from allowed (an empty text passes).
int CheckField(const CString& text, int maxLength, LPCTSTR allowed);

class CInsInterpreter {
 public:
  // flags: the InstallFlags of the run (only the low 16 bits are kept). board: the boards
  // that executing lines act on (not owned); null: the driver libraries.
  explicit CInsInterpreter(DWORD flags = 0, CInsBoardAccess* board = nullptr);
  ~CInsInterpreter();
  CInsInterpreter(const CInsInterpreter&) = delete;
  CInsInterpreter& operator=(const CInsInterpreter&) = delete;

  // Checks, and with execute runs, one line. Returns INS_LINE_DONE (also for comments,
  // empty and LINKTIME lines), INS_LINE_ERROR (error code set) or INS_LINE_WARNING.
  // help receives the command's syntax line, output its answer, error its error text.
  int ExecuteLine(const CString& line, BOOL execute, CString& help, CString& output, CString& error);

  // Runs a whole file as the flags say; returns the error code of the run (0 success),
  // INS_FILE_NOT_OPENED when the file cannot be opened.
  WORD RunFile(LPCTSTR path);

  // Text of an older-family driver result; sets the error code to code * 256 + class.
  CString LibraryErrorText(WORD result);
  // Text of the older-family error last reported by the driver; clears it and ErrorSeen
  // and sets the error code to code * 256 + class.
  CString LastErrorReport();
  // Text of an ORBW32 result (empty for 0); clears the driver's error and sets the error
  // code to the result.
  CString OrbErrorText(WORD code);

  WORD GetErrorCode() const { return m_errorCode; }
  void SetErrorCode(WORD code) { m_errorCode = code; }
  WORD GetFlags() const { return m_flags; }
  void SetFlags(DWORD flags) { m_flags = static_cast<WORD>(flags & 0xFFFF); }
  DWORD GetCpuConnection() const { return m_cpu; }

  // Set by the older-family error callback (InsErrorCallback, which MxDEVICE registers)
  // when the driver reports an error; a run clears it at its start.
  static int ErrorSeen;

 // The line being read; public so that the command readers' helpers can take it.
  struct Line;

 private:
  struct Command;
  static const Command kCommands[];

  int QvxDevice(Line& l);
  int QvxInstall(Line& l);
  int QvxPar(Line& l);
  int QvxProc(Line& l);
  int QvxFunc(Line& l);
  int QvxMacro(Line& l);

  int OrbReset(Line& l);
  int OrbConnectCpu(Line& l);
  int OrbLoadZox(Line& l);
  int OrbInstall(Line& l);
  int OrbProc(Line& l);
  int OrbFunc(Line& l);
  int OrbPar(Line& l);
  int OrbLoadMdd(Line& l);
  int OrbFlashFile(Line& l);
  int VigilConnectChannels(Line& l);

  int SyntaxError(Line& l);
  void ShowBox(const CString& text, UINT icon) const;

  DWORD m_cpu = 0;
  WORD m_errorCode = 0;
  WORD m_flags = 0;
  CInsBoardAccess* m_board = nullptr;
  CString m_text;         // the line at hand as the commands read it, its buffer reused line after line
  CStringArray m_fields;  // the fields of the line at hand, its strings reused line after line
};
