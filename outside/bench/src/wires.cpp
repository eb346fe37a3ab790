// The wires' common part (bench/wires.h): the models' ports, addresses, the machine's table
// of ports, the shared state and its encoding, how ports meet, cables, test ports, and the
// bench file's wiring, wire faults and cables.
#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>
#include <set>
#include <type_traits>
#include <utility>

#include "can_units_internal.h"
#include "codec.h"
#include "model.h"
#include "wires_internal.h"

namespace bench {

using nlohmann::json;

namespace {

// Guards the list behind Models(), which returns a bare reference, so callers hold this lock while
// they use it.
std::mutex g_modelsMutex;
std::vector<PortDeclarer>& Models() {
  // the shipped models' declarers come first
  static std::vector<PortDeclarer> models = {DeclareCanModulePorts, DeclareSerialModulePorts, DeclareDpSlavePorts,
                                             DeclareEthModulePorts, DeclareCpuModulePorts,
                                             DeclarePortSerialModulePorts, DeclareFieldbusMasterPorts,
                                             DeclareCanUnitPorts, DeclareInterfaceLinePorts};
  return models;
}

// Accepts COM1 to COM255 in one spelling each: COM0 and COM01 are refused, so a PC port has a
// single address string. At most three digits get through, so n cannot overflow. com may be null.
bool IsPcPort(const std::string& a, uint16_t* com) {
  if (a.size() < 4 || a.compare(0, 3, "COM") != 0 || a.size() > 6) return false;
  unsigned n = 0;
  for (size_t i = 3; i < a.size(); ++i) {
    if (a[i] < '0' || a[i] > '9') return false;
    n = n * 10 + unsigned(a[i] - '0');
  }
  if (n < 1 || n > 255 || a[3] == '0') return false;
  if (com) *com = static_cast<uint16_t>(n);
  return true;
}

// An address split into its parts: board, then slot:layer, slot or link letter, then port.
struct Address {
  // link 0 marks a module's address. layer stays 0 when the text gives a slot alone.
  uint16_t board = 0, slot = 0, layer = 0;
  char link = 0;
  std::string port;
};

// Five digits at most keep n below 100000, well inside 32 bits, before it is held against max.
// Leading zeros pass, and *out is written only on success.
bool Number(const std::string& s, uint32_t max, uint16_t* out) {
  if (s.empty() || s.size() > 5) return false;
  uint32_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + uint32_t(c - '0');
  }
  if (n > max) return false;
  *out = static_cast<uint16_t>(n);
  return true;
}

// "1/3:2/X" gives board 1, slot 3, layer 2, port X; "1/B/X" gives link B of board 1. Only the
// first two slashes split, so a port's name may hold more. On failure *a may be partly filled.
bool ParseAddress(const std::string& text, Address* a) {
  size_t s1 = text.find('/');
  if (s1 == std::string::npos) return false;
  size_t s2 = text.find('/', s1 + 1);
  if (s2 == std::string::npos || s2 + 1 >= text.size()) return false;
  if (!Number(text.substr(0, s1), 99, &a->board)) return false;
  std::string place = text.substr(s1 + 1, s2 - s1 - 1);
  a->port = text.substr(s2 + 1);
  if (place.size() == 1 && place[0] >= 'A' && place[0] <= 'Z') {
    a->link = place[0];
    return true;
  }
  size_t colon = place.find(':');
  if (colon == std::string::npos) return Number(place, 15, &a->slot);
  return Number(place.substr(0, colon), 15, &a->slot) && Number(place.substr(colon + 1), 15, &a->layer);
}

// "a serial port", "a CAN port", "an Ethernet port".
std::string KindName(PortKind k) {
  switch (k) {
    case PortKind::Serial: return "a serial port";
    case PortKind::Can: return "a CAN port";
    case PortKind::Ethernet: return "an Ethernet port";
  }
  return "a port";
}

// The port an address names on the machine, or the reason there is none.
std::optional<PortSpec> ResolveAddress(const std::map<uint16_t, Board>& boards, const std::string& text,
                                       std::string* why) {
  uint16_t com = 0;
  // A COM name is taken by its spelling alone and counts as a serial port; no board is searched
  // for it.
  if (IsPcPort(text, &com)) {
    PortSpec pc;
    pc.name = text;
    pc.kind = PortKind::Serial;
    return pc;
  }
  Address a;
  if (!ParseAddress(text, &a)) {
    *why = "\"" + text + "\" is not a port's address (board/slot:layer/port, board/slot/port, board/link/port or COMn)";
    return std::nullopt;
  }
  auto b = boards.find(a.board);
  if (b == boards.end()) {
    *why = "there is no board " + std::to_string(a.board);
    return std::nullopt;
  }
  std::vector<PortSpec> ports;
  if (a.link) {
    // Without a module, DeclaredPorts gives the ports of all the board's links at once, so both
    // the link letter and the name must match.
    ports = DeclaredPorts(b->second, nullptr);
    for (const auto& p : ports)
      if (p.link == a.link && p.name == a.port) return p;
    *why = "board " + std::to_string(a.board) + " has no port \"" + a.port + "\" on a link " + a.link;
    return std::nullopt;
  }
  const Module* m = b->second.ModuleAt(a.slot, a.layer);
  if (!m) {
    *why = "board " + std::to_string(a.board) + " has no module at slot " + std::to_string(a.slot) + " layer " +
           std::to_string(a.layer);
    return std::nullopt;
  }
  for (const auto& p : DeclaredPorts(b->second, m))
    if (p.name == a.port) return p;
  *why = "the module at board " + std::to_string(a.board) + " slot " + std::to_string(a.slot) + " layer " +
         std::to_string(a.layer) + " has no port \"" + a.port + "\"";
  return std::nullopt;
}

// Queue limits for the ports that no model declares; a module's or link's port brings its own in
// its PortSpec.
constexpr uint32_t kQueueOfPc = 4096;
constexpr uint32_t kQueueOfTest = 4096;

}  // namespace

// Adding a declarer twice keeps one entry. The position matters, since DeclaredPorts asks the
// models in list order. A table that Bench::Wires has already built is not rebuilt by this.
void AddPortModel(PortDeclarer declarer) {
  std::lock_guard lock(g_modelsMutex);
  auto& m = Models();
  if (std::find(m.begin(), m.end(), declarer) == m.end()) m.push_back(declarer);
}

void RemovePortModel(PortDeclarer declarer) {
  std::lock_guard lock(g_modelsMutex);
  auto& m = Models();
  m.erase(std::remove(m.begin(), m.end(), declarer), m.end());
}

