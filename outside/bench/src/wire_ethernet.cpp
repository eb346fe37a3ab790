// Ethernet segments (bench/wires.h): frames at the port's rate to the ports whose address
// they name (all on broadcast, every promiscuous one), while the link is up.
#include "wires_internal.h"

namespace bench {

namespace {

bool Broadcast(const MacAddress& a) {
  for (uint8_t b : a)
    if (b != 0xFF) return false;
  return true;
}

// Run by EthReceive before it looks at the queue. The overflow mark is set by the callback given
// to the inner Settle and stays set, as nothing here clears it.
void Settle(Wires& w, const PortInfo& p, PortState& s) {
  if (s.eth.Settle(w.now, p.spec.queueSize, [&](const EthFrame&) { s.overflow = true; }, [](const EthFrame&) {}))
    w.changed = true;
}

}  // namespace

// Counts preamble, header, payload, checksum and the gap between frames: 46 bytes of payload make
// 84 on the wire, 6720 ns at 100 Mbit/s and 67200 ns at 10. A rate of 0 takes no time rather than
// dividing by zero.
uint64_t EthFrameNs(size_t payload, uint32_t megabits) {
  if (!megabits) return 0;
  return uint64_t(8 + 14 + payload + 4 + 12) * 8ull * 1000ull / megabits;
}

WireResult EthConfigure(const std::string& port, const MacAddress& mac, uint32_t megabits, bool promiscuous) {
  if (megabits != 10 && megabits != 100) return WireResult::kBadFrame;
  WireResult result = WireResult::kNoPort;
  WithWires([&](Wires& w) {
    const PortInfo* p = PortOfKind(w, port, PortKind::Ethernet, &result);
    if (!p) return;
    PortState& s = w.State(*p);
    s.mac = mac;
    s.megabits = megabits;
    s.promiscuous = promiscuous;
    w.changed = true;
  });
  return result;
}

WireResult EthSend(const std::string& port, const EthFrame& frame, uint64_t* doneNs) {
  // The lower bound also guarantees the first payload byte that a garbling fault inverts below.
  if (frame.payload.size() < 46 || frame.payload.size() > 1500) return WireResult::kBadFrame;
  WireResult result = WireResult::kNoPort;
  WithWires([&](Wires& w) {
    const PortInfo* p = PortOfKind(w, port, PortKind::Ethernet, &result);
    if (!p) return;
    PortState& s = w.State(*p);
    w.changed = true;
    if (FaultBusy(*p, s)) {
      result = WireResult::kBusy;
      return;
    }
    // A frame waits for the port's own earlier ones only: two 46-byte frames sent at time 0 at 100
    // Mbit/s end at 6720 and 13440 ns.
    const uint64_t end = std::max(w.now, s.txFreeNs) + EthFrameNs(frame.payload.size(), s.megabits);
    s.txFreeNs = end;
    if (doneNs) *doneNs = end;
    std::vector<const PortInfo*> segment = w.Members(*p);
    const bool looped = w.LoopedBack(*p);  // the adapter joins its pairs: it receives itself
    if (looped) segment.push_back(p);
    // A frame that reaches nobody has still taken its time on the wire, and the sender gets no
    // error.
    if (FaultLost(*p, s) || p->faults.deadDriver || segment.size() < 2) return;
    EthFrame arrived = frame;
    arrived.atNs = end;
    if (p->faults.garbledFirst) arrived.payload[0] = uint8_t(~arrived.payload[0]);
    // Index 0 is the sender itself; a looped port is heard through its second entry, appended at
    // the end.
    for (size_t i = 1; i < segment.size(); ++i) {
      PortState& r = w.State(*segment[i]);
      // A port at another rate misses the frame without any error being noted.
      if (r.megabits != s.megabits) continue;
      if (r.promiscuous || Broadcast(frame.destination) || frame.destination == r.mac) r.eth.Add(arrived);
    }
  });
  return result;
}

std::optional<EthFrame> EthReceive(const std::string& port) {
  std::optional<EthFrame> out;
  WithWires([&](Wires& w) {
    const PortInfo* p = PortOfKind(w, port, PortKind::Ethernet, nullptr);
    if (!p) return;
    PortState& s = w.State(*p);
    Settle(w, *p, s);
    if (s.eth.queue.empty()) return;
    out = std::move(s.eth.queue.front());
    s.eth.queue.pop_front();
    w.changed = true;
  });
  return out;
}

bool EthLinkUp(const std::string& port) {
  bool up = false;
  WithWires([&](Wires& w) {
    // The members include the port itself, so a link takes at least two.
    if (const PortInfo* p = PortOfKind(w, port, PortKind::Ethernet, nullptr)) up = w.Members(*p).size() > 1;
  });
  return up;
}

}  // namespace bench
