// BSTRs, VARIANTs, GUID texts and the text conversions of COM's strings.
#include "com/oleauto.h"

#include <cstdlib>
#include <cstring>

#include "win32/codepage.h"

namespace {

// A BSTR's block: the byte length, the text, two zero bytes.
BSTR Allocate(const void* bytes, UINT byteLength) {
  // The block has room for a 4-byte length, the text and a 2-byte terminator, so the three
  // characters of u"abc" take 4 + 6 + 2 = 12 bytes.
  auto* block = static_cast<char*>(std::malloc(sizeof(uint32_t) + byteLength + sizeof(OLECHAR)));
  if (!block) return nullptr;
  const uint32_t n = byteLength;
  std::memcpy(block, &n, sizeof n);
  char* text = block + sizeof n;
  // A null source still yields a block of the requested size, filled with zeros for the caller to
  // write into.
  if (bytes)
    std::memcpy(text, bytes, byteLength);
  else
    std::memset(text, 0, byteLength);
  // The terminator is written as two single bytes because byteLength may be odd when the call
  // comes through SysAllocStringByteLen.
  text[byteLength] = 0;
  text[byteLength + 1] = 0;
  // The caller gets the address of the text, not of the block. SysFreeString and SysStringByteLen
  // rely on the length lying just before it.
  return reinterpret_cast<BSTR>(text);
}

size_t Length(const OLECHAR* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// Returns the digit's value, 0 to 15, or -1 for any other character, which CLSIDFromString uses to
// reject the text.
int Hex(OLECHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

BSTR WINAPI SysAllocString(const OLECHAR* psz) {
  if (!psz) return nullptr;
  return Allocate(psz, static_cast<UINT>(Length(psz) * sizeof(OLECHAR)));
}

BSTR WINAPI SysAllocStringLen(const OLECHAR* strIn, UINT ui) {
  return Allocate(strIn, static_cast<UINT>(ui * sizeof(OLECHAR)));
}

BSTR WINAPI SysAllocStringByteLen(LPCSTR psz, UINT len) { return Allocate(psz, len); }

INT WINAPI SysReAllocString(BSTR* pbstr, const OLECHAR* psz) {
  if (!pbstr) return FALSE;
  // The copy is made before the old string is freed, so psz may point into *pbstr, and a failed
  // allocation leaves the old string in place. A null psz is no failure: it frees the old string
  // and stores null.
  BSTR fresh = SysAllocString(psz);
  if (psz && !fresh) return FALSE;
  SysFreeString(*pbstr);
  *pbstr = fresh;
  return TRUE;
}

void WINAPI SysFreeString(BSTR bstrString) {
  // malloc returned the address of the length prefix, so the pointer must step back over it before
  // the free.
  if (bstrString) std::free(reinterpret_cast<char*>(bstrString) - sizeof(uint32_t));
}

UINT WINAPI SysStringByteLen(BSTR bstr) {
  if (!bstr) return 0;
  uint32_t n = 0;
  std::memcpy(&n, reinterpret_cast<char*>(bstr) - sizeof n, sizeof n);
  return n;
}

// The division rounds down, so a string of 5 bytes counts as 2 characters.
UINT WINAPI SysStringLen(BSTR pbstr) { return SysStringByteLen(pbstr) / sizeof(OLECHAR); }

void WINAPI VariantInit(VARIANTARG* pvarg) {
  if (!pvarg) return;
  std::memset(pvarg, 0, sizeof *pvarg);
  pvarg->vt = VT_EMPTY;
}

HRESULT WINAPI VariantClear(VARIANTARG* pvarg) {
  if (!pvarg) return E_INVALIDARG;
  // A VT_BYREF variant only refers to a value held elsewhere, so nothing is released and just the
  // variant is reset.
  if (!(pvarg->vt & VT_BYREF)) {
    switch (pvarg->vt) {
      case VT_BSTR: SysFreeString(pvarg->bstrVal); break;
      case VT_UNKNOWN:
      case VT_DISPATCH:
        if (pvarg->punkVal) pvarg->punkVal->Release();
        break;
      case VT_EMPTY: case VT_NULL: case VT_I2: case VT_I4: case VT_ERROR: case VT_BOOL: case VT_UI4: break;
      // An unhandled type returns before VariantInit, so the variant keeps its contents.
      default: return DISP_E_BADVARTYPE;
    }
  }
  VariantInit(pvarg);
  return S_OK;
}

HRESULT WINAPI CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid) {
  if (!lpsz || !pclsid) return E_INVALIDARG;
  // {8-4-4-4-12}: the digit groups and where the dashes stand.
  static const int kDash[] = {9, 14, 19, 24};
  // 38 is 32 digits, 4 dashes and 2 braces. Checking the length first keeps the fixed indexes
  // below inside the text.
  if (Length(lpsz) != 38 || lpsz[0] != u'{' || lpsz[37] != u'}') return CO_E_CLASSSTRING;
  uint8_t bytes[16];
  int b = 0;
  for (int i = 1; i < 37;) {
    if (i == kDash[0] || i == kDash[1] || i == kDash[2] || i == kDash[3]) {
      if (lpsz[i] != u'-') return CO_E_CLASSSTRING;
      ++i;
      continue;
    }
    // Each group has an even number of digits, so a pair never straddles a dash position. A dash
    // in the wrong place fails as a digit.
    const int hi = Hex(lpsz[i]), lo = Hex(lpsz[i + 1]);
    if (hi < 0 || lo < 0) return CO_E_CLASSSTRING;
    bytes[b++] = static_cast<uint8_t>(hi << 4 | lo);
    i += 2;
  }
  GUID g;
  // The text gives the high byte first, so shifts build the number whatever the machine's byte
  // order: 00 02 04 24 becomes 0x00020424. Data4 is a plain byte array and is copied as it stands.
  g.Data1 = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
            static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
  g.Data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
  g.Data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
  std::memcpy(g.Data4, bytes + 8, 8);
  *pclsid = g;
  return S_OK;
}

int WINAPI StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
  // 39 is the 38 visible characters plus the terminator, which the returned count includes.
  if (!lpsz || cchMax < 39) return 0;
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", rguid.Data1, rguid.Data2,
                rguid.Data3, rguid.Data4[0], rguid.Data4[1], rguid.Data4[2], rguid.Data4[3], rguid.Data4[4],
                rguid.Data4[5], rguid.Data4[6], rguid.Data4[7]);
  for (int i = 0; i < 39; ++i) lpsz[i] = static_cast<OLECHAR>(text[i]);
  return 39;
}

namespace com {

std::u16string FromAnsi(const std::string& text) {
  std::u16string out;
  for (unsigned char c : text) {
    const char32_t cp = w32::Cp1252ToUnicode(c);
    out.push_back(static_cast<char16_t>(cp));  // every 1252 character lies in the first plane
  }
  return out;
}

std::string ToAnsi(const OLECHAR* text, size_t length) {
  std::string out;
  for (size_t i = 0; text && i < length; ++i) {
    char32_t cp = text[i];
    // A surrogate pair is joined into one code point and the index moves past its second half.
    // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, so the pair yields one output byte, not
    // two. An unpaired half goes to the lookup unchanged.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
    const int b = w32::UnicodeToCp1252(cp);
    // A negative result means code page 1252 has no such character, and a question mark takes its
    // place.
    out.push_back(b < 0 ? '?' : static_cast<char>(b));
  }
  return out;
}

}  // namespace com
