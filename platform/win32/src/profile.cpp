/*
 * Reads and writes INI files through the Windows profile calls. Each call maps the file name to a
 * host path and parses the text afresh into lines that keep their exact wording and line ends;
 * nothing is cached between calls. Reads search those lines, while a write edits the list inside
 * an AtomicUpdate callback and joins it again, so comments, blank lines and untouched entries
 * survive. Section and key names are compared without regard to case, and the first match counts.
 */
#include "win32/profile.h"

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win32/atomic_file.h"
#include "win32/error.h"
#include "win32/path.h"

namespace {

namespace fs = std::filesystem;

// One line of an INI file, kept with its own line end so that a rewrite keeps it whole.
struct Line {
  enum Kind { Other, Section, Entry } kind = Other;
  std::string text;  // without the line end
  std::string eol;   // "\r\n", "\n" or "" (the last line)
  std::string name;  // section or key name, trimmed
  std::string value; // trimmed; entries only
  // Tells "key", which has no value and yields the caller's default, from "key=", whose value is
  // the empty string.
  bool hasValue = false;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Splits without loss: text plus eol of all lines gives back the input, which Join relies on. Only
// name and value are trimmed copies.
std::vector<Line> Parse(const std::string& text) {
  std::vector<Line> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    Line l;
    size_t end = nl == std::string::npos ? text.size() : nl;
    l.text = text.substr(pos, end - pos);
    if (!l.text.empty() && l.text.back() == '\r') {
      l.text.pop_back();
      l.eol = "\r";
    }
    if (nl != std::string::npos) l.eol += "\n";
    pos = nl == std::string::npos ? text.size() : nl + 1;
    std::string_view t = Trim(l.text);
    if (!t.empty() && t.front() == '[') {
      l.kind = Line::Section;
      size_t close = t.find(']');
      // Without a ']' the rest of the line is the name; text after the bracket is ignored, so "[
      // Main ] x" names the section "Main".
      l.name = std::string(Trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
    } else if (!t.empty() && t.front() != ';') {
      l.kind = Line::Entry;
      size_t eq = t.find('=');
      l.name = std::string(Trim(t.substr(0, eq)));
      if (eq != std::string_view::npos) {
        l.hasValue = true;
        l.value = std::string(Trim(t.substr(eq + 1)));
      }
    }
    lines.push_back(std::move(l));
  }
  return lines;
}

// Whether a line ends with a line feed: a last line may end with a lone "\r", which is
// no line end.
bool Ended(const Line& l) { return !l.eol.empty() && l.eol.back() == '\n'; }

std::string Join(const std::vector<Line>& lines) {
  std::string out;
  for (const auto& l : lines) out += l.text + l.eol;
  return out;
}

// The host file an INI file name stands for; "" when it names no mapped drive.
std::string HostFile(LPCSTR fileName) {
  std::string_view name = fileName;
  // A name without a separator or colon belongs to the Windows folder: "app.ini" means
  // "C:\WINDOWS\app.ini". Any other name is resolved like an ordinary path.
  bool bare = name.find_first_of("\\/") == std::string_view::npos && name.find(':') == std::string_view::npos;
  std::string win = bare ? "C:\\WINDOWS\\" + std::string(name) : std::string(name);
  if (bare) {
    std::error_code ec;
    fs::create_directories(w32::WindowsToHost("C:\\WINDOWS"), ec);  // always there on Windows
  }
  return w32::WindowsToHost(win);
}

std::vector<Line> Load(LPCSTR fileName) {
  std::string text;
  if (!fileName) return {};
  std::string host = HostFile(fileName);
  // A missing or unreadable file counts as an empty one, so the read functions fall through to
  // their defaults.
  if (host.empty() || !w32::ReadWholeFile(host, text)) return {};
  return Parse(text);
}

// Index of the first section of that name, or lines.size().
size_t FindSection(const std::vector<Line>& lines, std::string_view app) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].kind == Line::Section && w32::NamesEqualNoCase(lines[i].name, app)) return i;
  return lines.size();
}

// One past the last line of the section starting at `header`.
size_t SectionEnd(const std::vector<Line>& lines, size_t header) {
  size_t i = header + 1;
  while (i < lines.size() && lines[i].kind != Line::Section) ++i;
  return i;
}

