/*
 * Implements file objects over Win32 handles, and a buffered stream variant on top of them, with
 * failures expressed as CFileException. CFile::Open resolves the name, turns the open flags into
 * CreateFileA arguments and stores the handle that the other operations use. CStdioFile opens
 * through CFile and then puts a C stream on a duplicate of the descriptor, so it has two things to
 * close. Open reports failure by its result and an optional exception object, while the
 * constructors that take a name throw.
 */
#include "mfc/file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "win32/file.h"

IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CFile, CObject)
IMPLEMENT_DYNAMIC(CStdioFile, CFile)

// ---- CFileException ------------------------------------------------------------------

CFileException::CFileException(int cause, LONG lOsError, LPCTSTR lpszArchiveName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszArchiveName) {}

CFileException::~CFileException() = default;

BOOL CFileException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
  // Indexed by the cause code, so the order must follow the enumeration from none to endOfFile.
  static const char* const kTexts[] = {
      "No error occurred.",
      "An unexpected error occurred while accessing %1.",
      "%1 was not found.",
      "%1 contains an invalid path.",
      "%1 could not be opened because there are too many open files.",
      "Access to %1 was denied.",
      "An invalid file handle was associated with %1.",
      "%1 could not be removed because it is the current directory.",
      "%1 could not be created because the directory is full.",
      "Seek failed on %1",
      "A hardware I/O error was reported while accessing %1.",
      "A sharing violation occurred while accessing %1.",
      "A locking violation occurred while accessing %1.",
      "Disk full while accessing %1.",
      "An attempt was made to access %1 past its end.",
  };
  // Set before the buffer is checked, so a caller can ask for the help context alone.
  if (pnHelpContext) *pnHelpContext = static_cast<UINT>(m_cause) + 0x11000;
  if (!lpszError || nMaxError == 0) return FALSE;
  // A cause outside the table gets the generic text, while the help context above still carries
  // the raw value.
  int cause = m_cause >= 0 && m_cause <= endOfFile ? m_cause : generic;
  CString name = m_strFileName.IsEmpty() ? CString("an unnamed file") : m_strFileName;
  std::string text = kTexts[cause];
  if (size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, static_cast<LPCTSTR>(name));
  // strncpy leaves no terminator when it cuts the text, so the last byte is set by hand. A buffer
  // of one byte receives an empty string, and the result is still TRUE.
  std::strncpy(lpszError, text.c_str(), nMaxError - 1);
  lpszError[nMaxError - 1] = '\0';
  return TRUE;
}

// Folds many system codes into a few causes, so the step cannot be reversed; the exception keeps
// the original code in m_lOsError for anyone who needs the detail.
int PASCAL CFileException::OsErrorToException(LONG lOsError) {
  switch (static_cast<DWORD>(lOsError)) {
    case NO_ERROR: return none;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_HANDLE:
    case ERROR_NO_MORE_FILES: return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_NOT_SAME_DEVICE:
    case ERROR_BAD_NETPATH:
    case ERROR_BUFFER_OVERFLOW:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_LEVEL:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY: return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_ACCESS:
    case ERROR_WRITE_PROTECT:
    case ERROR_WRITE_FAULT:
    // A file that already exists counts as denied access, since there is no separate cause for it
    // here.
    case ERROR_FILE_EXISTS:
    case ERROR_CANNOT_MAKE:
    case ERROR_BUSY:
    case ERROR_ALREADY_EXISTS: return accessDenied;
    case ERROR_BAD_FORMAT:
    case ERROR_BAD_EXE_FORMAT: return invalidFile;
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_DIR_NOT_EMPTY: return removeCurrentDir;
    case ERROR_NOT_READY:
    case ERROR_CRC:
    case ERROR_GEN_FAILURE:
    case ERROR_OPERATION_ABORTED:
    case ERROR_IO_INCOMPLETE:
    case ERROR_IO_PENDING: return hardIO;
    case ERROR_BAD_LENGTH:
    case ERROR_SEEK:
    case ERROR_READ_FAULT:
    case ERROR_NEGATIVE_SEEK: return badSeek;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case ERROR_LOCK_VIOLATION: return lockViolation;
    case ERROR_HANDLE_EOF: return endOfFile;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL: return diskFull;
    default: return generic;
  }
}

