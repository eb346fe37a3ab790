// The test adapter T-X01: relay matrix, DC solution of its nets, and its driver's channels.
#include "bench/adapter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "bench/bench.h"
#include "bench/pins.h"
#include "bench/record.h"
#include "internal.h"
#include "model.h"

namespace bench {

namespace {

// Matrix lines are numbered side * 32 + (row ? 16 : 0) + index; the grounds of a module's
// isolated pin groups follow them.
constexpr int kLineCount = 64;
constexpr int kNodeCount = kLineCount + kIsolatedGroups;
int LineIndex(int side, bool row, int index) { return side * 32 + (row ? 16 : 0) + index; }

struct NamedLine {
  const char* name;
  int side;
  bool row;
  int index;
};
const NamedLine kLines[] = {
    {"K2_3", 0, true, 7},      {"K2_4", 0, true, 8},      {"INA1", 0, true, 9},      {"C1_DAC2B", 0, true, 10},
    {"C1_DAC2", 0, true, 11},  {"C1_DAC1B", 0, true, 12}, {"C1_DAC1", 0, true, 13},  {"INB1", 0, true, 14},
    {"R1", 0, true, 15},       {"K2_2", 0, false, 0},     {"K2_1", 0, false, 1},     {"R2", 0, false, 2},
    {"R3", 1, true, 0},        {"K1_4", 1, true, 1},      {"C2_DAC2B", 1, true, 2},  {"C2_DAC2", 1, true, 3},
    {"INB2", 1, true, 4},      {"C2_DAC1", 1, true, 5},   {"C2_DAC1B", 1, true, 6},  {"INA2", 1, true, 7},
    {"K1_3", 1, true, 15},     {"K1_2", 1, false, 13},    {"R4", 1, false, 14},      {"K1_1", 1, false, 15},
};
// Side-0 columns of the pins A8..A20.
const int kPinColumns0[13] = {15, 14, 13, 12, 11, 6, 10, 5, 9, 4, 8, 3, 7};

// The line of a pin or line name (or the node of an isolated group's ground); -1 for "GND",
// -2 for an unknown name.
int LineOf(const std::string& name) {
  if (name.size() >= 3 && name[0] == 'G' && name[1] == 'N' && name[2] == 'D') {
    if (name.size() == 3) return -1;
    int group = name.size() == 4 ? name[3] - '0' : 0;
    return group >= 1 && group <= kIsolatedGroups ? kLineCount + group - 1 : -2;
  }
  bool pinName = name.size() >= 2 && name.size() <= 3 && name[0] == 'A';
  for (size_t i = 1; pinName && i < name.size(); ++i) pinName = name[i] >= '0' && name[i] <= '9';
  if (!pinName) {
    for (const auto& l : kLines)
      if (name == l.name) return LineIndex(l.side, l.row, l.index);
    return -2;
  }
  int pin = 0;
  for (size_t i = 1; i < name.size(); ++i) pin = pin * 10 + (name[i] - '0');
  if (pin >= 1 && pin <= 7) return LineIndex(0, true, 7 - pin);
  if (pin >= 8 && pin <= 20) return LineIndex(0, false, kPinColumns0[pin - 8]);
  if (pin >= 21 && pin <= 27) return LineIndex(1, true, 35 - pin);
  if (pin >= 28 && pin <= 40) return LineIndex(1, false, pin - 28);
  return -2;
}

// Lines wired together: the K links, and the B lines of each DAC on both sides.
const std::pair<const char*, const char*> kWired[] = {
    {"K2_1", "K1_1"}, {"K2_2", "K1_2"}, {"K2_3", "K1_3"}, {"K2_4", "K1_4"},
    {"C1_DAC1B", "C2_DAC1B"}, {"C1_DAC2B", "C2_DAC2B"},
};

struct UnionFind {
  int parent[kNodeCount];
  UnionFind() {
    for (int i = 0; i < kNodeCount; ++i) parent[i] = i;
  }
  int Find(int i) { return parent[i] == i ? i : parent[i] = Find(parent[i]); }
  void Join(int a, int b) { parent[Find(a)] = Find(b); }
};

// Nodal analysis: conductances and injected currents over the nets, ground as reference,
// in buffers that the caller keeps from one solve to the next.
class Network {
 public:
  Network(int nodes, std::vector<double>& g, std::vector<double>& i) : n_(nodes), g_(g), i_(i) {
    g_.assign(static_cast<size_t>(nodes * nodes), 0.0);
    i_.assign(static_cast<size_t>(nodes), 0.0);
  }
  // Node -1 is ground.
  void Resistor(int a, int b, double ohms) {
    double g = 1.0 / std::max(ohms, 1e-6);
    if (a >= 0) G(a, a) += g;
    if (b >= 0) G(b, b) += g;
    if (a >= 0 && b >= 0) {
      G(a, b) -= g;
      G(b, a) -= g;
    }
  }
  // A source of `volts` from b to a behind `ohms` (its Norton form).
  void Source(int a, int b, double volts, double ohms) {
    Resistor(a, b, ohms);
    double current = volts / std::max(ohms, 1e-6);
    if (a >= 0) i_[static_cast<size_t>(a)] += current;
    if (b >= 0) i_[static_cast<size_t>(b)] -= current;
  }
  // A current source of `amps` into a, out of b.
  void Current(int a, int b, double amps) {
    if (a >= 0) i_[static_cast<size_t>(a)] += amps;
    if (b >= 0) i_[static_cast<size_t>(b)] -= amps;
  }
  // The node voltages into x; a is room for the elimination.
  void Solve(std::vector<double>& a, std::vector<double>& x) const {
    // Gaussian elimination with partial pivoting; every node has a path to ground.
    a = g_;
    x = i_;
    for (int c = 0; c < n_; ++c) {
      int pivot = c;
      for (int r = c + 1; r < n_; ++r)
        if (std::fabs(a[Idx(r, c)]) > std::fabs(a[Idx(pivot, c)])) pivot = r;
      if (pivot != c) {
        for (int k = 0; k < n_; ++k) std::swap(a[Idx(c, k)], a[Idx(pivot, k)]);
        std::swap(x[static_cast<size_t>(c)], x[static_cast<size_t>(pivot)]);
      }
      double d = a[Idx(c, c)];
      for (int r = c + 1; r < n_; ++r) {
        double f = a[Idx(r, c)] / d;
        if (f == 0) continue;
        for (int k = c; k < n_; ++k) a[Idx(r, k)] -= f * a[Idx(c, k)];
        x[static_cast<size_t>(r)] -= f * x[static_cast<size_t>(c)];
      }
    }
    for (int r = n_ - 1; r >= 0; --r) {
      double s = x[static_cast<size_t>(r)];
      for (int k = r + 1; k < n_; ++k) s -= a[Idx(r, k)] * x[static_cast<size_t>(k)];
      x[static_cast<size_t>(r)] = s / a[Idx(r, r)];
    }
  }

