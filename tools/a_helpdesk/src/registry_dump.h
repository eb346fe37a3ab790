// CRegistryDump: a registry key with all its sub-keys as text lines close to those of a
// registry export: each key's heading in brackets, its values, then its sub-keys, depth
// first.
#pragma once

#include <afx.h>

#include <string>
#include <vector>

#include "win32/registry.h"

class CRegistryDump : public CObject {
 public:
  CRegistryDump() = default;
  ~CRegistryDump() override;

  // Opens root\subKey with all access rights; TRUE when it opened.
  BOOL Open(HKEY root, const CString& subKey);
  void Close();
  // Dumps the key opened last; FALSE for a root that is not one of the seven.
  BOOL Dump();

  const std::vector<CString>& Lines() const { return lines_; }
  LONG Status() const { return status_; }

  // The root key's name, nullptr for another key.
  static const char* RootName(HKEY root);

 private:
  void DumpKey(HKEY key);
  BOOL DumpValues(HKEY key);
  BOOL QueryValue(const char* name, BYTE* buffer, DWORD* size, DWORD* type);

  LONG status_ = ERROR_SUCCESS;
  HKEY key_ = nullptr;
  HKEY root_ = nullptr;
  CString subKey_;
  std::string fullPath_;  // of the key being dumped; as deep as the registry goes
  std::vector<CString> lines_;
};
