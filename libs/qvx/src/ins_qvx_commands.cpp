// The older-family INS commands: positional fields after an M keyword whose digit names
// the board type.
#include <cstring>

#include "ins_line.h"
#include "ins_tokens.h"
#include "split_tokens.h"

using ins::kHexDigits;
using ins::ReadHex;

namespace {

bool StartsWith(const CString& s, const char* prefix) {
  return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

bool Hex(const CString& field, int maxLength) { return CheckField(field, maxLength, kHexDigits) != 0; }

WORD Word(const CString& field) { return static_cast<WORD>(ReadHex(field)); }
BYTE Byte(const CString& field) { return static_cast<BYTE>(ReadHex(field)); }

// The fields after the keyword. The readers take them from the array as it is (not const), whose
// strings come by reference, not as copies.
int FieldCount(CInsInterpreter::Line& l) { return SplitTokens(l.text, " \t", l.fields) - 1; }

}  // namespace

int CInsInterpreter::QvxDevice(Line& l) {
  const int n = FieldCount(l);
  CStringArray& f = l.fields;
  if (n < 1 || n > 4 || !Hex(f[1], 4)) return SyntaxError(l);
  int timeoutAt = 0, resetAt = 0;
  if (n == 2) {
    if (StartsWith(f[2], "TIMEOUT="))
      timeoutAt = 2;
    else if (StartsWith(f[2], "RESET"))
      resetAt = 2;
    else
      return SyntaxError(l);
  } else if (n == 3) {
    if (StartsWith(f[2], "TIMEOUT=") && StartsWith(f[3], "RESET")) {
      timeoutAt = 2;
      resetAt = 3;
    } else if (StartsWith(f[2], "RESET")) {
      resetAt = 2;
    } else {
      return SyntaxError(l);
    }
  } else if (n == 4) {
    if (!StartsWith(f[2], "TIMEOUT=") || !StartsWith(f[3], "RESET")) return SyntaxError(l);
    timeoutAt = 2;
    resetAt = 3;
  }
  QvxDeviceCommand cmd{l.text[1], Word(f[1]), 10, resetAt != 0, ""};
  if (timeoutAt != 0) {
    // The value is written in decimal digits but read as hexadecimal; the driver takes a
    // 16-bit time-out, so a larger value is a syntax error, not one cut to its low bits.
    CString value = f[timeoutAt].Mid(8);
    if (!CheckField(value, 100, ins::kDecimalDigits)) return SyntaxError(l);
    cmd.timeout = ReadHex(value);
    if (cmd.timeout > 0xFFFF) return SyntaxError(l);
  }
  if (resetAt != 0) cmd.osName = resetAt == n ? CString("ROM") : f[resetAt + 1];
  if (!l.execute) return INS_LINE_DONE;
  InsOutcome out = l.Outcome(m_errorCode);
  return m_board->QvxDevice(cmd, out);
}

int CInsInterpreter::QvxInstall(Line& l) {
  const int n = FieldCount(l);
  CStringArray& f = l.fields;
  if (n != 6 || f[1].GetLength() > kMaxInstFileName || !Hex(f[2], 4) || !Hex(f[3], 4) ||
      !Hex(f[4], 2) || !Hex(f[5], 6) || !Hex(f[6], 8))
    return SyntaxError(l);
  if (!l.execute) return INS_LINE_DONE;
  QvxInstallCommand cmd{f[1], Word(f[2]), Word(f[3]), Word(f[4]), ReadHex(f[5]), ReadHex(f[6])};
  InsOutcome out = l.Outcome(m_errorCode);
  return m_board->QvxInstall(cmd, out);
}

int CInsInterpreter::QvxPar(Line& l) {
  const int n = FieldCount(l);
  CStringArray& f = l.fields;
  if (n < 3 || !Hex(f[1], 4) || !Hex(f[2], 4)) return SyntaxError(l);
  for (int i = 3; i <= n; ++i)
    if (!Hex(f[i], 2)) return SyntaxError(l);
  if (!l.execute) return INS_LINE_DONE;
  QvxParCommand cmd{Word(f[1]), Word(f[2]), {}};
  for (int i = 3; i <= n; ++i) cmd.bytes.push_back(Byte(f[i]));
  InsOutcome out = l.Outcome(m_errorCode);
  return m_board->QvxPar(cmd, out);
}

int CInsInterpreter::QvxProc(Line& l) {
  const int n = FieldCount(l);
  CStringArray& f = l.fields;
  if (n != 2 || !Hex(f[1], 4) || !Hex(f[2], 4)) return SyntaxError(l);
  if (!l.execute) return INS_LINE_DONE;
  QvxProcCommand cmd{Word(f[1]), Word(f[2])};
  InsOutcome out = l.Outcome(m_errorCode);
  return m_board->QvxProc(cmd, out);
}

int CInsInterpreter::QvxFunc(Line& l) {
  const int n = FieldCount(l);
  CStringArray& f = l.fields;
  // The parameters have no character test; each gives its low byte.
  if (n < 2 || !Hex(f[1], 4) || !Hex(f[2], 4) || n - 2 > kMaxFuncParams) return SyntaxError(l);
  if (!l.execute) return INS_LINE_DONE;
  QvxFuncCommand cmd{Word(f[1]), Word(f[2]), {}};
  for (int i = 3; i <= n; ++i) cmd.params.push_back(Byte(f[i]));
  InsOutcome out = l.Outcome(m_errorCode);
  return m_board->QvxFunc(cmd, out);
}

// The format byte's low nibble L says which parameters follow, its high nibble H what the
// board answers; formats 13 and 15 carry a length word, answer kinds 13 and 15 an answer
// word, each as two byte fields, low byte first.
int CInsInterpreter::QvxMacro(Line& l) {
  const int n = FieldCount(l);
  CStringArray& f = l.fields;
  if (n < 2) return SyntaxError(l);
  for (int i = 1; i <= n; ++i)
    if (!Hex(f[i], 2)) return SyntaxError(l);
  const BYTE code = Byte(f[1]);
  const BYTE format = Byte(f[2]);
  const int H = format >> 4;
  const int L = format & 0x0F;
  if (H == 12 || H == 14) return SyntaxError(l);
  const bool noParams = L == 12 || L == 14;
  const bool hasLength = L == 13 || L == 15;
  const bool hasAnswer = (H == 13 || H == 15) && !noParams;
  int next = 3;
  WORD lengthWord = 0, answerWord = 0;
  if (hasLength) {
    if (n < next + 1) return SyntaxError(l);
    lengthWord = static_cast<WORD>(Byte(f[next]) | (Byte(f[next + 1]) << 8));
    next += 2;
  }
  if (hasAnswer) {
    if (n < next + 1) return SyntaxError(l);
    answerWord = static_cast<WORD>(Byte(f[next]) | (Byte(f[next + 1]) << 8));
    next += 2;
  }
  const int params = hasLength ? lengthWord : (L >= 1 && L <= 11 ? L : 0);
  if (n != next - 1 + params) return SyntaxError(l);
  DWORD answer = 0;
  if (H == 0)
    answer = L == 13 ? 4 : 0;
  else if (H == 1)
    answer = noParams ? 0 : (L == 13 ? 4 : 2);
  else if (H <= 11)
    answer = noParams ? 0 : static_cast<DWORD>(H);
  else if (hasAnswer)
    answer = answerWord + (L == 13 ? 6u : (H == 13 ? 4u : 1u));
  if (!l.execute) return INS_LINE_DONE;
  QvxMacroCommand cmd{code, format, lengthWord, answerWord, {}, answer};
  for (int i = next; i <= n; ++i) cmd.params.push_back(Byte(f[i]));
  InsOutcome out = l.Outcome(m_errorCode);
  return m_board->QvxMacro(cmd, out);
}
