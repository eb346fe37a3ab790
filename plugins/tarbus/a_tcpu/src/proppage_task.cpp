// The Tasks page: the task tree, the views of the selected node, the refresh timer, the
// context menu's wake-up and sleep, and the byte editor.
#include "proppage_task.h"

#include <iterator>

#include "board_edit_dialogs.h"
#include "cpu_module.h"
#include "krt1.h"
#include "orb_calls.h"
#include "tcpu_resource.h"

namespace {

// Shows the module's tasks as a tree and the selected node's details as a list, with a timer for
// repeated refreshes. Every tree node carries a number: 0 for the root and the groups, or a base
// for the kind of view plus the task number. UpdateTaskInfo decodes that number, lets cpuModule
// fill taskLines and copies them to the list in the same order, which the byte editor relies on to
// find the line behind a double click. The context menu stores its task in menuTask for the
// wake-up and sleep commands. cpuModule must be set before the window is created.
struct Interval {
  const char* text;
  DWORD ms;
};
// The milliseconds travel as item data of the combo box. "manual" has to stay the first entry,
// because OnInitDialog and OnTimer select it by position 0.
const Interval kIntervals[] = {{"manual", 0}, {"10 ms", 10},     {"50 ms", 50},   {"100 ms", 100},
                               {"500 ms", 500}, {"1 s", 1000}, {"5 s", 5000}, {"10 s", 10000}};

enum : DWORD { kByTaskNumber = 1, kByInterrupt = 2 };

// Tree images in image-list order.
const UINT kTreeIcons[] = {IDI_TASK_ROOT, IDI_TASK_TI,        IDI_TASK_NI,   IDI_TASK_II,
                           IDI_TASK_DI,   IDI_TASK_PDT,       IDI_TASK_TDT,  IDI_TASK_PARAMETER,
                           IDI_TASK_DATA, IDI_TASK_INTERRUPT, IDI_TASK_NI_GROUP};
// These are positions in kTreeIcons, and TaskImage returns positions 1 to 4 of it; a change to the
// order there must be made in both places.
enum : int { kRootImage = 0, kPdtImage = 5, kTdtImage = 6, kParameterImage = 7, kDataImage = 8, kInterruptImage = 9,
             kNiGroupImage = 10 };

int TaskImage(WORD type) {
  switch (type) {
    case 3: return 1;  // TI
    case 1: return 3;  // II
    case 2: return 4;  // DI
    default: return 2;  // NI and any other type
  }
}

// Tells whether a node number belongs to the view that starts at base. Subtracting the base gives
// the task, so kPdtNode + 5 is the PDT of task 5. The ranges of the bases must not overlap, and
// none may contain 0, the number of nodes without a view.
bool InView(DWORD value, DWORD base) { return value >= base && value <= base + CCpuModule::kTasks; }

}  // namespace

// ---- the TI task's wake-up dialog ----------------------------------------------------------

CWakeupTiTaskDialog::CWakeupTiTaskDialog(CWnd* parent) : CDialog(IDD_WAKEUP_TI, parent) {}

void CWakeupTiTaskDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  // When OK is pressed, a text that is not a number makes the transfer fail and the dialog stays
  // open.
  DDX_Text(pDX, IDC_WAKEUP_PRIORITY, priority);
  DDX_Text(pDX, IDC_WAKEUP_HOLDOFF, holdOff);
  DDX_Text(pDX, IDC_WAKEUP_INTERVAL, interval);
  DDX_Text(pDX, IDC_WAKEUP_CALLS, calls);
}

// ---- the page ------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CProppageTask, CPropertyPage)

BEGIN_MESSAGE_MAP(CProppageTask, CPropertyPage)
ON_NOTIFY(TVN_SELCHANGED, IDC_TASK_TREE, OnTreeNotify)
ON_NOTIFY(NM_DBLCLK, IDC_TASK_TREE, OnTreeNotify)
ON_BN_CLICKED(IDC_TASK_UPDATE_LIST, RefreshTaskTree)
ON_CBN_SELENDOK(IDC_TASK_SORT, RefreshTaskTree)
ON_BN_CLICKED(IDC_TASK_UPDATE_INFO, OnUpdateTaskInfo)
ON_CBN_SELCHANGE(IDC_TASK_INTERVAL, OnSelchangeInterval)
ON_WM_TIMER()
ON_WM_CONTEXTMENU()
ON_COMMAND(ID_TASK_WAKEUP, OnWakeupTask)
ON_COMMAND(ID_TASK_SLEEP, OnSleepTask)
ON_LBN_DBLCLK(IDC_TASK_INFO, OnDblclkInfoList)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CProppageTask::CProppageTask() : CPropertyPage(IDD_PROPPAGE_TASK) {}

