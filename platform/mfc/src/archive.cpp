/*
 * Moves typed values, strings and object graphs between a CFile and one growable byte buffer, in
 * the direction chosen by the mode given to the constructor. Storing goes through Put, which
 * gathers bytes until Flush hands them to the file; loading goes through Get or Read, which draw
 * on FillBuffer. Classes and objects are numbered as they are first met, in m_storeMap when
 * writing and in m_loadArray when reading, and both sides must number in the same order or back
 * references reach the wrong entry. Archive errors are thrown as CArchiveException pointers.
 */
#include "mfc/archive.h"

#include <cstring>
#include <string>

#include "win32/codepage.h"

IMPLEMENT_DYNAMIC(CArchiveException, CException)

namespace {
// Object tags: a WORD that is 0 (null), a back reference, 0x8000 | a class index, a new
// class (0xFFFF) or 0x7FFF followed by a DWORD for big indices.
constexpr WORD kNullTag = 0;
// This value has the kClassTag bit set too, so a reader must test for it before masking that bit
// off.
constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kClassTag = 0x8000;
constexpr DWORD kBigClassTag = 0x80000000u;
constexpr WORD kBigObjectTag = 0x7FFF;
constexpr DWORD kMaxMapCount = 0x3FFFFFFE;
}  // namespace

CArchiveException::CArchiveException(int cause, LPCTSTR lpszArchiveName) : m_cause(cause), m_strFileName(lpszArchiveName) {}
CArchiveException::~CArchiveException() = default;

BOOL CArchiveException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
  // Indexed by the cause value, so the order must follow the enum, with badSchema last for the
  // range check below.
  static const char* const kTexts[] = {
      "No error occurred.",
      "An unexpected error occurred while reading %1.",
      "An attempt was made to write to the reading %1.",
      "An unexpected end of file was encountered while reading %1.",
      "An attempt was made to read from the writing %1.",
      "%1 has a bad format.",
      "%1 contained an unexpected object.",
      "%1 contains an incorrect schema.",
  };
  if (pnHelpContext) *pnHelpContext = 0;
  if (!lpszError || nMaxError == 0) return FALSE;
  int cause = m_cause >= 0 && m_cause <= badSchema ? m_cause : generic;
  std::string text = kTexts[cause];
  CString name = m_strFileName.IsEmpty() ? CString("an unnamed file") : m_strFileName;
  if (size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, static_cast<LPCTSTR>(name));
  std::strncpy(lpszError, text.c_str(), nMaxError - 1);
  lpszError[nMaxError - 1] = '\0';
  return TRUE;
}

void AFXAPI AfxThrowArchiveException(int cause, LPCTSTR lpszArchiveName) {
  throw new CArchiveException(cause, lpszArchiveName);
}

CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize, void*)
    : m_nObjectSchema(static_cast<UINT>(-1)),
      m_pFile(pFile),
      m_nMode(nMode),
      m_nBufSize(nBufSize > 128 ? static_cast<UINT>(nBufSize) : 128u),
      m_bufPos(0) {
  if (pFile) m_strFileName = pFile->GetFilePath();
  // Slot 0 stands for the null object, so real entries start at 1, matching the size() + 1
  // numbering in WriteObject.
  m_loadArray.push_back(nullptr);
}

CArchive::~CArchive() {
  if (!m_pFile) return;
  if (m_nMode & bNoFlushOnDelete) {
    Abort();
    return;
  }
  try {
    Close();
  } catch (CException* e) {  // a destructor must not throw; the data is lost as in Abort
    e->Delete();
  }
}

BOOL CArchive::IsBufferEmpty() const { return m_bufPos >= m_buf.size(); }

CArchive& CArchive::Put(const void* p, UINT n) {
  if (IsLoading()) AfxThrowArchiveException(CArchiveException::readOnly, m_strFileName);
  auto* b = static_cast<const BYTE*>(p);
  m_buf.insert(m_buf.end(), b, b + n);
  if (m_buf.size() >= m_nBufSize) Flush();
  return *this;
}

