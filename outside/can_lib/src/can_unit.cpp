// V049_LIB and JP64_LIB over the bench (can_lib.h). Each call finds the unit on the
// selected board and checks its driver tasks; then it works on the unit's state in this
// process (the controller's configuration, its message objects, the diagnosis word) and on
// the unit's node of the wires (bench/wires.h).
//
// Frames reach the receive objects when their last bit has passed: the wires report each
// frame sent in this process, and the library looks at its nodes at that frame's end, on
// the one clock (a clock source under the virtual clock, run by the thread that advances
// time; a thread of the library under the real clock, which also looks every 20 ms for what
// other processes sent). What a receive object takes, and each change of a node's bus
// state, goes to the driver task's parameter area and raises the unit's service request.
#include "can_unit.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <compare>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench.h"
#include "bench/can_controller.h"
#include "bench/can_units.h"
#include "bench/wires.h"
#include "win32/clock.h"

// QVXW32 after the platform's types, whose definitions it shares.
#include "qvxw32.h"

using namespace bench;

namespace canlib {

namespace {

namespace clk = w32::clock;

constexpr WORD kSlots = 11;
constexpr uint16_t kInterruptManagerTask[3] = {769, 770, 771};  // by link / 2
constexpr int64_t kPollMs = 20;
constexpr uint32_t kMaxObjects = 256;

struct Object {
  uint32_t id = 0;
  uint16_t flags = 0, task = 0, function = 0;
  std::array<uint8_t, 8> data{};
  uint8_t length = 0;
  bool receiveAll = false;  // the acceptance mask's object
  uint32_t mask = 0;
  uint32_t lastId = 0;      // receive-all: the identifier of the last frame it took
  bool Send() const { return (flags & CAN_OBJ_SEND) != 0; }
};

// A unit as this process drives it.
struct Unit {
  Bench* bench = nullptr;  // the bench it was found on (a new bench starts it afresh)
  std::string port;
  uint16_t task = 0;
  uint32_t request = 0;    // its service request
  bool configured = false, started = false;
  uint32_t bitRate = 0;
  bool extended = false;   // 29-bit identifiers
  WORD service[2] = {0, 0};  // task and function of its service function, as given
  std::map<DWORD, Object> objects;
  uint16_t diagnosis = 0;
  uint8_t busState = 0;    // 0 error active, 1 error passive, 2 bus off, as last reported
};

struct Key {
  uint16_t board = 0, unit = 0;
  auto operator<=>(const Key&) const = default;
};

std::mutex g_mutex;  // the units; never held while a service request is raised
std::map<Key, Unit> g_units;
DWORD g_nextHandle = 1;
std::atomic<int> g_started{0};  // units on a bus in this process

// Where a call found its unit.
struct Place {
  Bench* bench = nullptr;
  uint16_t board = 0;
  std::string port;
  uint16_t task = 0;
};

uint8_t StateOf(const CanStatus& s) {
  return s.state == CanState::BusOff ? 2 : s.state == CanState::Passive ? 1 : 0;
}

// ---- reception and service requests ----

struct Request {
  Bench* bench;
  uint16_t board, task;
  uint8_t state;
  DWORD handle;
  uint32_t word;
};

// The frames the units' nodes have received by now, and their bus states.
std::vector<Request> TakeArrivals() {
  std::vector<Request> out;
  Bench* current = Bench::Current();
  std::lock_guard lock(g_mutex);
  for (auto& [key, u] : g_units) {
    if (!u.started || u.bench != current) continue;
    while (std::optional<CanFrame> f = CanReceive(u.port)) {
      if (f->remote || f->extended != u.extended) continue;  // remote frames: the wires answer them
      auto taker = std::find_if(u.objects.begin(), u.objects.end(), [&](const auto& o) {
        return !o.second.Send() && !o.second.receiveAll && o.second.id == f->id;
      });
      if (taker == u.objects.end())
        taker = std::find_if(u.objects.begin(), u.objects.end(),
                             [&](const auto& o) { return o.second.receiveAll && (f->id & o.second.mask) == 0; });
      if (taker == u.objects.end()) continue;
      Object& o = taker->second;
      o.length = std::min<uint8_t>(f->length, 8);
      o.data = f->data;
      o.lastId = f->id;
      out.push_back({u.bench, key.board, u.task, u.busState, taker->first, u.request});
    }
    const uint8_t state = StateOf(GetCanStatus(u.port));
    if (state != u.busState) {
      u.busState = state;
      out.push_back({u.bench, key.board, u.task, state, 0, u.request});
    }
  }
  return out;
}

// Parameter byte 6 and dword 2 of the driver task, then the request; one after the other,
// so that each is read before the next overwrites it.
void Raise(const std::vector<Request>& requests) {
  for (const Request& r : requests) {
    r.bench->Change(r.board, [&](Board& bd) -> Code {
      auto t = bd.qvx.tasks.find(r.task);
      if (t == bd.qvx.tasks.end() || t->second.params.size() < 7) return 0;
      std::vector<uint8_t>& p = t->second.params;
      p[6] = r.state;
      for (int i = 0; i < 4; ++i) p[2 + i] = static_cast<uint8_t>(r.handle >> (8 * i));
      return 0;
    });
    r.bench->RaiseServiceRequest(r.board, r.word);
  }
}

std::recursive_mutex g_delivering;  // one look at the nodes at a time (a request's handler may look again)
std::atomic<bool> g_exiting{false};

void Deliver() {
  std::lock_guard lock(g_delivering);
  if (g_exiting) return;
  Raise(TakeArrivals());
}

// At the process's end the library's thread looks no more: the bench goes after the library.
struct ExitGuard {
  ~ExitGuard() {
    std::lock_guard lock(g_delivering);
    g_exiting = true;
  }
} g_exitGuard;

// When the units look at their nodes: at the ends of frames (times of the one clock).
class Arrivals final : public clk::ClockSource {
 public:
  Arrivals() {
    std::thread([this] { Loop(); }).detach();
    clk::AddSource(this);
  }

