/*
 * Implements a reference-counted, copy-on-write string whose object is a single pointer to
 * characters that sit just behind a hidden header. Copies share a buffer until one of them is
 * changed; the changing methods first make the buffer private through CopyBeforeWrite,
 * AllocBeforeWrite or GetBuffer, or build the new text aside and assign it. Empty strings normally
 * point at one static buffer that is not counted or freed. A locked buffer is never shared, so
 * copying from it duplicates the text. Resource strings come through a loader function installed
 * at run time, and the free functions at the end fill templates and split text.
 */
#include "mfc/string.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

// The header of a string buffer; the characters follow it. nRefs is the number of
// CString objects sharing it, or -1 while locked (and for the shared empty buffer).
struct CString::Data {
  std::atomic<int> nRefs;
  // Characters in use, without the terminator. Code that changes the text must keep this in step
  // with the terminator's position.
  int nDataLength;
  // Characters the buffer can hold, again without the terminator.
  int nAllocLength;
  // Declared with one element but allocated longer; the declared one pays for the terminator in
  // the static empty buffer.
  char chars[1];
};

// Constant initialization makes this ready before any dynamic initializer runs, so CString objects
// with static storage can use it in any order. Its count of -1 looks like a lock, which is why
// code tests for this address before it reads a negative count as one.
constinit CString::Data CString::s_empty{{-1}, 0, 0, {0}};

