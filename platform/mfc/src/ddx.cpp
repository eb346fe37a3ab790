// Dialog data exchange and validation.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "mfc/app.h"
#include "mfc/ctlconst.h"
#include "mfc/dialog.h"

namespace {

// The prompt of a failed exchange: the current resource chain's string, else the class
// library's own text.
CString Prompt(UINT id) {
  CString text;
  if (text.LoadString(id)) return text;
  switch (id) {
    case AFX_IDP_PARSE_INT: return "Please enter an integer.";
    case AFX_IDP_PARSE_REAL: return "Please enter a number.";
    case AFX_IDP_PARSE_INT_RANGE: return "Please enter an integer between %1 and %2.";
    case AFX_IDP_PARSE_REAL_RANGE: return "Please enter a number between %1 and %2.";
    case AFX_IDP_PARSE_STRING_SIZE: return "Enter no more than %1 characters.";
    case AFX_IDP_PARSE_RADIO_BUTTON: return "Please select a button.";
    case AFX_IDP_PARSE_BYTE: return "Please enter an integer between 0 and 255.";
    case AFX_IDP_PARSE_UINT: return "Please enter a positive integer.";
    default: return CString();
  }
}

// Does not return: the box comes first, then Fail moves the focus and throws. Callers rely on this
// and put the assignment to the member after the check, so a refused entry leaves the member
// unchanged.
[[noreturn]] void FailWith(CDataExchange* pDX, UINT id) {
  AfxMessageBox(Prompt(id), MB_ICONEXCLAMATION, id);
  pDX->Fail();
}

// The bounds arrive already formatted as text, so integer and real ranges share this one function.
// They replace %1 and %2 in the prompt.
[[noreturn]] void FailRange(CDataExchange* pDX, UINT id, LPCTSTR minText, LPCTSTR maxText) {
  CString prompt;
  AfxFormatString2(prompt, Prompt(id), minText, maxText);
  AfxMessageBox(prompt, MB_ICONEXCLAMATION, id);
  pDX->Fail();
}

CString WindowText(HWND h) {
  CString text;
  int n = ::GetWindowTextLengthA(h);
  // GetBuffer(n) has room for n characters and a terminator, hence the n + 1 below. ReleaseBuffer
  // then takes the real length from the terminator, since the reported length may be larger than
  // what is copied.
  LPSTR buf = text.GetBuffer(n);
  ::GetWindowTextA(h, buf, n + 1);
  text.ReleaseBuffer();
  return text;
}

// The text without the blanks and tabs around it.
const char* Trim(const CString& s, size_t* len) {
  // The result points into s and is not terminated at its new end, so s must outlive it and
  // callers must use the length. "  42 " gives a pointer to the 4 and a length of 2.
  const char* p = s.GetString();
  size_t n = size_t(s.GetLength());
  while (n && (*p == ' ' || *p == '\t')) ++p, --n;
  while (n && (p[n - 1] == ' ' || p[n - 1] == '\t')) --n;
  *len = n;
  return p;
}

// A whole decimal integer within [lo, hi]; signs only when lo < 0 allows them ('+' always).
bool ParseInteger(const CString& s, long long lo, unsigned long long hi, long long* out) {
  size_t n;
  const char* p = Trim(s, &n);
  bool negative = false;
  if (n && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p, --n;
  }
  // Blank text and a lone sign both end here. When lo is 0 a minus is refused outright, even in
  // "-0".
  if (!n || (negative && lo >= 0)) return false;
  unsigned long long v = 0;
  for (size_t i = 0; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return false;
    v = v * 10 + unsigned(p[i] - '0');
    // Checked after each digit, so v is at most 2^40 before the next multiplication and a long run
    // of digits cannot wrap around. The largest bound the callers pass is that of UINT, well below
    // this cap.
    if (v > (1ull << 40)) return false;
  }
  if (negative) {
    // The magnitude is compared, not the signed value: with lo = -32768, "-32768" gives v = 32768
    // and passes, while "-32769" fails. lo is a long long, so negating the smallest int does not
    // overflow.
    if (v > (unsigned long long)(-lo)) return false;
    *out = -(long long)v;
  } else {
    if (v > hi) return false;
    *out = (long long)v;
  }
  return true;
}

// A decimal number (digits, sign, point, exponent), finite.
bool ParseReal(const CString& s, double* out) {
  size_t n;
  const char* p = Trim(s, &n);
  if (!n) return false;
  // strtod needs a terminated string, and the trimmed range is not one.
  std::string text(p, n);
  // Keeps out forms that strtod itself would accept, such as "inf", "nan" and the hexadecimal
  // "0x1F".
  if (text.find_first_not_of("0123456789+-.eE") != std::string::npos) return false;
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // All the text must be used: "1.5-2" passes the character filter, but strtod stops after 1.5.
  // "1e999" becomes infinity and is refused as well.
  if (end != text.c_str() + text.size() || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

// The sign of lo selects the signed or unsigned branch when showing the value, so format must be a
// 64-bit signed one for lo < 0 and a 64-bit unsigned one otherwise.
template <class T>
void TextInteger(CDataExchange* pDX, int nIDC, T& value, long long lo, unsigned long long hi, const char* format,
                 UINT prompt) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    long long v;
    if (!ParseInteger(WindowText(h), lo, hi, &v)) FailWith(pDX, prompt);
    value = T(v);
  } else {
    CString text;
    // Widened to 64 bits because the format reads a 64-bit argument; a short or BYTE passed as it
    // is would not match.
    if (lo < 0) text.Format(format, (long long)value);
    else text.Format(format, (unsigned long long)value);
    AfxSetWindowText(h, text);
  }
}

template <class T>
void TextReal(CDataExchange* pDX, int nIDC, T& value, int digits) {
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    double v;
    // Matters for float: "1e39" is a finite double but exceeds the largest float, and fabs covers
    // both signs. For double the limit cannot be exceeded, as ParseReal has already refused
    // infinity.
    if (!ParseReal(WindowText(h), &v) || std::fabs(v) > double(std::numeric_limits<T>::max()))
      FailWith(pDX, AFX_IDP_PARSE_REAL);
    value = T(v);
  } else {
    CString text;
    // digits counts significant digits, not decimals. With 6, the float nearest to 0.1 shows as
    // 0.1 and not with the extra digits it has as a double.
    text.Format("%.*g", digits, double(value));
    AfxSetWindowText(h, text);
  }
}

