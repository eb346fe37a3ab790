// Boot monitors served on pseudo-terminals (bench/boot_monitor.h).
#include "bench/boot_monitor.h"

#include <pthread.h>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "bench/bench.h"
#include "boot_monitor_internal.h"
#include "internal.h"
#include "pty_server.h"
#include "process_servers.h"
#include "win32/clock.h"

namespace bench {

using nlohmann::json;

namespace {

// Turns the bench file's bootMonitor blocks into servers on pseudo-terminals. The two Read
// functions store a checked spec on the board or module, and ServeBootMonitors, called after them,
// starts a Monitor for each stored spec. Serve cuts the received bytes into frames: tokens count
// towards switching a silent monitor on or get its letter back, and macros read, write or erase
// the module's flash through the bench. Started monitors sit in one list under g_mutex, where the
// last functions look them up by port.
constexpr uint32_t kP14FlashSize = 0x2000000;
constexpr uint32_t kHeaderAddress = 0x20000;
constexpr uint32_t kHeaderSize = 96;

BootMonitorSpec ReadSpec(const json& obj, const std::string& ptr, const AdapterFail& fail) {
  BootMonitorSpec s;
  if (!obj.is_object()) fail(ptr, "an object is expected");
  // An absent key leaves the spec's default. The limit is checked on the 64-bit value, before the
  // cast can cut it down to the field's type.
  auto number = [&](const char* key, uint32_t max, auto& out) {
    auto it = obj.find(key);
    if (it == obj.end()) return;
    if (!it->is_number_unsigned() || it->template get<uint64_t>() > max)
      fail(ptr + "/" + key, "a number from 0 to " + std::to_string(max) + " is expected");
    out = static_cast<std::remove_reference_t<decltype(out)>>(it->template get<uint64_t>());
  };
  number("com", 255, s.com);
  if (s.com < 1) fail(ptr + "/com", "the PC's port, 1 to 255, is missing");
  number("onAfterTokens", 0xFFFFFFFF, s.onAfterTokens);
  number("headerVersion", 0xFFFFFFFF, s.headerVersion);
  number("imageStart", kP14FlashSize - 1, s.imageStart);
  number("pieceBytes", 0xFFFF, s.pieceBytes);
  number("pieceMs", 60000, s.pieceMs);
  return s;
}

class Monitor final : public PtyServer {
 public:
  Monitor(Bench* bench, uint16_t board, std::optional<std::pair<uint16_t, uint16_t>> module, BootMonitorSpec spec)
      : PtyServer(spec.com), bench_(bench), board_(board), module_(module), spec_(spec), letter_(module ? 'M' : 'S') {}
  // Stop is called here and not left to the base, since Serve may need this class's members until
  // serving has ended.
  ~Monitor() override { Stop(); }

  std::atomic<bool> on{false};

 private:
  // Answers every whole request in `in`, dropping bytes that start none.
  void Serve(std::vector<uint8_t>& in) override {
    while (!in.empty() && !HungUp()) {
      MonitorFrame frame = NextMonitorFrame(in.data(), in.size());
      if (frame.kind == MonitorFrame::kIncomplete) return;
      std::vector<uint8_t> request(in.begin(), in.begin() + frame.size);
      in.erase(in.begin(), in.begin() + frame.size);
      // A token counts even while the monitor is off; macros to a silent monitor or to a carrier
      // are taken out of the buffer without an answer.
      if (frame.kind == MonitorFrame::kToken) Token();
      else if (frame.kind != MonitorFrame::kNoise && on.load() && module_) Macro(request);
    }
  }

  // The fault configured for a request kind: -1 none, else its detail; the code in *code.
  int FaultOf(const char* call, uint16_t* code) {
    uint16_t detail = 0;
    Code c = module_ ? bench_->Check(call, board_, module_->first, module_->second, &detail)
                     : bench_->Check(call, board_, std::nullopt, std::nullopt, &detail);
    if (!c) return -1;
    *code = c;
    return detail;
  }

