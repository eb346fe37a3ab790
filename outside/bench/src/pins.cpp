// The module under test on the test adapter's nets: the station, the models' registry, the
// settling of digital inputs and the seeded noise of the converters.
#include "bench/pins.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <cmath>
#include <mutex>

#include "bench/bench.h"
#include "bench/calibrator.h"
#include "bench/slots.h"
#include "bench/station.h"
#include "internal.h"
#include "model.h"

namespace bench {

namespace {

const ModuleModel* const kModels[] = {&kModelTA01, &kModelTA05,  &kModelTA07, &kModelTD,     &kModelTX03,
                                      &kModelTD10, &kModelTC01,  &kModelTO05, &kModelTF04,   &kModelTS03,
                                      &kModelMixed, &kModelTN, &kModelOrbP1x, &kModelOrbP14,
                                      &kModelTS04, &kModelTS10, &kModelTS01, &kModelTA06, &kModelTD12,
                                      &kModelTF05, &kModelTS07, &kModelTX05, &kModelBox};

std::mutex g_addedMutex;
std::vector<const ModuleModel*> g_added;
std::atomic<bool> g_anyAdded{false};  // spares the solves the lock while no test added a model
std::atomic<uint64_t> g_modelsChanged{0};  // a kept solution holds for the models it was solved with

}  // namespace

const ModuleModel* ModelOf(const Module& m) {
  if (g_anyAdded.load(std::memory_order_acquire)) {
    std::lock_guard lock(g_addedMutex);
    for (const ModuleModel* model : g_added)
      if (model->handles(m)) return model;
  }
  for (const ModuleModel* model : kModels)
    if (model->handles(m)) return model;
  return nullptr;
}

namespace {

// The isolated group whose ground a node name is (1..kIsolatedGroups), else 0.
int GroupOf(const std::string& node) {
  return node.size() == 4 && node.compare(0, 3, "GND") == 0 && node[3] >= '1' && node[3] < '1' + kIsolatedGroups
             ? node[3] - '0'
             : 0;
}

uint64_t SplitMix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

}  // namespace

void NoteSlotLoadsChanged() { ++g_modelsChanged; }

void AddModuleModel(const ModuleModel* model) {
  std::lock_guard lock(g_addedMutex);
  g_added.insert(g_added.begin(), model);
  g_anyAdded = true;
  ++g_modelsChanged;
}

void RemoveModuleModel(const ModuleModel* model) {
  std::lock_guard lock(g_addedMutex);
  std::erase(g_added, model);
  g_anyAdded = !g_added.empty();
  ++g_modelsChanged;
}

namespace {

// The solutions the bench's boards keep, by board and station (slot << 16 | adapter layer),
// each with the models it was solved with. A board is in the map from its read until its
// next change; a board of anyone else's never is.
struct KeptSolution {
  uint64_t models;
  AdapterSolution solution;
};
struct KeptAffine {
  uint64_t models;
  AdapterAffine affine;
};
struct KeptSolutions {
  std::mutex mutex;
  std::map<const Board*, std::map<uint32_t, KeptSolution>> boards;
  // What the solutions are made of, by board and station, kept over changes that set only
  // DAC values.
  std::map<const Board*, std::map<uint32_t, KeptAffine>> affine;
};
// Never destroyed: the process's bench lets its boards go in its own destruction at exit.
KeptSolutions& Kept() {
  static KeptSolutions* const kept = new KeptSolutions;
  return *kept;
}

}  // namespace

void KeepStationSolutions(const Board& board) {
  KeptSolutions& k = Kept();
  std::lock_guard lock(k.mutex);
  k.boards.try_emplace(&board);
}

void DropStationSolutions(const Board& board) {
  KeptSolutions& k = Kept();
  std::lock_guard lock(k.mutex);
  k.boards.erase(&board);
  k.affine.erase(&board);
}

namespace {
thread_local bool t_dacOnly = false;
}  // namespace

void MarkDacOnlyChange() { t_dacOnly = true; }

namespace {
constexpr uint64_t kNever = ~0ull;
std::atomic<uint64_t> g_nextTimedChange{kNever};  // the earliest pending one
std::vector<uint64_t> g_timedChanges;               // under Kept().mutex

// Drops every kept solution once the earliest timed change is due.
void DropDueSolutions() {
  if (g_nextTimedChange.load(std::memory_order_acquire) > NowMs()) return;
  KeptSolutions& k = Kept();
  std::lock_guard lock(k.mutex);
  const uint64_t now = NowMs();
  std::erase_if(g_timedChanges, [now](uint64_t at) { return at <= now; });
  uint64_t next = kNever;
  for (uint64_t at : g_timedChanges) next = std::min(next, at);
  g_nextTimedChange = next;
  for (auto& [board, stations] : k.boards) stations.clear();
  k.affine.clear();
}
}  // namespace

void NoteTimedLoadChange(uint64_t atMs) {
  KeptSolutions& k = Kept();
  std::lock_guard lock(k.mutex);
  g_timedChanges.push_back(atMs);
  if (atMs < g_nextTimedChange.load()) g_nextTimedChange = atMs;
}

void DropStationReadings(const Board& board) {
  t_dacOnly = false;
  KeptSolutions& k = Kept();
  std::lock_guard lock(k.mutex);
  k.boards.erase(&board);
}

bool EndStationChange(const Board& board) {
  const bool dacOnly = t_dacOnly;
  t_dacOnly = false;
  if (dacOnly) return true;
  KeptSolutions& k = Kept();
  std::lock_guard lock(k.mutex);
  k.affine.erase(&board);
  return false;
}

double NoiseSample(uint32_t seed, uint64_t stream) {
  static std::mutex mutex;
  static std::map<std::pair<uint32_t, uint64_t>, uint64_t> drawn;
  uint64_t n;
  {
    std::lock_guard lock(mutex);
    n = drawn[{seed, stream}]++;
  }
  // Box-Muller over two uniform deviates of a counter-based generator.
  uint64_t h = SplitMix(SplitMix(SplitMix(seed) ^ stream) ^ n);
  double u1 = (static_cast<double>(h >> 11) + 1.0) / 9007199254740993.0;
  double u2 = static_cast<double>(SplitMix(h) >> 11) / 9007199254740992.0;
  return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
}

const std::string& PinName(int pin) {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n(41);
    for (int i = 1; i <= 40; ++i) n[static_cast<size_t>(i)] = "A" + std::to_string(i);
    return n;
  }();
  return names[pin >= 1 && pin <= 40 ? static_cast<size_t>(pin) : 0];
}