// Both bounds are inclusive, and nothing is checked while values go to the controls. T passes
// unchanged into Format, so format must fit T; the byte and short callers widen first.
template <class T>
void MinMaxInteger(CDataExchange* pDX, T value, T minVal, T maxVal, const char* format) {
  if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal)) return;
  CString lo, hi;
  lo.Format(format, minVal);
  hi.Format(format, maxVal);
  FailRange(pDX, AFX_IDP_PARSE_INT_RANGE, lo, hi);
}

void MinMaxReal(CDataExchange* pDX, double value, double minVal, double maxVal, int digits) {
  // The test is written as "inside the range" so that a NaN, which fails both comparisons, is
  // reported and not let through.
  if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal)) return;
  CString lo, hi;
  lo.Format("%.*g", digits, minVal);
  hi.Format("%.*g", digits, maxVal);
  FailRange(pDX, AFX_IDP_PARSE_REAL_RANGE, lo, hi);
}

// The low two style bits hold the combo box kind as a number, not as separate flags, so they are
// compared as a whole. Only the drop-down list kind lacks an edit.
bool HasEdit(HWND combo) { return (GetWindowLongA(combo, GWL_STYLE) & 0x3) != CBS_DROPDOWNLIST; }

}  // namespace

// ---------------------------------------------------------------- CDataExchange

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

// Remembers the control for the calls that follow: Fail puts the focus on it, and DDV_MaxChars
// limits its text. A DDV call therefore belongs directly after the DDX call for the same control.
HWND CDataExchange::PrepareCtrl(int nIDC) {
  HWND h = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
  m_hWndLastControl = h;
  // Cleared for each control, so that a button exchanged after an edit is not sent edit messages.
  m_bEditLastControl = FALSE;
  // A control that is not there ends the exchange without a box.
  if (!h) AfxThrowUserException();
  return h;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC) {
  HWND h = PrepareCtrl(nIDC);
  // Must come after PrepareCtrl, which clears the flag.
  m_bEditLastControl = TRUE;
  return h;
}

// Throws in either direction, but moves the focus only when saving, since only then is there an
// entry for the user to correct.
void CDataExchange::Fail() {
  if (m_bSaveAndValidate && m_hWndLastControl && ::IsWindow(m_hWndLastControl)) {
    ::SendMessageA(m_pDlgWnd->m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(m_hWndLastControl), TRUE);
    // WM_NEXTDLGCTL is handled by dialog windows; a window of another kind may ignore it, so the
    // focus is then set directly.
    if (::GetFocus() != m_hWndLastControl) ::SetFocus(m_hWndLastControl);
    // Selects all the text, so that typing replaces the refused entry.
    if (m_bEditLastControl) ::SendMessageA(m_hWndLastControl, EM_SETSEL, 0, -1);
  }
  AfxThrowUserException();
}

// ---------------------------------------------------------------- DDX_Text

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
  // Any text is accepted here; a length limit is the business of DDV_MaxChars.
  HWND h = pDX->PrepareEditCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) value = WindowText(h);
  else AfxSetWindowText(h, value);
}

