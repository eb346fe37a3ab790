// The counter modules' dialogs: the EEPROM configuration dialog (on the framework's), the
// counter configuration dialog of one counter, and the modeless test sheet with its counter,
// interrupt and DIN/DOUT/LED pages, all working on the slot's module object.
#pragma once

#include <afxwin.h>

#include <initializer_list>
#include <utility>

#include "mfc/propsheet.h"
#include "qvx_module/module_dialogs.h"
#include "v47_module.h"

class CV47Config : public CConfigDialog {
 public:
  CV47Config(BYTE slot, CV47Module* module);

 protected:
  // The revision as the character of its code + 64 ("A" for 1, "@" for 0).
  void FillControls() override;

 private:
  CV47Module* v47_;
};

// The settings of counter k, modal; OK stores them into its record and marks it changed.
class CCounterConfigDialog : public CDialog {
 public:
  CCounterConfigDialog(CV47Module* module, WORD k);

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  void Enable(int id, bool enable = true);
  void Check(int id, bool checked);
  bool Checked(int id);
  bool IsEnabled(int id);
  // A list filled with (text, data) items; the item whose data equals `selected` chosen.
  void Fill(int id, std::initializer_list<std::pair<const char*, WORD>> items, int selected);
  // The selected item's data of an enabled list, 0 otherwise.
  WORD Data(int id);

  CV47Module* module_;
  WORD k_;
};

class CSheetTest;

class CPageCounter : public CPropertyPage {
 public:
  CPageCounter();
  CV47Module* module = nullptr;

 protected:
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnTimer(UINT_PTR id);
  DECLARE_MESSAGE_MAP()

 private:
  void ChooseMode(WORD k);
  void ChooseCascade();
  void SetModeDefaults(WORD k, WORD mode);
  void ApplyRecords();
  bool ReadValueText(WORD k, CString* text);
  void ShowColumn(WORD k, bool show);
  void OnLoadValue(WORD k);

  DWORD stopped_ = 1;
};

class CPageInt : public CPropertyPage {
 public:
  CPageInt();
  CV47Module* module = nullptr;

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void WriteBoxes();
};

class CPageDinDoutLed : public CPropertyPage {
 public:
  CPageDinDoutLed();
  CV47Module* module = nullptr;

 protected:
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnTimer(UINT_PTR id);
  DECLARE_MESSAGE_MAP()

 private:
  bool ReadDinText();
  bool RefreshRouting();
  // The DOUT-0 to DOUT-2 boxes or their "used by counter" statics by the routing byte.
  void ShowRouting(BYTE routing, bool openChannels);

  DWORD stopped_ = 1;
};

class CSheetTest : public CPropertySheet {
 public:
  CSheetTest(const CString& title, CWnd* parent, BYTE slot, CV47Module* module);

  // Creates the modeless window; without one the object is deleted.
  void MakeOrDelete();

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;
  afx_msg void OnClose() { DestroyWindow(); }
  DECLARE_MESSAGE_MAP()

 private:
  CV47Module* module_;
  CWnd* parent_;
  BYTE slot_;
  CPageCounter pageCounter_;
  CPageInt pageInt_;
  CPageDinDoutLed pageDinDoutLed_;
  CButton exit_;
  bool* gone_ = nullptr;
};