CProppageTask::~CProppageTask() = default;

void CProppageTask::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_TASK_COUNT, taskCountEdit);
  DDX_Control(pDX, IDC_TASK_SORT, sortList);
  DDX_Control(pDX, IDC_TASK_TREE, taskTree);
  DDX_Control(pDX, IDC_TASK_INFO, infoList);
  DDX_Control(pDX, IDC_TASK_INTERVAL, intervalList);
}

BOOL CProppageTask::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  for (const Interval& i : kIntervals) intervalList.SetItemData(intervalList.AddString(i.text), i.ms);
  intervalList.SetCurSel(0);
  sortList.SetItemData(sortList.AddString("task number"), kByTaskNumber);
  sortList.SetItemData(sortList.AddString("interrupt number"), kByInterrupt);
  sortList.SetCurSel(0);

  // Reserves room for 3000 lines and 65000 bytes of text in advance, so large views fill without
  // repeated allocation.
  infoList.InitStorage(3000, 65000);
  // The size is in tenths of a point, so 80 is 8 points. The list does not own the font, so it is
  // a member that lives as long as the page.
  listFont.CreatePointFont(80, "Courier");
  infoList.SetFont(&listFont);
  int stops[] = {150, 205};
  infoList.SetTabStops(2, stops);

  treeImages.Create(16, 16, ILC_COLOR32 | ILC_MASK, int(std::size(kTreeIcons)), 20);
  // The images are added in array order, which makes the array position the image index.
  for (UINT id : kTreeIcons)
    treeImages.Add(::LoadIconA(AfxFindResourceHandle(MAKEINTRESOURCE(id), RT_GROUP_ICON), MAKEINTRESOURCE(id)));
  taskTree.SetImageList(&treeImages, TVSIL_NORMAL);
  RefreshTaskTree();
  return TRUE;
}

void CProppageTask::RefreshTaskTree() {
  const int at = sortList.GetCurSel();
  // Without a selection the tree is sorted by task number.
  if (at != CB_ERR && sortList.GetItemData(at) == kByInterrupt)
    BuildTreeByInterrupt();
  else
    BuildTreeByTask();
}

// Task 0 is listed even without a program; the others need one.
bool CProppageTask::Listed(int task) const { return task == 0 || cpuModule->tasks[task].program != 0; }

HTREEITEM CProppageTask::StartTree() {
  // Tree and list are emptied before the read, so after an error no tasks of an earlier read
  // remain on view. The null result tells the builders to stop.
  taskTree.DeleteAllItems();
  infoList.ResetContent();
  if (WORD code = cpuModule->ReadInstalledTasks()) {
    cpuModule->ShowError(code);
    return nullptr;
  }
  CString count;
  count.Format("%hu", cpuModule->installedTaskCount);
  taskCountEdit.SetWindowText(count);
  HTREEITEM root = taskTree.InsertItem("Tasks", kRootImage, kRootImage);
  taskTree.SetItemData(root, 0);
  return root;
}

void CProppageTask::InsertTask(HTREEITEM parent, int task) {
  CString text;
  // The number is shown in decimal and hexadecimal: task 17 reads "Task 17 (11h)".
  text.Format("Task %hu (%hXh)", WORD(task), WORD(task));
  const int image = TaskImage(cpuModule->tasks[task].type);
  HTREEITEM node = taskTree.InsertItem(text, image, image, parent);
  taskTree.SetItemData(node, kTaskNode + DWORD(task));
  const struct {
    const char* text;
    int image;
    DWORD base;
  } views[] = {{"PDT", kPdtImage, kPdtNode},
               {"TDT", kTdtImage, kTdtNode},
               {"Parameter", kParameterImage, kParameterNode},
               {"Data", kDataImage, kDataNode}};
  // The four children differ just in the base, so the same task number is found again from any of
  // them.
  for (const auto& v : views) taskTree.SetItemData(taskTree.InsertItem(v.text, v.image, v.image, node), v.base + task);
}

