// The T-S03's "Selftest" page: both channels with channel A's settings, texts sent and
// received on either, once or at the repetition rate while a "permanently" box is checked,
// point to point between the channels or in loopback on one.
#include "tarbus/loading_dialog.h"
#include "ts03.h"

namespace {

// Tests two serial channels from one page. The buttons call TransmitOn or ReceiveOn once, while
// the check boxes start a timer whose tick calls the same two methods for the checked channels and
// rearms itself as long as a box stays checked. An error in either method unchecks boxes, which is
// how permanent operation stops itself. Per-channel state is held in arrays indexed 0 for A and 1
// for B, and kIds maps that index to the controls.
constexpr UINT_PTR kTimer = 1;
constexpr UINT kMinRate = 10;
constexpr int kNoDataLines = 3;
const char* const kNoDataLine[2] = {"No Data! \r\n", "No Data!\r\n"};
const char* const kNoInput[2] = {"Channel A: No input data available!\r\n", "Channel B: No input data available!\r\n"};
const char kHeading[] = "Ch. A & Ch. B :\r\n\r\n";

void StopBox(const char* text) { AfxMessageBox(text, MB_ICONSTOP | MB_OK); }

}  // namespace

// The position in this table is also the channel number used for records and handles, so A must
// stay first.
const CProppageTest::ChannelIds CProppageTest::kIds[2] = {
    {IDC_A_TRANSMIT_TEXT, IDC_A_TRANSMIT, IDC_A_RECEIVE_TEXT, IDC_A_RECEIVE, IDC_A_CLEAR, IDC_A_TRANSMIT_PERMANENTLY,
     IDC_A_RECEIVE_PERMANENTLY, IDC_A_LOOPBACK},
    {IDC_B_TRANSMIT_TEXT, IDC_B_TRANSMIT, IDC_B_RECEIVE_TEXT, IDC_B_RECEIVE, IDC_B_CLEAR, IDC_B_TRANSMIT_PERMANENTLY,
     IDC_B_RECEIVE_PERMANENTLY, IDC_B_LOOPBACK},
};

// The range entries depend on the resource IDs: all four "permanently" boxes must lie between the
// first and last ID named, and both loopback boxes within theirs.
BEGIN_MESSAGE_MAP(CProppageTest, CPropertyPage)
ON_WM_DESTROY()
ON_WM_TIMER()
ON_BN_CLICKED(IDC_TEST_CHANGE, OnChange)
ON_BN_CLICKED(IDC_A_TRANSMIT, OnTransmitA)
ON_BN_CLICKED(IDC_B_TRANSMIT, OnTransmitB)
ON_BN_CLICKED(IDC_A_RECEIVE, OnReceiveA)
ON_BN_CLICKED(IDC_B_RECEIVE, OnReceiveB)
ON_BN_CLICKED(IDC_A_CLEAR, OnClearA)
ON_BN_CLICKED(IDC_B_CLEAR, OnClearB)
ON_CONTROL_RANGE(BN_CLICKED, IDC_A_TRANSMIT_PERMANENTLY, IDC_B_RECEIVE_PERMANENTLY, OnPermanentlyClicked)
ON_CONTROL_RANGE(BN_CLICKED, IDC_A_LOOPBACK, IDC_B_LOOPBACK, OnLoopbackClicked)
END_MESSAGE_MAP()

CProppageTest::CProppageTest(CModuleContext* moduleContext) : CPropertyPage(IDD_PROPPAGE_TEST), context(moduleContext) {}

CProppageTest::~CProppageTest() {
  // A zero handle means the channel was not opened, so a partly initialised page closes only what
  // it has.
  for (DWORD& h : handle)
    if (h) {
      tarbus::CloseChannel(&h);
      ts03::ClearError();
    }
}

void CProppageTest::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, IDC_PROGRESS, progress);
  for (int c = 0; c < 2; ++c) {
    DDX_Text(dx, kIds[c].transmitText, transmitText[c]);
    DDV_MaxChars(dx, transmitText[c], 16);
  }
}

BOOL CProppageTest::OnInitDialog() {
  // The base call runs the data exchange that attaches the progress control, so it must come
  // before progress is used below.
  CPropertyPage::OnInitDialog();
  if (!tarbus::LoadDriver(this, context)) return TRUE;
  for (WORD c = 0; c < 2; ++c) {
    record[c] = ts03::StartRecord(c);
    // If B fails to open, A stays open and the destructor closes it.
    if (WORD code = ts03::OpenChannel(context, record[c], &handle[c])) {
      context->ShowError(code);
      return TRUE;
    }
  }
  SetDlgItemText(IDC_TEST_SETTINGS, CString(kHeading) + ts03::FormatSerialSettings(record[0]));
  ShowRepetitions("\r\nLower-rate repetitions: %I64u;");
  // With steps of 5 the bar starts over after passing the end, so it shows activity, not
  // completion.
  progress.SetRange(0, 99);
  progress.SetStep(5);
  ClearBoxes();
  noDataCountdown[0] = noDataCountdown[1] = kNoDataLines;
  repetitionRate = 100;
  SetDlgItemText(IDC_REPETITION_RATE, "100");
  return TRUE;
}

