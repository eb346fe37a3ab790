// ORBW32 over the bench: the T-S03's line channels. A 68-byte record of kind 0x0802 (or the
// production test's 0x0401) opens channel A or B's line (bench/serial_module.h); then
//  - a block write (u32 byte count) sends its bytes; a block read (u32 count in and out)
//    gives what has arrived, at most the count asked;
//  - information 74 (u32 byte count of 4) reads the line's error flags and clears them;
//    while any is set, a write sends nothing and a read takes nothing: both answer 0xA7E0;
//  - control 171 switches an RS-485 line to transmitting, 172 back to receiving; 184 (after
//    a reception), 166, 190 and 191 are taken.
// A 68-byte record of kind 0x0A02 (u16 channel at 2, register at 6) is one ESCC register of
// the channel: a uchar write writes the write register, a uchar read reads the read
// register. Kind 0x0B01 (the channel at 2) is the channel's receive interrupt: its callback
// runs once for each character that arrives from a write of this process's register 8
// while the ESCC asks for receive interrupts (the module's `lostInterrupts` first lost).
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

enum class SerialRole : uint8_t { kLine, kRegister, kInterrupt };

struct SerialChannel {
  Place place;
  int channel = 0;
  SerialRole role = SerialRole::kLine;
  int reg = 0;
  OrbChannelCallback callback = nullptr;
  void* user = nullptr;
  uint32_t lostLeft = 0;
};

