/*
 * Keeps the boards, modules and channels of a configuration as three flat tables tied together by
 * ids: a module names its board, and a channel names either a board or a module as its parent.
 * Lookups scan linearly and return indexes that hold only until the next removal, so ids are what
 * callers keep. LoadTypeRegistry must run before the ChanAid1 calls have any effect, since these
 * go through function pointers stored in the registry entries. Each channel owns a heap buffer for
 * its parameter set, so deleting and emptying free it before the record goes.
 */
#include "chm_model.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace {

struct TypeName {
  DWORD id;
  LPCSTR text;
};

// Searched from the front by GetTypeName. The high bits keep boards apart from modules of the same
// small number: 6 is the V-06/A, 0xF0000006 the QVX-6.
const TypeName kTypeNames[] = {
    {3, "V-03"},          {6, "V-06/A"},        {7, "V-07/B"},        {8, "V-08"},
    {9, "V-09"},          {12, "V-12"},         {13, "V-13"},         {19, "V-19"},
    {20, "V-20/U"},       {24, "V-24"},         {28, "V-28"},         {29, "V-29"},
    {32, "V-32"},         {33, "V-33/P/G"},     {34, "V-34"},         {37, "V-37"},
    {38, "V-38"},         {39, "V-39"},         {41, "Extender"},     {43, "V-43"},
    {44, "V-44"},         {45, "V-45"},         {46, "V-46"},         {47, "V-47"},
    {48, "V-48"},         {49, "V-49"},         {51, "V-51"},         {0xFFF0, "PID"},
    {0xFFF1, "FFT"},      {0xF0000002, "QVX-2"}, {0xF0000006, "QVX-6"}, {0xF0000007, "QVX-7"},
    {0xF0000008, "QVX-8"},
};

const TypeName kDeviceTypes[] = {
    {0x101, "DIN"},      {0x102, "DOUT"},     {0x103, "DIO"},     {0x201, "AIN-SE"},  {0x202, "AIN-DIFF"},
    {0x203, "AOUT"},     {0x301, "TRIGGER"},  {0x401, "CONTROL"}, {0x402, "LED"},     {0x501, "TIMER"},
    {0x503, "WATCHDOG"}, {0x601, "COUNTER"},  {0x701, "CLOCK"},   {0x702, "CALENDAR"}, {0x801, "SCC"},
    {0x901, "SQRWAVE"},  {0xA01, "EEPROM"},   {0xB01, "HW-INT"},  {0xC01, "SSI"},     {0xD02, "BUS-OUT"},
    {0xD01, "BUS-IN"},   {0xF01, "ALARM"},
};

// Has to agree with the divisor 32767.0 in DrawnId; a rand with a larger maximum would draw ids
// beyond the range.
constexpr DWORD kDrawValues = 32768;  // rand gives 0 to 32767

// Spreads a rand value evenly over the range, both ends included: r = 0 gives base, r = 32767
// gives base + kChmIdSpan. Values between are truncated to whole ids.
DWORD DrawnId(DWORD base, int r) { return base + static_cast<DWORD>(r / 32767.0 * kChmIdSpan); }

// Nothing reserves the id that comes back: it counts as taken only once a record carrying it has
// been added to the table.
template <class Table>
DWORD NewId(const Table& table, DWORD base) {
  std::vector<DWORD> ids;
  ids.reserve(static_cast<size_t>(table.GetSize()));
  for (INT_PTR i = 0; i < table.GetSize(); ++i) ids.push_back(table.ElementAt(i).id);
  return ChmNewId(ids.data(), ids.size(), base);
}

template <class Table>
int FindId(const Table& table, DWORD id) {
  for (INT_PTR i = 0; i < table.GetSize(); ++i)
    if (table.ElementAt(i).id == id) return static_cast<int>(i);
  return -1;
}

}  // namespace

