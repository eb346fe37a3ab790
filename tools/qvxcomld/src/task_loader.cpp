// The task loader of qvxcomld.
#include "task_loader.h"

#include <cstring>
#include <string>

#include "registry_values.h"
#include "win32/dos_devices.h"

namespace qvxcomld {

namespace {

constexpr const char* kComConfKey = "Software\\Quorva\\KRT32\\COMCONF";
constexpr const char* kServiceKey = "System\\CurrentControlSet\\Services\\QvxCom";
constexpr DWORD kPathSize = 260;
constexpr DWORD kMaxBlockValue = 258;

// One lock for every run of the process, ready before main reads its command line.
struct LoaderLock {
  CRITICAL_SECTION cs;
  LoaderLock() { ::InitializeCriticalSection(&cs); }
  ~LoaderLock() { ::DeleteCriticalSection(&cs); }
};
LoaderLock g_lock;

// The entry points of the current run (the error callback reads them) and the message
// buffer of the last run.
LoaderEntries g_entries;
char g_message[kMessageSize];

using regval::QueryDword;
using regval::QueryString;
bool StartsWith(const char* name, const char* prefix) { return regval::NameBeginsWith(name, prefix); }

// The message of a stopped run, cut to the buffer.
template <class... A>
const char* Message(const char* fmt, const A&... args) {
  std::string text = w32::Format(fmt, args...);
  const size_t n = text.size() < kMessageSize - 1 ? text.size() : kMessageSize - 1;
  std::memcpy(g_message, text.data(), n);
  g_message[n] = 0;
  return g_message;
}

// The keys a run holds open, closed on every way out.
struct OpenKey {
  HKEY key = nullptr;
  ~OpenKey() { Close(); }
  void Close() {
    if (key) ::RegCloseKey(key);
    key = nullptr;
  }
};

// The program folder: "SERLOOPPATH" with a trailing backslash, or empty.
size_t ProgramFolder(char (&path)[kPathSize]) {
  std::memset(path, 0, sizeof path);
  OpenKey conf;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kComConfKey, 0, KEY_READ, &conf.key) != ERROR_SUCCESS) return 0;
  if (!QueryString(conf.key, "SERLOOPPATH", path, sizeof path)) return 0;
  size_t n = std::strlen(path);
  if (n > 0 && path[n - 1] != '\\' && n + 1 < sizeof path) {
    path[n++] = '\\';
    path[n] = 0;
  }
  return n;
}

// Writes the parameter blocks of one program key to its task; a message when a block is
// too long to be read whole (nothing of it is written).
const char* WriteBlocks(const LoaderEntries& e, HKEY prog, DWORD task) {
  for (DWORD i = 0;; ++i) {
    char name[64];
    BYTE data[kMaxBlockValue];
    DWORD nameLength = sizeof name, type = 0, cb = sizeof data;
    LONG rc = ::RegEnumValueA(prog, i, name, &nameLength, nullptr, &type, data, &cb);
    if (rc == ERROR_MORE_DATA) {
      // The name or the data did not fit: a block that cannot be read whole ends the run.
      nameLength = sizeof name;
      cb = 0;
      if (::RegEnumValueA(prog, i, name, &nameLength, nullptr, &type, nullptr, &cb) == ERROR_SUCCESS &&
          StartsWith(name, "ParBlock") && cb > kMaxBlockValue)
        return Message("Could not load parameter %s", name);
      continue;
    }
    if (rc != ERROR_SUCCESS) return nullptr;
    if (!StartsWith(name, "ParBlock") || cb <= 2) continue;
    const WORD start = static_cast<WORD>(data[0] | data[1] << 8);
    e.writeParBlock(static_cast<WORD>(task), start, static_cast<WORD>(cb - 2), data + 2);
  }
}

// Installs one program key's program under its task and writes its blocks.
const char* LoadProgram(const LoaderEntries& e, HKEY device, const char* keyName, char (&path)[kPathSize],
                        size_t folder) {
  OpenKey prog;
  if (::RegOpenKeyExA(device, keyName, 0, KEY_READ, &prog.key) != ERROR_SUCCESS)
    return Message("Cannot open program key %s\n", keyName);
  if (!QueryString(prog.key, "ProgName", path + folder, static_cast<DWORD>(kPathSize - folder)))
    return Message("Could not load parameter %s", "ProgName");
  DWORD progNr = 0, taskNr = 0, dataSize = 0, flags = 0, intNr = 0, setPar = 0;
  struct {
    const char* name;
    DWORD* value;
  } required[] = {{"ProgNr", &progNr}, {"TaskNr", &taskNr}, {"DataSize", &dataSize}, {"Flags", &flags},
                  {"IntNr", &intNr}};
  for (const auto& r : required)
    if (!QueryDword(prog.key, r.name, *r.value)) return Message("Could not load parameter %s", r.name);
  if (!QueryDword(prog.key, "SetParIfLoaded", setPar)) setPar = 0;

  const WORD task = static_cast<WORD>(taskNr), program = static_cast<WORD>(progNr);
  WORD found = 1;
  const WORD running = e.getTaskNumber(program, &found);
  bool writeBlocks = true;
  if (found != 1) {
    // Large assembler programs are loaded without relocation.
    if ((flags & 0x1C0) == 0x100) flags |= 0x80;
    e.transferAndInstall(path, 0, task, program, static_cast<WORD>(intNr), static_cast<WORD>(flags), dataSize);
  } else if (running == task) {
    writeBlocks = setPar != 0;
  } else {
    DWORD item = 0;
    e.getTaskInfo(running, 0x10C, &item);
    e.installTask(task, program, static_cast<WORD>(intNr), static_cast<WORD>(flags), dataSize, item);
  }
  if (e.getPgmInstalled(task) != program)
    return Message("Could not install\ntask 0x%X, program 0x%X", taskNr, progNr);
  return writeBlocks ? WriteBlocks(e, prog.key, taskNr) : nullptr;
}

