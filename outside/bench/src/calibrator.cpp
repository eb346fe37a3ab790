// The process calibrator (bench/calibrator.h): its bench-file block, its server on the PC's
// serial port, its wired terminals and what its sources give.
#include "bench/calibrator.h"

#include <pthread.h>

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "bench/bench.h"
#include "calibrator_commands.h"
#include "calibrator_internal.h"
#include "internal.h"
#include "model.h"
#include "pty_server.h"

namespace bench {

using nlohmann::json;

namespace {

// The module ports that hold the calibrator's terminals and sources (volatile state).
constexpr uint32_t kPairPorts = 0x4700;       // + pair: pin a | pin b << 8 (0: not wired)
constexpr uint32_t kFunctionPort = 0x4702;    // 0 none, 1 current, 2 thermocouple K
constexpr uint32_t kValuePort = 0x4703;       // the set value (i32: nA or hundredths of a degree)
constexpr double kComplianceVolts = 20, kTerminalOhms = 1;
// 24000000 nA is 24 mA, and 137200 hundredths is 1372.00 degrees.
constexpr int32_t kMaxNanoamps = 24000000, kMinHundredths = 0, kMaxHundredths = 137200;

enum Function : uint32_t { kNone = 0, kCurrent = 1, kThermocouple = 2 };

// One bench's settings. An empty spec means that the bench has no calibrator; its room temperature
// counts all the same.
struct Machine {
  std::optional<CalibratorSpec> spec;
  double roomCelsius = kDefaultRoomCelsius;
};
// Guards g_machines. ServeCalibrator copies the spec out under it and lets go before it starts a
// server.
std::mutex g_machinesMutex;
// Never destroyed: a bench of a static owner may go after it at exit.
std::map<const Bench*, Machine>& g_machines = *new std::map<const Bench*, Machine>;

// A missing port reads as 0, so a pair that was erased looks the same as one that was never wired,
// and an unset function as kNone.
uint32_t PortOf(const Module& m, uint32_t port) {
  auto it = m.ports.find(port);
  return it == m.ports.end() ? 0 : it->second;
}

// What the calibrator's sources are set to in this process.
struct SourceState {
  uint32_t function = kNone;
  int32_t value = 0;
};

// Turns each command line into at most one reply. The set source lives here under mutex_, and Set
// copies it into the ports of the wired modules, because the circuit side (CalibratorLoads) reads
// those ports and not this object.
class Calibrator final : public PtyServer {
 public:
  Calibrator(Bench* bench, CalibratorSpec spec) : PtyServer(spec.com), bench_(bench), spec_(spec) {}
  // Stop has to run here: once this body ends, the members and the Serve override are gone, and
  // the base's destructor could no longer reach them.
  ~Calibrator() override { Stop(); }

  SourceState Source() {
    std::lock_guard lock(mutex_);
    return source_;
  }

 private:
  // Takes every finished line off the front of `in` and leaves an unfinished tail there for the
  // next call.
  void Serve(std::vector<uint8_t>& in) override {
    for (;;) {
      size_t end = 0;
      while (end < in.size() && in[end] != '\r' && in[end] != '\n') ++end;
      if (end == in.size()) {
        // A tail of 64 bytes may still become a valid line and is kept; at 65 it cannot. A
        // finished line that is too long is refused by ParseCalibratorCommand, with the same
        // answer.
        if (in.size() > kCalibratorLineMax) {  // no line end in sight: dropped
          in.clear();
          Reply("ERR 1");
        }
        return;
      }
      const std::string line(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(end));
      size_t next = end + 1;
      // CR LF counts as one line end. If the LF comes only with a later call, it forms an empty
      // line, which gets no reply.
      if (in[end] == '\r' && next < in.size() && in[next] == '\n') ++next;
      in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(next));
      if (!line.empty()) Reply(Answer(ParseCalibratorCommand(line)));
    }
  }

  void Reply(const std::string& text) {
    // A silent calibrator still carries out its commands; only the replies are held back.
    if (spec_.silent) return;
    std::string out = text + "\r\n";
    // The base's name is needed, since this class's own Answer hides it.
    PtyServer::Answer(std::vector<uint8_t>(out.begin(), out.end()));
  }