// Drawn with rand until free. Fewer ids than drawable values leave a drawable id free,
// and rand's generator gives every value in turn, so the draw ends; when every drawable
// id is taken the lowest free id of the range is given instead.
DWORD ChmNewId(const DWORD* ids, size_t count, DWORD base) {
  // A set drops repeated ids, so the size test below counts distinct ones and each draw is checked
  // without scanning the list.
  std::unordered_set<DWORD> taken(ids, ids + count);
  bool full = taken.size() >= kDrawValues;
  // Runs only with at least 32768 distinct ids, and stops at the first drawable id that is free.
  // Ids that rand cannot reach may make up that count, so the size alone does not prove that every
  // draw would fail.
  for (int r = 0; r < static_cast<int>(kDrawValues) && full; ++r) full = taken.count(DrawnId(base, r)) != 0;
  if (!full) {
    for (;;) {
      const DWORD id = DrawnId(base, rand());
      if (!taken.count(id)) return id;
    }
  }
  for (DWORD id = base; id < base + kChmIdSpan; ++id)
    if (!taken.count(id)) return id;
  return base + kChmIdSpan;  // a table cannot hold 2^28 records
}

// A null text gives an empty field. strncpy fills the rest of the field with zeros but adds no
// terminator to a text that is too long, hence the explicit one at the end.
void ChmCopyText(char (&field)[kChmTextSize], LPCSTR text) {
  if (text == nullptr) text = "";
  std::strncpy(field, text, kChmTextSize - 1);
  field[kChmTextSize - 1] = '\0';
}

CChmModel::CChmModel() = default;

// Channels still open are not closed here, because EmptyTables does not call m_closeChannel.
CChmModel::~CChmModel() {
  EmptyTables();
  if (m_chanAid) FreeLibrary(m_chanAid);
}

void CChmModel::FillDeviceTypes() {
  for (const TypeName& t : kDeviceTypes) m_deviceTypes.Add(CHM_DEVICE_TYPE{t.id, t.text});
}

// A failed load returns before m_chanAid is touched, so a library loaded earlier stays in use. The
// new library is loaded before the old one is released; when both are the same, the reference
// count never drops to zero in between.
BOOL CChmModel::LoadTypeRegistry(LPCSTR libraryName) {
  HMODULE lib = LoadLibraryA(libraryName);
  if (lib == nullptr) return FALSE;
  if (m_chanAid) FreeLibrary(m_chanAid);
  m_chanAid = lib;
  // A function the library does not export is stored as null in the entries, and the callers test
  // for that before each use.
  auto configMdd = reinterpret_cast<ChmConfigMddFn>(GetProcAddress(lib, "ConfigMDD"));
  auto configChannel = reinterpret_cast<ChmConfigChannelFn>(GetProcAddress(lib, "ConfigChannel"));
  auto checkDevice = reinterpret_cast<ChmMddCheckDeviceFn>(GetProcAddress(lib, "MDDCheckDevice"));
  auto registerModule = reinterpret_cast<ChmRegisterModuleFn>(GetProcAddress(lib, "RegisterModule"));
  // A library without RegisterModule still counts as loaded: HasTypeRegistry is then TRUE although
  // no entry was added.
  if (registerModule == nullptr) return TRUE;
  const int count = registerModule(kChmRegisterCount, nullptr);
  for (int i = 0; i < count; ++i) {
    CHM_REGISTER_INFO info = {};
    // No index is passed, so the library itself keeps the position between calls. The record is
    // zeroed for each call, so a field the library leaves alone reads as 0 and not as the previous
    // type's value.
    registerModule(kChmRegisterNext, &info);
    CHM_MODULE_TYPE entry = {};
    entry.typeId = static_cast<DWORD>(info.typeId);
    entry.variant = info.variant;
    info.name[kChmTextSize - 1] = '\0';
    ChmCopyText(entry.name, info.name);
    entry.kind = info.kind;
    entry.carrierType = static_cast<DWORD>(info.carrierType);
    entry.fixedSlot = info.slot;
    entry.configMdd = configMdd;
    entry.configChannel = configChannel;
    entry.mddCheckDevice = checkDevice;
    m_moduleTypes.Add(entry);
  }
  return TRUE;
}

