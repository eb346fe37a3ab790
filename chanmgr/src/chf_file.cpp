/*
 * Turns the boards, modules and channels of a CChmModel into lines of text and rebuilds a model
 * from such lines. Reading has two stages: ChfParse has a Parser check the whole text and collect
 * records in a ChfContents, and ChfApply then empties the model's tables and fills them, so
 * damaged text is refused before the tables are touched. Writing goes through ChfFormat, which
 * builds the full text with a Writer before ChmWriteConfig hands it on to replace the file. Both
 * directions share the title, the section markers and the bracketed keys, so a change to one of
 * these has to be made on both sides.
 */
#include "chf_file.h"

#include <afxwin.h>

#include <charconv>
#include <cstring>
#include <optional>
#include <unordered_set>

#include "win32/atomic_file.h"
#include "win32/path.h"

namespace {

// Stands as the first and as the last line of the text. The parser wants it in both places and
// takes a missing second one as a sign of truncation.
constexpr std::string_view kTitle = "Quorva Channel-Manager";
constexpr std::string_view kDashes = "----------------------------------------------------------------------";
constexpr std::string_view kIndent = "      ";
static_assert(kDashes.size() == 70);

constexpr std::string_view kBoardStart = "[board info start]", kBoardStop = "[board info stop]";
constexpr std::string_view kModuleStart = "[module info start]", kModuleStop = "[module info stop]";
constexpr std::string_view kChannelStart = "[channel info start]", kChannelStop = "[channel info stop]";
// ReadSection checks a line against this list to notice that another section starts or stops
// before the current one has ended.
constexpr std::string_view kMarkers[] = {kBoardStart, kBoardStop, kModuleStart, kModuleStop, kChannelStart, kChannelStop};

// ---------------------------------------------------------------- writing

class Writer {
 public:
  void Line(std::string_view text = {}) {
    out_.append(text);
    out_.append("\r\n");
  }
  // A key line with a text value; line breaks in the text become blanks, so that the
  // value stays on its line, and so does Ctrl-Z, which would end the file for a reader in
  // text mode. Every other byte is written as it stands.
  void Text(std::string_view key, std::string_view value, std::string_view indent = kIndent) {
    out_.append(indent);
    out_.append(key);
    out_.push_back('=');
    for (char c : value) out_.push_back(c == '\r' || c == '\n' || c == '\x1a' ? ' ' : c);
    out_.append("\r\n");
  }
  // The number is written in lower-case hexadecimal without a prefix, so module type 39 appears as
  // "27". The reader takes numbers as hexadecimal too, and a decimal value in a section would be
  // misread without an error.
  void Hex(std::string_view key, DWORD value) { Number(key, value, 16); }
  void Decimal(std::string_view key, DWORD value) { Number(key, value, 10, {}); }
  std::string Take() { return std::move(out_); }