  std::string Answer(const CalibratorCommand& c) {
    switch (c.kind) {
      case CalibratorCommand::kRemote:
      case CalibratorCommand::kLocal: return "OK";
      case CalibratorCommand::kFunction: {
        // FUNC 0,0 selects the current source and FUNC 4,1 the thermocouple. Any other pair of
        // codes gives ERR 2 and leaves the source as it was.
        uint32_t f = c.a == 0 && c.b == 0 ? kCurrent : c.a == 4 && c.b == 1 ? kThermocouple : kNone;
        if (f == kNone) return "ERR 2";
        // The value goes back to 0 with each function change, because its unit changes: 4000000 nA
        // must not be taken for hundredths of a degree.
        Set({f, 0});
        return "OK";
      }
      case CalibratorCommand::kSource: {
        const SourceState now = Source();
        if (now.function == kNone) return "ERR 4";
        // The limits depend on the function: 200000 is a valid current (0.2 mA) but is refused as
        // a temperature, being above 137200.
        const bool inRange = now.function == kCurrent ? c.a >= 0 && c.a <= kMaxNanoamps
                                                      : c.a >= kMinHundredths && c.a <= kMaxHundredths;
        if (!inRange) return "ERR 3";
        Set({now.function, c.a});
        return "OK";
      }
      case CalibratorCommand::kLower: return "LOWER " + std::to_string(Lower());
      default: return "ERR 1";
    }
  }

  // The lower display: the current that flows, or the set temperature in ten-thousandths.
  int64_t Lower() {
    const SourceState now = Source();
    // Hundredths become ten-thousandths: 25.00 degrees is held as 2500 and shown as 250000 plus
    // the offset. The offset does not touch the current reading.
    if (now.function == kThermocouple) return int64_t(now.value) * 100 + spec_.readBackOffset;
    if (now.function != kCurrent) return 0;
    double amps = 0;
    for (uint16_t number : bench_->BoardNumbers())
      bench_->View(number, [&](const Board* b) {
        if (!b) return;
        for (const Module& m : b->modules)
          if (PortOf(m, kPairPorts) && m.layer > 0 && AdapterUnder(*b, m)) {
            // The adapter lies one layer under the wired module; the test for a layer above 0
            // keeps this subtraction from wrapping round.
            const AdapterSolution s = SolveStation(*b, m.slot, static_cast<uint16_t>(m.layer - 1));
            // CalibratorLoads adds a current load only for a value above 0, so at 0 the last entry
            // would not be the source's. With several wired stations the last one visited counts.
            if (!s.loadAmps.empty() && now.value > 0) amps = s.loadAmps.back();
          }
      });
    // Amperes back to nanoamperes: 0.004 A gives 4000000.
    return std::llround(amps * 1e9);
  }

  // A new source state, given to every module its terminals are wired to.
  void Set(SourceState s) {
    {
      // Held for the assignment alone; the walk over the boards below runs without mutex_.
      std::lock_guard lock(mutex_);
      source_ = s;
    }
    for (uint16_t number : bench_->BoardNumbers()) {
      // Looks first through a read-only view, so that boards without a calibrator terminal are not
      // changed at all.
      const bool wired = bench_->View(number, [](const Board* b) {
        if (b)
          for (const Module& m : b->modules)
            if (PortOf(m, kPairPorts) || PortOf(m, kPairPorts + 1)) return true;
        return false;
      });
      if (!wired) continue;
      bench_->ChangeVolatile(number, [&](Board& b) -> Code {
        for (Module& m : b.modules)
          if (PortOf(m, kPairPorts) || PortOf(m, kPairPorts + 1)) {
            m.ports[kFunctionPort] = s.function;
            // The signed value is stored as its 32-bit pattern; CalibratorLoads casts it back.
            m.ports[kValuePort] = static_cast<uint32_t>(s.value);
          }
        // The stations are settled once, after all modules of the board have the new source, and
        // within the same change.
        SettleStations(b);
        return 0;
      });
    }
  }

