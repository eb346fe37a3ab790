// The "Tasks" tab of the CPU module's sheet: the tasks under the operating system as a tree
// (by task number or by the interrupt that activates them), the general, PDT, TDT,
// parameter or data view of the selected node, refreshed by hand or by a timer, wake-up
// and sleep from the context menu, and a byte of the parameter or data area changed by a
// double-click.
#pragma once

#include <afxcmn.h>
#include <afxdlgs.h>
#include <afxwin.h>

class CCpuModule;

// What orb_wakeup_ti_task takes: the timing of a TI task's wake-up.
#pragma pack(push, 1)
struct TiWakeupParams {
  DWORD holdOff;   // timer ticks
  DWORD interval;  // timer ticks
  DWORD calls;
  WORD priority;
};
#pragma pack(pop)
static_assert(sizeof(TiWakeupParams) == 14, "the driver's record");

// Asks for a TI task's priority, hold-off time, interval and number of calls.
class CWakeupTiTaskDialog : public CDialog {
 public:
  explicit CWakeupTiTaskDialog(CWnd* parent = nullptr);

  DWORD priority = 0;
  DWORD holdOff = 1;
  DWORD interval = 1;
  DWORD calls = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};

class CProppageTask : public CPropertyPage {
  DECLARE_DYNCREATE(CProppageTask)

 public:
  // Node values: the view of a node is its value less the base, the task number.
  enum : DWORD { kTaskNode = 1000, kPdtNode = 3000, kTdtNode = 5000, kParameterNode = 7000, kDataNode = 9000 };
  static constexpr UINT kTimerId = 100;

  CProppageTask();
  ~CProppageTask() override;

  // Rebuilds the tree in the order the sort list chooses.
  void RefreshTaskTree();
  int BuildTreeByTask();
  int BuildTreeByInterrupt();
  // Fills the information list with the selected node's view: 0 when it showed one (or an
  // empty list for a node without a view), 1 when nothing is selected or the view failed.
  int UpdateTaskInfo();

  CEdit taskCountEdit;
  CComboBox sortList;
  CTreeCtrl taskTree;
  CListBox infoList;
  CComboBox intervalList;
  CImageList treeImages;
  CCpuModule* cpuModule = nullptr;
  WORD menuTask = 0;
  CFont listFont;
  UINT_PTR timer = 0;
  DWORD interval = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnTreeNotify(NMHDR* header, LRESULT* result);
  afx_msg void OnUpdateTaskInfo();
  afx_msg void OnSelchangeInterval();
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnContextMenu(CWnd* window, CPoint point);
  afx_msg void OnWakeupTask();
  afx_msg void OnSleepTask();
  afx_msg void OnDblclkInfoList();
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  // Empties the tree and the list, reads the tasks and inserts the root; null when the
  // read failed (its box shown).
  HTREEITEM StartTree();
  // A task's node with its four views under parent.
  void InsertTask(HTREEITEM parent, int task);
  // Whether the tree lists task t.
  bool Listed(int task) const;
  DWORD SelectedValue() const;
};
