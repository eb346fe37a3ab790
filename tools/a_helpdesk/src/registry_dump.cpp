/*
 * Turns an opened registry key and all it can open below it into text lines. Open stores the root,
 * the sub-key and the handle; Dump builds the full path from them and starts the recursion, in
 * which DumpValues writes a key's heading and values before DumpKey descends into its sub-keys.
 * The path and the line list are members shared by all levels, so each level must leave the path
 * as it found it. A further Dump appends to the lines already there.
 */
#include "registry_dump.h"

#include <windows.h>

#include <algorithm>

CRegistryDump::~CRegistryDump() { Close(); }

const char* CRegistryDump::RootName(HKEY root) {
  struct Root {
    HKEY key;
    const char* name;
  };
  static const Root kRoots[] = {
      {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},         {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
      {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},       {HKEY_USERS, "HKEY_USERS"},
      {HKEY_PERFORMANCE_DATA, "HKEY_PERFORMANCE_DATA"}, {HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG"},
      {HKEY_DYN_DATA, "HKEY_DYN_DATA"},
  };
  for (const Root& r : kRoots)
    if (r.key == root) return r.name;
  return nullptr;
}

void CRegistryDump::Close() {
  if (key_) RegCloseKey(key_);
  key_ = nullptr;
}

BOOL CRegistryDump::Open(HKEY root, const CString& subKey) {
  // The old handle goes first, so after a failed open key_ is null and Dump returns FALSE instead
  // of dumping the previous key.
  Close();
  root_ = root;
  subKey_ = subKey;
  HKEY key = nullptr;
  status_ = RegOpenKeyExA(root, subKey, 0, KEY_ALL_ACCESS, &key);
  if (status_ != ERROR_SUCCESS) return FALSE;
  key_ = key;
  return TRUE;
}

BOOL CRegistryDump::Dump() {
  const char* name = RootName(root_);
  if (!name || !key_) return FALSE;
  fullPath_ = name;
  if (!subKey_.IsEmpty()) fullPath_ += "\\" + std::string(subKey_.GetString());
  DumpKey(key_);
  return TRUE;
}

void CRegistryDump::DumpKey(HKEY key) {
  DumpValues(key);
  for (DWORD index = 0;; ++index) {
    char name[256] = {};
    DWORD length = sizeof name;
    // Any error ends the loop, not just the end of the list. The length is set anew each round
    // because the call overwrites it.
    if (RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    const size_t before = fullPath_.size();
    fullPath_ += "\\";
    fullPath_ += name;
    HKEY sub = nullptr;
    if (RegOpenKeyExA(key, name, 0, KEY_ALL_ACCESS, &sub) == ERROR_SUCCESS) {
      DumpKey(sub);
      RegCloseKey(sub);
    }
    // Cuts the path back to the parent's before the next sub-key is appended, also when this one
    // did not open.
    fullPath_.resize(before);
  }
}

BOOL CRegistryDump::QueryValue(const char* name, BYTE* buffer, DWORD* size, DWORD* type) {
  return RegQueryValueExA(key_, name, nullptr, type, buffer, size) == ERROR_SUCCESS;
}

BOOL CRegistryDump::DumpValues(HKEY key) {
  // QueryValue reads through key_, so key_ points to the key being dumped for the length of this
  // call. The destructor puts the old handle back on every return; otherwise Close would later
  // close a sub-key's handle that DumpKey has already closed.
  struct Restore {
    HKEY& slot;
    HKEY saved;
    ~Restore() { slot = saved; }
  } restore{key_, key_};
  key_ = key;
  lines_.push_back(CString("[") + fullPath_.c_str() + "]");
  DWORD count = 0, longestName = 0, largestData = 0;
  if (RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &longestName, &largestData,
                       nullptr, nullptr) != ERROR_SUCCESS)
    return FALSE;
  // The reported name length leaves out the terminator, hence the extra character.
  std::vector<char> name(longestName + 1);
  std::vector<BYTE> data(std::max<DWORD>(largestData, 1));
  for (DWORD index = 0; index < count; ++index) {
    DWORD nameLength = longestName + 1, dataSize = largestData, type = 0;
    if (RegEnumValueA(key, index, name.data(), &nameLength, nullptr, &type, data.data(), &dataSize) != ERROR_SUCCESS)
      continue;
    CString text;
    // The enumeration left this value's own size here; the second read needs the buffer's capacity
    // again.
    dataSize = largestData;
    switch (type) {
      case REG_SZ:
      case REG_EXPAND_SZ:
        if (QueryValue(name.data(), data.data(), &dataSize, &type)) {
          // Up to the first zero, and never past what was read.
          const BYTE* end = std::find(data.data(), data.data() + dataSize, BYTE(0));
          text = "\"" + CString(reinterpret_cast<const char*>(data.data()), int(end - data.data())) + "\"";
        }
        break;
      case REG_DWORD:
      case REG_DWORD_BIG_ENDIAN:
        if (QueryValue(name.data(), data.data(), &dataSize, &type)) {
          // The first four bytes as a little-endian word, as far as they are there; a
          // big-endian word is not swapped.
          DWORD word = 0;
          for (DWORD i = 0; i < 4 && i < dataSize; ++i) word |= DWORD(data[i]) << (8 * i);
          text.Format("dword:%.08lx", word);
        }
        break;
      case REG_NONE:
      case REG_BINARY:
      case REG_LINK:
      case REG_MULTI_SZ:
      case REG_RESOURCE_LIST:
        if (QueryValue(name.data(), data.data(), &dataSize, &type)) {
          text = "hex:";
          for (DWORD i = 0; i < dataSize; ++i) {
            // Breaks the line before bytes 0, 20, 40 and so on: 21 bytes take two breaks, an empty
            // value none.
            if (i % 20 == 0) text += "\\\n";
            CString hex;
            hex.Format("%.02hx,", WORD(data[i]));
            text += hex;
          }
        }
        break;
      // Other types, such as REG_QWORD, keep an empty text and still get their name and the equals
      // sign.
      default:
        break;
    }
    lines_.push_back("\"" + CString(name.data()) + "\"=" + text);
  }
  return TRUE;
}