  Bench* const bench_;
  const CalibratorSpec spec_;
  std::mutex mutex_;
  SourceState source_;
};

std::mutex g_serverMutex;
// The holder is on the heap and never freed, so it is still there for StopServer at exit, whatever
// the order of static destructors.
std::unique_ptr<Calibrator>* g_server = new std::unique_ptr<Calibrator>;

void StopServer() {
  // Declared outside the locked block, so the server is destroyed, and its Stop runs, after
  // g_serverMutex is released.
  std::unique_ptr<Calibrator> old;
  {
    std::lock_guard lock(g_serverMutex);
    old.swap(*g_server);
  }
}

// Runs in a forked child, where only the forking thread goes on. It takes no lock, as one held by
// another thread at the fork would never be released there. The server object is leaked on
// purpose, so that its destructor does not run in the child.
void InChild() {
  if (*g_server) (*g_server)->Abandon();
  (void)g_server->release();  // never destroyed
}

std::optional<SourceState> ServedSource() {
  // Kept through the read, so that StopServer cannot take the server away meanwhile. The order is
  // g_serverMutex first, then the server's mutex_.
  std::lock_guard lock(g_serverMutex);
  if (!*g_server) return std::nullopt;
  return (*g_server)->Source();
}

}  // namespace

// Relies on `fail` not returning: the values are used right after their checks. The room
// temperature is taken even when the file has no calibrator block.
void ReadCalibrator(const json& doc, const AdapterFail& fail, MachineSettings& settings) {
  if (auto r = doc.find("roomCelsius"); r != doc.end()) {
    if (!r->is_number() || r->get<double>() < 0 || r->get<double>() > 50) fail("/roomCelsius", "a temperature from 0 to 50 is expected");
    settings.roomCelsius = r->get<double>();
  }
  auto it = doc.find("calibrator");
  if (it == doc.end()) return;
  if (!it->is_object()) fail("/calibrator", "an object is expected");
  CalibratorSpec s;
  auto com = it->find("com");
  if (com == it->end() || !com->is_number_unsigned() || com->get<uint64_t>() < 1 || com->get<uint64_t>() > 255)
    fail("/calibrator/com", "the PC's port, 1 to 255, is expected");
  s.com = static_cast<uint16_t>(com->get<uint64_t>());
  if (auto q = it->find("silent"); q != it->end()) {
    if (!q->is_boolean()) fail("/calibrator/silent", "true or false is expected");
    s.silent = q->get<bool>();
  }
  if (auto o = it->find("readBackOffset"); o != it->end()) {
    if (!o->is_number_integer() || std::llabs(o->get<int64_t>()) > 1000000000)
      fail("/calibrator/readBackOffset", "a whole number from -1000000000 to 1000000000 is expected");
    s.readBackOffset = static_cast<int32_t>(o->get<int64_t>());
  }
  settings.calibrator = s;
}

void NoteBenchCalibrator(const Bench* bench, const MachineSettings& settings) {
  std::lock_guard lock(g_machinesMutex);
  g_machines[bench] = Machine{settings.calibrator, settings.roomCelsius};
}

void ForgetBenchCalibrator(const Bench* bench) {
  std::lock_guard lock(g_machinesMutex);
  g_machines.erase(bench);
}

// NoteBenchCalibrator must have run for `bench` before this, or no spec is found and nothing is
// served.
void ServeCalibrator(Bench* bench) {
  static std::once_flag once;
  std::call_once(once, [] {
    pthread_atfork(nullptr, nullptr, InChild);
    std::atexit(StopServer);
  });
  // The old server goes first in every case, also for nullptr or a bench without a calibrator.
  StopServer();
  if (!bench) return;
  std::optional<CalibratorSpec> spec;
  {
    std::lock_guard lock(g_machinesMutex);
    if (auto it = g_machines.find(bench); it != g_machines.end()) spec = it->second.spec;
  }
  if (!spec) return;
  auto server = std::make_unique<Calibrator>(bench, *spec);
  // If the start fails, no calibrator is served and the caller is not told.
  if (!server->Start()) return;
  std::lock_guard lock(g_serverMutex);
  *g_server = std::move(server);
}

// Empty when nothing is served or the served calibrator is on another port.
std::string CalibratorDevice(uint16_t com) {
  std::lock_guard lock(g_serverMutex);
  return *g_server && (*g_server)->com() == com ? (*g_server)->device() : std::string();
}

double RoomCelsius() {
  Bench* bench = Bench::Current();
  std::lock_guard lock(g_machinesMutex);
  auto it = g_machines.find(bench);
  return it == g_machines.end() ? kDefaultRoomCelsius : it->second.roomCelsius;
}

