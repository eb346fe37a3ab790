// INS to INF: every line of the INS file, normalised, becomes a line of the INF text that
// the board's flash loader executes; each MxINST line's program file is placed (measured,
// copied into board RAM or programmed into the flash) and followed by its 'Flash line.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "flash_api.h"
#include "flash_internal.h"
#include "ins_to_inf.h"
#include "qvxw32.h"

namespace flash {

namespace {

// The command keywords, each in its M8, M7 and M6 form: how many fields they take and how
// many hexadecimal digits their fields are padded to (0: left as it is).
struct Rule {
  const char* verb;
  size_t minFields, maxFields;   // maxFields 0: no limit
  std::vector<unsigned> widths;  // by field index; fields beyond take `further`
  unsigned further;
};

const Rule kRules[] = {
    {"DEVICE", 2, 0, {0, 4}, 0},
    {"INST", 7, 7, {0, 0, 4, 4, 2, 6, 8}, 0},
    {"PAR", 4, 0, {0, 4, 4}, 2},
    {"PROC", 3, 3, {0, 4, 4}, 0},
    {"FUNC", 3, 0, {0, 4, 4}, 2},
    {"CMD", 4, 0, {0, 2}, 2},
};

const Rule* RuleFor(const CString& keyword) {
  if (keyword.GetLength() < 3 || keyword[0] != 'M' || (keyword[1] != '6' && keyword[1] != '7' && keyword[1] != '8'))
    return nullptr;
  const CString verb = keyword.Mid(2);
  for (const Rule& r : kRules)
    if (verb == r.verb) return &r;
  return nullptr;
}

std::vector<CString> SplitAtBlanks(const CString& line) {
  std::vector<CString> fields;
  int i = 0;
  const int n = line.GetLength();
  while (i < n) {
    while (i < n && line[i] == ' ') ++i;
    int start = i;
    while (i < n && line[i] != ' ') ++i;
    if (i > start) fields.push_back(line.Mid(start, i - start));
  }
  return fields;
}

bool IsInstLine(const CString& line) {
  return line.Left(6) == "M8INST" || line.Left(6) == "M7INST" || line.Left(6) == "M6INST";
}

// The weekday, month, blank-padded day, time and year of now, in local time.
CString CreationTime() {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  SYSTEMTIME t;
  ::GetLocalTime(&t);
  CString text;
  text.Format("%s %s %2d %02d:%02d:%02d %04d", kDays[t.wDayOfWeek % 7], kMonths[(t.wMonth + 11) % 12],
              static_cast<int>(t.wDay), static_cast<int>(t.wHour), static_cast<int>(t.wMinute),
              static_cast<int>(t.wSecond), static_cast<int>(t.wYear));
  return text;
}

}  // namespace

WORD NormalizeInsLine(CString& line) {
  line.Trim();
  line.MakeUpper();
  std::vector<CString> fields = SplitAtBlanks(line);
  const Rule* rule = fields.empty() ? nullptr : RuleFor(fields[0]);
  if (!rule) return line.IsEmpty() || line[0] == '\'' || line[0] == ';' ? 0 : 1;
  if (fields.size() < rule->minFields || (rule->maxFields && fields.size() > rule->maxFields)) return 1;
  for (size_t i = 1; i < fields.size(); ++i) {
    const unsigned width = i < rule->widths.size() ? rule->widths[i] : rule->further;
    if (!width) continue;
    const int length = fields[i].GetLength();
    if (length > static_cast<int>(width)) {
      Box("Parameter error!\r\nIn line: " + line + "\r\nAt parameter: " + fields[i]);
      return 1;
    }
    fields[i] = CString('0', static_cast<int>(width) - length) + fields[i];
  }
  CString joined = fields[0];
  for (size_t i = 1; i < fields.size(); ++i) joined += " " + fields[i];
  line = joined;
  return 0;
}

CString InfPathOf(const CString& ins) {
  const int nameStart = std::max(ins.ReverseFind('\\'), ins.ReverseFind('/')) + 1;
  const int dot = ins.ReverseFind('.');
  if (dot < nameStart) return CString();
  return ins.Left(dot + 1) + "inf";
}

}  // namespace flash

using namespace flash;