int PASCAL CFileException::ErrnoToException(int nErrno) {
  switch (nErrno) {
    case 0: return none;
    case EPERM:
    case EACCES: return accessDenied;
    case ENOENT:
    case ENFILE: return fileNotFound;
    case EMFILE: return tooManyOpenFiles;
    case EBADF: return invalidFile;
    case EINVAL:
    case EIO: return hardIO;
    case ENOSPC: return diskFull;
    case ENOTDIR:
    case EXDEV: return badPath;
    case ENOTEMPTY: return removeCurrentDir;
    default: return generic;
  }
}

void PASCAL CFileException::ThrowOsError(LONG lOsError, LPCTSTR lpszFileName) {
  // Returns normally for code 0, so callers may pass a result without testing it first, but must
  // not assume that this call ends their function.
  if (lOsError != 0) AfxThrowFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

void PASCAL CFileException::ThrowErrno(int nErrno, LPCTSTR lpszFileName) {
  // m_lOsError then holds an errno value and not a Win32 code.
  if (nErrno != 0) AfxThrowFileException(ErrnoToException(nErrno), nErrno, lpszFileName);
}

void AFXAPI AfxThrowFileException(int cause, LONG lOsError, LPCTSTR lpszFileName) {
  // Thrown as a pointer to a heap object, so whoever catches it must release it with Delete.
  throw new CFileException(cause, lOsError, lpszFileName);
}

// ---- CFile ---------------------------------------------------------------------------

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

CFile::CFile() : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {}

// The handle stays the caller's: the destructor does not close it, although an explicit Close
// does.
CFile::CFile(HANDLE hFile) : m_hFile(hFile), m_bCloseOnDelete(FALSE) {}

// Delegating to the default constructor sets the handle and the flag before Open runs. The error
// object is local, so its fields are copied into the exception that is thrown.
CFile::CFile(LPCTSTR lpszFileName, UINT nOpenFlags) : CFile() {
  CFileException e;
  if (!Open(lpszFileName, nOpenFlags, &e)) AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

CFile::~CFile() {
  // Abort and not Close, because Close can throw and a destructor must not.
  if (m_hFile != hFileNull && m_bCloseOnDelete) Abort();
}

BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
  // The text and binary bits matter only to CStdioFile, which picks its stream mode from them.
  nOpenFlags &= ~static_cast<UINT>(typeText | typeBinary);
  m_bCloseOnDelete = FALSE;
  m_hFile = hFileNull;
  m_strFileName.Empty();

  // A full path longer than MAX_PATH is not written into a buffer too small for it, but
  // its length is returned: the name is then taken in a buffer of that length.
  std::string full(MAX_PATH, '\0');
  DWORD length = lpszFileName ? GetFullPathNameA(lpszFileName, MAX_PATH, full.data(), nullptr) : 0;
  // When the name fits, the returned length leaves out the terminator; when it does not, it
  // includes it. A path of 300 characters first returns 301, and the second call, with 301 bytes,
  // returns 300.
  if (length >= MAX_PATH) {
    full.assign(length, '\0');
    length = GetFullPathNameA(lpszFileName, length, full.data(), nullptr);
    // Still too long, for example because the current directory changed between the calls; this is
    // then reported as a bad path.
    if (length >= full.size()) length = 0;
  }
  if (length == 0) {
    if (pError) {
      pError->m_cause = CFileException::badPath;
      pError->m_lOsError = static_cast<LONG>(ERROR_INVALID_NAME);
      pError->m_strFileName = lpszFileName;
    }
    return FALSE;
  }
  DWORD access;
  // The low two bits hold the access mode as a number, not as separate flags; the one value
  // without a name is treated as reading.
  switch (nOpenFlags & 3) {
    case modeRead: access = GENERIC_READ; break;
    case modeWrite: access = GENERIC_WRITE; break;
    case modeReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    default: access = GENERIC_READ; break;
  }
  DWORD share;
  // The flags name what others are denied, while Windows wants what they are allowed, so denying
  // writes becomes sharing for reading.
  switch (nOpenFlags & 0x70) {
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    case shareDenyNone: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default: share = 0; break;  // shareCompat and shareExclusive
  }
  // modeCreate alone empties an existing file, and with modeNoTruncate it keeps the contents.
  // Without modeCreate the file must already exist.
  DWORD disposition = (nOpenFlags & modeCreate) ? ((nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS)
                                                 : OPEN_EXISTING;
  HANDLE h = CreateFileA(lpszFileName, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    if (pError) {
      // Taken first, before another call can replace the thread's last error.
      pError->m_lOsError = static_cast<LONG>(GetLastError());
      pError->m_cause = CFileException::OsErrorToException(pError->m_lOsError);
      pError->m_strFileName = lpszFileName;
    }
    return FALSE;
  }
  m_hFile = h;
  m_bCloseOnDelete = TRUE;
  // Going through c_str() stops at the terminator and drops the zero padding left in the buffer.
  m_strFileName = full.c_str();
  return TRUE;
}

UINT CFile::Read(void* lpBuf, UINT nCount) {
  if (nCount == 0) return 0;
  DWORD read = 0;
  if (!ReadFile(m_hFile, lpBuf, nCount, &read, nullptr)) CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
  // At the end of the file this is less than nCount, or 0; neither is an error.
  return read;
}

void CFile::Write(const void* lpBuf, UINT nCount) {
  if (nCount == 0) return;
  DWORD written = 0;
  if (!WriteFile(m_hFile, lpBuf, nCount, &written, nullptr))
    CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
  // The system reported success but took fewer bytes, which is treated as a full disk. There is no
  // system code to pass on, hence the -1.
  if (written < nCount) AfxThrowFileException(CFileException::diskFull, -1, m_strFileName);
}

LONG CFile::Seek(LONG lOff, UINT nFrom) {
  // nFrom goes to Windows unchanged, so begin, current and end must have the values of FILE_BEGIN,
  // FILE_CURRENT and FILE_END.
  DWORD pos = SetFilePointer(m_hFile, lOff, nullptr, nFrom);
  // The failure value is also a possible position, 0xFFFFFFFF, so only the last error tells the
  // two apart.
  if (pos == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
    CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
  return static_cast<LONG>(pos);
}

DWORD CFile::GetLength() const {
  DWORD size = GetFileSize(m_hFile, nullptr);
  // As with positions, the failure value can be a real size, so the last error decides.
  if (size == INVALID_FILE_SIZE && GetLastError() != NO_ERROR)
    CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
  return size;
}

void CFile::SetLength(DWORD dwNewLen) {
  // SetEndOfFile cuts or extends at the current position, so the seek must come first. The
  // position is left at the new end.
  Seek(static_cast<LONG>(dwNewLen), begin);
  if (!SetEndOfFile(m_hFile)) CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
}

DWORD CFile::GetPosition() const {
  // Moving by 0 from the current place only reads the position.
  DWORD pos = SetFilePointer(m_hFile, 0, nullptr, FILE_CURRENT);
  if (pos == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR)
    CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
  return pos;
}

void CFile::Flush() {
  if (m_hFile == hFileNull) return;
  // Flushing needs write access, so a refusal on a handle opened for reading is not treated as a
  // failure.
  if (!FlushFileBuffers(m_hFile) && GetLastError() != ERROR_ACCESS_DENIED)  // read-only handles
    CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
}

void CFile::Close() {
  BOOL ok = TRUE;
  if (m_hFile != hFileNull) ok = CloseHandle(m_hFile);
  // The object is reset before anything is thrown, so after a failed close the destructor does not
  // close the same handle again. The name is copied first for use in the exception.
  m_hFile = hFileNull;
  m_bCloseOnDelete = FALSE;
  CString name = m_strFileName;
  m_strFileName.Empty();
  if (!ok) CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), name);
}

// Closes without reporting a failure, which makes it usable from destructors and while handling
// another error.
void CFile::Abort() {
  if (m_hFile != hFileNull) CloseHandle(m_hFile);
  m_hFile = hFileNull;
  m_bCloseOnDelete = FALSE;
  m_strFileName.Empty();
}

CString CFile::GetFilePath() const { return m_strFileName; }

CString CFile::GetFileName() const {
  int sep = m_strFileName.ReverseFind('\\');
  int slash = m_strFileName.ReverseFind('/');
  // The later of the two separators counts: "C:\dir/a.txt" gives "a.txt". Without either, the
  // colon of "C:a.txt" is used, and with none of them sep is -1 and the whole name is returned.
  if (slash > sep) sep = slash;
  if (sep < 0) sep = m_strFileName.ReverseFind(':');
  return m_strFileName.Mid(sep + 1);
}

CString CFile::GetFileTitle() const {
  CString name = GetFileName();
  int dot = name.ReverseFind('.');
  // A dot in first place is part of the name, so ".profile" stays whole; "a.tar.gz" loses only its
  // last part and gives "a.tar".
  return dot > 0 ? name.Left(dot) : name;
}

// Changes only the stored name; an open handle stays on the file it was opened for.
void CFile::SetFilePath(LPCTSTR lpszNewName) { m_strFileName = lpszNewName; }

namespace {
void FillStatus(const WIN32_FILE_ATTRIBUTE_DATA& d, CFileStatus& s) {
  // A file with no special attributes carries FILE_ATTRIBUTE_NORMAL, which is removed so that such
  // a file reads as 0.
  s.m_attribute = static_cast<BYTE>(d.dwFileAttributes & ~FILE_ATTRIBUTE_NORMAL);
  s.m_size = static_cast<LONG>(d.nFileSizeLow);
  auto time = [](const FILETIME& ft) {
    // An all-zero FILETIME means the time is not available, so it becomes an empty CTime and is
    // not converted as a date.
    return ft.dwLowDateTime == 0 && ft.dwHighDateTime == 0 ? CTime() : CTime(ft);
  };
  s.m_ctime = time(d.ftCreationTime);
  s.m_atime = time(d.ftLastAccessTime);
  s.m_mtime = time(d.ftLastWriteTime);
  // Missing creation and access times borrow the modification time, so this has to follow all
  // three conversions.
  if (s.m_ctime.GetTime() == 0) s.m_ctime = s.m_mtime;
  if (s.m_atime.GetTime() == 0) s.m_atime = s.m_mtime;
}
}  // namespace

BOOL CFile::GetStatus(CFileStatus& rStatus) const {
  std::memset(rStatus.m_szFullName, 0, sizeof rStatus.m_szFullName);
  // The array was zeroed and at most MAX_PATH - 1 characters are copied, so the name stays
  // terminated. It is filled in even when the file turns out to be closed.
  std::strncpy(rStatus.m_szFullName, m_strFileName, MAX_PATH - 1);
  if (m_hFile == hFileNull) return FALSE;
  WIN32_FILE_ATTRIBUTE_DATA d{};
  if (!GetFileTime(m_hFile, &d.ftCreationTime, &d.ftLastAccessTime, &d.ftLastWriteTime)) return FALSE;
  d.nFileSizeLow = GetFileSize(m_hFile, &d.nFileSizeHigh);
  // The attributes are looked up by name, not through the handle. A file without a name, or one
  // whose lookup fails, reports 0 and the call still succeeds.
  DWORD attr = m_strFileName.IsEmpty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(m_strFileName);
  d.dwFileAttributes = attr == INVALID_FILE_ATTRIBUTES ? 0 : attr;
  FillStatus(d, rStatus);
  return TRUE;
}

BOOL PASCAL CFile::GetStatus(LPCTSTR lpszFileName, CFileStatus& rStatus) {
  if (!lpszFileName || GetFullPathNameA(lpszFileName, MAX_PATH, rStatus.m_szFullName, nullptr) == 0) {
    rStatus.m_szFullName[0] = '\0';
    return FALSE;
  }
  WIN32_FILE_ATTRIBUTE_DATA d;
  // The full name is already stored at this point, so for a file that does not exist it is set
  // while the other fields keep their old contents.
  if (!GetFileAttributesExA(lpszFileName, GetFileExInfoStandard, &d)) return FALSE;
  FillStatus(d, rStatus);
  return TRUE;
}

void PASCAL CFile::Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName) {
  if (!MoveFileA(lpszOldName, lpszNewName)) CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), lpszOldName);
}