void GroundPin(const Module& m, int pin, double defaultOhms, std::vector<PinLoad>& out) {
  if (m.pins.openGround.count(pin)) return;
  PinToGround(out, pin, m.pins.groundOhms.value_or(defaultOhms));
}

double ConverterNoise(const Module& m, uint16_t channel, double defaultCodes) {
  auto it = m.pins.noisyChannels.find(channel);
  double sd = it != m.pins.noisyChannels.end() ? it->second : m.pins.noiseCodes.value_or(defaultCodes);
  if (sd <= 0) return 0;
  uint64_t stream = static_cast<uint64_t>(m.slot) << 40 | static_cast<uint64_t>(m.layer) << 32 | m.type << 16 | channel;
  return NoiseSample(m.pins.seed, stream) * sd;
}

void ConverterReading(double codes, double lsb, int bits, AnalogReading* out) {
  const double half = std::ldexp(1.0, bits - 1);
  const double code = std::clamp(std::round(codes), -half, half - 1);
  out->code = static_cast<int32_t>(code);
  out->value = std::llround(code * lsb);
}

bool ComparatorOn(const Module& m, int c, double volts, double onDefault, double offDefault) {
  const double on = ValueOf(m.pins.lineOnVolts, c, m.pins.onVolts.value_or(onDefault));
  const double off = ValueOf(m.pins.lineOffVolts, c, m.pins.offVolts.value_or(offDefault));
  const bool was = (m.inputLatch >> c) & 1;
  return volts >= on || (volts > off && was);
}

const Adapter* AdapterUnder(const Board& board, const Module& module) {
  if (module.layer == 0 || module.adapter) return nullptr;
  return AdapterAt(board, module.slot, static_cast<uint16_t>(module.layer - 1));
}

const Module* ModuleOn(const Board& board, uint16_t slot, uint16_t adapterLayer) {
  if (adapterLayer >= 15) return nullptr;
  const Module* m = board.ModuleAt(slot, static_cast<uint16_t>(adapterLayer + 1));
  return m && !m->adapter ? m : nullptr;
}

