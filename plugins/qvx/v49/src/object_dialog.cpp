// The message-object dialog and the .ccf files of the test dialog.
#include <afxdlgs.h>
#include <afxwin.h>

#include <cstdlib>
#include <cstring>

#include "split_tokens.h"
#include "v49_dialogs.h"
#include "v49_ids.h"

using namespace v49;

namespace {

// Lets the user create or edit one CAN message object, and writes or reads whole object lists as
// .ccf files. OnInitDialog spreads a CanObjectRecord over the controls. OnOK gathers them into a
// new record, puts it into the unit's object list and configures the unit from that list.
// ConfigureObject takes an index, so an object has to be in the list before it can be configured.
// The save and load functions work on the same list, and loading also clears and restarts the
// unit.
constexpr char kFilter[] = "CAN configuration (*.ccf) |*.ccf||";
constexpr int kNameChars = int(can::kNameSize) - 1;

// One "hh " group per data byte: a count of 3 gives "hh hh hh ". A count of 0, or -1 for no
// selection, gives an empty mask.
CString DataMask(int count) {
  CString mask;
  for (int i = 0; i < count; ++i) mask += "hh ";
  return mask;
}

}  // namespace

BEGIN_MESSAGE_MAP(CMessageObjectDialog, CDialog)
ON_CBN_SELCHANGE(IDC_DATA_COUNT, OnDataCount)
END_MESSAGE_MAP()

CMessageObjectDialog::CMessageObjectDialog(CCanModule* unit, WORD slot, int mode, int at, const CanObjectRecord& r)
    : CDialog(UINT(IDD_OBJECT)), index(at), record(r), unit_(unit), slot_(slot), mode_(mode) {}

// DDX_Radio and DDX_CBIndex exchange positions, so the template's order of radio buttons and combo
// entries gives the members their meaning. The id and data edits are missing here because
// OnInitDialog and OnOK access them directly.
void CMessageObjectDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_NAME, name_);
  DDX_Radio(pDX, IDC_SEND_RADIO, direction_);
  DDX_CBIndex(pDX, IDC_DATA_COUNT, count_);
  DDX_Check(pDX, IDC_EXCLUSIVE, exclusive_);
  DDX_Radio(pDX, IDC_ACTIVE, activity_);
  DDX_Text(pDX, IDC_TASK_NUMBER, taskNumber_);
  DDV_MinMaxInt(pDX, taskNumber_, 1, 1024);
  DDX_Text(pDX, IDC_FUNCTION_NUMBER, functionNumber_);
  DDV_MinMaxInt(pDX, functionNumber_, 0, 65535);
}

// The members are filled before CDialog::OnInitDialog, because that call copies them into the
// controls.
BOOL CMessageObjectDialog::OnInitDialog() {
  idEdit_.SubclassDlgItem(IDC_OBJECT_ID, this);
  dataEdit_.SubclassDlgItem(IDC_DATA, this);
  record.Bound();
  name_ = record.name.data();
  direction_ = (record.flags & can::kSendObject) ? 0 : 1;
  const bool active = (record.flags & can::kActive) != 0, passive = (record.flags & can::kPassive) != 0;
  activity_ = active && passive ? 2 : active ? 0 : passive ? 1 : -1;
  exclusive_ = (record.flags & can::kExclusive) ? TRUE : FALSE;
  count_ = int(record.length);
  taskNumber_ = record.task;
  functionNumber_ = record.function;
  CDialog::OnInitDialog();
  SendDlgItemMessage(IDC_NAME, EM_LIMITTEXT, WPARAM(kNameChars));
  CString text;
  text.Format("%.8lX", record.id);
  idEdit_.SetMask("hhhhhhhh");
  idEdit_.SetData(text);
  dataEdit_.SetMask(DataMask(count_));
  text.Empty();
  // Two digits per byte without separators: the bytes 1 and 0xAB give "01ab".
  for (int i = 0; i < count_; ++i) text.AppendFormat("%.2hx", WORD(record.data[size_t(i)]));
  dataEdit_.SetData(text);
  return TRUE;
}

void CMessageObjectDialog::OnDataCount() {
  // count_ is exchanged ahead of the task and function numbers, so it is already current even if
  // one of those fails its range check.
  UpdateData(TRUE);
  dataEdit_.SetMask(DataMask(count_));
  dataEdit_.SetData("");
  dataEdit_.SetFocus();
}

void CMessageObjectDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  // Starting from a copy keeps the fields that have no control here.
  CanObjectRecord r = record;
  r.flags = 0;
  r.name.fill('\0');
  // At most kNameChars characters are copied into the zeroed array, so the last byte stays as
  // terminator.
  std::memcpy(r.name.data(), static_cast<LPCTSTR>(name_), size_t(std::min(name_.GetLength(), kNameChars)));
  r.id = DWORD(std::strtoul(idEdit_.GetData(), nullptr, 16));
  r.linkId = r.id;
  if (direction_ == 0) r.flags |= can::kSendObject;
  if (activity_ == 0) r.flags |= can::kActive;
  if (activity_ == 1) r.flags |= can::kPassive;
  if (activity_ == 2) r.flags |= can::kActive | can::kPassive;
  if (exclusive_) r.flags |= can::kExclusive;
  r.linkFlags = r.flags;
  // Without a selection in the combo box count_ is -1, which becomes length 0.
  r.length = WORD(count_ < 0 ? 0 : count_);
  // Only the first `length` tokens of the data field are read, one byte each.
  r.data.fill(0);
  CString text;
  dataEdit_.GetWindowText(text);
  CStringArray tokens;
  SplitTokens(text, " ", tokens);
  // Bytes without a token stay 0: length 3 with the tokens "01" and "AB" stores 01 AB 00.
  for (int i = 0; i < int(r.length) && i < tokens.GetSize(); ++i)
    r.data[size_t(i)] = BYTE(std::strtoul(tokens[i], nullptr, 16));
  r.task = r.linkTask = WORD(taskNumber_);
  r.function = r.linkFunction = WORD(functionNumber_);
  record = r;

  if (mode_ == 1) {
    unit_->objects.push_back(r);
    index = int(unit_->objects.size()) - 1;
    // A refused object is taken off the list again and the dialog stays open for another try.
    if (unit_->GetDiagnosisText(unit_->ConfigureObject(WORD(index)), 3) != 0) {
      unit_->objects.pop_back();
      return;
    }
    EndDialog(IDOK);
    return;
  }
  if (index < 0 || size_t(index) >= unit_->objects.size()) return EndDialog(IDCANCEL);
  const CanObjectRecord old = unit_->objects[size_t(index)];
  unit_->objects[size_t(index)] = r;
  if (unit_->GetDiagnosisText(unit_->ClearConfiguration(), 3) != 0) unit_->objects[size_t(index)] = old;
  unit_->GetDiagnosisText(unit_->StartCommunication(), 3);
  // Clearing dropped the whole configuration, so every object is configured again, not just the
  // edited one. An error does not end this loop.
  for (size_t i = 0; i < unit_->objects.size(); ++i) unit_->GetDiagnosisText(unit_->ConfigureObject(WORD(i)), 3);
  EndDialog(IDOK);
}

// ---------------------------------------------------------------- .ccf files

CString CcfSaveName(const CString& chosen) {
  // ReverseFind gives -1 without a backslash, so the search then starts at 0. Dots in folder names
  // are skipped: "C:\a.b\x.y.z" becomes "C:\a.b\x.ccf".
  const int nameAt = chosen.ReverseFind('\\') + 1;
  const int dot = chosen.Find('.', nameAt);
  return (dot < 0 ? chosen : chosen.Left(dot)) + ".ccf";
}

BOOL SaveCcfFile(CCanModule& unit, CWnd* owner) {
  CFileDialog dialog(FALSE, nullptr, "*.ccf", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFilter, owner);
  if (dialog.DoModal() != IDOK) return FALSE;
  const CString path = CcfSaveName(dialog.GetPathName());
  const std::vector<uint8_t> bytes = can::SerializeCcf(unit.objects);
  CFile file;
  if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary)) {
    AfxMessageBox(Text(IDS_FILE_ERROR), MB_OK | MB_ICONSTOP);
    return FALSE;
  }
  try {
    if (!bytes.empty()) file.Write(bytes.data(), UINT(bytes.size()));
    // Closing inside the try block lets a failure at this point be reported like a failed write.
    file.Close();
  } catch (CFileException* e) {
    e->Delete();
    file.Abort();
    AfxMessageBox(Text(IDS_FILE_ERROR), MB_OK | MB_ICONSTOP);
    return FALSE;
  }
  return TRUE;
}

BOOL LoadCcfFile(CCanModule& unit, CWnd* owner, CListCtrl& objectList) {
  CFileDialog dialog(TRUE, nullptr, "*.ccf", OFN_HIDEREADONLY, kFilter, owner);
  if (dialog.DoModal() != IDOK) return FALSE;
  // The file is read whole before anything changes: one that cannot be read keeps the
  // unit's objects and configuration.
  std::vector<uint8_t> bytes;
  {
    CFile file;
    if (!file.Open(dialog.GetPathName(), CFile::modeRead | CFile::typeBinary)) {
      AfxMessageBox(Text(IDS_FILE_NOT_OPENED), MB_OK | MB_ICONSTOP);
      return FALSE;
    }
    try {
      uint8_t chunk[4096];
      // Read returns 0 at the end of the file: 5000 bytes arrive as 4096, then 904.
      for (UINT n; (n = file.Read(chunk, sizeof chunk)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
    } catch (CFileException* e) {
      e->Delete();
      AfxMessageBox(Text(IDS_FILE_NOT_OPENED), MB_OK | MB_ICONSTOP);
      return FALSE;
    }
  }
  // From here on the old list is gone, and a failure below returns FALSE with the list view left
  // empty.
  unit.objects.clear();
  objectList.DeleteAllItems();
  if (unit.GetDiagnosisText(unit.ClearConfiguration(), 3) != 0) return FALSE;
  if (unit.GetDiagnosisText(unit.StartCommunication(), 3) != 0) return FALSE;
  unit.objects = can::ParseCcf(bytes.data(), bytes.size());
  for (size_t i = 0; i < unit.objects.size(); ++i)
    if (unit.GetDiagnosisText(unit.ConfigureObject(WORD(i)), 3) != 0) return FALSE;
  return TRUE;
}