// Searches only the first section of that name. A key that stands only in a later duplicate
// section is not found.
const Line* FindEntry(const std::vector<Line>& lines, std::string_view app, std::string_view key) {
  size_t s = FindSection(lines, app);
  if (s == lines.size()) return nullptr;
  for (size_t i = s + 1, end = SectionEnd(lines, s); i < end; ++i)
    if (lines[i].kind == Line::Entry && w32::NamesEqualNoCase(lines[i].name, key)) return &lines[i];
  return nullptr;
}

// Copies a list of names as Windows does: each NUL-terminated, a second NUL at the end.
DWORD CopyList(const std::vector<std::string>& names, LPSTR out, DWORD size) {
  // An empty list takes two NULs, so a smaller buffer gets at most an empty string.
  if (size < 2) {
    if (size) out[0] = 0;
    return 0;
  }
  DWORD used = 0;
  for (const auto& n : names) {
    if (used + n.size() + 1 > size - 1) {  // no room for this one and the final NUL
      DWORD room = size - 2 - used;
      std::memcpy(out + used, n.data(), room);
      out[size - 2] = 0;
      out[size - 1] = 0;
      return size - 2;
    }
    std::memcpy(out + used, n.c_str(), n.size() + 1);
    used += static_cast<DWORD>(n.size() + 1);
  }
  // The count includes each name's own NUL but not this final one: "ab" and "c" give 5.
  out[used] = 0;
  return used;
}

DWORD CopyString(std::string_view s, LPSTR out, DWORD size) {
  // size must be at least 1, since size - 1 would wrap at 0; the caller has turned that away. With
  // size 4, "hello" is cut to "hel" and 3 is returned.
  DWORD n = static_cast<DWORD>(s.size() < size - 1 ? s.size() : size - 1);
  std::memcpy(out, s.data(), n);
  out[n] = 0;
  return n;
}

}  // namespace

DWORD WINAPI GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                                      DWORD nSize, LPCSTR lpFileName) {
  if (!lpReturnedString || nSize == 0) return 0;
  std::vector<Line> lines = Load(lpFileName);
  if (!lpAppName) {
    std::vector<std::string> names;
    // A section is listed only if it is the first of its name. The loop must go by reference,
    // because the position of l in the vector is computed from its address.
    for (const auto& l : lines)
      if (l.kind == Line::Section && FindSection(lines, l.name) == static_cast<size_t>(&l - lines.data()))
        names.push_back(l.name);
    return CopyList(names, lpReturnedString, nSize);
  }
  if (!lpKeyName) {
    std::vector<std::string> names;
    size_t s = FindSection(lines, lpAppName);
    if (s < lines.size())
      for (size_t i = s + 1, end = SectionEnd(lines, s); i < end; ++i)
        if (lines[i].kind == Line::Entry) names.push_back(lines[i].name);
    return CopyList(names, lpReturnedString, nSize);
  }
  const Line* e = FindEntry(lines, lpAppName, lpKeyName);
  if (e && e->hasValue) {
    // One pair of matching quotes is removed, which is how a value keeps blanks at its ends. A
    // lone quote character is left alone.
    std::string_view v = e->value;
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
      v = v.substr(1, v.size() - 2);
    return CopyString(v, lpReturnedString, nSize);
  }
  // The default loses its trailing blanks, as on Windows.
  std::string_view def = lpDefault ? lpDefault : "";
  while (!def.empty() && IsBlank(def.back())) def.remove_suffix(1);
  return CopyString(def, lpReturnedString, nSize);
}

UINT WINAPI GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName) {
  char buf[64];
  DWORD n = GetPrivateProfileStringA(lpAppName, lpKeyName, "", buf, sizeof buf, lpFileName);
  // The empty default makes n zero for a missing key as well as for an empty value, and both give
  // nDefault. Null names are caught here because the call above then returned a list of names
  // instead of a value.
  if (!lpAppName || !lpKeyName || n == 0) return static_cast<UINT>(nDefault);
  // Decimal digits after an optional sign; the first other character ends the number.
  const char* p = buf;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  uint32_t value = 0;
  // "12abc" gives 12, and "abc" gives 0 rather than nDefault. The arithmetic is unsigned, so a
  // number that is too large wraps around modulo 2^32.
  for (; *p >= '0' && *p <= '9'; ++p) value = value * 10 + static_cast<uint32_t>(*p - '0');
  // The result type is unsigned, so "-5" comes back as 4294967291, which is -5 again once cast to
  // INT.
  return negative ? 0u - value : value;
}

