// ORBW32 over the bench: the T-F05's channels. Its records are 16 bytes, u16 words:
//  - 0x0401, slave channel (0 or 1), 0, 0, address: the slave channel; a block write gives
//    its identifier bytes, control 166 makes them its configuration (and starts it), 167
//    takes it back to passive idle, info 72 reads the SPC3
//    status (u16); its callback gets each event of the slave as two bytes, code and
//    parameter;
//  - 0x0503, slave channel: its watchdog, retriggered by orb_trigger_channel;
//  - 0x0D02, slave channel, slot: an output slot, a block read gives what the master sent;
//  - 0x0D01, slave channel, slot: an input slot, a block write what the master gets.
// The stations run on the driver thread when the bench says they have something to do
// (deliveries.h); events reach the callbacks there.
#include "dp.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

#include "bench/dp_slave.h"
#include "channel_table.h"
#include "deliveries.h"

using namespace bench;

namespace orbw32 {

namespace {

enum class DpKind { kSlave, kWatchdog, kOutput, kInput };

struct DpChannel {
  Place place;
  std::string port;  // the module's DP port on the wires
  int channel = 0;
  DpKind kind = DpKind::kSlave;
  uint16_t slot = 0;
  OrbChannelCallback callback = nullptr;
  void* user = nullptr;
};

constexpr DWORD kStationsTag = 0xFFFFFFFEu;  // the driver thread's runs of the stations
constexpr uint32_t kSlotBytes = 32;
constexpr uint64_t kIdleLookMs = 100;

ChannelTable<DpChannel> g_table;
std::mutex& g_mutex = g_table.mutex;
std::map<DWORD, DpChannel>& g_channels = g_table.Locked();
bool g_running = false;  // a run of the stations is queued

std::optional<DpChannel> Find(DWORD h) { return g_table.Find(h); }

std::optional<DpKind> KindOf(const uint8_t* d) {
  switch (Get16(d, 0)) {
    case 0x0401: return DpKind::kSlave;
    case 0x0503: return DpKind::kWatchdog;
    case 0x0D02: return DpKind::kOutput;
    case 0x0D01: return DpKind::kInput;
    default: return std::nullopt;
  }
}

void RunStations();

// Queues the next run of the stations when they have something to do.
void ScheduleLocked() {
  if (g_running || g_channels.empty()) return;
  // A master a test joins later is found at the next look.
  const uint64_t due = std::min<uint64_t>(DpNextDueNs(), (NowMs() + kIdleLookMs) * 1000000);
  const int64_t dueMs = static_cast<int64_t>((due + 999999) / 1000000);
  g_running = true;
  QueueDelivery(kStationsTag, std::max<int64_t>(0, dueMs - NowMs()), RunStations);
}

// On the driver thread: the stations' events to the callbacks of their slave channels.
void RunStations() {
  const std::vector<DpEvent> events = RunDpStations();
  std::lock_guard lock(g_mutex);
  g_running = false;
  for (const DpEvent& e : events)
    for (const auto& [h, ch] : g_channels) {
      if (ch.kind != DpKind::kSlave || ch.port != e.port || ch.channel != e.channel || !ch.callback) continue;
      OrbChannelCallback callback = ch.callback;
      void* user = ch.user;
      QueueDelivery(h, 0, [h = h, callback, user, e] {
        uint8_t record[2] = {e.code, e.parameter};
        callback(h, user, 2, record);
      });
    }
  ScheduleLocked();
}

template <class F>
DWORD OnDp(const char* call, DWORD handle, F body) {
  Bench* b = Bench::Current();
  if (!b) return orb::kNotInitialised;
  std::optional<DpChannel> ch = Find(handle);
  if (!ch) return Finish(b, orb::kInvalidHandle);
  const Place& p = ch->place;
  return Run(call, p.board, p.slot, p.layer, [&](Bench&) -> Code { return body(*ch); });
}

}  // namespace

std::optional<DWORD> OpenDpChannel(const Place& place, DWORD size, const void* descriptor, OrbChannelCallback callback,
                                   void* user, DWORD* channel) {
  if (!descriptor || size < 16) return std::nullopt;
  const auto* d = static_cast<const uint8_t*>(descriptor);
  const std::optional<DpKind> kind = KindOf(d);
  if (!kind) return std::nullopt;
  Bench* b = Bench::Current();
  if (!b) return std::nullopt;
  const bool dp = b->View(place.board, [&](const Board* bd) {
    const Module* m = bd ? bd->ModuleAt(place.slot, place.layer) : nullptr;
    return m && IsDpSlaveModule(*m);
  });
  if (!dp) return std::nullopt;
  return Run("orb_open_channel", place.board, place.slot, place.layer, [&](Bench& bb) -> Code {
    if (!channel) return orb::kBadParameter;
    DpChannel ch;
    ch.place = place;
    ch.kind = *kind;
    ch.channel = Get16(d, 2);
    ch.slot = Get16(d, 4);
    if (ch.channel > 1 || ((ch.kind == DpKind::kOutput || ch.kind == DpKind::kInput) && ch.slot > 243))
      return orb::kBadParameter;
    std::optional<DpMasterSpec> master;
    Code c = bb.View(place.board, [&](const Board* bd) -> Code {
      const Module* m = nullptr;
      if (Code e = ModuleUsable(bd, place.slot, place.layer, &m)) return e;
      if (ch.channel >= DpSlaveChannels(*m)) return orb::kBadParameter;
      ch.port = PortAddress(*bd, *m, "DP");
      master = BenchDpMaster(*m);
      return 0;
    });
    if (c) return c;
    if (ch.kind == DpKind::kSlave) {
      const uint16_t address = Get16(d, 8);
      if (address > 126) return orb::kBadParameter;
      if (DpSlaveOpen(ch.port, ch.channel)) return orb::kChannelCommand;  // one slave channel a controller
      if (OpenDpSlave(ch.port, ch.channel, static_cast<uint8_t>(address), master) != WireResult::kOk)
        return orb::kChannelCommand;
      ch.callback = callback;
      ch.user = user;
    }
    const DWORD h = NewHandle();
    {
      std::lock_guard lock(g_mutex);
      g_table.AddLocked(h, ch);
      ScheduleLocked();
    }
    bb.NoteChannelOpened(h, place.board, place.slot, place.layer, std::vector<uint8_t>(d, d + size));
    *channel = h;
    return 0;
  });
}

bool IsDpChannel(DWORD handle) { return g_table.Has(handle); }

DWORD CloseDpChannel(DWORD* handle) {
  Bench* b = Bench::Current();
  if (!b) return orb::kNotInitialised;
  std::optional<DpChannel> ch = Find(*handle);
  if (!ch) return Finish(b, orb::kInvalidHandle);
  if (Code c = b->Check("orb_close_channel", ch->place.board, ch->place.slot, ch->place.layer)) return Finish(b, c);
  {
    std::lock_guard lock(g_mutex);
    g_table.EraseLocked(*handle);
  }
  QuietChannel(*handle);  // no callback of the channel runs or comes after this
  if (ch->kind == DpKind::kSlave) CloseDpSlave(ch->port, ch->channel);
  b->NoteChannelClosed(*handle);
  *handle = 0;
  return 0;
}

void CloseAllDpChannels() {
  std::map<DWORD, DpChannel> closed;
  {
    std::lock_guard lock(g_mutex);
    closed = g_table.TakeAllLocked();
  }
  for (const auto& [h, ch] : closed) {
    QuietChannel(h);
    if (ch.kind == DpKind::kSlave) CloseDpSlave(ch.port, ch.channel);
  }
}

DWORD DpWriteBlock(DWORD handle, void* length, const void* data) {
  return OnDp("orb_write_channel_block", handle, [&](const DpChannel& ch) -> Code {
    if (!length) return orb::kBadParameter;
    const uint32_t n = Get16(length);
    if (n && !data) return orb::kBadParameter;
    const auto* bytes = static_cast<const uint8_t*>(data);
    const std::vector<uint8_t> block(bytes, bytes + n);
    if (ch.kind == DpKind::kSlave) {
      if (n > 244) return orb::kBadParameter;
      WriteDpConfiguration(ch.port, ch.channel, block);
      return 0;
    }
    if (ch.kind != DpKind::kInput) return orb::kChannelKind;
    if (n > kSlotBytes) return orb::kBadParameter;
    WriteDpSlot(ch.port, ch.channel, ch.slot, block);
    return 0;
  });
}

DWORD DpReadBlock(DWORD handle, void* length, void* buffer) {
  return OnDp("orb_read_channel_block", handle, [&](const DpChannel& ch) -> Code {
    if (!length) return orb::kBadParameter;
    if (ch.kind != DpKind::kOutput) return orb::kChannelKind;
    const uint32_t want = Get16(length);
    if (want && !buffer) return orb::kBadParameter;
    std::vector<uint8_t> data = ReadDpSlot(ch.port, ch.channel, ch.slot);
    data.resize(std::min<uint32_t>(want, kSlotBytes));  // what the master has not sent reads 0
    if (!data.empty()) std::memcpy(buffer, data.data(), data.size());
    Put16(length, 0, static_cast<uint16_t>(data.size()));
    return 0;
  });
}

DWORD DpControl(DWORD handle, DWORD command) {
  return OnDp("orb_channel_control", handle, [&](const DpChannel& ch) -> Code {
    if (ch.kind != DpKind::kSlave || (command != 166 && command != 167)) return orb::kChannelCommand;
    if (command == 166) StartDpConfiguration(ch.port, ch.channel);
    else StopDpSlave(ch.port, ch.channel);
    return 0;
  });
}

DWORD DpTrigger(DWORD handle) {
  return OnDp("orb_trigger_channel", handle, [&](const DpChannel& ch) -> Code {
    if (ch.kind == DpKind::kWatchdog) TriggerDpWatchdog(ch.port, ch.channel);
    return 0;
  });
}

DWORD DpInfo(DWORD handle, DWORD item, void* size, void* value) {
  return OnDp("orb_channel_info", handle, [&](const DpChannel& ch) -> Code {
    if (!size || !value) return orb::kBadParameter;
    if (ch.kind != DpKind::kSlave || item != 72) return orb::kChannelItem;
    if (Get16(size) < 2) return orb::kBadParameter;
    Put16(value, 0, DpSlaveStatus(ch.port, ch.channel));
    Put16(size, 0, 2);
    return 0;
  });
}

}  // namespace orbw32
