// The Windows version, processor facts and system error texts of the Linux host.
#include "win32/sysinfo.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "win32/error.h"
#include "win32/sysinfo_testing.h"

namespace {

// Zero doubles as the "not set" mark, so GetVersionExA can choose with a plain test. It is atomic
// because a test may change it while other threads ask for the version.
std::atomic<DWORD> g_platformId{0};  // 0: the host's own answer

// The first three numbers of a kernel release ("6.1.0-18-amd64" -> 6, 1, 0).
void ReleaseNumbers(const char* release, DWORD out[3]) {
  // All three outputs are set first, so a release with fewer numbers still leaves defined values:
  // "6.1" gives 6, 1, 0, and a text that starts with a letter gives 0, 0, 0.
  out[0] = out[1] = out[2] = 0;
  const char* p = release;
  for (int i = 0; i < 3 && *p; ++i) {
    DWORD n = 0;
    // Tells a real 0 from a missing number, since n is 0 in both cases.
    bool any = false;
    while (*p >= '0' && *p <= '9') {
      n = n * 10 + DWORD(*p++ - '0');
      any = true;
    }
    if (!any) break;
    out[i] = n;
    // Only a dot leads on to another number. In "6.1.0-18-amd64" the dash after "6.1" and ".0" is
    // where reading ends, and in "6.8-rc1" it ends after 8, leaving the third number 0.
    if (*p != '.') break;
    ++p;
  }
}

// The defaults are what GetSystemInfo reports for anything HostCpu cannot determine: an
// architecture it has no branch for, or a processor whose signature cannot be read.
struct Cpu {
  WORD architecture = PROCESSOR_ARCHITECTURE_UNKNOWN;
  DWORD type = 0;
  WORD level = 0;
  WORD revision = 0;
};

// Family, model and stepping as the processor's signature gives them, combined as Windows
// combines them.
Cpu HostCpu() {
  Cpu cpu;
#if defined(__x86_64__)
  cpu.architecture = PROCESSOR_ARCHITECTURE_AMD64;
  cpu.type = PROCESSOR_AMD_X8664;
#elif defined(__i386__)
  cpu.architecture = PROCESSOR_ARCHITECTURE_INTEL;
  cpu.type = PROCESSOR_INTEL_PENTIUM;
#elif defined(__aarch64__)
  // On ARM64 only the architecture is filled in; type, level and revision keep their zero
  // defaults.
  cpu.architecture = PROCESSOR_ARCHITECTURE_ARM64;
#endif
#if defined(__x86_64__) || defined(__i386__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  // Leaf 1 returns the signature in EAX. If the processor does not offer that leaf the call
  // returns 0, and level and revision stay 0.
  if (__get_cpuid(1, &a, &b, &c, &d)) {
    unsigned family = (a >> 8) & 0xF, model = (a >> 4) & 0xF, stepping = a & 0xF;
    // The four-bit family field tops out at 15, and larger families add the extended field to it.
    // Signature 0x00870F10 has base family 15 and extended family 8, which gives 23.
    if (family == 0xF) family += (a >> 20) & 0xFF;
    // The extended model supplies the high four bits, but only for family 6 and for families from
    // 15 up. The test uses the family as already summed, which is why it says >= 0xF. For
    // 0x000906EA, family 6, the model bits E and 9 combine to 0x9E.
    if (family == 0x6 || family >= 0xF) model |= ((a >> 16) & 0xF) << 4;
    cpu.level = WORD(family);
    // Model goes in the high byte and stepping in the low one: model 0x9E with stepping 0xA
    // becomes 0x9E0A.
    cpu.revision = WORD(model << 8 | stepping);
  }
#endif
  return cpu;
}

// One row of the table that FormatMessageA searches. The text carries no line end, because the
// caller's flags decide whether one is added.
struct SystemText {
  DWORD code;
  const char* text;
};

// Windows' English texts of the error codes the platform uses.
constexpr SystemText kTexts[] = {
    {0, "The operation completed successfully."},
    {1, "Incorrect function."},
    {2, "The system cannot find the file specified."},
    {3, "The system cannot find the path specified."},
    {4, "The system cannot open the file."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough storage is available to process this command."},
    {11, "An attempt was made to load a program with an incorrect format."},
    {12, "The access code is invalid."},
    {13, "The data is invalid."},
    {14, "Not enough storage is available to complete this operation."},
    {15, "The system cannot find the drive specified."},
    {16, "The directory cannot be removed."},
    {17, "The system cannot move the file to a different disk drive."},
    {18, "There are no more files."},
    {19, "The media is write protected."},
    {21, "The device is not ready."},
    {23, "Data error (cyclic redundancy check)."},
    {24, "The program issued a command but the command length is incorrect."},
    {25, "The drive cannot locate a specific area or track on the disk."},
    {29, "The system cannot write to the specified device."},
    {30, "The system cannot read from the specified device."},
    {31, "A device attached to the system is not functioning."},
    {32, "The process cannot access the file because it is being used by another process."},
    {33, "The process cannot access the file because another process has locked a portion of the file."},
    {38, "Reached the end of the file."},
    {39, "The disk is full."},
    {50, "The request is not supported."},
    {53, "The network path was not found."},
    {80, "The file exists."},
    {82, "The directory or file cannot be created."},
    {87, "The parameter is incorrect."},
    {109, "The pipe has been ended."},
    {110, "The system cannot open the device or file specified."},
    {111, "The file name is too long."},
    {112, "There is not enough space on the disk."},
    {120, "This function is not supported on this system."},
    {121, "The semaphore timeout period has expired."},
    {122, "The data area passed to a system call is too small."},
    {123, "The filename, directory name, or volume label syntax is incorrect."},
    {124, "The system call level is not correct."},
    {126, "The specified module could not be found."},
    {127, "The specified procedure could not be found."},
    {128, "There are no child processes to wait for."},
    {131, "An attempt was made to move the file pointer before the beginning of the file."},
    {145, "The directory is not empty."},
    {160, "One or more arguments are not correct."},
    {161, "The specified path is invalid."},
    {170, "The requested resource is in use."},
    {183, "Cannot create a file when that file already exists."},
    {193, "%1 is not a valid Win32 application."},
    {203, "The system could not find the environment option that was entered."},
    {206, "The filename or extension is too long."},
    {232, "The pipe is being closed."},
    {234, "More data is available."},
    {259, "No more data is available."},
    {267, "The directory name is invalid."},
    {288, "Attempt to release mutex not owned by caller."},
    {298, "Too many posts were made to a semaphore."},
    {995, "The I/O operation has been aborted because of either a thread exit or an application request."},
    {996, "Overlapped I/O event is not in a signaled state."},
    {997, "Overlapped I/O operation is in progress."},
    {998, "Invalid access to memory location."},
    {1004, "Invalid flags."},
    {1011, "The configuration registry key could not be opened."},
    {1012, "The configuration registry key could not be read."},
    {1013, "The configuration registry key could not be written."},
    {1015, "The registry is corrupted. The structure of one of the files containing registry data is corrupted, "
           "or the system's memory image of the file is corrupted, or the file could not be recovered because the "
           "alternate copy or log was absent or corrupted."},
    {1016, "An I/O operation initiated by the registry failed unrecoverably. The registry could not read in, or "
           "write out, or flush, one of the files that contain the system's image of the registry."},
    {1018, "Illegal operation attempted on a registry key that has been marked for deletion."},
    {1021, "Cannot create a stable subkey under a volatile parent key."},
    {1060, "The specified service does not exist as an installed service."},
    {1114, "A dynamic link library (DLL) initialization routine failed."},
    {1168, "Element not found."},
    {1223, "The operation was canceled by the user."},
    {1314, "A required privilege is not held by the client."},
    {1400, "Invalid window handle."},
    {1401, "Invalid menu handle."},
    {1402, "Invalid cursor handle."},
    {1407, "Cannot find window class."},
    {1408, "Invalid window; it belongs to other thread."},
    {1410, "Class already exists."},
    {1411, "Class does not exist."},
    {1412, "Class still has open windows."},
    {1413, "Invalid index."},
    {1414, "Invalid icon handle."},
    {1444, "Invalid thread identifier."},
    {1445, "Cannot process a message from a window that is not a multiple document interface (MDI) window."},
    {1460, "This operation returned because the timeout period expired."},
    {1812, "The specified image file did not contain a resource section."},
    {1813, "The specified resource type cannot be found in the image file."},
    {1814, "The specified resource name cannot be found in the image file."},
};

}  // namespace

// Passing 0 restores the default, VER_PLATFORM_WIN32_NT. The setting is process-wide and lasts
// until the next call, so a test that changes it has to put it back.
void w32::SetPlatformIdForTesting(DWORD platformId) { g_platformId.store(platformId); }

BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info) {
  // The caller states which of the two structures it passed through the size field, so that field
  // must be set before the call. Another value is refused before anything is written.
  if (!info || (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA) &&
                info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXA))) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // The size is saved because the memset clears the field that holds it. Clearing exactly that
  // many bytes keeps the write inside the smaller structure, and leaves the extra fields of the
  // larger one zero.
  const DWORD size = info->dwOSVersionInfoSize;
  std::memset(info, 0, size);
  info->dwOSVersionInfoSize = size;
  struct utsname u;
  // When uname fails, u has not been filled in. An empty release keeps the parsing and the
  // formatting below off uninitialised memory, and the version then reads 0.0.0.
  if (uname(&u) != 0) std::strcpy(u.release, "");
  DWORD numbers[3];
  ReleaseNumbers(u.release, numbers);
  // The kernel's numbers are passed on as they are: release "6.1.0-18-amd64" reports major 6,
  // minor 1 and build 0.
  info->dwMajorVersion = numbers[0];
  info->dwMinorVersion = numbers[1];
  info->dwBuildNumber = numbers[2];
  const DWORD platform = g_platformId.load();
  info->dwPlatformId = platform ? platform : VER_PLATFORM_WIN32_NT;
  // The full release, including the suffix ReleaseNumbers drops, goes where Windows puts its
  // service pack text; snprintf bounds it to the field.
  std::snprintf(info->szCSDVersion, sizeof info->szCSDVersion, "Linux %s", u.release);
  return TRUE;
}

