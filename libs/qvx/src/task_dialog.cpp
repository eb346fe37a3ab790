// The task window.
#include "task_dialog.h"

#include "board_edit_dialogs.h"
#include "krt1_calls.h"
#include "qvx_resource.h"

// Shows the board's tasks as a tree and the rows of the selected node beside it. BuildTree has the
// board refill its task table and stores a number in each node that encodes both its kind and its
// task. ShowDetails decodes that number, lets the board fill its details array and copies the rows
// into the list. A double click on a parameter or data row goes back from the list line to the
// array entry, asks for a new value, writes one byte and reads the rows again.
ModelessItem CTaskDialog::item;

namespace {

// The tree's image for a task by its type text; a task without one gets the root's.
int TaskImage(const CString& type) {
  // The results are positions in the image list, so they depend on the order in which OnInitDialog
  // adds the icons.
  if (type == "TI") return 1;
  if (type == "NI") return 2;
  if (type == "II") return 3;
  if (type == "DI") return 4;
  return 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CTaskDialog, CItemDialog)
ON_BN_CLICKED(IDC_UPDATE, OnUpdate)
ON_NOTIFY(TVN_SELCHANGED, IDC_TREE, OnTreeSelChanged)
ON_NOTIFY(NM_DBLCLK, IDC_TREE, OnTreeDblClk)
ON_LBN_DBLCLK(IDC_DETAILS, OnDetailsDblClk)
END_MESSAGE_MAP()

void CTaskDialog::DoDataExchange(CDataExchange* pDX) {
  CItemDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_TREE, tree_);
  DDX_Control(pDX, IDC_DETAILS, details_);
}

BOOL CTaskDialog::OnInitDialog() {
  CItemDialog::OnInitDialog();
  int stops[] = {120, 200};
  details_.SetTabStops(2, stops);
  details_.InitStorage(3000, 65000);
  images_.Create(16, 16, ILC_COLOR32 | ILC_MASK, 9, 0);
  // The order fixes the image numbers: root 0, the four task types 1 to 4, then PDT 5, TDT 6,
  // parameter 7 and data 8, as BuildTree uses them.
  for (UINT icon : {IDI_TASK_ROOT, IDI_TASK_TI, IDI_TASK_NI, IDI_TASK_II, IDI_TASK_DI, IDI_TASK_PDT, IDI_TASK_TDT,
                    IDI_TASK_PARAMETER, IDI_TASK_DATA})
    images_.Add(AfxGetApp()->LoadIcon(icon));
  tree_.SetImageList(&images_, TVSIL_NORMAL);
  BuildTree();
  return TRUE;
}

void CTaskDialog::BuildTree() {
  tree_.DeleteAllItems();
  CBoard& b = *CurrentBoard;
  // Comes first, because the count and the entries read below are taken from this table.
  b.FillTaskTable();
  CString text;
  text.Format("%hu", b.taskCount);
  SetDlgItemText(IDC_COUNT, text);
  HTREEITEM root = tree_.InsertItem("Tasks", 0, 0);
  tree_.SetItemData(root, 0);
  const bool supervisor = krt1::UserMode() != 0;
  // Task 0 appears only when the user mode is not 0, and then even without a program; other tasks
  // need one.
  for (int n = supervisor ? 0 : 1; n < CBoard::kTasks; ++n) {
    if (b.tasks[n].program == 0 && !(n == 0 && supervisor)) continue;
    text.Format("Task %hu (%hX hex)", WORD(n), WORD(n));
    const int image = TaskImage(b.tasks[n].type);
    HTREEITEM task = tree_.InsertItem(text, image, image, root);
    tree_.SetItemData(task, kTaskNode + n);
    const struct {
      const char* text;
      int image;
      DWORD base;
    } children[] = {{"PDT", 5, kPdtNode}, {"TDT", 6, kTdtNode}, {"Parameter", 7, kParameterNode}, {"Data", 8, kDataNode}};
    // For task 18 the task node holds 1018 and its children 3018, 5018, 7018 and 9018.
    for (const auto& c : children) tree_.SetItemData(tree_.InsertItem(c.text, c.image, c.image, task), c.base + n);
  }
  tree_.Expand(root, TVE_EXPAND);
}

// No selection gives 0, the same as the root, and neither has details.
DWORD CTaskDialog::SelectedNode() const {
  HTREEITEM selected = tree_.GetSelectedItem();
  return selected ? DWORD(tree_.GetItemData(selected)) : 0;
}

void CTaskDialog::ShowDetails() {
  details_.SetRedraw(FALSE);
  details_.ResetContent();
  CBoard& b = *CurrentBoard;
  b.details.RemoveAll();
  const DWORD d = SelectedNode();
  // The bases lie 2000 apart, so kTasks must stay below 2000 or the ranges would overlap.
  auto in = [d](DWORD base) { return d >= base && d <= base + CBoard::kTasks; };
  if (in(kTaskNode)) b.TaskSummaryRows(WORD(d - kTaskNode));
  else if (in(kPdtNode)) b.PdtRows(WORD(d - kPdtNode));
  else if (in(kTdtNode)) b.TdtRows(WORD(d - kTdtNode));
  else if (in(kParameterNode)) b.ParameterText(WORD(d - kParameterNode));
  else if (in(kDataNode)) b.DataText(WORD(d - kDataNode));
  // List line and array position must stay equal, since OnDetailsDblClk uses the line as an index
  // into details. A sorted list box would break that.
  for (INT_PTR i = 0; i < b.details.GetSize(); ++i)
    details_.SetItemData(details_.AddString(b.details[i].text), DWORD_PTR(INT_PTR(b.details[i].index)));
  details_.SetRedraw(TRUE);
  details_.Invalidate();
}

void CTaskDialog::OnUpdate() {
  BuildTree();
  ShowDetails();
}

void CTaskDialog::OnTreeSelChanged(NMHDR*, LRESULT* result) {
  ShowDetails();
  *result = 0;
}

// Clicking a node that is already selected raises no selection change, so the double click serves
// to read its rows again.
void CTaskDialog::OnTreeDblClk(NMHDR*, LRESULT* result) {
  ShowDetails();
  *result = 0;
}

void CTaskDialog::OnDetailsDblClk() {
  const DWORD d = SelectedNode();
  WORD task = 0;
  if (d >= kParameterNode && d <= kParameterNode + CBoard::kTasks)
    task = WORD(d - kParameterNode);
  else if (d >= kDataNode && d <= kDataNode + CBoard::kTasks)
    task = WORD(d - kDataNode);
  else
    return;
  CBoard& b = *CurrentBoard;
  const int line = details_.GetCurSel();
  if (line < 0 || line >= b.details.GetSize()) return;
  // Taken as a copy, because ShowDetails empties and refills the array. A negative index marks a
  // row that cannot be edited.
  const DetailRow row = b.details[line];
  if (row.index < 0) return;
  CTaskParamDialog dialog(kParamIdd, this);
  dialog.text.Format("%lx", row.value);
  if (dialog.DoModal() != IDOK) return;
  if (row.kind == DetailRow::kParameter)
    b.WriteParameterByte(task, WORD(row.index), BYTE(dialog.value));
  else if (row.kind == DetailRow::kData)
    b.WriteDataByte(task, WORD(row.index), BYTE(dialog.value));
  // Reads the rows back from the board object instead of patching the edited line.
  if (m_hWnd) ShowDetails();
}
