/*
 * Walks folder trees and turns each entry whose lower-cased name was registered into a text line.
 * AddName has to run before SearchFolder, because the walk looks entries up in accepted_ as it
 * stands at that moment. results_ grows over calls, so one object can cover several drives in
 * turn. Every folder entered reports itself through the shared status and looks at the shared
 * cancel flag.
 */
#include "file_version_search.h"

#include <windows.h>

#include <vector>

#include "helpdesk_state.h"
#include "win32/path.h"

namespace {

std::string Lower(const char* s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

// Strictly longer than the tail: a file called just ".dll" does not match, so AddName never
// registers an empty stem.
bool EndsWith(const std::string& s, const char* tail) {
  size_t n = std::char_traits<char>::length(tail);
  return s.size() > n && s.compare(s.size() - n, n, tail) == 0;
}

}  // namespace

void CFileVersionSearch::AddName(const CString& name) {
  names_.push_back(name);
  std::string lower = Lower(name);
  // Counts rather than a set: a name added twice gives two result lines per file found.
  ++accepted_[lower];
  if (EndsWith(lower, ".dll")) ++accepted_[lower.substr(0, lower.size() - 4) + ".so"];
  if (EndsWith(lower, ".exe")) ++accepted_[lower.substr(0, lower.size() - 4)];
}

CString CFileVersionSearch::ResultLine(const CString& fullPath, const FILETIME& creation) {
  CString date;
  FILETIME local;
  SYSTEMTIME st;
  // A zero time means the date could not be read; the field then stays empty, but its separating
  // blanks remain in the line.
  if ((creation.dwLowDateTime || creation.dwHighDateTime) && FileTimeToLocalFileTime(&creation, &local) &&
      FileTimeToSystemTime(&local, &st))
    date.Format("[Date: %.4d-%.2d-%.2d]", int(st.wYear), int(st.wMonth), int(st.wDay));
  CString version, maker;
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeA(fullPath, &handle);
  if (size > 0) {
    // Rounds up to whole DWORDs, which also aligns the block: 5 bytes take (5 + 3) / 4 = 2
    // elements.
    std::vector<DWORD> data((size + 3) / 4);
    void* block = nullptr;
    UINT length = 0;
    if (GetFileVersionInfoA(fullPath, handle, size, data.data()) && VerQueryValueA(data.data(), "\\", &block, &length) &&
        length >= sizeof(VS_FIXEDFILEINFO)) {
      const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(block);
      version.Format("[Version: %.08lx %.08lx]", fixed->dwFileVersionMS, fixed->dwFileVersionLS);
      // A low byte of 0x41 ('A') or more is shown as a letter: MS 0x00050042 with LS 7 gives
      // "[QUORVA Version: 5.B.007]".
      BYTE letter = LOBYTE(fixed->dwFileVersionMS);
      if (letter >= 0x41)
        maker.Format("[QUORVA Version: %lu.%s.%.3lu]", DWORD(HIWORD(fixed->dwFileVersionMS)),
                     CString(char(letter)), fixed->dwFileVersionLS);
    }
  }
  return fullPath + " " + date + " " + version + " " + maker;
}

BOOL CFileVersionSearch::SearchFolder(const CString& folder) {
  const CString pattern = folder + "\\*.*";
  helpdesk::SetStatus("Gathering file information ... [" + pattern + "]");
  // FALSE passes up through all levels of the recursion; lines already found stay in results_.
  if (helpdesk::CancelRequested) return FALSE;
  // Names and kinds come from the folder's read; only a file sought is looked at, for the
  // date its line prints.
  std::vector<w32::FolderEntry> entries;
  // A folder that cannot be read counts as empty, so the search goes on beside it.
  if (!w32::ListFolder(static_cast<LPCTSTR>(folder + "\\"), &entries)) return TRUE;
  for (const w32::FolderEntry& e : entries) {
    if (e.folder && !e.link) {
      // A link could lead back up (Z:\proc\self\root); a pseudo file system never ends.
      const CString full = folder + "\\" + e.name.c_str();
      UINT kind = GetDriveTypeA(full + "\\");
      bool enter = kind != DRIVE_UNKNOWN && (kind != DRIVE_REMOTE || network_);
      if (enter && !SearchFolder(full)) return FALSE;
    }
    auto match = accepted_.find(Lower(e.name.c_str()));
    if (match == accepted_.end()) continue;
    const CString full = folder + "\\" + e.name.c_str();
    FILETIME creation{};
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (GetFileAttributesExA(full, GetFileExInfoStandard, &data)) creation = data.ftCreationTime;
    for (int i = 0; i < match->second; ++i) results_.push_back(ResultLine(full, creation));
  }
  return TRUE;
}