 private:
  void Number(std::string_view key, DWORD value, int base, std::string_view indent = kIndent) {
    // A DWORD needs at most 8 hexadecimal or 10 decimal digits, so to_chars cannot run out of room
    // here and its error code need not be looked at.
    char digits[16];
    auto end = std::to_chars(digits, digits + sizeof digits, value, base).ptr;
    out_.append(indent);
    out_.append(key);
    out_.push_back('=');
    out_.append(digits, end);
    out_.append("\r\n");
  }
  std::string out_;
};

void Separator(Writer& w) {
  w.Line();
  w.Line(kDashes);
  w.Line();
}

// Boards and modules name their MDD fields alike, which lets one template write both. ReadBoard
// and ReadModule list the same six keys.
template <class Record>
void WriteMdd(Writer& w, const Record& r) {
  w.Text("[mdd name]", r.mddName);
  w.Hex("[mdd prog number]", r.mddProgNumber);
  w.Hex("[mdd task number]", r.mddTaskNumber);
  w.Hex("[mdd irq number]", r.mddIrqNumber);
  w.Hex("[mdd data size]", r.mddDataSize);
  w.Hex("[mdd flags]", r.mddFlags);
}

void WriteBoardSection(Writer& w, const CHM_BOARD_INFO& b) {
  w.Line(kBoardStart);
  w.Text("[name]", b.name);
  w.Text("[description]", b.description);
  w.Hex("[id]", b.id);
  w.Hex("[type]", b.type);
  w.Hex("[version]", b.version);
  w.Hex("[number]", b.number);
  WriteMdd(w, b);
  w.Line(kBoardStop);
}

void WriteModuleSection(Writer& w, const CHM_MODULE_INFO& m) {
  w.Line(kModuleStart);
  w.Text("[name]", m.name);
  w.Text("[description]", m.description);
  w.Hex("[id]", m.id);
  w.Hex("[type]", m.type);
  w.Hex("[version]", m.version);
  w.Hex("[slot number]", m.number);
  w.Hex("[board id]", m.boardId);
  WriteMdd(w, m);
  w.Line(kModuleStop);
}

void WriteChannelSection(Writer& w, const CChmModel& model, const CHM_CHANNEL_INFO& c) {
  // Parent type and task are written for information; a parent that is not configured
  // gives type 0 and task 0xffff.
  DWORD parentType = 0, task = 0xFFFF;
  // Both values are set again on failure, so the text does not depend on what GetParent may have
  // left in them.
  if (!model.GetParent(c, &parentType, &task)) parentType = 0, task = 0xFFFF;
  DWORD boardNumber = 0;
  // A channel whose board is not in the table brings up a message box, but its section is still
  // written, with board number 0. The box appears once for each such channel.
  const int b = model.FindBoard(model.GetChannelBoardIdOf(c));
  if (b >= 0)
    boardNumber = model.m_boards.ElementAt(b).number;
  else
    AfxMessageBox("Configuration Error", MB_ICONSTOP);
  w.Line(kChannelStart);
  w.Text("[name]", c.name);
  w.Text("[description]", c.description);
  w.Hex("[id]", c.id);
  w.Hex("[type]", c.type);
  w.Hex("[parent id]", c.parentId);
  w.Hex("[parent type]", parentType);
  w.Hex("[cps size]", c.cpsSize);
  // Only the text form of the parameter set is saved, not the bytes that cps points to. ChfApply
  // has the channel configured anew after reading.
  w.Text("[cps]", c.cpsText);
  w.Hex("[mdd task number]", task);
  w.Hex("[board number]", boardNumber);
  w.Line(kChannelStop);
}

// ---------------------------------------------------------------- reading

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Strips a CR as well as blanks, so that titles and numbers compare the same whether lines end in
// LF or CR LF.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// NoEquals is kept apart from Absent so that a known key without its "=" is reported as damage,
// while a line with some other key is passed over.
enum class Key { Absent, Value, NoEquals };

// A key line: a key in square brackets at its start (after any blanks), then "=".
bool IsKeyLine(std::string_view line) {
  // Given "[name]=[channel info stop]" this returns true, so HasMarker does not take a channel of
  // that name for the end of its section. A bare "[channel info stop]" has no "=" after its
  // bracket and gives false.
  size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  if (i >= line.size() || line[i] != '[') return false;
  const size_t close = line.find(']', i);
  if (close == std::string_view::npos) return false;
  i = close + 1;
  while (i < line.size() && IsBlank(line[i])) ++i;
  return i < line.size() && line[i] == '=';
}

// A section marker counts anywhere in a line but in a key line's value.
bool HasMarker(std::string_view line, std::string_view marker) {
  return line.find(marker) != std::string_view::npos && !IsKeyLine(line);
}

// A key counts only at its own place: at the start of the line after any blanks, followed
// (after any blanks) by "=". The value is everything after that first "=".
Key KeyAt(std::string_view line, std::string_view key, std::string_view* value) {
  // The closing bracket is part of the key, so "[name]" does not match a line with "[name2]". The
  // value keeps its blanks: "[name]= x" yields " x". It is set only when the result is Key::Value.
  size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  if (line.substr(i, key.size()) != key) return Key::Absent;
  i += key.size();
  while (i < line.size() && IsBlank(line[i])) ++i;
  if (i >= line.size() || line[i] != '=') return Key::NoEquals;
  *value = line.substr(i + 1);
  return Key::Value;
}

// A hexadecimal number of at most 32 bits, with blanks around it and an optional "0x".
std::optional<DWORD> Hex(std::string_view s) {
  s = Trimmed(s);
  // More than two characters are required, so a bare "0x" keeps its prefix; from_chars then stops
  // at the "x" and the text is refused.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.remove_prefix(2);
  if (s.empty()) return std::nullopt;
  DWORD value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, 16);
  // The number must use up the whole text and fit 32 bits: "0x10000001" is taken, while "12g" and
  // "1ffffffff" give no value.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// Works through the text once, line by line. It holds a view of the text and references to the
// model and the result, so all three must outlive it. The first problem found stops Next and
// becomes the error handed to the caller.
class Parser {
 public:
  Parser(std::string_view text, CChmModel& model, ChfContents& out) : text_(text), model_(model), out_(out) {}

