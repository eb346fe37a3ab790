// The T-S03's "Ch. A" and "Ch. B" pages: one channel opened with its start settings, the
// settings changed through the dialog, a text sent and what arrived shown.
#include "tarbus/loading_dialog.h"
#include "ts03.h"

// Runs one serial channel from a property page. Initialisation opens the channel from a start
// record, and the transmit and receive buttons then work on the handle that came back. The record
// stays beside the handle because the settings text and the RS-485 handling are derived from it,
// so a settings change replaces the record and reopens the channel.
BEGIN_MESSAGE_MAP(CProppageCom, CPropertyPage)
ON_WM_DESTROY()
ON_BN_CLICKED(IDC_COM_TRANSMIT, OnTransmit)
ON_BN_CLICKED(IDC_COM_RECEIVE, OnReceive)
ON_BN_CLICKED(IDC_COM_CLEAR, OnClear)
ON_BN_CLICKED(IDC_COM_CHANGE, OnChange)
END_MESSAGE_MAP()

CProppageCom::CProppageCom(CModuleContext* moduleContext, WORD channelNumber)
    : CPropertyPage(IDD_PROPPAGE_COM), context(moduleContext), channel(channelNumber) {}

CProppageCom::~CProppageCom() { CloseLine(); }

// The zero test lets both OnDestroy and the destructor call this, also when the channel was never
// opened.
void CProppageCom::CloseLine() {
  if (!handle) return;
  tarbus::CloseChannel(&handle);
  ts03::ClearError();
}

void CProppageCom::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Text(dx, IDC_COM_TRANSMIT_TEXT, transmitText);
  DDV_MaxChars(dx, transmitText, 16);
}

BOOL CProppageCom::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  if (!tarbus::LoadDriver(this, context)) return TRUE;
  record = ts03::StartRecord(channel);
  SetDlgItemText(IDC_COM_SETTINGS, ts03::FormatSerialSettings(record));
  if (WORD code = ts03::OpenChannel(context, record, &handle)) context->ShowError(code);
  return TRUE;
}

void CProppageCom::OnDestroy() {
  CloseLine();
  CPropertyPage::OnDestroy();
}

void CProppageCom::OnChange() {
  // The dialog edits a copy, so Cancel leaves the record and the open channel untouched.
  ts03::SerialChannelRecord edited = record;
  CDialogSerialSettings dialog(&edited, this);
  if (dialog.DoModal() != IDOK) return;
  if (WORD code = tarbus::CloseChannel(&handle)) context->ShowError(code);
  record = edited;
  if (WORD code = ts03::OpenChannel(context, record, &handle)) context->ShowError(code);
  SetDlgItemText(IDC_COM_SETTINGS, ts03::FormatSerialSettings(record));
}

void CProppageCom::OnTransmit() {
  UpdateData(TRUE);
  const std::string text(static_cast<const char*>(transmitText));
  if (text.size() > ts03::kMaxTransmit) {
    AfxMessageBox("Error: too much data (>1000 bytes)", MB_ICONSTOP | MB_OK);
    return;
  }
  ts03::Transmit(context, handle, record, text, true);
}

void CProppageCom::OnReceive() {
  std::string got;
  // A nonzero code is not shown itself; the error state is cleared first, then the line's flags
  // are read and displayed.
  if (ts03::Receive(handle, &got)) {
    ts03::ClearError();
    AfxMessageBox(ts03::FormatSerialErrors(context, handle), MB_ICONSTOP | MB_OK);
    return;
  }
  if (got.empty()) {
    AfxMessageBox("No input data available\r\n", MB_ICONSTOP | MB_OK);
    return;
  }
  CString text;
  // The line break goes in front, and only when the box already holds text, so the first reception
  // starts on the top line.
  if (GetDlgItem(IDC_COM_RECEIVE_TEXT)->GetWindowTextLength() > 0) text = "\r\n";
  text += got.c_str();
  ts03::AppendText(this, IDC_COM_RECEIVE_TEXT, text);
}

void CProppageCom::OnClear() { SetDlgItemText(IDC_COM_RECEIVE_TEXT, ""); }
