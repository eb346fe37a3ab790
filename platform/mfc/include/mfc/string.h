// CString: the ANSI string class of MFC. Text is Windows-1252 bytes; a string may hold
// any byte, a NUL only ends its C-string view (operator LPCTSTR, Compare).
//
// Storage is reference counted and copied before a write, as MFC does: a copy shares the
// buffer (the count is atomic, so copies may travel between threads), and the first
// change makes the buffer private. LockBuffer takes the buffer out of sharing until
// UnlockBuffer.
//
// windows.h comes first so that a name Windows maps to its ANSI form (LoadString) is
// mapped the same way here and in every caller.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <string>

#include "win32/format.h"

KRT_BEGIN_EXPORTS

class CString {
 public:
  CString();
  CString(const CString& src);
  CString(CString&& src) noexcept;
  // A string id made with MAKEINTRESOURCE loads that string (LoadString); NULL is empty.
  CString(LPCSTR psz);
  CString(const unsigned char* psz);
  CString(LPCSTR pch, int nLength);
  CString(char ch, int nRepeat = 1);
  ~CString();

  int GetLength() const;
  BOOL IsEmpty() const;
  void Empty();

  char GetAt(int nIndex) const;
  void SetAt(int nIndex, char ch);
  char operator[](int nIndex) const { return GetAt(nIndex); }
  operator LPCTSTR() const { return m_pchData; }
  LPCTSTR GetString() const { return m_pchData; }

  const CString& operator=(const CString& src);
  const CString& operator=(CString&& src) noexcept;
  const CString& operator=(LPCSTR psz);
  const CString& operator=(const unsigned char* psz);
  const CString& operator=(char ch);
  const CString& operator+=(const CString& src);
  const CString& operator+=(LPCSTR psz);
  const CString& operator+=(char ch);

  friend CString operator+(const CString& a, const CString& b);
  friend CString operator+(const CString& a, LPCSTR b);
  friend CString operator+(LPCSTR a, const CString& b);
  friend CString operator+(const CString& a, char b);
  friend CString operator+(char a, const CString& b);

  // Byte-wise (strcmp) and ASCII case-insensitive (_stricmp) comparisons; the "C" locale
  // collates byte-wise, so Collate matches Compare.
  int Compare(LPCTSTR psz) const;
  int CompareNoCase(LPCTSTR psz) const;
  int Collate(LPCTSTR psz) const;
  int CollateNoCase(LPCTSTR psz) const;

  // Out-of-range arguments are clamped: a negative start counts as 0, a count past the end
  // stops at the end, a start past the end gives an empty string.
  CString Mid(int nFirst) const;
  CString Mid(int nFirst, int nCount) const;
  CString Left(int nCount) const;
  CString Right(int nCount) const;
  CString SpanIncluding(LPCTSTR pszCharSet) const;
  CString SpanExcluding(LPCTSTR pszCharSet) const;

  // Index of the first match at or after nStart, or -1.
  int Find(char ch, int nStart = 0) const;
  int Find(LPCTSTR pszSub, int nStart = 0) const;
  int ReverseFind(char ch) const;
  int FindOneOf(LPCTSTR pszCharSet) const;

  // Case changes touch only ASCII letters, as the "C" locale of the runtime does.
  void MakeUpper();
  void MakeLower();
  void MakeReverse();

  // Whitespace is space, \t, \n, \v, \f and \r.
  void TrimLeft();
  void TrimLeft(char chTarget);
  void TrimLeft(LPCTSTR pszTargets);
  void TrimRight();
  void TrimRight(char chTarget);
  void TrimRight(LPCTSTR pszTargets);
  void Trim();
  void Trim(char chTarget);
  void Trim(LPCTSTR pszTargets);

  // Each returns the number of replacements or removals.
  int Replace(char chOld, char chNew);
  int Replace(LPCTSTR pszOld, LPCTSTR pszNew);
  int Remove(char ch);
  // Each returns the new length.
  int Insert(int nIndex, char ch);
  int Insert(int nIndex, LPCTSTR psz);
  int Delete(int nIndex, int nCount = 1);

