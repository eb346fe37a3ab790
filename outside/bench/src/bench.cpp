// The process's bench: which bench file, its identity, state access, faults, errors, clock.
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <optional>
#include <stdexcept>

#include "bench/boot_monitor.h"
#include "bench/call_hooks.h"
#include "calibrator_internal.h"
#include "wince_internal.h"
#include "internal.h"
#include "box_internal.h"
#include "flash_store.h"
#include "wires_internal.h"
#include "win32/clock.h"
#include "win32/path.h"

namespace fs = std::filesystem;

namespace bench {

namespace {

std::mutex g_clockMutex;
std::function<uint64_t()> g_clock;
std::atomic<bool> g_clockSet{false};  // spares every reading of the clock the lock

std::mutex g_currentMutex;
std::unique_ptr<Bench> g_current;
std::atomic<Bench*> g_installed{nullptr};  // g_current once there: every driver call asks for it
bool g_tried = false;
std::string g_loadError;

uint64_t Fnv1a(const std::string& a, const std::string& b) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](const std::string& s) {
    for (unsigned char c : s) {
      h ^= c;
      h *= 1099511628211ull;
    }
  };
  mix(a);
  h ^= 0xFF;
  h *= 1099511628211ull;
  mix(b);
  return h;
}

std::string HomeDir() { return w32::Krt32Home(); }

std::string ChooseBenchFile() {
  if (const char* b = std::getenv("KRT32_BENCH"); b && *b) return b;
  fs::path user = fs::path(HomeDir()) / "bench.json";
  std::error_code ec;
  if (fs::exists(user, ec)) return user.string();
  return (fs::path(InstallationBase()) / "bench" / "default.json").string();
}

}  // namespace

static const int g_anchor = 0;  // an object of this library, for dladdr
std::string InstallationBase() {
  Dl_info info{};
  if (dladdr(&g_anchor, &info) && info.dli_fname) {
    std::error_code ec;
    fs::path lib = fs::canonical(info.dli_fname, ec);
    if (!ec) return lib.parent_path().parent_path().string();
  }
  return ".";
}

// The platform's one clock, on the scale of the host's monotonic clock: bench times are kept
// on disk and compared by other processes, whose platform clocks started at other moments.
// Under the virtual clock bench time moves with virtual time.
uint64_t NowMs() {
  if (g_clockSet.load(std::memory_order_acquire)) {
    std::lock_guard lock(g_clockMutex);
    if (g_clock) return g_clock();
  }
  using namespace std::chrono;
  static const int64_t origin =
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() - w32::clock::NowMs();
  return static_cast<uint64_t>(origin + w32::clock::NowMs());
}

void SetClockSource(std::function<uint64_t()> source) {
  std::lock_guard lock(g_clockMutex);
  g_clock = std::move(source);
  g_clockSet.store(static_cast<bool>(g_clock), std::memory_order_release);
}

Bench::Bench() : impl_(std::make_unique<Impl>()) {}
Bench::~Bench() {
  for (const auto& [number, board] : impl_->boards) DropStationSolutions(board);
  ForgetBenchCalibrator(this);
  ForgetBenchWince(this);
  ForgetBenchSockets(this);
  ForgetBenchSlots(this);
}

std::recursive_mutex& Bench::Lock() { return impl_->mutex; }

std::unique_ptr<Bench> Bench::FromText(const std::string& text, const std::string& origin, std::string* error) {
  std::unique_ptr<Bench> b(new Bench());
  std::vector<Fault> faults;
  MachineSettings settings;
  try {
    b->impl_->initial = ParseBench(text, origin, faults, &settings);
  } catch (const LoadFailure& f) {
    if (error) *error = f.message;
    return nullptr;
  } catch (const std::exception& e) {  // what the JSON reader refuses beyond its syntax (a number too large)
    if (error) *error = "bench file " + origin + ": " + e.what();
    return nullptr;
  }
  b->impl_->boards = b->impl_->initial;
  b->impl_->qvxLibVersion = settings.qvxLibVersion;
  b->impl_->qvxDriverVersion = settings.qvxDriverVersion;
  b->impl_->cables = std::move(settings.cables);
  b->impl_->aliases = std::move(settings.aliases);
  NoteBenchSockets(b.get(), settings.cards);
  NoteBenchCalibrator(b.get(), settings);
  NoteBenchWince(b.get(), std::move(settings.winceHosts));
  NoteBenchSlots(b.get(), std::move(settings.slotFaults));
  for (const auto& f : faults) b->Inject(f);
  b->origin_ = origin;
  char id[17];
  std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(Fnv1a(origin, text)));
  b->identity_ = id;
  return b;
}