// A null module asks for the ports of the board's links, otherwise for those of that module. The
// declarers run on a copy of the list, outside the lock, so one of them may itself call into this
// registry without a deadlock.
std::vector<PortSpec> DeclaredPorts(const Board& board, const Module* module) {
  std::vector<PortDeclarer> models;
  {
    std::lock_guard lock(g_modelsMutex);
    models = Models();
  }
  std::vector<PortSpec> out;
  for (PortDeclarer d : models) {
    d(board, module, out);
    // For a module the first model that declares a port wins, and later ones are not asked.
    if (!out.empty() && module) break;  // a board's links may have the ports of several models
  }
  if (module)
    for (auto& p : out) p.link = 0;
  return out;
}

// The one spelling under which a port's state is kept. Board 1, slot 3, layer 0, port X is "1/3/X"
// in the Qvx family and "1/3:0/X" elsewhere; Bench::Wires makes the other spelling lead to the
// same port.
std::string PortAddress(const Board& board, const Module& module, const std::string& port) {
  if (board.family == Family::Qvx && module.layer == 0)
    return std::to_string(board.number) + "/" + std::to_string(module.slot) + "/" + port;
  return std::to_string(board.number) + "/" + std::to_string(module.slot) + ":" + std::to_string(module.layer) + "/" +
         port;
}

// The bench clock counts milliseconds, so this moves in steps of 1000000 ns, while arrival times
// on the wires are finer than that.
uint64_t WireNowNs() { return NowMs() * 1000000ull; }

// ---- The machine's table of ports ----

WireCache& Bench::Wires() {
  // Built once, under this lock, from the initial boards and the cables; later calls return the
  // same table. It is stored in impl_ only when complete.
  std::lock_guard lock(impl_->wiresMutex);
  if (impl_->wires) return *impl_->wires;
  auto c = std::make_shared<WireCache>();
  auto add = [&](PortInfo info) {
    // index is the port's position in ports. byAddress, partner, buses and stateOf all rely on it,
    // so entries must not be moved or removed afterwards.
    info.index = static_cast<int>(c->ports.size());
    c->byAddress[info.address] = info.index;
    c->ports.push_back(std::move(info));
  };
  // A module's serial channels pair up in their order (A with B, C with D) for "crossed";
  // so do a board's links'.
  auto pair = [&](const std::vector<int>& serials) {
    // With an odd number of channels the last one gets no partner: of three, the first two pair up
    // and the third is left alone.
    for (size_t i = 0; i + 1 < serials.size(); i += 2) {
      c->ports[size_t(serials[i])].partner = serials[i + 1];
      c->ports[size_t(serials[i + 1])].partner = serials[i];
    }
  };
  // A group is one board's links, one module or one PC port. Joined and the searches through ports
  // compare it to stay within one module.
  int group = 0;
  for (const auto& [number, board] : impl_->initial) {
    std::vector<int> linkSerials;
    for (const PortSpec& spec : DeclaredPorts(board, nullptr)) {
      PortInfo info;
      // The key has the form link/port, the same that ReadLinkWiring builds with its prefix; the
      // two must stay alike.
      const std::string local = std::string(1, spec.link) + "/" + spec.name;
      info.address = std::to_string(number) + "/" + local;
      info.spec = spec;
      info.owner = PortOwner::Link;
      info.board = number;
      info.group = group;
      if (auto w = board.portWiring.find(local); w != board.portWiring.end()) info.wiring = w->second;
      if (auto f = board.wireFaults.find(local); f != board.wireFaults.end()) info.faults = f->second;
      // Taken before add(), when the size is still the index this port is about to get.
      if (spec.kind == PortKind::Serial) linkSerials.push_back(static_cast<int>(c->ports.size()));
      add(std::move(info));
    }
    pair(linkSerials);
    ++group;
    for (const Module& m : board.modules) {
      std::vector<PortSpec> specs = DeclaredPorts(board, &m);
      if (specs.empty()) continue;
      const bool onAdapter = AdapterUnder(board, m) != nullptr;
      if (onAdapter) {
        // The adapter sits one layer below the module it carries; Joined subtracts the same 1 when
        // it looks up the nets.
        const auto layer = static_cast<uint16_t>(m.layer - 1);
        // WithWires reads the nets of the adapters listed here at each call. The nets stored below
        // are a first value for a call that cannot get the board.
        c->adapters.push_back({number, m.slot, layer});
        if (const Adapter* adapter = AdapterAt(board, m.slot, layer))
          c->lastNets[NetsKey(number, m.slot, layer)] = AdapterPinNets(*adapter);
      }
      std::vector<int> serials;
      for (const PortSpec& spec : specs) {
        PortInfo info;
        info.address = PortAddress(board, m, spec.name);
        info.spec = spec;
        info.board = number;
        info.slot = m.slot;
        info.layer = m.layer;
        info.onAdapter = onAdapter;
        info.group = group;
        // Wiring from the bench file does not apply to a module on an adapter: there the adapter's
        // nets decide what is joined. Wire faults apply either way.
        if (auto w = m.portWiring.find(spec.name); w != m.portWiring.end() && !onAdapter) info.wiring = w->second;
        if (auto f = m.wireFaults.find(spec.name); f != m.wireFaults.end()) info.faults = f->second;
        if (spec.kind == PortKind::Serial) serials.push_back(static_cast<int>(c->ports.size()));
        // A port of layer 0 answers to both spellings of its address (b/s/P, b/s:0/P).
        if (m.layer == 0)
          c->byAddress[std::to_string(number) + "/" + std::to_string(m.slot) +
                       (board.family == Family::Qvx ? ":0/" : "/") + spec.name] = static_cast<int>(c->ports.size());
        add(std::move(info));
      }
      pair(serials);
      ++group;
    }
  }
  // A PC port exists in the table only if a cable names it. The byAddress test keeps a COM port
  // named by two cables from being entered twice.
  for (const CableSpec& cable : impl_->cables) {
    for (const std::string& end : {cable.a, cable.b}) {
      uint16_t com = 0;
      if (!IsPcPort(end, &com) || c->byAddress.count(end)) continue;
      PortInfo info;
      info.address = end;
      info.spec.name = end;
      info.spec.queueSize = kQueueOfPc;
      info.owner = PortOwner::Pc;
      info.com = com;
      info.group = group++;
      add(std::move(info));
    }
  }
  // Collects the CAN and Ethernet ports by bus or segment name. Serial ports are left out because
  // their wiring is a word such as "crossed", not a name that ports share.
  for (size_t i = 0; i < c->ports.size(); ++i)
    if (!c->ports[i].wiring.empty() && c->ports[i].spec.kind != PortKind::Serial)
      c->buses[c->ports[i].wiring].push_back(static_cast<int>(i));
  c->cables = impl_->cables;
  // Crossed compares these strings with the ports' addresses directly, so a cable end left in the
  // other spelling of layer 0 would never match.
  for (CableSpec& cable : c->cables)  // its ends as the ports' addresses are spelt
    for (std::string* end : {&cable.a, &cable.b})
      if (auto it = c->byAddress.find(*end); it != c->byAddress.end()) *end = c->ports[size_t(it->second)].address;
  c->stateOf.assign(c->ports.size(), nullptr);
  c->livePath = StateDir() + "/wires.live";
  impl_->wires = c;
  return *c;
}

