// a_tf04: the T-F04 CAN module's plug-in. Its module context (per CAN channel the message
// objects, the controller, receive-all and diagnosis channels; the T-X01 supply-sense
// channels), the two "CAN Channel-n" pages with their dialogs, the .ccf files and the
// "Internal Diagnosis" page.
#pragma once

#include <afxcmn.h>
#include <afxdlgs.h>
#include <afxwin.h>

#include <vector>

#include "ccf.h"
#include "mask_edit.h"
#include "module_info.h"
#include "tarbus/frame.h"
#include "tarbus/power.h"

// Resources.
#define IDI_TF04 1000
#define IDD_PROPPAGE_CAN 106
#define IDD_CAN_OBJECT 1001
#define IDD_CAN_DATA 1004
#define IDD_CAN_INTERFACE 1006
#define IDD_PROPPAGE_DIAGNOSIS 1007
// The CAN page.
#define IDC_OBJECT_LIST 1001
#define IDC_NEW 1002
#define IDC_SEND 1003
#define IDC_INTERFACE_TEXT 1004
#define IDC_CHANGE 1005
#define IDC_RESET 1011
#define IDC_POWER_3V3 1016
#define IDC_POWER_12V 1017
#define IDC_DELETE_ALL 1018
#define IDC_DELETE 1019
#define IDC_LOG_LIST 1020
#define IDC_DELETE_MESSAGES 1021
#define IDC_POWER_M12V 1023
#define IDC_SET_DATA 1026
#define IDC_SAVE_CONFIG 1029
#define IDC_LOAD_CONFIG 1030
#define IDC_RECEIVE_ALL 1036
#define IDC_POWER_GROUP 1040  // .. 1049: the group, its labels and "mA" texts
#define IDC_POWER_LAST 1049
// The interface dialog.
#define IDC_BAUD_RATE 1006
#define IDC_ID_SIZE 1007
#define IDC_RESISTOR 1008
// The object dialog.
#define IDC_OBJECT_TYPE 1001
#define IDC_OBJECT_ID 1003
#define IDC_REMOTE_ANSWER 1007
#define IDC_OBJECT_NAME 1009
// The data dialog.
#define IDC_DATA_COUNT 1010
#define IDC_DATA_BYTES 1011
// The diagnosis page.
#define IDC_REGISTER_LIST 1008
#define IDC_UPDATE 1009
#define IDC_DIAG_CHANNEL 1010
// The object list's menu.
#define ID_CAN_SEND 40001
#define ID_CAN_RECEIVE 40002
#define ID_CAN_SET_DATA 40003
#define ID_CAN_DELETE 40004
#define ID_CAN_NEW 40005
#define ID_CAN_CONFIGURATION 40006


class CModuleContext final : public CModuleInfo {
 public:
  CModuleContext() = default;
  virtual ~CModuleContext();

  WORD OpenAdapterChannel(int input);
  // Closes every open channel of the CAN channel's objects, controller and receive-all
  // channel (a page's end).
  void CloseCanChannels(int channel);

  std::vector<tf04::CanMessageObject> objects[2];
  tf04::ChannelRecord controllerRecord[2];
  tf04::CanInterfaceConfig interfaceConfig[2];
  DWORD controllerHandle[2] = {};
  tf04::ChannelRecord receiveAllRecord[2];
  DWORD receiveAllHandle[2] = {};
  tf04::ChannelRecord diagnosisRecord[2];
  DWORD diagnosisHandle[2] = {};
  tarbus::AdapterRecord adapterRecord = {};
  DWORD adapterHandles[3] = {};
  DWORD adapterPresent = 0;  // copy of the T-X01 present flag
  WORD adapterRevision = 0;  // copy of the T-X01 version
};

// An event of the driver for a page, copied on the driver's thread and posted to the
// page's window.
struct CanEvent {
  DWORD handle;
  std::vector<uint8_t> data;
};

// A "CAN Channel-n" page.
class CProppageCan : public CPropertyPage {
 public:
  CProppageCan(CModuleContext* context, WORD channel);
  ~CProppageCan() override;

  CModuleContext* context;
  WORD channel;
  bool configured = false;
  UINT timerInterval = 500;
  UINT_PTR timerId = 1;
  CButton receiveAllBox;
  CEdit interfaceText;
  CListCtrl objectList;
  CListCtrl logList;

  // The driver's callback: the page's events go to its window.
  static void WINAPI CanChannelCallback(DWORD handle, void* user, DWORD length, void* data);

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  afx_msg void OnDestroy();
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg LRESULT OnCanEvent(WPARAM, LPARAM);
  afx_msg void OnChange();
  afx_msg void OnReset();
  afx_msg void OnReceiveAll();
  afx_msg void OnNew();
  afx_msg void OnSend();
  afx_msg void OnSetData();
  afx_msg void OnDelete();
  afx_msg void OnDeleteAll();
  afx_msg void OnSaveConfig();
  afx_msg void OnLoadConfig();
  afx_msg void OnDeleteMessages();
  afx_msg void OnConfiguration();
  afx_msg void OnReceiveCommand();
  afx_msg void OnObjectRightClick(NMHDR*, LRESULT* result);
  afx_msg void OnObjectDoubleClick(NMHDR*, LRESULT* result);
  DECLARE_MESSAGE_MAP()

 private:
  void ShowInterface();
  void RunInterfaceDialog();
  void RefreshObjects();
  // The selected row's object, null for none.
  tf04::CanMessageObject* Selected();
  WORD OpenObject(tf04::CanMessageObject& o);
  void AddLogRow(const CanEvent& e);
  tarbus::PowerReadout power_;
};

// "Interface Configuration": rate, identifier size and terminator of a channel.
class CDialogCanInterface : public CDialog {
 public:
  CDialogCanInterface(tf04::CanInterfaceConfig* config, bool configured, CWnd* parent = nullptr);

  tf04::CanInterfaceConfig* config;
  bool configured;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
};

// "Message Objekt Settings": kind, identifier, name and the remote-frame answer of an object.
class CDialogCanObject : public CDialog {
 public:
  CDialogCanObject(tf04::CanMessageObject* object, CWnd* parent = nullptr);

  tf04::CanMessageObject* object;
  CMaskEdit identifierEdit;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnTypeChosen();
  DECLARE_MESSAGE_MAP()
};

// "Message Object Data": the number of data bytes and their values.
class CDialogCanData : public CDialog {
 public:
  CDialogCanData(tf04::CanMessageObject* object, CWnd* parent = nullptr);

  tf04::CanMessageObject* object;
  CMaskEdit dataEdit;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnCountChosen();
  DECLARE_MESSAGE_MAP()

 private:
  void SetMaskFor(int count);
};

// "Internal Diagnosis": the 256 registers of either channel's controller.
class CProppageInternalDiagnosis : public CPropertyPage {
 public:
  explicit CProppageInternalDiagnosis(CModuleContext* context);

  CModuleContext* context;
  CListCtrl registerList;
  CComboBox channelCombo;
  CFont font;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  afx_msg void OnUpdate();
  DECLARE_MESSAGE_MAP()
};