std::unique_ptr<Bench> Bench::FromFile(const std::string& hostPath, std::string* error) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) {
    if (error) *error = "bench file " + hostPath + ": cannot be read";
    return nullptr;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  std::error_code ec;
  fs::path canonical = fs::canonical(hostPath, ec);
  return FromText(ss.str(), ec ? hostPath : canonical.string(), error);
}

Bench* Bench::Current() {
  if (Bench* b = g_installed.load(std::memory_order_acquire)) return b;
  std::lock_guard lock(g_currentMutex);
  if (!g_current && !g_tried) {
    g_tried = true;
    std::string error;
    g_current = FromFile(ChooseBenchFile(), &error);
    if (!g_current) {
      g_loadError = error;
      std::fprintf(stderr, "%s\n", error.c_str());
    }
    ServeBootMonitors(g_current.get());
    ServePcPorts(g_current.get());
    ServeCalibrator(g_current.get());
    ServeWince(g_current.get());
    g_installed = g_current.get();
  }
  return g_current.get();
}

std::string Bench::LoadError() {
  std::lock_guard lock(g_currentMutex);
  return g_loadError;
}

void Bench::Install(std::unique_ptr<Bench> bench) {
  std::lock_guard lock(g_currentMutex);
  ServeBootMonitors(nullptr);
  ServePcPorts(nullptr);
  ServeCalibrator(nullptr);
  ServeWince(nullptr);
  StopInterfaceLines();
  g_installed = nullptr;
  g_current = std::move(bench);
  ForgetOutputsAsked();  // a new machine: nothing asked of its outputs yet
  g_tried = g_current != nullptr;
  g_loadError.clear();
  ServeBootMonitors(g_current.get());
  ServePcPorts(g_current.get());
  ServeCalibrator(g_current.get());
  ServeWince(g_current.get());
  g_installed = g_current.get();
}

Bench& UseBenchJson(const std::string& json) {
  std::string error;
  auto b = Bench::FromText(json, "(test)", &error);
  if (!b) throw std::runtime_error(error);
  Bench& ref = *b;
  Bench::Install(std::move(b));
  return ref;
}

std::string Bench::StateDir() const { return HomeDir() + "/bench/" + identity_; }

namespace {
// StateDir() for the calls that each board access makes, under the lock: made again only when
// KRT32_HOME (or, without it, HOME) changed since.
const std::string& KnownStateDir(StateDirCache& cache, const Bench& bench) {
  static constexpr char kName[] = "KRT32_HOME=";
  constexpr size_t kNameLength = sizeof kName - 1;
  char** env = environ;
  if (cache.entry && env == cache.environment && env[cache.index] == cache.entry &&
      cache.home.compare(cache.entry + kNameLength) == 0)
    return cache.dir;
  cache.entry = nullptr;
  const char* home = "";
  for (size_t i = 0; env && env[i]; ++i)
    if (std::strncmp(env[i], kName, kNameLength) == 0) {
      home = env[i] + kNameLength;
      if (*home) {
        cache.environment = env;
        cache.index = i;
        cache.entry = env[i];
      }
      break;
    }
  const char* userHome = *home ? "" : std::getenv("HOME");
  userHome = userHome ? userHome : "";
  if (cache.dir.empty() || cache.home != home || cache.userHome != userHome) {
    cache.home = home;
    cache.userHome = userHome;
    cache.dir = bench.StateDir();
  }
  return cache.dir;
}
}  // namespace

std::vector<uint16_t> Bench::BoardNumbers() const {
  std::vector<uint16_t> out;
  for (const auto& [n, b] : impl_->initial) out.push_back(n);
  return out;
}

bool Bench::HasBoard(uint16_t number) const { return impl_->initial.count(number) != 0; }

