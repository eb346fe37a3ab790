/*
 * Helpers for table files and texts: ReadTableLines loads a file, SplitFields cuts a line at
 * blanks, and ReadTableNumber parses a field.
 */
#include "main_frame.h"

#include <cstdlib>

WORD SplitFields(const CString& line, CString* fields, WORD maxFields) {
  for (WORD i = 0; i < maxFields; ++i) fields[i].Empty();
  CString rest = line;
  rest.Trim();
  WORD count = 0;
  // Text beyond the last place is dropped: "a b c" with two places gives "a" and "b".
  while (count < maxFields) {
    const int blank = rest.Find(' ');
    if (blank < 0) {
      fields[count++] = rest;
      break;
    }
    fields[count++] = rest.Left(blank);
    rest = rest.Mid(blank + 1);
    rest.Trim();
  }
  return count;
}

bool ReadTableNumber(const CString& field, int base, WORD* value) {
  const char* s = field.GetString();
  char* end = nullptr;
  const auto v = std::strtoul(s, &end, base);
  // strtoul accepts a sign and would wrap "-1" to a huge number, so signed text is refused.
  if (end == s || *s == '-' || *s == '+') return false;
  *value = WORD(v);
  return true;
}

CString LoadShellString(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

bool ReadTableLines(const CString& path, CStringArray& lines) {
  lines.RemoveAll();
  CStdioFile file;
  if (!file.Open(path, CFile::modeRead | CFile::typeText)) return false;
  try {
    CString line;
    while (file.ReadString(line)) lines.Add(line);
    file.Close();
  } catch (CFileException* e) {
    e->Delete();
    // Abort closes the file without throwing again.
    file.Abort();
    lines.RemoveAll();
    return false;
  }
  return true;
}
