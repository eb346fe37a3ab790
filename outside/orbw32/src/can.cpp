// ORBW32 over the bench: the T-F04's channels. Its records are 16 bytes: u16 kind, u16,
// u16, u16 CAN channel (0 or 1), u32 identifier, u16 flags, u16:
//  - 0x0401 with 100, 100: the controller; a 14-byte block configures it (bench/
//    can_controller.h), control 166 starts it again after control 167 stopped it; its
//    callback gets the bus status as a u32: 4 with the line error's kind in the high half
//    (3 acknowledgement when no node took a frame it sent, 1 stuff for each frame at
//    another rate), 1 when an error counter reaches 96, 2 at bus off, 0 when the node is
//    error-active again;
//  - 0x0401 with 0, 0: receive all; after a write of the value 0 its callback gets every
//    frame the node receives as a 16-byte record (u32 identifier, u16 length at 6, data
//    from 8);
//  - 0x0D02: a transmit object; a block (0 to 8 bytes) sends a data frame of its identifier,
//    or with flag 0x40 is kept as the answer to remote frames of the identifier, which
//    control 166 also sends; its callback gets the length and data of each frame it sent
//    once a node acknowledged it;
//  - 0x0D01: a receive object; its callback gets each data frame of its identifier that the
//    node receives, and a block read gives the last one's data (none before: length 0);
//    control 166 sends a remote frame of the identifier;
//  - 0: the transceiver line; a byte written drives it (bit 0), a byte read gives its level;
//  - 0x0A02 with 0, 255: the diagnosis channel; a block read gives the controller's 256
//    register bytes.
// A frame uses the node's identifier size. Events reach the callbacks on the driver thread
// when the bench clock has passed the frame's end (deliveries.h); the frames of this
// process's sends are reported by the wires (bench/can_controller.h).
#include "can.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "bench/can_controller.h"
#include "bench/wires.h"
#include "channel_table.h"
#include "deliveries.h"

using namespace bench;