namespace {

// ModulePinLoads into out (emptied first).
void PinLoadsInto(const Module& module, std::vector<PinLoad>& out) {
  out.clear();
  out.reserve(96);
  if (const ModuleModel* model = ModelOf(module)) model->loads(module, out);
  TerminatorLoads(module, out);
  out.insert(out.end(), module.pins.leaks.begin(), module.pins.leaks.end());
  out.insert(out.end(), module.wiring.begin(), module.wiring.end());
  // Each group's ground is held to the bus ground and to the other groups by the insulation
  // alone, so that a group no circuit ties down floats near the bus ground, defined.
  bool used[kIsolatedGroups + 1] = {};
  for (const PinLoad& l : out) used[GroupOf(l.a)] = used[GroupOf(l.b)] = true;
  double ohms = module.pins.insulationOhms.value_or(kDefaultInsulationOhms);
  for (int g = 1; g <= kIsolatedGroups; ++g) {
    if (!used[g]) continue;
    std::string ground = "GND" + std::to_string(g);
    out.push_back({ground, "GND", ohms, {}, {}});
    for (int h = g + 1; h <= kIsolatedGroups; ++h)
      if (used[h]) out.push_back({ground, "GND" + std::to_string(h), ohms, {}, {}});
  }
  CalibratorLoads(module, out);  // last: the calibrator reads its current source's current there
}

}  // namespace

std::vector<PinLoad> ModulePinLoads(const Module& module) {
  std::vector<PinLoad> out;
  PinLoadsInto(module, out);
  return out;
}

namespace {

// The solution of the station of adapter `a` at (slot, adapterLayer): the one the board
// keeps, else solved afresh (and kept where the board keeps them; else in `own`).
const AdapterSolution& Solved(const Board& board, const Adapter& a, uint16_t slot, uint16_t adapterLayer,
                              std::optional<AdapterSolution>& own) {
  const uint32_t station = static_cast<uint32_t>(slot) << 16 | adapterLayer;
  const uint64_t models = g_modelsChanged.load(std::memory_order_acquire);
  if (g_nextTimedChange.load(std::memory_order_acquire) != kNever) DropDueSolutions();
  // A kept solution stays in place until the board changes, which takes the bench's lock
  // that its reader holds.
  KeptSolutions& all = Kept();
  std::map<uint32_t, KeptSolution>* kept = nullptr;
  {
    std::lock_guard lock(all.mutex);
    if (auto it = all.boards.find(&board); it != all.boards.end()) {
      kept = &it->second;
      if (auto k = kept->find(station); k != kept->end() && k->second.models == models) return k->second.solution;
      // After a change of DAC values only: the solution at the new values.
      if (auto af = all.affine.find(&board); af != all.affine.end())
        if (auto f = af->second.find(station); f != af->second.end() && f->second.models == models) {
          KeptSolution& k = (*kept)[station];
          k.models = models;
          f->second.affine.At(a, k.solution);
          return k.solution;
        }
    }
  }
  const Module* dut = ModuleOn(board, slot, adapterLayer);
  thread_local std::vector<PinLoad> loads;  // its room kept from one solve to the next
  loads.clear();
  if (dut) PinLoadsInto(*dut, loads);
  if (adapterLayer == 0) SlotLoads(board, slot, loads);  // the adapter sits in the slot itself
  AdapterSolution s = SolveAdapter(a, loads);
  const bool followers = dut && FollowReferences(*dut, s, loads);
  if (followers) s = SolveAdapter(a, loads);  // the followers draw no current
  if (!kept) return own.emplace(std::move(s));
  // A network that stays linear keeps its solution per DAC volt for the DAC writes to come.
  std::optional<KeptAffine> affine;
  if (!followers) {
    affine.emplace();
    affine->models = models;
    if (!SolveAdapterAffine(a, loads, affine->affine)) affine.reset();
  }
  std::lock_guard lock(all.mutex);
  if (affine) all.affine[&board][station] = std::move(*affine);
  KeptSolution& k = (*kept)[station];
  k = KeptSolution{models, std::move(s)};
  return k.solution;
}

}  // namespace

AdapterSolution SolveStation(const Board& board, uint16_t slot, uint16_t adapterLayer) {
  const Adapter* a = AdapterAt(board, slot, adapterLayer);
  if (!a) return {};
  std::optional<AdapterSolution> own;
  return Solved(board, *a, slot, adapterLayer, own);
}