WORD WINAPI qv8_install_flash(const char* insPath, BYTE mode, DWORD start, DWORD* next, WORD* loaderTask) {
  if (next) *next = start;
  if (loaderTask) *loaderTask = kLoaderTask;
  DWORD current = start;

  const CString ins = insPath ? insPath : "";
  const CString inf = InfPathOf(ins);
  if (inf.IsEmpty()) {
    Box("Error!\r\nNo ins file selected.");
    return 200;
  }

  CStdioFile in, out;
  if (!in.Open(ins, CFile::modeRead | CFile::typeText)) {
    Box("Error!\r\nError at opening ins file.");
    return 100;
  }
  if (!out.Open(inf, CFile::modeCreate | CFile::modeWrite | CFile::typeText)) {
    in.Close();
    Box("Error!\r\nError at opening inf file.");
    return 100;
  }
  auto fail = [&](WORD result, const char* text) -> WORD {
    in.Close();
    out.Close();
    if (text) Box(text);
    return result;
  };

  for (;;) {
    char buffer[256] = {};
    const bool got = in.ReadString(buffer, sizeof buffer) != nullptr;
    CString line = got ? buffer : "";
    if (!line.IsEmpty() && line[line.GetLength() - 1] == '\n') line = line.Left(line.GetLength() - 1);
    if (NormalizeInsLine(line))
      return fail(100, "Error!\r\nSyntax error at ins file.\r\nPlease check with ins file editor.");
    line += "\n";

    if (IsInstLine(line)) {
      std::vector<CString> fields = SplitAtBlanks(line.Left(line.GetLength() - 1));
      if (fields.size() < 4) return fail(100, "Error!\r\nSyntax error at ins file.\r\nPlease check with ins file editor.");
      if (std::strtoul(fields[3], nullptr, 16) == kLoaderTask)
        return fail(300, "Error!\r\nTasknumber 0x3ff is used by flash loader.");
      const int extension = line.Find('.');
      if (extension < 0) return fail(300, "Error!\r\nWrong file name at MxINST command.");
      CString name = line.Mid(7, extension + 4 - 7);
      name = (name + CString(' ', 12)).Left(12);
      CString file = name;
      file.TrimRight(' ');
      DWORD size = 0;
      if (qv_file_to_qv8(file, 0, current, &size, mode)) return fail(1, nullptr);
      // Keyword, the 12-column name, then the rest from the program number on.
      const int programField = 7 + fields[1].GetLength() + 1;
      out.WriteString(line.Left(7) + name + line.Mid(programField));
      char flashLine[64] = {};
      qv_create_m8insf(flashLine, size, &current, mode);
      if (qv_get_file_date(file, flashLine + 24))
        return fail(0xFFFF, "Error!\r\nError at reading file information.");
      out.WriteString(flashLine);
    } else {
      out.WriteString(line);
    }
    if (!got || std::feof(in.m_pStream)) break;
  }

  out.WriteString("\n' Creation: " + CreationTime() + "\n");
  in.Close();
  out.Close();
  if (loaderTask) *loaderTask = kLoaderTask;
  if (next) *next = current;
  return 0;
}

// Places one file: mode 0 only measures it, 1 copies it into board RAM at the address,
// 2 programs it into the flash at that offset, in blocks of at most 128 bytes.
WORD WINAPI qv_file_to_qv8(const char* file, DWORD fileOffset, DWORD boardAddress, DWORD* fileSize, BYTE mode) {
  if (fileSize) *fileSize = 0;
  const CString name = file ? file : "";
  FILE* f = file ? std::fopen(file, "rb") : nullptr;
  if (!f) {
    Box("Error!\r\nError at opening file: " + name + "\r\nPlease check if file is in selected ins file directory.");
    return 1;
  }
  DWORD length = 0;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const auto end = std::ftell(f);
    length = end > 0 ? static_cast<DWORD>(end) : 0;
  }
  if (fileSize) *fileSize = length;
  if (mode == 0) {
    std::fclose(f);
    return 0;
  }
  if (std::fseek(f, static_cast<int32_t>(fileOffset), SEEK_SET) != 0) {
    std::fclose(f);
    Box("Error!\r\nError at reading file: " + name);
    return 1;
  }
  if (mode == 1) qv8_set_ram_pointer(boardAddress);
  const Selection sel = CurrentSelection();
  DWORD address = boardAddress;
  uint8_t block[128];
  size_t n = 0;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) {
    if (mode == 2) {
      qv8_program_flash(sel.selector, sel.id, address, static_cast<WORD>(n), block);
      address += static_cast<DWORD>(n);
    } else if (mode == 1) {
      qv8_write_ram(static_cast<WORD>(n), block);
    }
  }
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) {
    Box("Error!\r\nError at reading file: " + name);
    return 1;
  }
  return 0;
}

// "'Flash " + address + " " + size, 8 upper-case hex digits each (24 characters); the
// address advances to the next placement.
void WINAPI qv_create_m8insf(char* line, DWORD fileSize, DWORD* address, BYTE mode) {
  if (!line || !address) return;
  const DWORD shown = mode == 2 ? StoredAddress(*address) : *address;
  std::snprintf(line, 25, "'Flash %08X %08X", static_cast<unsigned>(shown), static_cast<unsigned>(fileSize));
  *address = NextPlacement(*address, fileSize);
}

// " dd.mm.yyyy hh:mm:ss\n": the file's last write in local time, through the FAT words.
WORD WINAPI qv_get_file_date(const char* file, char* text) {
  HANDLE h = ::CreateFileA(file, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 1;
  FILETIME written, local;
  WORD date = 0, time = 0;
  WORD result = 0;
  if (!::GetFileTime(h, nullptr, nullptr, &written)) {
    result = 2;
  } else if (!::FileTimeToLocalFileTime(&written, &local)) {
    result = 3;
  } else if (!::FileTimeToDosDateTime(&local, &date, &time)) {
    result = 4;
  } else if (text) {
    std::snprintf(text, 22, " %02i.%02i.%04i %02i:%02i:%02i\n", date & 0x1F, (date >> 5) & 0x0F, (date >> 9) + 1980,
                  time >> 11, (time >> 5) & 0x3F, (time & 0x1F) * 2);
  }
  ::CloseHandle(h);
  return result;
}

DWORD WINAPI qv_upcase_line(char* line) {
  if (!line) return 0;
  DWORD n = 0;
  for (; line[n]; ++n)
    if (line[n] >= 'a' && line[n] <= 'z') line[n] = static_cast<char>(line[n] - 'a' + 'A');
  return n;
}

// Kept for the library's callers; they accept their argument and change nothing.
void WINAPI qv_convert_line_M8DEVICE(DWORD) {}
void WINAPI qv_convert_line_M8INST(DWORD) {}
void WINAPI qv_convert_line_M8PAR(DWORD) {}
void WINAPI qv_convert_line_M8PROC(DWORD) {}
void WINAPI qv_convert_line_M8CMD(DWORD) {}
void WINAPI qv_convert_line_M8FUNC(DWORD) {}