void PASCAL CFile::Remove(LPCTSTR lpszFileName) {
  if (!DeleteFileA(lpszFileName)) CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), lpszFileName);
}

// ---- CStdioFile ----------------------------------------------------------------------

CStdioFile::CStdioFile() : m_pStream(nullptr) {}

// Wraps a stream without taking it over: the base has no handle and the close flag is FALSE, so
// the destructor leaves the stream open.
CStdioFile::CStdioFile(FILE* pOpenStream) : m_pStream(pOpenStream) {}

CStdioFile::CStdioFile(LPCTSTR lpszFileName, UINT nOpenFlags) : CStdioFile() {
  CFileException e;
  if (!Open(lpszFileName, nOpenFlags, &e)) AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

CStdioFile::~CStdioFile() {
  // Abort also resets the handle and the flag, so the base destructor that runs next finds nothing
  // left to close.
  if (m_pStream && m_bCloseOnDelete) Abort();
}

BOOL CStdioFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
  // Cleared first, so that a failed open leaves no stream behind.
  m_pStream = nullptr;
  if (!CFile::Open(lpszFileName, nOpenFlags & ~static_cast<UINT>(typeText | typeBinary), pError)) return FALSE;
  // The runtime's mode for these flags: a write-only open without modeCreate appends.
  char mode[4] = {};
  // The mode has at most three characters, which leaves the last byte of the array as terminator.
  // modeCreate with modeWrite gives "wt", modeReadWrite alone gives "r+t", and both modeCreate and
  // modeReadWrite give "w+t".
  int n = 0;
  if (nOpenFlags & modeCreate)
    mode[n++] = (nOpenFlags & modeNoTruncate) ? 'a' : 'w';
  else if (nOpenFlags & modeWrite)
    mode[n++] = 'a';
  else
    mode[n++] = 'r';
  if ((mode[0] == 'r' && (nOpenFlags & modeReadWrite)) || (mode[0] != 'r' && !(nOpenFlags & modeWrite))) mode[n++] = '+';
  mode[n++] = (nOpenFlags & typeBinary) ? 'b' : 't';
  // The stream gets a descriptor of its own, so fclose closes only the duplicate and m_hFile must
  // be closed as well. Both share one file position, but the stream buffers, which is why seeking
  // and the position are overridden to go through it.
  int fd = dup(w32::FileDescriptor(m_hFile));
  m_pStream = fd < 0 ? nullptr : w32_fdopen(fd, mode);
  if (!m_pStream) {
    // Saved before the clean-up calls below, which may change errno.
    int err = errno;
    // No stream took over the duplicate, so it has to be closed here.
    if (fd >= 0 && !m_pStream) close(fd);
    CFile::Abort();
    if (pError) {
      pError->m_lOsError = err;
      pError->m_cause = CFileException::ErrnoToException(err);
      pError->m_strFileName = lpszFileName;
    }
    return FALSE;
  }
  return TRUE;
}

