// The interface's board-side programs: the standard set, the program subkeys and the INS file.
#include "tasklist_logic.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "win32/format.h"

namespace portcfg {

namespace {

// The board's interrupt library's interrupt by slot 0 to 10; the modules' five repeat.
constexpr uint32_t kInterrupts[] = {0x90, 0x7E, 0x7D, 0x7C, 0x7B, 0x7F, 0x7E, 0x7D, 0x7C, 0x7B, 0x7F};

// Slots past the table continue its repeating five: slot 11 gives index 1 + 10 % 5 = 1, so 0x7E,
// the same as slot 6. Slot 0 is answered by the table, so slot - 1 cannot wrap below zero here.
uint32_t SlotInterrupt(uint32_t slot) {
  if (slot < sizeof kInterrupts / sizeof kInterrupts[0]) return kInterrupts[slot];
  return kInterrupts[1 + (slot - 1) % 5];
}

// Low byte first, with anything above 16 bits dropped: 0x0737 becomes 37 07.
std::vector<uint8_t> Le16(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }

struct Block {
  uint32_t start;
  std::vector<uint8_t> data;
};

// The member order is the order of the initializers in Programs(), so a field added in the middle
// shifts every row there. subkey can be a plain pointer because it is given string literals; name
// owns its text because the library names are built at run time.
struct Program {
  const char* subkey;
  std::string name;
  uint32_t progNr, taskNr, flags, intNr, setParIfLoaded, shareTask;
  std::vector<Block> blocks;
};

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The interface library's five parameter blocks: its board's interrupt library and
// position, the clock, then the channel settings.
std::vector<Block> InterfaceBlocks(const PortInterface& ifc, const TaskList& t) {
  // The last three blocks adjoin: 0x18 + 10 bytes = 0x22 and 0x22 + 18 bytes = 0x34, so
  // lengthening one would run into the next. The first block names the interrupt library by
  // program number (00 05 is 0x500, low byte first) and by task, which must therefore be the task
  // that library is installed with.
  return {
      {0x0004, Concat(Concat({0x00, 0x05}, Le16(t.p0500Task)),
                      {uint8_t(ifc.slot), uint8_t(ifc.interfaceIndex), uint8_t(ifc.physicalKind), uint8_t(ifc.sccType)})},
      {0x0010, Concat({0x01, 0x01, 0x01, 0x01}, Le16(ifc.clockWord))},
      {0x0018, {0x80, 0x25, 0x00, 0x00, 0x08, 0x01, 0x00, 0x00, 0x00, 0x00}},
      {0x0022, {0x80, 0x25, 0x00, 0x00, 0x08, 0x00, 0x00, 0x80, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00}},
      {0x0034, {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
  };
}

// The first block hands SERLOOP the interface library's task, as the interface library is handed
// the interrupt library's.
std::vector<Block> SerLoopBlocks(const TaskList& t) { return {{0x0002, Le16(t.p0520Task)}, {0x0012, {0x31, 0x00}}}; }

// The five programs in the order their subkeys are written.
std::vector<Program> Programs(const PortInterface& ifc, const TaskList& t) {
  // A library's task appears both as its own taskNr and inside the block of the program that uses
  // it; taking both from `t` keeps them in step.
  return {
      {"QvxProg0", "SERLOOP.EXE", kSerLoopProgram, ifc.commTask, 0x908, 0, 1, 0, SerLoopBlocks(t)},
      {"QvxProg1", t.p0500File, kInterruptLibrary, t.p0500Task, 0x809, t.interruptNumber, 0, 1, {}},
      {"QvxProg2", t.p0520File, kInterfaceLibrary, t.p0520Task, 0x808, 0, 0, 0, InterfaceBlocks(ifc, t)},
      {"QvxProg4", "SVCREQ.EXE", kSvcReqProgram, 0x30, 0x900, 0, 0, 1, {}},
      {"QvxProg3", "TICKGEN.EXE", kTickGenProgram, 0x31, 0x903, 0x93, 0, 1, {}},
  };
}

// Each byte brings its own leading space, so the result can be appended straight to a PAR line:
// {0x31, 0x00} gives " 31 00".
std::string Bytes(const std::vector<uint8_t>& data) {
  std::string out;
  for (uint8_t b : data) out += w32::Format(" %02X", unsigned(b));
  return out;
}

}  // namespace

// Slot 2, index 1 gives tasks 0x302 and 0x310 + 16 + 1 = 0x321 and interrupt 0x7D. The interface
// library's tasks are distinct while the index stays below 8, and clear of the interrupt library's
// while the slot stays below 16.
TaskList DefaultTaskList(const PortInterface& ifc) {
  TaskList t;
  t.p0500Task = 0x300 + ifc.slot;
  t.p0520Task = 0x310 + ifc.slot * 8 + ifc.interfaceIndex;
  t.interruptNumber = SlotInterrupt(ifc.slot);
  t.p0500File = w32::Format("QV%dP0500.LIB", int(ifc.boardType));
  t.p0520File = w32::Format("QV%dP0520.LIB", int(ifc.boardType));
  return t;
}

// Starting from the standard set means a subkey that cannot be read, or that holds another
// program, leaves the standard values. The file names come from the board type alone.
TaskList ReadTaskList(const PortInterface& ifc) {
  TaskList t = DefaultTaskList(ifc);
  ProgramRecord* record = nullptr;
  if (ReadProgramKey(ifc, "QvxProg1", &record) && record->progNr == kInterruptLibrary) {
    t.interruptNumber = record->intNr;
    t.p0500Task = record->taskNr;
  }
  std::free(record);
  // Keeps the freed pointer from reaching the second free should the next read leave it unset;
  // freeing null does nothing.
  record = nullptr;
  if (ReadProgramKey(ifc, "QvxProg2", &record) && record->progNr == kInterfaceLibrary) t.p0520Task = record->taskNr;
  std::free(record);
  return t;
}

std::vector<std::string> ProgramFiles(const TaskList& tasks) {
  return {"SERLOOP.EXE", "SVCREQ.EXE", "TICKGEN.EXE", tasks.p0520File, tasks.p0500File};
}

// The first pass finds the largest block count and byte total, each on its own. The interface
// library sets both: 5 blocks and 8 + 6 + 10 + 18 + 8 = 50 bytes.
bool WriteProgramKeys(const PortInterface& ifc, const TaskList& tasks) {
  const std::vector<Program> programs = Programs(ifc, tasks);
  // One record, large enough for the largest program, its fields changed between writes.
  uint32_t blocks = 0, bytes = 0;
  for (const Program& p : programs) {
    uint32_t n = 0;
    for (const Block& b : p.blocks) n += uint32_t(b.data.size());
    blocks = std::max(blocks, uint32_t(p.blocks.size()));
    bytes = std::max(bytes, n);
  }
  ProgramRecord* record = AllocProgramRecord(blocks, bytes);
  if (!record) return false;
  bool ok = true;
  for (const Program& p : programs) {
    // Clearing first removes the tail of a longer previous name, and copying one byte less than
    // the field keeps the final zero.
    std::memset(record->progName, 0, sizeof record->progName);
    std::strncpy(record->progName, p.name.c_str(), sizeof record->progName - 1);
    record->progNr = p.progNr;
    record->taskNr = p.taskNr;
    record->dataSize = 0;
    record->flags = p.flags;
    record->intNr = p.intNr;
    record->setParIfLoaded = p.setParIfLoaded;
    record->shareTask = p.shareTask;
    record->blockCount = uint32_t(p.blocks.size());
    uint8_t* data = ProgramRecordData(*record);
    for (size_t i = 0; i < p.blocks.size(); ++i) {
      ProgramBlock& b = record->Blocks()[i];
      b.start = p.blocks[i].start;
      b.length = uint32_t(p.blocks[i].data.size());
      b.data = data;
      // The blocks' bytes lie back to back in the record; the interface library's begin at 0, 8,
      // 14, 24 and 42.
      std::memcpy(data, p.blocks[i].data.data(), b.length);
      data += b.length;
    }
    // The write stands before `&& ok` so that it still runs after an earlier failure; the other
    // way round, the remaining subkeys would be skipped.
    ok = WriteProgramKey(ifc, p.subkey, *record) && ok;
  }
  std::free(record);
  return ok;
}

// The parameter lines use the same block functions as the subkeys, but the INST lines spell out
// their own numbers. The three EXE lines carry the subkey flags plus 0x80 (0x908 becomes 988), so
// a changed flag or fixed task has to be edited in both places.
std::vector<std::string> InsFileLines(const PortInterface& ifc, const TaskList& t, bool reset) {
  const int type = int(ifc.boardType);
  const unsigned lib = t.p0520Task, comm = ifc.commTask;
  std::vector<std::string> lines;
  lines.push_back(w32::Format("M%dDEVICE %X TIMEOUT=50%s", type, unsigned(ifc.board), reset ? " RESET" : ""));
  lines.push_back(w32::Format("M%dINST %s 0500 %04X %02X 000000 00000809", type, t.p0500File.c_str(),
                              unsigned(t.p0500Task), unsigned(t.interruptNumber)));
  lines.push_back(w32::Format("M%dINST %s 0520 %04X 00 000000 00000808", type, t.p0520File.c_str(), lib));
  for (const Block& b : InterfaceBlocks(ifc, t))
    lines.push_back(w32::Format("M%dPAR %04X %04X", type, lib, unsigned(b.start)) + Bytes(b.data));
  lines.push_back(w32::Format("M%dINST SERLOOP.EXE 0600 %04X 00 000000 00000988", type, comm));
  for (const Block& b : SerLoopBlocks(t))
    lines.push_back(w32::Format("M%dPAR %04X %04X", type, comm, unsigned(b.start)) + Bytes(b.data));
  lines.push_back(w32::Format("M%dINST SVCREQ.EXE 0601 0030 00 000000 00000980", type));
  lines.push_back(w32::Format("M%dINST TICKGEN.EXE 0602 0031 00 000000 00000983", type));
  return lines;
}

// An empty folder stays empty, since a lone "\" would mean the root of the current drive.
std::string WithFinalBackslash(const std::string& folder) {
  if (folder.empty() || folder.back() == '\\') return folder;
  return folder + "\\";
}

bool ProgramFilePresent(const std::string& folder, const std::string& name) {
  if (folder.empty()) return false;
  const std::string path = WithFinalBackslash(folder) + name;
  // Only read sharing is offered, so a file that another process holds open for writing also
  // counts as not present.
  HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(file);
  return true;
}

}  // namespace portcfg