void WINAPI GetSystemInfo(LPSYSTEM_INFO info) {
  if (!info) return;
  std::memset(info, 0, sizeof *info);
  // The processor is queried on the first call only. Initialisation of a local static is
  // thread-safe, so concurrent first calls are fine.
  static const Cpu cpu = HostCpu();
  info->wProcessorArchitecture = cpu.architecture;
  const int64_t page = sysconf(_SC_PAGESIZE);
  // sysconf returns -1 on failure, so a result that is not positive is replaced by 4096. The
  // processor count below falls back to 1 in the same way.
  info->dwPageSize = page > 0 ? DWORD(page) : 4096;
  info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(uintptr_t(0x10000));
  info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(uintptr_t(0x7FFFFFFEFFFF));
  const int64_t online = sysconf(_SC_NPROCESSORS_ONLN);
  info->dwNumberOfProcessors = online > 0 ? DWORD(online) : 1;
  // One bit for each online processor, from bit 0 up: 8 processors give 0xFF. The case of 64 or
  // more is split off because shifting a 64-bit value by 64 is undefined. The mask is built from
  // the count alone, not from which processors are online.
  info->dwActiveProcessorMask =
      info->dwNumberOfProcessors >= 64 ? ~DWORD_PTR(0) : (DWORD_PTR(1) << info->dwNumberOfProcessors) - 1;
  info->dwProcessorType = cpu.type;
  // Fixed at 64 KB and independent of the page size reported above.
  info->dwAllocationGranularity = 0x10000;
  info->wProcessorLevel = cpu.level;
  info->wProcessorRevision = cpu.revision;
}