int CProppageTask::BuildTreeByTask() {
  HTREEITEM root = StartTree();
  if (!root) return 1;
  for (int t = 0; t < CCpuModule::kTasks; ++t)
    if (Listed(t)) InsertTask(root, t);
  taskTree.Expand(root, TVE_EXPAND);
  return 0;
}

int CProppageTask::BuildTreeByInterrupt() {
  HTREEITEM root = StartTree();
  if (!root) return 1;
  // One group per named vector, made at its first task; then the tasks of interrupt 0.
  auto group = [&](const CString& name, int image, WORD vector) {
    HTREEITEM node = nullptr;
    for (int t = 0; t < CCpuModule::kTasks; ++t) {
      // Each group goes through the whole task table, so its tasks stand in ascending order.
      if (!Listed(t) || cpuModule->tasks[t].interrupt != vector) continue;
      // The group node is made at the first match, so a vector without listed tasks leaves no
      // empty group.
      if (!node) {
        node = taskTree.InsertItem(name, image, image, root);
        taskTree.SetItemData(node, 0);
      }
      InsertTask(node, t);
    }
  };
  for (int v = 0; v < CCpuModule::kInterrupts; ++v)
    if (!cpuModule->interruptNames[v].IsEmpty()) group(cpuModule->interruptNames[v], kInterruptImage, WORD(v));
  group("NI-Tasks", kNiGroupImage, 0);
  taskTree.Expand(root, TVE_EXPAND);
  return 0;
}

DWORD CProppageTask::SelectedValue() const {
  HTREEITEM selected = taskTree.GetSelectedItem();
  // No selection gives 0, the same number as the root, so callers find no view in either case.
  return selected ? DWORD(taskTree.GetItemData(selected)) : 0;
}

int CProppageTask::UpdateTaskInfo() {
  // Drawing is off while the list is refilled, which avoids flicker; each way out of the method
  // has to turn it on again.
  infoList.SetRedraw(FALSE);
  // The scroll position is kept and restored below, so a timed refresh does not throw the reader
  // back to the top.
  const int top = infoList.GetTopIndex();
  infoList.ResetContent();
  if (!taskTree.GetSelectedItem()) {
    infoList.SetRedraw(TRUE);
    return 1;
  }
  const DWORD value = SelectedValue();
  WORD code = 0;
  bool view = true;
  if (InView(value, kTaskNode)) code = cpuModule->ReadTaskInfo(WORD(value - kTaskNode));
  else if (InView(value, kPdtNode)) code = cpuModule->ReadPdtInfo(WORD(value - kPdtNode));
  else if (InView(value, kTdtNode)) code = cpuModule->ReadTdtInfo(WORD(value - kTdtNode));
  else if (InView(value, kParameterNode)) code = cpuModule->ReadParameterArea(WORD(value - kParameterNode));
  else if (InView(value, kDataNode)) code = cpuModule->ReadDataArea(WORD(value - kDataNode));
  else view = false;  // the root and the groups have no view
  // The result 1, here and for a missing selection, makes OnTimer stop the repetition. A root or
  // group node gives an empty list and 0, so the timer goes on.
  if (code) {
    cpuModule->ShowError(code);
    infoList.SetRedraw(TRUE);
    return 1;
  }
  if (view)
    for (const TaskInfoLine& line : cpuModule->taskLines)
      infoList.SetItemData(infoList.AddString(line.text), line.offset);
  infoList.SetTopIndex(top);
  infoList.SetRedraw(TRUE);
  infoList.Invalidate();
  infoList.UpdateWindow();
  return 0;
}

// A double click on the node already selected brings no selection change, so it is handled too and
// reads the node afresh.
void CProppageTask::OnTreeNotify(NMHDR*, LRESULT* result) {
  UpdateTaskInfo();
  *result = 0;
}

void CProppageTask::OnUpdateTaskInfo() { UpdateTaskInfo(); }

void CProppageTask::OnSelchangeInterval() {
  const int at = intervalList.GetCurSel();
  interval = at == CB_ERR ? 0 : DWORD(intervalList.GetItemData(at));
  // The running timer is stopped first, so "manual" with its interval 0 ends the refreshes and any
  // other choice starts with the new period.
  if (timer) {
    KillTimer(kTimerId);
    timer = 0;
  }
  if (interval) timer = SetTimer(kTimerId, interval, nullptr);
}

