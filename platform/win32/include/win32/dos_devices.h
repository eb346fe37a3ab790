// DOS device names: one table per machine ($KRT32_HOME), shared by its processes and
// emptied when the machine boots. A name holds a stack of targets, the latest first, as
// the object manager keeps them; drive letters that name no definition answer by their
// kind: "\Device\HarddiskVolume<n>" for a local drive, "\Device\LanmanRedirector\;X:0"
// for a remote one.
#pragma once

#include <string>

#include "win32/types.h"

#define DDD_RAW_TARGET_PATH 0x00000001
#define DDD_REMOVE_DEFINITION 0x00000002
#define DDD_EXACT_MATCH_ON_REMOVE 0x00000004
#define DDD_NO_BROADCAST_SYSTEM 0x00000008

KRT_BEGIN_EXPORTS

// The targets of a name, each zero-terminated, then one more zero; the count of characters
// stored. A null name lists every name. 0 with ERROR_FILE_NOT_FOUND for an unknown name,
// ERROR_INSUFFICIENT_BUFFER when the buffer is short.
DWORD WINAPI QueryDosDeviceA(LPCSTR lpDeviceName, LPSTR lpTargetPath, DWORD ucchMax);
// Defines a name (on top of its earlier targets), or removes a definition: the latest
// without a target, else the first whose target begins with it (or equals it, with
// DDD_EXACT_MATCH_ON_REMOVE). A target that is not raw is a DOS path, kept as "\??\path".
BOOL WINAPI DefineDosDeviceA(DWORD dwFlags, LPCSTR lpDeviceName, LPCSTR lpTargetPath);

namespace w32 {
// Forgets every definition of the machine (its boot).
void ClearDosDevices();
// The latest target defined for a name ("\??\C:\x" for a DOS path), "" when none is;
// drive letters get no answer by their kind here.
std::string DefinedDosDevice(const char* name);
}  // namespace w32

KRT_END_EXPORTS

#define QueryDosDevice QueryDosDeviceA
#define DefineDosDevice DefineDosDeviceA