namespace {
std::string BoardFile(const std::string& dir, uint16_t board) {
  return dir + "/board-" + std::to_string(board) + ".json";
}
std::string LivePath(const std::string& dir, uint16_t board) {
  return dir + "/board-" + std::to_string(board) + ".live";
}

// Maps the board's live file (made when `create`); a changed state folder (another
// KRT32_HOME) maps that folder's file. False when there is none (or it cannot be made).
bool EnsureLive(BoardCache& c, const std::string& dir, uint16_t board, bool create, std::string* error) {
  if (c.live && c.liveDir == dir) return true;
  std::string path = LivePath(dir, board);
  auto live = std::make_unique<LiveFile>();
  if (!live->Open(path, create, error)) {
    if (c.live) c.loaded = c.stampLoaded = false;  // the live file went: what it gave is read afresh
    c.live.reset();
    return false;
  }
  c.live = std::move(live);
  c.liveDir = dir;
  c.loaded = false;
  c.stampLoaded = false;
  return true;
}

// Under the live file's lock: the board's encoding made last becomes the shared state.
Code PublishEncoded(BoardCache& c, uint16_t board, bool differs = false) {
  const std::string& blob = c.encoded;
  c.encodedGeneration = 0;
  if (differs || blob != c.live->Blob()) {
    if (!c.live->Publish(blob)) {
      std::fprintf(stderr, "bench: the volatile state of board %u does not fit its live file\n", board);
      return orb::kTimeout;
    }
    c.liveGeneration = c.live->LiveGeneration();
  }
  c.encodedGeneration = c.live->LiveGeneration();
  return 0;
}

// The folder of the board's flash sector files.
std::string FlashFolder(const std::string& dir, uint16_t board) {
  return dir + "/board-" + std::to_string(board) + ".flash";
}
}  // namespace

// The board as the shared state gives it, built afresh from the bench file's: the durable
// file (its text kept as what the next change compares with) and the volatile state.
void Bench::Reload(uint16_t board, const std::string& dir) {
  BoardCache& c = impl_->cache[board];
  const Board& init = impl_->initial.at(board);
  Board b = init;
  std::string text;
  FlashStoreScope flash(FlashFolder(dir, board));
  if (w32::ReadWholeFile(BoardFile(dir, board), text)) {
    // The durable state names modules by where they are: the volatile state places them first.
    DecodeLive(b, init, c.live->Blob());
    ApplyState(b, text);
    c.durableText = text;
  } else {
    c.durableText = SerializeState(b);
  }
  DecodeLive(b, init, c.live->Blob());
  DropStationSolutions(impl_->boards[board]);
  impl_->boards[board] = std::move(b);
  c.durableGeneration = c.live->DurableGeneration();
  c.liveGeneration = c.live->LiveGeneration();
  c.loaded = true;
}

// Brings a board up to date with the shared state, under the live file's lock: the durable
// file when its generation moved on, the volatile state (decoded into the cached board)
// when its generation did.
void Bench::Sync(uint16_t board, const std::string& dir) {
  BoardCache& c = impl_->cache[board];
  LiveFile& live = *c.live;
  if (!c.loaded || c.durableGeneration != live.DurableGeneration()) {
    Reload(board, dir);
  } else if (c.liveGeneration != live.LiveGeneration()) {
    DropStationSolutions(impl_->boards[board]);
    DecodeLive(impl_->boards[board], impl_->initial.at(board), live.Blob());
    c.liveGeneration = live.LiveGeneration();
  }
}

// The board's state, reloaded where another process (or bench object) changed it. Until
// its next change the board keeps what its reads solve.
Board* Bench::Fresh(uint16_t board, bool* busy) {
  board = impl_->Target(board);
  auto init = impl_->initial.find(board);
  if (init == impl_->initial.end()) return nullptr;
  const std::string& dir = KnownStateDir(impl_->stateDir, *this);
  BoardCache& c = impl_->cache[board];
  if (EnsureLive(c, dir, board, false, nullptr)) {
    LiveFile* live = c.live.get();
    if (busy && !live->TryLock()) {
      *busy = true;
      return nullptr;
    }
    if (!busy) live->Lock();
    struct Unlock {
      LiveFile* file;
      ~Unlock() { file->Unlock(); }
    } unlock{live};
    Sync(board, dir);
    KeepStationSolutions(impl_->boards[board]);
    return &impl_->boards[board];
  }
  // Nobody has changed volatile state yet: the durable file alone, by its stamp.
  std::string path = BoardFile(dir, board);
  w32::FileStamp now = w32::StampOf(path);
  if (!c.stampLoaded || c.stampPath != path || !(c.stamp == now)) {
    Board b = init->second;
    std::string text;
    FlashStoreScope flash(FlashFolder(dir, board));
    if (now.exists && w32::ReadWholeFile(path, text, &now)) ApplyState(b, text);
    DropStationSolutions(impl_->boards[board]);
    impl_->boards[board] = std::move(b);
    c.stamp = now;
    c.stampPath = path;
    c.stampLoaded = true;
  }
  KeepStationSolutions(impl_->boards[board]);
  return &impl_->boards[board];
}

