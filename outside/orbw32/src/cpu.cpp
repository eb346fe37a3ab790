// ORBW32 over the bench: CPU connections, Zox, tasks, macros, flash, drivers, channels, I/O.
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "bench/box.h"
#include "bench/cpu_io.h"
#include "bench/eth_controller.h"
#include "bench/opto.h"
#include "bench/pins.h"
#include "bench/registers.h"
#include "driver.h"
#include "orbw32.h"
#include "win32/clock.h"
#include "win32/path.h"

using namespace bench;
namespace fs = std::filesystem;

namespace orbw32 {

namespace {

struct Driver {
  Place place;
  uint16_t program = 0;
};

std::mutex g_mutex;
uint32_t g_next = 0x100;
std::map<uint32_t, Place> g_cpus;
std::map<uint32_t, Driver> g_drivers;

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

// The same with the CPU module's board (a box's devices answer on its connection).
template <class F>
DWORD ViewCpuOnBoard(const char* call, DWORD cpu, F f) {
  return OnCpu(call, cpu, [&](Bench& b, const Place& p) -> Code {
    if (p.pc) return orb::kNotCpu;
    return b.View(p.board, [&](const Board* bd) -> Code {
      const Module* m = nullptr;
      if (Code c = RunningCpu(bd, p, &m)) return c;
      return f(*bd, *m->cpu);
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

uint32_t NewHandle() {
  std::lock_guard lock(g_mutex);
  return ++g_next;  // never reused within a process
}

std::optional<Place> DriverPlace(DWORD driver) {
  std::lock_guard lock(g_mutex);
  auto it = g_drivers.find(driver);
  if (it == g_drivers.end()) return std::nullopt;
  return it->second.place;
}

void CloseAllHandles() {
  {
    std::lock_guard lock(g_mutex);
    g_cpus.clear();
    g_drivers.clear();
  }
  CloseAllChannels();
}

std::string HostPath(const char* windowsPath) { return w32::WindowsToHost(windowsPath ? windowsPath : ""); }

void RestartCpu(bench::Cpu& c, uint64_t runningAt) {
  c.os = c.romZox ? 1 : 0;
  c.zox = c.romZox ? "ROM" : "";
  c.runningAt = runningAt;
  c.tasks = bench::StartTasks(c);
  if (c.romZox) CheckFlashInstallations(c);  // the ROM Zox starts the flash's loader
}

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
      c.tasks = bench::StartTasks(c);
      c.runningAt = NowMs() + c.zoxStartMs;
      if (os == 1) CheckFlashInstallations(c);  // the ROM Zox starts the flash's loader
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
constexpr uint32_t kDefaultRtc = 757382400;  // 2024-01-01 00:00:00, seconds from 2000-01-01

// Days from 2000-01-01 of a civil date, and back (proleptic Gregorian calendar).
int64_t DaysFrom2000(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  unsigned yoe = static_cast<unsigned>(y - era * 400);
  unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 730425;  // 730425: 2000-03-01 .. 0000-03-01 shift
}

void CivilFrom(int64_t days, int64_t& y, unsigned& m, unsigned& d) {
  days += 730425;
  int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  unsigned doe = static_cast<unsigned>(days - era * 146097);
  unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<int64_t>(yoe) + era * 400;
  unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

// The clock counts on the bench clock from the time it was last set or its mode written,
// unless bit 7 of its mode (SET, as on the usual PC clock chips) halts its updates.
constexpr uint16_t kRtcHalted = 0x80;

uint64_t RtcNow(const Cpu& c) {
  uint64_t base = c.rtcAt ? c.rtcSeconds : kDefaultRtc;
  uint64_t now = NowMs();
  if (c.rtcAt && !(c.rtcStatus & kRtcHalted) && now > c.rtcAt) base += (now - c.rtcAt) / 1000;
  return base;
}

Code RtcUsable(const Cpu& c) { return c.os == 0 ? orb::kNoRtc : Code{0}; }
}  // namespace

namespace {

// Bytes of parameters a macro's format names (low nibble): none, 1 to 11, or (13, 15) as
// many as its length word says, the word included; -1 when the command cannot be sent.
int MacroParams(const uint8_t* cmd, uint16_t n) {
  unsigned L = cmd[1] & 15, H = cmd[1] >> 4;
  if (H == 12 || H == 14) return -1;
  if (L >= 1 && L <= 11) return static_cast<int>(L);
  if (L == 13 || L == 15) return n >= 4 ? Get16(cmd + 2) : -1;
  return 0;
}

// Answer bytes of a format's high nibble (0 none, 1 two, 2 to 11 that many; 13 and 15
// as many as the command makes).
int MacroAnswer(const uint8_t* cmd) {
  unsigned H = cmd[1] >> 4;
  return H == 0 ? 0 : H == 1 ? 2 : H <= 11 ? static_cast<int>(H) : -1;
}

// The boot monitor's start command: 24 06, a 32-bit address (low byte first), and these
// two guard bytes; without them the monitor refuses it.
constexpr uint8_t kStartGuard[2] = {0xA5, 0x5A};

// The macro commands of a CPU module's operating system that the bench answers:
// 00 00 ready; 01 20 the Zox type; 24 06 the start command (address 0 restarts the module
// as a reset does, another address is kept as the program start); 27 22 06 80 the
// chip-design version; 30 00 / 31 00 the on-board LED on / off, 33 10 its state; 34 20 the
// clock's status, 35 02 its mode, 36 30 the time (h m s), 36 80 date and time (century,
// year, month, day, weekday, h, m, s), 37 08 sets them. The checked form refuses a command
// whose length does not fit its format; the unchecked form sends anything. Other commands
// are taken and answer zeros. Every command answers the monitor's two status bytes: 00 00
// when it took the command, 01 00 when it refused it.
DWORD SendMacro(const char* call, bool checked, DWORD cpu, void* commandLength, void* answerLength,
                const void* command, void* answer, void* statusLength, void* status) {
  return ChangeCpu(call, cpu, [&](Module& m, Cpu& c) -> Code {
    if (!commandLength || !answerLength || (!command && Get16(commandLength))) return orb::kBadParameter;
    uint16_t n = Get16(commandLength);
    uint16_t capacity = Get16(answerLength);
    const uint8_t* cmd = static_cast<const uint8_t*>(command);
    if (checked && (n < 2 || MacroParams(cmd, n) < 0 || n != 2 + MacroParams(cmd, n))) return orb::kMacroRefused;
    std::vector<uint8_t> reply;
    int answerBytes = n >= 2 ? MacroAnswer(cmd) : 0;
    if (answerBytes > 0) reply.assign(static_cast<size_t>(answerBytes), 0);
    auto is = [&](uint8_t code, uint8_t format) { return n >= 2 && cmd[0] == code && cmd[1] == format; };
    auto setClock = [&](uint64_t seconds) {
      c.rtcSeconds = static_cast<uint32_t>(seconds);
      c.rtcAt = std::max<uint64_t>(NowMs(), 1);
      c.rtcOverride.clear();
    };
    bool refused = false;
    if (is(0x24, 0x06)) {
      if (n != 8 || cmd[6] != kStartGuard[0] || cmd[7] != kStartGuard[1]) {
        refused = true;
      } else if (uint32_t address = bench::Get32(cmd, 2)) {
        c.programStart = address;
      } else {
        RestartCpu(c, NowMs() + c.zoxStartMs);
      }
    } else if (is(0x27, 0x22) && n == 4 && cmd[2] == 0x06 && cmd[3] == 0x80) {
      reply = {static_cast<uint8_t>(m.chipVersion), 0, 0, 0};  // chip-design version
    } else if (is(0x01, 0x20)) {
      reply = {static_cast<uint8_t>(c.os), 0};
    } else if (is(0x30, 0x00) || is(0x31, 0x00)) {
      c.led = cmd[0] == 0x30;
    } else if (is(0x33, 0x10)) {
      reply = {c.led, 0};
    } else if (is(0x34, 0x20)) {
      reply = {static_cast<uint8_t>(c.rtcStatus), static_cast<uint8_t>(c.rtcStatus >> 8)};
    } else if (is(0x35, 0x02) && n >= 4) {
      setClock(RtcNow(c));
      c.rtcStatus = Get16(cmd + 2);
    } else if (is(0x36, 0x30) || is(0x36, 0x80)) {
      uint64_t t = RtcNow(c);
      int64_t days = static_cast<int64_t>(t / 86400), y;
      unsigned mo, d;
      CivilFrom(days, y, mo, d);
      uint32_t secs = static_cast<uint32_t>(t % 86400);
      uint8_t hms[3] = {static_cast<uint8_t>(secs / 3600), static_cast<uint8_t>(secs / 60 % 60), static_cast<uint8_t>(secs % 60)};
      if (cmd[1] == 0x30) reply.assign(hms, hms + 3);
      else reply = {static_cast<uint8_t>(y / 100), static_cast<uint8_t>(y % 100), static_cast<uint8_t>(mo), static_cast<uint8_t>(d),
                    static_cast<uint8_t>((days + 6) % 7), hms[0], hms[1], hms[2]};
    } else if (is(0x37, 0x08) && n >= 10) {
      unsigned year = cmd[2] * 100u + cmd[3], month = cmd[4], day = cmd[5], h = cmd[7], mi = cmd[8], se = cmd[9];
      if (year < 2000 || year > 2099 || month < 1 || month > 12 || day < 1 || day > 31 || h > 23 || mi > 59 || se > 59)
        return orb::kRtcValue;
      setClock(static_cast<uint64_t>(DaysFrom2000(year, month, day)) * 86400 + h * 3600u + mi * 60u + se);
    }
    uint16_t k = static_cast<uint16_t>(std::min<size_t>(reply.size(), capacity));
    if (k && answer) std::memcpy(answer, reply.data(), k);
    Put16(answerLength, 0, answer ? k : 0);
    if (statusLength) {
      const uint8_t block[2] = {static_cast<uint8_t>(refused ? 1 : 0), 0};
      const uint16_t s = status ? std::min<uint16_t>(Get16(statusLength), 2) : 0;
      if (s) std::memcpy(status, block, s);
      Put16(statusLength, 0, s);
    }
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
constexpr size_t kOsParamBytes = 0x200;  // task 0's parameter area (see ParamsOf)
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
    } else if (task == 0) {
      t.params.resize(kOsParamBytes);  // the operating system's own task: no program, its parameter area
    } else {
      auto it = c.tasks.find(task);
      if (it == c.tasks.end()) return orb::kTaskNotInstalled;
      t = it->second;
    }
    const TaskDescriptor& d = t.descriptor;
    if (d.infoError) return d.infoError;
    const uint32_t procedures = static_cast<uint32_t>(d.procedures.size());
    // The PDT's procedure addresses follow its head: information headSize + 4p.
    if (code >= d.headSize && (code - d.headSize) % 4 == 0 && (code - d.headSize) / 4 < procedures) {
      *value = d.procedures[(code - d.headSize) / 4];
      return 0;
    }
    switch (code) {
      case 0x000: *value = d.pdtType | (static_cast<uint32_t>(d.headSize) << 8) | (procedures << 16); break;
      case 0x004: *value = t.program | (static_cast<uint32_t>('0' + t.version) << 16) |
                           (static_cast<uint32_t>(static_cast<uint8_t>(t.revision)) << 24); break;
      case 0x008: *value = d.processor | (static_cast<uint32_t>(d.coprocessor) << 8) |
                           (static_cast<uint32_t>(d.language) << 16) | (static_cast<uint32_t>(d.programType) << 24); break;
      // The PDT's flags carry the task type in bits 0-2.
      case 0x00C: *value = (t.flags & 0xFFF8u) | (t.type & 7u) | (static_cast<uint32_t>(t.irq) << 16); break;
      case 0x100: *value = d.tdtType | (static_cast<uint32_t>(d.tdtLength) << 8) | (static_cast<uint32_t>(t.number) << 16); break;
      case 0x104: *value = (t.type & 7u) | (static_cast<uint32_t>(t.irq) << 16); break;
      case 0x108: *value = (static_cast<uint32_t>(t.params.size()) & 0xFFFFu) | (procedures << 16); break;
      case 0x10C: *value = d.pdtAddress; break;
      case 0x110: *value = d.hypertextAddress; break;
      case 0x114: *value = d.dataStart; break;
      case 0x118: *value = d.dataEnd ? *d.dataEnd : d.dataStart + t.dataSize; break;
      case 0x200: *value = d.parameterBase; break;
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

namespace {

// The display task (program 0xA002) drives the module's panel: its parameter words 8, 10,
// 12 and 14 hold contrast, brightness, font size and panel type; procedure 2 gives the
// panel its type, procedure 4 its contrast, brightness and font; function 6 sets the
// text's origin (its first two words), function 5 the text (its bytes up to their zero).
constexpr size_t kDisplayText = 10000;  // what function 5 takes, whatever the CPU's block limit

uint16_t ParamWord(const Task& t, size_t offset) {
  return offset + 1 < t.params.size() ? static_cast<uint16_t>(t.params[offset] | t.params[offset + 1] << 8) : 0;
}
void PutParamWord(Task& t, size_t offset, uint16_t value) {
  if (t.params.size() < offset + 2) t.params.resize(offset + 2, 0);
  t.params[offset] = static_cast<uint8_t>(value);
  t.params[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void StartDisplayTask(Task& t) {
  PutParamWord(t, 8, 2048);
  PutParamWord(t, 10, 2048);
  PutParamWord(t, 12, 8);
  PutParamWord(t, 14, 1);
}

void DisplayProcedure(const Task& t, WORD procedure, DisplayPanel& panel) {
  if (procedure == 2) panel.type = ParamWord(t, 14);
  if (procedure == 4) {
    panel.contrast = ParamWord(t, 8);
    panel.brightness = ParamWord(t, 10);
    panel.fontSize = ParamWord(t, 12);
  }
}

// Function 5 or 6 of the display task: 0 with *taken when it was one of them.
Code DisplayFunction(WORD function, uint16_t count, const void* params, DisplayPanel& panel, bool* taken) {
  *taken = function == 5 || function == 6;
  if (!*taken) return 0;
  if (count && !params) return orb::kBadParameter;
  const auto* in = static_cast<const uint8_t*>(params);
  if (function == 6) {
    if (count < 4) return orb::kBadParameter;
    panel.originX = Get16(in);
    panel.originY = Get16(in + 2);
    return 0;
  }
  if (count > kDisplayText) return orb::kBlockTooLarge;
  const uint8_t* end = std::find(in, in + count, uint8_t{0});
  panel.text.assign(in, end);
  return 0;
}

}  // namespace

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
    if (t.program == kDisplayTaskProgram) StartDisplayTask(t);
    c.tasks[number] = t;
    if (task) *task = number;
    return 0;
  });
}

KRT_API DWORD WINAPI orb_call_proc(DWORD cpu, WORD task, WORD procedure) {
  return ChangeCpu("orb_call_proc", cpu, [&](Module&, Cpu& c) -> Code {
    auto it = c.tasks.find(task);
    if (it == c.tasks.end()) return orb::kTaskNotInstalled;
    if (it->second.program == kDisplayTaskProgram) DisplayProcedure(it->second, procedure, c.panel);
    return 0;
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
  return ChangeCpu("orb_call_func", cpu, [&](Module&, Cpu& c) -> Code {
    auto it = c.tasks.find(task);
    if (it == c.tasks.end()) return orb::kTaskNotInstalled;
    uint16_t count = paramCount ? Get16(paramCount) : 0;
    if (it->second.program == kDisplayTaskProgram) {
      bool taken = false;
      const Code code = DisplayFunction(function, count, params, c.panel, &taken);
      if (taken) {
        if (answerLength) Put16(answerLength, 0, 0);
        return code;
      }
    }
    if (count > c.maxParams) return orb::kBlockTooLarge;
    if (count && !params) return orb::kBadParameter;
    std::string text;
    // A module driver names itself through function 9: (0,0) module, (0,1) revision,
    // (1,0) company, (1,1) author. Other programs of the bench answer no bytes.
    uint16_t program = it->second.program;
    if (program >= 0x8000 && program <= 0x8FFF && function == 9 && count >= 2) {
      const uint8_t* in = static_cast<const uint8_t*>(params);
      if (in[0] > 1 || in[1] > 1) return orb::kBadParameter;
      const size_t item = in[0] * 2u + in[1];
      const std::vector<std::string>& own = it->second.descriptor.driverTexts;
      if (item < own.size()) {
        text = own[item];  // as the bench gives it: a text of 80 bytes comes without its zero
      } else {
        char buf[80];
        static const char* const kTexts[] = {nullptr, "1.03.2", "Quorva", "Driver development"};
        if (item == 0) std::snprintf(buf, sizeof buf, "MDD %04X", program);
        else std::snprintf(buf, sizeof buf, "%s", kTexts[item]);
        text = buf;
      }
      text.push_back(0);
    }
    uint16_t capacity = answerLength ? Get16(answerLength) : 0;
    uint16_t n = static_cast<uint16_t>(std::min<size_t>(capacity, text.size()));
    if (n && answer) std::memcpy(answer, text.data(), n);
    if (answerLength) Put16(answerLength, 0, answer ? n : 0);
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

namespace {
// The parameter area of a task; task 0 is the operating system's (date suffix at 30,
// the TI tasks' interrupt at 0x139), which the bench builds and does not let be written.
const std::vector<uint8_t>* ParamsOf(const Cpu& c, uint16_t task, std::vector<uint8_t>& scratch) {
  if (task == 0) {
    scratch.assign(kOsParamBytes, 0);
    std::memcpy(scratch.data() + 30, c.osSuffix.data(), std::min<size_t>(c.osSuffix.size(), 8));
    scratch[0x139] = c.tiInterrupt;
    return &scratch;
  }
  auto it = c.tasks.find(task);
  return it == c.tasks.end() ? nullptr : &it->second.params;
}
}  // namespace

KRT_API DWORD WINAPI orb_read_par_block(DWORD cpu, WORD task, DWORD start, void* count, void* bytes) {
  return ViewCpu("orb_read_par_block", cpu, [&](const Module&, const Cpu& c) -> Code {
    std::vector<uint8_t> scratch;
    const std::vector<uint8_t>* params = ParamsOf(c, task, scratch);
    if (!params) return orb::kTaskNotInstalled;
    if (!count) return orb::kBadParameter;
    uint16_t want = Get16(count);
    size_t have = start < params->size() ? params->size() - start : 0;
    uint16_t n = static_cast<uint16_t>(std::min<size_t>(want, have));
    if (n && bytes) std::memcpy(bytes, params->data() + start, n);
    Put16(count, 0, n);
    return 0;
  });
}

namespace {
template <class T>
DWORD ReadPar(const char* call, DWORD cpu, WORD task, DWORD offset, T* value) {
  return ViewCpu(call, cpu, [&](const Module&, const Cpu& c) -> Code {
    std::vector<uint8_t> scratch;
    const std::vector<uint8_t>* params = ParamsOf(c, task, scratch);
    if (!params) return orb::kTaskNotInstalled;
    if (!value || static_cast<uint64_t>(offset) + sizeof(T) > params->size()) return orb::kBadParameter;
    T v = 0;
    for (size_t i = 0; i < sizeof(T); ++i) v = static_cast<T>(v | (*params)[offset + i] << (8 * i));
    *value = v;
    return 0;
  });
}

template <class T>
DWORD WritePar(const char* call, DWORD cpu, WORD task, DWORD offset, T value) {
  return ChangeCpu(call, cpu, [&](Module&, Cpu& c) -> Code {
    Task* t = ParamTask(c, task);
    if (!t) return task == 0 ? orb::kBadParameter : orb::kTaskNotInstalled;
    if (static_cast<uint64_t>(offset) + sizeof(T) > 10000) return orb::kBlockTooLarge;
    if (t->params.size() < offset + sizeof(T)) t->params.resize(offset + sizeof(T), 0);
    for (size_t i = 0; i < sizeof(T); ++i) t->params[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    return 0;
  });
}
}  // namespace

KRT_API DWORD WINAPI orb_read_par_uchar(DWORD cpu, WORD task, DWORD offset, BYTE* value) {
  return ReadPar("orb_read_par_uchar", cpu, task, offset, value);
}
KRT_API DWORD WINAPI orb_write_par_uchar(DWORD cpu, WORD task, DWORD offset, BYTE value) {
  return WritePar("orb_write_par_uchar", cpu, task, offset, value);
}
KRT_API DWORD WINAPI orb_read_par_ushort(DWORD cpu, WORD task, DWORD offset, WORD* value) {
  return ReadPar("orb_read_par_ushort", cpu, task, offset, value);
}
KRT_API DWORD WINAPI orb_write_par_ushort(DWORD cpu, WORD task, DWORD offset, WORD value) {
  return WritePar("orb_write_par_ushort", cpu, task, offset, value);
}

// The data area holds the task's data size in bytes (0 at the install).
KRT_API DWORD WINAPI orb_get_data(DWORD cpu, WORD task, DWORD offset, void* length, void* buffer) {
  return ViewCpu("orb_get_data", cpu, [&](const Module&, const Cpu& c) -> Code {
    auto it = c.tasks.find(task);
    if (it == c.tasks.end()) return orb::kTaskNotInstalled;
    if (!length) return orb::kBadParameter;
    const Task& t = it->second;
    uint16_t want = Get16(length);
    if (want && !buffer) return orb::kBadParameter;
    if (offset > t.dataSize) return orb::kBadParameter;
    uint16_t n = static_cast<uint16_t>(std::min<uint64_t>(want, t.dataSize - offset));
    auto* out = static_cast<uint8_t*>(buffer);
    for (uint16_t i = 0; i < n; ++i) out[i] = offset + i < t.data.size() ? t.data[offset + i] : 0;
    Put16(length, 0, n);
    return 0;
  });
}

KRT_API DWORD WINAPI orb_set_data(DWORD cpu, WORD task, WORD offset, void* length, const void* data) {
  return ChangeCpu("orb_set_data", cpu, [&](Module&, Cpu& c) -> Code {
    Task* t = ParamTask(c, task);
    if (!t) return orb::kTaskNotInstalled;
    if (!length) return orb::kBadParameter;
    uint16_t n = Get16(length);
    if (n && !data) return orb::kBadParameter;
    if (static_cast<uint64_t>(offset) + n > t->dataSize) return orb::kBadParameter;
    if (t->data.size() < t->dataSize) t->data.resize(t->dataSize, 0);
    if (n) std::memcpy(t->data.data() + offset, data, n);
    return 0;
  });
}

namespace {
// Wake-ups: a task of the right type wakes (and counts the wake-up); a running task too.
// A TI task keeps the timing it was woken with.
DWORD Wake(const char* call, DWORD cpu, WORD task, std::optional<uint16_t> type, bool interval,
           std::optional<Task::TiWakeup> timing = {}) {
  return ChangeCpu(call, cpu, [&](Module&, Cpu& c) -> Code {
    Task* t = ParamTask(c, task);
    if (!t) return orb::kTaskNotInstalled;
    if (type && (t->type & 7) != *type && !(*type == 1 && (t->type & 7) == 2)) return orb::kBadParameter;
    if (!interval) return orb::kBadParameter;
    t->state = 0;
    ++t->wakeups;
    if (timing) t->tiWakeup = timing;
    return 0;
  });
}
}  // namespace

KRT_API DWORD WINAPI orb_sleep_task(DWORD cpu, WORD task) {
  return ChangeCpu("orb_sleep_task", cpu, [&](Module&, Cpu& c) -> Code {
    Task* t = ParamTask(c, task);
    if (!t) return orb::kTaskNotInstalled;
    t->state = 1;
    return 0;
  });
}

KRT_API DWORD WINAPI orb_wakeup_ni_task(DWORD cpu, WORD task, DWORD count) {
  return Wake("orb_wakeup_ni_task", cpu, task, 0, count != 0);
}
KRT_API DWORD WINAPI orb_wakeup_ii_task(DWORD cpu, WORD task) {
  return Wake("orb_wakeup_ii_task", cpu, task, 1, true);  // II and DI tasks
}
// The timing record: u32 hold-off, u32 interval, u32 number of calls, u16 priority.
KRT_API DWORD WINAPI orb_wakeup_ti_task(DWORD cpu, WORD task, const void* params) {
  std::optional<Task::TiWakeup> timing;
  if (params) timing = Task::TiWakeup{Get32(params, 0), Get32(params, 4), Get32(params, 8), Get16(params, 12)};
  return Wake("orb_wakeup_ti_task", cpu, task, 3, params && Get32(params, 4) != 0, timing);
}

KRT_API DWORD WINAPI orb_get_prog_version(DWORD cpu, WORD code, DWORD* version, char* text) {
  return ViewCpu("orb_get_prog_version", cpu, [&](const Module&, const Cpu& c) -> Code {
    if (!version) return orb::kBadParameter;
    auto it = c.progVersions.find(code);
    *version = it == c.progVersions.end() ? bench::InsProgramVersion(c, code) : it->second;
    if (text) {
      if (*version) std::snprintf(text, 16, "V%u.%c", *version >> 24, static_cast<char>((*version >> 16) & 0xFF));
      else text[0] = 0;
    }
    return 0;
  });
}

// ---- CPU memory, RAM information, host blocks ---------------------------------------------

namespace {
constexpr uint32_t kPage = 4096;

bool Mapped(const Cpu& c, uint64_t address, uint64_t length) {
  uint64_t end = address + length;
  if (end <= c.ramSize) return true;
  return address >= 0x00D00000u && end <= c.nextHostBlock;
}
}  // namespace

KRT_API DWORD WINAPI orb_get_ram_info(DWORD cpu, DWORD* info) {
  return ViewCpu("orb_get_ram_info", cpu, [&](const Module&, const Cpu& c) -> Code {
    if (!info) return orb::kBadParameter;
    if (c.os != 1 && c.os != 2) return orb::kNoMemory;
    info[0] = 0;
    info[1] = c.ramSize;
    info[2] = c.ramFreeStart;
    info[3] = c.ramFreeEnd;
    return 0;
  });
}

namespace {
// A memory access that one of the CPU module's own devices decodes (its registers, volatile
// state); nullopt when none does.
std::optional<DWORD> DeviceMemory(const char* call, DWORD cpu, DWORD address, void* length, void* buffer, bool write) {
  Bench* bench = Bench::Current();
  std::optional<Place> place = bench ? CpuOf(cpu) : std::nullopt;
  if (!place || place->pc) return std::nullopt;
  bool own = false;
  bench->View(place->board, [&](const Board* bd) -> Code {
    const Module* m = nullptr;
    if (!RunningCpu(bd, *place, &m)) own = bench::CpuMemoryDecodes(*m, address);
    return 0;
  });
  if (!own) return std::nullopt;
  return OnCpu(call, cpu, [&](Bench& b, const Place& p) -> Code {
    if (!length || (Get16(length) && !buffer)) return orb::kBadParameter;
    const uint16_t n = Get16(length);
    return b.ChangeVolatile(p.board, [&](Board& bd) -> Code {
      Module& m = *bd.ModuleAt(p.slot, p.layer);
      if (write) {
        bench::CpuMemoryWrite(bd, m, address, n, static_cast<const uint8_t*>(buffer));
        bench::SettleStations(bd);
      } else {
        bench::CpuMemoryRead(bd, m, address, n, static_cast<uint8_t*>(buffer));
      }
      return 0;
    });
  });
}
}  // namespace

KRT_API DWORD WINAPI orb_read_memory(DWORD cpu, DWORD address, void* length, void* buffer) {
  if (std::optional<DWORD> device = DeviceMemory("orb_read_memory", cpu, address, length, buffer, false)) return *device;
  return ViewCpuOnBoard("orb_read_memory", cpu, [&](const Board& bd, const Cpu& c) -> Code {
    if (!length) return orb::kBadParameter;
    uint16_t n = Get16(length);
    if (n && !buffer) return orb::kBadParameter;
    if (bench::PcCardRead(bd, c, address, n, static_cast<uint8_t*>(buffer))) return 0;  // the box's card window
    if (!Mapped(c, address, n)) return orb::kNoMemory;
    auto* out = static_cast<uint8_t*>(buffer);
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t a = address + i;
      auto it = c.memory.find(a / kPage);
      out[i] = it == c.memory.end() ? 0 : it->second[a % kPage];
    }
    return 0;
  });
}

KRT_API DWORD WINAPI orb_write_memory(DWORD cpu, DWORD address, void* length, const void* data) {
  if (std::optional<DWORD> device =
          DeviceMemory("orb_write_memory", cpu, address, length, const_cast<void*>(data), true))
    return *device;
  return ChangeCpu("orb_write_memory", cpu, [&](Module&, Cpu& c) -> Code {
    if (!length) return orb::kBadParameter;
    uint16_t n = Get16(length);
    if (n && !data) return orb::kBadParameter;
    if (!Mapped(c, address, n)) return orb::kNoMemory;
    const auto* in = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t a = address + i;
      auto& page = c.memory[a / kPage];
      if (page.empty()) page.assign(kPage, 0);
      page[a % kPage] = in[i];
    }
    return 0;
  });
}

KRT_API DWORD WINAPI orb_allocate_ram(DWORD cpu, const void* request, void* size, DWORD* address) {
  if (address) *address = 0;
  return ChangeCpu("orb_allocate_ram", cpu, [&](Module&, Cpu& c) -> Code {
    if (!request || !size || !address) return orb::kBadParameter;
    uint16_t n = Get16(size);
    if (!n) return orb::kBadParameter;
    *address = c.nextHostBlock;
    c.nextHostBlock += (n + kPage - 1) / kPage * kPage;
    return 0;
  });
}

// ---- Real-time clock -----------------------------------------------------------------------


KRT_API DWORD WINAPI orb_get_rtc_status(DWORD cpu, WORD* status) {
  return ViewCpu("orb_get_rtc_status", cpu, [&](const Module&, const Cpu& c) -> Code {
    if (!status) return orb::kBadParameter;
    if (Code e = RtcUsable(c)) return e;
    *status = c.rtcStatus;
    return 0;
  });
}

KRT_API DWORD WINAPI orb_set_rtc_mode(DWORD cpu, WORD mode) {
  return ChangeCpu("orb_set_rtc_mode", cpu, [&](Module&, Cpu& c) -> Code {
    if (Code e = RtcUsable(c)) return e;
    uint64_t now = RtcNow(c);  // the clock keeps its time across the change
    c.rtcSeconds = static_cast<uint32_t>(now);
    c.rtcAt = std::max<uint64_t>(NowMs(), 1);
    c.rtcStatus = mode;
    return 0;
  });
}

KRT_API DWORD WINAPI orb_get_date_and_time(DWORD cpu, WORD* record) {
  return ViewCpu("orb_get_date_and_time", cpu, [&](const Module&, const Cpu& c) -> Code {
    if (!record) return orb::kBadParameter;
    if (Code e = RtcUsable(c)) return e;
    if (c.rtcOverride.size() == 7) {
      std::copy(c.rtcOverride.begin(), c.rtcOverride.end(), record);
      return 0;
    }
    uint64_t t = RtcNow(c);
    int64_t days = static_cast<int64_t>(t / 86400), y;
    unsigned m, d;
    CivilFrom(days, y, m, d);
    uint32_t secs = static_cast<uint32_t>(t % 86400);
    record[0] = static_cast<WORD>(secs % 60);
    record[1] = static_cast<WORD>(secs / 60 % 60);
    record[2] = static_cast<WORD>(secs / 3600);
    record[3] = static_cast<WORD>(d);
    record[4] = static_cast<WORD>(m);
    record[5] = static_cast<WORD>(y);
    record[6] = static_cast<WORD>((days + 6) % 7);  // 2000-01-01 was a Saturday
    return 0;
  });
}

// Sets the clock; a date or time out of range (or before 2000, after 2099) is refused and
// changes nothing. The weekday is the clock's own and not taken from the record; the
// record of the last set is kept as it was given (rtcWritten).
KRT_API DWORD WINAPI orb_set_date_and_time(DWORD cpu, const WORD* record) {
  return ChangeCpu("orb_set_date_and_time", cpu, [&](Module&, Cpu& c) -> Code {
    if (!record) return orb::kBadParameter;
    if (Code e = RtcUsable(c)) return e;
    unsigned sec = record[0], min = record[1], hour = record[2], day = record[3], month = record[4], year = record[5];
    if (sec > 59 || min > 59 || hour > 23 || month < 1 || month > 12 || year < 2000 || year > 2099 || day < 1)
      return orb::kRtcValue;
    static const unsigned kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    if (day > kMonthDays[month - 1] + (month == 2 && leap ? 1u : 0u)) return orb::kRtcValue;
    int64_t days = DaysFrom2000(year, month, day);
    c.rtcSeconds = static_cast<uint32_t>(days * 86400 + hour * 3600 + min * 60 + sec);
    c.rtcAt = std::max<uint64_t>(NowMs(), 1);
    c.rtcOverride.clear();
    c.rtcWritten.assign(record, record + 7);
    return 0;
  });
}

// ---- I/O space -----------------------------------------------------------------------------

namespace {

// The module of the CPU's board whose register window decodes an I/O address: its port 0x40
// enables the window (bench/registers.h).
const Module* DecodingWindow(const Board& bd, DWORD address, uint16_t* offset) {
  for (const Module& m : bd.modules)
    if (!m.IsCpu() && bench::WindowEnable(m) != 0 && bench::InWindow(m, address, offset)) return &m;
  return nullptr;
}

// An I/O read of `width` bytes: a module's register where its window decodes the address,
// else the CPU's own I/O map.
DWORD ReadIo(const char* call, DWORD cpu, DWORD address, int width, uint16_t* value) {
  return OnCpu(call, cpu, [&](Bench& b, const Place& p) -> Code {
    if (p.pc) return orb::kNotCpu;
    bool changes = false;  // a controller's read takes what it gives (a received frame's words)
    bool own = false;      // one of the CPU module's own devices
    Code c = b.View(p.board, [&](const Board* bd) -> Code {
      const Module* m = nullptr;
      if (Code c = RunningCpu(bd, p, &m)) return c;
      if (address > 0xFFFF) return orb::kBadParameter;
      uint16_t offset = 0;
      if (const Module* window = DecodingWindow(*bd, address, &offset)) {
        changes = bench::IsEthController(*window);
        if (changes) return 0;
        bench::ReadRegisterOnBoard(*bd, *window, offset, width, value);
        return 0;
      }
      own = bench::CpuIoDecodes(*m, address);
      if (own) return 0;
      auto it = m->cpu->io.find(address);
      *value = it == m->cpu->io.end() ? 0 : it->second;
      if (width == 1) *value &= 0xFF;
      return 0;
    });
    if (c || (!changes && !own)) return c;
    if (own)
      return b.ChangeVolatile(p.board, [&](Board& bd) -> Code {
        *value = bench::CpuIoRead(bd, *bd.ModuleAt(p.slot, p.layer), address, width);
        return 0;
      });
    return b.ChangeVolatile(p.board, [&](Board& bd) -> Code {
      uint16_t offset = 0;
      const Module* m = DecodingWindow(bd, address, &offset);
      if (!m) return orb::kPortAddress;  // disabled meanwhile by another process
      *value = bench::EthControllerRead(bd, *bd.ModuleAt(m->slot, m->layer), offset, width);
      return 0;
    });
  });
}

// An I/O write: to a module's register (volatile state; its pins follow) or to the CPU's map.
DWORD WriteIo(const char* call, DWORD cpu, DWORD address, int width, uint16_t value) {
  return OnCpu(call, cpu, [&](Bench& b, const Place& p) -> Code {
    if (p.pc) return orb::kNotCpu;
    bool window = false, own = false;
    Code c = b.View(p.board, [&](const Board* bd) -> Code {
      const Module* m = nullptr;
      if (Code e = RunningCpu(bd, p, &m)) return e;
      if (address > 0xFFFF) return orb::kBadParameter;
      uint16_t offset = 0;
      window = DecodingWindow(*bd, address, &offset) != nullptr;
      own = !window && bench::CpuIoDecodes(*m, address);
      return 0;
    });
    if (c) return c;
    if (own)
      return b.ChangeVolatile(p.board, [&](Board& bd) -> Code {
        bench::CpuIoWrite(bd, *bd.ModuleAt(p.slot, p.layer), address, width, value);
        bench::SettleStations(bd);
        return 0;
      });
    if (window)
      return b.ChangeVolatile(p.board, [&](Board& bd) -> Code {
        uint16_t offset = 0;
        const Module* m = DecodingWindow(bd, address, &offset);
        if (!m) return orb::kPortAddress;  // disabled meanwhile by another process
        Module& target = *bd.ModuleAt(m->slot, m->layer);
        if (bench::IsEthController(target)) bench::EthControllerWrite(bd, target, offset, width, value);
        else bench::WriteRegister(target, offset, width, value);
        bench::SettleStations(bd);
        return 0;
      });
    return b.Change(p.board, [&](Board& bd) -> Code {
      const Module* m = nullptr;
      if (Code e = RunningCpu(&bd, p, &m)) return e;
      if (address == 0x40a && width == 2 && value == 4) {  // the bus into configuration time
        bench::EnterConfigurationTime(bd);
        return 0;
      }
      bd.ModuleAt(p.slot, p.layer)->cpu->io[address] = value;
      return 0;
    });
  });
}

}  // namespace

KRT_API DWORD WINAPI orb_read_io_word(DWORD cpu, DWORD address, WORD* value) {
  if (!value) return ReadIo("orb_read_io_word", cpu, 0x10000, 2, nullptr);
  uint16_t v = 0;
  DWORD code = ReadIo("orb_read_io_word", cpu, address, 2, &v);
  if (!(code & 0xFFFF)) *value = v;
  return code;
}

KRT_API DWORD WINAPI orb_write_io_word(DWORD cpu, DWORD address, WORD value) {
  return WriteIo("orb_write_io_word", cpu, address, 2, value);
}

KRT_API DWORD WINAPI orb_read_io_byte(DWORD cpu, DWORD address, BYTE* value) {
  if (!value) return ReadIo("orb_read_io_byte", cpu, 0x10000, 1, nullptr);
  uint16_t v = 0;
  DWORD code = ReadIo("orb_read_io_byte", cpu, address, 1, &v);
  if (!(code & 0xFFFF)) *value = static_cast<BYTE>(v);
  return code;
}

KRT_API DWORD WINAPI orb_write_io_byte(DWORD cpu, DWORD address, BYTE value) {
  return WriteIo("orb_write_io_byte", cpu, address, 1, value);
}

// ---- Flash ---------------------------------------------------------------------------------

KRT_API DWORD WINAPI orb_get_flash_info(DWORD cpu, WORD slot, WORD layer, WORD unit, void* info) {
  return OnFlash("orb_get_flash_info", cpu, slot, layer, unit, false, [&](Flash& f) -> Code {
    if (!info) return orb::kBadParameter;
    std::memset(info, 0, 24);
    Put16(info, 0, f.manufacturer);
    Put32(info, 4, f.size);
    Put32(info, 8, f.sectorSize);
    Put32(info, 12, f.sectorSize ? f.size / f.sectorSize : 0);  // a flash without sectors reports none
    return 0;
  });
}

namespace {
// Faults of one sector: those of a call that touches sectors first..last (by address).
Code SectorFault(const char* call, DWORD cpu, WORD slot, WORD layer, const Flash& f, DWORD address, DWORD last) {
  std::optional<Place> p = CpuOf(cpu);
  Bench* b = Bench::Current();
  if (!p || !b || !f.sectorSize) return 0;
  return b->CheckSectors(call, p->board, slot, layer, address / f.sectorSize, last / f.sectorSize);
}
}  // namespace

KRT_API DWORD WINAPI orb_read_flash(DWORD cpu, WORD slot, WORD layer, WORD unit, DWORD address, DWORD length,
                                    void* buffer) {
  return OnFlash("orb_read_flash", cpu, slot, layer, unit, false, [&](Flash& f) -> Code {
    if (!buffer && length) return orb::kBadParameter;
    if (length && address < f.size)
      if (Code c = SectorFault("orb_read_flash", cpu, slot, layer, f, address, std::min(f.size - 1, address + length - 1)))
        return c;
    return f.Read(address, length, static_cast<uint8_t*>(buffer));
  });
}

KRT_API DWORD WINAPI orb_write_flash(DWORD cpu, WORD slot, WORD layer, WORD unit, DWORD address, DWORD length,
                                     const void* data) {
  return OnFlash("orb_write_flash", cpu, slot, layer, unit, true, [&](Flash& f) -> Code {
    if (!data && length) return orb::kBadParameter;
    if (length && address < f.size)
      if (Code c = SectorFault("orb_write_flash", cpu, slot, layer, f, address, std::min(f.size - 1, address + length - 1)))
        return c;
    return f.Write(address, length, static_cast<const uint8_t*>(data));
  });
}

KRT_API DWORD WINAPI orb_erase_flash(DWORD cpu, WORD slot, WORD layer, WORD unit, DWORD first, DWORD last) {
  return OnFlash("orb_erase_flash", cpu, slot, layer, unit, true, [&](Flash& f) -> Code {
    if (first < f.size && last < f.size && first <= last)
      if (Code c = SectorFault("orb_erase_flash", cpu, slot, layer, f, first, last)) return c;
    return f.Erase(first, last);
  });
}

KRT_API DWORD WINAPI orb_write_ins_file_to_flash(DWORD cpu, WORD slot, WORD layer, WORD unit, const char* path,
                                                 DWORD mode) {
  return OnCpu("orb_write_ins_file_to_flash", cpu, [&](Bench& b, const Place& p) -> Code {
    if (!path || mode > 2) return orb::kBadParameter;
    std::error_code ec;
    if (!fs::is_regular_file(HostPath(path), ec)) return orb::kFileNotFound;
    return b.Change(p.board, [&](Board& bd) -> Code {
      const Module* m = nullptr;
      if (Code c = RunningCpu(&bd, Place{p.board, slot, layer, false}, &m)) return c;
      if (unit != 3 || !m->cpu->hasFlash) return orb::kFlashUnit;
      bd.ModuleAt(slot, layer)->cpu->systemIns = path;
      return 0;
    });
  });
}

// ---- Module drivers and channels ----------------------------------------------------------

namespace {
// Whether a driver program drives the module: 0x8000 + its type (the T-X01's is 0x8080),
// and the few drivers that serve other types too.
bool DriverFits(uint16_t program, const Module& m) {
  if (program == 0x8000 + m.type) return true;
  if (program == 0x8132) return m.type == 50 && (m.variant == 4 || m.variant == 5);  // second T-O05 driver
  if (program == 0x81FD) return m.type == 253;
  if (program == 0x8051) return m.type == 80;
  if (program == 0x8032) return m.type == 60;
  if (program == 0x8028) return m.type == 43;  // the digital I/O family's one driver serves the T-D01 too
  return false;
}
}  // namespace

// A module's driver runs on a CPU module whose OS is ROM-Zox, RAM-Zox or Cezox, as a task
// of its program (one per program, from task 0x200 on), or on the PC where the board lets
// drivers run there. Installing a program the CPU module does not run yet takes its
// `mddLoadMs`, waited out on the one clock. Faults apply at the module whose driver loads.
KRT_API DWORD WINAPI orb_load_mdd(DWORD cpu, WORD slot, WORD layer, DWORD, WORD program, void*, DWORD* driver) {
  if (driver) *driver = 0;
  Bench* bp = Bench::Current();
  if (!bp) return orb::kNotInitialised;
  std::optional<Place> cp = CpuOf(cpu);
  if (!cp) return Finish(bp, orb::kInvalidHandle);
  const Place p = *cp;
  return Run("orb_load_mdd", p.board, slot, layer, [&](Bench& b) -> Code {
    if (!driver) return orb::kBadParameter;
    bool noHandle = false;
    auto check = [&](const Board* bd) -> Code {
      if (p.pc) {
        if (Code e = BoardUsable(bd)) return e;
        if (!bd->pcDrivers) return orb::kNoMdd;
      } else {
        const Module* host = nullptr;
        if (Code e = RunningCpu(bd, p, &host)) return e;
        if (host->cpu->os != 1 && host->cpu->os != 2 && host->cpu->os != 6) return orb::kNoMdd;
      }
      const Module* m = nullptr;
      if (Code e = ModuleUsable(bd, slot, layer, &m)) return e;
      if (!DriverFits(program, *m)) return orb::kNoMdd;
      noHandle = m->mddNoHandle;
      return 0;
    };
    uint32_t loadMs = 0;
    Code c = p.pc ? b.View(p.board, check) : b.Change(p.board, [&](Board& bd) -> Code {
      if (Code e = check(&bd)) return e;
      Cpu& host = *bd.ModuleAt(p.slot, p.layer)->cpu;
      for (const auto& [n, t] : host.tasks)
        if (t.program == program) return 0;
      uint16_t number = 0x200;
      while (host.tasks.count(number) && number < 1023) ++number;
      Task t;
      t.number = number;
      t.program = program;
      t.file = "(driver)";
      host.tasks[number] = t;
      loadMs = host.mddLoadMs;
      return 0;
    });
    if (c) return c;
    if (program == 0x8028) {
      // The digital I/O driver starts with every line an input and the watchdog idle.
      b.ChangeVolatile(p.board, [&](Board& bd) -> Code {
        if (Module* m = bd.ModuleAt(slot, layer)) {
          m->outputLines = 0;
          m->digitalOut = 0;
          m->watchdogReleased = false;
          SettleStations(bd);
        }
        return 0;
      });
    }
    if (loadMs) ::Sleep(loadMs);
    if (noHandle) return 0;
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
  if (version) *version = 0x01030002;  // 1.03.2 (also in the calibration stamps)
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

// ---- Indexed I/O ---------------------------------------------------------------------------

KRT_API DWORD WINAPI orb_write_io_indexed(DWORD cpu, DWORD port, DWORD reg, DWORD mask, DWORD value) {
  return ChangeCpu("orb_write_io_indexed", cpu, [&](Module&, Cpu& c) -> Code {
    if (port > 0xFFFF || reg > 0xFF) return orb::kBadParameter;
    uint8_t& r = c.indexed[(port << 8) | reg];
    if (!mask) mask = 0xFF;  // no mask: the whole register
    r = static_cast<uint8_t>((r & ~mask) | (value & mask));
    return 0;
  });
}

KRT_API DWORD WINAPI orb_read_io_indexed(DWORD cpu, DWORD port, DWORD reg, BYTE* value) {
  return ViewCpuOnBoard("orb_read_io_indexed", cpu, [&](const Board& bd, const Cpu& c) -> Code {
    if (!value || port > 0xFFFF || reg > 0xFF) return orb::kBadParameter;
    if (std::optional<uint8_t> device = bench::PcCardRegister(bd, c, port, reg)) {
      *value = *device;
      return 0;
    }
    auto it = c.indexed.find((port << 8) | reg);
    *value = it == c.indexed.end() ? 0 : it->second;
    return 0;
  });
}