  BOOL Run(CString& error) {
    // One record of each kind serves all sections of that kind. A key missing from a section
    // therefore keeps the value of the previous section, or the initial one in the first section;
    // the module's MDD name is the exception, being reset each time.
    CHM_BOARD_INFO board;
    CHM_MODULE_INFO module;
    CHM_CHANNEL_INFO channel;
    CChmModel::InitBoardRecord(&board);
    CChmModel::InitModuleRecord(&module);
    CChmModel::InitChannelRecord(&channel);
    int titles = 0;
    std::string_view last;
    std::string_view line;
    while (Next(&line)) {
      const std::string_view trimmed = Trimmed(line);
      if (trimmed.empty()) continue;
      // The first line that is not blank must be the title, so a file of another kind is refused
      // at once with its line number.
      if (titles == 0 && trimmed != kTitle) return Fail("line %d does not begin a channel configuration", error);
      // Lines inside a section are consumed by ReadSection and do not reach this point. If the
      // text stops right after a section, last still holds that section's start line, and the
      // check for the closing title fails.
      last = trimmed;
      if (trimmed == kTitle) {
        ++titles;
        continue;
      }
      // HeaderKey also returns true for a malformed header line. The continue then skips the check
      // at the loop's end, but Next refuses to go on once a problem is set, and the check after
      // the loop reports it.
      if (HeaderKey(line, "[user]", &out_.user) || HeaderKey(line, "[date]", &out_.date) ||
          HeaderKey(line, "[description]", &out_.description))
        continue;
      // Lines that match none of these branches, such as the dashes, the version and the record
      // counts, are passed over. The number of records follows from the sections alone.
      if (HasMarker(line, kBoardStart)) {
        if (!ReadBoard(board)) return Fail(error);
        board.status = CHM_STATUS_CONFIGURED;
        out_.records.emplace_back(board);
      } else if (HasMarker(line, kModuleStart)) {
        // Marks the name as not given. If the mark is still there after the section is read,
        // CallConfigMDD gets a view whose pointers lead into this record, so settings written
        // through it land in the module before it is stored.
        ChmCopyText(module.mddName, "leer");
        if (!ReadModule(module)) return Fail(error);
        if (std::strcmp(module.mddName, "leer") == 0) {
          CHM_MDD_CONFIG mdd = CChmModel::MddConfigOf(module);
          model_.CallConfigMDD(0, &mdd);
        }
        module.status = CHM_STATUS_CONFIGURED;
        out_.records.emplace_back(module);
      } else if (HasMarker(line, kChannelStart)) {
        if (!ReadChannel(channel)) return Fail(error);
        out_.records.emplace_back(channel);
      }
      if (!problem_.empty()) return Fail(error);
    }
    if (!problem_.empty()) return Fail(error);
    if (titles == 0) return Fail("it holds no channel configuration", error);
    // Two titles are not enough by themselves: the closing one must also be the last line that is
    // not blank, so text following it is refused too.
    if (titles < 2 || last != kTitle) return Fail("it ends before its closing line (truncated)", error);
    return TRUE;
  }

