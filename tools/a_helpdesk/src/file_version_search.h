// CFileVersionSearch: finds the files of the names sought anywhere below a folder and
// describes each by its path, creation date and version.
#pragma once

#include <afx.h>

#include <string>
#include <unordered_map>
#include <vector>

class CFileVersionSearch {
 public:
  // `enterNetworkFolders`: whether folders on network file systems are searched too.
  explicit CFileVersionSearch(bool enterNetworkFolders = false) : network_(enterNetworkFolders) {}

  // A name sought, matched case-insensitively. A listed "x.dll" also finds "x.so" and a
  // listed "x.exe" also "x", as the suite's libraries and programs are named here.
  void AddName(const CString& name);
  // Searches the folder (no trailing backslash; a drive as "X:") and every folder below it
  // that is neither a link nor on a pseudo file system (nor on a network one, unless asked);
  // appends a result line per match. FALSE when the search stopped at a cancellation.
  BOOL SearchFolder(const CString& folder);

  const std::vector<CString>& Results() const { return results_; }

  // The result line of one entry: path, date, version and maker-version fields.
  static CString ResultLine(const CString& fullPath, const FILETIME& creation);

 private:
  bool network_;
  std::vector<CString> names_;
  std::unordered_map<std::string, int> accepted_;  // lower-case name -> how many names it meets
  std::vector<CString> results_;
};