// f works on the cached board itself. What it may have to undo is what the shared state
// still holds: the volatile state in the live file and the durable state in the text last
// written, both applied to the board in place. A failing f that changed no durable state
// costs the volatile state's decoding; one that did (or a failed write) the durable text's
// too, and a board that text does not restore exactly (one written by an older version)
// is built again from the shared state.
Code Bench::Change(uint16_t board, const std::function<Code(Board&)>& f) {
  std::unique_lock lock(Lock());
  board = impl_->Target(board);
  if (!impl_->initial.count(board)) return orb::kBoardAbsent;
  const std::string& dir = KnownStateDir(impl_->stateDir, *this);
  BoardCache& c = impl_->cache[board];
  std::string error;
  if (!EnsureLive(c, dir, board, true, &error)) {
    std::fprintf(stderr, "bench: %s\n", error.c_str());
    return orb::kTimeout;
  }
  LiveLock live(c.live.get());
  Sync(board, dir);
  Board& b = impl_->boards[board];
  DropStationSolutions(b);
  const std::string flashFolder = FlashFolder(dir, board);
  std::optional<FlashStoreScope> flash;
  auto undo = [&](bool durableChanged) {
    if (durableChanged) {
      FlashStoreScope restore(flashFolder);
      ApplyState(b, c.durableText);
      if (SerializeState(b) != c.durableText) return Reload(board, dir);
    }
    DecodeLive(b, impl_->initial.at(board), c.live->Blob());
  };
  Code code;
  try {
    code = f(b);
  } catch (...) {
    undo(true);
    throw;
  }
  flash.emplace(flashFolder);  // the durable text names the sectors, stored as it is made
  std::string text = SerializeState(b);
  bool durableChanged = text != c.durableText;
  if (code) {
    undo(durableChanged);
    return code;
  }
  if (durableChanged) {
    if (!w32::AtomicWrite(BoardFile(dir, board), text, &error)) {
      std::fprintf(stderr, "bench: %s\n", error.c_str());
      flash.reset();
      undo(true);
      return orb::kTimeout;
    }
    PruneFlashSectors(flashFolder, flash->Named());
    c.live->DurableWritten();
    c.durableGeneration = c.live->DurableGeneration();
    c.durableText = std::move(text);
  }
  return PublishLive(board);
}

Code Bench::ChangeVolatile(uint16_t board, const std::function<Code(Board&)>& f) {
  std::unique_lock lock(Lock());
  board = impl_->Target(board);
  if (!impl_->initial.count(board)) return orb::kBoardAbsent;
  const std::string& dir = KnownStateDir(impl_->stateDir, *this);
  BoardCache& c = impl_->cache[board];
  std::string error;
  if (!EnsureLive(c, dir, board, true, &error)) {
    std::fprintf(stderr, "bench: %s\n", error.c_str());
    return orb::kTimeout;
  }
  LiveLock live(c.live.get());
  Sync(board, dir);
  Board& b = impl_->boards[board];
  DropStationReadings(b);
  Code code;
  try {
    code = f(b);
  } catch (...) {
    DropStationSolutions(b);
    throw;
  }
  const bool dacOnly = EndStationChange(b);
  if (code) {
    DecodeLive(b, impl_->initial.at(board), c.live->Blob());  // as it was
    return code;
  }
  // Only DAC values changed and the live file holds this process's last encoding: its DAC
  // values are written over, the rest stays.
  if (dacOnly && c.encodedGeneration != 0 && c.encodedGeneration == c.live->LiveGeneration()) {
    size_t k = 0;
    bool differs = false;
    for (const Module& m : b.modules) {
      if (!m.adapter) continue;
      if (k >= c.dacAt.size() || c.dacAt[k] + 8 > c.encoded.size()) return PublishLive(board);
      char* at = c.encoded.data() + c.dacAt[k];
      if (std::memcmp(at, &m.adapter->dacMicrovolts[0], 4) || std::memcmp(at + 4, &m.adapter->dacMicrovolts[1], 4)) {
        std::memcpy(at, &m.adapter->dacMicrovolts[0], 4);
        std::memcpy(at + 4, &m.adapter->dacMicrovolts[1], 4);
        differs = true;
      }
      ++k;
    }
    if (k == c.dacAt.size()) return differs ? PublishEncoded(c, board, true) : 0;
  }
  return PublishLive(board);
}

