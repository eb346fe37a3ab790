// The fieldbus plug-ins' configuration files.
#include "tarbus/config_file.h"

#include "win32/atomic_file.h"
#include "win32/path.h"

namespace tarbus {

// Cuts the name at its first dot, not its last, and appends the extension: "C:\a.b\out.v1.txt"
// with ".cfg" becomes "C:\a.b\out.cfg". Dots in directories do not count, and a name that begins
// with a dot is kept whole.
CString ConfigSaveName(const CString& chosen, const char* extension) {
  const std::string path = static_cast<LPCTSTR>(chosen);
  const size_t slash = path.find_last_of("\\/:");
  const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
  std::string out = path;
  const size_t dot = path.find('.', nameAt);
  if (dot != std::string::npos && dot > nameAt) out.resize(dot);
  out += extension;
  return CString(out.c_str());
}

// All or nothing: one refused record leaves the caller's list empty. A record size of zero is
// refused up front, as the loop would never advance.
bool SplitConfigRecords(std::string_view contents, size_t recordSize,
                        const std::function<bool(const uint8_t* record)>& check,
                        std::vector<std::vector<uint8_t>>& records) {
  records.clear();
  if (!recordSize) return false;
  std::vector<std::vector<uint8_t>> out;
  // A tail shorter than a record is dropped: 65 bytes at size 30 give two records. Empty contents
  // succeed with none.
  for (size_t at = 0; at + recordSize <= contents.size(); at += recordSize) {
    const auto* r = reinterpret_cast<const uint8_t*>(contents.data() + at);
    if (check && !check(r)) return false;
    out.emplace_back(r, r + recordSize);
  }
  records = std::move(out);
  return true;
}

// The path is made absolute before it is mapped to the host; an empty mapping counts as a failure.
bool ReadConfigBytes(const CString& path, std::string& contents) {
  contents.clear();
  const std::string host = w32::WindowsToHost(w32::FullWindowsPath(static_cast<LPCTSTR>(path)));
  return !host.empty() && w32::ReadWholeFile(host, contents);
}

// Tells a file that could not be read from one whose records were refused; the list is empty in
// both cases.
ConfigRead ReadConfigFile(const CString& path, size_t recordSize,
                          const std::function<bool(const uint8_t* record)>& check,
                          std::vector<std::vector<uint8_t>>& records) {
  records.clear();
  std::string contents;
  if (!ReadConfigBytes(path, contents)) return ConfigRead::kCannotOpen;
  return SplitConfigRecords(contents, recordSize, check, records) ? ConfigRead::kOk : ConfigRead::kRefused;
}

bool WriteConfigFile(const CString& path, std::string_view contents) {
  const std::string host = w32::WindowsToHost(w32::FullWindowsPath(static_cast<LPCTSTR>(path)));
  // ReplaceWholeFile answers 0 for success, so the comparison turns it into true.
  return !host.empty() && w32::ReplaceWholeFile(host, contents) == 0;
}

}  // namespace tarbus
