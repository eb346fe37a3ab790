// The interpreter's commands carried out through the driver libraries.
#include "ins_driver_access.h"

#include <vector>

#include "ins_interpreter.h"
#include "ins_tokens.h"
#include "krt1_calls.h"
#include "mdd_diagnosis_text.h"
#include "qvx_error_text.h"
#include "orbw32.h"
#include "qvxw32.h"
#include "win32/module.h"

namespace {

// ---- QVXW32 --------------------------------------------------------------------------------

constexpr char kQvx[] = "qvxw32.dll";
// Declares one constant per driver function: QVX_PROC(qv8_start) makes qv8_start_, typed by the
// header's declaration and given the names of the library and the function. A function added here
// must therefore be declared in the header under its exported name.
#define QVX_PROC(name) const w32::LazyProc<decltype(::name)> name##_(kQvx, #name)
QVX_PROC(qv2_start);
QVX_PROC(qv6_start);
QVX_PROC(qv7_start);
QVX_PROC(qv8_start);
QVX_PROC(qv2_reset);
QVX_PROC(qv6_reset);
QVX_PROC(qv7_reset);
QVX_PROC(qv8_reset);
QVX_PROC(qv8_get_config);
QVX_PROC(qv8_clear_error);
QVX_PROC(qv8_get_error_class_and_code);
QVX_PROC(qv8_get_message);
QVX_PROC(mdd8_get_diagnosis);
QVX_PROC(qv8_set_macro_interruptible);
QVX_PROC(qv8_transfer_and_install);
QVX_PROC(qv8_write_par_byte);
QVX_PROC(qv8_call_proc);
QVX_PROC(qv8_call_func);
QVX_PROC(qv8_send_macro);
#undef QVX_PROC

// ---- ORBW32 --------------------------------------------------------------------------------

constexpr char kOrb[] = "orbw32.dll";
#define ORB_PROC(name) const w32::LazyProc<decltype(::name)> name##_(kOrb, #name)
ORB_PROC(orb_get_error_message);
ORB_PROC(orb_clear_error);
ORB_PROC(orb_reset_board);
ORB_PROC(orb_connect_cpu);
ORB_PROC(orb_exit_cpu);
ORB_PROC(orb_load_zox);
ORB_PROC(orb_transfer_and_install);
ORB_PROC(orb_call_proc);
ORB_PROC(orb_get_max_blocksize);
ORB_PROC(orb_call_func);
ORB_PROC(orb_write_par_block);
ORB_PROC(orb_load_mdd);
#undef ORB_PROC

// ORBINST's record: the layout of 32-bit builds with the file name pointer widened, every
// other field in its order behind it.
static_assert(sizeof(OrbInstallRecord) == sizeof(char*) + 18, "ORBINST record");
// Offsets are counted from behind the pointer, so the same checks serve pointers of 4 and 8 bytes:
// program stands at 4 or at 8. With 8 the whole record is 26 bytes, not a multiple of the
// pointer's natural alignment, so the checks hold only while the structure is packed.
static_assert(offsetof(OrbInstallRecord, program) == sizeof(char*) + 0, "ORBINST record");
static_assert(offsetof(OrbInstallRecord, reserved) == sizeof(char*) + 2, "ORBINST record");
static_assert(offsetof(OrbInstallRecord, task) == sizeof(char*) + 4, "ORBINST record");
static_assert(offsetof(OrbInstallRecord, taskType) == sizeof(char*) + 6, "ORBINST record");
static_assert(offsetof(OrbInstallRecord, level) == sizeof(char*) + 8, "ORBINST record");
static_assert(offsetof(OrbInstallRecord, interrupt) == sizeof(char*) + 10, "ORBINST record");
static_assert(offsetof(OrbInstallRecord, flags) == sizeof(char*) + 12, "ORBINST record");
static_assert(offsetof(OrbInstallRecord, dataSize) == sizeof(char*) + 14, "ORBINST record");

// A driver library that cannot be loaded: no board of its family is reachable.
int Missing(const char* library, InsOutcome& out) {
  out.error.Format("The driver library %s could not be loaded", library);
  out.errorCode = INS_WRONG_BOARD;
  return INS_LINE_ERROR;
}

// One function stands for its whole library. The commands test this before their first driver call
// and end in Missing when it is false.
bool QvxLoaded() { return static_cast<bool>(qv8_clear_error_); }
bool OrbLoaded() { return static_cast<bool>(orb_clear_error_); }

// For calls that return their error. An error that only the driver's state tells goes through
// QvxReported, which also clears it.
int QvxFailed(WORD result, InsOutcome& out) {
  out.error = ins::LibraryErrorText(result, out.errorCode);
  return INS_LINE_ERROR;
}

// Whether the driver holds an error, seen through the callback or left pending by a call
// (without an error callback registered, only the pending error tells).
bool QvxErrorPending() {
  if (CInsInterpreter::ErrorSeen) return true;
  BYTE errClass = 0, code = 0;
  qv8_get_error_class_and_code_(&errClass, &code);
  return errClass != 0 || code != 0;
}

// Starts a command whose errors are seen only through the driver's error state: an error
// left from an earlier line is not this command's.
void QvxForgetOldError() {
  qv8_clear_error_();
  CInsInterpreter::ErrorSeen = 0;
}

int QvxReported(InsOutcome& out) {
  out.error = CInsDriverAccess::LastErrorReport(out.errorCode);
  return INS_LINE_ERROR;
}

CString AnswerText(const BYTE* bytes, size_t count, const char* format) {
  // The bytes 0A and FF give "Answer (hex): 0A FF " with a blank at the end. The format has to
  // take exactly one WORD.
  CString text = "Answer (hex): ";
  CString one;
  for (size_t i = 0; i < count; ++i) {
    one.Format(format, static_cast<WORD>(bytes[i]));
    text += one;
  }
  return text;
}

int OrbFailed(DWORD result, InsOutcome& out) {
  // The low word of an ORBW32 result is taken as the error code; zero there counts as success,
  // whatever the high word holds.
  out.error = CInsDriverAccess::OrbErrorText(LOWORD(result), out.errorCode);
  return INS_LINE_ERROR;
}

// The board's board number for an MxDEVICE address: below 100 the number itself, else the
// last configured board whose hardware identifier is that address.
bool BoardOf(WORD address, WORD& board) {
  if (address < 100) {
    board = address;
    return true;
  }
  bool found = false;
  for (WORD b = 0; b < 100; ++b) {
    BYTE record[80] = {};
    record[0] = sizeof record;
    if (qv8_get_config_(b, record, sizeof record) == 0) continue;
    auto u32 = [&](int at) {
      // Lowest byte first: 34 12 00 00 gives 1234 hex. The top byte is widened before the shift
      // because a value of 80 hex or more would run into an int's sign bit.
      return static_cast<DWORD>(record[at] | record[at + 1] << 8 | record[at + 2] << 16 |
                                static_cast<DWORD>(record[at + 3]) << 24);
    };
    if (u32(8) == 0 && u32(16) == address) {
      // The search goes on after a match, so with boards 4 and 7 both at address 300 the result is
      // 7. With no match, board keeps the caller's value.
      board = b;
      found = true;
    }
  }
  return found;
}

}  // namespace

