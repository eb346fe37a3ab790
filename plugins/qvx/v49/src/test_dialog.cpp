// The test dialog: the unit's message objects created, configured and sent, the frames it
// receives logged as its driver task announces them, its outputs switched, and the object
// list saved to and loaded from .ccf files.
#include <afxwin.h>

#include "format_time_stamp.h"
#include "v49_dialogs.h"
#include "v49_ids.h"

// KRT1 after windows.h, whose definitions it shares.
#include "krt1.h"

using namespace v49;

namespace {

// Runs the modeless test dialog, which edits the unit's object list, sends objects and logs
// received frames. The unit's objects vector, its configuration and the rows of the upper list
// have to stay in step, since a row number serves directly as object index. Changes therefore go
// to the vector and the unit first, and the rows are then added or rebuilt from the vector.
// Received frames take another path: ServiceRequest sends WM_CAN_REQUEST to the registered window,
// and OnRequest reads the message and logs it. OnInitDialog sets up that registration and
// OnDestroy takes it down.
enum Image { kInactive = 0, kActiveImage = 1, kErrorLine = 2, kReceivedLine = 3 };

struct Column {
  const char* text;
  int width;
};
// The position in the array is the column number ShowObject writes to, so reordering the entries
// means changing the SetItemText calls too.
const Column kObjectColumns[] = {{"Name", 90}, {"ID [hex]", 55}, {"Properties", 120}, {"Length", 50}, {"Data [hex]", 150}};
// ErrorLine and OnRequest rely on this order: status is column 0 and time is column 4.
const Column kLogColumns[] = {{"Status", 130}, {"ID [hex]", 55}, {"Length", 50}, {"Data [hex]", 150}, {"Time", 80}};

// Send, active and passive together give "SND-ACT-PAS"; an object without the send flag starts
// with "REC".
CString Properties(BYTE flags) {
  CString text = (flags & can::kSendObject) ? "SND" : "REC";
  if (flags & can::kActive) text += "-ACT";
  if (flags & can::kPassive) text += "-PAS";
  if (flags & can::kExclusive) text += "-EXC";
  return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CTestDialog, CDialog)
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_BN_CLICKED(IDC_NEW, OnNew)
ON_BN_CLICKED(IDC_SEND, OnSend)
ON_BN_CLICKED(IDC_SET_DATA, OnSetData)
ON_BN_CLICKED(IDC_DELETE, OnDelete)
ON_BN_CLICKED(IDC_DELETE_ALL, OnDeleteAll)
ON_BN_CLICKED(IDC_DELETE_MESSAGES, OnDeleteMessages)
ON_BN_CLICKED(IDC_RECEIVE_ALL, OnReceiveAll)
ON_BN_CLICKED(IDC_OUTPUT0, OnOutput0)
ON_BN_CLICKED(IDC_OUTPUT1, OnOutput1)
ON_BN_CLICKED(IDC_SAVE, OnSave)
ON_BN_CLICKED(IDC_LOAD, OnLoad)
ON_NOTIFY(NM_DBLCLK, IDC_OBJECTS, OnObjectDoubleClick)
ON_MESSAGE(WM_CAN_REQUEST, OnRequest)
END_MESSAGE_MAP()

CTestDialog::CTestDialog(CWnd* parent, WORD slot, CCanModule* unit) : CDialog(UINT(IDD_TEST)), slot_(slot), unit_(unit) {
  // Creating the window here runs OnInitDialog before the constructor returns, so slot_ and unit_
  // have to be set in the initializer list. The caller keeps no pointer; the object frees itself
  // in PostNcDestroy.
  Create(UINT(IDD_TEST), parent);
}

void CTestDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_OBJECTS, objects_);
  DDX_Control(pDX, IDC_LOG, log_);
}

