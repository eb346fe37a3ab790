// Helpers shared by the loader and processes: Windows names of files to host files.
#pragma once

#include <string>
#include <vector>

namespace w32::modinternal {

// Lower-case ASCII copy; case-insensitive equality.
std::string Lower(std::string s);
bool IEquals(const std::string& a, const std::string& b);

// The program's host file (/proc/self/exe) and its folder.
const std::string& ProgramFile();
const std::string& ProgramFolder();

// A Windows path (or host-absolute path) as a host path.
std::string HostPath(const std::string& windowsPath);
// A host path in Windows form (Z:\...).
std::string WindowsPath(const std::string& hostPath);

// The file named `name` in host folder `dir`: the exact name, else a case-insensitive match
// (the first in byte order when several differ only in case). "" when none.
std::string FindInFolder(const std::string& dir, const std::string& name, bool executable);

// Splits a Windows name into folder ("" when none) and file name.
void SplitWindowsName(const std::string& name, std::string* folder, std::string* file);

// Splits a colon-separated list of host folders, dropping empty entries.
std::vector<std::string> SplitFolders(const char* list);

// A copy of the environment ("NAME=VALUE" each), taken under the environment functions' lock.
std::vector<std::string> EnvironmentCopy();

}  // namespace w32::modinternal
