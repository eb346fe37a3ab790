// Processes: CreateProcess over posix_spawn (never a shell), process handles, exit codes,
// the program's own command line, and ShellExecute of documents.
//
// CreateProcess splits the command line as Windows programs do (see SplitCommandLine) and
// finds the executable by its Windows name: ".exe" is dropped and the remaining name is
// matched case-insensitively; a name with a folder is looked up in that folder only, a bare
// name in the program's folder, then the current directory, then each folder of PATH.
#pragma once

#include <string>
#include <vector>

#include "win32/types.h"

#define STILL_ACTIVE 259
#ifndef WAIT_OBJECT_0
#define WAIT_OBJECT_0 0x00000000L
#endif
#ifndef WAIT_FAILED
#define WAIT_FAILED 0xFFFFFFFFu
#endif

#define DEBUG_PROCESS 0x00000001
#define DEBUG_ONLY_THIS_PROCESS 0x00000002
#define CREATE_SUSPENDED 0x00000004
#define DETACHED_PROCESS 0x00000008
#define CREATE_NEW_CONSOLE 0x00000010
#define NORMAL_PRIORITY_CLASS 0x00000020
#define IDLE_PRIORITY_CLASS 0x00000040
#define HIGH_PRIORITY_CLASS 0x00000080
#define CREATE_NEW_PROCESS_GROUP 0x00000200
#define CREATE_NO_WINDOW 0x08000000

#define STARTF_USESHOWWINDOW 0x00000001
#define STARTF_USESTDHANDLES 0x00000100

// ShellExecute's results: > 32 is success.
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_SHARE 26
#define SE_ERR_ASSOCINCOMPLETE 27
#define SE_ERR_NOASSOC 31

typedef struct _STARTUPINFOA {
  DWORD cb;
  LPSTR lpReserved;
  LPSTR lpDesktop;
  LPSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
} STARTUPINFOA, *LPSTARTUPINFOA;
typedef STARTUPINFOA STARTUPINFO;
typedef LPSTARTUPINFOA LPSTARTUPINFO;

typedef struct _PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
} PROCESS_INFORMATION, *PPROCESS_INFORMATION, *LPPROCESS_INFORMATION;

KRT_BEGIN_EXPORTS

// lpEnvironment, when given, is an ANSI block "NAME=VALUE\0...\0\0". lpStartupInfo's
// window and standard-handle fields are not used; the child shares our standard streams.
BOOL WINAPI CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine,
                           LPSECURITY_ATTRIBUTES lpProcessAttributes,
                           LPSECURITY_ATTRIBUTES lpThreadAttributes, BOOL bInheritHandles,
                           DWORD dwCreationFlags, LPVOID lpEnvironment, LPCSTR lpCurrentDirectory,
                           LPSTARTUPINFOA lpStartupInfo, LPPROCESS_INFORMATION lpProcessInformation);
BOOL WINAPI GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);
BOOL WINAPI TerminateProcess(HANDLE hProcess, UINT uExitCode);
DWORD WINAPI GetCurrentProcessId();
HANDLE WINAPI GetCurrentProcess();
DWORD WINAPI GetProcessId(HANDLE hProcess);
[[noreturn]] void WINAPI ExitProcess(UINT uExitCode);
// The program's command line in Windows form: its quoted Windows path, then its arguments
// (host paths among them in Windows form), each quoted where needed.
LPSTR WINAPI GetCommandLineA();

// Opens a document (or URL) with the desktop's opener when a display exists; without one,
// says so on standard error and returns SE_ERR_NOASSOC. Verbs: NULL, "open", "explore".
HINSTANCE WINAPI ShellExecuteA(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters,
                               LPCSTR lpDirectory, INT nShowCmd);

#define CreateProcess CreateProcessA
#define GetCommandLine GetCommandLineA
#define ShellExecute ShellExecuteA

namespace w32 {

// A command line split into arguments as Windows programs split it: the first argument
// ends at the first space or tab, or spans a quoted name (no escapes); in the others,
// 2n backslashes before a quote give n backslashes and the quote opens or closes quoting,
// 2n+1 give n backslashes and a literal quote, other backslashes are literal, and "" inside
// quotes gives a literal quote and ends the quoting.
std::vector<std::string> SplitCommandLine(const char* commandLine);

// One argument quoted so that SplitCommandLine gives it back unchanged.
std::string QuoteArgument(const std::string& arg);

}  // namespace w32

KRT_END_EXPORTS