// Only notes that an error came; the command that was running fetches the text later through
// LastErrorReport.
void CALLBACK InsErrorCallback() { CInsInterpreter::ErrorSeen = 1; }

CInsDriverAccess& CInsDriverAccess::Instance() {
  static CInsDriverAccess access;
  return access;
}

// Consumes the pending error: the driver's state and ErrorSeen are both cleared at the end, so a
// report can be made once per error.
CString CInsDriverAccess::LastErrorReport(WORD& errorCode) {
  BYTE errClass = 0, code = 0;
  qv8_get_error_class_and_code_(&errClass, &code);
  // The message and the diagnosis belong to the pending error: read them before clearing it.
  CString detail;
  if (errClass == 5) {
    WORD message = qv8_get_message_();
    detail.Format("Error Request from Zox\r\nLow Byte: %hu\r\nHigh Byte: %hu", static_cast<WORD>(LOBYTE(message)),
                  static_cast<WORD>(HIBYTE(message)));
  } else if (errClass == 11 && (code == 66 || code == 67)) {
    char text[kMddDiagnosisTextSize];
    mdd_diagnosis_text(text, mdd8_get_diagnosis_());
    detail = text;
  } else {
    char text[kQvxErrorTextSize];
    qvx_error_text(text, errClass, code);
    detail = text;
  }
  qv8_clear_error_();
  CInsInterpreter::ErrorSeen = 0;
  CString numbers;
  numbers.Format("Error Class: %hX hex\r\nError Code: %hX hex", static_cast<WORD>(errClass), static_cast<WORD>(code));
  // The code goes into the high byte and the class into the low one: class 5 with code 2 gives
  // 0205 hex, 517.
  errorCode = static_cast<WORD>(code * 256 + errClass);
  return detail + "\r\n" + numbers;
}