 private:
  // The next line without its LF. Any byte but NUL is text; a NUL makes the file damaged.
  bool Next(std::string_view* line) {
    // Stopping on a pending problem keeps the first error from being replaced by a later one.
    if (pos_ >= text_.size() || !problem_.empty()) return false;
    size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    *line = text_.substr(pos_, end - pos_);
    // For a last line without LF this moves one past the end of the text, which the >= test above
    // allows for.
    pos_ = end + 1;
    ++lineNo_;
    if (line->find('\0') != std::string_view::npos) {
      Problem("line %d holds binary data");
      return false;
    }
    return true;
  }

  // Takes a printf format whose only argument is the line number; a format without %d leaves it
  // unused. A string literal selects this overload, so a message built from other text has to be
  // passed as a std::string to reach the one below.
  void Problem(const char* format) {
    CString text;
    text.Format(format, lineNo_);
    problem_ = text;
  }
  void Problem(const std::string& what) {
    CString text;
    // The message goes in as an argument and not as the format, so a percent sign in it is printed
    // as it stands.
    text.Format("line %d: %s", lineNo_, what.c_str());
    problem_ = text;
  }
  BOOL Fail(CString& error) {
    error = problem_.c_str();
    return FALSE;
  }
  BOOL Fail(const char* format, CString& error) {
    Problem(format);
    return Fail(error);
  }

  // True means that the line belongs to this key, not that it was well formed; a missing "=" sets
  // the problem. If a header key occurs twice, the later value replaces the earlier one.
  bool HeaderKey(std::string_view line, std::string_view key, CString* field) {
    std::string_view value;
    switch (KeyAt(line, key, &value)) {
      case Key::Absent: return false;
      case Key::NoEquals: Problem(std::string(key) + " has no \"=\""); return true;
      case Key::Value: *field = CString(value.data(), static_cast<int>(value.size())); return true;
    }
    return false;
  }

  // A field of a section: a text or a number.
  struct Field {
    // Exactly one of text and number is set. A text must point to a buffer of kChmTextSize
    // characters, since ReadSection cuts to that size and not to one given here.
    std::string_view key;
    char* text;
    DWORD* number;
  };

  // Reads a section's lines up to its stop line; false (with the problem set) when the
  // file ends or another section begins first, or a line is malformed.
  bool ReadSection(std::string_view stop, std::string_view what, const Field* fields, size_t count,
                   std::initializer_list<std::string_view> ignored = {}) {
    // Next has already counted the start line, so this is its number, and Unended can point to
    // where the section began instead of to the end of the file.
    const int started = lineNo_;
    std::string_view line;
    while (Next(&line)) {
      // The wanted stop line is tested first because kMarkers contains it too; in the other order
      // every section would count as unended.
      if (HasMarker(line, stop)) return true;
      for (std::string_view marker : kMarkers)
        if (HasMarker(line, marker)) return Unended(what, started);
      std::string_view value;
      bool known = false;
      // An ignored key is accepted even without "=". A line that matches neither list is skipped
      // as well, so unknown keys in a section do no harm.
      for (std::string_view key : ignored)
        if (KeyAt(line, key, &value) != Key::Absent) known = true;
      for (size_t f = 0; f < count && !known; ++f) {
        const Key k = KeyAt(line, fields[f].key, &value);
        if (k == Key::Absent) continue;
        known = true;
        if (k == Key::NoEquals) {
          Problem(std::string(fields[f].key) + " has no \"=\"");
          return false;
        }
        if (fields[f].text) {
          // An overlong value is cut without an error: of 1200 characters the first 999 are kept,
          // which leaves room for the terminating zero.
          const size_t n = std::min<size_t>(value.size(), kChmTextSize - 1);
          std::memcpy(fields[f].text, value.data(), n);
          fields[f].text[n] = '\0';
        } else if (auto number = Hex(value)) {
          *fields[f].number = *number;
        } else {
          Problem("the value of " + std::string(fields[f].key) + " is not a hexadecimal number");
          return false;
        }
      }
    }
    // Next also returns false for binary data and has then set its own problem, which must not be
    // overwritten by the truncation message.
    if (problem_.empty()) Unended(what, started);
    return false;
  }

