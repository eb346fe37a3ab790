/*
 * Walks the files that match a pattern, reading one entry ahead of the one the getters describe.
 * FindFile opens the search and puts the first match in m_next; FindNextFile moves that entry to
 * m_found and fetches another. The getters therefore have nothing to give until FindNextFile has
 * run once after FindFile.
 */
#include <cstring>

#include "mfc/file.h"

IMPLEMENT_DYNAMIC(CFileFind, CObject)

CFileFind::CFileFind() : m_hContext(nullptr), m_hasFound(false), m_hasNext(false), m_found{}, m_next{} {}

CFileFind::~CFileFind() { Close(); }

void CFileFind::Close() {
  if (m_hContext && m_hContext != INVALID_HANDLE_VALUE) FindClose(m_hContext);
  m_hContext = nullptr;
  m_hasFound = m_hasNext = false;
  m_strRoot.Empty();
}

BOOL CFileFind::FindFile(LPCTSTR pstrName, DWORD) {
  Close();
  if (!pstrName) pstrName = "*.*";
  // The root is the folder the pattern names, as a full path.
  char full[MAX_PATH];
  DWORD n = GetFullPathNameA(pstrName, MAX_PATH, full, nullptr);
  if (n == 0 || n >= MAX_PATH) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  m_hContext = FindFirstFileA(pstrName, &m_next);
  if (m_hContext == INVALID_HANDLE_VALUE) {
    // Close and the calls under it may change the thread's last error, so it is kept and set again
    // for the caller.
    DWORD err = GetLastError();
    Close();
    SetLastError(err);
    return FALSE;
  }
  m_hasNext = true;
  std::string root = full;
  // "C:\dir\*.txt" has its last separator at 6 and gives "C:\dir"; "C:\*.txt" has it at 2 and
  // gives "C:\".
  size_t sep = root.rfind('\\');
  root.resize(sep == 2 ? 3 : sep);  // "C:\" keeps its separator
  m_strRoot = root.c_str();
  return TRUE;
}

// The result tells whether another entry follows, not whether this one is valid. With two matches
// the calls return TRUE, then FALSE, and the second file is still there to be read after the
// FALSE.
BOOL CFileFind::FindNextFile() {
  if (!m_hContext || !m_hasNext) return FALSE;
  m_found = m_next;
  m_hasFound = true;
  m_hasNext = ::FindNextFileA(m_hContext, &m_next) != FALSE;
  return m_hasNext;
}

CString CFileFind::GetFileName() const { return m_hasFound ? CString(m_found.cFileName) : CString(); }

CString CFileFind::GetRoot() const { return m_strRoot; }

CString CFileFind::GetFilePath() const {
  if (!m_hasFound) return CString();
  CString path = m_strRoot;
  // A drive root already ends in a separator, and a second one must not follow it.
  if (path.IsEmpty() || path[path.GetLength() - 1] != '\\') path += '\\';
  path += m_found.cFileName;
  return path;
}

CString CFileFind::GetFileTitle() const {
  CString name = GetFileName();
  int dot = name.ReverseFind('.');
  // A dot in first place starts the name, not an extension: ".profile" stays whole.
  return dot > 0 ? name.Left(dot) : name;
}

DWORD CFileFind::GetLength() const { return m_hasFound ? m_found.nFileSizeLow : 0; }

BOOL CFileFind::GetLastWriteTime(FILETIME* pTimeStamp) const {
  if (!m_hasFound || !pTimeStamp) return FALSE;
  *pTimeStamp = m_found.ftLastWriteTime;
  return TRUE;
}

BOOL CFileFind::GetLastWriteTime(CTime& refTime) const {
  if (!m_hasFound) return FALSE;
  refTime = CTime(m_found.ftLastWriteTime);
  return TRUE;
}

BOOL CFileFind::GetCreationTime(CTime& refTime) const {
  if (!m_hasFound) return FALSE;
  refTime = CTime(m_found.ftCreationTime);
  return TRUE;
}

BOOL CFileFind::GetLastAccessTime(CTime& refTime) const {
  if (!m_hasFound) return FALSE;
  refTime = CTime(m_found.ftLastAccessTime);
  return TRUE;
}

BOOL CFileFind::MatchesMask(DWORD dwMask) const { return m_hasFound && (m_found.dwFileAttributes & dwMask) != 0; }

BOOL CFileFind::IsDots() const {
  return IsDirectory() && (std::strcmp(m_found.cFileName, ".") == 0 || std::strcmp(m_found.cFileName, "..") == 0);
}