CString CInsDriverAccess::OrbErrorText(WORD code, WORD& errorCode) {
  // Code 0 is no error: errorCode stays as it was and nothing is cleared in the driver.
  if (code == 0) return CString();
  char text[1001] = {};
  // One less than the buffer, whose zeroed last byte then ends the text. A length of 0 after the
  // call means there is no text, shown as "---".
  WORD length = 1000;
  orb_get_error_message_(code, &length, text);
  CString result;
  result.Format("%s\r\nError code: %hXh", length == 0 ? "---" : text, code);
  orb_clear_error_();
  errorCode = code;
  return result;
}

// ---- The older family ----------------------------------------------------------------------

int CInsDriverAccess::QvxDevice(const QvxDeviceCommand& cmd, InsOutcome& out) {
  if (!QvxLoaded()) return Missing(kQvx, out);
  WORD board = 0;
  if (!BoardOf(cmd.address, board)) {
    out.error = "Wrong board number";
    out.errorCode = INS_WRONG_BOARD;
    return INS_LINE_ERROR;
  }
  qv8_clear_error_();
  const WORD timeout = static_cast<WORD>(cmd.timeout);
  WORD result = 0;
  if (!cmd.reset) {
    // Any family letter other than 8, 7 and 6 falls to the qv2 functions. Start and reset both
    // hand over InsErrorCallback, through which later commands learn of errors in ErrorSeen.
    const auto& start = cmd.family == '8' ? qv8_start_ : cmd.family == '7' ? qv7_start_
                        : cmd.family == '6' ? qv6_start_ : qv2_start_;
    result = start(board, 0, 1, 0, 0, &InsErrorCallback, timeout);
  } else {
    const auto& reset = cmd.family == '8' ? qv8_reset_ : cmd.family == '7' ? qv7_reset_
                        : cmd.family == '6' ? qv6_reset_ : qv2_reset_;
    result = reset(board, 0, 1, 0, 0, &InsErrorCallback, cmd.osName, timeout);
  }
  if (result != 0) return QvxFailed(result, out);
  qv8_set_macro_interruptible_(1);
  return INS_LINE_DONE;
}

int CInsDriverAccess::QvxInstall(const QvxInstallCommand& cmd, InsOutcome& out) {
  if (!QvxLoaded()) return Missing(kQvx, out);
  WORD result = qv8_transfer_and_install_(cmd.fileName, 0, cmd.task, cmd.number, cmd.interrupt,
                                         static_cast<WORD>(cmd.flags), cmd.dataSize);
  return result != 0 ? QvxFailed(result, out) : INS_LINE_DONE;
}

// Writes the bytes to consecutive places: start 10 with three bytes fills 10, 11 and 12. The error
// state is checked after each one, so the first failure ends the command with the bytes before it
// already written.
int CInsDriverAccess::QvxPar(const QvxParCommand& cmd, InsOutcome& out) {
  if (!QvxLoaded()) return Missing(kQvx, out);
  QvxForgetOldError();
  for (size_t i = 0; i < cmd.bytes.size(); ++i) {
    qv8_write_par_byte_(cmd.task, static_cast<WORD>(cmd.start + i), cmd.bytes[i]);
    if (QvxErrorPending()) return QvxReported(out);
  }
  return INS_LINE_DONE;
}