  // Returns false in every case, so that a caller can set the problem and leave in one statement.
  bool Unended(std::string_view what, int started) {
    CString text;
    text.Format("the %s section begun in line %d has no end (truncated)", std::string(what).c_str(), started);
    problem_ = text;
    return false;
  }

  bool ReadBoard(CHM_BOARD_INFO& b) {
    const Field fields[] = {{"[name]", b.name, nullptr},
                            {"[description]", b.description, nullptr},
                            {"[id]", nullptr, &b.id},
                            {"[type]", nullptr, &b.type},
                            {"[version]", nullptr, &b.version},
                            {"[number]", nullptr, &b.number},
                            {"[mdd name]", b.mddName, nullptr},
                            {"[mdd prog number]", nullptr, &b.mddProgNumber},
                            {"[mdd task number]", nullptr, &b.mddTaskNumber},
                            {"[mdd irq number]", nullptr, &b.mddIrqNumber},
                            {"[mdd data size]", nullptr, &b.mddDataSize},
                            {"[mdd flags]", nullptr, &b.mddFlags}};
    return ReadSection(kBoardStop, "board", fields, std::size(fields));
  }

  bool ReadModule(CHM_MODULE_INFO& m) {
    const Field fields[] = {{"[name]", m.name, nullptr},
                            {"[description]", m.description, nullptr},
                            {"[id]", nullptr, &m.id},
                            {"[board id]", nullptr, &m.boardId},
                            {"[type]", nullptr, &m.type},
                            {"[version]", nullptr, &m.version},
                            {"[slot number]", nullptr, &m.number},
                            {"[mdd name]", m.mddName, nullptr},
                            {"[mdd prog number]", nullptr, &m.mddProgNumber},
                            {"[mdd task number]", nullptr, &m.mddTaskNumber},
                            {"[mdd irq number]", nullptr, &m.mddIrqNumber},
                            {"[mdd data size]", nullptr, &m.mddDataSize},
                            {"[mdd flags]", nullptr, &m.mddFlags}};
    return ReadSection(kModuleStop, "module", fields, std::size(fields));
  }

  bool ReadChannel(CHM_CHANNEL_INFO& c) {
    // The reader accepts a status although WriteChannelSection writes none. The parameter-set size
    // is taken as the file gives it and reaches AddChannel through ChfApply.
    const Field fields[] = {{"[name]", c.name, nullptr},
                            {"[description]", c.description, nullptr},
                            {"[id]", nullptr, &c.id},
                            {"[type]", nullptr, &c.type},
                            {"[parent id]", nullptr, &c.parentId},
                            {"[cps size]", nullptr, &c.cpsSize},
                            {"[cps]", c.cpsText, nullptr},
                            {"[status]", nullptr, &c.status}};
    // Written for information only.
    return ReadSection(kChannelStop, "channel", fields, std::size(fields),
                       {"[parent type]", "[mdd task number]", "[board number]"});
  }

  std::string_view text_;
  // Used only to reach CallConfigMDD for modules without an MDD name; the records themselves go to
  // out_.
  CChmModel& model_;
  ChfContents& out_;
  size_t pos_ = 0;
  int lineNo_ = 0;
  // Empty as long as the text is sound. Any text in here ends the reading.
  std::string problem_;
};

// Makes name one that is not in names, and adds it: the name itself, else the name with
// "_2", "_3" ... appended (cut so that the whole stays within a record's text).
void MakeNameUnique(std::unordered_set<std::string>& names, char (&name)[kChmTextSize]) {
  // The set holds the names given out so far, so the first channel keeps its name and later ones
  // give way: three channels "Tank level" become "Tank level", "Tank level_2" and "Tank level_3".
  // A suffixed name already in the set is passed over, and an empty name may occur once like any
  // other.
  if (names.insert(name).second) return;
  const std::string base = name;
  for (int n = 2;; ++n) {
    const std::string suffix = "_" + std::to_string(n);
    // The base gives up as many characters as the suffix needs: a name of 999 characters keeps 997
    // and gets "_2", which makes 999 again.
    const std::string candidate = base.substr(0, kChmTextSize - 1 - suffix.size()) + suffix;
    if (names.insert(candidate).second) {
      ChmCopyText(name, candidate.c_str());
      return;
    }
  }
}

CString FileErrorText(CFileException& e) {
  // Zeroed first, so that the result is an empty text if no message is filled in.
  char reason[512] = {};
  e.GetErrorMessage(reason, sizeof reason);
  return reason;
}

void ShowFileBox(const CString& text) { ::MessageBoxA(nullptr, text, AfxGetAppName(), MB_OK); }

}  // namespace

