// KRT1: user level, registry settings, folders, help, the driver's errors, service requests.
#include "krt1.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <map>
#include <string>

#include "htmlhelp.h"
#include "qvxw32.h"
#include "win32/module.h"
#include "win32/msgbox.h"
#include "win32/path.h"
#include "win32/process.h"

namespace fs = std::filesystem;

namespace {

// Keeps the library's process-wide settings and connects the driver's callbacks with the user. One
// mutex guards the user level, timeout, folders, error count and service-request table; the INS
// folder lives in the registry instead. Folders that were not set are derived from where the
// library lies. The driver's error callback only counts, and a later GetErrorHandler or
// Qv8EndAccess fetches the pending error, clears it and shows it. Service requests go out to the
// registered functions in handle order, with the mutex released.
constexpr size_t kMaxPath = 260;
constexpr char kSettingsKey[] = "SOFTWARE\\Quorva\\KRT32\\SETTINGS";

// Not recursive: Krt32Path locks it, so code that already holds it must not call Krt32Path.
std::mutex g_mutex;
WORD g_userMode = 0;
WORD g_tarbusTimeout = 30;
std::string g_krt32Path, g_mddPath;
DWORD g_errorCount = 0;
std::map<DWORD, KrtSrqFunction> g_srq;
// Starts at 1 because SetKrtSrqFunction answers 0 for a refused registration.
DWORD g_nextSrq = 1;

// Copies at most 259 bytes and the terminator, cutting longer text. The buffer must not be null;
// the exported calls test that first.
void CopyOut(char* buffer, const std::string& text) {
  size_t n = std::min(text.size(), kMaxPath - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
}

std::string WithoutTrailingSlash(std::string s) {
  while (s.size() > 3 && (s.back() == '\\' || s.back() == '/')) s.pop_back();
  return s;
}

// The installation's base folder: the parent of the folder that holds this library.
const int g_anchor = 0;
std::string InstallationBase() {
  Dl_info info{};
  // The address of an object inside this library makes dladdr name the library's own file, not the
  // program's. With /opt/krt/lib/x.so the two parent steps give /opt/krt. If the lookup or the
  // path resolution fails, the current directory is used.
  if (dladdr(&g_anchor, &info) && info.dli_fname) {
    std::error_code ec;
    fs::path lib = fs::canonical(info.dli_fname, ec);
    if (!ec) return w32::HostToWindows(lib.parent_path().parent_path().string());
  }
  return w32::CurrentWindowsDirectory();
}

std::string Krt32Path() {
  std::lock_guard lock(g_mutex);
  // An empty string means "not set": the default is worked out at the first request and then kept.
  // Setting an empty folder therefore brings the default back.
  if (g_krt32Path.empty()) g_krt32Path = InstallationBase();
  return g_krt32Path;
}

struct ErrorText {
  WORD code;
  const char* text;
};
// The driver's own texts for the results it gives.
const ErrorText kTexts[] = {
    {0, "No error"},
    {QVX_ERR_RESET_TIMEOUT, "Reset error: TBF stayed high after a hard-reset"},
    {QVX_ERR_BOARD_NOT_REACTING, "Board does not react"},
    {QVX_ERR_MINI_ONLY, "MINI operating system is not active"},
    {QVX_ERR_RAM_OS_NOT_FOUND, "RAM operating system file not found"},
    {QVX_STATUS_ROM_OS, "RAM operating system could not be activated"},
    {QVX_ERR_PROGRAM_NOT_FOUND, "Program file not found"},
    {QVX_ERR_NO_BOARD_MEMORY, "Not enough memory on the board"},
    {QVX_ERR_CARD_INVALID, "Card number is invalid"},
    {QVX_ERR_INTERRUPT, "Interrupt channel is invalid"},
    {QVX_ERR_NOT_STARTED, "The library has not been initialized"},
    {QVX_ERR_EEPROM_PARAMETER, "Parameter number for EEPROM is invalid"},
    {QVX_ERR_QVXM_CALL_ON_QV2, "Call of a QVX-M function for a QVX-2 board"},
    {QVX_ERR_QV2_CALL_ON_QVXM, "Call of a QVX-2 function for a QVX-M board"},
    {QVX_ERR_PARAM1, "Parameter #1 is wrong"},
    {QVX_ERR_PARAM2, "Parameter #2 is wrong"},
    {QVX_ERR_PARAM3, "Parameter #3 is wrong"},
    {QVX_ERR_NOT_SUPPORTED, "No support by selected card"},
    {QVX_ERR_SEND_LENGTH, "Data length has been exceeded (send)"},
    {QVX_ERR_RECEIVE_LENGTH, "Data length has been exceeded (receive)"},
    {QVX_ERR_UNKNOWN_MACRO, "Macro command is unknown"},
    {QVX_ERR_NO_FUNCTION, "'qvx_call_func': function of a task does not exist"},
    {QVX_ERR_PAR_RW, "Wrong parameter when reading/writing"},
    {QVX_ERR_PAR_READ, "Wrong parameter when reading"},
    {QVX_ERR_PAR_WRITE, "Wrong parameter when writing"},
    {QVX_ERR_EXCLUSIVE, "Exclusive access denied"},
    {QVX_ERR_HANDLE, "Handle invalid"},
    {QVX_ERR_DATA_TYPE, "Used Data Type is wrong"},
    {QVX_ERR_MDD_SERVICE, "Error in MDD Service (Diagnosis possible)"},
    {QVX_ERR_CHANNEL_SERVICE, "Error in Channel Service (Diagnosis possible)"},
    {QVX_ERR_MDD_NOT_INSTALLED, "MDD not installed"},
    {QVX_ERR_FLASH_SOFT_STATE, "Soft-State wrong or another Command is not finished yet"},
    {QVX_ERR_FLASH_SERVICE, "Service is wrong"},
    {QVX_ERR_FLASH_NONE, "No Flash-Eprom (cause EEPROM)"},
    {QVX_ERR_FLASH_IC, "Slot or IC Number is wrong"},
    {QVX_ERR_FLASH_ADDRESS, "Address is wrong"},
    {QVX_ERR_FLASH_NOT_ERASED, "Flash-Eprom is not erased"},
    {QVX_ERR_FLASH_PROTECTED, "Flash-Eprom is not programmable/eraseable (Timeout)"},
};

std::string TextOf(WORD cls, WORD code) {
  // Packs class and code as the table stores them, class in the high byte: class 0x0B with code
  // 0x42 looks up 0x0B42. Higher bits of either argument are dropped.
  WORD c = static_cast<WORD>((cls & 0xFF) << 8 | (code & 0xFF));
  for (const auto& t : kTexts)
    if (t.code == c) return t.text;
  return "Unknown error";
}

// QVXW32 is bound at first use, so that KRT1 also serves a machine without the older
// family's driver library (there is then no pending error).
#define KRT1_QVX_PROC(name) const w32::LazyProc<decltype(::name)> name##_("qvxw32.dll", #name)
KRT1_QVX_PROC(qv8_get_error_class_and_code);
KRT1_QVX_PROC(qv8_get_message);
KRT1_QVX_PROC(mdd8_get_diagnosis);
KRT1_QVX_PROC(qv8_clear_error);
#undef KRT1_QVX_PROC

// Shows the driver's pending error, if any, in the error box and clears it.
WORD ShowPendingError(const char* caption) {
  // All four entry points are tested before the first call, so that no error is shown that could
  // not be cleared afterwards.
  if (!qv8_get_error_class_and_code_ || !qv8_get_message_ || !mdd8_get_diagnosis_ || !qv8_clear_error_) return 0;
  BYTE cls = 0, code = 0;
  qv8_get_error_class_and_code_(&cls, &code);
  if (!cls && !code) return 0;
  char text[400];
  if (cls == 5) {
    std::snprintf(text, sizeof text, "Request from the board's operating system: message %04Xh", qv8_get_message_());
  } else if (cls == 0x0B && (code == 0x42 || code == 0x43)) {
    // The box shows the diagnosis itself where the text says that one is possible.
    std::string what = TextOf(cls, code);
    // The suffix is cut because the diagnosis itself follows. For a text without it, find returns
    // npos and substr keeps the whole text.
    what = what.substr(0, what.find(" (Diagnosis possible)"));
    std::snprintf(text, sizeof text, "Error class %u, code %u: %s (diagnosis %04Xh)", cls, code, what.c_str(),
                  mdd8_get_diagnosis_());
  } else {
    std::snprintf(text, sizeof text, "Error class %u, code %u: %s", cls, code, TextOf(cls, code).c_str());
  }
  // Cleared only after code, message and diagnosis are in the text, but before the modal box:
  // clearing afterwards would also wipe an error raised while the box was open.
  qv8_clear_error_();
  MessageBoxA(nullptr, text, caption && *caption ? caption : "Error Handler", MB_OK | MB_ICONSTOP);
  return 1;
}

// Gives an empty string for a missing key or value, another type or a value too long for the
// buffer, so callers need just one test before taking their default.
std::string RegistryString(const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &key) != 0) return "";
  char buf[kMaxPath] = {};
  // One byte is held back so that the zeroed buffer stays terminated even when the stored string
  // has no terminator of its own.
  DWORD size = sizeof buf - 1, type = 0;
  LONG r = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(key);
  return r == 0 && type == REG_SZ ? std::string(buf) : std::string();
}

}  // namespace

