// CArchive: the class library's binary serialization over a CFile, little-endian, in
// MFC's formats (strings with a length prefix, objects with class records and back
// references), and CArchiveException.
#pragma once

#include <windows.h>

#include <map>
#include <vector>

#include "mfc/exception.h"
#include "mfc/file.h"
#include "mfc/object.h"
#include "mfc/string.h"

KRT_BEGIN_EXPORTS

class CArchiveException : public CException {
  DECLARE_DYNAMIC(CArchiveException)
 public:
  enum {
    none,
    generic,
    readOnly,
    endOfFile,
    writeOnly,
    badIndex,
    badClass,
    badSchema
  };
  explicit CArchiveException(int cause = none, LPCTSTR lpszArchiveName = nullptr);
  ~CArchiveException() override;
  BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) override;

  int m_cause;
  CString m_strFileName;
};

[[noreturn]] void AFXAPI AfxThrowArchiveException(int cause, LPCTSTR lpszArchiveName = nullptr);

class CArchive {
 public:
  enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

  CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096, void* lpBuf = nullptr);
  // Closes (flushing what was stored) unless bNoFlushOnDelete was given.
  ~CArchive();
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  BOOL IsLoading() const { return (m_nMode & load) != 0; }
  BOOL IsStoring() const { return (m_nMode & load) == 0; }
  BOOL IsBufferEmpty() const;
  CFile* GetFile() const { return m_pFile; }

  // Raw bytes; Read returns fewer than asked at the end of the file.
  UINT Read(void* lpBuf, UINT nMax);
  void Write(const void* lpBuf, UINT nMax);
  void Flush();
  void Close();
  void Abort();

  // Text lines: a line ends at "\r\n" (or a lone '\n' or '\r'); WriteString writes the
  // text as it is. ReadString(LPTSTR, nMax) keeps at most nMax - 1 characters.
  BOOL ReadString(CString& rString);
  LPTSTR ReadString(LPTSTR lpsz, UINT nMax);
  void WriteString(LPCTSTR lpsz);

  // Objects with class records and back references; schema of the object being loaded.
  CObject* ReadObject(const CRuntimeClass* pClass);
  void WriteObject(const CObject* pOb);
  UINT GetObjectSchema();
  void SetObjectSchema(UINT nSchema) { m_nObjectSchema = nSchema; }
  // Element counts: a WORD, or 0xFFFF and a DWORD.
  DWORD ReadCount();
  void WriteCount(DWORD dwCount);

  CArchive& operator<<(BYTE by) { return Put(&by, 1); }
  CArchive& operator<<(char ch) { return Put(&ch, 1); }
  CArchive& operator<<(WORD w) { return PutLE(w); }
  CArchive& operator<<(short w) { return PutLE(static_cast<WORD>(w)); }
  CArchive& operator<<(int i) { return PutLE(static_cast<DWORD>(i)); }
  CArchive& operator<<(DWORD dw) { return PutLE(dw); }
  CArchive& operator<<(LONGLONG ll) { return PutLE(static_cast<ULONGLONG>(ll)); }
  CArchive& operator<<(ULONGLONG ull) { return PutLE(ull); }
  CArchive& operator<<(float f);
  CArchive& operator<<(double d);
  CArchive& operator<<(bool b) { return *this << static_cast<BYTE>(b ? 1 : 0); }

  CArchive& operator>>(BYTE& by) { return Get(&by, 1); }
  CArchive& operator>>(char& ch) { return Get(&ch, 1); }
  CArchive& operator>>(WORD& w) { return GetLE(w); }
  CArchive& operator>>(short& w);
  CArchive& operator>>(int& i);
  CArchive& operator>>(DWORD& dw) { return GetLE(dw); }
  CArchive& operator>>(LONGLONG& ll);
  CArchive& operator>>(ULONGLONG& ull) { return GetLE(ull); }
  CArchive& operator>>(float& f);
  CArchive& operator>>(double& d);
  CArchive& operator>>(bool& b);

  CArchive& operator<<(const CObject* pOb) {
    WriteObject(pOb);
    return *this;
  }
  CArchive& operator>>(CObject*& pOb) {
    pOb = ReadObject(nullptr);
    return *this;
  }

  UINT m_nObjectSchema;
  CString m_strFileName;

 private:
  CArchive& Put(const void* p, UINT n);
  CArchive& Get(void* p, UINT n);  // all n bytes or CArchiveException::endOfFile
  template <class T>
  CArchive& PutLE(T v) {
    BYTE b[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<BYTE>(v >> (8 * i));
    return Put(b, sizeof(T));
  }
  template <class T>
  CArchive& GetLE(T& v) {
    BYTE b[sizeof(T)];
    Get(b, sizeof(T));
    v = 0;
    for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<T>(static_cast<T>(b[i]) << (8 * i));
    return *this;
  }
  bool FillBuffer(UINT want);
  void WriteTag(DWORD index, bool isClass);
  CRuntimeClass* ReadClassRecord(DWORD tag, UINT* pSchema);

  CFile* m_pFile;
  UINT m_nMode;
  UINT m_nBufSize;
  std::vector<BYTE> m_buf;  // storing: bytes not yet written; loading: bytes read ahead
  size_t m_bufPos;
  // Back references: loading by index, storing by pointer. Index 0 is the null object.
  std::vector<void*> m_loadArray;
  std::map<const void*, DWORD> m_storeMap;
};

CArchive& AFXAPI operator<<(CArchive& ar, const CString& string);
CArchive& AFXAPI operator>>(CArchive& ar, CString& string);

KRT_END_EXPORTS
