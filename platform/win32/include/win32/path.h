// Windows paths on the host. Drives map to host folders: Z: is the host root "/",
// C: is $KRT32_HOME/drive_c (KRT32_HOME defaults to ~/.krt32). Each component of a
// Windows path names the host entry of exactly that name or, when there is none, the
// one that matches it case-insensitively. The process has one current Windows directory.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "win32/types.h"

KRT_BEGIN_EXPORTS
namespace w32 {

// A Windows path (absolute, driveless "\x", drive-relative "C:x" or relative; '\\' or '/'
// separators) as a host path. Returns "" when the path names no mapped drive (UNC, D:).
std::string WindowsToHost(std::string_view winPath);

// A host path (relative ones against the host's working folder) as a Windows path:
// "/a/b" -> "Z:\a\b", under $KRT32_HOME/drive_c -> "C:\...".
std::string HostToWindows(std::string_view hostPath);

// The absolute Windows form of a path: drive and current directory applied, '/' turned
// into '\\', "." and ".." resolved, trailing dots and spaces trimmed as Windows does.
// Works lexically; no file need exist. "" for a path that cannot be made absolute.
std::string FullWindowsPath(std::string_view winPath);
// The same against a given absolute folder ("C:\x") instead of the current directory.
std::string FullWindowsPathFrom(std::string_view winPath, const std::string& folder);

// The process's current Windows directory ("C:\x", no trailing '\\' except at a root).
// Starts as the Windows form of the host working folder.
std::string CurrentWindowsDirectory();
// The Windows form of the host working folder the program was started in; a change of
// the current directory does not change it.
std::string StartWindowsDirectory();
// Sets it to an existing folder; false with the Win32 error in GetLastError otherwise.
bool SetCurrentWindowsDirectory(std::string_view winPath);

// A host file name (UTF-8) as a Windows name (1252; characters 1252 lacks become '?').
std::string WindowsNameFromHost(std::string_view hostName);

// The host folder of a drive letter ('C', 'z' ...), "" for an unmapped drive.
std::string DriveHostRoot(char drive);
// Tests: replaces the drive map, so that only these drives exist ('C' -> a host folder),
// each root created on demand; an empty list restores the standard map (C: and Z:).
struct DriveMapping {
  char letter;
  std::string hostRoot;
};
void SetDrivesForTesting(const std::vector<DriveMapping>& drives);
// Tests: host folders taken for mount points of the named file-system kind ("nfs",
// "proc" ...) by GetDriveType, in place of the host's mount table; empty: none.
void SetMountsForTesting(const std::vector<std::pair<std::string, std::string>>& mounts);
// The file-system kind of a host folder that is a mount point ("ext4", "nfs4", "proc"),
// "" when it is none.
std::string MountKind(const std::string& hostFolder);
// The letters of the mapped drives, in order.
std::string MappedDrives();
// Maps a drive letter to a host folder for every process of the machine: the drive's entry
// in the DOS device table (win32/dos_devices.h), so that there is one table of drives.
// A path through the drive resolves inside that folder ("H:\..\x" is "H:\x"). C: and Z:
// keep their standard map. False with the Win32 error in GetLastError.
bool RegisterDrive(char letter, const std::string& hostFolder);

// $KRT32_HOME, or ~/.krt32 when it is unset.
std::string Krt32Home();

// Windows' case-insensitive comparison of 1252 names (ASCII and 1252 letters fold).
bool NamesEqualNoCase(std::string_view a, std::string_view b);
char FoldUpper(char c);

// Whether a file name matches a Windows wildcard pattern ('*' and '?'), as FindFirstFile
// matches them: case-insensitively, "*.*" matching names without a dot, a trailing "."
// in the pattern matching names without an extension.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// A folder's entries from the directory read alone, for walks that need only names and
// kinds: no status of each entry is read (FindFirstFile reads one an entry). The names and
// their order are FindFirstFile's, without "." and ".."; `folder` and `link` tell what the
// entry itself is (a link is not followed). False when the folder cannot be read.
struct FolderEntry {
  std::string name;
  bool folder = false;
  bool link = false;
};
bool ListFolder(std::string_view windowsFolder, std::vector<FolderEntry>* entries);

}  // namespace w32
KRT_END_EXPORTS