// ---- user level ---------------------------------------------------------------------------

WORD WINAPI SetUserMode(WORD mode) {
  std::lock_guard lock(g_mutex);
  // Levels above 2 are lowered to 2 rather than refused, so the call always answers 0.
  g_userMode = mode > 2 ? 2 : mode;
  return 0;
}

WORD WINAPI GetUserMode() {
  std::lock_guard lock(g_mutex);
  return g_userMode;
}

// ---- registry -----------------------------------------------------------------------------

WORD WINAPI CreateReg(const char* path, HKEY* key) {
  if (!path || !key) return 0;
  // Turns the registry's 0 for success into this interface's 1. The caller owns the opened key and
  // has to close it, as SetInsPath does.
  return RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key, nullptr) == 0 ? 1 : 0;
}

WORD WINAPI ReadRegDword(HKEY key, const char* name, DWORD* value) {
  if (!value) return 0;
  // Read into a local first, so *value changes only when the read succeeded and the type is
  // REG_DWORD.
  DWORD v = 0, size = sizeof v, type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size) != 0 || type != REG_DWORD) return 0;
  *value = v;
  return 1;
}

WORD WINAPI ReadRegString(HKEY key, const char* name, char* buffer) {
  if (!buffer) return 0;
  char buf[kMaxPath] = {};
  // As in RegistryString, the spare byte guarantees a terminator; a value that does not fit fails,
  // and the caller's buffer stays as it was.
  DWORD size = sizeof buf - 1, type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) != 0 || type != REG_SZ) return 0;
  CopyOut(buffer, buf);
  return 1;
}