Code StationReadLong(const Board& board, uint16_t slot, uint16_t adapterLayer, const std::vector<uint16_t>& words,
                     int32_t* value) {
  const Adapter* a = AdapterAt(board, slot, adapterLayer);
  if (!a) return orb::kNoModule;
  if (adapterLayer == 0) NoteSlotReading(board.number, slot);
  std::optional<AdapterSolution> own;
  return AdapterReadLongSolved(*a, words, value,
                               [&]() -> const AdapterSolution& { return Solved(board, *a, slot, adapterLayer, own); });
}

Code StationReadRaw(const Board& board, uint16_t slot, uint16_t adapterLayer, const std::vector<uint16_t>& words,
                    bool wide, uint32_t* value) {
  const Adapter* a = AdapterAt(board, slot, adapterLayer);
  if (!a) return orb::kNoModule;
  std::optional<AdapterSolution> own;
  return AdapterReadRawSolved(*a, words, wide, value,
                              [&]() -> const AdapterSolution& { return Solved(board, *a, slot, adapterLayer, own); });
}

bool ReadAnalogPins(const Board& board, const Module& module, const AnalogRequest& request, AnalogReading* out) {
  const Adapter* a = AdapterUnder(board, module);
  const ModuleModel* model = ModelOf(module);
  if (!a || !model || !model->analog) return false;
  const uint16_t adapterLayer = static_cast<uint16_t>(module.layer - 1);
  // The station's solution where the module is the board's own; a module of elsewhere on its own.
  if (ModuleOn(board, module.slot, adapterLayer) != &module)
    return model->analog(module, request, SolveAdapter(*a, ModulePinLoads(module)), out);
  std::optional<AdapterSolution> own;
  return model->analog(module, request, Solved(board, *a, module.slot, adapterLayer, own), out);
}

std::optional<uint64_t> DigitalPinLevels(const Board& board, const Module& module) {
  const ModuleModel* model = ModelOf(module);
  if (!model || !model->digital || !AdapterUnder(board, module)) return std::nullopt;
  return module.inputLatch;
}

void SettleStations(Board& board) {
  for (const Module& a : board.modules) {
    if (!a.adapter) continue;
    Module* dut = const_cast<Module*>(ModuleOn(board, a.slot, a.layer));
    const ModuleModel* model = dut ? ModelOf(*dut) : nullptr;
    if (!model || !model->digital) continue;
    std::optional<uint64_t> levels = model->digital(*dut, SolveAdapter(*a.adapter, ModulePinLoads(*dut)));
    if (!levels || *levels == dut->inputLatch) continue;
    t_dacOnly = false;  // the inputs changed with the pins
    if ((*levels & 1) && !(dut->inputLatch & 1)) ++dut->interruptEdges;
    if (uint64_t counted = (*levels ^ dut->inputLatch) & (dut->pins.bothEdges ? ~0ull : *levels))
      for (uint16_t line = 0; line < 64; ++line)
        if (counted >> line & 1) ++dut->lineEdges[line];
    dut->inputLatch = *levels;
  }
}

bool ChangeStationModule(uint16_t board, uint16_t slot, uint16_t adapterLayer,
                         const std::function<void(Module&)>& change, std::string* error) {
  Bench* bench = Bench::Current();
  if (!bench) {
    *error = Bench::LoadError();
    return false;
  }
  std::string where = "board " + std::to_string(board) + ", adapter " + std::to_string(slot) + ":" +
                      std::to_string(adapterLayer);
  if (!bench->HasBoard(board)) {
    *error = "no board " + std::to_string(board) + " on the bench";
    return false;
  }
  Code code = bench->ChangeVolatile(board, [&](Board& b) -> Code {
    Module* dut = AdapterAt(b, slot, adapterLayer) ? const_cast<Module*>(ModuleOn(b, slot, adapterLayer)) : nullptr;
    if (!dut) return orb::kNoModule;
    change(*dut);
    SettleStations(b);
    return orb::kOk;
  });
  if (code != orb::kOk) {
    *error = "no module under test on a test adapter at " + where;
    return false;
  }
  return true;
}

bool ChangeWiring(uint16_t board, uint16_t slot, uint16_t adapterLayer,
                  const std::function<void(std::vector<PinLoad>&)>& change, std::string* error) {
  return ChangeStationModule(board, slot, adapterLayer, [&](Module& m) { change(m.wiring); }, error);
}

}  // namespace bench