// Makes at least want unread bytes available, or returns false at the end of the file with
// whatever did arrive still in the buffer. Consumed bytes are dropped before the file is read.
bool CArchive::FillBuffer(UINT want) {
  if (m_buf.size() - m_bufPos >= want) return true;
  m_buf.erase(m_buf.begin(), m_buf.begin() + static_cast<std::ptrdiff_t>(m_bufPos));
  m_bufPos = 0;
  while (m_buf.size() < want) {
    size_t have = m_buf.size();
    // Reads ahead by at least m_nBufSize: with 4096, wanting 4 bytes with 1 left asks for 4096
    // more, while wanting 10000 with none left asks for all 10000.
    UINT chunk = want - static_cast<UINT>(have) > m_nBufSize ? want - static_cast<UINT>(have) : m_nBufSize;
    m_buf.resize(have + chunk);
    UINT got = m_pFile->Read(m_buf.data() + have, chunk);
    m_buf.resize(have + got);
    if (got == 0) return false;
  }
  return true;
}

CArchive& CArchive::Get(void* p, UINT n) {
  if (IsStoring()) AfxThrowArchiveException(CArchiveException::writeOnly, m_strFileName);
  if (!FillBuffer(n)) AfxThrowArchiveException(CArchiveException::endOfFile, m_strFileName);
  std::memcpy(p, m_buf.data() + m_bufPos, n);
  m_bufPos += n;
  return *this;
}

// Unlike in Get, running short is no error: FillBuffer's result is ignored and the count returned
// tells how many bytes were left.
UINT CArchive::Read(void* lpBuf, UINT nMax) {
  if (IsStoring()) AfxThrowArchiveException(CArchiveException::writeOnly, m_strFileName);
  FillBuffer(nMax);
  UINT n = static_cast<UINT>(std::min<size_t>(nMax, m_buf.size() - m_bufPos));
  std::memcpy(lpBuf, m_buf.data() + m_bufPos, n);
  m_bufPos += n;
  return n;
}

void CArchive::Write(const void* lpBuf, UINT nMax) { Put(lpBuf, nMax); }

// Does nothing once Close or Abort has cleared m_pFile. When loading, 4096 buffered bytes of which
// 100 are consumed move the file back by 3996.
void CArchive::Flush() {
  if (!m_pFile) return;
  if (IsStoring()) {
    if (!m_buf.empty()) m_pFile->Write(m_buf.data(), static_cast<UINT>(m_buf.size()));
    m_buf.clear();
    m_pFile->Flush();
  } else if (m_bufPos < m_buf.size()) {
    // Give the read-ahead back, so that the file's position is the archive's.
    m_pFile->Seek(-static_cast<LONG>(m_buf.size() - m_bufPos), CFile::current);
    m_buf.clear();
    m_bufPos = 0;
  }
}

// Flush needs the file, so it must come before the pointer is cleared. The CFile itself is not
// closed here.
void CArchive::Close() {
  Flush();
  m_pFile = nullptr;
}

void CArchive::Abort() {
  m_buf.clear();
  m_bufPos = 0;
  m_pFile = nullptr;
}

CArchive& CArchive::operator<<(float f) {
  DWORD bits;
  std::memcpy(&bits, &f, 4);
  return PutLE(bits);
}
CArchive& CArchive::operator<<(double d) {
  ULONGLONG bits;
  std::memcpy(&bits, &d, 8);
  return PutLE(bits);
}
CArchive& CArchive::operator>>(short& w) {
  WORD v;
  GetLE(v);
  w = static_cast<short>(v);
  return *this;
}
CArchive& CArchive::operator>>(int& i) {
  DWORD v;
  GetLE(v);
  i = static_cast<int>(v);
  return *this;
}
CArchive& CArchive::operator>>(LONGLONG& ll) {
  ULONGLONG v;
  GetLE(v);
  ll = static_cast<LONGLONG>(v);
  return *this;
}
CArchive& CArchive::operator>>(float& f) {
  DWORD bits;
  GetLE(bits);
  std::memcpy(&f, &bits, 4);
  return *this;
}
CArchive& CArchive::operator>>(double& d) {
  ULONGLONG bits;
  GetLE(bits);
  std::memcpy(&d, &bits, 8);
  return *this;
}
CArchive& CArchive::operator>>(bool& b) {
  BYTE v;
  Get(&v, 1);
  b = v != 0;
  return *this;
}

// 0xFFFF in the WORD is an escape to a DWORD, so a count of 65534 takes two bytes and 65535 takes
// six. WriteCount must use the same limit.
DWORD CArchive::ReadCount() {
  WORD w;
  *this >> w;
  if (w != 0xFFFF) return w;
  DWORD dw;
  *this >> dw;
  return dw;
}

