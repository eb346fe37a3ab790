// ORBW32 over the bench: the channels of the T-S04, T-S10 and T-S01 (bench/serial_ports.h).
// A record of the module's driver (55 bytes, the T-S01's 57) opens a channel's port; then
//  - a block write (u32 byte count) sends its bytes; on an RS-485 port the call returns when
//    the last of them has left the line, since the driver holds the pair until then;
//  - a block read (u32 count in and out) gives what has arrived, at most the count asked;
//  - control 171 enables an RS-485 port's driver, 172 disables it; 190 empties the receive
//    queue, 191 the transmit queue; the T-S01's 122 (u32 value 8 or 4) switches its RTS.
#include "serial_ports.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "bench/pins.h"
#include "bench/serial_ports.h"
#include "channel_table.h"
#include "deliveries.h"
#include "win32/sync.h"

using namespace bench;

namespace orbw32 {

namespace {

// Maps channel handles to ports of the bench's serial modules. Opening a record first sets up the
// port and only then issues a handle. Block reads, block writes and control calls look the handle
// up in one shared table and run their body against the module found there. Reads and writes only
// view the board, while open, close and control change it. Closing drops the handle before the
// port, so later calls stop at the lookup.
struct PortChannel {
  Place place;
  int channel = 0;
};

// The methods ending in Locked expect the caller to hold g_table.mutex; Find and Has are called
// without it.
ChannelTable<PortChannel> g_table;

std::optional<PortChannel> Find(DWORD h) { return g_table.Find(h); }

// Results other than kOk and kBadRecord all become kChannelCommand.
Code LineCode(SerialLineResult r) {
  switch (r) {
    case SerialLineResult::kOk: return 0;
    case SerialLineResult::kBadRecord: return orb::kChannelValue;
    default: return orb::kChannelCommand;
  }
}

// The body gets a copy of the table entry, so a close that erases the entry meanwhile doesn't pull
// it away. With no bench there is nothing to hand to Finish, so that code is returned directly.
template <class F>
DWORD OnPort(const char* call, DWORD handle, F body) {
  Bench* b = Bench::Current();
  if (!b) return orb::kNotInitialised;
  std::optional<PortChannel> ch = Find(handle);
  if (!ch) return Finish(b, orb::kInvalidHandle);
  const Place& p = ch->place;
  return Run(call, p.board, p.slot, p.layer, [&](Bench& bb) -> Code { return body(bb, *ch); });
}

// ModuleUsable is asked inside the change itself, so f gets its module reference only after the
// check passed on the same board state.
template <class F>
Code ChangeModule(Bench& b, const PortChannel& ch, F f) {
  return b.ChangeVolatile(ch.place.board, [&](Board& bd) -> Code {
    if (Code c = ModuleUsable(&bd, ch.place.slot, ch.place.layer, nullptr)) return c;
    return f(bd, *bd.ModuleAt(ch.place.slot, ch.place.layer));
  });
}

}  // namespace

std::optional<DWORD> OpenPortSerialChannel(const Place& place, DWORD size, const void* descriptor, DWORD* channel) {
  const auto* d = static_cast<const uint8_t*>(descriptor);
  if (!d || (size != kTs04RecordSize && size != kTs01RecordSize)) return std::nullopt;  // no View for others
  Bench* b = Bench::Current();
  if (!b) return std::nullopt;
  // A missing board, an empty slot and a record that PortSerialChannel doesn't take all end as
  // nullopt. Beyond this point a failure is returned as a code, which tells the caller the record
  // belonged here.
  const std::optional<int> line = b->View(place.board, [&](const Board* bd) -> std::optional<int> {
    const Module* m = bd ? bd->ModuleAt(place.slot, place.layer) : nullptr;
    if (!m) return std::nullopt;
    return PortSerialChannel(*m, d, size);
  });
  if (!line) return std::nullopt;
  return Run("orb_open_channel", place.board, place.slot, place.layer, [&](Bench& bb) -> Code {
    // Checked before the port is opened, so a null pointer leaves nothing to undo.
    if (!channel) return orb::kBadParameter;
    PortChannel ch{place, *line};
    // The handle is made only after this succeeds; a refused record leaves neither a table entry
    // nor a note on the bench.
    if (Code c = ChangeModule(bb, ch, [&](Board& bd, Module& m) -> Code {
          Code r = LineCode(OpenPortSerial(bd, m, ch.channel, d, size));
          if (!r) SettleStations(bd);
          return r;
        }))
      return c;
    const DWORD h = NewHandle();
    {
      std::lock_guard lock(g_table.mutex);
      g_table.AddLocked(h, ch);
    }
    bb.NoteChannelOpened(h, place.board, place.slot, place.layer, std::vector<uint8_t>(d, d + size));
    *channel = h;
    return 0;
  });
}

bool IsPortSerialChannel(DWORD handle) { return g_table.Has(handle); }

DWORD ClosePortSerialChannel(DWORD* handle) {
  Bench* b = Bench::Current();
  if (!b) return orb::kNotInitialised;
  std::optional<PortChannel> ch = Find(*handle);
  if (!ch) return Finish(b, orb::kInvalidHandle);
  // Comes before the entry is erased: a close refused here leaves the channel open and its handle
  // valid.
  if (Code c = b->Check("orb_close_channel", ch->place.board, ch->place.slot, ch->place.layer)) return Finish(b, c);
  {
    std::lock_guard lock(g_table.mutex);
    g_table.EraseLocked(*handle);
  }
  QuietChannel(*handle);
  ChangeModule(*b, *ch, [&](Board& bd, Module& m) -> Code {
    ClosePortSerial(bd, m, ch->channel);
    SettleStations(bd);
    return 0;
  });
  b->NoteChannelClosed(*handle);
  *handle = 0;
  return 0;
}

// Empties the table under its mutex and quiets the handles after releasing it. The ports on the
// modules are not touched.
void CloseAllPortSerialChannels() {
  std::map<DWORD, PortChannel> closed;
  {
    std::lock_guard lock(g_table.mutex);
    closed = g_table.TakeAllLocked();
  }
  for (const auto& [h, ch] : closed) QuietChannel(h);
}

// The body fills doneNs and rs485 through references, because the wait for the line happens after
// OnPort has returned, outside the view of the board.
DWORD PortSerialWriteBlock(DWORD handle, void* length, const void* data) {
  uint64_t doneNs = 0;
  bool rs485 = false;
  const DWORD code = OnPort("orb_write_channel_block", handle, [&](Bench& b, const PortChannel& ch) -> Code {
    if (!length) return orb::kBadParameter;
    const uint32_t n = Get32(length);
    if (n && !data) return orb::kBadParameter;
    return b.View(ch.place.board, [&](const Board* bd) -> Code {
      const Module* m = nullptr;
      if (Code c = ModuleUsable(bd, ch.place.slot, ch.place.layer, &m)) return c;
      rs485 = PortSerialType(*m, ch.channel) == LineType::Rs485;
      return LineCode(WritePortSerial(*bd, *m, ch.channel, static_cast<const uint8_t*>(data), n, &doneNs));
    });
  });
  // The low 16 bits alone decide success.
  if (!(code & 0xFFFF) && rs485) {
    const uint64_t now = WireNowNs();
    // Rounded up to whole milliseconds so the call doesn't return early: 2300000 ns left gives 3
    // ms. The comparison before it keeps the unsigned difference from wrapping.
    if (doneNs > now) ::Sleep(static_cast<DWORD>((doneNs - now + 999999) / 1000000));
  }
  return code;
}

// The count is overwritten only on success; after an error it still holds what the caller asked
// for.
DWORD PortSerialReadBlock(DWORD handle, void* length, void* buffer) {
  return OnPort("orb_read_channel_block", handle, [&](Bench& b, const PortChannel& ch) -> Code {
    if (!length) return orb::kBadParameter;
    const uint32_t want = Get32(length);
    if (want && !buffer) return orb::kBadParameter;
    std::vector<uint8_t> got;
    if (Code c = b.View(ch.place.board, [&](const Board* bd) -> Code {
          const Module* m = nullptr;
          if (Code e = ModuleUsable(bd, ch.place.slot, ch.place.layer, &m)) return e;
          return LineCode(ReadPortSerial(*bd, *m, ch.channel, want, &got));
        }))
      return c;
    // Asking for 0 bytes allows a null buffer, so an empty result must not reach memcpy.
    if (!got.empty()) std::memcpy(buffer, got.data(), got.size());
    Put32(length, 0, static_cast<uint32_t>(got.size()));
    return 0;
  });
}

DWORD PortSerialControl(DWORD handle, DWORD command, DWORD size, void* data) {
  return OnPort("orb_channel_control", handle, [&](Bench& b, const PortChannel& ch) -> Code {
    // Missing or short data counts as value 0 and not as an error, so commands that need no value
    // may pass null.
    const uint32_t value = data && size >= 4 ? Get32(data) : 0;
    return ChangeModule(b, ch, [&](Board& bd, Module& m) -> Code {
      if (!PortSerialControl(bd, m, ch.channel, command, value)) return orb::kChannelCommand;
      if (command == kPortRts) SettleStations(bd);
      return 0;
    });
  });
}

// Passing through OnPort keeps the order of errors: an unknown handle gives kInvalidHandle, a
// known one kChannelKind.
DWORD PortSerialRefused(const char* call, DWORD handle) {
  return OnPort(call, handle, [&](Bench&, const PortChannel&) -> Code { return orb::kChannelKind; });
}

}  // namespace orbw32
