// The fixed-name chooser and the program-file search.
#include "path_dialog.h"

#include <cstring>
#include <string>

#include "win32/dos_devices.h"
#include "win32/module.h"

namespace portcfg {

namespace {

constexpr DWORD kBeepHz = 440;
constexpr DWORD kBeepMs = 100;
// The edit buffers hold this many characters and a zero byte; GetWindowText cuts longer text.
constexpr int kEditLimit = 128;

// Converts only the letters a to z, independent of the locale. IsAccepted converts in the same
// way, and the two must agree for its comparison to work.
std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Tries a real open, so missing access rights count as well. A folder is not readable in this
// sense, because CreateFile opens folders only with a flag not given here.
bool Readable(const char* path) {
  HANDLE file = ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(file);
  return true;
}

bool IsFolder(const CString& path) {
  const DWORD a = ::GetFileAttributesA(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// "C:\a\b" becomes "C:\a". A path without a backslash gives an empty string here, whereas
// LastComponent returns it whole.
CString CutLast(const CString& path) {
  const int slash = path.ReverseFind('\\');
  return slash < 0 ? CString() : path.Left(slash);
}

CString LastComponent(const CString& path) {
  const int slash = path.ReverseFind('\\');
  return slash < 0 ? path : path.Mid(slash + 1);
}

// The library's own folder.
CString LibraryFolder() {
  char path[MAX_PATH] = "";
  ::GetModuleFileNameA(w32::ThisModule(), path, sizeof path);
  return CutLast(path);
}

CString g_rememberedFolder;  // FindProgramFile's folder, for the library's lifetime

}  // namespace

CPathDialog::CPathDialog() : CFileDialog(TRUE, nullptr, "DUMMYFILEBUFFER", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT) {}

void CPathDialog::SetFileName(const char* names) {
  if (!names) names = "";
  if (names[0] == '"') {
    m_szFileName[0] = 0;
    // A quoted list is not preset in the name field; the first selection change writes it there
    // instead.
    m_firstChangePending = true;
  } else {
    // strncpy adds no zero byte when the name fills the space, hence the line after it.
    std::strncpy(m_szFileName, names, sizeof m_szFileName - 1);
    m_szFileName[sizeof m_szFileName - 1] = 0;
  }
  m_accepted = Upper(names).c_str();
}

void CPathDialog::SetInitialFolder(const char* folder) { m_folder = folder ? folder : ""; }

void CPathDialog::SetTitle(const char* title) { m_title = title ? title : ""; }

bool CPathDialog::AddFilter(const char* description, const char* pattern, int reset) {
  if (reset == 1) {
    m_filterLength = 0;
    std::memset(m_filter, 0, sizeof m_filter);
  }
  // "All files (*.*)" with "*.*" needs 16 + 4 bytes and the final zero, 21 in all. The length
  // grows by only 20, so that the next pair overwrites the final zero.
  const size_t d = std::strlen(description), p = std::strlen(pattern);
  // The pair with its two zero bytes, then the zero byte that ends the list.
  if (m_filterLength + d + 1 + p + 1 + 1 > sizeof m_filter) return false;
  std::memcpy(m_filter + m_filterLength, description, d + 1);
  m_filterLength += d + 1;
  std::memcpy(m_filter + m_filterLength, pattern, p + 1);
  m_filterLength += p + 1;
  m_filter[m_filterLength] = 0;
  // The dialog reads the filter from this object's own buffer, so the object must stay where it is
  // until the dialog has ended.
  m_ofn.lpstrFilter = m_filter;
  return true;
}

void CPathDialog::GetFolder(CString& out) const { out = CutLast(m_ofn.lpstrFile); }

// Names are looked up as substrings of m_accepted, so a part of an expected name passes too. A
// caller that needs the exact name compares it afterwards, as FindProgramFile does.
bool CPathDialog::IsAccepted(char* text) const {
  for (char* c = text; *c; ++c)
    if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
  const std::string accepted = static_cast<const char*>(m_accepted);
  if (text[0] == '"') {
    std::string all = text;
    size_t from = 0;
    // A quoted text is checked piece by piece between blanks, quotes included, so order does not
    // matter: with "A.BIN" "B.BIN" accepted, "b.bin" "a.bin" passes and "C.BIN" fails. The empty
    // piece after a trailing blank is found anywhere and passes.
    for (;;) {
      const size_t blank = all.find(' ', from);
      const std::string part = all.substr(from, blank == std::string::npos ? std::string::npos : blank - from);
      if (accepted.find(part) == std::string::npos) return false;
      if (blank == std::string::npos) return true;
      from = blank + 1;
    }
  }
  return !text[0] || accepted.find(text) != std::string::npos;
}

// The pointers set here lead into m_folder and m_title, which must not change while the dialog
// runs.
INT_PTR CPathDialog::DoModal() {
  m_ofn.lpstrInitialDir = m_folder.IsEmpty() ? nullptr : static_cast<LPCSTR>(m_folder);
  m_ofn.lpstrTitle = m_title.IsEmpty() ? nullptr : static_cast<LPCSTR>(m_title);
  m_ofn.Flags |= OFN_EXPLORER | OFN_ENABLEHOOK;
  m_ofn.lpfnHook = &CPathDialog::Hook;
  // The hook is a static function; this field is how it learns which object it serves.
  m_ofn.lCustData = reinterpret_cast<LPARAM>(this);
  m_nameEdit = nullptr;
  return CFileDialog::DoModal();
}

UINT_PTR CALLBACK CPathDialog::Hook(HWND hook, UINT message, WPARAM, LPARAM lParam) {
  // Only this message carries the OPENFILENAME structure. The object's address is kept in the hook
  // window for the messages that follow.
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<CPathDialog*>(reinterpret_cast<OPENFILENAMEA*>(lParam)->lCustData);
    ::SetWindowLongPtrA(hook, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
    // In an Explorer-style dialog the hook window is a child, and the standard controls belong to
    // its parent.
    self->OnInit(::GetParent(hook));
    return TRUE;
  }
  auto* self = reinterpret_cast<CPathDialog*>(::GetWindowLongPtrA(hook, DWLP_USER));
  // Messages before the initialization find no object. With no accepted names the names are not
  // checked at all.
  if (message != WM_NOTIFY || !self || self->m_accepted.IsEmpty()) return FALSE;
  const auto* note = reinterpret_cast<const OFNOTIFYA*>(lParam);
  if (note->hdr.code == CDN_SELCHANGE) {
    self->OnSelectionChange(::GetParent(hook));
    return FALSE;  // the dialog's own handling follows
  }
  // Both are needed to keep the dialog open: a nonzero message result and a TRUE return.
  if (note->hdr.code == CDN_FILEOK && self->OnFileOk(::GetParent(hook))) {
    ::SetWindowLongPtrA(hook, DWLP_MSGRESULT, 1);
    return TRUE;
  }
  return FALSE;
}

void CPathDialog::OnInit(HWND dialog) {
  m_nameEdit = ::GetDlgItem(dialog, edt1);
  if (m_nameEdit) ::EnableWindow(m_nameEdit, FALSE);  // the user chooses in the list
  if (m_accepted.IsEmpty()) {
    // Only the folder navigation remains.
    for (int id : {edt1, cmb1, stc3, stc2}) ::SendMessageA(dialog, CDM_HIDECONTROL, WPARAM(id), 0);
  }
}

void CPathDialog::OnSelectionChange(HWND) {
  if (!m_nameEdit) return;
  // The first change puts in the whole list of expected names and skips the check; later changes
  // are judged.
  if (m_firstChangePending) {
    m_firstChangePending = false;
    ::SetWindowTextA(m_nameEdit, m_accepted);
    return;
  }
  char text[kEditLimit + 1] = "";
  ::GetWindowTextA(m_nameEdit, text, sizeof text);
  if (!IsAccepted(text)) {
    ::Beep(kBeepHz, kBeepMs);
    ::SetWindowTextA(m_nameEdit, "");
  }
}

// Last check before the dialog closes. A refused name is replaced by the accepted ones, so that
// the next confirmation can succeed.
bool CPathDialog::OnFileOk(HWND dialog) {
  if (!m_nameEdit) return false;
  char text[kEditLimit + 1] = "";
  ::GetWindowTextA(m_nameEdit, text, sizeof text);
  if (IsAccepted(text)) return false;
  ::Beep(kBeepHz, kBeepMs);
  ::SetWindowTextA(m_nameEdit, m_accepted);
  // The name field is disabled and cannot take the focus, so the file type list gets it.
  if (HWND types = ::GetDlgItem(dialog, cmb1)) ::SetFocus(types);
  return true;
}

CString InstallationFolder() {
  const CString folder = LibraryFolder();
  // "C:\Q\bin" gives "C:\Q"; a library in any other folder gives that folder itself.
  return LastComponent(folder).CompareNoCase("bin") == 0 ? CutLast(folder) : folder;
}

CString ProgramSearchStart(const CString& libraryFolder) {
  if (LastComponent(libraryFolder).CompareNoCase("bin") == 0 && IsFolder(CutLast(libraryFolder) + "\\drivers"))
    return CutLast(libraryFolder) + "\\drivers";
  return libraryFolder;
}

// Tries the remembered folder first and asks the user only if that fails. False means that the
// user cancelled; path then still holds the first place tried.
bool FindProgramFile(const char* name, CString& path) {
  // Never the current folder, which whatever dialog ran last has set.
  if (g_rememberedFolder.IsEmpty()) g_rememberedFolder = ProgramSearchStart(LibraryFolder());
  path = g_rememberedFolder + "\\" + name;
  if (Readable(path)) return true;
  // A program "X.EXE" is the program X here, the name CreateProcess runs.
  CString program = name;
  // "LOADER.EXE" is also looked for as "LOADER". The length test keeps a bare ".EXE" from becoming
  // an empty name.
  if (program.GetLength() > 4 && program.Right(4).CompareNoCase(".EXE") == 0) {
    CString bare = g_rememberedFolder + "\\" + program.Left(program.GetLength() - 4);
    if (Readable(bare)) {
      path = bare;
      return true;
    }
  }
  for (;;) {
    CPathDialog chooser;
    chooser.SetTitle("Search files");
    chooser.SetInitialFolder(g_rememberedFolder);
    chooser.SetFileName(name);
    chooser.AddFilter("Specified file only", name, 1);
    chooser.AddFilter("All files (*.*)", "*.*", 0);
    if (chooser.DoModal() != IDOK) return false;
    // The chooser lets parts of the name pass, so the exact name is required here; any other
    // choice opens the dialog again.
    if (chooser.GetFileName().CompareNoCase(name) != 0) continue;
    path = chooser.GetPathName();
    // The next search, for whatever program, starts in the folder the user found.
    chooser.GetFolder(g_rememberedFolder);
    return true;
  }
}

bool IsOnLocalHardDisk(const char* path) {
  // Only paths with a drive letter qualify; a network path such as "\\server\share" fails here.
  if (!path || !path[0] || path[1] != ':') return false;
  const char drive[3] = {path[0], ':', 0};
  char target[MAX_PATH] = "";
  if (!::QueryDosDeviceA(drive, target, sizeof target)) return false;
  // A drive letter on a hard disk leads to a device such as "\Device\HarddiskVolume1", while a
  // mapped network drive leads elsewhere.
  return Upper(target).find("HARDDISK") != std::string::npos;
}

bool CopyToSystemFolder(const char* name, CString& path) {
  char system[MAX_PATH] = "";
  ::GetSystemDirectoryA(system, sizeof system);  // the Windows folder's SYSTEM32
  const CString target = CString(system) + "\\" + name;
  ::CopyFileA(path, target, FALSE);
  // Success is judged by the target being readable and not by the copy call, so a file already
  // there counts even if it could not be replaced.
  if (!Readable(target)) return false;
  path = target;
  return true;
}

}  // namespace portcfg