void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
  TextInteger(pDX, nIDC, value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), "%I64d",
              AFX_IDP_PARSE_INT);
}
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) {
  // The lower bound of 0 makes the parser refuse a minus and selects the unsigned format.
  TextInteger(pDX, nIDC, value, 0, std::numeric_limits<UINT>::max(), "%I64u", AFX_IDP_PARSE_UINT);
}
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, short& value) {
  TextInteger(pDX, nIDC, value, std::numeric_limits<short>::min(), std::numeric_limits<short>::max(), "%I64d",
              AFX_IDP_PARSE_INT);
}
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value) {
  // "256" and "-1" fail in the parser with the byte prompt, so nothing is cut down to eight bits.
  TextInteger(pDX, nIDC, value, 0, 255, "%I64u", AFX_IDP_PARSE_BYTE);
}
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, float& value) { TextReal(pDX, nIDC, value, 6); }
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, double& value) { TextReal(pDX, nIDC, value, 15); }

// ---------------------------------------------------------------- buttons, lists, scroll bars

void AFXAPI DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    // The button answers 0 for unchecked, 1 for checked and 2 for indeterminate.
    value = int(::SendMessageA(h, BM_GETCHECK, 0, 0));
  } else {
    // This corrects the caller's variable too, not only what the button shows.
    if (value < 0 || value > 2) value = 0;
    ::SendMessageA(h, BM_SETCHECK, WPARAM(value), 0);
  }
}

void AFXAPI DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  // Stays -1 when no button of the group is checked. In the other direction -1 equals no index, so
  // it clears the whole group.
  if (pDX->m_bSaveAndValidate) value = -1;
  // The group: this button and the controls after it in template order up to the next
  // one that starts a group.
  int index = 0;
  for (HWND c = h; c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    // The first button usually carries WS_GROUP itself, so it is exempt; otherwise the walk would
    // end before it began.
    if (c != h && (GetWindowLongA(c, GWL_STYLE) & WS_GROUP)) break;
    // Other controls within the group take no index: radio, label, radio are numbered 0 and 1 for
    // the two buttons.
    if (!(::SendMessageA(c, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)) continue;
    if (pDX->m_bSaveAndValidate) {
      if (::SendMessageA(c, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
    } else {
      ::SendMessageA(c, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    ++index;
  }
}

void AFXAPI DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
  HWND h = pDX->PrepareCtrl(nIDC);
  // No selection reads as CB_ERR, which is -1, and setting -1 clears the selection, so the "none"
  // state survives both directions.
  if (pDX->m_bSaveAndValidate) index = int(::SendMessageA(h, CB_GETCURSEL, 0, 0));
  else ::SendMessageA(h, CB_SETCURSEL, WPARAM(index), 0);
}

namespace {
CString ComboSelection(HWND h) {
  CString value;
  int sel = int(::SendMessageA(h, CB_GETCURSEL, 0, 0));
  if (sel == CB_ERR) return value;
  int len = int(::SendMessageA(h, CB_GETLBTEXTLEN, WPARAM(sel), 0));
  // Covers both an error and an empty entry; either gives an empty string.
  if (len <= 0) return value;
  // CB_GETLBTEXT takes no buffer size, so the buffer must be sized from the length of this same
  // entry beforehand.
  LPSTR buf = value.GetBuffer(len);
  ::SendMessageA(h, CB_GETLBTEXT, WPARAM(sel), reinterpret_cast<LPARAM>(buf));
  value.ReleaseBuffer();
  return value;
}
CString ListSelection(HWND h) {
  CString value;
  int sel = int(::SendMessageA(h, LB_GETCURSEL, 0, 0));
  if (sel == LB_ERR) return value;
  int len = int(::SendMessageA(h, LB_GETTEXTLEN, WPARAM(sel), 0));
  if (len <= 0) return value;
  // As with the combo box, LB_GETTEXT writes the whole entry without knowing the buffer's size.
  LPSTR buf = value.GetBuffer(len);
  ::SendMessageA(h, LB_GETTEXT, WPARAM(sel), reinterpret_cast<LPARAM>(buf));
  value.ReleaseBuffer();
  return value;
}
}  // namespace

// CB_SELECTSTRING matches the start of an entry and ignores case, so "Re" selects "Red". Use
// DDX_CBStringExact where a prefix must not match.
void AFXAPI DDX_CBString(CDataExchange* pDX, int nIDC, CString& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    // The edit's text; a drop-down list has none and gives its selection.
    value = ::GetWindowTextLengthA(h) > 0 ? WindowText(h) : ComboSelection(h);
  } else if (::SendMessageA(h, CB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(value.GetString())) == CB_ERR) {
    // No entry matched. A drop-down list has nowhere to show free text, so it keeps the selection
    // it had.
    if (HasEdit(h)) AfxSetWindowText(h, value);
  }
}

void AFXAPI DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    value = ::GetWindowTextLengthA(h) > 0 ? WindowText(h) : ComboSelection(h);
    return;
  }
  // The whole entry must match, though case is still ignored. This message only finds the entry,
  // so selecting it takes a second one.
  int i = int(::SendMessageA(h, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(value.GetString())));
  if (i != CB_ERR) ::SendMessageA(h, CB_SETCURSEL, WPARAM(i), 0);
  else if (HasEdit(h)) AfxSetWindowText(h, value);
}