BOOL WINAPI WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName) {
  if (!lpAppName && !lpKeyName && !lpString) return TRUE;  // "flush the cache": there is none
  if (!lpAppName || !lpFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string host = HostFile(lpFileName);
  fs::path parent = fs::path(host).parent_path();
  std::error_code ec;
  // Only the Windows folder is created on demand, by HostFile; any other folder must already
  // exist.
  if (host.empty() || !fs::is_directory(parent, ec)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  std::string app = lpAppName;
  // Null and empty mean different things here: a null key deletes the section and a null value
  // deletes the key, while an empty value writes "key=".
  std::optional<std::string> key = lpKeyName ? std::optional<std::string>(lpKeyName) : std::nullopt;
  std::optional<std::string> value = lpString ? std::optional<std::string>(lpString) : std::nullopt;

  std::string error;
  // The callback works on the text handed to it, not on an earlier read. It returns the new text,
  // or nullopt where there is nothing to change.
  bool ok = w32::AtomicUpdate(
      host,
      [&](const std::string& current, bool) -> std::optional<std::string> {
        std::vector<Line> lines = Parse(current);
        // Added lines follow the first line's ending, so a file with "\n" keeps to it; an empty
        // file gets "\r\n".
        const std::string eol = lines.empty() || !Ended(lines.front()) ? "\r\n" : lines.front().eol;
        auto entryLine = [&](const std::string& k) {
          Line l;
          l.kind = Line::Entry;
          l.name = k;
          // Reads the value unchecked, so the paths that delete must return before they call this.
          l.text = k + "=" + *value;
          l.eol = eol;
          return l;
        };
        size_t s = FindSection(lines, app);
        if (!key) {  // delete every section of that name
          if (s == lines.size()) return std::nullopt;
          while (s < lines.size()) {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(s),
                        lines.begin() + static_cast<std::ptrdiff_t>(SectionEnd(lines, s)));
            // Erasing shifts the later lines, so the next section of that name is searched for
            // afresh.
            s = FindSection(lines, app);
          }
          return Join(lines);
        }
        if (s == lines.size()) {
          if (!value) return std::nullopt;
          // Without this the new header would run on from an unfinished last line. The file "a=1"
          // becomes "a=1", a blank line, "[app]" and the new entry.
          if (!lines.empty() && !Ended(lines.back())) lines.back().eol = eol;
          if (!lines.empty() && !Trim(lines.back().text).empty()) lines.push_back(Line{Line::Other, "", eol});
          Line header;
          header.kind = Line::Section;
          header.name = app;
          header.text = "[" + app + "]";
          header.eol = eol;
          lines.push_back(header);
          lines.push_back(entryLine(*key));
          return Join(lines);
        }
        size_t end = SectionEnd(lines, s);
        for (size_t i = s + 1; i < end; ++i) {
          if (lines[i].kind != Line::Entry || !w32::NamesEqualNoCase(lines[i].name, *key)) continue;
          if (!value) {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            return Join(lines);
          }
          Line updated = entryLine(lines[i].name);  // the key keeps its spelling
          // The old ending is kept, so an entry that closes the file without a line end still
          // does.
          updated.eol = lines[i].eol.empty() ? std::string() : lines[i].eol;
          // The whole text is compared, not just the value, so "k = v" is rewritten as "k=v" even
          // if the value stays the same.
          if (updated.text == lines[i].text) return std::nullopt;
          lines[i] = updated;
          return Join(lines);
        }
        if (!value) return std::nullopt;
        // A new key goes after the section's last non-blank line.
        size_t at = end;
        while (at > s + 1 && Trim(lines[at - 1].text).empty()) --at;
        // The line before the new key may be the file's last, without a line end; it can also be
        // the section header itself when the section is empty.
        if (!Ended(lines[at - 1])) lines[at - 1].eol = eol;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), entryLine(*key));
        return Join(lines);
      },
      &error);
  if (!ok) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}