void CArchive::WriteCount(DWORD dwCount) {
  if (dwCount < 0xFFFF) {
    *this << static_cast<WORD>(dwCount);
  } else {
    *this << static_cast<WORD>(0xFFFF) << dwCount;
  }
}

// ---- strings -------------------------------------------------------------------------

CArchive& AFXAPI operator<<(CArchive& ar, const CString& string) {
  DWORD len = static_cast<DWORD>(string.GetLength());
  // A length of 10 takes one byte; 300 takes 0xFF and a WORD. The WORD form stops below 0xFFFE
  // because ReadStringLength takes that value as the mark of wide characters.
  if (len < 255) {
    ar << static_cast<BYTE>(len);
  } else if (len < 0xFFFE) {
    ar << static_cast<BYTE>(0xFF) << static_cast<WORD>(len);
  } else {
    ar << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << len;
  }
  ar.Write(static_cast<LPCTSTR>(string), len);
  return ar;
}

namespace {
// A length prefix; *wide tells a string of 16-bit characters (marked with 0xFFFE).
DWORD ReadStringLength(CArchive& ar, bool* wide) {
  BYTE b;
  ar >> b;
  if (b < 0xFF) return b;
  WORD w;
  ar >> w;
  if (w == 0xFFFE) {
    *wide = true;
    // A full length prefix follows the marker, so reading starts over: 0xFF, 0xFFFE, 0x05 gives a
    // wide string of length 5.
    return ReadStringLength(ar, wide);
  }
  if (w < 0xFFFF) return w;
  DWORD dw;
  ar >> dw;
  return dw;
}
}  // namespace

CArchive& AFXAPI operator>>(CArchive& ar, CString& string) {
  bool wide = false;
  DWORD len = ReadStringLength(ar, &wide);
  std::string text;
  text.resize(len);
  for (DWORD i = 0; i < len; ++i) {
    if (wide) {
      WORD ch;
      ar >> ch;
      int c = w32::UnicodeToCp1252(ch);
      text[i] = static_cast<char>(c < 0 ? '?' : c);
    } else {
      char ch;
      ar >> ch;
      text[i] = ch;
    }
  }
  string = CString(text.data(), static_cast<int>(len));
  return ar;
}

// Returns TRUE for an empty line and FALSE only when no byte was left, so a caller can loop on it.
// The line end is consumed but not stored.
BOOL CArchive::ReadString(CString& rString) {
  rString.Empty();
  std::string line;
  bool any = false;
  char ch;
  while (Read(&ch, 1) == 1) {
    any = true;
    if (ch == '\r') {
      char next;
      if (Read(&next, 1) == 1 && next != '\n') m_bufPos--;  // a lone CR ends the line too
      break;
    }
    if (ch == '\n') break;
    line += ch;
  }
  rString = CString(line.data(), static_cast<int>(line.size()));
  return any;
}

// Stops after nMax - 1 characters and leaves the rest of a long line for the next call. Returns
// null at the end of the data, and also when nMax is 1, since nothing is read then.
LPTSTR CArchive::ReadString(LPTSTR lpsz, UINT nMax) {
  if (nMax == 0) return nullptr;
  UINT n = 0;
  bool any = false;
  char ch;
  while (n + 1 < nMax && Read(&ch, 1) == 1) {
    any = true;
    if (ch == '\r') {
      char next;
      if (Read(&next, 1) == 1 && next != '\n') m_bufPos--;
      break;
    }
    if (ch == '\n') break;
    lpsz[n++] = ch;
  }
  lpsz[n] = '\0';
  return any ? lpsz : nullptr;
}

void CArchive::WriteString(LPCTSTR lpsz) {
  if (lpsz) Write(lpsz, static_cast<UINT>(std::strlen(lpsz)));
}

// ---- objects -------------------------------------------------------------------------

void CRuntimeClass::Store(CArchive& ar) const {
  WORD len = static_cast<WORD>(std::strlen(m_lpszClassName));
  ar << static_cast<WORD>(m_wSchema) << len;
  ar.Write(m_lpszClassName, len);
}

