// The configuration dialog: the unit's EEPROM configuration shown and checked, standard bit
// timings offered, the bit rate computed, and the configuration written to the EEPROM or
// kept in an EEPROM value file.
#include <afxwin.h>

#include "v49_dialogs.h"
#include "v49_ids.h"

// KRT1 after windows.h, whose definitions it shares.
#include "krt1.h"

using namespace v49;

namespace {

// Shows a unit's settings for editing, checks them, and writes them to the EEPROM or to a value
// file. ShowFields carries them from the unit into the controls; ReadFields brings them back, and
// EncodeEeprom must follow before WriteEeprom or SaveEepromValues. Single timing values are
// checked when the focus leaves them, their combination by CheckTiming before anything is written.
// While a message box of these checks is open, checking_ keeps the focus handlers quiet.
struct StandardTiming {
  int rate;  // kBit/s, the item's data
  int tq[2], seg1[2], seg2[2], sjw[2];  // by kind: module, link
};
// The columns differ because the units reach a rate with different quanta: in the 500 row, 125 ns
// * (13 + 2 + 1) and 100 ns * (16 + 3 + 1) are both 2000 ns.
const StandardTiming kStandard[] = {
    {10, {5000, 5000}, {16, 16}, {3, 3}, {2, 2}},   {20, {2500, 2500}, {16, 16}, {3, 3}, {2, 2}},
    {50, {1000, 1000}, {16, 16}, {3, 3}, {2, 2}},   {125, {500, 400}, {13, 16}, {2, 2}, {1, 1}},
    {250, {250, 200}, {13, 16}, {2, 2}, {1, 1}},    {500, {125, 100}, {13, 16}, {2, 3}, {1, 1}},
    {800, {125, 100}, {7, 10}, {2, 2}, {1, 1}},     {1000, {125, 100}, {5, 7}, {2, 2}, {1, 1}},
};

void Stop(const char* text) { AfxMessageBox(text, MB_OK | MB_ICONSTOP); }

}  // namespace

BEGIN_MESSAGE_MAP(CCanConfigDialog, CDialog)
ON_WM_CLOSE()
ON_BN_CLICKED(IDC_CFG_LOAD, OnLoad)
ON_BN_CLICKED(IDC_CFG_SAVE, OnSave)
ON_BN_CLICKED(IDC_OUTPUT0, OnOutput0)
ON_BN_CLICKED(IDC_OUTPUT1, OnOutput1)
ON_CBN_SELCHANGE(IDC_STANDARD_RATES, OnStandardRate)
ON_EN_KILLFOCUS(IDC_TQ, OnKillTq)
ON_EN_KILLFOCUS(IDC_TSEG1, OnKillSeg1)
ON_EN_KILLFOCUS(IDC_TSEG2, OnKillSeg2)
ON_EN_KILLFOCUS(IDC_TSJW, OnKillSjw)
ON_EN_CHANGE(IDC_TQ, OnTimingChange)
ON_EN_CHANGE(IDC_TSEG1, OnTimingChange)
ON_EN_CHANGE(IDC_TSEG2, OnTimingChange)
END_MESSAGE_MAP()

CCanConfigDialog::CCanConfigDialog(CWnd* parent, WORD slot, CCanModule* unit)
    : CDialog(UINT(IDD_CONFIG)), slot_(slot), unit_(unit) {
  // Create runs OnInitDialog before it returns, and that uses unit_, so the members must be set by
  // then. The dialog is modeless, which is why it is ended with DestroyWindow.
  Create(UINT(IDD_CONFIG), parent);
}

void CCanConfigDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_TQ, tq);
  DDX_Text(pDX, IDC_TSEG1, tseg1);
  DDX_Text(pDX, IDC_TSEG2, tseg2);
  DDX_Text(pDX, IDC_TSJW, tsjw);
}

CString CCanConfigDialog::ConfigTitle(const CString& source) const {
  const CString tail = Text(IDS_CONFIG_FROM) + source;
  return UnitCaption(*unit_, "V-49 " + tail, "J-F03 " + tail);
}