void CChmModel::EmptyTables() {
  // CArray destroys records without knowing that cps is owned, so the buffers must be freed while
  // the records can still be reached.
  for (INT_PTR i = 0; i < m_channels.GetSize(); ++i) std::free(m_channels[i].cps);
  m_channels.RemoveAll();
  m_modules.RemoveAll();
  m_boards.RemoveAll();
}

// ---------------------------------------------------------------- lookups

int CChmModel::FindBoard(DWORD id) const { return FindId(m_boards, id); }
int CChmModel::FindModule(DWORD id) const { return FindId(m_modules, id); }
int CChmModel::FindChannel(DWORD id) const { return FindId(m_channels, id); }

// With duplicate names the channel at the lowest index wins, so later ones can be reached only by
// id or index.
int CChmModel::FindChannelByName(LPCSTR name) const {
  if (name == nullptr) return -1;
  for (INT_PTR i = 0; i < m_channels.GetSize(); ++i)
    if (std::strcmp(m_channels.ElementAt(i).name, name) == 0) return static_cast<int>(i);
  return -1;
}

// The failure value is 0xFFFFFFFF as a DWORD. Its top four bits are 15, so GetIdKind does not take
// it for a board, module or channel.
DWORD CChmModel::GetChannelIdByName(LPCSTR name) const {
  const int i = FindChannelByName(name);
  return i < 0 ? static_cast<DWORD>(-1) : m_channels.ElementAt(i).id;
}

// The top four bits carry the kind: 0x20000005 >> 28 is 2, a module. Only the range is judged, not
// whether a record with that id exists; a zeroed id has no kind.
int CChmModel::GetIdKind(DWORD id) {
  switch (id >> 28) {
    case 1: return CHM_ID_BOARD;
    case 2: return CHM_ID_MODULE;
    case 3: return CHM_ID_CHANNEL;
    default: return -1;
  }
}

int CChmModel::GetParentVersion(DWORD id) const {
  if (GetIdKind(id) == CHM_ID_BOARD) {
    const int i = FindBoard(id);
    return i < 0 ? -1 : static_cast<int>(m_boards.ElementAt(i).version);
  }
  if (GetIdKind(id) == CHM_ID_MODULE) {
    const int i = FindModule(id);
    return i < 0 ? -1 : static_cast<int>(m_modules.ElementAt(i).version);
  }
  return -1;
}

DWORD CChmModel::GetChannelBoardId(DWORD channelId) const {
  const int c = FindChannel(channelId);
  return c < 0 ? static_cast<DWORD>(-1) : GetChannelBoardIdOf(m_channels.ElementAt(c));
}

// A board parent's id is returned as it stands, without a check that the board is in the table,
// whereas a missing module gives -1. The record itself need not be in the channel table.
DWORD CChmModel::GetChannelBoardIdOf(const CHM_CHANNEL_INFO& channel) const {
  const DWORD parent = channel.parentId;
  if (GetIdKind(parent) == CHM_ID_BOARD) return parent;
  if (GetIdKind(parent) == CHM_ID_MODULE) {
    const int m = FindModule(parent);
    return m < 0 ? static_cast<DWORD>(-1) : m_modules.ElementAt(m).boardId;
  }
  return static_cast<DWORD>(-1);
}

LPCSTR CChmModel::GetTypeName(DWORD typeId) {
  for (const TypeName& t : kTypeNames)
    if (t.id == typeId) return t.text;
  return "Unknown";
}

// The pointer refers to the string held in m_deviceTypes and is good only while that table is
// unchanged.
LPCSTR CChmModel::GetDeviceName(DWORD code) const {
  for (INT_PTR i = 0; i < m_deviceTypes.GetSize(); ++i)
    if (m_deviceTypes.ElementAt(i).code == code) return m_deviceTypes.ElementAt(i).name;
  return nullptr;
}

