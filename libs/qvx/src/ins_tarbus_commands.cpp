// The Tarbus INS commands: named fields KEY=value anywhere on the line. A key is found as
// the first occurrence of its text in the line; its value runs to the next blank.
#include <cstring>

#include "ins_line.h"
#include "ins_tokens.h"
#include "split_tokens.h"

using ins::kHexDigits;
using ins::ReadHex;

namespace {

// Where the value behind key starts, or -1 when the line lacks the key.
int KeyValue(const CString& text, const char* key) {
  int at = text.Find(key);
  return at < 0 ? -1 : at + static_cast<int>(std::strlen(key));
}

// Where the value that starts at `at` ends: at the next blank, else at the line's end.
int ValueEnd(const CString& text, int at) {
  int end = text.Find(' ', at);
  return end < 0 ? text.GetLength() : end;
}

bool Present(const CString& text, const char* key) { return text.Find(key) >= 0; }

// A numeric value, the text from `at` to `end`: at most maxLength hexadecimal characters,
// not empty. Read in place: the character at `end` (a blank or the line's end) ends the number.
bool Number(const CString& text, int at, int end, int maxLength, DWORD& number) {
  LPCTSTR p = text;
  if (end <= at || !ins::CheckChars(p + at, end - at, maxLength, kHexDigits)) return false;
  number = ReadHex(p + at);
  return true;
}

// A required numeric key.
bool Key(const CString& text, const char* key, int maxLength, WORD& number) {
  int at = KeyValue(text, key);
  DWORD value = 0;
  if (at < 0 || !Number(text, at, ValueEnd(text, at), maxLength, value)) return false;
  number = static_cast<WORD>(value);
  return true;
}

// An optional numeric key: absent leaves number as it is; present must be valid.
bool OptionalKey(const CString& text, const char* key, int maxLength, DWORD& number, bool& given) {
  int at = KeyValue(text, key);
  given = at >= 0;
  return !given || Number(text, at, ValueEnd(text, at), maxLength, number);
}

// Whether the value from `at` to `end` reads as `word` (as a C string: up to a NUL in it).
bool ValueIs(const CString& text, int at, int end, const char* word) {
  LPCTSTR p = static_cast<LPCTSTR>(text) + at;
  size_t n = strnlen(p, static_cast<size_t>(end - at)), w = std::strlen(word);
  return n == w && std::memcmp(p, word, n) == 0;
}

// A quoted name behind key: from the first double quote behind it to the next one, or
// (toLast) to the line's last double quote, or to the line end when there is no other.
bool Quoted(const CString& text, const char* key, bool toLast, CString& name) {
  int at = KeyValue(text, key);
  if (at < 0) return false;
  int open = text.Find('"', at);
  if (open < 0) return false;
  int close = toLast ? text.ReverseFind('"') : text.Find('"', open + 1);
  if (close <= open) {
    if (!toLast) return false;
    name = text.Mid(open + 1);
  } else {
    name = text.Mid(open + 1, close - open - 1);
  }
  return true;
}

// The bytes behind PARA=: split at blanks and tabs, each read as hexadecimal with its low
// byte kept. An empty value gives one byte 0.
bool ParaBytes(const CString& text, CStringArray& tokens, std::vector<BYTE>& bytes) {
  int at = KeyValue(text, "PARA=");
  if (at < 0) return false;
  int count = SplitTokens(static_cast<LPCTSTR>(text) + at, text.GetLength() - at, " \t", tokens);
  bytes.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<BYTE>(ReadHex(tokens[i])));
  return true;
}

}  // namespace

int CInsInterpreter::OrbReset(Line& l) {
  // BOARD= takes the whole rest of the line.
  int at = KeyValue(l.text, "BOARD=");
  DWORD board = 0;
  if (at < 0 || !Number(l.text, at, l.text.GetLength(), 4, board)) return SyntaxError(l);
  if (!l.execute) return INS_LINE_DONE;
  InsOutcome out = l.Outcome(m_errorCode);
  return m_board->OrbReset(OrbResetCommand{static_cast<WORD>(board)}, out);
}

int CInsInterpreter::OrbConnectCpu(Line& l) {
  OrbConnectCommand cmd{};
  if (!Key(l.text, "BOARD=", 4, cmd.board) || !Key(l.text, "SLOT=", 4, cmd.slot) ||
      !Key(l.text, "LAYER=", 4, cmd.layer))
    return SyntaxError(l);
  if (!l.execute) return INS_LINE_DONE;
  if (m_cpu != 0) m_board->OrbExitCpu(m_cpu);
  InsOutcome out = l.Outcome(m_errorCode);
  return m_board->OrbConnectCpu(cmd, m_cpu, out);
}

int CInsInterpreter::OrbLoadZox(Line& l) {
  OrbLoadZoxCommand cmd;
  if (!Quoted(l.text, "ZOX=", true, cmd.zox)) return SyntaxError(l);
  if (!l.execute) return INS_LINE_DONE;
  InsOutcome out = l.Outcome(m_errorCode);
  return m_board->OrbLoadZox(m_cpu, cmd, out);
}