BOOL CCanConfigDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(ConfigTitle("EEPROM"));
  unit_->configOpen = 1;
  auto addRate = [this](const CString& text, int rate) {
    const LRESULT at = SendDlgItemMessage(IDC_STANDARD_RATES, CB_ADDSTRING, 0, LPARAM(static_cast<LPCTSTR>(text)));
    // The rate is kept with the item at the index the box returned, so a choice is recognised by
    // its data and not by its position or text.
    SendDlgItemMessage(IDC_STANDARD_RATES, CB_SETITEMDATA, WPARAM(at), LPARAM(rate));
  };
  for (const StandardTiming& t : kStandard) {
    CString text;
    text.Format("%d kBit/s", t.rate);
    addRate(text, t.rate);
  }
  // Rate 0 matches no row of kStandard, so choosing the empty item leaves the timing as it is.
  addRate("", 0);
  CString quartz;
  quartz.Format("%hu", unit_->quartz);
  SetDlgItemText(IDC_QUARTZ, quartz);
  if (unit_->kind == 2)
    for (int id : {IDC_INIT_AFTER_RESET, IDC_OUTPUT_GROUP, IDC_OUTPUT0_LABEL, IDC_OUTPUT1_LABEL, IDC_OUTPUT0, IDC_OUTPUT1})
      GetDlgItem(id)->ShowWindow(SW_HIDE);
  ShowFields();
  ShowBitRate();
  return TRUE;
}

void CCanConfigDialog::ShowOutputCaption(int id) { SetDlgItemText(id, IsDlgButtonChecked(id) == BST_CHECKED ? "1" : "0"); }

void CCanConfigDialog::ShowFields() {
  CString text;
  text.Format("%hu", unit_->typeId);
  SetDlgItemText(IDC_TYPE, text);
  // Revision 1 becomes 65, the letter A, and 2 the letter B.
  text.Format("%c", char((unit_->revision + 64) % 256));
  SetDlgItemText(IDC_REVISION, text);
  CheckDlgButton(IDC_INIT_AFTER_RESET, unit_->initAfterReset == 1 ? BST_CHECKED : BST_UNCHECKED);
  for (WORD i = 0; i < 2; ++i) {
    const int id = i == 0 ? IDC_OUTPUT0 : IDC_OUTPUT1;
    CheckDlgButton(id, unit_->GetOutput(i) == 1 ? BST_CHECKED : BST_UNCHECKED);
    ShowOutputCaption(id);
  }
  SendDlgItemMessage(IDC_ID_FORMAT, CB_SETCURSEL, unit_->idFormat != 0 ? 1 : 0, 0);
  CheckDlgButton(IDC_TERMINATION, unit_->termination != 0 ? BST_CHECKED : BST_UNCHECKED);
  tq = unit_->tQ;
  tseg1 = unit_->tSEG1;
  tseg2 = unit_->tSEG2;
  tsjw = unit_->tSJW;
  SendDlgItemMessage(IDC_SAMPLES, CB_SETCURSEL, unit_->samples == 1 ? 0 : 1, 0);
  UpdateData(FALSE);
  ShowBitRate();
  // No standard rate stays selected, since the timing now shown need not be one of them.
  SendDlgItemMessage(IDC_STANDARD_RATES, CB_SETCURSEL, WPARAM(-1), 0);
}

void CCanConfigDialog::ReadFields() {
  UpdateData(TRUE);
  unit_->initAfterReset = IsDlgButtonChecked(IDC_INIT_AFTER_RESET) == BST_CHECKED ? 1 : 0;
  // The outputs switch on the unit at once, while the other settings only change its fields until
  // they are encoded and written.
  unit_->SetOutput(0, IsDlgButtonChecked(IDC_OUTPUT0) == BST_CHECKED ? 1 : 0);
  unit_->SetOutput(1, IsDlgButtonChecked(IDC_OUTPUT1) == BST_CHECKED ? 1 : 0);
  unit_->idFormat = SendDlgItemMessage(IDC_ID_FORMAT, CB_GETCURSEL) == 1 ? 1 : 0;
  unit_->termination = IsDlgButtonChecked(IDC_TERMINATION) == BST_CHECKED ? 1 : 0;
  unit_->tQ = WORD(tq);
  unit_->tSEG1 = WORD(tseg1);
  unit_->tSEG2 = WORD(tseg2);
  unit_->tSJW = WORD(tsjw);
  // The reverse of ShowFields: the first item means one sample and the second three. A list
  // without a selection also gives 3.
  unit_->samples = SendDlgItemMessage(IDC_SAMPLES, CB_GETCURSEL) == 0 ? 1 : 3;
}