// On failure error holds the reason, and out may already contain the records read before the
// damage, so it should be applied only after TRUE.
BOOL ChfParse(std::string_view text, CChmModel& model, ChfContents& out, CString& error) {
  out = ChfContents();
  return Parser(text, model, out).Run(error);
}

// Replaces the model's contents by the parsed records, in file order. A channel is configured as
// soon as it is added, when only the records before it are in the tables; ChfFormat writes boards,
// then modules, then channels. The contents are changed on the way, since duplicate channel names
// are altered in place.
void ChfApply(CChmModel& model, ChfContents& contents) {
  model.EmptyTables();
  model.m_user = contents.user;
  model.m_date = contents.date;
  model.m_description = contents.description;
  // Room for every record at once: a table grows by at most 1024 records at a time.
  INT_PTR counts[3] = {};
  // Uses the variant's index as the table number, so its alternatives must stay in the order
  // board, module, channel.
  for (const auto& record : contents.records) ++counts[record.index()];
  // Size 0 with a grow-by equal to the count makes the first Add allocate the whole table, so that
  // the following ones need not move the records.
  model.m_boards.SetSize(0, counts[0]);
  model.m_modules.SetSize(0, counts[1]);
  model.m_channels.SetSize(0, counts[2]);
  std::unordered_set<std::string> names;
  names.reserve(static_cast<size_t>(counts[2]));
  for (auto& record : contents.records) {
    if (auto* board = std::get_if<CHM_BOARD_INFO>(&record)) {
      model.m_boards.Add(*board);
    } else if (auto* module = std::get_if<CHM_MODULE_INFO>(&record)) {
      model.m_modules.Add(*module);
    } else {
      CHM_CHANNEL_INFO& channel = std::get<CHM_CHANNEL_INFO>(record);
      MakeNameUnique(names, channel.name);
      // The parameter block belongs to the record in the table, and the file supplies only its
      // size and text, so no pointer is carried over from the parsed copy.
      channel.cps = nullptr;
      model.ConfigureChannelAt(TRUE, model.AddChannel(channel, channel.cpsSize));
    }
  }
  // A grow-by of 0 returns the tables to MFC's own growth steps. Otherwise one channel added to
  // 10,000 would make room for 10,000 more, about 30 MB at 3032 bytes each.
  model.m_boards.SetSize(model.m_boards.GetSize(), 0);
  model.m_modules.SetSize(model.m_modules.GetSize(), 0);
  model.m_channels.SetSize(model.m_channels.GetSize(), 0);
}