bool PlaceCalibrator(uint16_t board, uint16_t slot, uint16_t adapterLayer, CalibratorPair pair, int pinA, int pinB,
                     std::string* error) {
  // Terminals wired after the source was set start with its present state; with no server they get
  // function none and value 0.
  const SourceState source = ServedSource().value_or(SourceState{});
  return ChangeStationModule(board, slot, adapterLayer, [&](Module& m) {
    // Pins 3 and 12 are stored as 3 | 12 << 8 = 3075. Each pair has its own port, while both share
    // one function and value.
    m.ports[kPairPorts + static_cast<uint32_t>(pair)] = static_cast<uint32_t>(pinA | pinB << 8);
    m.ports[kFunctionPort] = source.function;
    m.ports[kValuePort] = static_cast<uint32_t>(source.value);
  }, error);
}

bool UnplaceCalibrator(uint16_t board, uint16_t slot, uint16_t adapterLayer, int pinA, int pinB, int* removed,
                       std::string* error) {
  *removed = 0;
  return ChangeStationModule(board, slot, adapterLayer, [&](Module& m) {
    for (uint32_t pair = 0; pair < 2; ++pair) {
      const uint32_t pins = PortOf(m, kPairPorts + pair);
      const int a = static_cast<int>(pins & 0xFF), b = static_cast<int>(pins >> 8 & 0xFF);
      // Pins 0 and 0 stand for every pair; otherwise the two pins match in either order.
      const bool all = pinA == 0 && pinB == 0;
      if (!pins || !(all || (a == pinA && b == pinB) || (a == pinB && b == pinA))) continue;
      m.ports.erase(kPairPorts + pair);
      ++*removed;
    }
  }, error);
}

// Pair 0 carries the current source and pair 1 the thermocouple; a wired pair whose function is
// not selected adds no load.
void CalibratorLoads(const Module& m, std::vector<PinLoad>& out) {
  const uint32_t ma = PortOf(m, kPairPorts), v = PortOf(m, kPairPorts + 1);
  if (!ma && !v) return;
  const uint32_t function = PortOf(m, kFunctionPort);
  const int32_t value = static_cast<int32_t>(PortOf(m, kValuePort));
  if (v && function == kThermocouple) {
    // The terminals are at room temperature, so only the difference of the two emfs appears: set
    // to 22.60 degrees in a room of 22.6 the source gives 0 V. The factor 1e-3 turns millivolts
    // into volts.
    const double emf = (TypeKMillivolts(value * 0.01) - TypeKMillivolts(RoomCelsius())) * 1e-3;
    out.push_back({PinName(static_cast<int>(v & 0xFF)), PinName(static_cast<int>(v >> 8)), kTerminalOhms, emf, {}});
  }
  if (ma && function == kCurrent && value > 0)
    out.push_back({PinName(static_cast<int>(ma & 0xFF)), PinName(static_cast<int>(ma >> 8)), kTerminalOhms,
                   kComplianceVolts, value * 1e-9});
}

// The Callendar-Van Dusen equation in its form for 0 degrees and above: 100 ohms at 0, about
// 138.51 ohms at 100.
double Pt100Ohms(double celsius) {
  constexpr double kA = 3.9083e-3, kB = -5.775e-7;
  return 100 * (1 + kA * celsius + kB * celsius * celsius);
}

// A polynomial in `t` plus a bell-shaped term centred near 127 degrees. At 0 the term gives about
// 0.0176, which cancels the first coefficient, so the result is about 0 mV.
double TypeKMillivolts(double t) {
  static const double c[] = {-0.176004136860e-01, 0.389212049750e-01,  0.185587700320e-04, -0.994575928740e-07,
                             0.318409457190e-09,  -0.560728448890e-12, 0.560750590590e-15, -0.320207200030e-18,
                             0.971511471520e-22,  -0.121047212750e-25};
  double e = 0, power = 1;
  for (double k : c) {
    e += k * power;
    power *= t;
  }
  const double d = t - 0.126968600000e+03;
  return e + 0.118597600000e+00 * std::exp(-0.118343200000e-03 * d * d);
}

// Inverts TypeKMillivolts by bisection. An input beyond the curve ends at the nearer bound, -50 or
// 1400.
double TypeKCelsius(double mv) {
  double lo = -50, hi = 1400;  // the emf rises throughout
  // A hundred halvings of a span of 1450 degrees go below what a double can resolve, so no
  // tolerance test is needed.
  for (int i = 0; i < 100; ++i) {
    const double mid = (lo + hi) / 2;
    (TypeKMillivolts(mid) < mv ? lo : hi) = mid;
  }
  return (lo + hi) / 2;
}

}  // namespace bench