void CCanConfigDialog::ShowBitRate() {
  // Read without the data check: the fields are shown while they are being typed.
  tq = int(GetDlgItemInt(IDC_TQ, nullptr, FALSE));
  tseg1 = int(GetDlgItemInt(IDC_TSEG1, nullptr, FALSE));
  tseg2 = int(GetDlgItemInt(IDC_TSEG2, nullptr, FALSE));
  // A CAN bit is one quantum for synchronisation plus both segments. With tQ 125 ns and segments 5
  // and 2, that is 8 * 125 = 1000 ns, and 1000000 / 1000 shows 1000.00 kBit/s. An empty or zero tQ
  // makes the product 0, and the rate is left blank instead of dividing by it.
  const double product = double((tseg1 + tseg2 + 1) * tq);
  CString text;
  if (product != 0) text.Format("%.2f", 1000000.0 / product);
  SetDlgItemText(IDC_BIT_RATE, text);
}

void CCanConfigDialog::OnStandardRate() {
  const LRESULT at = SendDlgItemMessage(IDC_STANDARD_RATES, CB_GETCURSEL);
  // Without a selection the rate is 0, which no row has, so the fields keep their values.
  const int rate = at < 0 ? 0 : int(SendDlgItemMessage(IDC_STANDARD_RATES, CB_GETITEMDATA, WPARAM(at)));
  const int k = unit_->kind == 2 ? 1 : 0;
  for (const StandardTiming& t : kStandard)
    if (t.rate == rate) {
      // Only the dialog's values change here; the unit gets them in ReadFields.
      tq = t.tq[k];
      tseg1 = t.seg1[k];
      tseg2 = t.seg2[k];
      tsjw = t.sjw[k];
      SendDlgItemMessage(IDC_SAMPLES, CB_SETCURSEL, 0, 0);
    }
  UpdateData(FALSE);
  ShowBitRate();
}

void CCanConfigDialog::FixField(int& field, bool bad, const char* text, int replacement) {
  if (!bad) return;
  // Opening the box takes the focus from the edit field and can set off a kill-focus handler
  // again; with the flag set, that handler returns at once and no second box appears.
  checking_ = true;
  Stop(text);
  checking_ = false;
  field = replacement;
}

void CCanConfigDialog::OnKillTq() {
  if (checking_ || !UpdateData(TRUE)) return;
  const int quartz = unit_->quartz;
  // MHz times ns is a multiple of 1000 exactly when tQ is a whole number of clock periods. At 8
  // MHz, 125 passes (1000), while 100 (800) is refused and replaced by 1000 / 8 = 125. The
  // replacement is worked out even when it is not needed, so a quartz of 0 must be kept out of the
  // division.
  FixField(tq, (quartz * tq) % 1000 != 0, "Parameter error!\r\ntQ = n / quarz clock", quartz ? 1000 / quartz : tq);
  // Tests the value the first check may have replaced, and falls back to the unit's tQ.
  FixField(tq, tq > 8000, "Parameter error!\r\ntQ <= 8000", unit_->tQ);
  UpdateData(FALSE);
}

void CCanConfigDialog::OnKillSeg1() {
  if (checking_ || !UpdateData(TRUE)) return;
  FixField(tseg1, tseg1 < 3 || tseg1 > 16, "Parameter error!\r\n3 <= tSEG1/tQ <= 16", unit_->tSEG1);
  UpdateData(FALSE);
}

void CCanConfigDialog::OnKillSeg2() {
  if (checking_ || !UpdateData(TRUE)) return;
  FixField(tseg2, tseg2 < 2 || tseg2 > 8, "Parameter error!\r\n2 <= tSEG2/tQ <= 8", unit_->tSEG2);
  UpdateData(FALSE);
}