// ---- A call's view ----

std::vector<const PortInfo*> Wires::TestPorts() {
  // Built at the first request and kept for this view, so the pointers handed out can be compared
  // with one another, as Crossed does.
  if (!testsMade_) {
    testsMade_ = true;
    for (const auto& [address, s] : c_.state.ports) {
      if (!s.test) continue;
      PortInfo info;
      info.address = address;
      // Drops the five characters of "test/".
      info.spec.name = address.substr(5);
      info.spec.kind = s.kind;
      info.spec.queueSize = kQueueOfTest;
      info.owner = PortOwner::Test;
      // The first test port gets -2, the next -3: each has its own group, and none can equal a
      // table port's group, which counts up from 0.
      info.group = -2 - static_cast<int>(tests_.size());
      tests_.push_back(std::move(info));
    }
  }
  std::vector<const PortInfo*> out;
  for (const auto& t : tests_) out.push_back(&t);
  return out;
}

// Takes either spelling of a table port's address. The shared state's test ports are looked
// through only for addresses that begin with "test/". Returns null for anything else, including a
// bus name.
const PortInfo* Wires::Find(const std::string& address) {
  if (auto it = c_.byAddress.find(address); it != c_.byAddress.end()) return &c_.ports[size_t(it->second)];
  if (address.compare(0, 5, "test/") == 0)
    for (const PortInfo* t : TestPorts())
      if (t->address == address) return t;
  return nullptr;
}

// Gives the port's shared state, making an entry of the port's kind at first use. Table ports keep
// a pointer in stateOf to save the search by address; WithWires clears those pointers whenever it
// loads the state anew.
PortState& Wires::State(const PortInfo& p) {
  PortState** kept = p.index >= 0 ? &c_.stateOf[size_t(p.index)] : nullptr;
  PortState* s = kept ? *kept : nullptr;
  if (!s) {
    auto it = c_.state.ports.find(p.address);
    if (it != c_.state.ports.end()) {
      s = &it->second;
    } else {
      s = &c_.state.ports[p.address];
      s->kind = p.spec.kind;
    }
    if (kept) *kept = s;
  }
  // EncodeWires then encodes this port again, but that happens only if the caller also sets
  // changed.
  s->encodedFresh = false;  // the caller may change it
  return *s;
}

// True when pin a of p and pin b of q lie on the same net of the adapter under their module. An
// unknown pin name, a pin outside 1 to 40 or an adapter whose nets could not be read counts as not
// joined.
bool Wires::Joined(const PortInfo& p, const char* a, const PortInfo& q, const char* b) const {
  if (!p.onAdapter || !q.onAdapter || p.group != q.group) return false;
  auto pa = p.spec.pins.find(a);
  auto qb = q.spec.pins.find(b);
  if (pa == p.spec.pins.end() || qb == q.spec.pins.end()) return false;
  if (pa->second < 1 || pa->second > 40 || qb->second < 1 || qb->second > 40) return false;
  auto nets = nets_.find(NetsKey(p.board, p.slot, uint16_t(p.layer - 1)));
  if (nets == nets_.end()) return false;
  return nets->second[size_t(pa->second)] == nets->second[size_t(qb->second)];
}

// The far ends whose lines meet p's crosswise: through plugged cables, test ports, and loopback or
// crossed wiring. Each port appears once, and p itself is among them when it is looped back.
std::vector<const PortInfo*> Wires::Crossed(const PortInfo& p) {
  std::vector<const PortInfo*> out;
  auto add = [&](const PortInfo* q) {
    if (q && std::find(out.begin(), out.end(), q) == out.end()) out.push_back(q);
  };
  for (const CableSpec& cable : c_.cables) {
    auto plugged = c_.state.cables.find(cable.name);
    // The shared state's plug position wins; the bench file's value counts only while the state
    // has no entry for the cable.
    if (plugged == c_.state.cables.end() ? !cable.plugged : !plugged->second) continue;
    if (cable.a == p.address) add(Find(cable.b));
    if (cable.b == p.address) add(Find(cable.a));
  }
  // The join is stored on the test port alone, so it is followed both ways: from the joined port
  // to t, and from t to the joined port. When joined is a bus name, Find gives null and nothing is
  // added.
  for (const PortInfo* t : TestPorts()) {
    const std::string& joined = c_.state.ports[t->address].joined;
    if (joined == p.address) add(t);
    if (t == &p) add(Find(joined));
  }
  if ((p.owner == PortOwner::Module || p.owner == PortOwner::Link) && !p.onAdapter) {
    if (p.wiring == "loopback") add(&p);
    if (p.partner >= 0) {
      const PortInfo& other = c_.ports[size_t(p.partner)];
      // It is enough that one channel of the pair is wired "crossed"; both then see each other.
      if (p.wiring == "crossed" || other.wiring == "crossed") add(&other);
    }
  }
  return out;
}

// Ports that hear what p sends: the crossed ones and, on an adapter, those whose receiving pins
// share nets with p's sending pins. Differing line types and switched-off receivers are sorted out
// later, in Transmit.
std::vector<const PortInfo*> Wires::SerialReceivers(const PortInfo& p) {
  std::vector<const PortInfo*> out = Crossed(p);
  if (p.onAdapter) {
    LineType type = State(p).serial.type;
    for (const PortInfo& q : c_.ports) {
      if (q.group != p.group || q.spec.kind != PortKind::Serial) continue;
      bool joined = false;
      switch (type) {
        // q may be p itself here, so an adapter that ties TxD to RxD of one channel makes a
        // loopback.
        case LineType::Rs232: joined = Joined(p, "TxD", q, "RxD"); break;
        // Both wires of the pair must be joined; one alone carries nothing.
        case LineType::Rs422: joined = Joined(p, "TX+", q, "RX+") && Joined(p, "TX-", q, "RX-"); break;
        // D+ and D- are both sending and receiving pins, so p would trivially be joined to itself;
        // it is left out and does not hear its own characters.
        case LineType::Rs485: joined = &q != &p && Joined(p, "D+", q, "D+") && Joined(p, "D-", q, "D-"); break;
      }
      if (joined && std::find(out.begin(), out.end(), &q) == out.end()) out.push_back(&q);
    }
  }
  return out;
}