// An id that is not in the table gives 0, the same answer as a duplicate name. The comparison is
// byte-exact, so names differing only in case count as different.
int CChmModel::IsChannelNameUnique(DWORD channelId) const {
  const int c = FindChannel(channelId);
  if (c < 0) return 0;
  for (INT_PTR i = 0; i < m_channels.GetSize(); ++i)
    if (i != c && std::strcmp(m_channels.ElementAt(i).name, m_channels.ElementAt(c).name) == 0) return 0;
  return 1;
}

// On FALSE neither output is written, so callers set both beforehand.
BOOL CChmModel::GetParent(const CHM_CHANNEL_INFO& channel, DWORD* type, DWORD* task) const {
  if (GetIdKind(channel.parentId) == CHM_ID_BOARD) {
    const int i = FindBoard(channel.parentId);
    if (i < 0) return FALSE;
    *type = m_boards.ElementAt(i).type;
    *task = m_boards.ElementAt(i).mddTaskNumber;
    return TRUE;
  }
  if (GetIdKind(channel.parentId) == CHM_ID_MODULE) {
    const int i = FindModule(channel.parentId);
    if (i < 0) return FALSE;
    *type = m_modules.ElementAt(i).type;
    *task = m_modules.ElementAt(i).mddTaskNumber;
    return TRUE;
  }
  return FALSE;
}

// ---------------------------------------------------------------- ids

DWORD CChmModel::NewBoardId() const { return NewId(m_boards, kChmBoardIdBase); }
DWORD CChmModel::NewModuleId() const { return NewId(m_modules, kChmModuleIdBase); }
DWORD CChmModel::NewChannelId() const { return NewId(m_channels, kChmChannelIdBase); }

// ---------------------------------------------------------------- ChanAid1

int CChmModel::ConfigureChannel(BOOL silent, LPCSTR name) {
  const int c = FindChannelByName(name);
  return c < 0 ? 2 : ConfigureChannelAt(silent, c);
}

int CChmModel::ConfigureChannelAt(BOOL silent, INT_PTR c) {
  DWORD parentType = 0, task = 0;
  if (!GetParent(m_channels.ElementAt(c), &parentType, &task)) return 1;
  const CHM_MODULE_TYPE* entry = nullptr;
  // The first entry with the parent's type id is taken, whatever its variant; variants share the
  // same function pointers, as LoadTypeRegistry stores one set in all entries of a load.
  for (INT_PTR i = 0; i < m_moduleTypes.GetSize() && entry == nullptr; ++i)
    if (m_moduleTypes.ElementAt(i).typeId == parentType) entry = &m_moduleTypes.ElementAt(i);
  // A module type that ChanAid1 describes without offering it for new modules (the V-47,
  // which comes from files) is configured through the first entry, as its MDD settings
  // are, when ChanAid1 says its driver serves the channel's device.
  if (entry == nullptr && GetIdKind(m_channels.ElementAt(c).parentId) == CHM_ID_MODULE) {
    const int m = FindModule(m_channels.ElementAt(c).parentId);
    int supported = 0;
    if (m >= 0) {
      CHM_MDD_CONFIG mdd = MddConfigOf(m_modules.ElementAt(m));
      CallMDDCheckDevice(static_cast<int>(m_channels.ElementAt(c).type), &mdd, &supported);
    }
    // supported can be nonzero only if the check was really called, which needs a first entry, so
    // an empty registry never gets as far as ElementAt(0).
    if (supported) entry = &m_moduleTypes.ElementAt(0);
  }
  if (entry == nullptr || entry->configChannel == nullptr) return 1;

  // The reference and the pointers built from it lead straight into the table, so no channel may
  // be added or removed while ConfigChannel runs.
  CHM_CHANNEL_INFO& channel = m_channels.ElementAt(c);
  char parentTypeName[kChmTextSize];
  ChmCopyText(parentTypeName, GetTypeName(parentType));
  int result;
  for (;;) {
    // Built anew for each pass, so that a repeated sheet starts from the name, sizes and buffer
    // the previous pass left in the record.
    CHM_CHANNEL_CONFIG config = {};
    config.channel = &channel;
    config.description = channel.description;
    config.cpsText = channel.cpsText;
    config.parentTypeName = parentTypeName;
    config.cps = channel.cps;
    config.cpsSize = reinterpret_cast<int*>(&channel.cpsSize);
    config.status = reinterpret_cast<int*>(&channel.status);
    config.parentType = static_cast<int>(parentType);
    config.parentVersion = GetParentVersion(channel.parentId);
    config.deviceType = static_cast<int>(channel.type);
    result = entry->configChannel(silent, &config);
    channel.name[kChmTextSize - 1] = channel.description[kChmTextSize - 1] = channel.cpsText[kChmTextSize - 1] = '\0';
    // A buffer supplied by the library is adopted only when the record had none. The record then
    // owns it, and it is later released with std::free, so it has to come from that same heap.
    if (channel.cps == nullptr) channel.cps = config.cps;
    // Interactively the sheet comes back until the name is unique; a silent call cannot
    // change the name, so repeating it would never end.
    if (silent || IsChannelNameUnique(channel.id)) break;
  }
  return result;
}

