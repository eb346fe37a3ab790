// a_tf02: the T-F02 PROFIBUS DP slave module's plug-in. Its module context (per slave
// channel the slave, watchdog and slot channels, the identifier bytes and slot properties
// and the slots' data), the two "PROFIBUS Slave-n" pages and their dialogs.
#pragma once

#include <afxcmn.h>
#include <afxdlgs.h>
#include <afxwin.h>

#include "mask_edit.h"
#include "module_info.h"
#include "pcf.h"
#include "tarbus/frame.h"
#include "tarbus/power.h"

// Resources.
#define IDI_TF02 2000
#define IDD_PROPPAGE_PROFIBUS 106
#define IDD_PROFIBUS_CONFIG 2001
#define IDD_PROFIBUS_ID 2002
#define IDD_PROFIBUS_DATA 2003
// The page.
#define IDC_STATUS 2002
#define IDC_UPDATE 2003
#define IDC_TRIGGER_WATCHDOG 2004
#define IDC_SLOT_DATA 2006
#define IDC_CONFIGURATION 2007
#define IDC_EVENTS 2010
#define IDC_SUMMARY 2016
// The configuration dialog.
#define IDC_SLOT_LIST 2000
#define IDC_ADDRESS 2014
#define IDC_SAVE_CONFIG 2017
#define IDC_LOAD_CONFIG 2018
// The ID dialog.
#define IDC_TYPE 2008
#define IDC_DATA_TYPE 2009
#define IDC_DATA_SIZE 2010
// The data dialog.
#define IDC_DATA 2015
// Menus.
#define ID_PROFIBUS_CONFIGURATION 40001
#define ID_PROFIBUS_SET_DATA 40002

namespace tf02 {
// A 16-byte channel record.
struct ChannelRecord {
  uint8_t bytes[16] = {};
};
ChannelRecord MakeRecord(WORD kind, WORD channel, WORD w2, WORD w3, WORD w4, WORD w5, WORD w6, WORD w7);
}  // namespace tf02

// The slot properties text: "%hu " items, "Word " or "Byte ", the direction.
CString FormatSlotProperties(BYTE id);

class CModuleContext final : public CModuleInfo {
 public:
  CModuleContext();
  virtual ~CModuleContext();

  // Closes the slave channel's slot channels, its slave and watchdog channels (a page's
  // end), clearing the driver's error state after each close.
  void CloseSlaveChannels(int channel);

  tf02::ChannelRecord slaveRecord[2];
  DWORD slaveHandle[2];
  BYTE identifiers[2][tf02::kSlots];
  DWORD slotProperties[2][tf02::kSlots];
  tf02::ChannelRecord slotRecord[2][tf02::kSlots];
  DWORD slotHandle[2][tf02::kSlots];
  BYTE slotData[2][tf02::kSlots][tf02::kSlotBytes];
  tf02::ChannelRecord watchdogRecord[2];
  DWORD watchdogHandle[2];
};

// An event of the slave, copied on the driver's thread and posted to the page's window.
struct ProfibusEvent {
  BYTE code = 0, parameter = 0;
};
// The event's text in the log.
CString ProfibusEventText(BYTE code, BYTE parameter);
// The SPC3 status word's lines.
CString ProfibusStatusText(WORD status);

// A "PROFIBUS Slave-n" page.
class CProppageProfibus : public CPropertyPage {
 public:
  CProppageProfibus(CModuleContext* context, WORD channel);
  ~CProppageProfibus() override;

  CModuleContext* context;
  WORD slaveChannel;
  DWORD started = 0;
  UINT_PTR timerId;
  CEdit statusEdit;
  CListCtrl eventList;
  CListCtrl slotList;
  CButton configButton;
  CEdit summaryEdit;

  // The driver's callback: the slave's events go to the page's window.
  static void WINAPI ProfibusEventCallback(DWORD handle, void* user, DWORD length, void* data);

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  afx_msg void OnDestroy();
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg LRESULT OnProfibusEvent(WPARAM, LPARAM);
  afx_msg void OnConfiguration();
  afx_msg void OnUpdate();
  afx_msg void OnTriggerWatchdog();
  afx_msg void OnSetData();
  afx_msg void OnSlotDoubleClick(NMHDR*, LRESULT* result);
  afx_msg void OnSlotRightClick(NMHDR*, LRESULT* result);
  DECLARE_MESSAGE_MAP()

 private:
  WORD Start(WORD address);
  bool Poll();
  void ShowSlotData(int row, WORD slot);
  // The selected row's slot when it is an input slot, -1 otherwise.
  int SelectedInputSlot() const;
};

// "Configuration": the slave's address and its slots' identifier bytes, .pcf files.
class CDialogProfibusConfig : public CDialog {
 public:
  CDialogProfibusConfig(CModuleContext* context, WORD channel, CWnd* parent = nullptr);

  CModuleContext* context;
  WORD slaveChannel;
  UINT address = 3;
  CListCtrl slotList;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  afx_msg void OnSave();
  afx_msg void OnLoad();
  afx_msg void OnEditSlot();
  afx_msg void OnSlotDoubleClick(NMHDR*, LRESULT* result);
  afx_msg void OnSlotRightClick(NMHDR*, LRESULT* result);
  DECLARE_MESSAGE_MAP()

 private:
  void ShowRow(int slot);
  // The selected slot when every slot before it is used, -1 otherwise.
  int EditableSlot() const;
};

// "ID Configuration": an identifier byte from its direction, data type and size.
class CDialogProfibusId : public CDialog {
 public:
  explicit CDialogProfibusId(BYTE* id, CWnd* parent = nullptr);

  BYTE* id;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
};

// "Set Data": an input slot's data in hex.
class CDialogProfibusData : public CDialog {
 public:
  CDialogProfibusData(BYTE id, BYTE* data, CWnd* parent = nullptr);

  BYTE id;
  BYTE* data;
  CMaskEdit dataEdit;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
};

// A slot's data as the page shows it: each byte "%.2hx " or each word "%.4hx ".
CString FormatSlotData(BYTE id, const BYTE* data);
