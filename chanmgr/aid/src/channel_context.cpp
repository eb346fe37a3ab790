/*
 * Reads and writes the parameters of one channel inside its raw parameter block and converts that
 * block to and from a line of text. A named getter or setter hands a descriptor query to Get or
 * Set, which asks where the parameter lies and then moves the bytes through GetCpsValue or
 * SetCpsValue. BuildCpsText and ParseCpsText reach the block through the same queries, so offsets
 * and sizes come from the descriptor alone. Setters change the block but not the text; the two
 * agree again once BuildCpsText has run.
 */
#include "channel_context.h"

#include <cstring>

#include "tokenize_line.h"

namespace {

// Ties a name in the text to the descriptor query that locates the parameter. One table thus
// serves writing and reading, and a parameter without a row is neither saved nor restored.
struct Parameter {
  const char* name;
  ChmQueryOperation query;
};

// The parameters in the order of the text form. A longer name comes before a shorter one
// it contains (READMODE and WRITEMODE before MODE, TIMEOUT before TIME), so that the first
// name a piece holds is its own.
const Parameter kTextOrder[] = {
    {"DEVICE", &CTypeDescriptor::QueryDevice},
    {"INDEXFIRST", &CTypeDescriptor::QueryIndexFirst},
    {"INDEXLAST", &CTypeDescriptor::QueryIndexLast},
    {"FLAGS", &CTypeDescriptor::QueryFlags},
    {"READMODE", &CTypeDescriptor::QueryReadMode},
    {"WRITEMODE", &CTypeDescriptor::QueryWriteMode},
    {"RANGE", &CTypeDescriptor::QueryRange},
    {"MODE", &CTypeDescriptor::QueryMode},
    {"TIMEOUT", &CTypeDescriptor::QueryTimeout},
    {"OVERSAMPLING", &CTypeDescriptor::QueryOversampling},
    {"COUNTERINPUT", &CTypeDescriptor::QueryCounterInput},
    {"COUNTEROUTPUT", &CTypeDescriptor::QueryCounterOutput},
    {"COMMANDINPUT", &CTypeDescriptor::QueryCommandInput},
    {"INTERRUPT", &CTypeDescriptor::QueryInterrupt},
    {"TIME", &CTypeDescriptor::QueryTime},
    {"MULTIPLE", &CTypeDescriptor::QueryMultiple},
    {"CANID", &CTypeDescriptor::QueryCanId},
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A hexadecimal number of at most 32 bits, with blanks around it; false for anything else.
bool ParseHex(const char* text, DWORD* value) {
  while (*text == ' ' || *text == '\t') ++text;
  unsigned long long v = 0;
  int digits = 0;
  for (int d; (d = HexDigit(*text)) >= 0; ++text, ++digits) {
    v = v * 16 + static_cast<unsigned>(d);
    // Testing after each digit keeps v below 2 to the 36th, so the 64-bit sum cannot wrap however
    // long the input is. 1ffffffff is refused at its ninth digit, while leading zeros do no harm.
    if (v > 0xFFFFFFFFull) return false;
  }
  while (*text == ' ' || *text == '\t') ++text;
  // An empty number and trailing characters both fail: 0x10 stops at the x and is refused. The
  // caller's value is written only after this test.
  if (digits == 0 || *text != '\0') return false;
  *value = static_cast<DWORD>(v);
  return true;
}

}  // namespace

// The block and the text stay where the record keeps them and are changed in place, so the record
// must outlive this object.
CChannelContext::CChannelContext(CHM_CHANNEL_CONFIG* record)
    : config(record),
      cps(record->cps),
      cpsText(record->cpsText),
      descriptor(CreateTypeDescriptor(record->parentType)) {}

CChannelContext::~CChannelContext() { delete descriptor; }

int CChannelContext::GetCpsValue(int offset, int size) {
  if ((size != 2 && size != 4) || offset < 0 || offset > static_cast<int>(kChmLargestCpsSize) - size) return 0;
  const BYTE* p = static_cast<const BYTE*>(cps) + offset;
  DWORD value = 0;
  // Bytes are stored low byte first and gathered from the highest down: 34 12 gives 0x1234.
  // Working bytewise needs no alignment at offset.
  for (int i = size - 1; i >= 0; --i) value = value << 8 | p[i];
  return static_cast<int>(value);
}

int CChannelContext::SetCpsValue(int offset, int size, int value) {
  if ((size != 2 && size != 4) || offset < 0 || offset > static_cast<int>(kChmLargestCpsSize) - size) return 0;
  BYTE* p = static_cast<BYTE*>(cps) + offset;
  // The mirror of GetCpsValue: 0x12345 with size 2 stores 45 23 and drops the rest. The shift is
  // done on an unsigned value, so negative input keeps its bit pattern.
  for (int i = 0; i < size; ++i) p[i] = static_cast<BYTE>(static_cast<DWORD>(value) >> (8 * i));
  return 0;
}

int CChannelContext::Get(ChmQueryOperation operation, int* value) {
  int offset = 0, size = 0;
  // A null list asks just for offset and size, so an empty query is enough. A nonzero answer means
  // the type lacks this parameter; *value then keeps what the caller preset.
  if (descriptor == nullptr || (descriptor->*operation)(nullptr, &offset, &size, CHM_PARAM_QUERY{}) != 0) return 0;
  *value = GetCpsValue(offset, size);
  return 1;
}

int CChannelContext::Set(ChmQueryOperation operation, int value) {
  int offset = 0, size = 0;
  if (descriptor == nullptr || (descriptor->*operation)(nullptr, &offset, &size, CHM_PARAM_QUERY{}) != 0) return 0;
  // The result of SetCpsValue is 0 in each case, so the 1 below says that the type has the
  // parameter, not that the value fitted its size.
  SetCpsValue(offset, size, value);
  return 1;
}

int CChannelContext::GetDevice(int* v) { return Get(&CTypeDescriptor::QueryDevice, v); }
int CChannelContext::GetIndexFirst(int* v) { return Get(&CTypeDescriptor::QueryIndexFirst, v); }
int CChannelContext::GetIndexLast(int* v) { return Get(&CTypeDescriptor::QueryIndexLast, v); }
int CChannelContext::GetFlags(int* v) { return Get(&CTypeDescriptor::QueryFlags, v); }
int CChannelContext::GetReadMode(int* v) { return Get(&CTypeDescriptor::QueryReadMode, v); }
int CChannelContext::GetWriteMode(int* v) { return Get(&CTypeDescriptor::QueryWriteMode, v); }
int CChannelContext::GetRange(int* v) { return Get(&CTypeDescriptor::QueryRange, v); }
int CChannelContext::GetMode(int* v) { return Get(&CTypeDescriptor::QueryMode, v); }
int CChannelContext::GetTimeout(int* v) { return Get(&CTypeDescriptor::QueryTimeout, v); }
int CChannelContext::GetOversampling(int* v) { return Get(&CTypeDescriptor::QueryOversampling, v); }
int CChannelContext::GetCounterOutput(int* v) { return Get(&CTypeDescriptor::QueryCounterOutput, v); }
int CChannelContext::GetCounterInput(int* v) { return Get(&CTypeDescriptor::QueryCounterInput, v); }
int CChannelContext::GetCommandInput(int* v) { return Get(&CTypeDescriptor::QueryCommandInput, v); }
int CChannelContext::GetInterrupt(int* v) { return Get(&CTypeDescriptor::QueryInterrupt, v); }
int CChannelContext::GetMultiple(int* v) { return Get(&CTypeDescriptor::QueryMultiple, v); }
int CChannelContext::GetCanId(int* v) { return Get(&CTypeDescriptor::QueryCanId, v); }
int CChannelContext::GetTime(int* v) { return Get(&CTypeDescriptor::QueryTime, v); }
// Setters pass the Query operation too, since it yields the place to write. The value is not
// compared with the choices the descriptor offers.
int CChannelContext::SetDevice(int v) { return Set(&CTypeDescriptor::QueryDevice, v); }
int CChannelContext::SetIndexFirst(int v) { return Set(&CTypeDescriptor::QueryIndexFirst, v); }
int CChannelContext::SetIndexLast(int v) { return Set(&CTypeDescriptor::QueryIndexLast, v); }
int CChannelContext::SetFlags(int v) { return Set(&CTypeDescriptor::QueryFlags, v); }
int CChannelContext::SetReadMode(int v) { return Set(&CTypeDescriptor::QueryReadMode, v); }
int CChannelContext::SetWriteMode(int v) { return Set(&CTypeDescriptor::QueryWriteMode, v); }
int CChannelContext::SetRange(int v) { return Set(&CTypeDescriptor::QueryRange, v); }
int CChannelContext::SetMode(int v) { return Set(&CTypeDescriptor::QueryMode, v); }
int CChannelContext::SetTimeout(int v) { return Set(&CTypeDescriptor::QueryTimeout, v); }
int CChannelContext::SetOversampling(int v) { return Set(&CTypeDescriptor::QueryOversampling, v); }
int CChannelContext::SetCounterOutput(int v) { return Set(&CTypeDescriptor::QueryCounterOutput, v); }
int CChannelContext::SetCounterInput(int v) { return Set(&CTypeDescriptor::QueryCounterInput, v); }
int CChannelContext::SetCommandInput(int v) { return Set(&CTypeDescriptor::QueryCommandInput, v); }
int CChannelContext::SetInterrupt(int v) { return Set(&CTypeDescriptor::QueryInterrupt, v); }
int CChannelContext::SetMultiple(int v) { return Set(&CTypeDescriptor::QueryMultiple, v); }
int CChannelContext::SetCanId(int v) { return Set(&CTypeDescriptor::QueryCanId, v); }
int CChannelContext::SetTime(int v) { return Set(&CTypeDescriptor::QueryTime, v); }

void CChannelContext::ApplyDeviceDefaults() {
  if (descriptor == nullptr) return;
  CHM_PARAM_QUERY query = {};
  query.parentVersion = config->parentVersion;
  query.device = config->deviceType;
  descriptor->SetDefaults(static_cast<CHM_CPS*>(cps), query);
}

// A 4-byte parameter (the V-49's CAN identifier, the QVX-8's time-out) is written whole,
// so that a 29-bit identifier survives a save and a reload.
void CChannelContext::BuildCpsText() {
  if (descriptor == nullptr) return;
  CString text, piece;
  for (const Parameter& p : kTextOrder) {
    int offset = 0, size = 0;
    if ((descriptor->*p.query)(nullptr, &offset, &size, CHM_PARAM_QUERY{}) != 0) continue;
    const DWORD value = static_cast<DWORD>(GetCpsValue(offset, size));
    // The separator goes before each piece but the first. An INDEXLAST of 15 at offset 4 becomes
    // (4,2)INDEXLAST:f.
    piece.Format("%s(%hx,%hx)%s:%lx", text.IsEmpty() ? "" : ";", static_cast<WORD>(offset),
                 static_cast<WORD>(size), p.name, value);
    text += piece;
  }
  const int length = text.GetLength() < kChmTextSize ? text.GetLength() : kChmTextSize - 1;
  std::memcpy(cpsText, static_cast<LPCSTR>(text), static_cast<size_t>(length));
  cpsText[length] = '\0';
}

void CChannelContext::ParseCpsText() {
  if (descriptor == nullptr) return;
  CStringArray pieces;
  TokenizeLine(CString(cpsText, static_cast<int>(strnlen(cpsText, kChmTextSize - 1))), ";", &pieces);
  for (INT_PTR i = 0; i < pieces.GetSize(); ++i) {
    const char* piece = pieces[i];
    const char* colon = std::strchr(piece, ':');
    if (colon == nullptr) continue;
    DWORD value = 0;
    if (!ParseHex(colon + 1, &value)) continue;
    for (const Parameter& p : kTextOrder) {
      // The colon keeps TIME from matching TIMEOUT:5, but MODE: is still found inside READMODE:1,
      // which is why the table order matters.
      const CString key = CString(p.name) + ":";
      if (std::strstr(piece, key) == nullptr) continue;
      Set(p.query, static_cast<int>(value));
      // Stops at the first name found, even if the type does not use it; going on would let
      // READMODE:1 also store 1 in MODE.
      break;
    }
  }
}
