// ORBW32 over the bench: CPU connections, Zox, tasks, macros, flash, drivers, channels, I/O.
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "driver.h"
#include "orbw32.h"
#include "win32/path.h"

using namespace bench;
namespace fs = std::filesystem;

namespace orbw32 {

namespace {

struct Driver {
  Place place;
  uint16_t program = 0;
};
struct Channel {
  uint32_t driver = 0;
  Place place;
  uint32_t key = 0;  // calibration key: first channel << 16 | channel kind
  uint16_t program = 0;         // of the driver the channel belongs to
  std::vector<uint16_t> words;  // the descriptor
};

std::mutex g_mutex;
uint32_t g_next = 0x100;
std::map<uint32_t, Place> g_cpus;
std::map<uint32_t, Driver> g_drivers;
std::map<uint32_t, Channel> g_channels;

uint32_t NewHandle() {
  std::lock_guard lock(g_mutex);
  return ++g_next;  // never reused within a process
}

std::optional<Place> CpuOf(DWORD h) {
  std::lock_guard lock(g_mutex);
  auto it = g_cpus.find(h);
  if (it == g_cpus.end()) return std::nullopt;
  return it->second;
}

bool EqualNoCase(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Runs a call on a CPU connection: the handle must be open and its module usable.
template <class F>
DWORD OnCpu(const char* call, DWORD cpu, F body) {
  Bench* b = Bench::Current();
  if (!b) return orb::kNotInitialised;
  std::optional<Place> p = CpuOf(cpu);
  if (!p) return Finish(b, orb::kInvalidHandle);
  return Run(call, p->board, p->slot, p->layer, [&](Bench& bb) { return body(bb, *p); });
}

// The CPU module of a connection, with its OS running (now or after a Zox start).
Code RunningCpu(const Board* bd, const Place& p, const Module** out) {
  const Module* m = nullptr;
  if (Code c = ModuleUsable(bd, p.slot, p.layer, &m)) return c;
  if (!m->cpu) return orb::kNotCpu;
  if (NowMs() < m->cpu->runningAt) return orb::kBoardBusy;
  *out = m;
  return 0;
}

template <class F>
DWORD ViewCpu(const char* call, DWORD cpu, F f) {
  return OnCpu(call, cpu, [&](Bench& b, const Place& p) -> Code {
    if (p.pc) return orb::kNotCpu;
    return b.View(p.board, [&](const Board* bd) -> Code {
      const Module* m = nullptr;
      if (Code c = RunningCpu(bd, p, &m)) return c;
      return f(*m, *m->cpu);
    });
  });
}

template <class F>
DWORD ChangeCpu(const char* call, DWORD cpu, F f) {
  return OnCpu(call, cpu, [&](Bench& b, const Place& p) -> Code {
    if (p.pc) return orb::kNotCpu;
    return b.Change(p.board, [&](Board& bd) -> Code {
      const Module* m = nullptr;
      if (Code c = RunningCpu(&bd, p, &m)) return c;
      Module& mm = *bd.ModuleAt(p.slot, p.layer);
      return f(mm, *mm.cpu);
    });
  });
}

// The flash unit of the CPU module at (slot, layer) of the connection's board.
template <class F>
DWORD OnFlash(const char* call, DWORD cpu, WORD slot, WORD layer, WORD unit, bool change, F f) {
  return OnCpu(call, cpu, [&](Bench& b, const Place& p) -> Code {
    Place target{p.board, slot, layer, false};
    auto check = [&](const Board* bd, const Module*& m) -> Code {
      if (Code c = RunningCpu(bd, target, &m)) return c;
      if (unit != 3 || !m->cpu->hasFlash) return orb::kFlashUnit;
      return 0;
    };
    if (!change)
      return b.View(p.board, [&](const Board* bd) -> Code {
        const Module* m = nullptr;
        if (Code c = check(bd, m)) return c;
        return f(const_cast<Flash&>(m->cpu->flash));
      });
    return b.Change(p.board, [&](Board& bd) -> Code {
      const Module* m = nullptr;
      if (Code c = check(&bd, m)) return c;
      return f(bd.ModuleAt(slot, layer)->cpu->flash);
    });
  });
}


}  // namespace

void CloseAllHandles() {
  std::lock_guard lock(g_mutex);
  g_cpus.clear();
  g_drivers.clear();
  g_channels.clear();
}

std::string HostPath(const char* windowsPath) { return w32::WindowsToHost(windowsPath ? windowsPath : ""); }

}  // namespace orbw32

using namespace orbw32;

// ---- CPU connection and Zox ---------------------------------------------------------------

KRT_API DWORD WINAPI orb_connect_cpu(WORD board, WORD slot, WORD layer, void* osCode, DWORD* cpu) {
  if (cpu) *cpu = 0;
  return Run("orb_connect_cpu", board, slot, layer, [&](Bench& b) -> Code {
    if (!cpu) return orb::kBadParameter;
    uint16_t os = 0;
    Code c = b.View(board, [&](const Board* bd) -> Code {
      if (slot == 0 && layer == 0) return BoardUsable(bd);  // the PC itself
      const Module* m = nullptr;
      if (Code e = ModuleUsable(bd, slot, layer, &m)) return e;
      if (!m->cpu) return orb::kNotCpu;
      os = m->cpu->os;
      return 0;
    });
    if (c) return c;
    uint32_t h = NewHandle();
    {
      std::lock_guard lock(g_mutex);
      g_cpus[h] = Place{board, slot, layer, slot == 0 && layer == 0};
    }
    if (osCode) Put16(osCode, 0, os);
    *cpu = h;
    return 0;
  });
}

KRT_API DWORD WINAPI orb_exit_cpu(DWORD* cpu) {
  Bench* b = Bench::Current();
  if (!b) return orb::kNotInitialised;
  if (!cpu) return Finish(b, orb::kBadParameter);
  std::optional<Place> p = CpuOf(*cpu);
  if (!p) return Finish(b, orb::kInvalidHandle);
  if (Code c = b->Check("orb_exit_cpu", p->board, p->slot, p->layer)) return Finish(b, c);
  std::lock_guard lock(g_mutex);
  g_cpus.erase(*cpu);
  *cpu = 0;
  return 0;
}

KRT_API DWORD WINAPI orb_reacting(DWORD cpu) {
  return OnCpu("orb_reacting", cpu, [&](Bench& b, const Place& p) -> Code {
    return b.View(p.board, [&](const Board* bd) -> Code {
      if (p.pc) return BoardUsable(bd);
      const Module* m = nullptr;
      return RunningCpu(bd, p, &m);
    });
  });
}

KRT_API DWORD WINAPI orb_get_os_version(DWORD cpu, void* record) {
  return ViewCpu("orb_get_os_version", cpu, [&](const Module&, const Cpu& c) -> Code {
    if (!record) return orb::kBadParameter;
    std::memset(record, 0, 14);
    Put16(record, 0, c.os);
    Put32(record, 2, c.osVersion);
    Put32(record, 10, c.osDate);
    return 0;
  });
}

// "ROM" starts the module's ROM Zox; any other name is a Zox image file for this CPU type
// ("ORBP11-..." for an ORB-P11). The OS runs `zoxStartMs` after the load.
KRT_API DWORD WINAPI orb_load_zox(DWORD cpu, const char* image) {
  return OnCpu("orb_load_zox", cpu, [&](Bench& b, const Place& p) -> Code {
    if (p.pc) return orb::kNotCpu;
    if (!image || !*image) return orb::kBadParameter;
    std::string name = image;
    bool reportsError = false;
    Code code = b.Change(p.board, [&](Board& bd) -> Code {
      if (Code c = ModuleUsable(&bd, p.slot, p.layer, nullptr)) return c;
      Module& m = *bd.ModuleAt(p.slot, p.layer);
      if (!m.cpu) return orb::kNotCpu;
      Cpu& c = *m.cpu;
      uint16_t os;
      if (EqualNoCase(name, "ROM")) {
        if (!c.romZox) return orb::kZoxRefused;
        os = 1;
      } else {
        std::string host = HostPath(image);
        std::error_code ec;
        if (!fs::is_regular_file(host, ec)) return orb::kFileNotFound;
        std::string file = fs::path(host).filename().string();
        std::string prefix = "ORBP" + std::to_string(m.type) + "-";
        if (file.size() < prefix.size() || !EqualNoCase(file.substr(0, prefix.size()), prefix.c_str()))
          return orb::kZoxRefused;
        os = 2;
      }
      c.os = os;
      c.zox = name;
      c.tasks.clear();
      c.runningAt = NowMs() + c.zoxStartMs;
      reportsError = c.zoxLoadReportsError;
      return 0;
    });
    if (code) return code;
    // Some modules answer the load with an error and still run the new OS once started:
    // the change is kept, the caller sees the error.
    return reportsError ? orb::kTimeout : Code{0};
  });
}

namespace {

DWORD SendMacro(const char* call, bool checked, DWORD cpu, void* commandLength, void* answerLength,
                const void* command, void* answer, void* statusLength, void* status) {
  return ViewCpu(call, cpu, [&](const Module& m, const Cpu& c) -> Code {
    if (!commandLength || !answerLength || (!command && Get16(commandLength))) return orb::kBadParameter;
    uint16_t n = Get16(commandLength);
    uint16_t capacity = Get16(answerLength);
    const uint8_t* cmd = static_cast<const uint8_t*>(command);
    std::vector<uint8_t> reply;
    if (n == 4 && cmd[0] == 0x27 && cmd[1] == 0x22 && cmd[2] == 0x06 && cmd[3] == 0x80) {
      reply = {static_cast<uint8_t>(m.chipVersion), 0, 0, 0};  // chip-design version
    } else if (n == 2 && cmd[0] == 0x00 && cmd[1] == 0x00) {
      // ready: no answer bytes
    } else if (n == 2 && cmd[0] == 0x01 && cmd[1] == 0x20) {
      reply = {static_cast<uint8_t>(c.os)};
    } else if (checked) {
      return orb::kMacroRefused;
    }
    uint16_t k = static_cast<uint16_t>(std::min<size_t>(reply.size(), capacity));
    if (k && answer) std::memcpy(answer, reply.data(), k);
    Put16(answerLength, 0, answer ? k : 0);
    if (statusLength) Put16(statusLength, 0, 0);
    (void)status;
    return 0;
  });
}

}  // namespace

KRT_API DWORD WINAPI orb_send_macro(DWORD cpu, void* commandLength, void* answerLength, const void* command,
                                    void* answer, void* statusLength, void* status) {
  return SendMacro("orb_send_macro", true, cpu, commandLength, answerLength, command, answer, statusLength, status);
}

KRT_API DWORD WINAPI orb_send_macroX(DWORD cpu, void* commandLength, void* answerLength, const void* command,
                                     void* answer, void* statusLength, void* status) {
  return SendMacro("orb_send_macroX", false, cpu, commandLength, answerLength, command, answer, statusLength,
                   status);
}

// ---- Tasks ---------------------------------------------------------------------------------

namespace {
constexpr uint16_t kLoaderTask = 0x20;
}

KRT_API DWORD WINAPI orb_task_info(DWORD cpu, WORD task, DWORD code, DWORD* value) {
  return ViewCpu("orb_task_info", cpu, [&](const Module&, const Cpu& c) -> Code {
    if (!value) return orb::kBadParameter;
    Task t;
    if (task == kLoaderTask && c.loader.size() >= 2) {
      t.number = kLoaderTask;
      t.program = 0xFF00;
      t.version = static_cast<uint8_t>(c.loader[0] - '0');
      t.revision = c.loader[1];
    } else {
      auto it = c.tasks.find(task);
      if (it == c.tasks.end()) return orb::kTaskNotInstalled;
      t = it->second;
    }
    switch (code) {
      case 0x000: *value = 0x01u | (0x20u << 8); break;  // PDT type 1, head 32 bytes, no procedures
      case 0x004: *value = t.program | (static_cast<uint32_t>('0' + t.version) << 16) |
                           (static_cast<uint32_t>(static_cast<uint8_t>(t.revision)) << 24); break;
      case 0x00C: *value = (t.flags & 0xFFFFu) | (static_cast<uint32_t>(t.irq) << 16); break;
      case 0x100: *value = 0x01u | (0x20u << 8) | (static_cast<uint32_t>(t.number) << 16); break;
      case 0x104: *value = (t.type & 7u) | (static_cast<uint32_t>(t.irq) << 16); break;
      case 0x108: *value = static_cast<uint32_t>(t.params.size()) & 0xFFFFu; break;
      case 0x114: *value = 0x10000u; break;
      case 0x118: *value = 0x10000u + t.dataSize; break;
      default: *value = 0;
    }
    return 0;
  });
}

KRT_API DWORD WINAPI orb_get_installed_tasks(DWORD cpu, BYTE* bits) {
  return ViewCpu("orb_get_installed_tasks", cpu, [&](const Module&, const Cpu& c) -> Code {
    if (!bits) return orb::kBadParameter;
    std::memset(bits, 0, 128);
    auto mark = [&](uint16_t t) {
      if (t < 1024) bits[t / 8] |= static_cast<BYTE>(0x80 >> (t % 8));
    };
    if (c.loader.size() >= 2) mark(kLoaderTask);
    for (const auto& [n, t] : c.tasks) mark(n);
    return 0;
  });
}

KRT_API DWORD WINAPI orb_get_task_number_prog(DWORD cpu, WORD program, DWORD* reserved, WORD* task) {
  if (reserved) *reserved = 0;
  return ViewCpu("orb_get_task_number_prog", cpu, [&](const Module&, const Cpu& c) -> Code {
    for (const auto& [n, t] : c.tasks)
      if (t.program == program) {
        if (task) *task = n;
        return 0;
      }
    return orb::kTaskNotInstalled;
  });
}

KRT_API DWORD WINAPI orb_transfer_and_install(DWORD cpu, const OrbInstallRecord* record, WORD* task) {
  return ChangeCpu("orb_transfer_and_install", cpu, [&](Module&, Cpu& c) -> Code {
    if (!record || !record->file) return orb::kBadParameter;
    std::string host = HostPath(record->file);
    std::error_code ec;
    if (!fs::is_regular_file(host, ec)) return orb::kFileNotFound;
    uint16_t number = record->task;
    if (number == 0) {  // the first free task from 0x100 on
      number = 0x100;
      while (c.tasks.count(number) && number < 1023) ++number;
    }
    if (number >= 1024) return orb::kBadParameter;
    Task t;
    t.number = number;
    t.program = record->program;
    t.type = (record->flags & 0x0008) ? record->taskType : 0;
    t.level = record->level;
    t.irq = record->interrupt;
    t.flags = record->flags;
    t.dataSize = (record->flags & 0x0600) == 0x0600 ? 0 : record->dataSize;
    t.file = record->file;
    c.tasks[number] = t;
    if (task) *task = number;
    return 0;
  });
}

KRT_API DWORD WINAPI orb_call_proc(DWORD cpu, WORD task, WORD procedure) {
  return ViewCpu("orb_call_proc", cpu, [&](const Module&, const Cpu& c) -> Code {
    return c.tasks.count(task) ? 0 : orb::kTaskNotInstalled;
  });
}

KRT_API DWORD WINAPI orb_get_max_blocksize(DWORD cpu, WORD* maxParams, WORD* maxAnswer) {
  return ViewCpu("orb_get_max_blocksize", cpu, [&](const Module&, const Cpu& c) -> Code {
    if (maxParams) *maxParams = c.maxParams;
    if (maxAnswer) *maxAnswer = c.maxAnswer;
    return 0;
  });
}

KRT_API DWORD WINAPI orb_call_func(DWORD cpu, WORD task, WORD function, void* paramCount, const void* params,
                                   void* answerLength, void* answer) {
  return ViewCpu("orb_call_func", cpu, [&](const Module&, const Cpu& c) -> Code {
    if (!c.tasks.count(task)) return orb::kTaskNotInstalled;
    if (paramCount && Get16(paramCount) > c.maxParams) return orb::kBlockTooLarge;
    if (answerLength) Put16(answerLength, 0, 0);  // programs of the bench answer no bytes
    return 0;
  });
}

namespace {
Task* ParamTask(Cpu& c, uint16_t task) {
  auto it = c.tasks.find(task);
  return it == c.tasks.end() ? nullptr : &it->second;
}
}  // namespace

KRT_API DWORD WINAPI orb_write_par_block(DWORD cpu, WORD task, DWORD start, void* count, const void* bytes) {
  return ChangeCpu("orb_write_par_block", cpu, [&](Module&, Cpu& c) -> Code {
    Task* t = ParamTask(c, task);
    if (!t) return orb::kTaskNotInstalled;
    if (!count) return orb::kBadParameter;
    uint16_t n = Get16(count);
    if (n && !bytes) return orb::kBadParameter;
    if (start + n > 10000) return orb::kBlockTooLarge;
    if (t->params.size() < start + n) t->params.resize(start + n, 0);
    if (n) std::memcpy(t->params.data() + start, bytes, n);
    return 0;
  });
}

KRT_API DWORD WINAPI orb_read_par_block(DWORD cpu, WORD task, DWORD start, void* count, void* bytes) {
  return ViewCpu("orb_read_par_block", cpu, [&](const Module&, const Cpu& c) -> Code {
    auto it = c.tasks.find(task);
    if (it == c.tasks.end()) return orb::kTaskNotInstalled;
    if (!count) return orb::kBadParameter;
    const auto& params = it->second.params;
    uint16_t want = Get16(count);
    size_t have = start < params.size() ? params.size() - start : 0;
    uint16_t n = static_cast<uint16_t>(std::min<size_t>(want, have));
    if (n && bytes) std::memcpy(bytes, params.data() + start, n);
    Put16(count, 0, n);
    return 0;
  });
}

// ---- Flash ---------------------------------------------------------------------------------

KRT_API DWORD WINAPI orb_get_flash_info(DWORD cpu, WORD slot, WORD layer, WORD unit, void* info) {
  return OnFlash("orb_get_flash_info", cpu, slot, layer, unit, false, [&](Flash& f) -> Code {
    if (!info) return orb::kBadParameter;
    std::memset(info, 0, 24);
    Put16(info, 0, f.manufacturer);
    Put32(info, 4, f.size);
    Put32(info, 8, f.sectorSize);
    Put32(info, 12, f.size / f.sectorSize);
    return 0;
  });
}

KRT_API DWORD WINAPI orb_read_flash(DWORD cpu, WORD slot, WORD layer, WORD unit, DWORD address, DWORD length,
                                    void* buffer) {
  return OnFlash("orb_read_flash", cpu, slot, layer, unit, false, [&](Flash& f) -> Code {
    if (!buffer && length) return orb::kBadParameter;
    return f.Read(address, length, static_cast<uint8_t*>(buffer));
  });
}

KRT_API DWORD WINAPI orb_write_flash(DWORD cpu, WORD slot, WORD layer, WORD unit, DWORD address, DWORD length,
                                     const void* data) {
  return OnFlash("orb_write_flash", cpu, slot, layer, unit, true, [&](Flash& f) -> Code {
    if (!data && length) return orb::kBadParameter;
    return f.Write(address, length, static_cast<const uint8_t*>(data));
  });
}

KRT_API DWORD WINAPI orb_erase_flash(DWORD cpu, WORD slot, WORD layer, WORD unit, DWORD first, DWORD last) {
  return OnFlash("orb_erase_flash", cpu, slot, layer, unit, true, [&](Flash& f) -> Code { return f.Erase(first, last); });
}

// ---- Module drivers and channels ----------------------------------------------------------

// A module's driver is program 0x8000 + its type (the T-X01's is 0x8080). It runs on a CPU
// module whose OS is ROM-Zox, RAM-Zox or Cezox, or on the PC.
KRT_API DWORD WINAPI orb_load_mdd(DWORD cpu, WORD slot, WORD layer, DWORD, WORD program, void*, DWORD* driver) {
  if (driver) *driver = 0;
  return OnCpu("orb_load_mdd", cpu, [&](Bench& b, const Place& p) -> Code {
    if (!driver) return orb::kBadParameter;
    Code c = b.View(p.board, [&](const Board* bd) -> Code {
      if (!p.pc) {
        const Module* host = nullptr;
        if (Code e = RunningCpu(bd, p, &host)) return e;
        if (host->cpu->os != 1 && host->cpu->os != 2 && host->cpu->os != 6) return orb::kNoMdd;
      }
      const Module* m = nullptr;
      if (Code e = ModuleUsable(bd, slot, layer, &m)) return e;
      if (program != 0x8000 + m->type) return orb::kNoMdd;
      return 0;
    });
    if (c) return c;
    uint32_t h = NewHandle();
    std::lock_guard lock(g_mutex);
    g_drivers[h] = Driver{Place{p.board, slot, layer, false}, program};
    *driver = h;
    return 0;
  });
}

KRT_API DWORD WINAPI orb_get_mdd_version(DWORD driver, DWORD* version, DWORD* date) {
  Bench* b = Bench::Current();
  if (!b) return orb::kNotInitialised;
  std::lock_guard lock(g_mutex);
  if (!g_drivers.count(driver)) return Finish(b, orb::kInvalidHandle);
  if (version) *version = 0x01030002;  // 1.03.2
  if (date) *date = (2023u << 16) | (11u << 8) | 7u;
  return 0;
}

KRT_API DWORD WINAPI orb_get_mdd_path(char* buffer) {
  if (!buffer) return Finish(Bench::Current(), orb::kBadParameter);
  std::string win = w32::HostToWindows(bench::InstallationBase() + "/driver");
  win.resize(std::min<size_t>(win.size(), 4998));
  std::memcpy(buffer, win.c_str(), win.size() + 1);
  return 0;
}

KRT_API DWORD WINAPI orb_open_channel(DWORD driver, DWORD size, const void* descriptor, OrbChannelCallback, void*,
                                      DWORD* channel) {
  if (channel) *channel = 0;
  Bench* b = Bench::Current();
  if (!b) return orb::kNotInitialised;
  std::optional<Driver> d;
  {
    std::lock_guard lock(g_mutex);
    if (auto it = g_drivers.find(driver); it != g_drivers.end()) d = it->second;
  }
  if (!d) return Finish(b, orb::kInvalidHandle);
  return Run("orb_open_channel", d->place.board, d->place.slot, d->place.layer, [&](Bench&) -> Code {
    if (!channel || !descriptor || size < 4) return orb::kBadParameter;
    std::vector<uint16_t> words(std::min<DWORD>(size, 256) / 2);
    for (size_t i = 0; i < words.size(); ++i) words[i] = Get16(static_cast<const uint8_t*>(descriptor) + 2 * i);
    if (d->program == kAdapterDriver)
      if (Code c = AdapterOpenChannel(words)) return c;
    // Records that start with a format word 1 carry the kind in their second word.
    uint16_t w0 = Get16(descriptor), w1 = Get16(static_cast<const uint8_t*>(descriptor) + 2);
    uint16_t w2 = size >= 6 ? Get16(static_cast<const uint8_t*>(descriptor) + 4) : 0;
    uint32_t key = w0 == 1 ? (static_cast<uint32_t>(w2) << 16 | w1) : (static_cast<uint32_t>(w1) << 16 | w0);
    uint32_t h = NewHandle();
    std::lock_guard lock(g_mutex);
    g_channels[h] = Channel{driver, d->place, key, d->program, std::move(words)};
    *channel = h;
    return 0;
  });
}

KRT_API DWORD WINAPI orb_close_channel(DWORD* channel) {
  Bench* b = Bench::Current();
  if (!b) return orb::kNotInitialised;
  if (!channel) return Finish(b, orb::kBadParameter);
  std::unique_lock lock(g_mutex);
  auto it = g_channels.find(*channel);
  if (it == g_channels.end()) return Finish(b, orb::kInvalidHandle);
  Place p = it->second.place;
  g_channels.erase(it);
  *channel = 0;
  lock.unlock();
  return Finish(b, b->Check("orb_close_channel", p.board, p.slot, p.layer));
}

std::optional<ChannelView> orbw32::FindChannel(DWORD h) {
  std::lock_guard lock(g_mutex);
  auto it = g_channels.find(h);
  if (it == g_channels.end()) return std::nullopt;
  return ChannelView{it->second.place, it->second.program, it->second.words};
}

namespace {
std::optional<Channel> ChannelOf(DWORD h) {
  std::lock_guard lock(g_mutex);
  auto it = g_channels.find(h);
  if (it == g_channels.end()) return std::nullopt;
  return it->second;
}
}  // namespace

// Calibration commands: 101/102 reference values, 103/104 actual values (i32, 4 bytes),
// 105 erases the channel's calibration. The points are kept in the module's state.
KRT_API DWORD WINAPI orb_channel_control(DWORD channel, DWORD command, DWORD size, void* data) {
  Bench* b = Bench::Current();
  if (!b) return orb::kNotInitialised;
  std::optional<Channel> ch = ChannelOf(channel);
  if (!ch) return Finish(b, orb::kInvalidHandle);
  const Place& p = ch->place;
  return Run("orb_channel_control", p.board, p.slot, p.layer, [&](Bench& bb) -> Code {
    if (command >= 101 && command <= 104) {
      if (size != 4 || !data) return orb::kBadParameter;
      int32_t value;
      std::memcpy(&value, data, 4);
      return bb.Change(p.board, [&](Board& bd) -> Code {
        if (Code c = ModuleUsable(&bd, p.slot, p.layer, nullptr)) return c;
        Module& m = *bd.ModuleAt(p.slot, p.layer);
        if (m.refusedValues.count(value)) return orb::kChannelValue;
        Calibration& cal = m.calibration[ch->key];
        int32_t* fields[] = {&cal.ref1, &cal.ref2, &cal.act1, &cal.act2};
        *fields[command - 101] = value;
        cal.have |= static_cast<uint8_t>(1u << (command - 101));
        return 0;
      });
    }
    if (command == 105)
      return bb.Change(p.board, [&](Board& bd) -> Code {
        if (Code c = ModuleUsable(&bd, p.slot, p.layer, nullptr)) return c;
        bd.ModuleAt(p.slot, p.layer)->calibration.erase(ch->key);
        return 0;
      });
    static const DWORD accepted[] = {122, 148, 166, 167, 171, 172, 184, 190, 191};
    if (std::find(std::begin(accepted), std::end(accepted), command) != std::end(accepted)) return 0;
    return orb::kChannelCommand;
  });
}

// Item 65: the number of values the channel averages (u32). Item 135: the calibration
// values (u16 0, i32 ref1, act1, ref2, act2; 18 bytes).
KRT_API DWORD WINAPI orb_channel_info(DWORD channel, DWORD item, void* size, void* value) {
  Bench* b = Bench::Current();
  if (!b) return orb::kNotInitialised;
  std::optional<Channel> ch = ChannelOf(channel);
  if (!ch) return Finish(b, orb::kInvalidHandle);
  const Place& p = ch->place;
  return Run("orb_channel_info", p.board, p.slot, p.layer, [&](Bench& bb) -> Code {
    if (!size || !value) return orb::kBadParameter;
    uint16_t capacity = Get16(size);
    return bb.View(p.board, [&](const Board* bd) -> Code {
      const Module* m = nullptr;
      if (Code c = ModuleUsable(bd, p.slot, p.layer, &m)) return c;
      uint8_t out[18] = {};
      uint16_t n = 0;
      if (item == 65) {
        Put32(out, 0, m->averaging);
        n = 4;
      } else if (item == 135) {
        Calibration cal;
        if (auto it = m->calibration.find(ch->key); it != m->calibration.end()) cal = it->second;
        Put32(out, 2, static_cast<uint32_t>(cal.ref1));
        Put32(out, 6, static_cast<uint32_t>(cal.act1));
        Put32(out, 10, static_cast<uint32_t>(cal.ref2));
        Put32(out, 14, static_cast<uint32_t>(cal.act2));
        n = 18;
      } else {
        return orb::kChannelItem;
      }
      if (capacity < n) return orb::kBadParameter;
      std::memcpy(value, out, n);
      Put16(size, 0, n);
      return 0;
    });
  });
}

KRT_API DWORD WINAPI orb_read_channel_long(DWORD channel, INT32* value) {
  Bench* b = Bench::Current();
  if (!b) return orb::kNotInitialised;
  std::optional<Channel> ch = ChannelOf(channel);
  if (!ch) return Finish(b, orb::kInvalidHandle);
  const Place& p = ch->place;
  if (ch->program == kAdapterDriver) return ReadAdapterLong(channel, value);
  return Run("orb_read_channel_long", p.board, p.slot, p.layer, [&](Bench&) -> Code {
    if (!value) return orb::kBadParameter;
    *value = 0;  // no signal sources yet: every channel reads 0
    return 0;
  });
}

// ---- Indexed I/O ---------------------------------------------------------------------------

KRT_API DWORD WINAPI orb_write_io_indexed(DWORD cpu, DWORD port, DWORD reg, DWORD mask, DWORD value) {
  return ChangeCpu("orb_write_io_indexed", cpu, [&](Module&, Cpu& c) -> Code {
    if (port > 0xFFFF || reg > 0xFF) return orb::kBadParameter;
    uint8_t& r = c.indexed[(port << 8) | reg];
    r = static_cast<uint8_t>((r & ~mask) | (value & mask));
    return 0;
  });
}

KRT_API DWORD WINAPI orb_read_io_indexed(DWORD cpu, DWORD port, DWORD reg, BYTE* value) {
  return ViewCpu("orb_read_io_indexed", cpu, [&](const Module&, const Cpu& c) -> Code {
    if (!value || port > 0xFFFF || reg > 0xFF) return orb::kBadParameter;
    auto it = c.indexed.find((port << 8) | reg);
    *value = it == c.indexed.end() ? 0 : it->second;
    return 0;
  });
}