// An input is on when at least one output joined to it is on. Stuck lines come in at two points:
// an output's at its source, seen by everyone joined to it, and p's own inputs at the end, over
// whatever the wiring gives.
ModemInputs Wires::Modem(const PortInfo& p) {
  auto output = [&](const PortInfo& q, const char* line) {
    if (auto s = q.faults.stuckModem.find(line); s != q.faults.stuckModem.end()) return s->second;
    const PortState& st = State(q);
    // The callers below pass just "RTS" and "DTR", so the first letter tells them apart.
    return line[0] == 'R' ? st.rts : st.dtr;
  };
  ModemInputs in;
  for (const PortInfo* q : Crossed(p)) {
    // Over a crossed join RTS reaches CTS, and DTR reaches both DSR and DCD.
    in.cts = in.cts || output(*q, "RTS");
    in.dsr = in.dsr || output(*q, "DTR");
    in.dcd = in.dcd || output(*q, "DTR");
  }
  if (p.onAdapter)
    for (const PortInfo& q : c_.ports) {
      if (q.group != p.group || q.spec.kind != PortKind::Serial) continue;
      // On an adapter each input follows its own pin, so DSR and DCD can differ here.
      if (Joined(p, "CTS", q, "RTS")) in.cts = in.cts || output(q, "RTS");
      if (Joined(p, "DSR", q, "DTR")) in.dsr = in.dsr || output(q, "DTR");
      if (Joined(p, "DCD", q, "DTR")) in.dcd = in.dcd || output(q, "DTR");
    }
  const auto& stuck = p.faults.stuckModem;
  if (auto s = stuck.find("CTS"); s != stuck.end()) in.cts = s->second;
  if (auto s = stuck.find("DSR"); s != stuck.end()) in.dsr = s->second;
  if (auto s = stuck.find("DCD"); s != stuck.end()) in.dcd = s->second;
  return in;
}

const std::string* Wires::BusName(const PortInfo& p) {
  if (p.owner == PortOwner::Test) {
    // A test port's joined holds either a port's address or a bus name. If Find knows it, it is a
    // port, which Crossed deals with; otherwise it is the name of a bus.
    const std::string& joined = c_.state.ports[p.address].joined;
    return Find(joined) ? nullptr : &joined;
  }
  return p.wiring.empty() ? nullptr : &p.wiring;
}

// Gathers every port of p's kind that can be reached from p, over however many cables, buses and
// adapter nets. p comes first, and each port appears once.
std::vector<const PortInfo*> Wires::Members(const PortInfo& p) {
  std::vector<const PortInfo*> out;
  out.reserve(8);
  out.push_back(&p);
  std::vector<const std::string*> buses;
  buses.reserve(4);
  auto add = [&](const PortInfo* q) {
    if (q && q->spec.kind == p.spec.kind && std::find(out.begin(), out.end(), q) == out.end()) out.push_back(q);
  };
  // out is both the result and the list of ports still to visit. It grows during the walk, hence
  // the index instead of iterators, which push_back could invalidate.
  for (size_t i = 0; i < out.size(); ++i) {
    const PortInfo& x = *out[i];
    for (const PortInfo* q : Crossed(x)) add(q);
    const std::string* bus = BusName(x);
    // Each bus is opened up once, however many of its members are reached.
    if (bus && std::none_of(buses.begin(), buses.end(), [&](const std::string* b) { return *b == *bus; })) {
      buses.push_back(bus);
      if (auto b = c_.buses.find(*bus); b != c_.buses.end())
        for (int q : b->second) add(&c_.ports[size_t(q)]);
      // Test ports are not in c_.buses, so they are matched by name; two of them can meet on a bus
      // that no module is wired to.
      for (const PortInfo* t : TestPorts())
        if (const std::string* tb = BusName(*t); tb && *tb == *bus) add(t);
    }
    if (x.onAdapter)
      for (const PortInfo& q : c_.ports) {
        // Skipping x matters little for the result, as add() drops duplicates, but it saves the
        // net lookups.
        if (q.group != x.group || &q == &x || q.spec.kind != x.spec.kind) continue;
        bool joined = x.spec.kind == PortKind::Can
                          ? Joined(x, "CAN-H", q, "CAN-H") && Joined(x, "CAN-L", q, "CAN-L")
                          : (Joined(x, "TX+", q, "RX+") && Joined(x, "TX-", q, "RX-")) ||
                                (Joined(x, "RX+", q, "TX+") && Joined(x, "RX-", q, "TX-"));
        if (joined) add(&q);
      }
  }
  return out;
}

// ---- The shared state ----