// The outcome is read only from the error state, so old errors have to be forgotten before the
// call; one left over would be reported as this command's.
int CInsDriverAccess::QvxProc(const QvxProcCommand& cmd, InsOutcome& out) {
  if (!QvxLoaded()) return Missing(kQvx, out);
  QvxForgetOldError();
  qv8_call_proc_(cmd.task, cmd.proc);
  return QvxErrorPending() ? QvxReported(out) : INS_LINE_DONE;
}

// Two layers can fail: the driver, seen in its error state, and the called function, seen in
// status. The driver is asked first, since status starts at 0 and would pass for success if a
// failed call left it unfilled.
int CInsDriverAccess::QvxFunc(const QvxFuncCommand& cmd, InsOutcome& out) {
  if (!QvxLoaded()) return Missing(kQvx, out);
  QvxForgetOldError();
  BYTE answer[256] = {};
  WORD answerLength = 0;
  BYTE status = 0;
  qv8_call_func_(cmd.task, cmd.func, static_cast<WORD>(cmd.params.size()), cmd.params.data(), sizeof answer,
                &answerLength, answer, &status);
  if (QvxErrorPending()) return QvxReported(out);
  switch (status) {
    case 0:
      // The reported length is cut to the buffer's 256 bytes before the answer is read.
      if (answerLength > 0) out.output = AnswerText(answer, std::min<size_t>(answerLength, sizeof answer), "%.2hX ");
      return INS_LINE_DONE;
    case 1:
      out.error = "Timeout in communication";
      break;
    case 24:
      out.error = "Illegal number of function call or task is not installed";
      break;
    default:
      out.error.Format("Number %hx hex", static_cast<WORD>(status));
  }
  out.errorCode = status;
  return INS_LINE_ERROR;
}

int CInsDriverAccess::QvxMacro(const QvxMacroCommand& cmd, InsOutcome& out) {
  if (!QvxLoaded()) return Missing(kQvx, out);
  QvxForgetOldError();
  // answerBytes sizes the buffer the driver writes into, so it has to cover the whole answer of
  // the macro.
  std::vector<BYTE> answer(cmd.answerBytes);
  WORD result = qv8_send_macro_(cmd.code, cmd.format, cmd.lengthWord, cmd.answerWord, cmd.params.data(),
                               answer.data());
  // The error state comes before the result, because its report gives class and code and clears
  // the error.
  if (QvxErrorPending()) return QvxReported(out);
  if (result != 0) return QvxFailed(result, out);
  if (!answer.empty()) out.output = AnswerText(answer.data(), answer.size(), "%.2hX ");
  return INS_LINE_DONE;
}

// ---- Tarbus --------------------------------------------------------------------------------

int CInsDriverAccess::OrbReset(const OrbResetCommand& cmd, InsOutcome& out) {
  if (!OrbLoaded()) return Missing(kOrb, out);
  DWORD result = orb_reset_board_(cmd.board, krt1::TarbusTimeout());
  return LOWORD(result) ? OrbFailed(result, out) : INS_LINE_DONE;
}

// On success cpu holds the handle that the other Orb commands take, and OrbExitCpu ends its use.
// The call wants room for osCode, but the bytes are not passed on.
int CInsDriverAccess::OrbConnectCpu(const OrbConnectCommand& cmd, DWORD& cpu, InsOutcome& out) {
  if (!OrbLoaded()) return Missing(kOrb, out);
  BYTE osCode[4] = {};
  DWORD result = orb_connect_cpu_(cmd.board, cmd.slot, cmd.layer, osCode, &cpu);
  return LOWORD(result) ? OrbFailed(result, out) : INS_LINE_DONE;
}

int CInsDriverAccess::OrbLoadZox(DWORD cpu, const OrbLoadZoxCommand& cmd, InsOutcome& out) {
  if (!OrbLoaded()) return Missing(kOrb, out);
  DWORD result = orb_load_zox_(cpu, cmd.zox);
  return LOWORD(result) ? OrbFailed(result, out) : INS_LINE_DONE;
}