void CProppageTask::OnTimer(UINT_PTR id) {
  if (id != kTimerId) {
    CPropertyPage::OnTimer(id);
    return;
  }
  // The timer starts again only after a refresh, so refreshes never overlap.
  KillTimer(kTimerId);
  // With the timer off during the refresh, an error box left open does not collect further boxes
  // behind it.
  timer = 0;
  if (UpdateTaskInfo() == 0)
    timer = SetTimer(kTimerId, interval, nullptr);
  else
    intervalList.SetCurSel(0);  // "manual"
}

void CProppageTask::OnContextMenu(CWnd*, CPoint point) {
  CPoint client = point;
  taskTree.ScreenToClient(&client);
  HTREEITEM node = taskTree.HitTest(client);
  if (!node) return;
  // Selecting the node also sends the tree's selection message, which refreshes the list for it.
  taskTree.SelectItem(node);
  const DWORD value = DWORD(taskTree.GetItemData(node));
  if (!InView(value, kTaskNode)) return;
  // The menu command is handled later, as a message of its own, so the task is remembered here.
  menuTask = WORD(value - kTaskNode);
  CMenu menu;
  if (!menu.LoadMenu(IDR_TASK_MENU)) return;
  if (CMenu* popup = menu.GetSubMenu(0)) popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
}

void CProppageTask::OnSleepTask() {
  if (WORD code = orbcall::Call(orbcall::orb_sleep_task, cpuModule->cpuHandle, menuTask)) cpuModule->ShowError(code);
}

void CProppageTask::OnWakeupTask() {
  WORD code = 0;
  // The type comes from the table filled by the last tree refresh, not from a new read of the
  // module.
  switch (cpuModule->tasks[menuTask].type) {
    case 0: code = orbcall::Call(orbcall::orb_wakeup_ni_task, cpuModule->cpuHandle, menuTask, DWORD(1)); break;
    // II and DI tasks share one wake-up call.
    case 1:
    case 2: code = orbcall::Call(orbcall::orb_wakeup_ii_task, cpuModule->cpuHandle, menuTask); break;
    case 3: {
      CWakeupTiTaskDialog dialog(this);
      if (dialog.DoModal() != IDOK) return;
      // The order is that of the structure, not of the dialog: hold-off, interval, calls, then
      // priority narrowed to a WORD.
      const TiWakeupParams params = {dialog.holdOff, dialog.interval, dialog.calls, WORD(dialog.priority)};
      code = orbcall::Call(orbcall::orb_wakeup_ti_task, cpuModule->cpuHandle, menuTask,
                           static_cast<const void*>(&params));
      break;
    }
    default: AfxMessageBox("Sorry not implemented yet!", MB_OK); return;
  }
  if (code) cpuModule->ShowError(code);
}

void CProppageTask::OnDblclkInfoList() {
  const DWORD value = SelectedValue();
  WORD task = 0;
  if (InView(value, kDataNode)) task = WORD(value - kDataNode);
  else if (InView(value, kParameterNode)) task = WORD(value - kParameterNode);
  else return;
  const int at = infoList.GetCurSel();
  // The list position serves as index into taskLines, so it is checked against the current size.
  if (at == LB_ERR || size_t(at) >= cpuModule->taskLines.size()) return;
  // A copy is taken because the timer can run while the dialog is open, and its refresh refills
  // taskLines.
  const TaskInfoLine line = cpuModule->taskLines[size_t(at)];
  // Lines that stand for no single byte cannot be edited.
  if (line.offset == TaskInfoLine::kNoByte) return;
  CTaskParamDialog dialog(IDD_TASK_PARAM, this, IDC_TASK_PARAM_VALUE, 0);
  // The present value is offered in hexadecimal without a prefix, so 255 appears as "ff".
  dialog.text.Format("%lx", line.value);
  if (dialog.DoModal() != IDOK) return;
  WORD code = 0;
  if (line.kind == TaskInfoLine::kParameter) code = cpuModule->WriteTaskParameter(task, line.offset, BYTE(dialog.value));
  else if (line.kind == TaskInfoLine::kData) code = cpuModule->WriteTaskData(task, line.offset, BYTE(dialog.value));
  if (code) cpuModule->ShowError(code);
  // The view is read again after a failed write too, provided the page's window still exists once
  // the dialog has closed.
  if (m_hWnd) UpdateTaskInfo();
}

void CProppageTask::OnHelp() { ShowHelpFile("krt32.chm", "krt32_help_orbp11_tasks.htm", 0); }