// The source, language and argument parameters are ignored: texts come from kTexts, in English,
// and inserts such as the %1 in the text of code 193 are copied unchanged.
DWORD WINAPI FormatMessageA(DWORD flags, LPCVOID, DWORD messageId, DWORD, LPSTR buffer, DWORD size, void*) {
  // Only system texts written to the caller's own buffer are supported. With
  // FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument would be the address of a pointer to fill
  // in, so that flag is refused instead of being written through as text.
  if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || (flags & (FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER)) ||
      !buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char* text = nullptr;
  // A linear search that does not rely on the table's order. Code 0 has a row of its own, so
  // success yields a text too.
  for (const SystemText& t : kTexts)
    if (t.code == messageId) text = t.text;
  if (!text) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  std::string out = text;
  // Width 0xFF: the text on one line, without its line end.
  if ((flags & FORMAT_MESSAGE_MAX_WIDTH_MASK) != FORMAT_MESSAGE_MAX_WIDTH_MASK) out += "\r\n";
  // The size counts the terminating zero. "Access is denied." has 17 characters, 19 with its line
  // end, so it needs a size of at least 20. A smaller buffer is left untouched, not filled with a
  // cut text.
  if (out.size() + 1 > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(buffer, out.c_str(), out.size() + 1);
  // The length returned leaves out the terminating zero, so 0 is free to mean failure.
  return static_cast<DWORD>(out.size());
}
