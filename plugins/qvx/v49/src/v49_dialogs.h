// A_V49's dialogs: the unit's main dialog, its configuration dialog, its test dialog and the
// message-object dialog, and the .ccf files the test dialog saves and loads.
#pragma once

#include <afxcmn.h>
#include <afxwin.h>

#include "can_module.h"
#include "mask_edit.h"

// One modeless main dialog per slot or link; it owns the unit.
class CMainDialog : public CDialog {
 public:
  CMainDialog(WORD slot, CCanModule* unit);

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override { DestroyWindow(); }
  void OnCancel() override { DestroyWindow(); }
  void PostNcDestroy() override;
  afx_msg void OnClose() { DestroyWindow(); }
  afx_msg void OnConfiguration();
  afx_msg void OnTest();
  DECLARE_MESSAGE_MAP()

 private:
  WORD slot_;
  CCanModule* unit_;
  CBitmap picture_;
  CFont font_;
};

// The unit's EEPROM configuration: bus timing, samples, termination, identifier format.
class CCanConfigDialog : public CDialog {
 public:
  CCanConfigDialog(CWnd* parent, WORD slot, CCanModule* unit);

  int tq = 0, tseg1 = 0, tseg2 = 0, tsjw = 0;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override { DestroyWindow(); }
  void PostNcDestroy() override;
  afx_msg void OnClose() { DestroyWindow(); }
  afx_msg void OnLoad();
  afx_msg void OnSave();
  afx_msg void OnStandardRate();
  afx_msg void OnKillTq();
  afx_msg void OnKillSeg1();
  afx_msg void OnKillSeg2();
  afx_msg void OnKillSjw();
  afx_msg void OnTimingChange() { ShowBitRate(); }
  afx_msg void OnOutput0() { ShowOutputCaption(1024); }
  afx_msg void OnOutput1() { ShowOutputCaption(1025); }
  DECLARE_MESSAGE_MAP()

  void ShowFields();
  void ReadFields();
  void ShowBitRate();
  int CheckTiming();
  CString ConfigTitle(const CString& source) const;

 private:
  void ShowOutputCaption(int id);
  // An edit's check on leaving it: the box and the replacement when `bad`.
  void FixField(int& field, bool bad, const char* text, int replacement);

  WORD slot_;
  CCanModule* unit_;
  bool checking_ = false;  // a check's box is up: the focus it moves starts no other check
};

// Creates or edits one message object (modal).
class CMessageObjectDialog : public CDialog {
 public:
  // mode 1: a new object appended to the unit's list; 2: object `index` edited.
  CMessageObjectDialog(CCanModule* unit, WORD slot, int mode, int index, const CanObjectRecord& record);

  int index;  // the new object's index after OK in mode 1
  CanObjectRecord record;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  afx_msg void OnDataCount();
  DECLARE_MESSAGE_MAP()

 private:
  CCanModule* unit_;
  WORD slot_;
  int mode_;
  CString name_;
  int direction_ = 0;  // 0 Send, 1 Receive
  int count_ = 0;
  BOOL exclusive_ = FALSE;
  int activity_ = -1;  // 0 Active, 1 Passive, 2 both, -1 none
  int taskNumber_ = 1, functionNumber_ = 0;
  CMaskEdit idEdit_, dataEdit_;
};

// The unit's message objects, the messages it receives and its outputs.
class CTestDialog : public CDialog {
 public:
  CTestDialog(CWnd* parent, WORD slot, CCanModule* unit);

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override { DestroyWindow(); }
  void OnCancel() override { DestroyWindow(); }
  void PostNcDestroy() override;
  afx_msg void OnDestroy();
  afx_msg void OnClose() { DestroyWindow(); }
  afx_msg void OnNew();
  afx_msg void OnSend();
  afx_msg void OnSetData();
  afx_msg void OnDelete();
  afx_msg void OnDeleteAll();
  afx_msg void OnDeleteMessages() { log_.DeleteAllItems(); }
  afx_msg void OnReceiveAll();
  afx_msg void OnOutput0() { SwitchOutput(0, 1024); }
  afx_msg void OnOutput1() { SwitchOutput(1, 1025); }
  afx_msg void OnSave();
  afx_msg void OnLoad();
  afx_msg void OnObjectDoubleClick(NMHDR* header, LRESULT* result);
  afx_msg LRESULT OnRequest(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void ShowObject(int index);
  void ShowAllObjects();
  // ClearConfiguration, StartCommunication, the object list emptied, the box cleared, then
  // every object configured until the first error; the list refilled when none failed.
  void Reconfigure();
  void Send(int index);
  void ErrorLine(const CString& text);
  void SwitchOutput(WORD output, int id);
  int Selected() const;

  WORD slot_;
  CCanModule* unit_;
  CImageList images_;
  DWORD registration_ = 0;
  CListCtrl objects_, log_;
};

// The .ccf files of the test dialog: the list saved, or loaded and configured (1 = loaded).
BOOL SaveCcfFile(CCanModule& unit, CWnd* owner);
BOOL LoadCcfFile(CCanModule& unit, CWnd* owner, CListCtrl& objectList);
// The name a chosen save path is written under: the file name (behind the last '\') cut at
// its first '.', then ".ccf".
CString CcfSaveName(const CString& chosen);

// The service-request callback's table: the test dialog of each slot registers here.
namespace v49 {
void RegisterTestWindow(WORD slot, DWORD registration, HWND window);
void UnregisterTestWindow(WORD slot, HWND window);
void CALLBACK ServiceRequest(DWORD request, DWORD registration);
}  // namespace v49