void CProppageTest::OnDestroy() {
  // The timer belongs to the window, so it is stopped while the window still exists.
  KillTimer(kTimer);
  CPropertyPage::OnDestroy();
}

// The repetition rate from its edit when Enter is pressed on the page, at least 10 ms.
BOOL CProppageTest::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && m_hWnd &&
      (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd))) {
    // An empty or unreadable edit gives 0, which falls under the minimum like any small number: 5
    // or nothing becomes 10.
    UINT rate = GetDlgItemInt(IDC_REPETITION_RATE, nullptr, FALSE);
    if (rate < kMinRate) {
      rate = kMinRate;
      SetDlgItemText(IDC_REPETITION_RATE, "10");
    }
    // A timer already running keeps its old interval; the new rate applies from the next
    // StartTimer.
    repetitionRate = rate;
    // Returning TRUE consumes the key, so Enter does not go on to press a default button.
    return TRUE;
  }
  return CPropertyPage::PreTranslateMessage(msg);
}

bool CProppageTest::Checked(int id) const { return IsDlgButtonChecked(id) == BST_CHECKED; }
// CheckDlgButton sends no BN_CLICKED, so boxes changed by code do not run the click handlers or
// set the clicked flags.
void CProppageTest::SetCheck(int id, bool on) { CheckDlgButton(id, on ? BST_CHECKED : BST_UNCHECKED); }
void CProppageTest::Enable(int id, bool on) {
  if (CWnd* w = GetDlgItem(id)) w->EnableWindow(on);
}

void CProppageTest::ClearBoxes() {
  for (const ChannelIds& ids : kIds)
    for (int id : {ids.transmitPermanently, ids.receivePermanently, ids.loopback}) SetCheck(id, false);
}

void CProppageTest::ShowRepetitions(const char* format) {
  repetitions = ts03::LowerRateRepetitions(record[0]);
  CString line;
  line.Format(format, repetitions);
  ts03::AppendText(this, IDC_TEST_SETTINGS, line);
}

// Setting a timer with the same ID replaces the old one, so repeated clicks restart the interval
// and never add a second timer.
void CProppageTest::StartTimer() { SetTimer(kTimer, repetitionRate, nullptr); }

// Channel A's settings for both: A closed, set and reopened, then B closed, given A's
// record as channel 1 and reopened; Cancel reopens A as it was.
void CProppageTest::OnChange() {
  // The modal dialog below still dispatches timer messages. With the boxes cleared first, a
  // pending tick neither sends nor receives while A is closed.
  ClearBoxes();
  if (WORD code = tarbus::CloseChannel(&handle[0])) {
    context->ShowError(code);
    return;
  }
  ts03::SerialChannelRecord edited = record[0];
  CDialogSerialSettings dialog(&edited, this);
  if (dialog.DoModal() == IDOK) {
    record[0] = edited;
    if (WORD code = ts03::OpenChannel(context, record[0], &handle[0])) {
      context->ShowError(code);
      return;
    }
    SetDlgItemText(IDC_TEST_SETTINGS, CString(kHeading) + ts03::FormatSerialSettings(record[0]));
    if (WORD code = tarbus::CloseChannel(&handle[1])) {
      context->ShowError(code);
      return;
    }
    record[1] = record[0];
    // The copy brought A's channel number along, so B's must be put back before opening.
    record[1].channel = 1;
    if (WORD code = ts03::OpenChannel(context, record[1], &handle[1])) {
      context->ShowError(code);
      return;
    }
  } else if (WORD code = ts03::OpenChannel(context, record[0], &handle[0])) {
    context->ShowError(code);
    return;
  }
  ShowRepetitions("\r\nLower-rate repetitions: %I64u; ");
}

void CProppageTest::TransmitOn(int c) {
  const ChannelIds& ids = kIds[c];
  GetDlgItemText(ids.transmitText, transmitText[c]);
  CString text = transmitText[c];
  if (text.IsEmpty()) return;
  text += "\r\n";
  // Loopback is cleared too, since OnTimer would otherwise check the "permanently" box again on
  // the next tick.
  auto clearBoxes = [&] {
    SetCheck(ids.transmitPermanently, false);
    SetCheck(ids.loopback, false);
  };
  if (size_t(text.GetLength()) > ts03::kMaxTransmit) {
    clearBoxes();
    StopBox("Error: too much data (>1000 bytes)");
    return;
  }
  // Transmit calls clearBoxes before it shows any message, so the boxes are already clear while a
  // message box waits. The false keeps an empty flag text from being shown.
  ts03::Transmit(context, handle[c], record[c], std::string(static_cast<const char*>(text)), false, clearBoxes);
}

