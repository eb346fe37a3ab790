// A combo box of a page or dialog, used through its messages (the control has no MFC
// object of its own).
#pragma once

#include <afxwin.h>

namespace tarbus {

struct Combo {
  HWND hwnd;
  Combo(CWnd* parent, UINT id) : hwnd(::GetDlgItem(parent->GetSafeHwnd(), int(id))) {}
  int AddString(const char* text) const { return int(::SendMessageA(hwnd, CB_ADDSTRING, 0, LPARAM(text))); }
  void SetItemData(int i, DWORD data) const { ::SendMessageA(hwnd, CB_SETITEMDATA, WPARAM(i), LPARAM(data)); }
  DWORD GetItemData(int i) const { return DWORD(::SendMessageA(hwnd, CB_GETITEMDATA, WPARAM(i), 0)); }
  void SetCurSel(int i) const { ::SendMessageA(hwnd, CB_SETCURSEL, WPARAM(i), 0); }
  int GetCurSel() const { return int(::SendMessageA(hwnd, CB_GETCURSEL, 0, 0)); }
  int GetCount() const { return int(::SendMessageA(hwnd, CB_GETCOUNT, 0, 0)); }
  void ResetContent() const { ::SendMessageA(hwnd, CB_RESETCONTENT, 0, 0); }
  void Enable(bool enable) const { ::EnableWindow(hwnd, enable); }
  bool Enabled() const { return ::IsWindowEnabled(hwnd) != FALSE; }
};

}  // namespace tarbus