namespace {

// Stays null until a loader is installed; until then LoadString fails and empties the string.
std::atomic<mfc::StringLoader> g_loader{nullptr};

// The range from tab to carriage return also takes in newline, vertical tab and form feed. The
// locale plays no part.
bool IsSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// Changes ASCII letters only, so bytes above 127 pass through untouched.
char ToUpper(char c) {
  return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

char ToLower(char c) {
  return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// strcmp promises only the sign of its result, so this narrows it to -1, 0 or 1.
int Sign(int v) {
  return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// Lets null arguments act as empty strings in the C library calls below, which do not accept null.
const char* Safe(const char* p) {
  return p ? p : "";
}

}  // namespace

// Steps back from the characters to their header. This holds only while m_pchData points at the
// chars of a Data, so it must not be set to any other memory.
CString::Data* CString::GetData() const {
  return reinterpret_cast<Data*>(m_pchData - offsetof(Data, chars));
}

void CString::Init() {
  m_pchData = s_empty.chars;
}

// Gives up this object's share and leaves it empty. The thread that takes the count from 1 to 0
// frees the buffer; acquire-release ordering makes the other owners' earlier accesses complete
// before that.
void CString::Release() {
  Data* d = GetData();
  if (d == &s_empty) return;
  // A locked buffer belongs to this object alone.
  if (d->nRefs.load(std::memory_order_relaxed) < 0 || d->nRefs.fetch_sub(1, std::memory_order_acq_rel) == 1)
    std::free(d);
  Init();
}

// Points the object at a new buffer without releasing the old one, so the caller must have
// released it or kept a pointer to it. The length is already set to nLen although only the
// terminator is written; the caller has to fill the characters or correct the length.
void CString::AllocBuffer(int nLen) {
  if (nLen <= 0) {
    Init();
    return;
  }
  // The extra byte is for the terminator: with chars at offset 12, a length of 5 asks for 18
  // bytes.
  void* mem = std::malloc(offsetof(Data, chars) + size_t(nLen) + 1);
  if (!mem) throw std::bad_alloc();
  Data* d = static_cast<Data*>(mem);
  // malloc returns raw memory, so the atomic is constructed in place before its first use.
  new (&d->nRefs) std::atomic<int>(1);
  d->nDataLength = nLen;
  d->nAllocLength = nLen;
  d->chars[nLen] = '\0';
  m_pchData = d->chars;
}

// Makes the buffer private to this object (a locked buffer already is).
void CString::CopyBeforeWrite() {
  Data* d = GetData();
  // A count of 1 or of -1 means that no other object uses the buffer. The static empty buffer also
  // passes through here uncopied, so callers must not write characters to an empty string
  // afterwards.
  if (d == &s_empty || d->nRefs.load(std::memory_order_acquire) <= 1) return;
  char* old = m_pchData;
  int len = d->nDataLength;
  AllocBuffer(len);
  std::memcpy(m_pchData, old, size_t(len));
  // The other owners may have let go since the count was read, in which case this object is the
  // last one and frees the old buffer.
  if (d->nRefs.fetch_sub(1, std::memory_order_acq_rel) == 1) std::free(d);
}

// Makes room for nLen characters, dropping the text.
void CString::AllocBeforeWrite(int nLen) {
  Data* d = GetData();
  // A private buffer that is large enough is reused, which also keeps a lock in place.
  if (d == &s_empty || d->nRefs.load(std::memory_order_acquire) > 1 || nLen > d->nAllocLength) {
    Release();
    AllocBuffer(nLen);
  }
}

// Replaces the text with nLen bytes from pch; a length of 0 or less empties the string, and pch
// may then be null.
void CString::AssignCopy(const char* pch, int nLen) {
  if (nLen <= 0) {
    // A locked string is emptied in place, since releasing the buffer would lose the lock and the
    // pointer handed out with it.
    if (GetData() != &s_empty && GetData()->nRefs.load() < 0) {
      m_pchData[0] = '\0';
      GetData()->nDataLength = 0;
    } else {
      Release();
    }
    return;
  }
  Data* d = GetData();
  // Without this test, AllocBeforeWrite could free the buffer that pch points into before it is
  // copied.
  if (pch >= m_pchData && pch < m_pchData + d->nAllocLength + 1) {
    // Part of this very buffer: build the copy first.
    CString tmp(pch, nLen);
    *this = tmp;
    return;
  }
  AllocBeforeWrite(nLen);
  std::memcpy(m_pchData, pch, size_t(nLen));
  GetData()->nDataLength = nLen;
  m_pchData[nLen] = '\0';
}

// Adds nLen bytes in place if the buffer is private and has room, and otherwise moves to a new
// buffer.
void CString::AppendBytes(const char* pch, int nLen) {
  if (nLen <= 0) return;
  Data* d = GetData();
  int len = d->nDataLength;
  bool empty = d == &s_empty;
  bool locked = !empty && d->nRefs.load(std::memory_order_relaxed) < 0;
  bool shared = !empty && !locked && d->nRefs.load(std::memory_order_acquire) > 1;
  if (empty || shared || len + nLen > d->nAllocLength) {
    // A new buffer; the old one stays alive until both parts are copied, since pch may
    // point into it. A private buffer grows by half so that appending stays linear.
    int want = len + nLen;
    // With a full private buffer of 10 characters, adding 3 asks for max(13, 15) = 15, so the next
    // 2 characters fit without another allocation. Shared and empty strings get the exact size.
    if (!empty && !shared) want = std::max(want, len + len / 2);
    char* old = m_pchData;
    AllocBuffer(want);
    std::memcpy(m_pchData, old, size_t(len));
    std::memcpy(m_pchData + len, pch, size_t(nLen));
    // AllocBuffer set the length to the whole capacity, so it is cut back to the real text.
    GetData()->nDataLength = len + nLen;
    m_pchData[len + nLen] = '\0';
    if (locked) {
      std::free(d);
      GetData()->nRefs.store(-1);  // the lock moves with the text
    } else if (!empty && d->nRefs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      std::free(d);
    }
    return;
  }
  // memmove, because pch may lie in this same buffer, as when a string is appended to itself.
  std::memmove(m_pchData + len, pch, size_t(nLen));
  d->nDataLength = len + nLen;
  m_pchData[len + nLen] = '\0';
}

void CString::AssignStd(const std::string& s) {
  AssignCopy(s.data(), int(s.size()));
}

void CString::AppendStd(const std::string& s) {
  AppendBytes(s.data(), int(s.size()));
}

// ---- construction ----

CString::CString() {
  Init();
}

CString::CString(const CString& src) {
  Data* d = src.GetData();
  if (d == &s_empty) {
    Init();
  } else if (d->nRefs.load(std::memory_order_relaxed) < 0) {
    // A locked buffer may be written through a raw pointer at any time, so the copy gets its own
    // characters. The new object is not locked.
    Init();
    AssignCopy(src.m_pchData, d->nDataLength);
  } else {
    // Relaxed is enough here: src already holds a reference, so the buffer cannot go away during
    // the increment.
    d->nRefs.fetch_add(1, std::memory_order_relaxed);
    m_pchData = src.m_pchData;
  }
}

CString::CString(CString&& src) noexcept {
  Data* d = src.GetData();
  // A locked source keeps its buffer and its text, and only a copy is taken.
  if (d != &s_empty && d->nRefs.load(std::memory_order_relaxed) < 0) {
    Init();
    AssignCopy(src.m_pchData, d->nDataLength);
    return;
  }
  m_pchData = src.m_pchData;
  // The reference moves over with the pointer, so the count is unchanged and src becomes a valid
  // empty string.
  src.Init();
}

CString::CString(LPCSTR psz) {
  Init();
  // A pointer value that fits in 16 bits is a string resource number, as made by MAKEINTRESOURCE,
  // and must not be read as text. Null also passes that test, so it is ruled out first.
  if (psz && IS_INTRESOURCE(psz)) {
    LoadString(LOWORD(reinterpret_cast<ULONG_PTR>(psz)));
    return;
  }
  if (psz) AssignCopy(psz, int(std::strlen(psz)));
}

CString::CString(const unsigned char* psz) : CString(reinterpret_cast<LPCSTR>(psz)) {}

CString::CString(LPCSTR pch, int nLength) {
  Init();
  if (pch && nLength > 0) AssignCopy(pch, nLength);
}

CString::CString(char ch, int nRepeat) {
  Init();
  if (nRepeat > 0) {
    AllocBuffer(nRepeat);
    // AllocBuffer has already set the length and the terminator, so only the characters remain to
    // be filled.
    std::memset(m_pchData, ch, size_t(nRepeat));
  }
}

CString::~CString() {
  Release();
}

// ---- access ----

int CString::GetLength() const {
  return GetData()->nDataLength;
}

BOOL CString::IsEmpty() const {
  return GetData()->nDataLength == 0;
}

void CString::Empty() {
  AssignCopy(nullptr, 0);
}

// An index outside the text yields a zero character rather than an error.
char CString::GetAt(int nIndex) const {
  if (nIndex < 0 || nIndex >= GetLength()) return '\0';
  return m_pchData[nIndex];
}

void CString::SetAt(int nIndex, char ch) {
  // Besides bad indexes this stops writes to the static empty buffer, whose length is 0.
  if (nIndex < 0 || nIndex >= GetLength()) return;
  CopyBeforeWrite();
  m_pchData[nIndex] = ch;
}

// ---- assignment and concatenation ----

const CString& CString::operator=(const CString& src) {
  // Covers self-assignment as well as two objects that already share a buffer.
  if (m_pchData == src.m_pchData) return *this;
  Data* mine = GetData();
  Data* theirs = src.GetData();
  // Sharing is ruled out if either side is locked: the target must keep its own buffer, and the
  // source's must not gain a second owner. An empty source has no count to raise, so it also goes
  // through AssignCopy.
  if ((mine != &s_empty && mine->nRefs.load() < 0) || (theirs != &s_empty && theirs->nRefs.load() < 0) ||
      theirs == &s_empty) {
    AssignCopy(src.m_pchData, theirs->nDataLength);
  } else {
    theirs->nRefs.fetch_add(1, std::memory_order_relaxed);
    Release();
    m_pchData = src.m_pchData;
  }
  return *this;
}

const CString& CString::operator=(CString&& src) noexcept {
  if (this == &src) return *this;
  Data* mine = GetData();
  Data* theirs = src.GetData();
  // With a lock on either side the text is copied and src keeps it; otherwise src is left empty.
  if ((mine != &s_empty && mine->nRefs.load() < 0) || (theirs != &s_empty && theirs->nRefs.load() < 0)) {
    AssignCopy(src.m_pchData, theirs->nDataLength);
    return *this;
  }
  // Correct even when both objects share one buffer: the count falls from 2 to 1, and the
  // reference that src held is then taken over.
  Release();
  m_pchData = src.m_pchData;
  src.Init();
  return *this;
}

const CString& CString::operator=(LPCSTR psz) {
  AssignCopy(psz, psz ? int(std::strlen(psz)) : 0);
  return *this;
}

const CString& CString::operator=(const unsigned char* psz) {
  return *this = reinterpret_cast<LPCSTR>(psz);
}

const CString& CString::operator=(char ch) {
  AssignCopy(&ch, 1);
  return *this;
}

const CString& CString::operator+=(const CString& src) {
  AppendBytes(src.m_pchData, src.GetLength());
  return *this;
}

const CString& CString::operator+=(LPCSTR psz) {
  if (psz) AppendBytes(psz, int(std::strlen(psz)));
  return *this;
}

const CString& CString::operator+=(char ch) {
  AppendBytes(&ch, 1);
  return *this;
}

CString operator+(const CString& a, const CString& b) {
  CString r(a.m_pchData, a.GetLength());
  r += b;
  return r;
}

CString operator+(const CString& a, LPCSTR b) {
  CString r(a.m_pchData, a.GetLength());
  r += b;
  return r;
}

CString operator+(LPCSTR a, const CString& b) {
  // This constructor takes null as empty text and a resource number as the string to load, so both
  // work as the left operand.
  CString r(a);
  r += b;
  return r;
}

CString operator+(const CString& a, char b) {
  CString r(a.m_pchData, a.GetLength());
  r += b;
  return r;
}

CString operator+(char a, const CString& b) {
  CString r(a);
  r += b;
  return r;
}

// ---- comparison ----

int CString::Compare(LPCTSTR psz) const {
  // strcmp stops at the first zero character, so text after an embedded one does not count. The
  // comparison operators below inherit this.
  return Sign(std::strcmp(m_pchData, Safe(psz)));
}

// Both sides are folded to lower case and compared as unsigned bytes. The order can therefore
// differ from Compare: "Z" sorts before "_" there (90 and 95) but after it here (122 and 95).
int CString::CompareNoCase(LPCTSTR psz) const {
  const unsigned char* a = reinterpret_cast<const unsigned char*>(m_pchData);
  const unsigned char* b = reinterpret_cast<const unsigned char*>(Safe(psz));
  for (;; ++a, ++b) {
    int ca = (unsigned char)ToLower(char(*a));
    int cb = (unsigned char)ToLower(char(*b));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
}

// Uses plain byte order, not the language rules of the locale.
int CString::Collate(LPCTSTR psz) const {
  return Compare(psz);
}

int CString::CollateNoCase(LPCTSTR psz) const {
  return CompareNoCase(psz);
}

bool operator==(const CString& a, const CString& b) { return a.Compare(b) == 0; }
bool operator==(const CString& a, LPCTSTR b) { return a.Compare(b) == 0; }
bool operator==(LPCTSTR a, const CString& b) { return b.Compare(a) == 0; }
bool operator!=(const CString& a, const CString& b) { return a.Compare(b) != 0; }
bool operator!=(const CString& a, LPCTSTR b) { return a.Compare(b) != 0; }
bool operator!=(LPCTSTR a, const CString& b) { return b.Compare(a) != 0; }
bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
bool operator<(const CString& a, LPCTSTR b) { return a.Compare(b) < 0; }
// With the plain string on the left the operands are swapped, so the test is mirrored: a < b
// becomes b.Compare(a) > 0.
bool operator<(LPCTSTR a, const CString& b) { return b.Compare(a) > 0; }
bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
bool operator>(const CString& a, LPCTSTR b) { return a.Compare(b) > 0; }
bool operator>(LPCTSTR a, const CString& b) { return b.Compare(a) < 0; }
bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
bool operator<=(const CString& a, LPCTSTR b) { return a.Compare(b) <= 0; }
bool operator<=(LPCTSTR a, const CString& b) { return b.Compare(a) >= 0; }
bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }
bool operator>=(const CString& a, LPCTSTR b) { return a.Compare(b) >= 0; }
bool operator>=(LPCTSTR a, const CString& b) { return b.Compare(a) <= 0; }

// ---- extraction ----

CString CString::Mid(int nFirst) const {
  // A start past the end gives a negative count, which the two-argument form handles.
  return Mid(nFirst, GetLength() - std::max(nFirst, 0));
}

// Out-of-range arguments are clamped, not refused: on "abcdef", Mid(4, 10) gives "ef" and Mid(9,
// 1) an empty string.
CString CString::Mid(int nFirst, int nCount) const {
  int len = GetLength();
  if (nFirst < 0) nFirst = 0;
  if (nCount < 0) nCount = 0;
  if (nFirst >= len) return CString();
  // Added in 64 bits, since a count near INT_MAX would overflow an int.
  if ((long long)nFirst + nCount > len) nCount = len - nFirst;
  // The whole text is returned as an ordinary copy, which shares the buffer unless it is locked.
  if (nFirst == 0 && nCount == len) return *this;
  return CString(m_pchData + nFirst, nCount);
}

CString CString::Left(int nCount) const {
  if (nCount < 0) nCount = 0;
  if (nCount >= GetLength()) return *this;
  return CString(m_pchData, nCount);
}

CString CString::Right(int nCount) const {
  int len = GetLength();
  if (nCount < 0) nCount = 0;
  if (nCount >= len) return *this;
  // For "abcdef" and a count of 2 the copy starts at offset 4 and gives "ef".
  return CString(m_pchData + len - nCount, nCount);
}

CString CString::SpanIncluding(LPCTSTR pszCharSet) const {
  // The length of the leading run is the count for Left: "12ab" with the set "0123456789" gives
  // "12".
  return Left(int(std::strspn(m_pchData, Safe(pszCharSet))));
}

CString CString::SpanExcluding(LPCTSTR pszCharSet) const {
  return Left(int(std::strcspn(m_pchData, Safe(pszCharSet))));
}

// ---- search ----

int CString::Find(char ch, int nStart) const {
  if (nStart < 0) nStart = 0;
  if (nStart >= GetLength()) return -1;
  const char* p = std::strchr(m_pchData + nStart, ch);
  return p ? int(p - m_pchData) : -1;
}

int CString::Find(LPCTSTR pszSub, int nStart) const {
  if (nStart < 0) nStart = 0;
  // A start equal to the length is allowed, so an empty or null pszSub is found at the very end.
  if (nStart > GetLength()) return -1;
  const char* p = std::strstr(m_pchData + nStart, Safe(pszSub));
  return p ? int(p - m_pchData) : -1;
}

int CString::ReverseFind(char ch) const {
  const char* p = std::strrchr(m_pchData, ch);
  return p ? int(p - m_pchData) : -1;
}

int CString::FindOneOf(LPCTSTR pszCharSet) const {
  const char* p = std::strpbrk(m_pchData, Safe(pszCharSet));
  return p ? int(p - m_pchData) : -1;
}

// ---- in-place changes ----

void CString::MakeUpper() {
  CopyBeforeWrite();
  // An empty string ends the loop at once, so the static buffer is not written to.
  for (char* p = m_pchData; *p; ++p) *p = ToUpper(*p);
}

void CString::MakeLower() {
  CopyBeforeWrite();
  for (char* p = m_pchData; *p; ++p) *p = ToLower(*p);
}

void CString::MakeReverse() {
  CopyBeforeWrite();
  std::reverse(m_pchData, m_pchData + std::strlen(m_pchData));
}

namespace {

template <class Pred>
int LeadingCount(const char* s, Pred match) {
  const char* p = s;
  while (*p && match(*p)) ++p;
  return int(p - s);
}

// Where the run of matching characters at the end of the C string starts.
template <class Pred>
int TrailingStart(const char* s, Pred match) {
  // Remembers where the current run of matches began, and any other character clears it. For "  ab
  // " the first run is dropped at 'a' and the second starts at 4, which is the result. With no run
  // at the end the result is the string's length.
  const char* last = nullptr;
  const char* p = s;
  for (; *p; ++p) {
    if (match(*p)) {
      if (!last) last = p;
    } else {
      last = nullptr;
    }
  }
  return int((last ? last : p) - s);
}

}  // namespace

// Written as a macro so that each overload can return early, before CopyBeforeWrite, when there is
// nothing to trim; a shared buffer then stays shared. The move takes len + 1 bytes to bring the
// terminator along.
#define CSTRING_TRIM_LEFT(pred)                                                             \
  do {                                                                                      \
    int n = LeadingCount(m_pchData, pred);                                                  \
    if (n == 0) return;                                                                     \
    CopyBeforeWrite();                                                                      \
    int len = GetLength() - n;                                                              \
    std::memmove(m_pchData, m_pchData + n, size_t(len) + 1);                                \
    GetData()->nDataLength = len;                                                           \
  } while (0)

#define CSTRING_TRIM_RIGHT(pred)                                                            \
  do {                                                                                      \
    int at = TrailingStart(m_pchData, pred);                                                \
    if (at == int(std::strlen(m_pchData))) return;                                          \
    CopyBeforeWrite();                                                                      \
    m_pchData[at] = '\0';                                                                   \
    GetData()->nDataLength = at;                                                            \
  } while (0)

void CString::TrimLeft() { CSTRING_TRIM_LEFT(IsSpace); }
void CString::TrimLeft(char chTarget) { CSTRING_TRIM_LEFT([chTarget](char c) { return c == chTarget; }); }
void CString::TrimLeft(LPCTSTR pszTargets) {
  const char* set = Safe(pszTargets);
  // strchr would also match the set's own terminator, but LeadingCount stops before it passes a
  // zero character to the predicate.
  CSTRING_TRIM_LEFT([set](char c) { return std::strchr(set, c) != nullptr; });
}
void CString::TrimRight() { CSTRING_TRIM_RIGHT(IsSpace); }
void CString::TrimRight(char chTarget) { CSTRING_TRIM_RIGHT([chTarget](char c) { return c == chTarget; }); }
void CString::TrimRight(LPCTSTR pszTargets) {
  const char* set = Safe(pszTargets);
  CSTRING_TRIM_RIGHT([set](char c) { return std::strchr(set, c) != nullptr; });
}

#undef CSTRING_TRIM_LEFT
#undef CSTRING_TRIM_RIGHT

void CString::Trim() {
  // Trimming the right end first leaves fewer characters for TrimLeft to move.
  TrimRight();
  TrimLeft();
}

void CString::Trim(char chTarget) {
  TrimRight(chTarget);
  TrimLeft(chTarget);
}

void CString::Trim(LPCTSTR pszTargets) {
  TrimRight(pszTargets);
  TrimLeft(pszTargets);
}

int CString::Replace(char chOld, char chNew) {
  if (chOld == chNew) return 0;
  int count = 0;
  int len = GetLength();
  for (int i = 0; i < len; ++i) {
    if (m_pchData[i] == chOld) {
      // The buffer is made private at the first hit only, so a string without chOld stays shared.
      // m_pchData may change here, which is why the loop indexes through the member.
      if (count == 0) CopyBeforeWrite();
      m_pchData[i] = chNew;
      ++count;
    }
  }
  return count;
}

// Scans once from left to right and does not search the inserted text again: replacing "aa" with
// "b" in "aaa" gives "ba" and returns 1. The result is built aside, so both arguments may point
// into this string.
int CString::Replace(LPCTSTR pszOld, LPCTSTR pszNew) {
  std::string_view from(Safe(pszOld));
  std::string_view to(Safe(pszNew));
  // An empty pattern would match at every position without advancing, and the loop would not end.
  if (from.empty()) return 0;
  std::string_view text(m_pchData, size_t(GetLength()));
  std::string out;
  int count = 0;
  size_t pos = 0;
  for (size_t hit; (hit = text.find(from, pos)) != std::string_view::npos; pos = hit + from.size()) {
    out.append(text.substr(pos, hit - pos));
    out.append(to);
    ++count;
  }
  if (count == 0) return 0;
  out.append(text.substr(pos));
  AssignStd(out);
  return count;
}

int CString::Remove(char ch) {
  int len = GetLength();
  const char* hit = static_cast<const char*>(std::memchr(m_pchData, ch, size_t(len)));
  if (!hit) return 0;
  // Kept as an offset because CopyBeforeWrite may move the text to another buffer.
  ptrdiff_t first = hit - m_pchData;
  CopyBeforeWrite();
  char* dst = m_pchData + first;
  // Closes the gaps in one pass, with dst never ahead of src. Removing 'a' from "banana" starts at
  // offset 1, leaves "bnn" and returns 3.
  for (const char* src = dst; src < m_pchData + len; ++src)
    if (*src != ch) *dst++ = *src;
  int removed = int(m_pchData + len - dst);
  *dst = '\0';
  GetData()->nDataLength = len - removed;
  return removed;
}

int CString::Insert(int nIndex, char ch) {
  // A zero character makes an empty C string, so nothing is inserted for it.
  return Insert(nIndex, CString(ch));
}

int CString::Insert(int nIndex, LPCTSTR psz) {
  int len = GetLength();
  int n = psz ? int(std::strlen(psz)) : 0;
  if (n == 0) return len;
  // A negative index inserts at the front, and one past the end appends.
  nIndex = std::clamp(nIndex, 0, len);
  // Assembled aside because psz may point into this string's own buffer.
  std::string out;
  out.reserve(size_t(len + n));
  out.append(m_pchData, size_t(nIndex));
  out.append(psz, size_t(n));
  out.append(m_pchData + nIndex, size_t(len - nIndex));
  AssignStd(out);
  return GetLength();
}

int CString::Delete(int nIndex, int nCount) {
  int len = GetLength();
  if (nIndex < 0) nIndex = 0;
  if (nCount > 0 && nIndex < len) {
    if ((long long)nIndex + nCount > len) nCount = len - nIndex;
    CopyBeforeWrite();
    // The extra byte moves the terminator too. Delete(2, 3) on "abcdef" moves 2 bytes from offset
    // 5 to offset 2 and leaves "abf".
    std::memmove(m_pchData + nIndex, m_pchData + nIndex + nCount, size_t(len - nIndex - nCount) + 1);
    GetData()->nDataLength = len - nCount;
  }
  return GetLength();
}

// ---- formatting and resources ----

void CString::FormatV(LPCTSTR pszFormat, va_list args) {
  // The text is formatted in full before the assignment, so an argument may point at this string's
  // current characters.
  AssignStd(w32::FormatVa(Safe(pszFormat), args));
}

// The loader writes straight into this string. On failure the old text is dropped, so a caller
// that ignores the result sees an empty string.
BOOL CString::LoadString(UINT nID) {
  mfc::StringLoader loader = g_loader.load(std::memory_order_acquire);
  if (loader && loader(nID, *this)) return TRUE;
  Empty();
  return FALSE;
}

// Returns the loader that was installed before, which lets a caller put it back later.
mfc::StringLoader mfc::SetStringLoader(StringLoader loader) {
  return g_loader.exchange(loader, std::memory_order_acq_rel);
}

// ---- the buffer ----

LPTSTR CString::GetBuffer(int nMinBufLength) {
  Data* d = GetData();
  // This is the static buffer that all empty strings use, so the caller must not write to it.
  if (d == &s_empty && nMinBufLength <= 0) return m_pchData;
  if (d == &s_empty || d->nRefs.load(std::memory_order_acquire) > 1 || nMinBufLength > d->nAllocLength) {
    bool locked = d != &s_empty && d->nRefs.load() < 0;
    int len = d->nDataLength;
    char* old = m_pchData;
    AllocBuffer(std::max(nMinBufLength, len));
    std::memcpy(m_pchData, old, size_t(len) + 1);
    GetData()->nDataLength = len;
    if (d != &s_empty && (locked || d->nRefs.fetch_sub(1, std::memory_order_acq_rel) == 1)) std::free(d);
    // A locked string that had to grow stays locked, but pointers to its old buffer are no longer
    // valid.
    if (locked) GetData()->nRefs.store(-1);
  }
  return m_pchData;
}

// Sets the length at once, so no ReleaseBuffer is needed if the caller fills exactly that many
// characters. When the string grows, those past the old text are undefined until written.
LPTSTR CString::GetBufferSetLength(int nNewLength) {
  if (nNewLength < 0) nNewLength = 0;
  GetBuffer(nNewLength);
  if (GetData() == &s_empty) return m_pchData;
  GetData()->nDataLength = nNewLength;
  m_pchData[nNewLength] = '\0';
  return m_pchData;
}

void CString::ReleaseBuffer(int nNewLength) {
  if (GetData() == &s_empty) return;
  CopyBeforeWrite();
  Data* d = GetData();
  // A negative length means that the text ends at its first zero character. The search is bounded
  // by the capacity in case the caller filled the buffer without one.
  if (nNewLength < 0) nNewLength = int(strnlen(m_pchData, size_t(d->nAllocLength)));
  nNewLength = std::min(nNewLength, d->nAllocLength);
  d->nDataLength = nNewLength;
  m_pchData[nNewLength] = '\0';
}

void CString::FreeExtra() {
  Data* d = GetData();
  if (d == &s_empty || d->nDataLength == d->nAllocLength) return;
  bool locked = d->nRefs.load() < 0;
  // The copy is allocated at exactly the text's length, and its buffer is then moved into this
  // object.
  CString tmp(m_pchData, d->nDataLength);
  Release();
  *this = static_cast<CString&&>(tmp);
  // The new buffer starts with a count of 1, so the lock has to be set again.
  if (locked && GetData() != &s_empty) GetData()->nRefs.store(-1);
}

void CString::Preallocate(int nLength) {
  int len = GetLength();
  if (nLength <= len && GetData() != &s_empty) return;
  GetBuffer(nLength);
  // Restores the length and the terminator, so only the capacity has changed.
  ReleaseBuffer(len);
}

LPTSTR CString::LockBuffer() {
  // Asking for 0 characters still separates this object from any sharers, which must happen before
  // the count is overwritten with -1. An empty string on the static buffer has nothing to lock.
  LPTSTR p = GetBuffer(0);
  if (GetData() != &s_empty) GetData()->nRefs.store(-1);
  return p;
}

void CString::UnlockBuffer() {
  // A locked buffer has exactly one owner, so the count restarts at 1 and copies may share it
  // again.
  if (GetData() != &s_empty) GetData()->nRefs.store(1);
}

// ---- free functions ----

w32::FormatArg w32_format_arg(const CString& s) {
  return w32::FormatArg(s.GetString());
}

// Replaces %1 to %9 with the strings in rgpsz. With "a" and "b", "%2: %1" becomes "b: a" and "%3"
// becomes "?"; a null entry inserts nothing. Any other character after a percent sign is copied
// along with it.
void AfxFormatStrings(CString& rString, LPCTSTR pszFormat, LPCTSTR const* rgpsz, int nString) {
  std::string out;
  for (const char* p = Safe(pszFormat); *p; ++p) {
    if (p[0] == '%' && p[1] >= '1' && p[1] <= '9') {
      int i = p[1] - '1';
      out += (i < nString && rgpsz) ? Safe(rgpsz[i]) : "?";
      ++p;
    } else {
      out += *p;
    }
  }
  // Assigned only at the end, so the format and the arguments may be text of rString itself.
  rString = out.c_str();
}

void AfxFormatStrings(CString& rString, UINT nIDS, LPCTSTR const* rgpsz, int nString) {
  CString format;
  format.LoadString(nIDS);
  AfxFormatStrings(rString, format, rgpsz, nString);
}

void AfxFormatString1(CString& rString, UINT nIDS, LPCTSTR psz1) {
  AfxFormatStrings(rString, nIDS, &psz1, 1);
}

void AfxFormatString2(CString& rString, UINT nIDS, LPCTSTR psz1, LPCTSTR psz2) {
  LPCTSTR args[2] = {psz1, psz2};
  AfxFormatStrings(rString, nIDS, args, 2);
}

void AfxFormatString1(CString& rString, LPCTSTR pszFormat, LPCTSTR psz1) {
  AfxFormatStrings(rString, pszFormat, &psz1, 1);
}

void AfxFormatString2(CString& rString, LPCTSTR pszFormat, LPCTSTR psz1, LPCTSTR psz2) {
  LPCTSTR args[2] = {psz1, psz2};
  AfxFormatStrings(rString, pszFormat, args, 2);
}

// Picks the field with the zero-based index iSubString. In "a,b,,c" index 2 gives an empty field
// and TRUE, while index 4 empties rString and returns FALSE. A null source returns FALSE and
// leaves rString alone.
BOOL AfxExtractSubString(CString& rString, LPCTSTR pszFullString, int iSubString, char chSep) {
  if (!pszFullString) return FALSE;
  const char* p = pszFullString;
  while (iSubString-- > 0) {
    p = std::strchr(p, chSep);
    // Searching for a zero separator finds the terminator, and stepping past it would leave the
    // string, so only field 0 exists then.
    if (!p || chSep == '\0') {
      rString.Empty();
      return FALSE;
    }
    ++p;
  }
  const char* end = std::strchr(p, chSep);
  int n = end ? int(end - p) : int(std::strlen(p));
  // The field is copied to a temporary first, so pszFullString may be rString's own text.
  rString = CString(p, n);
  return TRUE;
}
