// Helpers shared by the file sources.
#pragma once

#include <sys/stat.h>

#include <string>

#include "win32/types.h"

namespace w32 {

// Checks a new open against the process's open handles of the same file and, with an
// owner, records it. False: a sharing violation.
bool RegisterShare(const struct stat& st, DWORD access, DWORD share, const void* owner);
void UnregisterShare(const void* owner);
// Whether every open handle of a host file allows deleting or renaming it.
bool MayDelete(const std::string& host);

bool IsReadOnly(const struct stat& st);
// ERROR_PATH_NOT_FOUND when the folder of a missing host path is missing too, else
// ERROR_FILE_NOT_FOUND.
DWORD MissingError(const std::string& host);
DWORD AttributesOf(const struct stat& st);
void StatTimes(const std::string& host, const struct stat& st, FILETIME* creation, FILETIME* access, FILETIME* write);

// Copies a string into a caller's buffer as the A functions do: the length without the
// terminator on success, the needed size with it when the buffer is too small.
DWORD CopyOut(const std::string& s, LPSTR buffer, DWORD size);

// "\\.\Name" as a device of a running kernel driver; nullptr when no driver has it. A
// device that is a serial line opens as a port with CreateFile's access and flags.
HANDLE OpenKernelDevice(const char* name, DWORD access, DWORD flags);

}  // namespace w32