UINT CStdioFile::Read(void* lpBuf, UINT nCount) {
  if (nCount == 0) return 0;
  size_t n = fread(lpBuf, 1, nCount, m_pStream);
  // A short count alone may just be the end of the file; only the error flag means failure. It is
  // cleared so that a later read is not blamed for this one.
  if (ferror(m_pStream)) {
    clearerr(m_pStream);
    AfxThrowFileException(CFileException::generic, errno, m_strFileName);
  }
  return static_cast<UINT>(n);
}

void CStdioFile::Write(const void* lpBuf, UINT nCount) {
  // A count of 0 needs no special case, since fwrite then returns 0 too. The data may still be in
  // the buffer, so a full disk can show up only at Flush or Close.
  if (fwrite(lpBuf, 1, nCount, m_pStream) != nCount) AfxThrowFileException(CFileException::generic, errno, m_strFileName);
}

LONG CStdioFile::Seek(LONG lOff, UINT nFrom) {
  // Any value other than begin and current counts from the end.
  int whence = nFrom == begin ? SEEK_SET : nFrom == current ? SEEK_CUR : SEEK_END;
  if (fseek(m_pStream, lOff, whence) != 0) AfxThrowFileException(CFileException::badSeek, errno, m_strFileName);
  return static_cast<LONG>(ftell(m_pStream));
}