// Under the live file's lock: the board's volatile state becomes the shared one.
Code Bench::PublishLive(uint16_t board) {
  BoardCache& c = impl_->cache[board];
  EncodeLive(impl_->boards[board], c.encoded, &c.dacAt);
  return PublishEncoded(c, board);
}


void Bench::Inject(const Fault& fault) {
  std::unique_lock lock(Lock());
  impl_->faults.push_back(FaultState{fault, 0, 0});
  impl_->faultCount = impl_->faults.size();
}

void Bench::ClearFaults() {
  std::unique_lock lock(Lock());
  impl_->faults.clear();
  impl_->faultCount = 0;
}

Code Bench::Check(const std::string& call, uint16_t board, std::optional<uint16_t> slot,
                  std::optional<uint16_t> layer, uint16_t* detail) {
  return Match(call, board, slot, layer, std::nullopt, detail);
}

Code Bench::CheckSectors(const std::string& call, uint16_t board, uint16_t slot, uint16_t layer, uint32_t first,
                         uint32_t last) {
  return Match(call, board, slot, layer, std::make_pair(first, last), nullptr);
}

Code Bench::Match(const std::string& call, uint16_t board, std::optional<uint16_t> slot,
                  std::optional<uint16_t> layer, std::optional<std::pair<uint32_t, uint32_t>> sectors,
                  uint16_t* detail) {
  RunCallHooks(call);
  if (!impl_->faultCount.load(std::memory_order_acquire)) return 0;
  std::unique_lock lock(Lock());
  for (auto& s : impl_->faults) {
    const Fault& f = s.fault;
    if (f.call != call && f.call != "*") continue;
    if (f.board && *f.board != board) continue;
    if (f.slot && (!slot || *f.slot != *slot)) continue;
    if (f.layer && (!layer || *f.layer != *layer)) continue;
    if (f.sector && (!sectors || *f.sector < sectors->first || *f.sector > sectors->second)) continue;
    if (s.skipped < f.skip) {
      ++s.skipped;
      continue;
    }
    if (f.count >= 0 && s.fired >= f.count) continue;
    ++s.fired;
    if (detail) *detail = f.detail;
    return f.code;
  }
  return 0;
}

uint32_t Bench::QvxLibVersion() const { return impl_->qvxLibVersion; }
uint32_t Bench::QvxDriverVersion() const { return impl_->qvxDriverVersion; }

// The listener belongs to the process, not to one bench: a driver library registers it once
// at its start, and tests replace the bench after that.
namespace {
std::mutex g_listenerMutex;
Bench::ServiceListener g_listener;
}  // namespace

void Bench::SetServiceListener(ServiceListener listener) {
  std::lock_guard lock(g_listenerMutex);
  g_listener = std::move(listener);
}

// The listener runs without the bench's locks held, so it may call back into the bench.
void Bench::RaiseServiceRequest(uint16_t board, uint32_t request) {
  ServiceListener l;
  {
    std::lock_guard lock(g_listenerMutex);
    l = g_listener;
  }
  if (l) l(board, request);
}

void Bench::NoteChannelOpened(uint32_t handle, uint16_t board, uint16_t slot, uint16_t layer,
                              std::vector<uint8_t> descriptor) {
  std::unique_lock lock(impl_->mutex);
  impl_->channels[handle] = Impl::OpenChannel{board, slot, layer, std::move(descriptor)};
}

void Bench::NoteChannelClosed(uint32_t handle) {
  std::unique_lock lock(impl_->mutex);
  impl_->channels.erase(handle);
}

void Bench::ForgetChannels() {
  std::unique_lock lock(impl_->mutex);
  impl_->channels.clear();
}

std::vector<std::vector<uint8_t>> Bench::OpenChannels(uint16_t board, uint16_t slot, uint16_t layer) const {
  std::unique_lock lock(impl_->mutex);
  std::vector<std::vector<uint8_t>> open;
  for (const auto& [handle, ch] : impl_->channels)
    if (ch.board == board && ch.slot == slot && ch.layer == layer) open.push_back(ch.descriptor);
  return open;
}

void Bench::SetPending(Family family, Code code) {
  std::unique_lock lock(Lock());
  impl_->pending[family] = code;
}

Code Bench::Pending(Family family) const {
  std::unique_lock lock(impl_->mutex);
  auto it = impl_->pending.find(family);
  return it == impl_->pending.end() ? 0 : it->second;
}

void Bench::ClearPending(Family family) {
  std::unique_lock lock(Lock());
  impl_->pending.erase(family);
}

}  // namespace bench