namespace {

// Written first and compared first by DecodeWires. Give it another value whenever the encoding
// changes, or a state of the old layout would be read at the wrong offsets.
constexpr uint32_t kWiresLayout = 0x57520002;

// A port's fixed fields, and the items of its inboxes, as the encoding holds them.
#pragma pack(push, 1)
struct PackedPort {
  // The order and widths of these fields are the format itself: EncodePort writes the struct in
  // place and DecodeWires copies it back whole. Packed, it takes 60 bytes.
  uint8_t kind, test, lineType;
  uint32_t baud;
  // lines holds four switches by bit: 1 receiver on, 2 driver on, 4 RTS, 8 DTR.
  uint8_t dataBits, parity, stopHalves, lines, flags;
  uint64_t txFreeNs;
  uint32_t bitRate;
  // By bit: 1 started, 2 bus off, 4 overflow, 8 promiscuous.
  uint8_t canBits;
  uint16_t tec, rec;
  uint8_t lastError;
  uint64_t busFreeNs;
  uint8_t mac[6];
  // The last three are the counters of FaultBusy and FaultLost. Kept in the shared state, they
  // carry a fault's progress from one process to the next.
  uint32_t megabits, sent, lostUsed, busyUsed;
};
struct PackedChar {
  // Cursor::Put writes these fields one by one, so their order and widths must match it here: 1 +
  // 1 + 8 = 10 bytes.
  uint8_t value, flags;
  uint64_t atNs;
};
struct PackedCan {
  uint32_t id;
  uint8_t bits, length;
  uint8_t data[8];
  uint64_t atNs;
};
#pragma pack(pop)


void Get(Reader& r, SerialChar& c) {
  PackedChar p{};
  r.Raw(&p, sizeof p);
  c = {p.value, p.flags, p.atNs};
}

void Get(Reader& r, CanFrame& f) {
  PackedCan p{};
  r.Raw(&p, sizeof p);
  f.id = p.id;
  f.extended = p.bits & 1;
  f.remote = p.bits & 2;
  // data has room for eight bytes, so a larger length in the blob is cut to 8 before anyone uses
  // it as a bound.
  f.length = std::min<uint8_t>(p.length, 8);
  std::memcpy(f.data.data(), p.data, 8);
  f.atNs = p.atNs;
}
void Get(Reader& r, EthFrame& f) {
  r.Raw(f.destination.data(), 6);
  r.Raw(f.source.data(), 6);
  f.type = r.Num<uint16_t>();
  // The payload is the one part of varying size; Cursor::Put stores its length as 32 bits before
  // its bytes.
  r.Bytes(f.payload);
  f.atNs = r.Num<uint64_t>();
}
// A port's entry in the encoding: its address, the port it joined, its fixed fields, its
// inboxes and transmit objects. Its size is counted first; then every field is stored where
// it lies, in one piece of memory.
class Cursor {
 public:
  // Writes without a bounds check. The caller must have made exactly enough room, which EncodePort
  // counts beforehand.
  explicit Cursor(char* at) : at_(at) {}
  template <class T>
  void Num(T v) {
    // Copied bytewise because at_ may stand at an address not aligned for T.
    std::memcpy(at_, &v, sizeof v);
    at_ += sizeof v;
  }
  void Bytes(const void* p, size_t n) {
    if (n) std::memcpy(at_, p, n);
    at_ += n;
  }
  void Text(const std::string& s) {
    Num(uint32_t(s.size()));
    Bytes(s.data(), s.size());
  }
  void Put(const SerialChar& c) {
    Num(c.value);
    Num(c.flags);
    Num(c.atNs);
  }
  void Put(const CanFrame& f) {
    Num(f.id);
    Num(uint8_t((f.extended ? 1 : 0) | (f.remote ? 2 : 0)));
    Num(f.length);
    // All eight data bytes are stored whatever the length, so each CAN frame takes 22 bytes and
    // EncodePort can multiply instead of walking the list.
    Bytes(f.data.data(), 8);
    Num(f.atNs);
  }
  void Put(const EthFrame& f) {
    Bytes(f.destination.data(), 6);
    Bytes(f.source.data(), 6);
    Num(f.type);
    Num(uint32_t(f.payload.size()));
    Bytes(f.payload.data(), f.payload.size());
    Num(f.atNs);
  }
  template <class List>
  void Items(const List& items) {
    Num(uint32_t(items.size()));
    for (const auto& x : items) Put(x);
  }
  template <class T>
  void Box(const Inbox<T>& box) {
    // GetInbox reads the two lists back in this same order, each with its own count in front.
    Items(box.coming);
    Items(box.queue);
  }
  char* at() const { return at_; }
  void Skip(size_t n) { at_ += n; }

 private:
  char* at_;
};
// EncodePort counts with these sizes while Put writes field by field; a field added on one side
// alone stops the build here.
static_assert(sizeof(PackedChar) == 10 && sizeof(PackedCan) == 22);
// Both addresses, the type, the payload's length and the arrival time come to 26 bytes, the same
// 26 that DecodeWires passes as the least size of a frame.
constexpr size_t kEthFixed = 6 + 6 + 2 + 4 + 8;

template <class List>
size_t EthBytes(const List& items) {
  // The 4 is the list's count. Two frames with payloads of 60 and 100 bytes need 4 + 26 + 60 + 26
  // + 100 = 216.
  size_t n = 4;
  for (const EthFrame& f : items) n += kEthFixed + f.payload.size();
  return n;
}

void EncodePort(std::string& out, const std::string& address, const PortState& p) {
  // Each 4 is a length or count and each 8 the two counts of an inbox. A port at "1/3/X" with
  // nothing joined and nothing waiting takes 4 + 5 + 4 + 60 + 8 + 8 + 4 + 4 + 4 = 101 bytes.
  const size_t size = 4 + address.size() + 4 + p.joined.size() + sizeof(PackedPort) +
                      8 + sizeof(PackedChar) * (p.chars.coming.size() + p.chars.queue.size()) +
                      8 + sizeof(PackedCan) * (p.frames.coming.size() + p.frames.queue.size()) +
                      4 + (4 + sizeof(PackedCan)) * p.objects.size() + EthBytes(p.eth.coming) + EthBytes(p.eth.queue);
  // Resized before the cursor is made, since resizing may move the buffer.
  out.resize(size);
  Cursor c(out.data());
  c.Text(address);
  c.Text(p.joined);
  const SerialSettings& ss = p.serial;
  // The braces zero each field, and the packed struct has alignment 1, so it may begin at whatever
  // offset the two texts end.
  PackedPort& f = *new (c.at()) PackedPort{};  // written where it lies
  c.Skip(sizeof(PackedPort));
  f.kind = uint8_t(p.kind);
  f.test = p.test ? 1 : 0;
  f.lineType = uint8_t(ss.type);
  f.baud = ss.baud;
  f.dataBits = ss.dataBits;
  f.parity = uint8_t(ss.parity);
  f.stopHalves = ss.stopHalves;
  f.lines = uint8_t((ss.receiverOn ? 1 : 0) | (ss.driverOn ? 2 : 0) | (p.rts ? 4 : 0) | (p.dtr ? 8 : 0));
  f.flags = p.flags;
  f.txFreeNs = p.txFreeNs;
  f.bitRate = p.bitRate;
  f.canBits = uint8_t((p.started ? 1 : 0) | (p.busOff ? 2 : 0) | (p.overflow ? 4 : 0) | (p.promiscuous ? 8 : 0));
  f.tec = p.tec;
  f.rec = p.rec;
  f.lastError = uint8_t(p.lastError);
  f.busFreeNs = p.busFreeNs;
  std::memcpy(f.mac, p.mac.data(), 6);
  f.megabits = p.megabits;
  f.sent = p.sent;
  f.lostUsed = p.lostUsed;
  f.busyUsed = p.busyUsed;
  // From here on the order is part of the format: characters, CAN frames, transmit objects with
  // their keys, Ethernet frames.
  c.Box(p.chars);
  c.Box(p.frames);
  c.Num(uint32_t(p.objects.size()));
  for (const auto& [key, o] : p.objects) {
    c.Num(key);
    c.Put(o);
  }
  c.Box(p.eth);
  assert(c.at() == out.data() + out.size());  // the size counted is the size written
}

// minBytes is the least an item can take and goes to the reader with the count. The loops also end
// as soon as the reader fails, so a damaged count does not keep adding items.
template <class T>
void GetInbox(Reader& r, Inbox<T>& box, size_t minBytes) {
  box.coming.clear();
  box.queue.clear();
  for (uint32_t n = r.Count(minBytes); n-- && r.ok();) Get(r, box.coming.emplace_back());
  for (uint32_t n = r.Count(minBytes); n-- && r.ok();) Get(r, box.queue.emplace_back());
}

}  // namespace