namespace orbw32 {

namespace {

enum class CanKind { kController, kReceiveAll, kTransmit, kReceive, kDiagnosis, kTransceiver };

struct CanChannel {
  Place place;
  int channel = 0;
  std::string port;  // the node's address on the wires
  CanKind kind = CanKind::kController;
  uint32_t id = 0;
  uint16_t flags = 0;
  OrbChannelCallback callback = nullptr;
  void* user = nullptr;
  bool receiving = false;  // receive all: after its write of 0
  bool answering = false;  // transmit object: an answer to remote frames is kept
  CanFrame answer;
  std::vector<uint8_t> last;  // receive object: the data of the last frame received
};

// What this process knows of a node: the bus status last reported, and its objects'
// data frames on their way, oldest first.
struct Node {
  uint32_t level = 0;
  std::deque<std::pair<uint32_t, DWORD>> sending;  // identifier, transmit object
};

constexpr uint16_t kAnswersRemote = 0x40;
constexpr Code kBusBusy = 0xA4E0, kBusOff = 0xA5E0, kNotConfigured = 0xA6E0;
constexpr uint32_t kLineError = 4, kStuffError = 1, kAckError = 3;
constexpr uint16_t kWarningLevel = 96;
constexpr DWORD kBusTag = 0xFFFFFFFFu;  // the driver thread's actions for the buses

ChannelTable<CanChannel> g_table;
std::mutex& g_mutex = g_table.mutex;
std::map<DWORD, CanChannel>& g_channels = g_table.Locked();
std::map<std::string, Node> g_nodes;

std::optional<CanChannel> Find(DWORD h) { return g_table.Find(h); }

std::optional<CanKind> KindOf(const uint8_t* d) {
  const uint16_t kind = Get16(d, 0), w1 = Get16(d, 2), w2 = Get16(d, 4);
  if (kind == 0x0401 && w1 == 100 && w2 == 100) return CanKind::kController;
  if (kind == 0x0401 && w1 == 0 && w2 == 0) return CanKind::kReceiveAll;
  if (kind == 0x0D02) return CanKind::kTransmit;
  if (kind == 0x0D01) return CanKind::kReceive;
  if (kind == 0x0A02 && w1 == 0 && w2 == 255) return CanKind::kDiagnosis;
  if (kind == 0) return CanKind::kTransceiver;
  return std::nullopt;
}

Code WireCode(WireResult r) {
  switch (r) {
    case WireResult::kOk: return 0;
    case WireResult::kBusy: return kBusBusy;
    case WireResult::kBusOff: return kBusOff;
    case WireResult::kNotStarted: return kNotConfigured;
    case WireResult::kBadFrame: return orb::kChannelValue;
    default: return orb::kChannelCommand;
  }
}

// An event to a channel's callback, on the driver thread now; only for a channel still
// open (under g_mutex, so that a close drops it or waits for it).
void DeliverLocked(DWORD h, std::vector<uint8_t> bytes) {
  auto it = g_channels.find(h);
  if (it == g_channels.end() || !it->second.callback) return;
  OrbChannelCallback callback = it->second.callback;
  void* user = it->second.user;
  QueueDelivery(h, 0, [h, callback, user, bytes = std::move(bytes)]() mutable {
    callback(h, user, static_cast<DWORD>(bytes.size()), bytes.data());
  });
}

void StatusLocked(const std::string& port, uint32_t status) {
  std::vector<uint8_t> b(4);
  Put32(b.data(), 0, status);
  for (const auto& [h, ch] : g_channels)
    if (ch.port == port && ch.kind == CanKind::kController) DeliverLocked(h, b);
}

uint32_t Level(const CanStatus& s) {
  if (s.state == CanState::BusOff) return 2;
  return s.tec >= kWarningLevel || s.rec >= kWarningLevel ? 1 : 0;
}

// A frame the node received: to its receive objects of the identifier (data frames) and
// its receiving receive-all channels.
void DispatchLocked(const std::string& port, const CanFrame& f) {
  for (auto& [h, ch] : g_channels) {
    if (ch.port != port) continue;
    if (ch.kind == CanKind::kReceive && !f.remote && ch.id == f.id) {
      ch.last.assign(f.data.begin(), f.data.begin() + std::min<uint8_t>(f.length, 8));
      DeliverLocked(h, ch.last);
    } else if (ch.kind == CanKind::kReceiveAll && ch.receiving) {
      std::vector<uint8_t> record(16);
      Put32(record.data(), 0, f.id);
      Put16(record.data(), 6, f.length);
      if (!f.remote) std::memcpy(record.data() + 8, f.data.data(), std::min<uint8_t>(f.length, 8));
      DeliverLocked(h, std::move(record));
    }
  }
}

// At a frame's end: the sender's event (or its acknowledgement error), the stuff errors,
// what this process's nodes received, and their bus status.
void AtFrameEnd(const CanTransmitNote& note) {
  std::set<std::string> ports;
  {
    std::lock_guard lock(g_mutex);
    for (const auto& [h, ch] : g_channels) ports.insert(ch.port);
  }
  std::vector<std::pair<std::string, CanFrame>> received;
  std::map<std::string, CanStatus> status;
  for (const std::string& p : ports) {
    while (std::optional<CanFrame> f = CanReceive(p)) received.emplace_back(p, *f);
    status[p] = GetCanStatus(p);
  }
  std::lock_guard lock(g_mutex);
  if (ports.count(note.sender)) {
    Node& node = g_nodes[note.sender];
    DWORD object = 0;
    for (auto it = node.sending.begin(); it != node.sending.end(); ++it)
      if (it->first == note.frame.id && !note.frame.remote) {
        object = it->second;
        node.sending.erase(it);
        break;
      }
    if (!object && !note.frame.remote)  // the answer to a remote frame
      for (const auto& [h, ch] : g_channels)
        if (ch.port == note.sender && ch.kind == CanKind::kTransmit && ch.answering && ch.id == note.frame.id) object = h;
    if (!note.acknowledged) StatusLocked(note.sender, kLineError | kAckError << 16);
    else if (object)
      DeliverLocked(object, std::vector<uint8_t>(note.frame.data.begin(),
                                                 note.frame.data.begin() + std::min<uint8_t>(note.frame.length, 8)));
  }
  for (const std::string& p : note.stuffErrors)
    if (ports.count(p)) StatusLocked(p, kLineError | kStuffError << 16);
  for (const auto& [p, f] : received) DispatchLocked(p, f);
  for (const auto& [p, s] : status) {
    Node& node = g_nodes[p];
    const uint32_t level = Level(s);
    if (level != node.level) StatusLocked(p, level);
    node.level = level;
  }
}

// The wires' report of a frame sent in this process: handled at its end, when one of this
// process's nodes is on a bus.
void OnTransmit(const CanTransmitNote& note) {
  {
    std::lock_guard lock(g_mutex);
    if (g_channels.empty()) return;
  }
  const int64_t dueMs = static_cast<int64_t>((note.endNs + 999999) / 1000000);
  QueueDelivery(kBusTag, std::max<int64_t>(0, dueMs - NowMs()), [note] { AtFrameEnd(note); });
}

// A call on an open CAN channel: faults first, then the body with the channel.
template <class F>
DWORD OnCan(const char* call, DWORD handle, F body) {
  Bench* b = Bench::Current();
  if (!b) return orb::kNotInitialised;
  std::optional<CanChannel> ch = Find(handle);
  if (!ch) return Finish(b, orb::kInvalidHandle);
  const Place& p = ch->place;
  return Run(call, p.board, p.slot, p.layer, [&](Bench& bb) -> Code { return body(bb, *ch); });
}

// Whether the node sends 29-bit identifiers.
bool Extended(Bench& b, const CanChannel& ch) {
  return b.View(ch.place.board, [&](const Board* bd) -> bool {
    const Module* m = bd ? bd->ModuleAt(ch.place.slot, ch.place.layer) : nullptr;
    std::optional<CanTiming> t = m ? CanControllerTiming(*m, ch.channel) : std::nullopt;
    return t && t->idBits == 29;
  });
}

CanFrame FrameOf(Bench& b, const CanChannel& ch, const uint8_t* data, uint16_t n, bool remote) {
  CanFrame f;
  f.id = ch.id;
  f.extended = Extended(b, ch);
  f.remote = remote;
  f.length = static_cast<uint8_t>(n);
  if (data && !remote) std::memcpy(f.data.data(), data, n);
  return f;
}

// Sends an object's frame; a data frame is remembered for its event.
Code Send(DWORD handle, const CanChannel& ch, const CanFrame& f) {
  if (!f.remote) {
    std::lock_guard lock(g_mutex);
    g_nodes[ch.port].sending.emplace_back(f.id, handle);
  }
  const WireResult r = CanSend(ch.port, f);
  if (r != WireResult::kOk && !f.remote) {
    std::lock_guard lock(g_mutex);
    auto& sending = g_nodes[ch.port].sending;
    for (auto it = sending.end(); it != sending.begin();) {
      --it;
      if (it->second == handle) {
        sending.erase(it);
        break;
      }
    }
  }
  return WireCode(r);
}

// Changes the controller's module (volatile state) through f.
template <class F>
Code ChangeModule(Bench& b, const CanChannel& ch, F f) {
  return b.ChangeVolatile(ch.place.board, [&](Board& bd) -> Code {
    if (Code c = ModuleUsable(&bd, ch.place.slot, ch.place.layer, nullptr)) return c;
    return f(static_cast<const Board&>(bd), *bd.ModuleAt(ch.place.slot, ch.place.layer));
  });
}

}  // namespace

std::optional<DWORD> OpenCanChannel(DWORD driver, const Place& place, DWORD size, const void* descriptor,
                                    OrbChannelCallback callback, void* user, DWORD* channel) {
  if (!descriptor || size < 16) return std::nullopt;
  const auto* d = static_cast<const uint8_t*>(descriptor);
  const std::optional<CanKind> kind = KindOf(d);
  if (!kind) return std::nullopt;
  Bench* b = Bench::Current();
  if (!b) return std::nullopt;
  const bool can = b->View(place.board, [&](const Board* bd) {
    const Module* m = bd ? bd->ModuleAt(place.slot, place.layer) : nullptr;
    return m && IsCanModule(*m);
  });
  if (!can) return std::nullopt;
  static std::once_flag listening;
  std::call_once(listening, [] { AddCanTransmitListener(OnTransmit); });
  return Run("orb_open_channel", place.board, place.slot, place.layer, [&](Bench& bb) -> Code {
    if (!channel) return orb::kBadParameter;
    CanChannel ch;
    ch.place = place;
    ch.channel = Get16(d, 6);
    if (ch.channel > 1) return orb::kBadParameter;
    Code c = bb.View(place.board, [&](const Board* bd) -> Code {
      const Module* m = nullptr;
      if (Code e = ModuleUsable(bd, place.slot, place.layer, &m)) return e;
      ch.port = PortAddress(*bd, *m, CanControllerPort(ch.channel));
      return 0;
    });
    if (c) return c;
    ch.kind = *kind;
    ch.id = Get32(d, 8);
    ch.flags = Get16(d, 12);
    ch.callback = callback;
    ch.user = user;
    const DWORD h = NewHandle();
    {
      std::lock_guard lock(g_mutex);
      g_table.AddLocked(h, ch);
    }
    bb.NoteChannelOpened(h, place.board, place.slot, place.layer, std::vector<uint8_t>(d, d + size));
    (void)driver;
    *channel = h;
    return 0;
  });
}

bool IsCanChannel(DWORD handle) { return g_table.Has(handle); }

DWORD CloseCanChannel(DWORD* handle) {
  Bench* b = Bench::Current();
  if (!b) return orb::kNotInitialised;
  std::optional<CanChannel> ch = Find(*handle);
  if (!ch) return Finish(b, orb::kInvalidHandle);
  if (Code c = b->Check("orb_close_channel", ch->place.board, ch->place.slot, ch->place.layer)) return Finish(b, c);
  {
    std::lock_guard lock(g_mutex);
    g_table.EraseLocked(*handle);
    for (auto& [port, node] : g_nodes)
      std::erase_if(node.sending, [&](const auto& s) { return s.second == *handle; });
  }
  QuietChannel(*handle);  // no callback of the channel runs or comes after this
  if (ch->answering) CanSetTransmitObject(ch->port, ch->answer, true);
  b->NoteChannelClosed(*handle);
  *handle = 0;
  return 0;
}

void CloseAllCanChannels() {
  std::map<DWORD, CanChannel> closed;
  {
    std::lock_guard lock(g_mutex);
    closed = g_table.TakeAllLocked();
    g_nodes.clear();
  }
  for (const auto& [h, ch] : closed) {
    QuietChannel(h);
    if (ch.answering) CanSetTransmitObject(ch.port, ch.answer, true);
  }
}

DWORD CanWriteBlock(DWORD handle, void* length, const void* data) {
  return OnCan("orb_write_channel_block", handle, [&](Bench& b, const CanChannel& ch) -> Code {
    if (!length) return orb::kBadParameter;
    const uint32_t n = Get16(length);
    if (n && !data) return orb::kBadParameter;
    const auto* bytes = static_cast<const uint8_t*>(data);
    switch (ch.kind) {
      case CanKind::kController: {
        if (n != 14) return orb::kBadParameter;
        const CanTiming t = DecodeCanTiming(bytes);
        Code c = ChangeModule(b, ch, [&](const Board& bd, Module& m) -> Code {
          return WireCode(ConfigureCanController(bd, m, ch.channel, t));
        });
        if (c) return c;
        std::lock_guard lock(g_mutex);
        Node& node = g_nodes[ch.port];
        node.sending.clear();
        if (node.level != 0) StatusLocked(ch.port, 0);  // error-active again
        node.level = 0;
        return 0;
      }
      case CanKind::kTransmit: {
        if (n > 8) return orb::kBadParameter;
        const CanFrame f = FrameOf(b, ch, bytes, static_cast<uint16_t>(n), false);
        if (!(ch.flags & kAnswersRemote)) return Send(handle, ch, f);
        if (Code c = WireCode(CanSetTransmitObject(ch.port, f))) return c;
        std::lock_guard lock(g_mutex);
        if (auto it = g_channels.find(handle); it != g_channels.end()) {
          it->second.answering = true;
          it->second.answer = f;
        }
        return 0;
      }
      default: return orb::kChannelKind;
    }
  });
}

DWORD CanReadBlock(DWORD handle, void* length, void* buffer) {
  return OnCan("orb_read_channel_block", handle, [&](Bench& b, const CanChannel& ch) -> Code {
    if (!length) return orb::kBadParameter;
    const uint32_t want = Get16(length);
    if (want && !buffer) return orb::kBadParameter;
    if (ch.kind == CanKind::kReceive) {
      std::lock_guard lock(g_mutex);
      auto it = g_channels.find(handle);
      const std::vector<uint8_t> none;
      const std::vector<uint8_t>& last = it == g_channels.end() ? none : it->second.last;
      const uint32_t n = std::min<uint32_t>(want, static_cast<uint32_t>(last.size()));
      if (n) std::memcpy(buffer, last.data(), n);
      Put16(length, 0, static_cast<uint16_t>(n));
      return 0;
    }
    if (ch.kind != CanKind::kDiagnosis) return orb::kChannelKind;
    std::array<uint8_t, 256> registers{};
    Code c = b.View(ch.place.board, [&](const Board* bd) -> Code {
      const Module* m = nullptr;
      if (Code e = ModuleUsable(bd, ch.place.slot, ch.place.layer, &m)) return e;
      registers = CanControllerRegisters(*bd, *m, ch.channel);
      return 0;
    });
    if (c) return c;
    const uint32_t n = std::min<uint32_t>(want, 256);
    if (n) std::memcpy(buffer, registers.data(), n);
    Put16(length, 0, static_cast<uint16_t>(n));
    return 0;
  });
}

DWORD CanWriteValue(const char* call, DWORD handle, DWORD value) {
  return OnCan(call, handle, [&](Bench& b, const CanChannel& ch) -> Code {
    if (ch.kind == CanKind::kTransceiver)
      return ChangeModule(b, ch, [&](const Board&, Module& m) -> Code {
        DriveCanTransceiver(m, ch.channel, (value & 1) != 0);
        return 0;
      });
    if (ch.kind != CanKind::kReceiveAll) return orb::kChannelKind;
    std::lock_guard lock(g_mutex);
    if (auto it = g_channels.find(handle); it != g_channels.end()) it->second.receiving = value == 0;
    return 0;
  });
}

DWORD CanReadValue(const char* call, DWORD handle, DWORD* value) {
  return OnCan(call, handle, [&](Bench& b, const CanChannel& ch) -> Code {
    if (ch.kind != CanKind::kTransceiver) return orb::kChannelKind;
    if (!value) return orb::kBadParameter;
    return b.View(ch.place.board, [&](const Board* bd) -> Code {
      const Module* m = nullptr;
      if (Code e = ModuleUsable(bd, ch.place.slot, ch.place.layer, &m)) return e;
      *value = CanTransceiverLevel(*m, ch.channel) ? 1 : 0;
      return 0;
    });
  });
}

DWORD CanControl(DWORD handle, DWORD command, DWORD, void*) {
  return OnCan("orb_channel_control", handle, [&](Bench& b, const CanChannel& ch) -> Code {
    if (command == 166 && ch.kind == CanKind::kReceive) return Send(handle, ch, FrameOf(b, ch, nullptr, 0, true));
    if (command == 166 && ch.kind == CanKind::kTransmit) {
      std::optional<CanChannel> now = Find(handle);
      if (!now || !now->answering) return orb::kChannelCommand;
      return Send(handle, ch, now->answer);
    }
    if ((command == 166 || command == 167) && ch.kind == CanKind::kController) {
      Code c = ChangeModule(b, ch, [&](const Board& bd, Module& m) -> Code {
        return WireCode(command == 166 ? StartCanController(bd, m, ch.channel) : StopCanController(bd, m, ch.channel));
      });
      if (!c && command == 166) {
        std::lock_guard lock(g_mutex);
        Node& node = g_nodes[ch.port];
        if (node.level != 0) StatusLocked(ch.port, 0);
        node.level = 0;
      }
      return c;
    }
    return orb::kChannelCommand;
  });
}

}  // namespace orbw32