WORD WINAPI WriteRegDword(HKEY key, const char* name, DWORD value) {
  return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) == 0 ? 1 : 0;
}

WORD WINAPI WriteRegString(HKEY key, const char* name, const char* text) {
  if (!text) return 0;
  // The length includes the terminator, which belongs to REG_SZ data.
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                        static_cast<DWORD>(std::strlen(text) + 1)) == 0 ? 1 : 0;
}

// ---- folders ------------------------------------------------------------------------------

WORD WINAPI SetKrt32Path(const char* folder) {
  // The folder calls answer 0 for success and 1 for failure, the reverse of the registry calls
  // above.
  if (!folder) return 1;
  std::lock_guard lock(g_mutex);
  g_krt32Path = WithoutTrailingSlash(folder);
  return 0;
}

WORD WINAPI GetKrt32Path(char* buffer) {
  if (!buffer) return 1;
  CopyOut(buffer, Krt32Path());
  return 0;
}

WORD WINAPI SetMddPath(const char* folder) {
  if (!folder) return 1;
  std::lock_guard lock(g_mutex);
  g_mddPath = WithoutTrailingSlash(folder);
  return 0;
}

WORD WINAPI GetMddPath(char* buffer) {
  if (!buffer) return 1;
  std::string p;
  {
    // The inner scope releases the mutex before Krt32Path locks it again below; holding it across
    // that call would deadlock.
    std::lock_guard lock(g_mutex);
    p = g_mddPath;
  }
  // The default is built anew at each call and not stored, so it follows a later SetKrt32Path.
  CopyOut(buffer, p.empty() ? Krt32Path() + "\\driver" : p);
  return 0;
}

WORD WINAPI SetInsPath(const char* folder) {
  if (!folder) return 1;
  HKEY key = nullptr;
  if (!CreateReg(kSettingsKey, &key)) return 1;
  // Only the registry holds this folder, so it outlives the process and GetInsPath reads it afresh
  // each time.
  WORD ok = WriteRegString(key, "ins_file_path", WithoutTrailingSlash(folder).c_str());
  RegCloseKey(key);
  // Converts the registry calls' 1 for done into the folder calls' 0.
  return ok ? 0 : 1;
}

WORD WINAPI GetInsPath(char* buffer) {
  if (!buffer) return 1;
  std::string p = RegistryString("ins_file_path");
  // An empty stored value counts as not set and also leads to the "ins" folder.
  CopyOut(buffer, p.empty() ? Krt32Path() + "\\ins" : p);
  return 0;
}

WORD WINAPI SetTarbusTimeout(WORD timeout) {
  std::lock_guard lock(g_mutex);
  g_tarbusTimeout = timeout;
  return 0;
}

WORD WINAPI GetTarbusTimeout() {
  std::lock_guard lock(g_mutex);
  return g_tarbusTimeout;
}

// ---- help ---------------------------------------------------------------------------------