CRuntimeClass* PASCAL CRuntimeClass::Load(CArchive& ar, UINT* pwSchemaNum) {
  WORD schema, len;
  ar >> schema >> len;
  char name[64];
  if (len >= sizeof name || ar.Read(name, len) != len) return nullptr;
  name[len] = '\0';
  if (pwSchemaNum) *pwSchemaNum = schema;
  CRuntimeClass* pClass = FromName(name);
  // An unknown name and a schema mismatch both give null, which ReadClassRecord turns into
  // badClass.
  return pClass && pClass->m_wSchema == schema ? pClass : nullptr;
}

UINT CArchive::GetObjectSchema() {
  UINT n = m_nObjectSchema;
  m_nObjectSchema = static_cast<UINT>(-1);  // valid once, as in MFC
  return n;
}

void CArchive::WriteTag(DWORD index, bool isClass) {
  if (index < kBigObjectTag) {
    *this << static_cast<WORD>(isClass ? (kClassTag | index) : index);
  } else {
    *this << kBigObjectTag << (isClass ? (kBigClassTag | index) : index);
  }
}

// Classes and objects share one numbering. Take two objects of one class that write no others: the
// first writes 0xFFFF and the class record, making the class 1 and itself 2; the second writes
// 0x8001 and becomes 3. Writing the first again gives just the tag 2.
void CArchive::WriteObject(const CObject* pOb) {
  if (!pOb) {
    *this << kNullTag;
    return;
  }
  if (auto it = m_storeMap.find(pOb); it != m_storeMap.end()) {
    WriteTag(it->second, false);
    return;
  }
  CRuntimeClass* pClass = pOb->GetRuntimeClass();
  if (auto it = m_storeMap.find(pClass); it != m_storeMap.end()) {
    WriteTag(it->second, true);
  } else {
    *this << kNewClassTag;
    pClass->Store(*this);
    m_storeMap[pClass] = static_cast<DWORD>(m_storeMap.size() + 1);
  }
  // Entered before Serialize, so that a cycle back to this object writes a reference instead of
  // recursing without end. The right side is evaluated first, so size() does not yet count the new
  // entry.
  m_storeMap[pOb] = static_cast<DWORD>(m_storeMap.size() + 1);
  const_cast<CObject*>(pOb)->Serialize(*this);
}

CRuntimeClass* CArchive::ReadClassRecord(DWORD tag, UINT* pSchema) {
  if (tag == kNewClassTag) {
    CRuntimeClass* pClass = CRuntimeClass::Load(*this, pSchema);
    if (!pClass) AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
    m_loadArray.push_back(pClass);
    return pClass;
  }
  // ReadObject has already removed kClassTag from a short tag; this clears the bit of the big
  // form. Index 0 is refused because that slot is the null object.
  DWORD index = tag & ~kBigClassTag;
  if (index == 0 || index >= m_loadArray.size()) AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
  auto* pClass = static_cast<CRuntimeClass*>(m_loadArray[index]);
  *pSchema = pClass->m_wSchema;
  return pClass;
}

CObject* CArchive::ReadObject(const CRuntimeClass* pClassRequested) {
  WORD w;
  *this >> w;
  DWORD tag;
  bool isClass;
  if (w == kBigObjectTag) {
    *this >> tag;
    isClass = (tag & kBigClassTag) != 0;
  } else {
    // The new-class value is kept whole, since clearing its top bit would leave 0x7FFF, which
    // looks like an ordinary index.
    tag = w == kNewClassTag ? kNewClassTag : (w & ~kClassTag);
    isClass = w == kNewClassTag || (w & kClassTag) != 0;
  }
  if (!isClass) {  // null or a back reference
    if (tag >= m_loadArray.size() || tag > kMaxMapCount) AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
    auto* pOb = static_cast<CObject*>(m_loadArray[tag]);
    if (pOb && pClassRequested && !pOb->IsKindOf(pClassRequested))
      AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
    return pOb;
  }
  UINT schema = 0;
  CRuntimeClass* pClass = ReadClassRecord(tag, &schema);
  if (pClassRequested && !pClass->IsDerivedFrom(pClassRequested))
    AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
  CObject* pOb = pClass->CreateObject();
  if (!pOb) AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
  m_loadArray.push_back(pOb);
  // The schema belongs to one object: a nested ReadObject overwrites the field, and the restore
  // gives the enclosing object its own value back.
  UINT saved = m_nObjectSchema;
  m_nObjectSchema = schema;
  pOb->Serialize(*this);
  m_nObjectSchema = saved;
  return pOb;
}
