// The box units on the bench (see bench/box.h).
#include "bench/box.h"

#include <mutex>

#include "box_internal.h"
#include "bench/registers.h"
#include "model.h"

namespace bench {

// Keeps the PC Card sockets of the box boards and answers for their controller. Which card a
// board's socket takes lies in g_sockets, held per bench under a mutex and filled by
// NoteBenchSockets; whether it is in lies in a port of the module at slot 12, set by
// SetCardInserted. PcCardRegister and PcCardRead look that port up afresh, so a change shows at
// the next read. StartTasks and InsProgramVersion stand apart and only look through a CPU's tasks.
std::map<uint16_t, Task> StartTasks(const Cpu& cpu) {
  std::map<uint16_t, Task> tasks;
  for (const auto& [number, t] : cpu.resident)
    if (t.file != kInsTaskFile || !cpu.systemIns.empty()) tasks.emplace(number, t);
  return tasks;
}

uint32_t InsProgramVersion(const Cpu& cpu, uint16_t program) {
  for (const auto& [number, t] : cpu.tasks)
    if (t.file == kInsTaskFile && t.program == program)
      return static_cast<uint32_t>(t.version) << 24 | static_cast<uint32_t>(static_cast<uint8_t>(t.revision)) << 16;
  return 0;
}

namespace {

// Never destroyed: the process's bench may outlive this file's statics at exit.
std::mutex& g_socketsMutex = *new std::mutex;
std::map<const Bench*, std::map<uint16_t, PcCard>>& g_sockets = *new std::map<const Bench*, std::map<uint16_t, PcCard>>;

constexpr uint16_t kBoxSlot = 12;

bool IsBox(const Board& b) { return b.family == Family::Orb && (b.type == 243 || b.type == 244); }

uint8_t Indexed(const Cpu& c, uint32_t port, uint32_t reg) {
  auto it = c.indexed.find(port << 8 | reg);
  return it == c.indexed.end() ? 0 : it->second;
}

// The box's controller at slot 12: its register window holds plain words (the word at
// +0x1C takes its set-up, the word at +0 drives the two LEDs).
bool HandlesBox(const Module& m) { return m.central && m.slot == kBoxSlot && (m.type == 243 || m.type == 244); }
void NoLoads(const Module&, std::vector<PinLoad>&) {}
uint16_t ReadBoxRegister(const Module& m, uint16_t offset, int width) { return StoredRegister(m, offset, width); }

}  // namespace

const ModuleModel kModelBox = {HandlesBox, NoLoads, nullptr, nullptr, ReadBoxRegister, StoreRegister};

void NoteBenchSockets(const Bench* bench, const std::map<uint16_t, PcCard>& sockets) {
  std::lock_guard lock(g_socketsMutex);
  // A bench without sockets has no entry, which PcCardOf reports as null.
  if (sockets.empty()) g_sockets.erase(bench);
  else g_sockets[bench] = sockets;
}

void ForgetBenchSockets(const Bench* bench) {
  std::lock_guard lock(g_socketsMutex);
  g_sockets.erase(bench);
}

// The result points into g_sockets and outlives the lock: it holds only until the bench's entry is
// noted again or forgotten.
const PcCard* PcCardOf(uint16_t board) {
  Bench* bench = Bench::Current();
  std::lock_guard lock(g_socketsMutex);
  auto b = g_sockets.find(bench);
  if (b == g_sockets.end()) return nullptr;
  auto it = b->second.find(board);
  return it == b->second.end() ? nullptr : &it->second;
}

bool CardInserted(const Board& board) {
  const Module* chip = board.ModuleAt(kBoxSlot, 0);
  if (!chip) return false;
  auto it = chip->ports.find(kCardInsertedPort);
  return it != chip->ports.end() && it->second != 0;
}

bool SetCardInserted(uint16_t board, bool inserted, std::string* error) {
  Bench* bench = Bench::Current();
  if (!bench || !PcCardOf(board)) {
    if (error) *error = "board " + std::to_string(board) + " has no PC Card socket";
    return false;
  }
  Code c = bench->ChangeVolatile(board, [&](Board& b) -> Code {
    Module* chip = b.ModuleAt(kBoxSlot, 0);
    if (!chip) return orb::kNoModule;
    chip->ports[kCardInsertedPort] = inserted ? 1 : 0;
    return 0;
  });
  if (c && error) *error = "the card of board " + std::to_string(board) + " could not be changed";
  return c == 0;
}

std::optional<uint8_t> PcCardRegister(const Board& board, const Cpu& cpu, uint32_t port, uint32_t reg) {
  if (!IsBox(board) || port != kPcCardIndexPort || reg != 1) return std::nullopt;
  // Bits 2 and 3 follow the card, whatever was stored: 0x40 reads as 0x4C with it in.
  uint8_t status = Indexed(cpu, port, reg) & ~0x0C;
  if (CardInserted(board)) status |= 0x0C;  // both card-detect lines
  return status;
}

bool PcCardRead(const Board& board, const Cpu& cpu, uint32_t address, uint32_t length, uint8_t* out) {
  if (!IsBox(board) || !(Indexed(cpu, kPcCardIndexPort, 6) & 1) || !length) return false;
  // Two registers make a 14-bit number of 4 KiB pages; the mask drops the high one's top two bits,
  // as bit 6 of 0x15 is the attribute flag.
  auto page = [&](uint32_t low, uint32_t high) {
    return static_cast<uint32_t>(Indexed(cpu, kPcCardIndexPort, low)) |
           static_cast<uint32_t>(Indexed(cpu, kPcCardIndexPort, high) & 0x3F) << 8;
  };
  const uint32_t start = page(0x10, 0x11), stop = page(0x12, 0x13), offset = page(0x14, 0x15);
  // The stop page belongs to the window: pages 0xD0 to 0xD3 span 0xD0000 up to but not including
  // 0xD4000.
  const uint64_t first = static_cast<uint64_t>(start) << 12, end = (static_cast<uint64_t>(stop) + 1) << 12;
  if (address < first || static_cast<uint64_t>(address) + length > end) return false;
  const bool attribute = Indexed(cpu, kPcCardIndexPort, 0x15) & 0x40;
  const PcCard* card = PcCardOf(board.number);
  const bool in = card && CardInserted(board);
  for (uint32_t i = 0; i < length; ++i) {
    // The sum wraps at 64 MiB, so an offset can also move down: address 0xD0000 with offset 0x3F30
    // gives card address 0.
    const uint32_t cardAddress = (address + i + (offset << 12)) & 0x3FFFFFF;
    uint8_t v = 0xFF;  // no card, or its common memory: nothing the bench holds
    if (in && attribute && cardAddress % 2 == 0) {  // attribute memory: even bytes only, odd ones float
      v = 0;
      const uint32_t n = cardAddress / 2;
      // Each even address holds one character: with at = 5, card address 10 gives text[0] and 12
      // gives text[1]. Outside the text 0 is read.
      if (n >= card->at && n - card->at < card->text.size()) v = static_cast<uint8_t>(card->text[n - card->at]);
    }
    out[i] = v;
  }
  return true;
}

}  // namespace bench