// The help file's pages lie in the installation's help folder; HTML Help shows the topic
// (a plain page name only) or, without one, the file's default page.
WORD WINAPI ShowHelpFile(const char* file, const char* topic, DWORD) {
  if (!file || !*file) return 1;
  std::string name = file;
  // Only the file's name is kept, so a path given by the caller still leads to the installation's
  // help folder.
  if (size_t slash = name.find_last_of("\\/"); slash != std::string::npos) name = name.substr(slash + 1);
  const std::string folder = Krt32Path() + "\\help\\";
  const std::string help = folder + name;
  // A topic that names another folder is refused; a page that is missing is told.
  std::string page = topic ? topic : "";
  // "krt32.chm" without a topic looks for "krt32.htm". A name without a dot is kept whole and gets
  // the extension appended.
  if (page.empty()) page = name.substr(0, name.find_last_of('.')) + ".htm";
  // The anchor is cut for the file check only: "setup.htm#step2" tests for "setup.htm", while
  // HtmlHelpA still gets the full topic. A topic of just an anchor leaves the page empty and is
  // refused by the next line.
  if (const size_t hash = page.find('#'); hash != std::string::npos) page.resize(hash);
  if (page.empty() || page.find_first_of("\\/:") != std::string::npos || page == "." || page == "..") return 1;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(w32::WindowsToHost(folder + page), ec)) {
    MessageBoxA(nullptr, ("Help topic not found:\r\n" + folder + page).c_str(), "KRT32", MB_OK | MB_ICONEXCLAMATION);
    return 1;
  }
  if (HtmlHelpA(nullptr, help.c_str(), HH_DISPLAY_TOPIC, reinterpret_cast<DWORD_PTR>(topic))) return 0;
  // The page is there but nothing on the desktop showed it: the user is told where it is.
  MessageBoxA(nullptr, ("No program was found to show the help page. The page is at:\r\n" + folder + page).c_str(),
              "KRT32", MB_OK | MB_ICONINFORMATION);
  return 1;
}

// ---- errors -------------------------------------------------------------------------------

WORD WINAPI GetErrorMessage(char* text, WORD errorClass, WORD code) {
  if (!text) return 1;
  // Looks up the text only; a pending driver error is neither read nor cleared.
  CopyOut(text, TextOf(errorClass, code));
  return 0;
}

WORD WINAPI GetErrorHandler(const char* caption, DWORD, DWORD) { return ShowPendingError(caption); }

WORD WINAPI Qv8EndAccess(WORD, const char* caption) { return ShowPendingError(caption); }

void WINAPI Krt32ErrorHandler() {
  std::lock_guard lock(g_mutex);
  ++g_errorCount;  // the box comes with GetErrorHandler, after the failing call returned
}

// ---- service requests ---------------------------------------------------------------------

void WINAPI Krt32SrqHandler(DWORD request) {
  std::map<DWORD, KrtSrqFunction> targets;
  {
    std::lock_guard lock(g_mutex);
    // Copied so that the functions run without the mutex and may themselves register or clear
    // functions without deadlock. The copy also means that a function cleared during a dispatch
    // can still be called by it, so it has to stay callable until then.
    targets = g_srq;
  }
  for (const auto& [handle, f] : targets) f(request, handle);
}

DWORD WINAPI SetKrtSrqFunction(KrtSrqFunction function, DWORD) {
  if (!function) return 0;
  std::lock_guard lock(g_mutex);
  // Each registration gets its own handle, so a function registered twice is called twice per
  // request, and each handle is cleared separately.
  DWORD h = g_nextSrq++;
  g_srq[h] = function;
  return h;
}

WORD WINAPI ClearKrtSrqFunction(DWORD handle) {
  std::lock_guard lock(g_mutex);
  return g_srq.erase(handle) ? 0 : 1;
}

WORD WINAPI SegmentOffset(DWORD* segment, DWORD* offset, DWORD* linear, DWORD) {
  // Both parts are cut to 16 bits. B800:0010 gives 0xB8010; the largest pair, FFFF:FFFF, gives
  // 0x10FFEF, without wrapping at 1 MB.
  DWORD seg = segment ? *segment & 0xFFFF : 0, off = offset ? *offset & 0xFFFF : 0;
  DWORD address = seg * 16 + off;
  if (linear) *linear = address;
  char text[120];
  std::snprintf(text, sizeof text, "Segment:Offset %04X:%04X\r\nLinear address %08X", static_cast<unsigned>(seg),
                static_cast<unsigned>(off), static_cast<unsigned>(address));
  return static_cast<WORD>(MessageBoxA(nullptr, text, "Address Converter", MB_OK | MB_ICONINFORMATION));
}