void CCanConfigDialog::OnKillSjw() {
  if (checking_ || !UpdateData(TRUE)) return;
  FixField(tsjw, tsjw < 1 || tsjw > 4, "Parameter error!\r\n1 <= tSJW/tQ <= 4", unit_->tSJW);
  UpdateData(FALSE);
}

int CCanConfigDialog::CheckTiming() {
  // When a field holds no valid number, UpdateData has already told the user, so no further box is
  // shown.
  if (!UpdateData(TRUE)) return 0;
  const char* failed = nullptr;
  const bool three = SendDlgItemMessage(IDC_SAMPLES, CB_GETCURSEL) == 1;
  // Only the relations between values are tested here, and the first broken one is reported. With
  // tSEG1 5, tSEG2 4 and tSJW 4, one sample passes, but three samples fail because 5 is less than
  // 4 + 2.
  if (tseg1 + tseg2 < 7)
    failed = "Parameter error! tSEG1/tQ + tSEG2/tQ >= 7";
  else if (tseg2 < tsjw)
    failed = "Parameter error! tSEG2/tQ >= tSJW/tQ";
  else if (!three && tseg1 < tsjw)
    failed = "Parameter error! tSEG1/tQ >= tSJW/tQ";
  else if (three && tseg1 < tsjw + 2)
    failed = "Parameter error!\r\ntSEG1/tQ >= tSJW/tQ + 2";
  if (!failed) return 1;
  checking_ = true;
  Stop(failed);
  checking_ = false;
  return 0;
}

void CCanConfigDialog::OnOK() {
  checking_ = true;
  const int answer = AfxMessageBox(Text(IDS_TRANSFER_QUESTION), MB_YESNO | MB_ICONQUESTION);
  checking_ = false;
  if (answer == IDYES) {
    // A failed check leaves the dialog open for correction; answering No skips the writing but
    // still closes it.
    if (!CheckTiming()) return;
    ReadFields();
    unit_->EncodeEeprom();
    unit_->WriteEeprom();
    unit_->ReportBoardErrors();
  }
  // The base class's OnOK would end with EndDialog, which only hides a modeless dialog, and
  // PostNcDestroy would not run.
  DestroyWindow();
}

void CCanConfigDialog::OnLoad() {
  const WORD count = unit_->EepromWords();
  std::vector<WORD> words(count, 0);
  char fileName[200] = {};
  const WORD r = LoadEepromValues(count, words.data(), count == 64 ? "[004C]" : "[0031]", "", fileName);
  if (r == 0) {
    // A loaded file replaces the unit's image and fields straight away, before OK is pressed; the
    // EEPROM keeps its words until OnOK writes them.
    for (WORD i = 0; i < count; ++i) unit_->SetWord(i, words[i]);
    unit_->DecodeEeprom();
    ShowFields();
    SetWindowText(ConfigTitle(fileName));
  } else if (r == 2) {
    AfxMessageBox(Text(IDS_FILE_NOT_OPENED), MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
  } else if (r == 3 || r == 4) {
    AfxMessageBox(Text(IDS_NOT_CONFIG_FILE), MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
  }
}

void CCanConfigDialog::OnSave() {
  if (!CheckTiming()) return;
  ReadFields();
  // The words for the file are taken from image, so the fields must be packed into it first. The
  // EEPROM is not written here.
  unit_->EncodeEeprom();
  const WORD count = unit_->EepromWords();
  std::vector<WORD> words(count, 0);
  for (WORD i = 0; i < count; ++i) words[i] = unit_->GetWord(i);
  char fileName[200] = {};
  const WORD r = SaveEepromValues(count, words.data(), count == 64 ? "[004C]" : "[0031]", "", fileName);
  if (r == 0)
    SetWindowText(ConfigTitle(fileName));
  else if (r == 2)
    AfxMessageBox(Text(IDS_FILE_ERROR), MB_OK | MB_ICONEXCLAMATION | MB_TASKMODAL);
}

void CCanConfigDialog::PostNcDestroy() {
  unit_->configOpen = 0;
  // MFC calls this last, after the window is gone. The object must therefore come from new, and no
  // pointer to it may be used afterwards.
  delete this;
}