void EncodeWires(WireState& s, std::string& out) {
  Writer w(out);  // written into out's own room; out ends at what was written
  w.Num(kWiresLayout);
  w.Num(uint32_t(s.cables.size()));
  for (const auto& [name, plugged] : s.cables) {
    w.Text(name);
    w.U8(plugged ? 1 : 0);
  }
  w.Num(uint32_t(s.ports.size()));
  // A port whose state nobody has asked for since the last encoding goes out from its kept bytes,
  // so the cost follows the ports touched, not all ports.
  for (auto& [address, p] : s.ports) {
    if (!p.encodedFresh) {
      EncodePort(p.encoded, address, p);
      p.encodedFresh = true;
    }
    w.Raw(p.encoded.data(), p.encoded.size());
  }
}

// On false, s may be partly filled and must not be used; WithWires then starts afresh. The old
// contents of s go first, so pointers into its ports become invalid in either case.
bool DecodeWires(std::string_view blob, WireState& s) {
  Reader r(blob);
  s = {};
  if (r.Num<uint32_t>() != kWiresLayout) return false;
  // A cable takes at least 5 bytes: a 4-byte length and the plugged flag.
  for (uint32_t n = r.Count(5); n-- && r.ok();) {
    std::string name = r.Text();
    s.cables[name] = r.Num<uint8_t>() != 0;
  }
  // A lower bound for one port: the lengths of its two texts and the fixed fields.
  for (uint32_t n = r.Count(8 + sizeof(PackedPort)); n-- && r.ok();) {
    std::string address = r.Text();
    PortState& p = s.ports[address];
    p.joined = r.Text();
    PackedPort f{};
    if (!r.Raw(&f, sizeof f)) break;
    SerialSettings& ss = p.serial;
    // A byte above 2 becomes 2, so a damaged value cannot turn into an enum value far out of
    // range. The other enums below are limited likewise.
    p.kind = static_cast<PortKind>(std::min<uint8_t>(f.kind, 2));
    p.test = f.test != 0;
    ss.type = static_cast<LineType>(std::min<uint8_t>(f.lineType, 2));
    ss.baud = f.baud;
    ss.dataBits = f.dataBits;
    ss.parity = static_cast<Parity>(std::min<uint8_t>(f.parity, 4));
    ss.stopHalves = f.stopHalves;
    ss.receiverOn = f.lines & 1;
    ss.driverOn = f.lines & 2;
    p.rts = f.lines & 4;
    p.dtr = f.lines & 8;
    p.flags = f.flags;
    p.txFreeNs = f.txFreeNs;
    p.bitRate = f.bitRate;
    p.started = f.canBits & 1;
    p.busOff = f.canBits & 2;
    p.overflow = f.canBits & 4;
    p.promiscuous = f.canBits & 8;
    p.tec = f.tec;
    p.rec = f.rec;
    p.lastError = static_cast<CanError>(std::min<uint8_t>(f.lastError, 2));
    p.busFreeNs = f.busFreeNs;
    std::memcpy(p.mac.data(), f.mac, 6);
    p.megabits = f.megabits;
    p.sent = f.sent;
    p.lostUsed = f.lostUsed;
    p.busyUsed = f.busyUsed;
    GetInbox(r, p.chars, sizeof(PackedChar));
    GetInbox(r, p.frames, sizeof(PackedCan));
    for (uint32_t k = r.Count(4 + sizeof(PackedCan)); k-- && r.ok();) {
      uint32_t key = r.Num<uint32_t>();
      Get(r, p.objects[key]);
    }
    GetInbox(r, p.eth, 26);
  }
  // Settings no line can have are refused whole: the state starts again as the bench file says.
  for (const auto& [a, p] : s.ports)
    if (p.serial.dataBits < 5 || p.serial.dataBits > 8 || p.serial.stopHalves < 2 || p.serial.stopHalves > 4 ||
        !p.serial.baud)
      return false;
  // Bytes left over mean that writer and reader disagree about the layout, so that counts as a
  // failure too.
  return r.ok() && r.AtEnd();
}

namespace {
// A bench chosen for this thread alone. While it is null, WithWires takes Bench::Current().
thread_local Bench* t_bench = nullptr;
}  // namespace

// Scopes may nest: each remembers the bench before it and puts it back, so they must end on the
// same thread and in reverse order.
WiresBenchScope::WiresBenchScope(Bench* bench) : previous_(t_bench) { t_bench = bench; }
WiresBenchScope::~WiresBenchScope() { t_bench = previous_; }

// Runs f on the current shared state, one call at a time. Returns false, without running f, when
// there is no bench or the live file cannot be opened. Once f has run the answer is true, even if
// publishing its changes failed.
bool WithWires(WiresFunction f) {
  Bench* bench = t_bench ? t_bench : Bench::Current();
  if (!bench) return false;
  WireCache& c = bench->Wires();
  // The adapters' nets first, under their boards' locks, never inside the wires' own. A
  // thread inside a change of a board (holding that board's lock) does not wait for another
  // board that another process holds: it takes that adapter's nets as last read. So no
  // thread waits for a board while it holds one, and the wires' lock comes last everywhere.
  const bool holdsABoard = LiveFile::HeldByThisThread() > 0;
  std::map<uint32_t, std::array<int, 41>> nets;
  std::vector<uint32_t> missed;
  for (const auto& a : c.adapters) {
    const uint32_t key = NetsKey(a.board, a.slot, a.layer);
    auto read = [&](const Board* b) {
      // If the board or its adapter is not there, no nets are noted and Joined finds nothing
      // joined on it.
      if (const Adapter* adapter = b ? AdapterAt(*b, a.slot, a.layer) : nullptr) nets[key] = AdapterPinNets(*adapter);
      return 0;
    };
    if (!holdsABoard) bench->View(a.board, read);
    else if (!bench->ViewIfFree(a.board, read)) missed.push_back(key);
  }
  // Held to the end, so that loading, f and publishing are one step for the threads of this
  // process.
  std::lock_guard lock(c.mutex);
  for (const auto& [key, n] : nets) c.lastNets[key] = n;
  // An adapter whose board was busy gets the nets last read, at the earliest those of the initial
  // boards.
  for (uint32_t key : missed)
    if (auto it = c.lastNets.find(key); it != c.lastNets.end()) nets[key] = it->second;
  if (!c.live.IsOpen() || c.live.Path() != c.livePath) {
    std::string error;
    if (!c.live.Open(c.livePath, true, &error)) {
      std::fprintf(stderr, "bench: %s\n", error.c_str());
      return false;
    }
    // A newly opened file may hold any state, so what was decoded before no longer counts.
    c.loaded = false;
  }
  LiveLock live(&c.live);
  // The decoded state is reused while the file's generation stands still. Another generation means
  // that somebody else has published since.
  if (!c.loaded || c.generation != c.live.LiveGeneration()) {
    if (!DecodeWires(c.live.Blob(), c.state)) {
      // A file without a usable state starts with no ports and the cables as the bench file has
      // them. This is not published until a call changes something.
      c.state = {};
      for (const CableSpec& cable : c.cables) c.state.cables[cable.name] = cable.plugged;
    }
    // Loading has replaced the map's entries, so pointers kept by Wires::State would dangle.
    std::fill(c.stateOf.begin(), c.stateOf.end(), nullptr);
    c.generation = c.live.LiveGeneration();
    c.loaded = true;
  }
  // The time is read once, so everything f does happens at the same moment.
  Wires w(c, std::move(nets), WireNowNs());
  f(w);
  // f must set changed for whatever it alters; without that, other processes do not get to see it
  // from this call.
  if (w.changed) {
    EncodeWires(c.state, c.encoded);
    if (!c.live.Publish(c.encoded)) {
      std::fprintf(stderr, "bench: the wires' state does not fit its live file\n");
      // Makes the next call decode the file again, dropping the change that could not be stored.
      c.loaded = false;
    }
    c.generation = c.live.LiveGeneration();
  }
  return true;
}