// The first entry serves boards and modules of every type, because the type travels in config.
// With an empty registry or no ConfigMDD the call does nothing and config keeps its values.
void CChmModel::CallConfigMDD(int first, CHM_MDD_CONFIG* config) {
  if (m_moduleTypes.GetSize() == 0 || m_moduleTypes.ElementAt(0).configMdd == nullptr) return;
  m_moduleTypes.ElementAt(0).configMdd(first, config);
  config->mddName[kChmTextSize - 1] = '\0';
}

void CChmModel::CallMDDCheckDevice(int deviceType, CHM_MDD_CONFIG* config, int* supported) {
  if (m_moduleTypes.GetSize() == 0 || m_moduleTypes.ElementAt(0).mddCheckDevice == nullptr) return;
  m_moduleTypes.ElementAt(0).mddCheckDevice(deviceType, config, supported);
}

// The pointers lead into the record, so ChanAid1 changes the driver settings in place, and the
// result must not outlive the record or a change to its table. The values are positional and have
// to follow the field order of CHM_MDD_CONFIG. The number comes from the caller here, while the
// module form takes it from the record.
CHM_MDD_CONFIG CChmModel::MddConfigOf(CHM_BOARD_INFO& board, int number) {
  return CHM_MDD_CONFIG{static_cast<int>(board.type),
                        static_cast<int>(board.version),
                        number,
                        board.mddName,
                        reinterpret_cast<int*>(&board.mddProgNumber),
                        reinterpret_cast<int*>(&board.mddTaskNumber),
                        reinterpret_cast<int*>(&board.mddIrqNumber),
                        reinterpret_cast<int*>(&board.mddDataSize),
                        reinterpret_cast<int*>(&board.mddFlags)};
}

CHM_MDD_CONFIG CChmModel::MddConfigOf(CHM_MODULE_INFO& module) {
  return CHM_MDD_CONFIG{static_cast<int>(module.type),
                        static_cast<int>(module.version),
                        static_cast<int>(module.number),
                        module.mddName,
                        reinterpret_cast<int*>(&module.mddProgNumber),
                        reinterpret_cast<int*>(&module.mddTaskNumber),
                        reinterpret_cast<int*>(&module.mddIrqNumber),
                        reinterpret_cast<int*>(&module.mddDataSize),
                        reinterpret_cast<int*>(&module.mddFlags)};
}

// ---------------------------------------------------------------- records

void CChmModel::InitBoardRecord(CHM_BOARD_INFO* record) { std::memset(record, 0, sizeof *record); }
void CChmModel::InitModuleRecord(CHM_MODULE_INFO* record) { std::memset(record, 0, sizeof *record); }