int CInsInterpreter::OrbInstall(Line& l) {
  const CString& t = l.text;
  OrbInstallCommand cmd{};
  if (!Quoted(t, "FILE=", false, cmd.fileName) || !Key(t, "NO=", 4, cmd.number)) return SyntaxError(l);
  DWORD task = 0, level = 0, irq = 0, dataSize = 0;
  bool given = false, irqGiven = false, dataSizeGiven = false;
  if (!OptionalKey(t, "TASK=", 4, task, given) || !OptionalKey(t, "LEVEL=", 4, level, given) ||
      !OptionalKey(t, "IRQ=", 4, irq, irqGiven) || !OptionalKey(t, "DATASIZE=", 8, dataSize, dataSizeGiven))
    return SyntaxError(l);
  cmd.task = static_cast<WORD>(task);
  cmd.level = static_cast<WORD>(level);
  cmd.irq = static_cast<WORD>(irq);
  cmd.dataSize = dataSize;
  cmd.taskType = kOrbNiTask;
  int typeAt = KeyValue(t, "TASKTYPE=");
  if (typeAt >= 0) {
    const int typeEnd = ValueEnd(t, typeAt);
    if (ValueIs(t, typeAt, typeEnd, "ORB_NI_TASK"))
      cmd.taskType = kOrbNiTask;
    else if (ValueIs(t, typeAt, typeEnd, "ORB_II_TASK"))
      cmd.taskType = kOrbIiTask;
    else if (ValueIs(t, typeAt, typeEnd, "ORB_TI_TASK"))
      cmd.taskType = kOrbTiTask;
    else
      return SyntaxError(l);
    cmd.flags |= kOrbInstTaskTypeGiven;
  }
  // An interrupt task needs its interrupt; no other task type takes one.
  if (irqGiven != (cmd.taskType == kOrbIiTask)) return SyntaxError(l);
  if (!dataSizeGiven) cmd.flags |= kOrbInstNoDataSize;
  if (Present(t, "AUTOINIT")) cmd.flags |= kOrbInstAutoInit;
  if (Present(t, "ACTIVATE")) cmd.flags |= kOrbInstActivate;
  if (!l.execute) return INS_LINE_DONE;
  InsOutcome out = l.Outcome(m_errorCode);
  return m_board->OrbInstall(m_cpu, cmd, out);
}

int CInsInterpreter::OrbProc(Line& l) {
  OrbProcCommand cmd{};
  if (!Key(l.text, "TASK=", 4, cmd.task) || !Key(l.text, "PROC=", 4, cmd.proc)) return SyntaxError(l);
  if (!l.execute) return INS_LINE_DONE;
  InsOutcome out = l.Outcome(m_errorCode);
  return m_board->OrbProc(m_cpu, cmd, out);
}

int CInsInterpreter::OrbFunc(Line& l) {
  OrbFuncCommand cmd{};
  if (!Key(l.text, "TASK=", 4, cmd.task) || !Key(l.text, "FUNC=", 4, cmd.func) ||
      !ParaBytes(l.text, l.fields, cmd.params))
    return SyntaxError(l);
  if (!l.execute) return INS_LINE_DONE;
  InsOutcome out = l.Outcome(m_errorCode);
  return m_board->OrbFunc(m_cpu, cmd, out);
}

int CInsInterpreter::OrbPar(Line& l) {
  OrbParCommand cmd{};
  if (!Key(l.text, "TASK=", 4, cmd.task) || !Key(l.text, "START=", 4, cmd.start) ||
      !ParaBytes(l.text, l.fields, cmd.params))
    return SyntaxError(l);
  if (!l.execute) return INS_LINE_DONE;
  InsOutcome out = l.Outcome(m_errorCode);
  return m_board->OrbPar(m_cpu, cmd, out);
}

int CInsInterpreter::OrbLoadMdd(Line& l) {
  OrbLoadMddCommand cmd{};
  if (!Key(l.text, "SLOT=", 4, cmd.slot) || !Key(l.text, "LAYER=", 4, cmd.layer) ||
      !Key(l.text, "PROGNO=", 4, cmd.progNo))
    return SyntaxError(l);
  if (!l.execute) return INS_LINE_DONE;
  InsOutcome out = l.Outcome(m_errorCode);
  return m_board->OrbLoadMdd(m_cpu, cmd, out);
}

// Flash files are written by the flash installer, not by a run; the file must exist.
int CInsInterpreter::OrbFlashFile(Line& l) {
  CString name;
  if (!Quoted(l.text, "FILE=", true, name)) return SyntaxError(l);
  CFile file;
  if (!file.Open(name, CFile::modeRead | CFile::shareDenyNone)) return SyntaxError(l);
  file.Close();
  if (m_flags & INS_FLASHFILE_SILENT) return INS_LINE_DONE;
  l.error = "This command will not be executed by KRT32 INS-Editor!";
  return INS_LINE_WARNING;
}

int CInsInterpreter::VigilConnectChannels(Line& l) {
  if (!Present(l.text, "NAME=") || !Present(l.text, "COUNT=") || !Present(l.text, "INDEX="))
    return SyntaxError(l);
  l.error = "This command will not be executed by KRT32!";
  return INS_LINE_WARNING;
}