  void Token() {
    if (!on.load()) {
      // With onAfterTokens at 3, the third token switches the monitor on but gets no answer
      // itself; the fourth is the first that can. At 0, tokens never switch it on.
      if (spec_.onAfterTokens && ++tokensOff_ >= spec_.onAfterTokens) {
        tokensOff_ = 0;
        on.store(true);
      }
      return;
    }
    uint16_t code = 0;
    int fault = FaultOf("bootMonitorToken", &code);
    if (fault == 3) return HangUp();
    if (fault == 1) return;
    // A carrier's monitor answers one token per switching on: it goes off again before the letter
    // is sent, and the boot is counted.
    if (!module_) {
      on.store(false);
      bench_->Change(board_, [](Board& b) -> Code {
        ++b.cleanBoots;
        return 0;
      });
    }
    Answer({static_cast<uint8_t>(letter_)});
  }

  // The fixed offsets rely on NextMonitorFrame, which hands over a read of 10 bytes, a write of at
  // least 10 and a command of 12.
  void Macro(const std::vector<uint8_t>& r) {
    const uint8_t kind = r[0];
    const char* call = kind == 0x2D ? "bootMonitorRead" : kind == 0x2C ? "bootMonitorWrite" : "bootMonitorCommand";
    uint16_t code = 0;
    int fault = FaultOf(call, &code);
    if (fault == 3) return HangUp();
    if (fault == 1) return;
    auto error = [&](uint16_t c) { Answer({kind, 0x00, uint8_t(c), uint8_t(c >> 8)}); };
    if (fault == 0) return error(code);
    const uint32_t size = FlashSize();
    if (kind == 0x2D) {
      const uint32_t length = GetU16(&r[2]), address = GetU32(&r[6]);
      // Added in 64 bits, as address 0xFFFFFFFF with length 2 would wrap to 1 and pass.
      if (uint64_t(address) + length > size) return error(kBootMonitorOutside);
      std::vector<uint8_t> answer = {kind, 0x01, uint8_t(length), uint8_t(length >> 8)};
      answer.resize(4 + length);
      bench_->View(board_, [&](const Board* b) {
        const Module* m = b ? b->ModuleAt(module_->first, module_->second) : nullptr;
        if (m && m->cpu) m->cpu->flash.Read(address, length, answer.data() + 4);
      });
      // For detail 2 the code is a position in the data: code 5 inverts data byte 5, which is
      // answer byte 9. A position past the data changes nothing.
      if (fault == 2 && code < length) answer[4 + code] ^= 0xFF;
      return Answer(answer);
    }
    if (kind == 0x2C) {
      const uint32_t address = GetU32(&r[6]);
      const uint32_t length = uint32_t(r.size() - 10);
      // The length field counts 8 bytes more than the data; a smaller value still arrives as a
      // 10-byte frame and is refused here.
      if (GetU16(&r[2]) < 8) return error(kBootMonitorBadRequest);
      if (uint64_t(address) + length > size) return error(kBootMonitorOutside);
      Code c = bench_->Change(board_, [&](Board& b) -> Code {
        Module* m = b.ModuleAt(module_->first, module_->second);
        return m && m->cpu ? m->cpu->flash.Write(address, length, r.data() + 10) : orb::kNoModule;
      });
      return c ? error(c) : Answer({kind, 0x01});
    }
    const uint32_t first = GetU32(&r[4]), second = GetU32(&r[8]);
    // The range ends before second, while Erase takes the last byte: 0x20000 and 0x40000 erase up
    // to 0x3FFFF. Refusing second <= first also keeps second - 1 from wrapping at 0.
    if (second <= first || first >= size || second > size) return error(kBootMonitorOutside);
    Code c = bench_->Change(board_, [&](Board& b) -> Code {
      Module* m = b.ModuleAt(module_->first, module_->second);
      return m && m->cpu ? m->cpu->flash.Erase(first, second - 1) : orb::kNoModule;
    });
    return c ? error(c) : Answer({kind, 0x01, 0x00, 0x00});
  }

  uint32_t FlashSize() {
    return bench_->View(board_, [&](const Board* b) -> uint32_t {
      const Module* m = b ? b->ModuleAt(module_->first, module_->second) : nullptr;
      return m && m->cpu ? m->cpu->flash.size : 0;
    });
  }

  void Answer(const std::vector<uint8_t>& bytes) { PtyServer::Answer(bytes, spec_.pieceBytes, spec_.pieceMs); }