constexpr uint16_t kKindRegister = 0x0A02, kKindInterrupt = 0x0B01;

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
    if (other != h && o.role == SerialRole::kLine && o.channel == ch.channel && o.place.board == ch.place.board &&
        o.place.slot == ch.place.slot &&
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

namespace {

bool SerialModuleAt(Bench& b, const Place& place) {
  return b.View(place.board, [&](const Board* bd) {
    const Module* m = bd ? bd->ModuleAt(place.slot, place.layer) : nullptr;
    return m && IsSerialModule(*m);
  });
}

// A new handle of the table for `ch`, opened with `size` bytes of record `d`.
DWORD AddChannel(Bench& b, const SerialChannel& ch, const uint8_t* d, DWORD size) {
  const DWORD h = NewHandle();
  {
    std::lock_guard lock(g_mutex);
    g_table.AddLocked(h, ch);
  }
  b.NoteChannelOpened(h, ch.place.board, ch.place.slot, ch.place.layer, std::vector<uint8_t>(d, d + size));
  return h;
}

// An ESCC register or the receive interrupt of a channel.
std::optional<DWORD> OpenEsccChannel(const Place& place, const uint8_t* d, OrbChannelCallback callback, void* user,
                                     DWORD* channel) {
  SerialChannel ch{place, Get16(d, 2)};
  ch.role = Get16(d, 4) == kKindRegister ? SerialRole::kRegister : SerialRole::kInterrupt;
  ch.reg = Get16(d, 6);
  ch.callback = callback;
  ch.user = user;
  return Run("orb_open_channel", place.board, place.slot, place.layer, [&](Bench& bb) -> Code {
    if (!channel) return orb::kBadParameter;
    if (ch.channel > 1 || ch.reg > 15) return orb::kChannelValue;
    if (Code c = ViewModule(bb, ch, [&](const Board&, const Module& m) -> Code {
          ch.lostLeft = m.pins.lostInterrupts;
          return 0;
        }))
      return c;
    *channel = AddChannel(bb, ch, d, kSerialRecordSize);
    return 0;
  });
}

// One receive interrupt of `handle`'s channel, once the character has arrived.
void DeliverInterrupt(DWORD handle) {
  Bench* b = Bench::Current();
  std::optional<SerialChannel> ch = Find(handle);
  if (!b || !ch || !ch->callback) return;
  bool pending = false;
  ViewModule(*b, *ch, [&](const Board& bd, const Module& m) -> Code {
    pending = EsccReceiveInterrupt(bd, m, ch->channel);
    return 0;
  });
  if (!pending) return;
  {
    std::lock_guard lock(g_mutex);
    auto it = g_channels.find(handle);
    if (it == g_channels.end()) return;
    if (it->second.lostLeft) {
      --it->second.lostLeft;
      return;
    }
  }
  ch->callback(handle, ch->user, 0, nullptr);
}

// After a character left on `sender`'s module: each receive interrupt of that module looks
// when it has arrived.
void ScheduleInterrupts(const SerialChannel& sender, uint64_t sentNs) {
  std::vector<DWORD> interrupts;
  {
    std::lock_guard lock(g_mutex);
    for (const auto& [h, o] : g_channels)
      if (o.role == SerialRole::kInterrupt && o.place.board == sender.place.board && o.place.slot == sender.place.slot &&
          o.place.layer == sender.place.layer)
        interrupts.push_back(h);
  }
  if (interrupts.empty()) return;
  const uint64_t now = WireNowNs();
  const int64_t delayMs = sentNs > now ? int64_t((sentNs - now + 999999) / 1000000) : 0;
  for (DWORD h : interrupts) QueueDelivery(h, delayMs, [h] { DeliverInterrupt(h); });
}

}  // namespace

std::optional<DWORD> OpenSerialChannel(const Place& place, DWORD size, const void* descriptor,
                                       OrbChannelCallback callback, void* user, DWORD* channel) {
  const auto* d = static_cast<const uint8_t*>(descriptor);
  if (d && size == kSerialRecordSize && (Get16(d, 4) == kKindRegister || Get16(d, 4) == kKindInterrupt)) {
    Bench* b = Bench::Current();
    if (!b || !SerialModuleAt(*b, place)) return std::nullopt;
    return OpenEsccChannel(place, d, callback, user, channel);
  }
  const std::optional<int> line = SerialLineChannel(d, size);
  if (!line) return std::nullopt;
  Bench* b = Bench::Current();
  if (!b || !SerialModuleAt(*b, place)) return std::nullopt;
  return Run("orb_open_channel", place.board, place.slot, place.layer, [&](Bench& bb) -> Code {
    if (!channel) return orb::kBadParameter;
    SerialChannel ch{place, *line};
    if (Code c = ChangeModule(bb, ch, [&](const Board& bd, Module& m) -> Code {
          return LineCode(OpenSerialLine(bd, m, ch.channel, d));
        }))
      return c;
    *channel = AddChannel(bb, ch, d, size);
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
  const bool shared = ch->role != SerialRole::kLine || SharedLine(*handle, *ch);
  {
    std::lock_guard lock(g_mutex);
    g_table.EraseLocked(*handle);
  }
  QuietChannel(*handle);
  if (!shared)  // the line stays as it is while another handle has it (or for a register)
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

DWORD SerialReadValue(const char* call, DWORD handle, DWORD* value) {
  return OnLine(call, handle, [&](Bench& b, const SerialChannel& ch) -> Code {
    if (ch.role != SerialRole::kRegister) return orb::kChannelKind;
    if (!value) return orb::kBadParameter;
    return ViewModule(b, ch, [&](const Board& bd, const Module& m) -> Code {
      *value = ReadEsccRegister(bd, m, ch.channel, ch.reg);
      return 0;
    });
  });
}

DWORD SerialWriteValue(const char* call, DWORD handle, DWORD value) {
  return OnLine(call, handle, [&](Bench& b, const SerialChannel& ch) -> Code {
    if (ch.role != SerialRole::kRegister) return orb::kChannelKind;
    uint64_t sentNs = 0;
    if (Code c = ChangeModule(b, ch, [&](const Board& bd, Module& m) -> Code {
          return LineCode(WriteEsccRegister(bd, m, ch.channel, ch.reg, static_cast<uint8_t>(value), &sentNs));
        }))
      return c;
    if (ch.reg == 8) ScheduleInterrupts(ch, sentNs);
    return 0;
  });
}

}  // namespace orbw32
