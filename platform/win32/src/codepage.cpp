// Windows-1252 <-> Unicode, UTF-8, and the Win32 conversion functions over them.
#include "win32/codepage.h"

#include "win32/error.h"

namespace w32 {

namespace {

// 0x80..0x9F; the rest of 1252 is Latin-1.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The caller must pass a valid code point, since nothing here checks for surrogates or values
// above U+10FFFF. Each trailing byte carries six bits, so U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes one UTF-8 sequence at text[i]; returns false (and skips one byte) when it is
// malformed, overlong, a surrogate or beyond U+10FFFF.
bool DecodeUtf8(std::string_view text, size_t& i, char32_t& cp) {
  auto b = static_cast<unsigned char>(text[i]);
  int n;
  char32_t min;
  if (b < 0x80) {
    cp = b;
    ++i;
    return true;
  } else if ((b & 0xE0) == 0xC0) {
    // min is the smallest value that needs this many bytes; C0 80 decodes to 0, below 0x80, and is
    // refused as overlong further down.
    n = 1, cp = b & 0x1F, min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    n = 2, cp = b & 0x0F, min = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    n = 3, cp = b & 0x07, min = 0x10000;
  } else {
    ++i;
    return false;
  }
  // i + n is the index of the last byte needed, so a sequence cut off by the end of the text fails
  // before that byte is read.
  if (i + n >= text.size()) {
    ++i;
    return false;
  }
  for (int k = 1; k <= n; ++k) {
    auto c = static_cast<unsigned char>(text[i + k]);
    if ((c & 0xC0) != 0x80) {
      // Stepping over the lead byte alone lets the byte that broke the sequence be decoded afresh:
      // in E2 41 42 only E2 is lost and "AB" survives.
      ++i;
      return false;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return false;
  }
  i += n + 1;
  return true;
}

}  // namespace

char32_t Cp1252ToUnicode(unsigned char c) {
  return (c >= 0x80 && c < 0xA0) ? kHigh[c - 0x80] : c;
}

// Gives -1 when 1252 has no byte for cp. U+2122 is found at index 25 and yields 0x99. The table
// maps 0x81, 0x8D, 0x8F, 0x90 and 0x9D to themselves, so every byte survives a round trip through
// Cp1252ToUnicode.
int UnicodeToCp1252(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int k = 0; k < 32; ++k)
    if (kHigh[k] == cp) return 0x80 + k;
  return -1;
}

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) AppendUtf8(out, Cp1252ToUnicode(static_cast<unsigned char>(c)));
  return out;
}

std::string Utf8ToCp1252(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // No increment here: DecodeUtf8 moves i on by at least one byte whether it succeeds or fails, so
  // the loop ends.
  for (size_t i = 0; i < text.size();) {
    char32_t cp;
    int b = DecodeUtf8(text, i, cp) ? UnicodeToCp1252(cp) : -1;
    out += b < 0 ? '?' : static_cast<char>(b);
  }
  return out;
}

}  // namespace w32

namespace {

enum class Cp { Ansi, Utf8, Bad };

Cp Classify(UINT cp) {
  switch (cp) {
    case CP_ACP:
    case CP_OEMCP:
    case CP_THREAD_ACP:
    case 1252: return Cp::Ansi;
    case CP_UTF8: return Cp::Utf8;
    default: return Cp::Bad;
  }
}

int Fail(DWORD err) {
  SetLastError(err);
  return 0;
}

}  // namespace

UINT WINAPI GetACP() { return 1252; }

UINT WINAPI GetOEMCP() { return 1252; }

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar) {
  Cp cp = Classify(CodePage);
  if (cp == Cp::Bad || !lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
      (cchWideChar > 0 && !lpWideCharStr))
    return Fail(ERROR_INVALID_PARAMETER);
  // -1 means NUL-terminated, and the terminator is converted and counted too: "abc" gives 4. With
  // an explicit length no terminator is added to the output.
  std::string_view in(lpMultiByteStr, cbMultiByte == -1 ? std::char_traits<char>::length(lpMultiByteStr) + 1
                                                         : static_cast<size_t>(cbMultiByte));
  // Holds one element per code point, so a four-byte UTF-8 sequence adds 1 to the count. Building
  // the whole result first means that a failure leaves the caller's buffer untouched.
  std::u32string out;
  out.reserve(in.size());
  if (cp == Cp::Ansi) {
    for (char c : in) out += w32::Cp1252ToUnicode(static_cast<unsigned char>(c));
  } else {
    for (size_t i = 0; i < in.size();) {
      char32_t c;
      if (w32::DecodeUtf8(in, i, c)) {
        out += c;
      } else {
        if (dwFlags & MB_ERR_INVALID_CHARS) return Fail(ERROR_NO_UNICODE_TRANSLATION);
        out += U'\xFFFD';
      }
    }
  }
  if (cchWideChar == 0) return static_cast<int>(out.size());
  if (out.size() > static_cast<size_t>(cchWideChar)) return Fail(ERROR_INSUFFICIENT_BUFFER);
  for (size_t k = 0; k < out.size(); ++k) lpWideCharStr[k] = static_cast<WCHAR>(out[k]);
  return static_cast<int>(out.size());
}

int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                               LPBOOL lpUsedDefaultChar) {
  Cp cp = Classify(CodePage);
  // The default-character arguments apply only to the 1252 path; with UTF-8, passing either is an
  // error.
  if (cp == Cp::Bad || !lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
      (cbMultiByte > 0 && !lpMultiByteStr) ||
      (cp == Cp::Utf8 && (lpDefaultChar || lpUsedDefaultChar)))
    return Fail(ERROR_INVALID_PARAMETER);
  size_t n = 0;
  if (cchWideChar == -1) {
    while (lpWideCharStr[n]) ++n;
    ++n;
  } else {
    n = static_cast<size_t>(cchWideChar);
  }
  std::string out;
  out.reserve(n);
  bool usedDefault = false;
  char defaultChar = lpDefaultChar ? *lpDefaultChar : '?';
  for (size_t k = 0; k < n; ++k) {
    auto c = static_cast<char32_t>(lpWideCharStr[k]);
    bool valid = c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
    if (cp == Cp::Utf8) {
      if (!valid) {
        if (dwFlags & WC_ERR_INVALID_CHARS) return Fail(ERROR_NO_UNICODE_TRANSLATION);
        // A surrogate or out-of-range unit comes out as the three bytes EF BF BD.
        c = U'\xFFFD';
      }
      w32::AppendUtf8(out, c);
    } else {
      int b = w32::UnicodeToCp1252(c);
      if (b < 0) {
        usedDefault = true;
        out += defaultChar;
      } else {
        out += static_cast<char>(b);
      }
    }
  }
  // Set before the size checks, so a length query or a too-small buffer still reports whether a
  // substitution was made.
  if (lpUsedDefaultChar) *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
  if (cbMultiByte == 0) return static_cast<int>(out.size());
  if (out.size() > static_cast<size_t>(cbMultiByte)) return Fail(ERROR_INSUFFICIENT_BUFFER);
  // copy adds no terminator; the output has one only if the n input characters included it.
  out.copy(lpMultiByteStr, out.size());
  return static_cast<int>(out.size());
}