void AFXAPI DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) index = int(::SendMessageA(h, LB_GETCURSEL, 0, 0));
  else ::SendMessageA(h, LB_SETCURSEL, WPARAM(index), 0);
}

// Loading matches by prefix, as DDX_CBString does. A value without a match clears the selection,
// so the list does not go on showing an earlier one.
void AFXAPI DDX_LBString(CDataExchange* pDX, int nIDC, CString& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    value = ListSelection(h);
  } else if (::SendMessageA(h, LB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(value.GetString())) == LB_ERR) {
    ::SendMessageA(h, LB_SETCURSEL, WPARAM(-1), 0);
  }
}

void AFXAPI DDX_LBStringExact(CDataExchange* pDX, int nIDC, CString& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) {
    value = ListSelection(h);
    return;
  }
  int i = int(::SendMessageA(h, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(value.GetString())));
  ::SendMessageA(h, LB_SETCURSEL, WPARAM(i == LB_ERR ? -1 : i), 0);
}

// The scroll bar's range has to be set before values are loaded, because Windows confines the
// position to the current range.
void AFXAPI DDX_Scroll(CDataExchange* pDX, int nIDC, int& value) {
  HWND h = pDX->PrepareCtrl(nIDC);
  if (pDX->m_bSaveAndValidate) value = ::GetScrollPos(h, SB_CTL);
  else ::SetScrollPos(h, SB_CTL, value, TRUE);
}

void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
  // Exchanges run many times, but a control is attached only once. This return also skips
  // PrepareCtrl, so the remembered last control is then still the one from the call before.
  if (rControl.m_hWnd) return;
  HWND h = pDX->PrepareCtrl(nIDC);
  if (!rControl.SubclassWindow(h)) AfxThrowUserException();
}

// ---------------------------------------------------------------- DDV

void AFXAPI DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
  MinMaxInteger(pDX, value, minVal, maxVal, "%d");
}
void AFXAPI DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal) {
  MinMaxInteger(pDX, value, minVal, maxVal, "%u");
}
void AFXAPI DDV_MinMaxLong(CDataExchange* pDX, LONG value, LONG minVal, LONG maxVal) {
  MinMaxInteger(pDX, value, minVal, maxVal, "%ld");
}
void AFXAPI DDV_MinMaxDWord(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal) {
  MinMaxInteger(pDX, value, minVal, maxVal, "%lu");
}
void AFXAPI DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal) {
  // Widened so that the prompt prints numbers and the arguments fit %u.
  MinMaxInteger(pDX, UINT(value), UINT(minVal), UINT(maxVal), "%u");
}
void AFXAPI DDV_MinMaxShort(CDataExchange* pDX, short value, short minVal, short maxVal) {
  MinMaxInteger(pDX, int(value), int(minVal), int(maxVal), "%d");
}
void AFXAPI DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double minVal, double maxVal) {
  // The same 15 digits as the double DDX_Text, so the bounds in the prompt look like the values in
  // the field.
  MinMaxReal(pDX, value, minVal, maxVal, 15);
}
void AFXAPI DDV_MinMaxFloat(CDataExchange* pDX, const float& value, float minVal, float maxVal) {
  MinMaxReal(pDX, value, minVal, maxVal, 6);
}

// When saving, checks the length, with nChars itself still allowed. When loading, has the edit
// stop the user at that length. Both are needed, since EM_LIMITTEXT restrains typing but not text
// set by the program.
void AFXAPI DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
  if (pDX->m_bSaveAndValidate) {
    if (value.GetLength() <= nChars) return;
    CString count;
    count.Format("%d", nChars);
    CString prompt;
    AfxFormatString1(prompt, Prompt(AFX_IDP_PARSE_STRING_SIZE), count);
    AfxMessageBox(prompt, MB_ICONEXCLAMATION, AFX_IDP_PARSE_STRING_SIZE);
    pDX->Fail();
  }
  // Acts on the control prepared last, and only if it was prepared as an edit, so this call must
  // follow that edit's DDX_Text.
  if (pDX->m_hWndLastControl && pDX->m_bEditLastControl)
    ::SendMessageA(pDX->m_hWndLastControl, EM_LIMITTEXT, WPARAM(nChars), 0);
}
