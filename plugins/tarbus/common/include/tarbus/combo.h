// A combo box of a page or dialog reached through its messages (the window need not hold it
// as a member), and the items of a range list.
#pragma once

#include <afxwin.h>

#include <vector>

#include "win32/types.h"

namespace tarbus {

// An item of a range list: its code (the item's data) and text.
struct RangeItem {
  WORD code;
  const char* text;
};

struct Combo {
  HWND hwnd;
  Combo(CWnd* owner, UINT id) : hwnd(::GetDlgItem(owner->GetSafeHwnd(), int(id))) {}
  int AddString(const char* text) const { return int(::SendMessageA(hwnd, CB_ADDSTRING, 0, LPARAM(text))); }
  void SetItemData(int i, DWORD data) const { ::SendMessageA(hwnd, CB_SETITEMDATA, WPARAM(i), LPARAM(data)); }
  DWORD GetItemData(int i) const { return DWORD(::SendMessageA(hwnd, CB_GETITEMDATA, WPARAM(i), 0)); }
  void SetCurSel(int i) const { ::SendMessageA(hwnd, CB_SETCURSEL, WPARAM(i), 0); }
  int GetCurSel() const { return int(::SendMessageA(hwnd, CB_GETCURSEL, 0, 0)); }
  int GetCount() const { return int(::SendMessageA(hwnd, CB_GETCOUNT, 0, 0)); }
  void ResetContent() const { ::SendMessageA(hwnd, CB_RESETCONTENT, 0, 0); }
  // Adds the items with their codes as data.
  void Fill(const std::vector<RangeItem>& items) const {
    for (const RangeItem& r : items) SetItemData(AddString(r.text), r.code);
  }
  // Selects the (last) item whose data is `data`; the selection stays when none is.
  void Select(DWORD data) const {
    for (int i = 0; i < GetCount(); ++i)
      if (GetItemData(i) == data) SetCurSel(i);
  }
  void Enable(bool enable) const { ::EnableWindow(hwnd, enable); }
  bool Enabled() const { return ::IsWindowEnabled(hwnd) != FALSE; }
};

}  // namespace tarbus