// On success result is already kOk, so callers that find nothing to do can simply return. result
// may be null.
const PortInfo* PortOfKind(Wires& w, const std::string& address, PortKind kind, WireResult* result) {
  const PortInfo* p = w.Find(address);
  if (!p) {
    if (result) *result = WireResult::kNoPort;
    return nullptr;
  }
  if (p->spec.kind != kind) {
    if (result) *result = WireResult::kWrongKind;
    return nullptr;
  }
  if (result) *result = WireResult::kOk;
  return p;
}

// The first busyCalls calls are refused and the rest go through: with 2, the third call is the
// first to succeed. The caller must set changed, or the count is not published.
bool FaultBusy(const PortInfo& p, PortState& s) {
  if (s.busyUsed >= p.faults.busyCalls) return false;
  ++s.busyUsed;
  return true;
}

// sent counts lost items too. With lostEvery 3 and lostNext 2, items 1 and 2 are lost to lostNext,
// item 3 to lostEvery, and item 4 passes. An item lost to lostEvery does not use up lostNext.
bool FaultLost(const PortInfo& p, PortState& s) {
  ++s.sent;
  if (p.faults.lostEvery && s.sent % p.faults.lostEvery == 0) return true;
  if (s.lostUsed < p.faults.lostNext) {
    ++s.lostUsed;
    return true;
  }
  return false;
}

// ---- Cables and test ports ----

bool SetCablePlugged(const std::string& name, bool plugged, std::string* error) {
  bool found = false;
  bool bench = WithWires([&](Wires& w) {
    const auto& cables = w.Cache().cables;
    // Checked against the bench file's cables because the map in the shared state would accept any
    // name.
    found = std::any_of(cables.begin(), cables.end(), [&](const CableSpec& c) { return c.name == name; });
    if (!found) return;
    w.Shared().cables[name] = plugged;
    w.changed = true;
  });
  if (error && !bench) *error = "no bench: " + Bench::LoadError();
  else if (error && !found) *error = "the bench has no cable \"" + name + "\"";
  return bench && found;
}

// Reads the shared state alone, so the answer is empty without a bench and for a name that has no
// entry there.
std::optional<bool> CablePlugged(const std::string& name) {
  std::optional<bool> out;
  WithWires([&](Wires& w) {
    if (auto it = w.Shared().cables.find(name); it != w.Shared().cables.end()) out = it->second;
  });
  return out;
}

// A target that is a port must be of the same kind. For CAN and Ethernet any other text that is
// not empty is taken as a bus name, so a mistyped address becomes a bus; a serial test port needs
// an existing port.
WireResult JoinTestPort(const std::string& name, PortKind kind, const std::string& target) {
  WireResult result = WireResult::kNoPort;
  WithWires([&](Wires& w) {
    const PortInfo* t = w.Find(target);
    if (t && t->spec.kind != kind) {
      result = WireResult::kWrongKind;
      return;
    }
    if (!t && (kind == PortKind::Serial || target.empty())) return;
    PortState& s = w.Shared().ports["test/" + name];
    // Joining again under the same name starts over: waiting characters, frames, settings and
    // counters are dropped.
    s = PortState{};
    s.kind = kind;
    s.test = true;
    // The table's spelling is stored, not the caller's, because Crossed compares it with the
    // port's address.
    s.joined = t ? t->address : target;
    w.changed = true;
    result = WireResult::kOk;
  });
  return result;
}

void LeaveTestPort(const std::string& name) {
  // Leaving a port that does not exist changes nothing, and nothing is published.
  WithWires([&](Wires& w) { w.changed = w.Shared().ports.erase("test/" + name) > 0; });
}

// ---- The bench file ----

