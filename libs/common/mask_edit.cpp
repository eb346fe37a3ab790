// CMaskEdit: the control lets the edit do its editing, then, at the edit's update
// notification, takes from the new text what the mask allows into the shown text and shows
// that again.
#include "mask_edit.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CMaskEdit, CEdit)
ON_WM_KEYDOWN()
ON_CONTROL_REFLECT(EN_UPDATE, OnUpdate)
END_MESSAGE_MAP()

namespace {

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// A letter of the Windows-1252 code page: ASCII letters and the accented ones (but the
// signs 0xD7 and 0xF7), and the caron and ligature letters.
bool IsLetter(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  if (c >= 0xC0 && c != 0xD7 && c != 0xF7) return true;
  return c == 0x8A || c == 0x8C || c == 0x8E || c == 0x9A || c == 0x9C || c == 0x9E || c == 0x9F;
}

}  // namespace

CMaskEdit::CMaskEdit() : prompt('0'), deletePressed(FALSE), backspacePressed(FALSE) {}

int CMaskEdit::is_hex_digit(char ch) {
  return IsDigit(ch) || (ch >= 'A' && ch <= 'F') || (ch >= 'a' && ch <= 'f') ? 1 : 0;
}

bool CMaskEdit::IsInputPos(int pos) const {
  if (pos < 0 || pos >= mask.GetLength()) return false;
  const char m = mask[pos];
  return m == '#' || m == '?' || m == 'h';
}

int CMaskEdit::IsLiteralPos(int pos) const {
  return pos >= 0 && pos < mask.GetLength() && !IsInputPos(pos) ? 1 : 0;
}

// What a position shows without an entry: its literal, or the prompt.
char CMaskEdit::Blank(int pos) const { return IsInputPos(pos) ? prompt : mask[pos]; }

int CMaskEdit::CheckMaskChar(int pos, char ch, char& out) const {
  if (pos < 0 || pos >= mask.GetLength()) return 0;
  bool ok;
  switch (mask[pos]) {
    case '#': ok = IsDigit(ch); break;
    case '?': ok = IsLetter(ch); break;
    case 'h': ok = is_hex_digit(ch) != 0; break;
    default:
      out = mask[pos];  // a literal keeps its place; the typed character is dropped
      return 1;
  }
  if (!ok) return 0;
  out = ch;
  return 1;
}

int CMaskEdit::SkipRight(int pos) const {
  while (pos < mask.GetLength() && IsLiteralPos(pos)) ++pos;
  return pos;
}

int CMaskEdit::SkipLeft(int pos) const {
  while (pos > 0 && IsLiteralPos(pos - 1)) --pos;
  return pos;
}

int CMaskEdit::SkipLiterals(int pos) const { return backspacePressed ? SkipLeft(pos) : SkipRight(pos); }

void CMaskEdit::SetMask(LPCTSTR newMask, char) {
  mask = newMask ? newMask : "";
  shownText.Empty();
  for (int i = 0; i < mask.GetLength(); ++i) shownText += Blank(i);
  if (m_hWnd) SetWindowText(shownText);
}

void CMaskEdit::SetData(LPCTSTR text) {
  const CString data = text ? text : "";
  shownText.Empty();
  int next = 0;
  for (int i = 0; i < mask.GetLength(); ++i) {
    if (!IsInputPos(i)) shownText += mask[i];
    else if (next < data.GetLength()) shownText += data[next++];
    else shownText += prompt;
  }
  if (m_hWnd) SetWindowText(shownText);
}

CString CMaskEdit::GetData() const {
  CString data;
  for (int i = 0; i < shownText.GetLength() && i < mask.GetLength(); ++i)
    if (IsInputPos(i)) data += shownText[i];
  return data;
}

void CMaskEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  deletePressed = nChar == VK_DELETE;
  backspacePressed = nChar == VK_BACK;
  CEdit::OnKeyDown(nChar, nRepCnt, nFlags);
}

// Notes where the selection starts before each message that edits, so that the update
// knows where what was put in begins.
LRESULT CMaskEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN: case WM_CHAR: case WM_PASTE: case WM_CUT: case WM_CLEAR: case WM_UNDO: case EM_UNDO:
    case EM_REPLACESEL: {
      if (!m_hWnd) break;
      int from = 0, to = 0;
      GetSel(from, to);
      const int outer = editFrom_;
      editFrom_ = std::min(from, to);
      const LRESULT result = CEdit::WindowProc(message, wParam, lParam);
      editFrom_ = outer;
      return result;
    }
    default:
      break;
  }
  return CEdit::WindowProc(message, wParam, lParam);
}

void CMaskEdit::Show(int caret) {
  SetWindowText(shownText);
  SetSel(caret, caret);  // and scrolls the caret into view
}

// The edit has replaced a range of the shown text by what was typed or pasted, leaving the
// caret after it. The text after the caret is the shown text's unchanged tail, which gives
// the replaced range; what was put in is taken one character at a time from the range's
// start, each as if typed there. A deletion blanks the range instead.
void CMaskEdit::OnUpdate() {
  int start = 0, end = 0;
  GetSel(start, end);
  CString text;
  GetWindowText(text);
  if (text == shownText) return;
  const int oldLength = shownText.GetLength(), newLength = text.GetLength();
  start = std::clamp(start, 0, newLength);
  const int tail = newLength - start;
  const int hi = oldLength - tail;  // the replaced range ends here in the shown text
  if (hi < 0 || text.Mid(start) != shownText.Mid(hi)) {
    Show(std::min(start, oldLength));  // not an edit of the shown text: show it again
    return;
  }
  // The first changed position: where the selection started, or else the first that differs.
  int lo = 0;
  if (editFrom_ >= 0) lo = std::min({editFrom_, hi, start});
  else
    while (lo < hi && lo < start && text[lo] == shownText[lo]) ++lo;
  if (start == lo) {
    // Deleted, nothing put in: the range shows blanks again.
    for (int i = lo; i < hi; ++i) shownText.SetAt(i, Blank(i));
    Show(backspacePressed ? SkipLeft(lo) : SkipRight(hi));
    return;
  }
  deletePressed = backspacePressed = FALSE;
  int pos = lo;
  for (int i = lo; i < start && pos < oldLength; ++i) {
    char out = 0;
    if (CheckMaskChar(pos, text[i], out)) shownText.SetAt(pos, out);
    pos = SkipRight(pos + 1);
  }
  Show(std::min(pos, oldLength));
}