  Bench* bench_;
  uint16_t board_;
  std::optional<std::pair<uint16_t, uint16_t>> module_;
  BootMonitorSpec spec_;
  char letter_;
  uint32_t tokensOff_ = 0;
};

std::mutex g_mutex;
// Never freed, so the exit and fork handlers can use it whatever statics are already gone.
std::vector<std::unique_ptr<Monitor>>* g_monitors = new std::vector<std::unique_ptr<Monitor>>;

void StopAll() { StopServers(g_mutex, *g_monitors); }
// Takes no lock: after a fork only the forking thread exists in the child, and another may have
// held g_mutex.
void InChild() { AbandonServers(*g_monitors); }

// The caller holds g_mutex for as long as it uses the result.
Monitor* Find(uint16_t com) {
  for (auto& m : *g_monitors)
    if (m->com() == com) return m.get();
  return nullptr;
}

}  // namespace

void ReadBoardBootMonitor(const json& board, const std::string& ptr, const AdapterFail& fail, Board& b) {
  auto it = board.find("bootMonitor");
  if (it == board.end()) return;
  if (b.family != Family::Orb) fail(ptr + "/bootMonitor", "only a Tarbus carrier has a boot monitor");
  b.bootMonitor = ReadSpec(*it, ptr + "/bootMonitor", fail);
}

void ReadModuleBootMonitor(const json& module, const std::string& ptr, const AdapterFail& fail, Module& m) {
  auto it = module.find("bootMonitor");
  if (it == module.end()) return;
  if (m.type != 14 || !m.cpu) fail(ptr + "/bootMonitor", "only an ORB-P14 has a boot monitor");
  m.bootMonitor = ReadSpec(*it, ptr + "/bootMonitor", fail);
  Flash& flash = m.cpu->flash;
  if (!module.contains("cpu") || !module["cpu"].contains("flash") || !module["cpu"]["flash"].contains("size"))
    flash.size = kP14FlashSize;
  if (flash.size < kHeaderAddress + kHeaderSize) fail(ptr + "/cpu/flash/size", "the flash must hold the info header");
  // The info header as delivered: version, a name, the kind and place of the image.
  uint8_t header[kHeaderSize] = {};
  PutU32(header, m.bootMonitor->headerVersion);
  std::memcpy(header + 4, "ORB-P14 Windows CE", 18);
  PutU32(header + 64, 0xFFFFFFFCu);
  PutU32(header + 68, 0x00010000u);
  PutU32(header + 72, m.bootMonitor->imageStart);
  PutU32(header + 76, 0);
  std::memcpy(header + 80, "P14-BOOT-MON-1.0", 16);
  flash.Write(kHeaderAddress, kHeaderSize, header);
}

void ServeBootMonitors(Bench* bench) {
  static std::once_flag once;
  std::call_once(once, [] {
    pthread_atfork(nullptr, nullptr, InChild);
    std::atexit(StopAll);
  });
  // Each monitor keeps the bare bench pointer, so a call with null stops the old ones before their
  // bench is destroyed.
  StopAll();
  if (!bench) return;
  // Monitors are only built inside View and started after it, because a started one calls the
  // bench itself.
  std::vector<std::unique_ptr<Monitor>> fresh;
  for (uint16_t number : bench->BoardNumbers()) {
    bench->View(number, [&](const Board* b) {
      if (!b) return;
      if (b->bootMonitor) fresh.push_back(std::make_unique<Monitor>(bench, number, std::nullopt, *b->bootMonitor));
      for (const Module& m : b->modules)
        if (m.bootMonitor)
          fresh.push_back(std::make_unique<Monitor>(bench, number, std::make_pair(m.slot, m.layer), *m.bootMonitor));
    });
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  for (auto& m : fresh)
    if (m->Start()) g_monitors->push_back(std::move(m));
}

bool SwitchBootMonitor(uint16_t com, bool on) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Monitor* m = Find(com);
  if (m) m->on.store(on);
  return m != nullptr;
}

bool BootMonitorOn(uint16_t com) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Monitor* m = Find(com);
  return m && m->on.load();
}

std::string BootMonitorDevice(uint16_t com) {
  std::lock_guard<std::mutex> lock(g_mutex);
  Monitor* m = Find(com);
  return m ? m->device() : std::string();
}

}  // namespace bench