  // printf formatting with the Visual C++ 6 conversions; every argument keeps its type
  // (a CString for %s prints its text).
  template <class... A>
  void Format(LPCTSTR pszFormat, const A&... args) {
    AssignStd(w32::Format(pszFormat, args...));
  }
  template <class... A>
  void Format(UINT nFormatID, const A&... args) {
    CString format;
    format.LoadString(nFormatID);
    AssignStd(w32::Format(format.m_pchData, args...));
  }
  template <class... A>
  void AppendFormat(LPCTSTR pszFormat, const A&... args) {
    AppendStd(w32::Format(pszFormat, args...));
  }
  void FormatV(LPCTSTR pszFormat, va_list args);

  // Loads string nID through the string loader (see mfc::SetStringLoader); FALSE and an
  // empty string when it is missing.
  BOOL LoadString(UINT nID);

  // Direct access to the buffer. GetBuffer keeps the text and makes room for at least
  // nMinBufLength characters; ReleaseBuffer(-1) takes the length from the first NUL.
  LPTSTR GetBuffer(int nMinBufLength);
  LPTSTR GetBufferSetLength(int nNewLength);
  void ReleaseBuffer(int nNewLength = -1);
  void FreeExtra();
  void Preallocate(int nLength);
  LPTSTR LockBuffer();
  void UnlockBuffer();

 private:
  struct Data;
  static Data s_empty;
  Data* GetData() const;
  void Init();
  void Release();
  void AllocBuffer(int nLen);
  void AssignCopy(const char* pch, int nLen);
  void AppendBytes(const char* pch, int nLen);
  void CopyBeforeWrite();
  void AllocBeforeWrite(int nLen);
  void AssignStd(const std::string& s);
  void AppendStd(const std::string& s);

  LPTSTR m_pchData;
};

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, LPCSTR b);
CString operator+(LPCSTR a, const CString& b);
CString operator+(const CString& a, char b);
CString operator+(char a, const CString& b);
bool operator==(const CString& a, const CString& b);
bool operator==(const CString& a, LPCTSTR b);
bool operator==(LPCTSTR a, const CString& b);
bool operator!=(const CString& a, const CString& b);
bool operator!=(const CString& a, LPCTSTR b);
bool operator!=(LPCTSTR a, const CString& b);
bool operator<(const CString& a, const CString& b);
bool operator<(const CString& a, LPCTSTR b);
bool operator<(LPCTSTR a, const CString& b);
bool operator>(const CString& a, const CString& b);
bool operator>(const CString& a, LPCTSTR b);
bool operator>(LPCTSTR a, const CString& b);
bool operator<=(const CString& a, const CString& b);
bool operator<=(const CString& a, LPCTSTR b);
bool operator<=(LPCTSTR a, const CString& b);
bool operator>=(const CString& a, const CString& b);
bool operator>=(const CString& a, LPCTSTR b);
bool operator>=(LPCTSTR a, const CString& b);

// A CString argument of the formatter prints as its text.
w32::FormatArg w32_format_arg(const CString& s);

// %1 .. %9 in the format are replaced by the strings given (a missing one by "?"); every
// other character is copied. The UINT forms load the format as a string resource.
void AfxFormatStrings(CString& rString, LPCTSTR pszFormat, LPCTSTR const* rgpsz, int nString);
void AfxFormatStrings(CString& rString, UINT nIDS, LPCTSTR const* rgpsz, int nString);
void AfxFormatString1(CString& rString, UINT nIDS, LPCTSTR psz1);
void AfxFormatString2(CString& rString, UINT nIDS, LPCTSTR psz1, LPCTSTR psz2);
void AfxFormatString1(CString& rString, LPCTSTR pszFormat, LPCTSTR psz1);
void AfxFormatString2(CString& rString, LPCTSTR pszFormat, LPCTSTR psz1, LPCTSTR psz2);

// Copies the iSubString-th field of pszFullString (fields separated by chSep) into
// rString. FALSE when there is no such field (rString is then emptied) or the string is NULL.
BOOL AfxExtractSubString(CString& rString, LPCTSTR pszFullString, int iSubString, char chSep = '\n');

namespace mfc {
// Where string resources come from. The resource layer installs a loader that looks nID
// up along the current module's resource chain; until one is installed every string is
// missing. Returns the previous loader.
typedef BOOL (*StringLoader)(UINT nID, CString& rString);
StringLoader SetStringLoader(StringLoader loader);
}  // namespace mfc

KRT_END_EXPORTS