// The record borrows cmd.fileName, so the name has to live through the call. The task number the
// driver returns is not passed on; the caller learns only of success or the error.
int CInsDriverAccess::OrbInstall(DWORD cpu, const OrbInstallCommand& cmd, InsOutcome& out) {
  if (!OrbLoaded()) return Missing(kOrb, out);
  OrbInstallRecord record{};
  record.file = cmd.fileName;
  record.program = cmd.number;
  record.reserved = 0;
  record.task = cmd.task;
  record.taskType = cmd.taskType;
  record.level = cmd.level;
  record.interrupt = cmd.irq;
  record.flags = cmd.flags;
  record.dataSize = cmd.dataSize;
  WORD task = 0;
  DWORD result = orb_transfer_and_install_(cpu, &record, &task);
  return LOWORD(result) ? OrbFailed(result, out) : INS_LINE_DONE;
}

int CInsDriverAccess::OrbProc(DWORD cpu, const OrbProcCommand& cmd, InsOutcome& out) {
  if (!OrbLoaded()) return Missing(kOrb, out);
  DWORD result = orb_call_proc_(cpu, cmd.task, cmd.proc);
  return LOWORD(result) ? OrbFailed(result, out) : INS_LINE_DONE;
}

namespace {

// The parameter count travels as a 16-bit value.
int TooManyParameters(InsOutcome& out) {
  out.error = "Too many parameter";
  out.errorCode = INS_SYNTAX_ERROR;
  return INS_LINE_ERROR;
}

}  // namespace

// Asks for the CPU's block limits first: one bounds the parameters, the other sizes the answer
// buffer. With a limit of 200, a command of 201 parameters ends as a syntax error without the
// function being called.
int CInsDriverAccess::OrbFunc(DWORD cpu, const OrbFuncCommand& cmd, InsOutcome& out) {
  if (!OrbLoaded()) return Missing(kOrb, out);
  WORD maxParams = 0, maxAnswer = 0;
  DWORD result = orb_get_max_blocksize_(cpu, &maxParams, &maxAnswer);
  if (LOWORD(result)) return OrbFailed(result, out);
  if (cmd.params.size() > maxParams || cmd.params.size() > 0xFFFF) return TooManyParameters(out);
  WORD count = static_cast<WORD>(cmd.params.size());
  WORD answerLength = maxAnswer;
  std::vector<BYTE> answer(maxAnswer);
  result = orb_call_func_(cpu, cmd.task, cmd.func, &count, cmd.params.data(), &answerLength, answer.data());
  if (LOWORD(result)) return OrbFailed(result, out);
  if (answerLength > 0) out.output = AnswerText(answer.data(), std::min<size_t>(answerLength, maxAnswer), "%02X ");
  return INS_LINE_DONE;
}

int CInsDriverAccess::OrbPar(DWORD cpu, const OrbParCommand& cmd, InsOutcome& out) {
  if (!OrbLoaded()) return Missing(kOrb, out);
  // Without this check 65536 parameters would turn into a count of 0. Unlike OrbFunc, this command
  // does not ask for the CPU's block limit.
  if (cmd.params.size() > 0xFFFF) return TooManyParameters(out);
  WORD count = static_cast<WORD>(cmd.params.size());
  DWORD result = orb_write_par_block_(cpu, cmd.task, cmd.start, &count, cmd.params.data());
  return LOWORD(result) ? OrbFailed(result, out) : INS_LINE_DONE;
}

int CInsDriverAccess::OrbLoadMdd(DWORD cpu, const OrbLoadMddCommand& cmd, InsOutcome& out) {
  if (!OrbLoaded()) return Missing(kOrb, out);
  BYTE output[64] = {};
  DWORD driver = 0;
  DWORD result = orb_load_mdd_(cpu, cmd.slot, cmd.layer, 0, cmd.progNo, output, &driver);
  return LOWORD(result) ? OrbFailed(result, out) : INS_LINE_DONE;
}

// The caller's handle becomes 0 even when the library is missing, so the old value cannot be used
// again by mistake. The result of the exit call is not looked at.
void CInsDriverAccess::OrbExitCpu(DWORD& cpu) {
  if (OrbLoaded()) orb_exit_cpu_(&cpu);
  cpu = 0;
}