// Starts a device's board, falling back to a reset to its ROM operating system.
bool StartBoard(const LoaderEntries& e, WORD card, WORD type) {
  decltype(e.start6) start = type == 6 ? e.start6 : type == 7 ? e.start7 : type == 8 ? e.start8 : nullptr;
  decltype(e.reset6) reset = type == 6 ? e.reset6 : type == 7 ? e.reset7 : type == 8 ? e.reset8 : nullptr;
  if (!start || !reset) return false;  // no start for any other board type
  if (start(card, 0, 1, 0, 0, loader_error_callback, 30) == 0) return true;
  return reset(card, 0, 1, 0, 0, loader_error_callback, "ROM", 30) == 0;
}

// One device subkey: its DOS mapping, its selection, its board and its programs.
const char* LoadDevice(const LoaderEntries& e, HKEY service, const char* keyName, const char* selection,
                       char (&path)[kPathSize], size_t folder) {
  OpenKey device;
  if (::RegOpenKeyExA(service, keyName, 0, KEY_READ, &device.key) != ERROR_SUCCESS)
    return Message("Cannot open device key %s\n", keyName);
  char dosName[16];
  if (!QueryString(device.key, "DosDevices", dosName, sizeof dosName))
    return Message("Could not load parameter %s", "DosDevices");
  char target[kPathSize];
  if (::QueryDosDeviceA(dosName, target, sizeof target) == 0) {
    std::string kernel = std::string("\\Device\\QvxCom") + (keyName + 6);
    ::DefineDosDeviceA(DDD_RAW_TARGET_PATH, dosName, kernel.c_str());
  }
  DWORD card = 0;
  if (!QueryDword(device.key, "QvxCardNumber", card)) return Message("Could not load parameter %s", "QvxCardNumber");

  bool selected = _stricmp(selection, "all") == 0 || _stricmp(selection, dosName) == 0;
  if (_stricmp(selection, "selected") == 0) {
    DWORD autoload = 0, cb = sizeof autoload;
    if (::RegQueryValueExA(device.key, "QvxComLd", nullptr, nullptr, reinterpret_cast<BYTE*>(&autoload), &cb) !=
        ERROR_SUCCESS)
      autoload = 0;
    selected = autoload != 0;
  }
  if (!selected) return nullptr;

  const WORD board = static_cast<WORD>(card);
  BYTE info[16] = {};
  e.selectCard(board);
  if (e.getCardInfo(info) != 0) return Message("Cannot access board %d!", card);
  const WORD type = static_cast<WORD>(info[14] | info[15] << 8);
  if (!StartBoard(e, board, type)) return Message("Cannot access board %d!", card);

  const char* message = nullptr;
  regval::ForEachSubkey(device.key, "QvxProg", 257, [&](const char* name) {
    return !(message = LoadProgram(e, device.key, name, path, folder));
  });
  return message;
}

// Binds the run's entry points; false when one is missing.
bool Bind(HMODULE library, LoaderEntries& e) {
  bool all = true;
  auto bind = [&](auto& fn, const char* name) {
    fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(::GetProcAddress(library, name));
    all = all && fn;
  };
  bind(e.getErrorInfo, "qv8_get_error_info");
  bind(e.clearError, "qv8_clear_error");
  bind(e.selectCard, "qv8_select_card");
  bind(e.getCardInfo, "qv8_get_card_info");
  bind(e.start6, "qv6_start");
  bind(e.start7, "qv7_start");
  bind(e.start8, "qv8_start");
  bind(e.reset6, "qv6_reset");
  bind(e.reset7, "qv7_reset");
  bind(e.reset8, "qv8_reset");
  bind(e.getTaskNumber, "qv8_get_task_number");
  bind(e.getTaskInfo, "qv8_get_task_info");
  bind(e.installTask, "qv8_install_task");
  bind(e.transferAndInstall, "qv8_transfer_and_install");
  bind(e.getPgmInstalled, "qv8_get_pgm_installed");
  bind(e.writeParBlock, "qv8_write_par_block");
  return all;
}

struct Section {
  Section() { ::EnterCriticalSection(&g_lock.cs); }
  ~Section() { ::LeaveCriticalSection(&g_lock.cs); }
};

}  // namespace

void CALLBACK loader_error_callback() {
  if (!g_entries.getErrorInfo || !g_entries.clearError) return;
  BYTE record[16] = {};
  g_entries.getErrorInfo(record);
  g_entries.clearError();
}

const char* RunLoader(const LoaderEntries& entries, const char* name) {
  g_entries = entries;
  const char* selection = name ? name : "";
  char path[kPathSize];
  const size_t folder = ProgramFolder(path);

  OpenKey service;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kServiceKey, 0, KEY_READ, &service.key) != ERROR_SUCCESS)
    return "missing registry key";
  const char* message = nullptr;
  regval::ForEachSubkey(service.key, "Device", 257, [&](const char* keyName) {
    return !(message = LoadDevice(entries, service.key, keyName, selection, path, folder));
  });
  return message;
}

const char* LoadPortTasks(const char* name) {
  Section section;
  HMODULE library = ::LoadLibraryA("QVXW32.DLL");
  if (!library) return "Could not load library";
  LoaderEntries entries;
  const char* result = Bind(library, entries) ? RunLoader(entries, name) : "missing entry point";
  g_entries = LoaderEntries{};
  ::FreeLibrary(library);
  return result;
}

}  // namespace qvxcomld
