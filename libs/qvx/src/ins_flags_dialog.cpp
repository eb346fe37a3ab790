// The installation-flags dialog.
#include "ins_flags_dialog.h"

#include <cstdio>

#include "krt1_calls.h"

namespace {

struct Entry {
  const char* text;
  DWORD value;
};
struct Field {
  WORD first, last;
  const Entry* entries;
  int count;
};

const Entry kTaskType[] = {{"NI-Task", 0}, {"II-Task", 1}, {"DI-Task", 2}, {"TI-Task", 3}};
const Entry kWho[] = {{"PDT", 0}, {"MxINST (if bit 3 of PDT flag is =0)", 1}};
const Entry kPrivilege[] = {{"highest", 0}, {"second highest", 1}, {"third highest", 2}, {"lowest", 3}};
const Entry kFormat[] = {{"Assembler tiny", 0},
                         {"Assembler large", 4},
                         {"C/Pascal (EXE not relocated)", 6},
                         {"Reserved (EXE relocated)", 2},
                         {"Reserved (PDT)", 1}};
const Entry kDataSize[] = {{"'Size' in PDT", 3}, {"'Minimum' in PDT", 2}, {"'Maximum' in PDT", 1}, {"datasize", 0}};
const Entry kAutoInit[] = {{"Do not call", 0}, {"Call", 1}};
const Entry kActivate[] = {{"Do not activate", 0}, {"Activate", 1}};

// The lists 1154 to 1160 in order, with the bits of the word each stands for.
const Field kFields[CInsFlagsDialog::kLists] = {
    {0, 2, kTaskType, 4}, {3, 3, kWho, 2},      {4, 5, kPrivilege, 4}, {6, 8, kFormat, 5},
    {9, 10, kDataSize, 4}, {11, 11, kAutoInit, 2}, {12, 12, kActivate, 2},
};

}  // namespace

BEGIN_MESSAGE_MAP(CInsFlagsDialog, CDialog)
ON_CONTROL_RANGE(CBN_SELCHANGE, kFirstList, kFirstList + kLists - 1, OnListChanged)
ON_EN_KILLFOCUS(kFlagsField, OnFlagsKillFocus)
END_MESSAGE_MAP()

CInsFlagsDialog::CInsFlagsDialog(DWORD initial, CWnd* parent)
    : CDialog(IDD, parent), value(initial), initialValue(initial) {}

BOOL CInsFlagsDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  initialValue = value;
  for (int i = 0; i < kLists; ++i) {
    HWND list = ::GetDlgItem(m_hWnd, kFirstList + i);
    for (int k = 0; k < kFields[i].count; ++k) {
      const LRESULT index = ::SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kFields[i].entries[k].text));
      ::SendMessageA(list, CB_SETITEMDATA, WPARAM(index), LPARAM(kFields[i].entries[k].value));
    }
  }
  Decode(value);
  return TRUE;
}

// Each list selects the entry of its bits' value (a value without an entry leaves the
// list as it was); the field shows the whole word.
void CInsFlagsDialog::Decode(DWORD word) {
  for (int i = 0; i < kLists; ++i) {
    HWND list = ::GetDlgItem(m_hWnd, kFirstList + i);
    const DWORD bits = krt1::BitField(word, kFields[i].first, kFields[i].last);
    const int count = int(::SendMessageA(list, CB_GETCOUNT, 0, 0));
    for (int k = 0; k < count; ++k)
      if (DWORD(::SendMessageA(list, CB_GETITEMDATA, WPARAM(k), 0)) == bits) {
        ::SendMessageA(list, CB_SETCURSEL, WPARAM(k), 0);
        break;
      }
  }
  ShowWord(word);
}

// The selected entries' values in their bits; a list without a selection keeps the
// initial value's bits, so that a field value without an entry survives OK.
DWORD CInsFlagsDialog::Compose() const {
  DWORD word = 0;
  for (int i = 0; i < kLists; ++i) {
    HWND list = ::GetDlgItem(m_hWnd, kFirstList + i);
    const int sel = int(::SendMessageA(list, CB_GETCURSEL, 0, 0));
    const DWORD bits = sel >= 0 ? DWORD(::SendMessageA(list, CB_GETITEMDATA, WPARAM(sel), 0))
                                : krt1::BitField(initialValue, kFields[i].first, kFields[i].last);
    krt1::SetBitField(&word, kFields[i].first, kFields[i].last, bits);
  }
  return word;
}

void CInsFlagsDialog::ShowWord(DWORD word) {
  CString text;
  text.Format("%lX", word);
  SetDlgItemText(kFlagsField, text);
}

// The typed word, read as hexadecimal, is decoded; a text that is no hexadecimal number
// decodes nothing, and the field shows the composed word again.
void CInsFlagsDialog::ReadFlagsField() {
  CString text;
  GetDlgItemText(kFlagsField, text);
  DWORD word = 0;
  if (sscanf(text, "%lX", &word) == 1) Decode(word);
  else ShowWord(Compose());
}

void CInsFlagsDialog::OnListChanged(UINT) { ShowWord(Compose()); }

void CInsFlagsDialog::OnFlagsKillFocus() { ReadFlagsField(); }

BOOL CInsFlagsDialog::PreTranslateMessage(MSG* pMsg) {
  // Enter in the flags field decodes it and does not end the dialog.
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN && pMsg->hwnd == ::GetDlgItem(m_hWnd, kFlagsField)) {
    ReadFlagsField();
    return TRUE;
  }
  return CDialog::PreTranslateMessage(pMsg);
}

void CInsFlagsDialog::OnOK() {
  value = Compose();
  EndDialog(IDOK);
}

void CInsFlagsDialog::OnCancel() {
  value = initialValue;
  EndDialog(IDCANCEL);
}