DWORD CStdioFile::GetPosition() const {
  int64_t pos = ftell(m_pStream);
  if (pos < 0) AfxThrowFileException(CFileException::invalidFile, errno, m_strFileName);
  return static_cast<DWORD>(pos);
}

DWORD CStdioFile::GetLength() const {
  if (m_hFile != hFileNull) return CFile::GetLength();
  // A wrapped stream has no handle to ask, so its size is found by going to the end, and the
  // earlier position is then restored.
  int64_t here = ftell(m_pStream);
  fseek(m_pStream, 0, SEEK_END);
  int64_t size = ftell(m_pStream);
  fseek(m_pStream, here, SEEK_SET);
  return static_cast<DWORD>(size);
}

void CStdioFile::Flush() {
  // Hands the buffer to the system but does not call CFile::Flush, so it does not force the data
  // onto the disk.
  if (m_pStream && fflush(m_pStream) != 0) AfxThrowFileException(CFileException::diskFull, errno, m_strFileName);
}

void CStdioFile::Close() {
  // fclose writes out what is still buffered, so its result can be the first sign of a failed
  // write. It is kept until the handle is closed too, and only then reported.
  int r = m_pStream ? fclose(m_pStream) : 0;
  m_pStream = nullptr;
  // Copied because CFile::Close empties the stored name.
  CString name = m_strFileName;
  if (m_hFile != hFileNull) CFile::Close();
  m_bCloseOnDelete = FALSE;
  if (r != 0) AfxThrowFileException(CFileException::diskFull, errno, name);
}