BOOL CTestDialog::OnInitDialog() {
  // This attaches objects_ and log_ through DoDataExchange; neither list can be used earlier.
  CDialog::OnInitDialog();
  SetWindowText(UnitCaption(*unit_, "V-49 Test", "J-F03 Test"));
  registration_ = SetKrtSrqFunction(&v49::ServiceRequest, 128);
  // ServiceRequest forwards a request only if its handle equals the one stored for the slot, so
  // requests reach this window only from here on.
  RegisterTestWindow(slot_, registration_, m_hWnd);

  images_.Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 0);
  // The order of the icons has to match the Image enum, whose values are used as indices into this
  // list.
  for (UINT icon : {IDI_INACTIVE, IDI_ACTIVE, IDI_ERROR_LINE, IDI_RECEIVED}) images_.Add(AfxGetApp()->LoadIcon(icon));
  objects_.SetImageList(&images_, LVSIL_SMALL);
  log_.SetImageList(&images_, LVSIL_SMALL);
  int col = 0;
  for (const Column& c : kObjectColumns) objects_.InsertColumn(col++, c.text, LVCFMT_LEFT, c.width);
  col = 0;
  for (const Column& c : kLogColumns) log_.InsertColumn(col++, c.text, LVCFMT_LEFT, c.width);

  // Kind 2 has a single output, shown as an LED, so the second button and its label are hidden.
  if (unit_->kind == 2) {
    SetDlgItemText(IDC_OUTPUT_GROUP, "LED");
    SetDlgItemText(IDC_OUTPUT0_LABEL, "LED:");
    GetDlgItem(IDC_OUTPUT1_LABEL)->ShowWindow(SW_HIDE);
    GetDlgItem(IDC_OUTPUT1)->ShowWindow(SW_HIDE);
  }
  for (WORD i = 0; i < (unit_->kind == 2 ? 1 : 2); ++i) {
    const int id = i == 0 ? IDC_OUTPUT0 : IDC_OUTPUT1;
    // Any result other than 1 shows the output as off.
    const bool on = unit_->GetOutput(i) == 1;
    CheckDlgButton(id, on ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemText(id, on ? "1" : "0");
  }
  // While this is set, the main dialog opens neither a second test dialog nor the configuration
  // dialog.
  unit_->testOpen = 1;
  return TRUE;
}

// The unit is cleared and stopped first, then the window leaves the callback table, and only then
// is the callback registration released. A callback that still arrives after the unregistering
// finds no matching handle and is dropped. testOpen falls last, which lets the main dialog open
// its dialogs again.
void CTestDialog::OnDestroy() {
  unit_->ClearConfiguration();
  unit_->StopCommunication();
  unit_->objects.clear();
  unit_->objects.shrink_to_fit();
  unit_->CallProcedure();
  UnregisterTestWindow(slot_, m_hWnd);
  ClearKrtSrqFunction(registration_);
  unit_->testOpen = 0;
  CDialog::OnDestroy();
}

// The dialog was created with new, and this is the last call it gets for its window, so nothing
// may touch the object afterwards.
void CTestDialog::PostNcDestroy() { delete this; }

// Gives -1 when no row is selected; callers check the range before using it.
int CTestDialog::Selected() const { return objects_.GetNextItem(-1, LVNI_SELECTED); }

// The index must be valid in the unit's list and may be at most the current row count, otherwise
// row and object numbers drift apart.
void CTestDialog::ShowObject(int index) {
  const CanObjectRecord& r = unit_->objects[size_t(index)];
  const int row = objects_.InsertItem(index, CString(r.name.data()), (r.flags & can::kActive) ? kActiveImage : kInactive);
  CString text;
  // No leading zeros here: id 0x12 shows as "12", while the object dialog shows "00000012".
  text.Format("%lX", r.id);
  objects_.SetItemText(row, 1, text);
  objects_.SetItemText(row, 2, Properties(r.flags));
  text.Format("%hu", r.length);
  objects_.SetItemText(row, 3, text);
  text.Empty();
  for (size_t i = 0; i < r.DataCount(); ++i) text.AppendFormat("%.2hX ", WORD(r.data[i]));
  objects_.SetItemText(row, 4, text);
}

void CTestDialog::ShowAllObjects() {
  for (size_t i = 0; i < unit_->objects.size(); ++i) ShowObject(int(i));
}

void CTestDialog::Reconfigure() {
  unit_->GetDiagnosisText(unit_->ClearConfiguration(), 3);
  unit_->GetDiagnosisText(unit_->StartCommunication(), 3);
  objects_.DeleteAllItems();
  CheckDlgButton(IDC_RECEIVE_ALL, BST_UNCHECKED);
  for (size_t i = 0; i < unit_->objects.size(); ++i)
    if (unit_->GetDiagnosisText(unit_->ConfigureObject(WORD(i)), 3) != 0) return;
  ShowAllObjects();
}

void CTestDialog::ErrorLine(const CString& text) {
  // Inserting at row 0 keeps the newest line on top.
  const int row = log_.InsertItem(0, text, kErrorLine);
  log_.SetItemText(row, 4, FormatTimeStamp());
}

void CTestDialog::OnNew() {
  CanObjectRecord r;
  // These flags preselect "Send" and "Active && Passive" in the dialog.
  r.flags = can::kSendObject | can::kActive | can::kPassive;
  r.linkFlags = r.flags;
  r.task = unit_->task;
  r.linkTask = unit_->slot;
  r.function = r.linkFunction = 14;
  CMessageObjectDialog dialog(unit_, slot_, 1, int(unit_->objects.size()), r);
  if (dialog.DoModal() != IDOK) return;
  unit_->ReportBoardErrors();
  // In mode 1 the dialog has appended the object and stored its index, so the new row goes to the
  // end.
  ShowObject(dialog.index);
}

