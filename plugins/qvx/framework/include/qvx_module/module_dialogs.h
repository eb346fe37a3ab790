// The three modeless dialogs of an open slot. The main dialog (template IDD_MAIN_DIALOG)
// is the framework's own; the configuration and input/output dialogs are the module
// part's, derived from the classes here, with their templates holding the common controls
// of module_ids.h. All three work on the slot's module object; only the main dialog owns
// it (and deletes it when its window is gone).
#pragma once

#include <afxwin.h>

#include "qvx_module/slot_module.h"

// A modeless dialog of the framework: made from its template, deleted when its window is
// gone.
class CModuleDialog : public CDialog {
 public:
  // Creates the window over `parent` (none: no owner). When no window came of it, the
  // object is deleted too and the result is FALSE.
  BOOL MakeOrDelete(CWnd* parent);

 protected:
  explicit CModuleDialog(UINT idd) : CDialog(idd), idd_(idd) {}
  // PostNcDestroy of every derived dialog ends with this.
  void DeleteSelf();

  // A value field's text written by the dialog itself: the edit reports it as a change,
  // which the field's change handler, asking UserEdit, then leaves alone (only what the
  // user types turns into a code).
  void SetFieldText(int id, const CString& text);
  bool UserEdit() const { return !writingField_; }

  // A slider (trackbar) of the dialog moved: its id and the TB_ code of its WM_HSCROLL.
  virtual void OnSlider(int id, UINT code) {}
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  bool writingField_ = false;
  UINT idd_;
  bool* gone_ = nullptr;
};

class CMainDialog : public CModuleDialog {
 public:
  CMainDialog(BYTE slot, CSlotModule* module);
  // The slot closes: its table entry is cleared and the module object deleted.
  ~CMainDialog() override;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override { DestroyWindow(); }
  void PostNcDestroy() override { DeleteSelf(); }
  // The buttons by the library's ids.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnInOut();
  afx_msg void OnConfiguration();
  afx_msg void OnResetMdd();
  afx_msg void OnExit() { DestroyWindow(); }
  afx_msg void OnClose() { DestroyWindow(); }
  DECLARE_MESSAGE_MAP()

 private:
  bool ChildOpen() const { return module_->configOpen || module_->ioOpen; }
  void EnableChildButtons(BOOL enable);

  BYTE slot_;
  CSlotModule* module_;
  CFont font_;
};

class CConfigDialog : public CModuleDialog {
 public:
  // collects: the module part's controls are collected into the decoded fields on OK and
  // Save (CollectControls); false: they store their fields as they change, the
  // reset-initialisation box included, and nothing is collected.
  CConfigDialog(UINT idd, BYTE slot, CSlotModule* module, bool collects = true);

 protected:
  // The module part's controls: filled from the decoded fields, collected into them.
  virtual void FillControls() {}
  virtual void CollectControls() {}
  afx_msg virtual void OnCalibration() {}
  // A box of Load or Save: by default the library's own message.
  virtual void FileMessage(const CString& text);

  // The common controls and then the module's, from the decoded fields.
  void Fill();
  // The controls into the decoded fields (a dialog that collects).
  void Collect();
  // The caption ending in `tail` ("EEPROM" or a file's name).
  void SetCaptionTail(const CString& tail);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override { DestroyWindow(); }
  void PostNcDestroy() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnLoad();
  afx_msg void OnSave();
  afx_msg void OnClose() { DestroyWindow(); }
  DECLARE_MESSAGE_MAP()

 protected:
  BYTE slot_;
  CSlotModule* module_;

 private:
  bool collects_;
};

class CInOutDialog : public CModuleDialog {
 public:
  CInOutDialog(UINT idd, BYTE slot, CSlotModule* module);

 protected:
  // The module part: its channels and controls set up, every value read and shown once,
  // and the teardown (by default the driver reset, which closes all channels of the slot).
  virtual void SetUpChannels() {}
  virtual void ReadAll() {}
  virtual void TearDownChannels();

  void StopTimerAndClose();

  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override { StopTimerAndClose(); }
  void PostNcDestroy() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnAuto();
  afx_msg void OnRead();
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnClose() { StopTimerAndClose(); }
  DECLARE_MESSAGE_MAP()

 protected:
  BYTE slot_;
  CSlotModule* module_;
  UINT_PTR timerId_;  // the slot number
  UINT periodMs_;     // the library's polling period; 0: no timer
};
