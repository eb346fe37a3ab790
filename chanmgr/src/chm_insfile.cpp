#include "chm_insfile.h"

#include <afxwin.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "qvxw32.h"
#include "win32/atomic_file.h"
#include "win32/path.h"

namespace {

constexpr char kTitle[] = "Quorva Channel Manager";
constexpr int kShortNameMax = 99;
constexpr WORD kChmTaskProgram = 0x590;

const std::string kStars = "' " + std::string(64, '*');
const std::string kTitleLine = "' *" + std::string(20, ' ') + kTitle + std::string(21, ' ');

// The prefix of a board type's own lines and the program file of its channel-manager
// task; false for a type the interpreter has no commands for.
bool BoardPrefix(DWORD type, const char** prefix, const char** program) {
  switch (type) {
    case kChmBoardType2: *prefix = "M2", *program = "CHMRTQV2.LIB"; return true;
    case kChmBoardType6: *prefix = "M6", *program = "CHMRTQV8.LIB"; return true;
    case kChmBoardType7: *prefix = "M7", *program = "CHMRTQV8.LIB"; return true;
    case kChmBoardType8: *prefix = "M8", *program = "CHMRTQV8.LIB"; return true;
    default: return false;
  }
}

// A record's text put into a line of its own: a line break or any other control character
// in it would end the line early, or the file (Ctrl-Z), and what followed would be read as
// commands of its own; each is written as '?'.
std::string OneLine(LPCSTR text) {
  std::string line = text;
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return line;
}

class Text {
 public:
  explicit Text(std::string& out) : out_(out) {}
  void Line(std::string_view line = {}) {
    out_.append(line);
    out_.append("\r\n");
  }
  template <class... Args>
  void Format(LPCSTR format, const Args&... args) {
    CString line;
    line.Format(format, args...);
    Line(std::string_view(line.GetString(), static_cast<size_t>(line.GetLength())));
  }

 private:
  std::string& out_;
};

// Bytes as a byte list: two lower-case hexadecimal digits and a blank each.
class Bytes {
 public:
  void Byte(unsigned value) {
    static const char kDigits[] = "0123456789abcdef";
    text_ += kDigits[(value >> 4) & 15];
    text_ += kDigits[value & 15];
    text_ += ' ';
  }
  void Word(DWORD value) {
    Byte(value & 0xFF);
    Byte((value >> 8) & 0xFF);
  }
  void Data(const void* data, size_t count) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < count; ++i) Byte(p[i]);
  }
  const std::string& Get() const { return text_; }

 private:
  std::string text_;
};

template <class Record>
void MddLine(Text& out, const Record& r) {
  // A board or module without a driver of its own (a QVX-7) has no name to install.
  if (r.mddName[0] == 0) return;
  out.Format("M8INST %s %04hx %04hx %02hx %06lx %08lx", OneLine(r.mddName).c_str(), static_cast<WORD>(r.mddProgNumber),
             static_cast<WORD>(r.mddTaskNumber), static_cast<WORD>(r.mddIrqNumber), r.mddDataSize, r.mddFlags);
}

// The configuration name's file-name part (after its last "\" or "/"), at most 99
// characters.
CString ShortName(const CString& name) {
  const int separator = std::max(name.ReverseFind('\\'), name.ReverseFind('/'));
  return name.Mid(separator + 1).Left(kShortNameMax);
}

