// ORBW32 over the bench: the T-S03's line channels. A 68-byte record of kind 0x0802 (or the
// production test's 0x0401) opens channel A or B's line (bench/serial_module.h); then
//  - a block write (u32 byte count) sends its bytes; a block read (u32 count in and out)
//    gives what has arrived, at most the count asked;
//  - information 74 (u32 byte count of 4) reads the line's error flags and clears them;
//    while any is set, a write sends nothing and a read takes nothing: both answer 0xA7E0;
//  - control 171 switches an RS-485 line to transmitting, 172 back to receiving; 184 (after
//    a reception), 166, 190 and 191 are taken.
// Bytes that RTS/CTS flow control holds leave as soon as CTS is up: the driver thread looks
// every millisecond while any are held.
#include "serial.h"

#include <cstring>
#include <atomic>
#include <map>
#include <mutex>
#include <vector>

#include "bench/serial_module.h"
#include "channel_table.h"
#include "deliveries.h"

using namespace bench;

namespace orbw32 {

namespace {

struct SerialChannel {
  Place place;
  int channel = 0;
};

constexpr Code kLineErrors = 0xA7E0;
constexpr uint32_t kFlagsItem = 74;
constexpr int64_t kReleaseLookMs = 1;

ChannelTable<SerialChannel> g_table;
std::mutex& g_mutex = g_table.mutex;
std::map<DWORD, SerialChannel>& g_channels = g_table.Locked();

std::optional<SerialChannel> Find(DWORD h) { return g_table.Find(h); }

// Whether another handle of this process has the same line open.
bool SharedLine(DWORD h, const SerialChannel& ch) {
  std::lock_guard lock(g_mutex);
  for (const auto& [other, o] : g_channels)
    if (other != h && o.channel == ch.channel && o.place.board == ch.place.board && o.place.slot == ch.place.slot &&
        o.place.layer == ch.place.layer)
      return true;
  return false;
}

Code LineCode(SerialLineResult r) {
  switch (r) {
    case SerialLineResult::kOk: return 0;
    case SerialLineResult::kBadRecord: return orb::kChannelValue;
    case SerialLineResult::kLineErrors: return kLineErrors;
    case SerialLineResult::kBufferFull: return orb::kTimeout;
    default: return orb::kChannelCommand;
  }
}

// A call on an open line: faults first, then the body with the channel.
template <class F>
DWORD OnLine(const char* call, DWORD handle, F body) {
  Bench* b = Bench::Current();
  if (!b) return orb::kNotInitialised;
  std::optional<SerialChannel> ch = Find(handle);
  if (!ch) return Finish(b, orb::kInvalidHandle);
  const Place& p = ch->place;
  return Run(call, p.board, p.slot, p.layer, [&](Bench& bb) -> Code { return body(bb, *ch); });
}

// The line's module, to change (volatile state) or to read.
template <class F>
Code ChangeModule(Bench& b, const SerialChannel& ch, F f) {
  return b.ChangeVolatile(ch.place.board, [&](Board& bd) -> Code {
    if (Code c = ModuleUsable(&bd, ch.place.slot, ch.place.layer, nullptr)) return c;
    return f(static_cast<const Board&>(bd), *bd.ModuleAt(ch.place.slot, ch.place.layer));
  });
}
template <class F>
Code ViewModule(Bench& b, const SerialChannel& ch, F f) {
  return b.View(ch.place.board, [&](const Board* bd) -> Code {
    const Module* m = nullptr;
    if (Code c = ModuleUsable(bd, ch.place.slot, ch.place.layer, &m)) return c;
    return f(*bd, *m);
  });
}

// Sends what flow control held once CTS is up; looks again a millisecond later while bytes
// stay held.
void LookForRelease(DWORD handle) {
  QueueDelivery(handle, kReleaseLookMs, [handle] {
    std::optional<SerialChannel> ch = Find(handle);
    Bench* b = Bench::Current();
    if (!ch || !b) return;
    uint32_t held = 0;
    ChangeModule(*b, *ch, [&](const Board& bd, Module& m) -> Code {
      held = ReleaseSerialLine(bd, m, ch->channel);
      return 0;
    });
    if (held) LookForRelease(handle);
  });
}

}  // namespace

std::optional<DWORD> OpenSerialChannel(const Place& place, DWORD size, const void* descriptor, DWORD* channel) {
  const auto* d = static_cast<const uint8_t*>(descriptor);
  const std::optional<int> line = SerialLineChannel(d, size);
  if (!line) return std::nullopt;
  Bench* b = Bench::Current();
  if (!b) return std::nullopt;
  const bool serial = b->View(place.board, [&](const Board* bd) {
    const Module* m = bd ? bd->ModuleAt(place.slot, place.layer) : nullptr;
    return m && IsSerialModule(*m);
  });
  if (!serial) return std::nullopt;
  return Run("orb_open_channel", place.board, place.slot, place.layer, [&](Bench& bb) -> Code {
    if (!channel) return orb::kBadParameter;
    SerialChannel ch{place, *line};
    if (Code c = ChangeModule(bb, ch, [&](const Board& bd, Module& m) -> Code {
          return LineCode(OpenSerialLine(bd, m, ch.channel, d));
        }))
      return c;
    const DWORD h = NewHandle();
    {
      std::lock_guard lock(g_mutex);
      g_table.AddLocked(h, ch);
    }
    bb.NoteChannelOpened(h, place.board, place.slot, place.layer, std::vector<uint8_t>(d, d + size));
    *channel = h;
    return 0;
  });
}

bool IsSerialChannel(DWORD handle) { return g_table.Has(handle); }

DWORD CloseSerialChannel(DWORD* handle) {
  Bench* b = Bench::Current();
  if (!b) return orb::kNotInitialised;
  std::optional<SerialChannel> ch = Find(*handle);
  if (!ch) return Finish(b, orb::kInvalidHandle);
  if (Code c = b->Check("orb_close_channel", ch->place.board, ch->place.slot, ch->place.layer)) return Finish(b, c);
  const bool shared = SharedLine(*handle, *ch);
  {
    std::lock_guard lock(g_mutex);
    g_table.EraseLocked(*handle);
  }
  QuietChannel(*handle);
  if (!shared)  // the line stays as it is while another handle has it
    ChangeModule(*b, *ch, [&](const Board& bd, Module& m) -> Code {
      CloseSerialLine(bd, m, ch->channel);
      return 0;
    });
  b->NoteChannelClosed(*handle);
  *handle = 0;
  return 0;
}

void CloseAllSerialChannels() {
  std::map<DWORD, SerialChannel> closed;
  {
    std::lock_guard lock(g_mutex);
    closed = g_table.TakeAllLocked();
  }
  for (const auto& [h, ch] : closed) QuietChannel(h);
}

DWORD SerialWriteBlock(DWORD handle, void* length, const void* data) {
  return OnLine("orb_write_channel_block", handle, [&](Bench& b, const SerialChannel& ch) -> Code {
    if (!length) return orb::kBadParameter;
    const uint32_t n = Get32(length);
    if (n && !data) return orb::kBadParameter;
    uint32_t held = 0;
    Code c = ChangeModule(b, ch, [&](const Board& bd, Module& m) -> Code {
      Code r = LineCode(WriteSerialLine(bd, m, ch.channel, static_cast<const uint8_t*>(data), n));
      held = HeldSerialBytes(m, ch.channel);
      return r;
    });
    if (!c && held) LookForRelease(handle);
    return c;
  });
}

DWORD SerialReadBlock(DWORD handle, void* length, void* buffer) {
  return OnLine("orb_read_channel_block", handle, [&](Bench& b, const SerialChannel& ch) -> Code {
    if (!length) return orb::kBadParameter;
    const uint32_t want = Get32(length);
    if (want && !buffer) return orb::kBadParameter;
    std::vector<uint8_t> got;
    if (Code c = ViewModule(b, ch, [&](const Board& bd, const Module& m) -> Code {
          return LineCode(ReadSerialLine(bd, m, ch.channel, want, &got));
        }))
      return c;
    if (!got.empty()) std::memcpy(buffer, got.data(), got.size());
    Put32(length, 0, static_cast<uint32_t>(got.size()));
    return 0;
  });
}

DWORD SerialInfo(DWORD handle, DWORD item, void* size, void* value) {
  return OnLine("orb_channel_info", handle, [&](Bench& b, const SerialChannel& ch) -> Code {
    if (!size || !value) return orb::kBadParameter;
    if (item != kFlagsItem) return orb::kChannelItem;
    if (Get32(size) < 4) return orb::kBadParameter;
    uint32_t flags = 0;
    if (Code c = ViewModule(b, ch, [&](const Board& bd, const Module& m) -> Code {
          flags = SerialLineErrors(bd, m, ch.channel, true);
          return 0;
        }))
      return c;
    Put32(value, 0, flags);
    Put32(size, 0, 4);
    return 0;
  });
}

DWORD SerialControl(DWORD handle, DWORD command) {
  return OnLine("orb_channel_control", handle, [&](Bench& b, const SerialChannel& ch) -> Code {
    if (command == 171 || command == 172)
      return ViewModule(b, ch, [&](const Board& bd, const Module& m) -> Code {
        return LineCode(DriveSerialLine(bd, m, ch.channel, command == 171));
      });
    if (command == 184 || command == 166 || command == 190 || command == 191) return 0;
    return orb::kChannelCommand;
  });
}

DWORD SerialTyped(const char* call, DWORD handle) {
  return OnLine(call, handle, [&](Bench&, const SerialChannel&) -> Code { return orb::kChannelKind; });
}

}  // namespace orbw32