void CChmModel::InitChannelRecord(CHM_CHANNEL_INFO* record) {
  std::memset(record, 0, sizeof *record);
  record->status = CHM_STATUS_NEW;
  record->cps = nullptr;
}

// The copy gets a zeroed buffer of its own in place of the source's cps pointer, so two records
// never free the same one. The source's parameter bytes are not carried over; the caller has to
// fill them in through the returned index.
INT_PTR CChmModel::AddChannel(const CHM_CHANNEL_INFO& channel, DWORD cpsSize) {
  const INT_PTR i = m_channels.Add(channel);
  CHM_CHANNEL_INFO& added = m_channels.ElementAt(i);
  added.cpsSize = cpsSize < kChmLargestCpsSize ? cpsSize : kChmLargestCpsSize;
  added.cps = std::calloc(1, kChmLargestCpsSize);
  return i;
}

// ---------------------------------------------------------------- deletion

void CChmModel::DeleteChannelAt(INT_PTR index) {
  CHM_CHANNEL_INFO& channel = m_channels.ElementAt(index);
  // Closing comes first, while the record and its parameter set are still whole for the callback.
  // The callback must leave the channel table alone, since the reference and index are used again
  // afterwards.
  if (channel.status == CHM_STATUS_OPEN && m_closeChannel) m_closeChannel(channel);
  std::free(channel.cps);
  channel.cps = nullptr;
  m_channels.RemoveAt(index);
}

void CChmModel::DeleteModuleAt(INT_PTR index) {
  const DWORD id = m_modules.ElementAt(index).id;
  // Runs from the end because RemoveAt shifts later records down: after index 3 is removed, the
  // old 4 sits at 3 and has already been checked. A forward loop would skip it.
  for (INT_PTR c = m_channels.GetSize() - 1; c >= 0; --c)
    if (m_channels.ElementAt(c).parentId == id) DeleteChannelAt(c);
  // The module is found again by its id, copied before the channels and their close callbacks were
  // dealt with.
  m_modules.RemoveAt(FindModule(id));
}

int CChmModel::DeleteChannel(DWORD id) {
  const int c = FindChannel(id);
  if (c >= 0) DeleteChannelAt(c);
  return 0;
}

int CChmModel::DeleteModule(DWORD id) {
  const int m = FindModule(id);
  if (m >= 0) DeleteModuleAt(m);
  return 0;
}

// Channels sitting directly on the board go first, then its modules, each taking its own channels
// along, and the board last. An unknown id changes nothing and still gives 0.
int CChmModel::DeleteBoard(DWORD id) {
  const int b = FindBoard(id);
  if (b < 0) return 0;
  for (INT_PTR c = m_channels.GetSize() - 1; c >= 0; --c)
    if (m_channels.ElementAt(c).parentId == id) DeleteChannelAt(c);
  for (INT_PTR m = m_modules.GetSize() - 1; m >= 0; --m)
    if (m_modules.ElementAt(m).boardId == id) DeleteModuleAt(m);
  m_boards.RemoveAt(FindBoard(id));
  return 0;
}

// Removes the modules numbered 5 and up on the extender's board, with their channels, and keeps
// the extender itself whatever its number. With modules 1, 4, 5 and 6 on the board and 4 the
// extender, 5 and 6 go. The id is not checked to be an extender's.
int CChmModel::DeleteExtensionSlots(DWORD extenderId) {
  const int e = FindModule(extenderId);
  if (e < 0) return 0;
  const DWORD board = m_modules.ElementAt(e).boardId;
  for (INT_PTR m = m_modules.GetSize() - 1; m >= 0; --m) {
    const CHM_MODULE_INFO& module = m_modules.ElementAt(m);
    if (module.boardId == board && module.number >= 5 && module.id != extenderId) DeleteModuleAt(m);
  }
  return 0;
}