  void At(int64_t dueMs) {
    {
      std::lock_guard lock(mutex_);
      due_.push_back(dueMs);
      std::sort(due_.begin(), due_.end());
    }
    wake_.notify_all();
  }

  int64_t NextDueMs() override {
    std::lock_guard lock(mutex_);
    return due_.empty() ? clk::kNever : due_.front();
  }

  // Under the virtual clock, on the advancing thread.
  void RunDue(int64_t nowMs) override {
    if (!TakeDue(nowMs)) return;
    Deliver();
  }

 private:
  bool TakeDue(int64_t nowMs) {
    std::lock_guard lock(mutex_);
    auto end = std::upper_bound(due_.begin(), due_.end(), nowMs);
    if (end == due_.begin()) return false;
    due_.erase(due_.begin(), end);
    return true;
  }

  // Under the real clock: the frames' ends, and every 20 ms while a unit is on a bus.
  void Loop() {
    int64_t lastPoll = 0;
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        int64_t wait = 50;
        if (!clk::IsVirtual()) {
          const int64_t now = clk::NowMs();
          if (g_started > 0) wait = std::max<int64_t>(0, lastPoll + kPollMs - now);
          if (!due_.empty()) wait = std::min(wait, std::max<int64_t>(0, due_.front() - now));
        }
        if (wait > 0) wake_.wait_for(lock, std::chrono::milliseconds(wait));
      }
      if (clk::IsVirtual()) continue;
      const int64_t now = clk::NowMs();
      const bool due = TakeDue(now);
      if (due || (g_started > 0 && now - lastPoll >= kPollMs)) {
        lastPoll = now;
        Deliver();
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<int64_t> due_;
};

Arrivals& TheArrivals() {
  static Arrivals* a = new Arrivals();  // lives as long as the process: its thread does
  return *a;
}

// A frame sent in this process: the nodes are looked at when it has passed.
void OnTransmit(const CanTransmitNote& note) {
  if (g_started <= 0) return;
  const int64_t dueBenchMs = static_cast<int64_t>((note.endNs + 999999) / 1000000);
  TheArrivals().At(clk::NowMs() + std::max<int64_t>(0, dueBenchMs - static_cast<int64_t>(NowMs())));
}

void Listen() {
  static std::once_flag once;
  std::call_once(once, [] {
    TheArrivals();
    AddCanTransmitListener(OnTransmit);
  });
}

// ---- the calls ----

// The unit of a call on the selected board, or why there is none: CAN_ERR_* or 0x42 with
// the diagnosis in *diag (no unit or driver task there 0x22, no interrupt manager 0x32).
WORD Locate(const Variant& v, const char* call, WORD unit, Place& p, uint16_t* diag) {
  Bench* b = Bench::Current();
  const WORD card = qv8_get_selected_card();
  if (!b || card == 0xFFFF || !b->HasBoard(card)) return CAN_ERR_NO_BOARD;
  if (unit >= (v.link ? kQvxLinks : kSlots)) return CAN_ERR_UNIT;
  if (Code c = b->Check(std::string(v.prefix) + call, card, unit)) return static_cast<WORD>(c);
  p.bench = b;
  p.board = card;
  p.task = static_cast<uint16_t>(v.link ? unit + 1 : unit);
  return b->View(card, [&](const Board* bd) -> WORD {
    if (!bd || bd->family != Family::Qvx) return CAN_ERR_NO_BOARD;
    auto runs = [&](uint16_t task, uint16_t program) {
      auto t = bd->qvx.tasks.find(task);
      return t != bd->qvx.tasks.end() && t->second.program == program;
    };
    const Module* m = v.link ? nullptr : bd->ModuleAt(unit, 0);
    const bool present = v.link ? IsCanLink(*bd, unit) : (m && IsV49Module(*m) && m->reacts);
    if (!bd->reacting || !present || !runs(p.task, CAN_DRIVER_PROGRAM)) *diag = CAN_DIAG_NO_REACTION;
    else if (v.link && !runs(kInterruptManagerTask[unit / 2], CAN_INTERRUPT_MANAGER)) *diag = CAN_DIAG_INTERRUPT_MANAGER;
    if (*diag) return CAN_ERR_DIAGNOSIS;
    p.port = v.link ? std::to_string(card) + "/" + static_cast<char>('A' + unit) + "/CAN0" : PortAddress(*bd, *m, "CAN0");
    return 0;
  });
}

// The unit's state, made afresh on a new bench: another bench object, or a node that no
// longer runs at the rate the unit configured (a bench object made where an old one was).
// Under g_mutex.
Unit& Fresh(const Place& p, WORD unit) {
  Unit& u = g_units[{p.board, unit}];
  if (u.bench != p.bench || (u.configured && !p.port.empty() && GetCanStatus(p.port).bitRate != u.bitRate)) {
    if (u.started) --g_started;
    u = Unit{};
    u.bench = p.bench;
  }
  return u;
}

// The unit's state for a call that found it.
Unit& UnitAt(const Variant& v, const Place& p, WORD unit) {
  Unit& u = Fresh(p, unit);
  u.port = p.port;
  u.task = p.task;
  u.request = static_cast<uint32_t>(unit) << 8 | 1u;
  (void)v;
  return u;
}

// A call on the unit: `body` (under g_mutex) answers a diagnosis word, 0 for success; any
// other than 0 makes the result 0x42.
template <class F>
WORD OnUnit(const Variant& v, const char* call, WORD unit, F body) {
  Place p;
  uint16_t diag = 0;
  WORD r = Locate(v, call, unit, p, &diag);
  std::lock_guard lock(g_mutex);
  if (r == CAN_ERR_DIAGNOSIS) {
    Fresh(p, unit).diagnosis = diag;
    return r;
  }
  if (r) return r;
  Unit& u = UnitAt(v, p, unit);
  u.diagnosis = body(u, p);
  return u.diagnosis ? CAN_ERR_DIAGNOSIS : 0;
}

CanFrame FrameOf(const Unit& u, const Object& o, bool remote) {
  CanFrame f;
  f.id = o.id;
  f.extended = u.extended;
  f.remote = remote;
  f.length = remote ? 0 : o.length;
  if (!remote) f.data = o.data;
  return f;
}

// Drops the unit's message objects and the answers of its send objects.
void DropObjects(Unit& u) {
  for (const auto& [h, o] : u.objects)
    if (o.Send()) CanSetTransmitObject(u.port, FrameOf(u, o, false), true);
  u.objects.clear();
}

void SetStarted(Unit& u, bool started) {
  if (u.started != started) g_started += started ? 1 : -1;
  u.started = started;
}

// The bus timing the unit's EEPROM holds.
struct Timing {
  uint32_t quartzMHz = 8;
  uint16_t tq = 0, seg1 = 0, seg2 = 0, sjw = 0, samples = 0;
  bool terminated = false, extended = false;
};

// The EEPROM's timing, or the diagnosis that refuses it (0x24 out of range, 0x31 a link's
// word 12 that holds no BCD clock).
uint16_t ReadTiming(const Variant& v, const Place& p, WORD unit, Timing* t) {
  const uint16_t area = static_cast<uint16_t>(v.link ? 32 + unit : unit);
  std::array<uint16_t, 20> w{};
  const bool read = p.bench->View(p.board, [&](const Board* bd) {
    if (!bd) return false;
    for (uint16_t i = 0; i < w.size(); ++i)
      if (!QvxReadDirect(*bd, area, i, &w[i])) return false;
    return true;
  });
  if (!read) return CAN_DIAG_NO_REACTION;
  if (v.link) {
    const unsigned tens = w[12] >> 4 & 0xF, ones = w[12] & 0xF;
    if (tens > 9 || ones > 9 || tens * 10 + ones == 0) return CAN_DIAG_EEPROM_WORD12;
    t->quartzMHz = tens * 10 + ones;
    t->terminated = (w[13] >> 3 & 1) != 0;
    t->extended = (w[14] & 1) != 0;
    t->tq = w[15] & 0x1FFF;
    t->seg1 = w[16] & 0x1F;
    t->seg2 = w[17] & 0xF;
    t->sjw = w[18] & 0x7;
    t->samples = w[19] & 0x3;
  } else {
    t->tq = w[2] & 0x1FFF;
    t->seg1 = w[3] & 0x1F;
    t->seg2 = w[4] & 0xF;
    t->sjw = w[5] & 0x7;
    t->samples = w[6] & 0x3;
    t->terminated = (w[7] & 1) != 0;
    t->extended = (w[9] & 1) != 0;
  }
  const bool valid = t->tq != 0 && (t->quartzMHz * t->tq) % 1000 == 0 && t->tq <= 8000 && t->seg1 >= 3 &&
                     t->seg1 <= 16 && t->seg2 >= 2 && t->seg2 <= 8 && t->sjw >= 1 && t->sjw <= 4 &&
                     (t->samples == 1 || t->samples == 3) && t->seg1 + t->seg2 >= 7 && t->seg2 >= t->sjw &&
                     t->seg1 >= t->sjw + (t->samples == 3 ? 2 : 0);
  return valid ? 0 : CAN_DIAG_EEPROM_RANGE;
}

uint16_t SendResult(WireResult r) {
  switch (r) {
    case WireResult::kOk: return 0;
    case WireResult::kBusOff: return CAN_DIAG_NOT_SENT;
    case WireResult::kBusy: return CAN_DIAG_SEND_PENDING;
    case WireResult::kNotStarted: return CAN_DIAG_SEQUENCE;
    case WireResult::kBadFrame: return CAN_DIAG_PARAMETER;
    default: return CAN_DIAG_NO_REACTION;
  }
}

Object* Find(Unit& u, DWORD handle) {
  auto it = u.objects.find(handle);
  return it == u.objects.end() ? nullptr : &it->second;
}

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

WORD InitInternal(const Variant& v) {
  Bench* b = Bench::Current();
  const WORD card = qv8_get_selected_card();
  if (!b || card == 0xFFFF || !b->HasBoard(card)) return CAN_ERR_NO_BOARD;
  Listen();
  return static_cast<WORD>(b->Check(std::string(v.prefix) + "init_internal", card));
}

WORD ConfigModule(const Variant& v, WORD unit) {
  Listen();
  return OnUnit(v, "config_module", unit, [&](Unit& u, const Place& p) -> uint16_t {
    Timing t;
    if (uint16_t d = ReadTiming(v, p, unit, &t)) return d;
    DropObjects(u);
    SetStarted(u, false);
    u.configured = true;
    u.bitRate = 1000000000u / (uint32_t{t.tq} * (t.seg1 + t.seg2 + 1u));
    u.extended = t.extended;
    u.busState = 0;
    CanInit(u.port, u.bitRate, false);
    if (!v.link)
      p.bench->ChangeVolatile(p.board, [&](Board& bd) -> Code {
        if (Module* m = bd.ModuleAt(unit, 0)) SwitchCanTerminator(*m, "CAN0", t.terminated);
        return 0;
      });
    return 0;
  });
}

WORD StartCom(const Variant& v, WORD unit) {
  return OnUnit(v, "start_com", unit, [&](Unit& u, const Place&) -> uint16_t {
    if (!u.configured) return CAN_DIAG_SEQUENCE;
    CanInit(u.port, u.bitRate, true);
    u.busState = 0;
    SetStarted(u, true);
    return 0;
  });
}

WORD StopCom(const Variant& v, WORD unit) {
  return OnUnit(v, "stop_com", unit, [&](Unit& u, const Place&) -> uint16_t {
    if (u.configured) CanInit(u.port, u.bitRate, false);
    SetStarted(u, false);
    return 0;
  });
}

WORD ClearConfiguration(const Variant& v, WORD unit) {
  return OnUnit(v, "clear_configuration", unit, [&](Unit& u, const Place&) -> uint16_t {
    DropObjects(u);
    if (u.configured) CanInit(u.port, u.bitRate, false);
    SetStarted(u, false);
    return 0;
  });
}

WORD ConfigMsgObject(const Variant& v, WORD unit, DWORD* handle, const void* descriptor) {
  if (!handle || !descriptor) return CAN_ERR_PARAMETER;
  const auto* d = static_cast<const uint8_t*>(descriptor);
  Object o;
  o.id = static_cast<uint32_t>(d[0] | d[1] << 8 | d[2] << 16) | static_cast<uint32_t>(d[3]) << 24;
  if (v.link) {
    o.flags = Get16(d + 4);
    o.task = Get16(d + 6);
    o.function = Get16(d + 8);
  } else {
    o.flags = d[4];
    o.task = Get16(d + 5);
    o.function = Get16(d + 7);
  }
  return OnUnit(v, "config_msg_object", unit, [&](Unit& u, const Place&) -> uint16_t {
    if (!u.started) return CAN_DIAG_SEQUENCE;
    if ((o.flags & CAN_OBJ_PASSIVE) && !o.Send()) return CAN_DIAG_READ_ONLY;
    if (o.id > (u.extended ? 0x1FFFFFFFu : 0x7FFu)) return CAN_DIAG_PARAMETER;
    size_t exclusive = 0;
    for (const auto& [h, other] : u.objects) {
      if (!other.receiveAll && other.id == o.id) return CAN_DIAG_ID_IN_USE;
      if (other.flags & CAN_OBJ_EXCLUSIVE) ++exclusive;
    }
    if ((o.flags & CAN_OBJ_EXCLUSIVE) && exclusive >= CAN_MAX_EXCLUSIVE) return CAN_DIAG_EXCLUSIVE_FULL;
    if (u.objects.size() >= kMaxObjects) return CAN_DIAG_NO_MEMORY;
    const DWORD h = g_nextHandle++;
    u.objects[h] = o;
    if (o.Send()) CanSetTransmitObject(u.port, FrameOf(u, o, false));
    *handle = h;
    return 0;
  });
}

WORD SetData(const Variant& v, WORD unit, DWORD handle, const BYTE* data, BYTE length) {
  if (!data && length) return CAN_ERR_PARAMETER;
  return OnUnit(v, "set_data", unit, [&](Unit& u, const Place&) -> uint16_t {
    Object* o = Find(u, handle);
    if (!o) return CAN_DIAG_HANDLE;
    o->length = std::min<uint8_t>(length, 8);
    o->data.fill(0);
    if (o->length) std::memcpy(o->data.data(), data, o->length);
    if (o->Send()) CanSetTransmitObject(u.port, FrameOf(u, *o, false));
    return length > 8 ? CAN_DIAG_DATA_COUNT : 0;
  });
}

WORD SendData(const Variant& v, WORD unit, DWORD handle, bool request) {
  return OnUnit(v, request ? "send_data_request" : "send_data", unit, [&](Unit& u, const Place&) -> uint16_t {
    Object* o = Find(u, handle);
    if (!o || o->receiveAll) return CAN_DIAG_HANDLE;
    if (o->Send() == request) return CAN_DIAG_PARAMETER;  // data from send objects, requests from receive objects
    if (!u.started) return CAN_DIAG_SEQUENCE;
    return SendResult(CanSend(u.port, FrameOf(u, *o, request)));
  });
}

WORD SetAcceptanceMask(const Variant& v, WORD unit, const DWORD* mask, WORD mode) {
  if (!mask) return CAN_ERR_PARAMETER;
  const DWORD value = *mask;
  return OnUnit(v, "set_acceptance_mask", unit, [&](Unit& u, const Place&) -> uint16_t {
    if (!u.started) return CAN_DIAG_SEQUENCE;
    if (mode > 1 || (mode == 0 && u.extended)) return CAN_DIAG_PARAMETER;
    const uint32_t bits = mode == 0 ? value & 0x7FFu : value & 0x1FFFFFFFu;
    for (auto& [h, o] : u.objects)
      if (o.receiveAll) {
        o.mask = bits;
        return 0;
      }
    Object o;
    o.receiveAll = true;
    o.mask = bits;
    u.objects[g_nextHandle++] = o;
    return 0;
  });
}

WORD GetDiagnosis(const Variant& v, WORD unit) {
  Place p;
  uint16_t diag = 0;
  const WORD r = Locate(v, "get_diagnosis", unit, p, &diag);
  if (r == CAN_ERR_DIAGNOSIS) return diag;
  if (r) return 0;
  std::lock_guard lock(g_mutex);
  return UnitAt(v, p, unit).diagnosis;
}

WORD GetId(const Variant& v, WORD unit, DWORD handle, DWORD* identifier) {
  if (!identifier) return CAN_ERR_PARAMETER;
  return OnUnit(v, "get_id", unit, [&](Unit& u, const Place&) -> uint16_t {
    const Object* o = Find(u, handle);
    if (!o) return CAN_DIAG_HANDLE;
    *identifier = o->receiveAll ? o->lastId : o->id;
    return 0;
  });
}

WORD GetData(const Variant& v, WORD unit, DWORD handle, BYTE* data, BYTE* length) {
  if (!data || !length) return CAN_ERR_PARAMETER;
  return OnUnit(v, "get_data", unit, [&](Unit& u, const Place&) -> uint16_t {
    const Object* o = Find(u, handle);
    if (!o) return CAN_DIAG_HANDLE;
    const uint8_t n = std::min(*length, o->length);
    std::memcpy(data, o->data.data(), n);
    *length = n;
    return 0;
  });
}

WORD SetOutput(const Variant& v, WORD unit, WORD index, WORD value) {
  return OnUnit(v, v.link ? "set_led" : "set_dout", unit, [&](Unit&, const Place& p) -> uint16_t {
    if (index > (v.link ? 0 : 1)) return CAN_DIAG_PARAMETER;
    p.bench->ChangeVolatile(p.board, [&](Board& bd) -> Code {
      if (v.link) SetQvxLinkLed(bd, unit, value != 0);
      else if (Module* m = bd.ModuleAt(unit, 0)) SetV49Output(*m, index, value != 0);
      return 0;
    });
    return 0;
  });
}

WORD GetOutput(const Variant& v, WORD unit, WORD index) {
  bool on = false;
  const WORD r = OnUnit(v, v.link ? "get_led" : "get_dout", unit, [&](Unit&, const Place& p) -> uint16_t {
    if (index > (v.link ? 0 : 1)) return CAN_DIAG_PARAMETER;
    on = p.bench->View(p.board, [&](const Board* bd) {
      if (!bd) return false;
      if (v.link) return QvxLinkLed(*bd, unit);
      const Module* m = bd->ModuleAt(unit, 0);
      return m && V49Output(*m, index);
    });
    return 0;
  });
  return static_cast<WORD>((r & 0xFF) << 8 | (on ? 1 : 0));
}

}  // namespace canlib