namespace {

// The wiring keys of a module or a link ("serial", "can", "ethernet", "wireFaults") over its
// ports, into `wiring` and `faults` by the port's name with `prefix` before it. `what` names
// the owner in messages ("this module"). A link's "serial" is always its wiring; a module's
// may be its serial number.
void ReadWiring(const json& j, const std::string& ptr, const AdapterFail& fail, const std::vector<PortSpec>& ports,
                const char* what, bool serialNumber, const std::string& prefix,
                std::map<std::string, std::string>& wiring, std::map<std::string, PortFaults>& faults) {
  // Refuses a name that is not among the owner's ports or, if a kind is given, is of another kind.
  // Wire faults pass no kind, as they may be set on any port.
  auto portOf = [&](const std::string& p, const std::string& name, std::optional<PortKind> kind) {
    for (const PortSpec& s : ports) {
      if (s.name != name) continue;
      if (kind && s.kind != *kind)
        fail(p, "port \"" + name + "\" is " + KindName(s.kind) + ", not " + KindName(*kind));
      return;
    }
    fail(p, std::string(what) + " has no port \"" + name + "\"");
  };
  const std::pair<const char*, PortKind> keys[] = {
      {"serial", PortKind::Serial}, {"can", PortKind::Can}, {"ethernet", PortKind::Ethernet}};
  for (const auto& [key, kind] : keys) {
    auto it = j.find(key);
    // A module's "serial" that is not an object is passed over here; for a link the same value is
    // an error.
    if (it == j.end() || (serialNumber && kind == PortKind::Serial && !it->is_object())) continue;
    std::string wp = ptr + "/" + key;
    if (!it->is_object()) fail(wp, "an object of ports is expected");
    for (const auto& [name, value] : it->items()) {
      std::string vp = wp + "/" + name;
      portOf(vp, name, kind);
      if (!value.is_string() || value.get<std::string>().empty())
        fail(vp, kind == PortKind::Serial ? "\"crossed\", \"loopback\" or \"open\" is expected"
                                          : "a bus or segment name is expected");
      std::string v = value.get<std::string>();
      if (kind == PortKind::Serial && v != "crossed" && v != "loopback" && v != "open")
        fail(vp, "\"crossed\", \"loopback\" or \"open\" is expected");
      // "open" is stored like the others, but Crossed looks for "loopback" and "crossed" only, so
      // it joins nothing.
      wiring[prefix + name] = v;
    }
  }
  if (auto it = j.find("wireFaults"); it != j.end()) {
    std::string fp = ptr + "/wireFaults";
    if (!it->is_object()) fail(fp, "an object of ports is expected");
    for (const auto& [name, value] : it->items()) {
      std::string pp = fp + "/" + name;
      portOf(pp, name, std::nullopt);
      if (!value.is_object()) fail(pp, "an object is expected");
      PortFaults f;
      for (const auto& [k, v] : value.items()) {
        std::string kp = pp + "/" + k;
        auto count = [&](uint32_t& out) {
          // Negative and fractional numbers fail the first test. The limit is checked on 64 bits,
          // before the value is narrowed to 32.
          if (!v.is_number_unsigned() || v.get<uint64_t>() > 0xFFFFFFFFu) fail(kp, "a number of 0 or more is expected");
          out = static_cast<uint32_t>(v.get<uint64_t>());
        };
        auto flag = [&](bool& out) {
          if (!v.is_boolean()) fail(kp, "true or false is expected");
          out = v.get<bool>();
        };
        if (k == "lostEvery") count(f.lostEvery);
        else if (k == "lostNext") count(f.lostNext);
        else if (k == "busyCalls") count(f.busyCalls);
        else if (k == "garbledFirst") flag(f.garbledFirst);
        else if (k == "deadDriver") flag(f.deadDriver);
        else if (k == "stuckModem") {
          if (!v.is_object()) fail(kp, "an object of modem lines is expected");
          for (const auto& [line, level] : v.items()) {
            // RTS and DTR are stuck as the other ends see them, CTS, DSR and DCD as this port
            // reads them; Wires::Modem applies both.
            static const std::set<std::string> lines = {"RTS", "DTR", "CTS", "DSR", "DCD"};
            if (!lines.count(line)) fail(kp + "/" + line, "RTS, DTR, CTS, DSR or DCD is expected");
            if (!level.is_boolean()) fail(kp + "/" + line, "true or false is expected");
            f.stuckModem[line] = level.get<bool>();
          }
        } else {
          fail(kp, "unknown wire fault \"" + k + "\"");
        }
      }
      faults[prefix + name] = f;
    }
  }
}

// Keep this list in step with the keys that ReadWiring reads. A plain serial number under "serial"
// counts as well; ReadWiring then passes over it.
bool HasWiringKeys(const json& j) {
  static const char* const kKeys[] = {"serial", "can", "ethernet", "wireFaults"};
  return std::any_of(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return j.contains(k); });
}

}  // namespace

// Stores by the bare port name, as Bench::Wires looks it up for modules. Without wiring keys the
// models are not asked for ports at all.
void ReadModuleWiring(const json& j, const std::string& ptr, const AdapterFail& fail, const Board& board,
                      Module& m) {
  if (!HasWiringKeys(j)) return;
  ReadWiring(j, ptr, fail, DeclaredPorts(board, &m), "this module", true, "", m.portWiring, m.wireFaults);
}

void ReadLinkWiring(const json& j, const std::string& ptr, const AdapterFail& fail, Board& board) {
  auto it = j.find("links");
  if (it == j.end()) return;
  const std::string lp = ptr + "/links";
  if (!it->is_object()) fail(lp, "an object of links is expected");
  const std::vector<PortSpec> declared = DeclaredPorts(board, nullptr);
  for (const auto& [letter, value] : it->items()) {
    const std::string p = lp + "/" + letter;
    // A link that the entry only fits (bench/can_units.h) may have no ports.
    if (value.is_object() && !HasWiringKeys(value) && (value.contains("kind") || value.contains("type"))) continue;
    std::vector<PortSpec> ports;
    // A key longer than one letter leaves ports empty and so is reported as a link the board does
    // not have.
    if (letter.size() == 1)
      for (const PortSpec& s : declared)
        if (s.link == letter[0]) ports.push_back(s);
    if (ports.empty()) fail(p, "this board has no link \"" + letter + "\"");
    if (!value.is_object()) fail(p, "an object is expected");
    ReadWiring(value, p, fail, ports, "this link", false, letter + "/", board.portWiring, board.wireFaults);
  }
}

// Needs the boards with their modules already read, since each end is resolved against them. A
// document without "cables" gives an empty list.
std::vector<CableSpec> ReadCables(const json& doc, const std::map<uint16_t, Board>& boards, const AdapterFail& fail) {
  std::vector<CableSpec> out;
  auto it = doc.find("cables");
  if (it == doc.end()) return out;
  if (!it->is_array()) fail("/cables", "a list of cables is expected");
  std::set<std::string> names;
  for (size_t i = 0; i < it->size(); ++i) {
    std::string cp = "/cables/" + std::to_string(i);
    const json& c = (*it)[i];
    if (!c.is_object()) fail(cp, "an object is expected");
    CableSpec cable;
    auto text = [&](const char* key, std::string& value) {
      auto v = c.find(key);
      if (v == c.end() || !v->is_string() || v->get<std::string>().empty()) fail(cp + "/" + key, "a text is expected");
      value = v->get<std::string>();
    };
    text("name", cable.name);
    // The shared state keeps each cable's plug position by its name, so two cables of one name
    // would share it.
    if (!names.insert(cable.name).second) fail(cp + "/name", "cable \"" + cable.name + "\" appears twice");
    text("a", cable.a);
    text("b", cable.b);
    if (auto p = c.find("plugged"); p != c.end()) {
      if (!p->is_boolean()) fail(cp + "/plugged", "true or false is expected");
      cable.plugged = p->get<bool>();
    }
    std::string why;
    std::optional<PortSpec> a = ResolveAddress(boards, cable.a, &why);
    // Below, a and b are read without another test, so fail must not return.
    if (!a) fail(cp + "/a", why);
    std::optional<PortSpec> b = ResolveAddress(boards, cable.b, &why);
    if (!b) fail(cp + "/b", why);
    if (cable.a == cable.b) fail(cp + "/b", "a cable joins two different ports");
    // A COM port resolves as serial, so a cable from it can lead only to a serial port.
    if (a->kind != b->kind)
      fail(cp + "/b", "\"" + cable.b + "\" is " + KindName(b->kind) + ", \"" + cable.a + "\" " + KindName(a->kind));
    out.push_back(std::move(cable));
  }
  return out;
}

}  // namespace bench
