// The memory-line, memory-dump and task-byte editors, the memory view's moves and the
// reading of typed bytes.
#include "board_edit_dialogs.h"

#include <commdlg.h>

#include <algorithm>
#include <cstdio>

#include "tokenize_line.h"

bool ParseHex(const CString& text, DWORD& value) {
  CString t = text;
  t.Trim();
  // Eight digits are the most a DWORD holds. The span test refuses signs, inner blanks and a "0x"
  // prefix.
  if (t.IsEmpty() || t.GetLength() > 8 || t.SpanIncluding("0123456789abcdefABCDEF").GetLength() != t.GetLength())
    return false;
  DWORD v = 0;
  for (int i = 0; i < t.GetLength(); ++i) {
    const char c = t[i];
    // Setting bit 0x20 folds capitals to lower case, so "1F" gives 1, then 1 << 4 | 15 = 31.
    v = v << 4 | DWORD(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  value = v;
  return true;
}

bool ReadHex16(const CString& piece, WORD& value) {
  unsigned short v = 0;
  if (sscanf(piece, "%hx", &v) != 1) return false;
  value = v;
  return true;
}

bool ParseHexBytes(const CString& text, std::vector<BYTE>& bytes) {
  bytes.clear();
  CStringArray pieces;
  TokenizeLine(text, " ", &pieces);
  for (INT_PTR i = 0; i < pieces.GetSize(); ++i) {
    WORD value = 0;
    if (!ReadHex16(pieces[i], value)) {
      // Bytes read before the bad piece are dropped too, so a caller never sees part of a line.
      bytes.clear();
      return false;
    }
    bytes.push_back(BYTE(value));
  }
  return true;
}

namespace memory_view {

DWORD Clamp(uint64_t address, DWORD start, DWORD end) {
  // For 0x1000 to 0x2000 the last view starts at 0x2000 - 160 = 0x1F60. An address of 0x1FF0 would
  // reach 0x2090 and is pulled back to it.
  const uint64_t last = uint64_t(end) >= uint64_t(start) + kViewBytes ? uint64_t(end) - kViewBytes : start;
  if (address < start) address = start;
  if (uint64_t(end) < address + kViewBytes) address = last;
  return DWORD(address);
}

DWORD Up(DWORD view, DWORD step, DWORD start) {
  // The comparison comes before the subtraction because view - step would wrap below zero when the
  // view is near address 0.
  return uint64_t(view) < uint64_t(start) + step ? start : view - step;
}

DWORD Down(DWORD view, DWORD step, DWORD start, DWORD end) { return Clamp(uint64_t(view) + step, start, end); }

DWORD Thumb(int position, DWORD start, DWORD end) {
  if (position >= kScrollRange) return Clamp(uint64_t(end), start, end);
  const uint64_t span = end >= start ? uint64_t(end - start) : 0;
  // Multiplying before dividing keeps the fraction: position 5000 in 0 to 0x10000 gives 0x8000.
  // The product needs the 64 bits.
  return Clamp(start + span * uint64_t(std::max(position, 0)) / kScrollRange, start, end);
}

int ScrollPosition(DWORD view, DWORD start, DWORD end) {
  if (end <= start || view <= start) return 0;
  // The share is taken of the whole range, as in Thumb, so the last view of 0 to 1600, at 1440,
  // gives 9000 and not kScrollRange.
  return int(double(view - start) / double(end - start) * kScrollRange);
}

}  // namespace memory_view

void CMemoryEditDialog::SetLine(DWORD address, const BYTE* bytes, int count) {
  start.Format("%lX", address);
  memory.Empty();
  for (int i = 0; i < count; ++i) {
    CString part;
    part.Format("%.2X ", unsigned(bytes[i]));
    memory += part;
  }
}

bool CMemoryEditDialog::EditLine(UINT idd, CWnd* parent, DWORD address, const BYTE* bytes, int count,
                                 std::vector<BYTE>& typed) {
  typed.clear();
  CMemoryEditDialog edit(idd, parent);
  // The texts must be set before DoModal, whose initial data exchange copies them into the
  // controls.
  edit.SetLine(address, bytes, count);
  if (edit.DoModal() != IDOK) return false;
  // The number of pieces is not compared with count, so the caller has to go by the size of typed.
  if (!ParseHexBytes(edit.memory, typed)) {
    AfxMessageBox("Error! Wrong input.", MB_OK | MB_ICONSTOP);
    return false;
  }
  return true;
}

void CMemoryEditDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_MEMORY, memory);
  DDX_Text(pDX, IDC_START, start);
}

BEGIN_MESSAGE_MAP(CSaveMemoryDialog, CDialog)
ON_BN_CLICKED(IDC_BROWSE, OnBrowse)
END_MESSAGE_MAP()

void CSaveMemoryDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_START, startText);
  DDX_Text(pDX, IDC_STOP, stopText);
  DDX_Text(pDX, IDC_LINE_SIZE, lineSize);
  // The range check must directly follow the exchange of its own field, since a failure returns
  // the focus to the control exchanged last.
  DDV_MinMaxInt(pDX, lineSize, 1, 65535);
  DDX_Check(pDX, IDC_SAVE_ADDRESS, saveAddress);
  DDX_Text(pDX, IDC_FILE, fileName);
}

void CSaveMemoryDialog::OnOK() {
  // A failed exchange has already shown its message; returning keeps the dialog open.
  if (!UpdateData(TRUE)) return;
  DWORD first = 0, last = 0;
  // A range that is not hexadecimal is refused rather than dumped from a guess.
  if (!ParseHex(startText, first) || !ParseHex(stopText, last)) {
    AfxMessageBox("Error! Wrong input.", MB_OK | MB_ICONSTOP);
    return;
  }
  if (last < first) {
    AfxMessageBox("Stop address must be larger than start address!");
    return;
  }
  start = first;
  stop = last;
  // The fields are already exchanged, so the dialog is ended directly instead of through the base
  // OnOK, which would exchange them again.
  EndDialog(IDOK);
}

void CSaveMemoryDialog::OnBrowse() {
  char name[MAX_PATH] = "*.*";
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = m_hWnd;
  // The literal's own terminator supplies the second null that ends the filter list.
  ofn.lpstrFilter = "All files (*.*)\0*.*\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = name;
  ofn.nMaxFile = sizeof name;
  ofn.Flags = OFN_HIDEREADONLY;
  // Cancelling the file choice empties the field. fileName follows only at the next UpdateData.
  SetDlgItemText(IDC_FILE, GetOpenFileNameA(&ofn) ? name : "");
}

BOOL CTaskParamDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  if (maxChars_ > 0) SendDlgItemMessage(valueId_, EM_LIMITTEXT, WPARAM(maxChars_));
  return TRUE;
}

void CTaskParamDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, valueId_, text);
  if (maxChars_ > 0) DDV_MaxChars(pDX, text, maxChars_);
}

void CTaskParamDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  WORD v = 0;
  // With the default limit of two characters the value is at most 0xFF; a larger limit, or none,
  // lets a full WORD through.
  if (!ReadHex16(text, v)) {
    AfxMessageBox("Error! Wrong input.", MB_OK | MB_ICONSTOP);
    return;
  }
  value = v;
  EndDialog(IDOK);
}