void CTestDialog::Send(int index) {
  // Also catches -1, which comes from an empty selection or a double click beside the rows.
  if (index < 0 || size_t(index) >= unit_->objects.size()) return;
  CString text;
  if (unit_->GetDiagnosisText(unit_->SendObject(WORD(index)), 3, text) != 0) ErrorLine(text);
}

void CTestDialog::OnSend() { Send(Selected()); }

void CTestDialog::OnObjectDoubleClick(NMHDR* header, LRESULT* result) {
  *result = 0;
  Send(reinterpret_cast<NMITEMACTIVATE*>(header)->iItem);
}

void CTestDialog::OnSetData() {
  const int index = Selected();
  if (index < 0 || size_t(index) >= unit_->objects.size()) return;
  CMessageObjectDialog dialog(unit_, slot_, 2, index, unit_->objects[size_t(index)]);
  if (dialog.DoModal() != IDOK) return;
  // The edit has cleared and rebuilt the unit's configuration, so all rows are drawn again and the
  // receive-all box is reset.
  objects_.DeleteAllItems();
  ShowAllObjects();
  CheckDlgButton(IDC_RECEIVE_ALL, BST_UNCHECKED);
}

void CTestDialog::OnDelete() {
  const int index = Selected();
  if (index < 0 || size_t(index) >= unit_->objects.size()) return;
  unit_->GetDiagnosisText(unit_->ClearConfiguration(), 3);
  unit_->GetDiagnosisText(unit_->StartCommunication(), 3);
  // Erasing shifts the later objects down: after deleting 1 of 0, 1, 2, the former object 2 is
  // object 1. Hence the rest is configured again under its new indices.
  unit_->objects.erase(unit_->objects.begin() + index);
  objects_.DeleteAllItems();
  CheckDlgButton(IDC_RECEIVE_ALL, BST_UNCHECKED);
  for (size_t i = 0; i < unit_->objects.size(); ++i)
    if (unit_->GetDiagnosisText(unit_->ConfigureObject(WORD(i)), 3) != 0) return;
  ShowAllObjects();
}

void CTestDialog::OnDeleteAll() {
  objects_.DeleteAllItems();
  unit_->objects.clear();
  unit_->GetDiagnosisText(unit_->ClearConfiguration(), 3);
  CheckDlgButton(IDC_RECEIVE_ALL, BST_UNCHECKED);
  unit_->GetDiagnosisText(unit_->StartCommunication(), 3);
}

// Checking the box only sets the acceptance mask to 0. Unchecking rebuilds the whole configuration
// instead of setting another mask.
void CTestDialog::OnReceiveAll() {
  if (IsDlgButtonChecked(IDC_RECEIVE_ALL) == BST_CHECKED)
    unit_->GetDiagnosisText(unit_->SetAcceptanceMask(0), 3);
  else
    Reconfigure();
}

void CTestDialog::SwitchOutput(WORD output, int id) {
  // The button toggles itself before the click arrives, so this reads the new state.
  const bool on = IsDlgButtonChecked(id) == BST_CHECKED;
  unit_->SetOutput(output, on ? 1 : 0);
  SetDlgItemText(id, on ? "1" : "0");
}

void CTestDialog::OnSave() { SaveCcfFile(*unit_, this); }

void CTestDialog::OnLoad() {
  // On cancel or an unreadable file the rows are left as they were.
  if (LoadCcfFile(*unit_, this, objects_)) {
    objects_.DeleteAllItems();
    ShowAllObjects();
  }
}

// ServiceRequest uses SendMessage, so its thread waits until this handler returns, including the
// time an error box is open.
LRESULT CTestDialog::OnRequest(WPARAM, LPARAM lParam) {
  if (WORD(lParam) != slot_) return 0;
  CString state, id, length, data, extra;
  const WORD r = unit_->ReadMessage(slot_, state, id, length, data, extra);
  if (r != 0) {
    // On failure ReadMessage leaves the error text in state, which serves both the box and the log
    // line.
    AfxMessageBox(state, MB_OK | MB_ICONSTOP);
    ErrorLine(state);
    return 0;
  }
  const int row = log_.InsertItem(0, state, kReceivedLine);
  log_.SetItemText(row, 1, id);
  log_.SetItemText(row, 2, length);
  log_.SetItemText(row, 3, data);
  log_.SetItemText(row, 4, FormatTimeStamp());
  return 0;
}