void CStdioFile::Abort() {
  // Buffered data is still written here, but a failure to do so is ignored.
  if (m_pStream) fclose(m_pStream);
  m_pStream = nullptr;
  CFile::Abort();
}

LPTSTR CStdioFile::ReadString(LPTSTR lpsz, UINT nMax) {
  // nMax includes the terminator, and a line feed that was read stays in the buffer, unlike in the
  // CString overload.
  char* r = fgets(lpsz, static_cast<int>(nMax), m_pStream);
  // Null at the end of the file is a normal result and goes back to the caller; null for another
  // reason is a read error.
  if (!r && !feof(m_pStream)) {
    clearerr(m_pStream);
    AfxThrowFileException(CFileException::generic, errno, m_strFileName);
  }
  return r;
}

BOOL CStdioFile::ReadString(CString& rString) {
  // The whole line up to its LF in one call; a NUL inside a line ends its text (as the
  // runtime's fgets leaves it) without joining the next line to it. The line's buffer is
  // kept for the thread's next line, and the string's own where it has room.
  struct LineBuffer {
    char* text = nullptr;
    size_t size = 0;
    // getline allocates and grows this memory with the C allocator, so it must be released with
    // free, which happens when the thread ends.
    ~LineBuffer() { std::free(text); }
  };
  thread_local LineBuffer line;
  const ssize_t n = getline(&line.text, &line.size, m_pStream);
  // A line cut short by a failed read is no line.
  if (ferror(m_pStream)) {
    // Emptied so that a caller catching the exception does not find the previous line still in the
    // string.
    rString.Empty();
    clearerr(m_pStream);
    AfxThrowFileException(CFileException::generic, errno, m_strFileName);
  }
  // getline returns -1 at the end of the file. An empty line still has its line feed, so n is 1
  // and the result is TRUE with an empty string.
  if (n <= 0) {
    rString.Empty();
    return FALSE;
  }
  // The last line of a file may lack a line feed and is then kept whole.
  if (line.text[n - 1] == '\n') line.text[n - 1] = '\0';
  rString = line.text;
  return TRUE;
}

void CStdioFile::WriteString(LPCTSTR lpsz) {
  // Adds no line feed; the caller includes one where a line should end.
  if (fputs(lpsz, m_pStream) == EOF) AfxThrowFileException(CFileException::diskFull, errno, m_strFileName);
}
