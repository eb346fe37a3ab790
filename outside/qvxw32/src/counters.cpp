// QVXW32: the channels of the counter modules' driver program 1062 (V-47, V-51) on the
// bench's counters (bench/qvx_counter.h).
//
// COUNTER channels (0x601) keep the kind of their data size (2 word, 4 dword, 6 a block of 6
// bytes); the mode 7 form (low three bits of word 6 = 7) with 4 bytes is a block of 4, the
// encoder's backward steps in bytes 0-1 and its forward steps in bytes 2-3. A counter the
// module lacks is refused. Opening configures the counters, reads give their freeze latches
// and writes fill their load registers. CONTROL 4 is the command and status register (a
// block of 3: a written command byte, read the three status bytes), CONTROL 1 the interrupt
// mask and edge dword, CONTROL 0 and 3 bytes, all reading back what was written.
#include "driver.h"

#include "bench/qvx_counter.h"

using namespace bench;

namespace qvxw32 {

namespace {

constexpr uint16_t kCounterDevice = 0x601, kControlDevice = 0x401;
constexpr uint16_t kCommandIndex = 4, kMaskIndex = 1;
constexpr uint16_t kStatusBytes = 3;

uint16_t DiagAt(uint16_t offset) { return static_cast<uint16_t>(0x0100 | offset); }

uint64_t NowUs() { return NowMs() * 1000; }

bool EncoderPairForm(const Channel& ch) { return ch.words.size() > 6 && (ch.words[6] & 7) == 7; }

// The channel and its module, when the channel's task runs program 1062 on a counter module.
template <class F>
bool WithCounterModule(DWORD handle, bool change, F f) {
  Channel ch;
  {
    std::lock_guard lock(Proc().mutex);
    auto it = Proc().channels.find(handle);
    if (it == Proc().channels.end() || (it->second.device != kCounterDevice && it->second.device != kControlDevice))
      return false;
    ch = it->second;
  }
  Bench* b = Bench::Current();
  if (!b) return false;
  bool found = false;
  auto body = [&](Module* m, const Task* t) {
    if (!m || !t || t->program != kCounterProgram || !IsQvxCounterModule(*m)) return;
    if (ch.device == kControlDevice && ch.first != kCommandIndex) return;
    found = true;
    f(*m, ch);
  };
  if (change)
    b->Change(ch.board, [&](Board& bd) -> Code {
      body(bd.ModuleAt(ch.task, 0), FindTask(bd, ch.task));
      return found ? 0 : 1;
    });
  else
    b->View(ch.board, [&](const Board* bd) {
      if (bd) body(const_cast<Module*>(bd->ModuleAt(ch.task, 0)), FindTask(*bd, ch.task));
      return 0;
    });
  return found;
}

}  // namespace

Code DescribeCounterChannel(Board& bd, uint16_t task, Channel& ch, uint16_t* diag) {
  Module* m = bd.ModuleAt(task, 0);
  if (!m || !IsQvxCounterModule(*m)) return 0;
  if (ch.device == kControlDevice) {
    if (ch.first == kCommandIndex) {
      ch.kind = MDD_KIND_BLOCK;
      ch.blockLength = kStatusBytes;
      ch.block.assign(kStatusBytes, 0);
    } else if (ch.first == kMaskIndex) {
      ch.kind = MDD_KIND_DWORD;
    }
    return 0;
  }
  if (ch.device != kCounterDevice) return 0;
  const uint16_t counters = QvxCounters(*m);
  if (ch.first >= counters || ch.last >= counters) {
    *diag = DiagAt(ch.first >= counters ? 2 : 4);
    return QVX_ERR_MDD_SERVICE;
  }
  if (ch.kind == MDD_KIND_DWORD && EncoderPairForm(ch)) {
    ch.kind = MDD_KIND_BLOCK;
    ch.blockLength = 4;
    ch.block.assign(4, 0);
  }
  ConfigureQvxCounter(*m, ch.first, ch.last, ch.words, NowUs());
  return 0;
}

std::optional<uint64_t> CounterChannelRead(DWORD handle) {
  std::optional<uint64_t> value;
  WithCounterModule(handle, false, [&](const Module& m, const Channel& ch) {
    if (ch.device == kCounterDevice) {
      value = QvxCounterLatches(m, ch.first, ch.last);
      return;
    }
    uint64_t status = 0;
    for (uint16_t k = 0; k < kStatusBytes; ++k) status |= static_cast<uint64_t>(QvxCounterStatus(m, k)) << (8 * k);
    value = status;
  });
  return value;
}

void CounterChannelWrite(DWORD handle, uint64_t value) {
  WithCounterModule(handle, true, [&](Module& m, const Channel& ch) {
    if (ch.device == kCounterDevice) LoadQvxCounterRegisters(m, ch.first, ch.last, value);
    else QvxCounterCommand(m, static_cast<uint8_t>(value & 0xFF), NowUs());
  });
}

}  // namespace qvxw32