void BoardBlock(const CChmModel& model, const CHM_BOARD_INFO& board, DWORD task, const char* prefix,
                const char* program, const ChmBoardIdentifierFn& identifier, Text& out) {
  out.Line(kStars);
  out.Line(kTitleLine);
  out.Format("' *                    Board number: %lu", board.number);
  out.Line(kStars);

  // The board's channels, in table order, and the data they take on the board.
  std::vector<const CHM_CHANNEL_INFO*> channels;
  DWORD dataSize = 0;
  for (INT_PTR i = 0; i < model.m_channels.GetSize(); ++i) {
    const CHM_CHANNEL_INFO& c = model.m_channels.ElementAt(i);
    if (model.GetChannelBoardIdOf(c) != board.id) continue;
    channels.push_back(&c);
    dataSize += static_cast<DWORD>(std::strlen(c.name)) + c.cpsSize + 17;
  }
  if (dataSize != 0) {
    out.Line("' select board");
    out.Format("%sDEVICE %hx TIMEOUT=30", prefix, static_cast<WORD>(identifier(board.number)));
    out.Line("' install mdd");
    MddLine(out, board);
    for (const CHM_CHANNEL_INFO* c : channels) {
      if (CChmModel::GetIdKind(c->parentId) != CHM_ID_MODULE) continue;
      const int m = model.FindModule(c->parentId);
      if (m >= 0) MddLine(out, model.m_modules.ElementAt(m));
    }
    out.Line("' install chm task");
    out.Format("%sINST %s %04hx %04hx 00 %06lx 00000000", prefix, program, kChmTaskProgram, static_cast<WORD>(task),
               dataSize);
    out.Line("' reset data write pointer");
    Bytes reset;
    reset.Word(task);
    out.Line(std::string(prefix) + "CMD 48 02 " + reset.Get());
    out.Line("' write channel data into data area of chm task ...");
    for (const CHM_CHANNEL_INFO* c : channels) {
      DWORD type = 0, mddTask = 0;
      model.GetParent(*c, &type, &mddTask);
      const size_t nameLength = std::strlen(c->name);
      Bytes record;
      record.Word(static_cast<DWORD>(nameLength) + c->cpsSize + 19);
      record.Word(task);
      record.Data("channelname:", 12);
      record.Data(c->name, nameLength);
      record.Byte(0);
      record.Word(mddTask);
      record.Word(c->cpsSize);
      if (c->cps) record.Data(c->cps, c->cpsSize);
      out.Line("' channel: " + OneLine(c->name));
      out.Line(std::string(prefix) + "CMD 4b 0f " + record.Get());
    }
    out.Line("' set name of configuration");
    const CString shortName = ShortName(model.m_configName);
    Bytes name;
    name.Data(shortName.GetString(), static_cast<size_t>(shortName.GetLength()));
    CString head;
    head.Format("%sPAR %04hx 00 ", prefix, static_cast<WORD>(task));
    out.Line(std::string(head.GetString()) + name.Get() + "00");
  }
  out.Line(kStars);
  out.Line();
}

}  // namespace

DWORD ChmBoardIdentifier(DWORD card) {
  BYTE record[80] = {};
  record[0] = sizeof record;
  if (qv8_get_config(static_cast<WORD>(card), record, sizeof record) == 0) return card;
  return static_cast<DWORD>(record[16] | record[17] << 8 | record[18] << 16 | static_cast<DWORD>(record[19]) << 24);
}

int ChmFormatInsFile(const CChmModel& model, DWORD task, const ChmBoardIdentifierFn& identifier, std::string& text) {
  text.clear();
  Text out(text);
  out.Line(kStars);
  out.Line(kTitleLine);
  out.Line("' *");
  out.Line("' * This file was created from Quorva-Channel-Manager (CHM).");
  out.Line("' * Use this file to install the Channel-Manager task and to");
  out.Line("' * transfer your channel configuration.");
  out.Line("' *");
  out.Line(kStars);
  out.Line();
  out.Line();
  for (INT_PTR i = 0; i < model.m_boards.GetSize(); ++i) {
    const CHM_BOARD_INFO& board = model.m_boards.ElementAt(i);
    const char* prefix = nullptr;
    const char* program = nullptr;
    if (!BoardPrefix(board.type, &prefix, &program)) return -1;
    BoardBlock(model, board, task, prefix, program, identifier, out);
  }
  return 0;
}

int ChmCreateInsFile(const CChmModel& model, LPCSTR path, DWORD task) {
  // The file's lines carry the task number in 16 bits: a larger one would install and fill
  // another task than the one asked for.
  if (task > 0xFFFF) {
    AfxMessageBox("Configuration Error", MB_ICONSTOP);
    return -1;
  }
  std::string text;
  const int result = ChmFormatInsFile(model, task, &ChmBoardIdentifier, text);
  // Written whole into a new file that then replaces the old one, so that a failed write
  // leaves the previous file, or none, as it was.
  const CString name = path ? path : "";
  const std::string host = name.IsEmpty() ? std::string() : w32::WindowsToHost(w32::FullWindowsPath(name.GetString()));
  if (const int err = w32::ReplaceWholeFile(host, text)) {
    CFileException e(CFileException::ErrnoToException(err), err, name);
    char reason[512] = {};
    e.GetErrorMessage(reason, sizeof reason);
    ::MessageBoxA(nullptr, CString("Couldn't create file: ") + reason, AfxGetAppName(), MB_OK);
    return 7;
  }
  if (result != 0) AfxMessageBox("Configuration Error", MB_ICONSTOP);
  return result;
}

CString ChmDefaultInsName(const CString& configName) {
  const int dot = configName.ReverseFind('.');
  if (dot < 0 || dot < configName.ReverseFind('\\')) return CString();
  return configName.Left(dot) + ".ins";
}