 private:
  size_t Idx(int r, int c) const { return static_cast<size_t>(r * n_ + c); }
  double& G(int r, int c) { return g_[Idx(r, c)]; }
  int n_;
  std::vector<double>& g_;
  std::vector<double>& i_;
};

// The relays that conduct, in ascending order: switched closed and not stuck open, or stuck closed.
template <class F>
void ForClosedRelays(const Adapter& a, F f) {
  if (!a.stuckOpen.empty() || !a.stuckClosed.empty()) {
    for (uint16_t n = 0; n < kAdapterRelays; ++n)
      if ((a.relays[n] && !a.stuckOpen.count(n)) || a.stuckClosed.count(n)) f(n);
    return;
  }
  // Few relays are closed at a time: eight at a stroke past the open ones.
  const uint8_t* r = a.relays.data();
  for (size_t i = 0; i < kAdapterRelays; i += 8) {
    uint64_t eight;
    std::memcpy(&eight, r + i, 8);
    if (!eight) continue;
    for (size_t k = i; k < i + 8; ++k)
      if (r[k]) f(static_cast<uint16_t>(k));
  }
}

// What an open ADC input or a net joined to nothing leaks to ground, so that it reads 0 V.
constexpr double kLeakOhms = 1e12;

int32_t Microvolts(double volts, int32_t offset) {
  double uv = std::round(volts * 1e6) + offset;
  return static_cast<int32_t>(std::clamp(uv, -2147483648.0, 2147483647.0));
}

uint16_t Word(const std::vector<uint16_t>& w, size_t i) { return i < w.size() ? w[i] : 0; }

// Noise streams of the adapter's converter: averaged readings and raw samples.
constexpr uint64_t kAdcStream = 0x7801, kRawStream = 0x7802;

}  // namespace

std::vector<uint8_t> AdapterCalibration::Bytes() const {
  std::vector<uint8_t> b(80, 0);
  for (int i = 0; i < 3; ++i) {
    Put32(b.data(), static_cast<uint32_t>(4 * i), static_cast<uint32_t>(gain[i]));
    Put32(b.data(), static_cast<uint32_t>(20 + 4 * i), static_cast<uint32_t>(offset[i]));
  }
  Put32(b.data(), 12, rsMicroOhm[0]);
  Put32(b.data(), 16, rsMicroOhm[1]);
  return b;
}

std::vector<uint16_t> Adapter::ClosedRelays() const {
  std::vector<uint16_t> out;
  ForClosedRelays(*this, [&](uint16_t n) { out.push_back(n); });
  return out;
}

void Adapter::SwitchRelays(const std::vector<uint16_t>& list) {
  relays.assign(kAdapterRelays, 0);
  for (uint16_t n : list)
    if (n < kAdapterRelays) relays[n] = 1;
}

double Adapter::DacVolts(int dac) const {
  double v = dacMicrovolts[dac] * 1e-6 + dacOffsetVolts[dac];
  return std::clamp(v, -dacLimitVolts, dacLimitVolts);
}

std::array<int, 41> AdapterPinNets(const Adapter& a) {
  UnionFind nets;
  for (const auto& [x, y] : kWired) nets.Join(LineOf(x), LineOf(y));
  ForClosedRelays(a, [&](uint16_t r) {
    int side = r / 256, row = (r % 256) / 16, column = r % 16;
    nets.Join(LineIndex(side, true, row), LineIndex(side, false, column));
  });
  std::array<int, 41> out{};
  for (int pin = 1; pin <= 40; ++pin) out[static_cast<size_t>(pin)] = nets.Find(LineOf(PinName(pin)));
  return out;
}

bool AdapterNodeKnown(const std::string& name) { return LineOf(name) != -2; }

double AdapterSolution::Node(const std::string& name) const {
  int line = LineOf(name);
  if (line < 0) return 0;
  if (line >= kLineCount) return groundVolts[line - kLineCount];
  return lines[line / 32][(line % 32) / 16][line % 16];
}

double AdapterSolution::Pin(int pin) const {
  if (pin < 1 || pin > 40) return 0;
  int line = LineOf("A" + std::to_string(pin));
  return lines[line / 32][(line % 32) / 16][line % 16];
}

namespace {

// The station's nets solved once (`affine` null) or as an affine function of the two DAC
// voltages (`direct` null; false where the network is not linear: a limited source or a
// one-way element takes part).
bool SolveNets(const Adapter& a, const std::vector<PinLoad>& extra, AdapterSolution* direct, AdapterAffine* affine) {
  // The fixed lines, looked up once.
  static const struct Fixed {
    int wired[std::size(kWired)][2];
    int sense[2], main[2][2], ground[4];
  } fixed = [] {
    Fixed f{};
    for (size_t i = 0; i < std::size(kWired); ++i) {
      f.wired[i][0] = LineOf(kWired[i].first);
      f.wired[i][1] = LineOf(kWired[i].second);
    }
    f.sense[0] = LineOf("C1_DAC1B");
    f.sense[1] = LineOf("C1_DAC2B");
    const char* main[2][2] = {{"C1_DAC1", "C2_DAC1"}, {"C1_DAC2", "C2_DAC2"}};
    for (int d = 0; d < 2; ++d)
      for (int k = 0; k < 2; ++k) f.main[d][k] = LineOf(main[d][k]);
    const char* ground[4] = {"R1", "R2", "R3", "R4"};
    for (int k = 0; k < 4; ++k) f.ground[k] = LineOf(ground[k]);
    return f;
  }();
  UnionFind nets;
  for (const auto& w : fixed.wired) nets.Join(w[0], w[1]);
  // The elements, between nets (a line's representative) or ground (-1). A source with a
  // limit becomes a current source of that limit when it would deliver more. A one-way
  // element is its reverse resistance until its drop passes the knee, then a source of
  // the knee's voltage behind its forward resistance, until its forward current would turn.
  enum : uint8_t { kTwoWay, kOneWayOff, kOneWayOn };
  struct Element {
    int a, b;
    double ohms;
    std::optional<double> volts;  // a source's voltage; a one-way element's knee
    std::optional<double> limit;  // a source's current limit; a one-way element's reverse resistance
    int load = -1;  // index into the loads
    uint8_t way = kTwoWay;
    std::optional<double> amps;  // limited: a current source into a
    int8_t dac = -1;             // the DAC whose source this is
  };
  // The thread's room for a solve, kept so that a solve allocates nothing but its answer.
  thread_local struct Scratch {
    std::vector<Element> elements, grounded;
    std::vector<double> g, i, a, v;
  } scratch;
  std::vector<Element>& elements = scratch.elements;
  elements.clear();
  ForClosedRelays(a, [&](uint16_t r) {
    int side = r / 256, row = (r % 256) / 16, column = r % 16;
    elements.push_back({nets.Find(LineIndex(side, true, row)), nets.Find(LineIndex(side, false, column)), a.relayOhms, {}});
  });
  // DACn feeds its B lines through RSn and its main lines through RSn and the line resistance.
  int sense[2] = {nets.Find(fixed.sense[0]), nets.Find(fixed.sense[1])};
  for (int d = 0; d < 2; ++d) {
    elements.push_back({sense[d], -1, a.senseOhms[d], a.DacVolts(d)});
    elements.back().dac = static_cast<int8_t>(d);
    for (int line : fixed.main[d]) elements.push_back({nets.Find(line), sense[d], a.dacLineOhms, {}});
  }
  for (int r : fixed.ground) elements.push_back({nets.Find(r), -1, a.groundOhms, {}});
  // A plain resistor to ground joins no nets and drives none: it is kept aside and takes
  // part only where its net turns out driven (most of a module's pins are such resistors).
  std::vector<Element>& grounded = scratch.grounded;
  grounded.clear();
  int loadIndex = 0, oneWay = 0;
  auto addLoads = [&](const std::vector<PinLoad>& loads) {
    for (const PinLoad& load : loads) {
      int index = loadIndex++;
      int x = LineOf(load.a), y = LineOf(load.b);
      if (x == -2 || y == -2 || (x < 0 && y < 0)) continue;
      const int na = x < 0 ? -1 : nets.Find(x), nb = y < 0 ? -1 : nets.Find(y);
      if (!load.OneWay()) {
        std::vector<Element>& into = (x < 0 || y < 0) && !load.volts ? grounded : elements;
        into.push_back({na, nb, load.ohms, load.volts, load.limitAmps, index});
        continue;
      }
      // A one-way element drives nothing: to ground it is put aside like a resistor.
      std::vector<Element>& into = x < 0 || y < 0 ? grounded : elements;
      into.push_back({na, nb, load.ohms, load.kneeVolts, load.reverseOhms, index, kOneWayOff});
      ++oneWay;
    }
  };
  addLoads(a.loads);
  addLoads(extra);
  // Nets without a source in their group (joined by elements other than ground) sit at 0 V
  // and are left out, so that the system stays as small as what is driven.
  UnionFind groups;
  for (const Element& e : elements)
    if (e.a >= 0 && e.b >= 0) groups.Join(e.a, e.b);
  bool driven[kNodeCount] = {};
  for (const Element& e : elements)
    if (e.volts && (*e.volts != 0 || (affine && e.dac >= 0)) && e.way == kTwoWay)
      for (int x : {e.a, e.b})
        if (x >= 0) driven[groups.Find(x)] = true;
  for (const Element& e : grounded)
    if (driven[groups.Find(e.a >= 0 ? e.a : e.b)]) elements.push_back(e);
  int node[kNodeCount];
  for (int& n : node) n = -1;
  int count = 0;
  for (const Element& e : elements)
    for (int x : {e.a, e.b})
      if (x >= 0 && node[x] < 0 && driven[groups.Find(x)]) node[x] = count++;
  auto index = [&](int x) { return x < 0 ? -1 : node[x]; };
  auto takesPart = [&](const Element& e) { return index(e.a) >= 0 || index(e.b) >= 0; };
  std::vector<double>& v = scratch.v;
  // The solution from the node voltages v, with the DACs at `dac` and the loads' own
  // sources at `sources` times their voltage.
  auto solution = [&](const double dac[2], double sources) {
    auto at = [&](int x) { return index(x) < 0 ? 0.0 : v[static_cast<size_t>(index(x))]; };
    auto volts = [&](int line) { return at(nets.Find(line)); };
    AdapterSolution s;
    for (int i = 0; i < kLineCount; ++i) s.lines[i / 32][(i % 32) / 16][i % 16] = volts(i);
    for (int g = 0; g < kIsolatedGroups; ++g) s.groundVolts[g] = volts(kLineCount + g);
    for (int d = 0; d < 2; ++d) s.senseVolts[d] = dac[d] - at(sense[d]);
    s.loadAmps.assign(static_cast<size_t>(loadIndex), 0.0);
    for (const Element& e : elements) {
      if (e.load < 0) continue;
      double drop = at(e.a) - at(e.b);
      double current = e.amps                  ? *e.amps
                       : e.way == kOneWayOff   ? -drop / std::max(*e.limit, 1e-6)
                       : e.volts               ? (sources * *e.volts - drop) / std::max(e.ohms, 1e-6)
                                               : -drop / std::max(e.ohms, 1e-6);
      s.loadAmps[static_cast<size_t>(e.load)] = current;
    }
    return s;
  };
  if (affine) {
    for (const Element& e : elements)
      if (takesPart(e) && (e.way != kTwoWay || (e.volts && e.limit))) return false;
    // Superposition: the loads' sources with both DACs at 0 V, then each DAC at 1 V alone.
    const double dacs[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    AdapterSolution* into[3] = {&affine->base, &affine->perVolt[0], &affine->perVolt[1]};
    for (int k = 0; k < 3; ++k) {
      const double sources = k == 0 ? 1 : 0;
      Network network(count, scratch.g, scratch.i);
      for (int i = 0; i < count; ++i) network.Resistor(i, -1, kLeakOhms);
      for (const Element& e : elements) {
        if (!takesPart(e)) continue;
        if (e.dac >= 0) network.Source(index(e.a), index(e.b), dacs[k][e.dac], e.ohms);
        else if (e.volts) network.Source(index(e.a), index(e.b), sources * *e.volts, e.ohms);
        else network.Resistor(index(e.a), index(e.b), e.ohms);
      }
      network.Solve(scratch.a, v);
      *into[k] = solution(dacs[k], sources);
    }
    return true;
  }
  // The bounded iteration: a limit once reached stays; one-way elements switch to what the
  // last solution says of them (each may switch a few times in networks that feed back).
  const int rounds = 4 + 2 * oneWay;
  for (int round = 0; round < rounds; ++round) {
    Network network(count, scratch.g, scratch.i);
    for (int i = 0; i < count; ++i) network.Resistor(i, -1, kLeakOhms);
    for (const Element& e : elements) {
      if (!takesPart(e)) continue;
      if (e.amps) network.Current(index(e.a), index(e.b), *e.amps);
      else if (e.way == kOneWayOn) network.Source(index(e.a), index(e.b), *e.volts, e.ohms);
      else if (e.way == kOneWayOff) network.Resistor(index(e.a), index(e.b), *e.limit);
      else if (e.volts) network.Source(index(e.a), index(e.b), *e.volts, e.ohms);
      else network.Resistor(index(e.a), index(e.b), e.ohms);
    }
    network.Solve(scratch.a, v);
    bool limited = false;
    for (Element& e : elements) {
      if (e.way != kTwoWay) {
        if (!takesPart(e)) continue;
        double va = index(e.a) < 0 ? 0 : v[static_cast<size_t>(index(e.a))];
        double vb = index(e.b) < 0 ? 0 : v[static_cast<size_t>(index(e.b))];
        uint8_t way = va - vb > *e.volts ? kOneWayOn : kOneWayOff;
        if (way != e.way) {
          e.way = way;
          limited = true;
        }
        continue;
      }
      if (!e.limit || e.amps || !e.volts || !takesPart(e)) continue;
      double va = index(e.a) < 0 ? 0 : v[static_cast<size_t>(index(e.a))];
      double vb = index(e.b) < 0 ? 0 : v[static_cast<size_t>(index(e.b))];
      double current = (*e.volts - (va - vb)) / std::max(e.ohms, 1e-6);
      if (std::fabs(current) > *e.limit) {
        e.amps = current > 0 ? *e.limit : -*e.limit;
        limited = true;
      }
    }
    if (!limited) break;
  }
  const double dac[2] = {a.DacVolts(0), a.DacVolts(1)};
  *direct = solution(dac, 1);
  return true;
}

}  // namespace

AdapterSolution SolveAdapter(const Adapter& a, const std::vector<PinLoad>& extra) {
  AdapterSolution s;
  SolveNets(a, extra, &s, nullptr);
  return s;
}

bool SolveAdapterAffine(const Adapter& a, const std::vector<PinLoad>& extra, AdapterAffine& out) {
  return SolveNets(a, extra, nullptr, &out);
}

void AdapterAffine::At(const Adapter& a, AdapterSolution& s) const {
  const double d0 = a.DacVolts(0), d1 = a.DacVolts(1);
  auto mix = [&](double b, double p0, double p1) { return b + d0 * p0 + d1 * p1; };
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j)
      for (int k = 0; k < 16; ++k)
        s.lines[i][j][k] = mix(base.lines[i][j][k], perVolt[0].lines[i][j][k], perVolt[1].lines[i][j][k]);
  for (int d = 0; d < 2; ++d) s.senseVolts[d] = mix(base.senseVolts[d], perVolt[0].senseVolts[d], perVolt[1].senseVolts[d]);
  for (int g = 0; g < kIsolatedGroups; ++g)
    s.groundVolts[g] = mix(base.groundVolts[g], perVolt[0].groundVolts[g], perVolt[1].groundVolts[g]);
  s.loadAmps.resize(base.loadAmps.size());
  for (size_t l = 0; l < base.loadAmps.size(); ++l)
    s.loadAmps[l] = mix(base.loadAmps[l], perVolt[0].loadAmps[l], perVolt[1].loadAmps[l]);
}

const Adapter* AdapterAt(const Board& board, uint16_t slot, uint16_t layer) {
  const Module* m = board.ModuleAt(slot, layer);
  return m && m->adapter ? &*m->adapter : nullptr;
}

Adapter* AdapterAt(Board& board, uint16_t slot, uint16_t layer) {
  Module* m = board.ModuleAt(slot, layer);
  return m && m->adapter ? &*m->adapter : nullptr;
}

Code AdapterOpenChannel(const std::vector<uint16_t>& words) {
  switch (Word(words, 0)) {
    case adapter::kKindAdc: {
      uint16_t sel = Word(words, 7);
      return sel >= adapter::kSelAgnd && sel <= adapter::kSelIna2 ? 0 : orb::kBadParameter;
    }
    case adapter::kKindCalibration:
    case adapter::kKindDac:
    case adapter::kKindWatchdog:
    case adapter::kKindRelays:
    case adapter::kKindConfigTime:
      return 0;
    default:
      return orb::kBadParameter;
  }
}

Code AdapterWriteBlock(Adapter& a, const std::vector<uint16_t>& words, const uint8_t* data, uint32_t bytes) {
  switch (Word(words, 0)) {
    case adapter::kKindRelays: {
      if (bytes % 2 || (bytes && !data)) return orb::kBadParameter;
      std::vector<uint16_t> list;
      for (uint32_t i = 0; i < bytes; i += 2) list.push_back(Get16(data, i));
      a.SwitchRelays(list);
      return 0;
    }
    case adapter::kKindDac:
      if (bytes != 8 || !data) return orb::kBadParameter;
      std::memcpy(&a.dacMicrovolts[0], data, 4);
      std::memcpy(&a.dacMicrovolts[1], data + 4, 4);
      return 0;
    default:
      return orb::kChannelCommand;
  }
}

Code AdapterReadBlock(const Adapter& a, const std::vector<uint16_t>& words, uint8_t* out, uint32_t* bytes) {
  if (Word(words, 0) != adapter::kKindCalibration) return orb::kChannelCommand;
  if (!out || !bytes || *bytes < 80) return orb::kBadParameter;
  if (a.calibration.damaged) return adapter::kCalibrationDamaged;
  std::vector<uint8_t> block = a.calibration.Bytes();
  std::memcpy(out, block.data(), block.size());
  *bytes = 80;
  return 0;
}

Code AdapterReadLong(const Adapter& a, const std::vector<uint16_t>& words, int32_t* value,
                     const std::vector<PinLoad>& extra) {
  std::optional<AdapterSolution> s;
  return AdapterReadLongSolved(a, words, value, [&]() -> const AdapterSolution& { return s.emplace(SolveAdapter(a, extra)); });
}

Code AdapterReadLongSolved(const Adapter& a, const std::vector<uint16_t>& words, int32_t* value,
                           const AdapterSolved& solved) {
  if (Word(words, 0) != adapter::kKindAdc || Word(words, 3) == 6) return orb::kChannelCommand;
  if (!value) return orb::kBadParameter;
  int32_t z = a.adcOffsetMicrovolts;
  uint16_t sel = Word(words, 7);
  if (sel >= adapter::kSelCurrent3v3 && sel <= adapter::kSelCurrentM12) {
    // The raw reading that the calibration block's gain and offset turn into nA.
    int k = sel - adapter::kSelCurrent3v3;
    int32_t gain = a.calibration.gain[k];
    double raw = gain ? (a.supplyMilliamps[k] * 1e6 - a.calibration.offset[k]) / gain : 0;
    *value = static_cast<int32_t>(std::clamp(std::round(raw), -1999999.0, 1999999.0));
    return 0;
  }
  double volts = 0;
  switch (sel) {
    case adapter::kSelAgnd: volts = 0; break;
    case adapter::kSelSupply3v3: volts = -a.supplyVolts[0]; break;
    case adapter::kSelSupply5v: volts = -a.supplyVolts[1]; break;
    case adapter::kSelDac1: volts = a.DacVolts(0); break;
    case adapter::kSelDac2: volts = a.DacVolts(1); break;
    default: {
      const AdapterSolution& s = solved();
      switch (sel) {
        case adapter::kSelSense1: volts = s.senseVolts[0]; break;
        case adapter::kSelSense2: volts = s.senseVolts[1]; break;
        case adapter::kSelIna1MinusInb1: volts = s.Node("INA1") - s.Node("INB1"); break;
        case adapter::kSelIna1: volts = s.Node("INA1"); break;
        case adapter::kSelIna2MinusInb2: volts = s.Node("INA2") - s.Node("INB2"); break;
        case adapter::kSelIna2: volts = s.Node("INA2"); break;
        default: return orb::kBadParameter;
      }
    }
  }
  // The converter's noise (16 bits over +-10 V), averaged over the conversions that word 9 asks for.
  double averaged = std::max<double>(1, Word(words, 9));
  double noise = a.noiseCodes > 0 ? NoiseSample(a.noiseSeed, kAdcStream) * a.noiseCodes * (20.0 / 65536) / std::sqrt(averaged) : 0;
  *value = Microvolts(volts + noise, z);
  return 0;
}

Code AdapterReadRaw(const Adapter& a, const std::vector<uint16_t>& words, bool wide, uint32_t* value,
                    const std::vector<PinLoad>& extra) {
  std::optional<AdapterSolution> s;
  return AdapterReadRawSolved(a, words, wide, value,
                              [&]() -> const AdapterSolution& { return s.emplace(SolveAdapter(a, extra)); });
}

Code AdapterReadRawSolved(const Adapter& a, const std::vector<uint16_t>& words, bool wide, uint32_t* value,
                          const AdapterSolved& solved) {
  if (Word(words, 0) != adapter::kKindAdc || Word(words, 3) != 6) return orb::kChannelCommand;
  if (!value) return orb::kBadParameter;
  double noise = a.noiseCodes > 0 ? NoiseSample(a.noiseSeed, kRawStream) * a.noiseCodes : 0;
  double volts = solved().Node("INA1");
  // +-10 V full scale: 12 bits on the 16-bit read, 16 bits on the 32-bit read.
  double lsb = wide ? 20.0 / 65536 : 20.0 / 4096;
  double code = std::round(volts / lsb + noise);
  if (wide) {
    int32_t c = static_cast<int32_t>(std::clamp(code, -32768.0, 32767.0));
    *value = (static_cast<uint32_t>(c) & 0xFFFFu) << 8;
  } else {
    int32_t c = static_cast<int32_t>(std::clamp(code, -2048.0, 2047.0));
    *value = static_cast<uint32_t>(c) & 0xFFFu;  // 12-bit two's complement, not sign-extended
  }
  return 0;
}

}  // namespace bench