// The date is passed in and not taken from the clock or the model, so equal arguments give equal
// text, and the model's own date can wait until the file is written.
std::string ChfFormat(const CChmModel& model, const CString& date) {
  Writer w;
  w.Line(kTitle);
  Separator(w);
  w.Decimal("[chm version]", 1);
  w.Text("[user]", static_cast<LPCTSTR>(model.m_user), {});
  w.Text("[date]", static_cast<LPCTSTR>(date), {});
  w.Text("[description]", static_cast<LPCTSTR>(model.m_description), {});
  Separator(w);
  // The three counts are decimal, unlike the numbers in the sections, and the parser does not read
  // them.
  w.Decimal("[board]", static_cast<DWORD>(model.m_boards.GetSize()));
  w.Decimal("[module]", static_cast<DWORD>(model.m_modules.GetSize()));
  w.Decimal("[channel]", static_cast<DWORD>(model.m_channels.GetSize()));
  Separator(w);
  for (INT_PTR i = 0; i < model.m_boards.GetSize(); ++i) WriteBoardSection(w, model.m_boards.ElementAt(i));
  Separator(w);
  for (INT_PTR i = 0; i < model.m_modules.GetSize(); ++i) WriteModuleSection(w, model.m_modules.ElementAt(i));
  Separator(w);
  for (INT_PTR i = 0; i < model.m_channels.GetSize(); ++i)
    WriteChannelSection(w, model, model.m_channels.ElementAt(i));
  Separator(w);
  w.Line(kTitle);
  return w.Take();
}

// Returns 0 or 7. An empty or null path gives an empty configuration and 0. A file that cannot be
// opened or read also empties the tables but keeps its name as the configuration's name. A damaged
// file leaves the tables and the name as they were.
int ChmReadConfig(CChmModel& model, LPCSTR path) {
  const CString name = path ? path : "";
  std::string text;
  if (!name.IsEmpty()) {
    // A file that cannot be read to its end is reported as one that cannot be opened.
    auto unusable = [&](CFileException& e) {
      model.EmptyTables();
      model.m_configName = name;
      model.m_user = model.m_date = model.m_description = "";
      model.m_refreshList = model.m_refreshTree = 1;
      model.m_modified = 0;
      ShowFileBox("Couldn't open source file: " + FileErrorText(e));
      return 7;
    };
    CStdioFile file;
    CFileException e;
    // Text mode turns CR LF into LF. This matters for text values, which Next and KeyAt hand on
    // untrimmed: a CR left in the text would become the last character of a name.
    if (!file.Open(name, CFile::modeRead | CFile::shareDenyWrite | CFile::typeText, &e)) return unusable(e);
    try {
      char buffer[65536];
      while (UINT n = file.Read(buffer, sizeof buffer)) text.append(buffer, n);
      file.Close();
    } catch (CFileException* fe) {
      // Abort closes the file without throwing, where a further Close could raise a second
      // exception inside this handler.
      file.Abort();
      // The message is made from the exception, so this has to come before Delete.
      const int result = unusable(*fe);
      fe->Delete();
      return result;
    }
  }
  ChfContents contents;
  CString problem;
  // With an empty name there is no text to parse, and parsing would fail for want of a title. The
  // contents stay empty, and ChfApply then clears the model.
  if (!name.IsEmpty() && !ChfParse(text, model, contents, problem)) {
    ShowFileBox("Couldn't read source file: " + name + " is damaged: " + problem + ".");
    return 7;
  }
  ChfApply(model, contents);
  model.m_configName = name;
  model.m_refreshList = model.m_refreshTree = 1;
  model.m_modified = 0;
  return 0;
}

int ChmWriteConfig(CChmModel& model, LPCSTR path) {
  const CString name = path ? path : "";
  const CString date = CTime::GetCurrentTime().Format("%Y-%m-%d, %H:%M");
  const std::string text = ChfFormat(model, date);
  // Written whole into a new file beside it that then replaces the old one, so that a
  // failed write (a full disk) leaves the previous file, or none, as it was.
  const std::string host = name.IsEmpty() ? std::string() : w32::WindowsToHost(w32::FullWindowsPath(static_cast<LPCTSTR>(name)));
  if (const int err = w32::ReplaceWholeFile(host, text)) {
    // The errno value is wrapped in a CFileException so that write errors get their wording from
    // the same place as read errors.
    CFileException e(CFileException::ErrnoToException(err), err, name);
    ShowFileBox("Couldn't open file: " + FileErrorText(e));
    return 7;
  }
  // The date and the modified flag change only after the file has been replaced, so after a failed
  // write the model still counts as unsaved if it did before.
  model.m_date = date;
  model.m_modified = 0;
  return 0;
}