void CProppageTest::ReceiveOn(int c) {
  const ChannelIds& ids = kIds[c];
  auto clearBoxes = [&] {
    SetCheck(ids.receivePermanently, false);
    SetCheck(ids.loopback, false);
  };
  std::string got;
  if (ts03::Receive(handle[c], &got)) {
    ts03::ClearError();
    clearBoxes();
    const CString flags = ts03::FormatSerialErrors(context, handle[c]);
    if (!flags.IsEmpty()) StopBox(flags);
    return;
  }
  if (!got.empty()) {
    ts03::AppendText(this, ids.receiveText, got.c_str());
    // Any data restarts the count, so only consecutive empty reads lead to the message box.
    noDataCountdown[c] = kNoDataLines;
    if (WORD code = ts03::AcknowledgeReception(handle[c])) {
      clearBoxes();
      context->ShowError(code);
    }
    return;
  }
  if (noDataCountdown[c] > 0) {
    // With 3 to start, empty reads count 3, 2, 1, 0 and add a line each time; the third also
    // clears the boxes, shows the message and restores 3.
    --noDataCountdown[c];
    ts03::AppendText(this, ids.receiveText, kNoDataLine[c]);
  }
  if (noDataCountdown[c] == 0) {
    clearBoxes();
    StopBox(kNoInput[c]);
    noDataCountdown[c] = kNoDataLines;
  }
}

void CProppageTest::OnTransmitA() { TransmitOn(0); }
void CProppageTest::OnTransmitB() { TransmitOn(1); }
void CProppageTest::OnReceiveA() { ReceiveOn(0); }
void CProppageTest::OnReceiveB() { ReceiveOn(1); }
void CProppageTest::OnClearA() { SetDlgItemText(IDC_A_RECEIVE_TEXT, ""); }
void CProppageTest::OnClearB() { SetDlgItemText(IDC_B_RECEIVE_TEXT, ""); }

// The flags tell OnTimer that the user operated the box, so it keeps the box as set and does not
// uncheck it.
void CProppageTest::OnPermanentlyClicked(UINT id) {
  for (int c = 0; c < 2; ++c) {
    if (int(id) == kIds[c].transmitPermanently) transmitClicked[c] = true;
    if (int(id) == kIds[c].receivePermanently) receiveClicked[c] = true;
  }
  StartTimer();
}

// Nothing is changed here; the tick reads the loopback box and sets the others from it.
void CProppageTest::OnLoopbackClicked(UINT) { StartTimer(); }

// A tick of permanent operation: the checked channels' receptions, then transmissions; the
// boxes that "Loopback" sets; the progress, and the next tick while any box is checked.
void CProppageTest::OnTimer(UINT_PTR id) {
  if (id != kTimer) {
    CPropertyPage::OnTimer(id);
    return;
  }
  // Stopping the timer first prevents re-entry: a message box opened by ReceiveOn or TransmitOn
  // dispatches messages, and a running timer would call this method again.
  KillTimer(kTimer);
  // Reception comes first, so a text sent in this tick is looked for in the next one and has an
  // interval to arrive.
  for (int c = 0; c < 2; ++c)
    if (Checked(kIds[c].receivePermanently)) ReceiveOn(c);
  for (int c = 0; c < 2; ++c)
    if (Checked(kIds[c].transmitPermanently)) TransmitOn(c);
  bool any = false;
  for (int c = 0; c < 2; ++c) {
    const ChannelIds& ids = kIds[c];
    Enable(ids.transmit, !Checked(ids.transmitPermanently));
    Enable(ids.receive, !Checked(ids.receivePermanently));
    if (Checked(ids.loopback)) {
      for (int box : {ids.transmitPermanently, ids.receivePermanently}) {
        Enable(box, false);
        SetCheck(box, true);
      }
      // With the flags reset, unchecking loopback later makes the branch below uncheck both boxes
      // it had forced on.
      transmitClicked[c] = receiveClicked[c] = false;
    } else {
      Enable(ids.transmitPermanently, true);
      Enable(ids.receivePermanently, true);
      if (!transmitClicked[c]) {
        SetCheck(ids.transmitPermanently, false);
        Enable(ids.transmit, true);
      }
      if (!receiveClicked[c]) {
        SetCheck(ids.receivePermanently, false);
        Enable(ids.receive, true);
      }
    }
    // Read after the changes above, so a loopback box just checked counts through the two boxes it
    // set.
    any = any || Checked(ids.transmitPermanently) || Checked(ids.receivePermanently);
  }
  if (any) {
    progress.StepIt();
    StartTimer();
  }
}
