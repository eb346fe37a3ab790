/*
 * Turns hive text in the REGEDIT4 form into a tree of keys and back again, matching names without
 * regard to case. Reading goes line by line: a key line selects a section, the value lines after
 * it fill that section, and the first line that makes no sense ends the reading, with the rest
 * handed back as it stands. Writing walks the tree depth first and puts such a rest behind a
 * marker line, where the next reading stops, so it passes through repeated saves. Nothing here
 * takes a lock, so callers must guard a tree they share.
 */
#include "registry_store.h"

#include <cstdio>

#include "win32/path.h"

namespace w32::reg {

// Orders by folded bytes, and a name that is a prefix of another comes first: "abc" against "ABCD"
// gives -1. The bytes are compared unsigned, so those from 0x80 up sort the same whether or not
// char is signed.
int CompareFolded(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    auto x = static_cast<unsigned char>(w32::FoldUpper(a[i]));
    auto y = static_cast<unsigned char>(w32::FoldUpper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

Key* Key::Child(std::string_view child) const {
  auto it = subkeys.find(child);
  return it == subkeys.end() ? nullptr : it->second.get();
}

// Sets created to true for a new key but does not reset it otherwise, so callers must start it at
// false. An existing key keeps the spelling it was first given.
Key& Key::Ensure(std::string_view child, bool* created) {
  auto it = subkeys.find(child);
  if (it != subkeys.end()) return *it->second;
  auto key = std::make_unique<Key>();
  key->name = std::string(child);
  // Taken before the pointer is moved into the map. The Key itself stays where it is on the heap,
  // so the reference remains good.
  Key& ref = *key;
  subkeys.emplace(key->name, std::move(key));
  if (created) *created = true;
  return ref;
}

// The result points into the values vector, so adding or erasing a value can invalidate it.
Value* Key::FindValue(std::string_view valueName) {
  for (auto& v : values)
    if (EqualFolded(v.name, valueName)) return &v;
  return nullptr;
}

Key* FindPath(Key& root, const std::vector<std::string>& path) {
  Key* k = &root;
  for (const auto& seg : path) {
    k = k->Child(seg);
    if (!k) return nullptr;
  }
  return k;
}

// Since created is passed through each step, it ends up true if at least one segment on the way
// was missing. An empty path gives the root.
Key& EnsurePath(Key& root, const std::vector<std::string>& path, bool* created) {
  Key* k = &root;
  for (const auto& seg : path) k = &k->Ensure(seg, created);
  return *k;
}

// ---- Reading -------------------------------------------------------------------------

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// Strips a carriage return as well, so files with CRLF line ends read the same as those with LF.
std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && (IsSpace(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  return s;
}

bool StartsWithFolded(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualFolded(s.substr(0, prefix.size()), prefix);
}

// Holds a view of the text and a reference to the roots, so both must outlive it. The roots must
// not be empty, because an error message uses the first one.
class Reader {
 public:
  Reader(std::string_view text, const std::vector<RootName>& roots) : text_(text), roots_(roots) {}

  Parsed Run() {
    Parsed out;
    Key* section = nullptr;
    bool sawHeader = false;
    while (!AtEnd()) {
      // Remembered before the line is consumed, so that a bad line becomes part of the unread
      // text. For a hex value running over several lines, this is where the value begins.
      size_t lineStart = pos_;
      int lineNo = line_ + 1;
      std::string_view line = TrimRight(NextLine());
      // Tested ahead of the other forms, so text set aside by an earlier save is not parsed again
      // and does not count as new damage.
      if (line == REG_UNREAD_MARKER) {
        out.unread = std::string(text_.substr(pos_));
        return out;
      }
      std::string_view body = TrimLeft(line);
      std::string reason;
      if (body.empty()) continue;
      // The first line that is not blank must be the header; even a comment ahead of it counts as
      // damage.
      if (!sawHeader) {
        if (body == "REGEDIT4") {
          sawHeader = true;
          continue;
        }
        reason = "the file does not start with REGEDIT4";
      } else if (body.front() == ';') {
        continue;
      } else if (body.front() == '[') {
        section = Section(body, out.root, reason);
      } else if (body.front() == '"' || body.front() == '@') {
        if (!section)
          reason = "a value outside any key";
        else
          ValueLine(body, *section, reason);
      } else {
        reason = "not a key or a value";
      }
      if (!reason.empty()) {
        out.unread = std::string(text_.substr(lineStart));
        out.damaged = true;
        out.damageLine = lineNo;
        out.damageReason = reason;
        return out;
      }
    }
    return out;
  }

 private:
  bool AtEnd() const { return pos_ >= text_.size(); }

  std::string_view NextLine() {
    size_t nl = text_.find('\n', pos_);
    size_t end = nl == std::string_view::npos ? text_.size() : nl;
    std::string_view line = text_.substr(pos_, end - pos_);
    pos_ = nl == std::string_view::npos ? text_.size() : nl + 1;
    ++line_;
    return line;
  }

  Key* Section(std::string_view body, Key& root, std::string& reason) {
    // Refuses "[]" as well as the "[-" form, which in registry files asks for a key to be deleted.
    if (body.back() != ']' || body.size() < 3 || body[1] == '-') {
      reason = "a malformed key line";
      return nullptr;
    }
    std::string_view name = body.substr(1, body.size() - 2);
    std::vector<std::string> segs;
    size_t start = 0;
    for (;;) {
      size_t bs = name.find('\\', start);
      std::string_view seg = name.substr(start, bs == std::string_view::npos ? std::string_view::npos : bs - start);
      // A leading, trailing or doubled backslash gives an empty segment and is refused. This is
      // stricter than the splitting of API paths, which drops such segments.
      if (seg.empty()) {
        reason = "an empty key name";
        return nullptr;
      }
      segs.emplace_back(seg);
      if (bs == std::string_view::npos) break;
      start = bs + 1;
    }
    for (const auto& r : roots_) {
      if (!EqualFolded(segs.front(), r.name)) continue;
      // The root name gives way to its prefix: with the prefix SOFTWARE, Classes, a section
      // HKEY_CLASSES_ROOT\x becomes SOFTWARE\Classes\x. A section that appears twice leads to the
      // same key, so its values are merged.
      std::vector<std::string> path = r.prefix;
      path.insert(path.end(), segs.begin() + 1, segs.end());
      return &EnsurePath(root, path);
    }
    reason = "a key outside " + roots_.front().name;
    return nullptr;
  }

  // A quoted string with the escapes \\ and \"; `s` starts at the opening quote.
  static bool Quoted(std::string_view& s, std::string& out) {
    // On success s is moved past the closing quote so the caller can go on from there. On failure
    // s is unchanged, but out may hold part of the string.
    out.clear();
    for (size_t i = 1; i < s.size(); ++i) {
      char c = s[i];
      if (c == '"') {
        s.remove_prefix(i + 1);
        return true;
      }
      if (c == '\\') {
        if (i + 1 >= s.size() || (s[i + 1] != '\\' && s[i + 1] != '"')) return false;
        c = s[++i];
      }
      out.push_back(c);
    }
    return false;
  }

  void ValueLine(std::string_view body, Key& key, std::string& reason) {
    // The value is built here and reaches the key at the very end, so a malformed line leaves the
    // key as it was.
    Value v;
    std::string_view rest = body;
    if (rest.front() == '@') {
      rest.remove_prefix(1);
    } else if (!Quoted(rest, v.name)) {
      reason = "a malformed value name";
      return;
    }
    rest = TrimLeft(rest);
    if (rest.empty() || rest.front() != '=') {
      reason = "no '=' after the value name";
      return;
    }
    rest = TrimLeft(rest.substr(1));
    if (!rest.empty() && rest.front() == '"') {
      std::string s;
      if (!Quoted(rest, s) || !TrimLeft(rest).empty()) {
        reason = "a malformed string";
        return;
      }
      v.type = REG_SZ;
      v.data = s;
      v.data.push_back('\0');
    } else if (StartsWithFolded(rest, "dword:")) {
      rest.remove_prefix(6);
      // At most 8 digits fit into 32 bits, so the shifts below lose nothing.
      if (rest.empty() || rest.size() > 8) {
        reason = "a malformed dword";
        return;
      }
      DWORD d = 0;
      for (char c : rest) {
        int h = HexDigit(c);
        if (h < 0) {
          reason = "a malformed dword";
          return;
        }
        d = (d << 4) | static_cast<DWORD>(h);
      }
      v.type = REG_DWORD;
      // The low byte goes first whatever the host's byte order: "dword:1f" is stored as 1f 00 00
      // 00.
      for (int i = 0; i < 4; ++i) v.data.push_back(static_cast<char>((d >> (8 * i)) & 0xFF));
    } else if (StartsWithFolded(rest, "hex")) {
      rest.remove_prefix(3);
      v.type = REG_BINARY;
      if (!rest.empty() && rest.front() == '(') {
        size_t close = rest.find(')');
        // A close of 1 means empty parentheses and one above 9 means more than 8 digits. For "(7)"
        // close is 2, which leaves one digit.
        if (close == std::string_view::npos || close == 1 || close > 9) {
          reason = "a malformed value type";
          return;
        }
        DWORD t = 0;
        for (char c : rest.substr(1, close - 1)) {
          int h = HexDigit(c);
          if (h < 0) {
            reason = "a malformed value type";
            return;
          }
          t = (t << 4) | static_cast<DWORD>(h);
        }
        v.type = t;
        rest.remove_prefix(close + 1);
      }
      if (rest.empty() || rest.front() != ':') {
        reason = "a malformed value type";
        return;
      }
      rest.remove_prefix(1);
      if (!HexBytes(rest, v.data)) {
        reason = "malformed hex bytes";
        return;
      }
    } else {
      reason = "a value of unknown form";
      return;
    }
    // When a name is repeated the last value wins, while the place and spelling of the first are
    // kept.
    if (Value* old = key.FindValue(v.name)) {
      old->type = v.type;
      old->data = std::move(v.data);
    } else {
      key.values.push_back(std::move(v));
    }
  }

  // Comma-separated bytes; a line ending in a backslash continues on the next one.
  bool HexBytes(std::string_view rest, std::string& out) {
    for (;;) {
      rest = TrimLeft(TrimRight(rest));
      bool more = !rest.empty() && rest.back() == '\\';
      if (more) rest = TrimRight(rest.substr(0, rest.size() - 1));
      while (!rest.empty()) {
        int hi = HexDigit(rest[0]);
        if (hi < 0) return false;
        int b = hi;
        size_t used = 1;
        // A byte may have one digit or two, so "1,0a" gives 01 0a.
        if (rest.size() > 1 && HexDigit(rest[1]) >= 0) {
          b = hi * 16 + HexDigit(rest[1]);
          used = 2;
        }
        out.push_back(static_cast<char>(b));
        rest = TrimLeft(rest.substr(used));
        if (rest.empty()) break;
        if (rest.front() != ',') return false;
        rest = TrimLeft(rest.substr(1));
        // A comma may end the text just when a backslash followed it, as the next byte is then on
        // the following line.
        if (rest.empty() && !more) return false;  // a trailing comma with nothing after it
      }
      if (!more) return true;
      if (AtEnd()) return false;
      // Moves the reader's own position, so Run goes on after the last continuation line and the
      // line count stays right.
      rest = NextLine();
    }
  }

  std::string_view text_;
  const std::vector<RootName>& roots_;
  size_t pos_ = 0;
  int line_ = 0;
};

// ---- Writing -------------------------------------------------------------------------

void AppendQuoted(std::string& out, std::string_view s) {
  out.push_back('"');
  for (char c : s) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
}

// A REG_SZ is written as a quoted string when it reads back to exactly the same bytes.
bool WritableAsString(const Value& v) {
  if (v.type != REG_SZ || v.data.empty() || v.data.back() != '\0') return false;
  // The final terminator is left out of the check. A zero further in would cut the string short,
  // and a line break would split the line for the reader; such values are written as hex instead.
  for (size_t i = 0; i + 1 < v.data.size(); ++i) {
    char c = v.data[i];
    if (c == '\0' || c == '\n' || c == '\r') return false;
  }
  return true;
}

void AppendValue(std::string& out, const Value& v) {
  std::string line;
  if (v.name.empty())
    line = "@";
  else
    AppendQuoted(line, v.name);
  line.push_back('=');
  char buf[32];
  if (WritableAsString(v)) {
    AppendQuoted(line, std::string_view(v.data).substr(0, v.data.size() - 1));
  } else if (v.type == REG_DWORD && v.data.size() == 4) {
    DWORD d = 0;
    for (int i = 3; i >= 0; --i) d = (d << 8) | static_cast<unsigned char>(v.data[static_cast<size_t>(i)]);
    std::snprintf(buf, sizeof buf, "dword:%08x", d);
    line += buf;
  } else {
    if (v.type == REG_BINARY) {
      line += "hex:";
    } else {
      std::snprintf(buf, sizeof buf, "hex(%x):", v.type);
      line += buf;
    }
    for (size_t i = 0; i < v.data.size(); ++i) {
      // Without the cast, a negative char would be widened and print as more than two digits.
      std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned char>(v.data[i]));
      line += buf;
      if (i + 1 < v.data.size()) {
        line.push_back(',');
        // The break comes after a comma, so the line ends in ",\" and HexBytes accepts the open
        // comma. The two blanks that start the next line are trimmed on reading.
        if (line.size() >= 76) {  // continue long lines as regedit does
          out += line;
          out += "\\\n";
          line = "  ";
        }
      }
    }
  }
  out += line;
  out.push_back('\n');
}

void AppendKey(std::string& out, const Key& key, const std::string& path, bool isRoot) {
  // A root without values gets no section, but other keys are written even when empty, or they
  // would be gone after a reload.
  if (!isRoot || !key.values.empty()) {
    out += "\n[" + path + "]\n";
    for (const auto& v : key.values) AppendValue(out, v);
  }
  for (const auto& [name, child] : key.subkeys) AppendKey(out, *child, path + "\\" + child->name, false);
}

}  // namespace

Parsed ParseHive(std::string_view text, const std::vector<RootName>& roots) { return Reader(text, roots).Run(); }

std::string WriteHive(const Key& root, const std::string& rootName, std::string_view unread) {
  std::string out = "REGEDIT4\n";
  AppendKey(out, root, rootName, true);
  if (!unread.empty()) {
    out += "\n" REG_UNREAD_MARKER "\n";
    out += unread;
  }
  return out;
}

}  // namespace w32::reg
