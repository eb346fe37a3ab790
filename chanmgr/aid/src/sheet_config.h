// ChanAid1's channel sheet "Quorva Channel Configuration": the General page and the one
// parameter page of the channel's parent and device. Every page reads and writes the
// channel's parameter set only through the call's channel context.
#pragma once

#include <afxdlgs.h>

#include "channel_context.h"

// The General page: the channel's name and description, its device and parent type.
class CPage1 : public CPropertyPage {
 public:
  explicit CPage1(CChannelContext* context);
  BOOL OnInitDialog() override;
  void OnOK() override;

 protected:
  afx_msg void OnChangeName();
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  CChannelContext* m_context;
};

// A combo box of a page, spoken to by its messages.
struct ComboRef {
  HWND hwnd;
  LRESULT Send(UINT msg, WPARAM w = 0, LPARAM l = 0) const { return ::SendMessage(hwnd, msg, w, l); }
  void ResetContent() const { Send(CB_RESETCONTENT); }
  int GetCount() const { return static_cast<int>(Send(CB_GETCOUNT)); }
  int GetCurSel() const { return static_cast<int>(Send(CB_GETCURSEL)); }
  void SetCurSel(int item) const { Send(CB_SETCURSEL, static_cast<WPARAM>(item)); }
  int AddString(const char* text) const { return static_cast<int>(Send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
  DWORD_PTR GetItemData(int item) const { return static_cast<DWORD_PTR>(Send(CB_GETITEMDATA, static_cast<WPARAM>(item))); }
  void SetItemData(int item, DWORD_PTR data) const { Send(CB_SETITEMDATA, static_cast<WPARAM>(item), static_cast<LPARAM>(data)); }
};

// Shared by the parameter pages: the context, the dialog-initialising flag and small
// helpers over the page's controls.
class CChannelPage : public CPropertyPage {
 public:
  CChannelPage(UINT templateId, CChannelContext* context, const char* helpTopic);

 protected:
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()

 protected:
  CHM_CHANNEL_CONFIG& Config() const { return *m_context->config; }
  ComboRef Combo(int id) { return ComboRef{::GetDlgItem(m_hWnd, id)}; }
  // Shows (and enables) or hides (and disables) a control.
  void Show(int id, BOOL show);
  BOOL IsShown(int id);
  BOOL Ticked(int id);
  void Tick(int id, BOOL ticked);
  // Adds an item with its value.
  void AddItem(int id, const char* text, DWORD data);
  // Selects the item with this value; FALSE (nothing selected) when there is none.
  BOOL SelectData(int id, DWORD data);
  // The selected item's value; FALSE when nothing is selected.
  BOOL SelectedData(int id, DWORD* data);
  // A parameter of the channel's set, found by its descriptor operation, as the context's
  // getters and setters do: 1 when the type uses it, 0 (nothing touched) otherwise.
  int GetParam(ChmQueryOperation parameter, int* value);
  int SetParam(ChmQueryOperation parameter, int value);
  // The stop box of a value that could not be stored.
  static void Complain(const char* text);

  CChannelContext* m_context;
  BOOL m_initialising = FALSE;

 private:
  const char* m_helpTopic;
};

// The Advanced page, filled from the parent type's descriptor.
class CPage2 : public CChannelPage {
 public:
  explicit CPage2(CChannelContext* context);
  BOOL OnInitDialog() override;
  void OnOK() override;

 protected:
  afx_msg void OnSelchangeFirst();
  DECLARE_MESSAGE_MAP()

 private:
  int Query(ChmQueryOperation operation, int request, CDWordArray* list, int indexFirst = 0);
  void FillFlags();
  void FillIndexes(int comboId, int labelId, const CDWordArray& list, int stored);
  void FillFirst();
  void FillLast();
  // The read-mode and write-mode groups.
  struct ModeGroup {
    ChmQueryOperation operation;
    int request, comboId, labelId;
    ChmQueryOperation parameter;
  };
  static const ModeGroup kReadModeGroup, kWriteModeGroup;
  void FillMode(const ModeGroup& group);
  void FillRange();
  void FillOversampling();
  // When the list selected nothing, item 0 and its value stored.
  void FallBack(int comboId, ChmQueryOperation parameter);
};

// The page of a lab-board counter.
class CPageQV2Counter : public CChannelPage {
 public:
  explicit CPageQV2Counter(CChannelContext* context);
  BOOL OnInitDialog() override;
  void OnOK() override;

 protected:
  afx_msg void OnSelendokMode();
  DECLARE_MESSAGE_MAP()

 private:
  // Shows the controls of a counting mode and selects and ticks them from the MODE bits.
  void ShowMode(DWORD mode);
};

// The page of a V-49 bus channel.
class CPageV49Can : public CChannelPage {
 public:
  explicit CPageV49Can(CChannelContext* context);
  BOOL OnInitDialog() override;
  void OnOK() override;

 protected:
  afx_msg void OnRemote();
  DECLARE_MESSAGE_MAP()
};

// The page of a V-47 counter.
class CPageV47Counter : public CChannelPage {
 public:
  explicit CPageV47Counter(CChannelContext* context);
  BOOL OnInitDialog() override;
  void OnOK() override;

 protected:
  afx_msg void OnSelendokMode();
  afx_msg void OnSelendokFirst();
  DECLARE_MESSAGE_MAP()

 private:
  void HideAll();
  void FillLast();
  void ShowSubmodes(DWORD mode);
  void FillSignals(DWORD mode);
  void FillInputOutput(DWORD mode);
  void FillCommands();
  void FillInterrupts(DWORD mode);
  DWORD Mode();
  DWORD First();
};

class CSheetConfig : public CPropertySheet {
 public:
  explicit CSheetConfig(CChannelContext* context);

  CPage1 m_page1;
  CPage2 m_page2;
  CPageQV2Counter m_pageQv2Counter;
  CPageV47Counter m_pageV47Counter;
  CPageV49Can m_pageV49Can;
};

// The sheet ConfigChannel runs; the General page retitles it.
extern CSheetConfig* g_currentSheet;

// The caption of the sheet.
extern const char kSheetCaption[];
