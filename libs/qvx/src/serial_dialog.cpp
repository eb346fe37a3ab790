// The serial-interface window and its configuration dialog.
#include "serial_dialog.h"

#include "board_edit_dialogs.h"
#include "krt1_calls.h"

// Runs a small terminal on the board's serial channels. Opening the window stores default line
// codes, opens the channels and starts a timer; a poll then takes at most one waiting byte per
// channel, appends it to the received text and checks the board for errors. Sending goes byte by
// byte and polls after each one. The configuration dialog works on the same board object: it
// writes new codes into serialSettings, and the channel is opened again after OK. Destroying the
// window closes the channels.
ModelessItem CSerialDialog::item;

namespace {

constexpr UINT_PTR kPollTimer = 1;
// With one byte per channel and poll, 10 ms lets the timer alone show at most about 100 characters
// a second; sending adds polls of its own.
constexpr UINT kPollMs = 10, kAfterConfigMs = 100, kTransmitWaitMs = 100;

// Setting kinds in the board object's settings: baud, data bits, stop bits, parity.
enum { kBaud, kData, kStop, kParity };

// An entry's position in its table is also its index in the combo box, so the boxes must keep the
// order in which entries are added.
struct Choice {
  const char* text;
  WORD code;
};
// The codes rise by 32 up to 256 for 19200, but 38400 is 512, so a code cannot be computed from
// the position.
const Choice kBauds[] = {{"110", 0},    {"150", 32},   {"300", 64},   {"600", 96},    {"1200", 128},
                         {"2400", 160}, {"4800", 192}, {"9600", 224}, {"19200", 256}, {"38400", 512}};
const Choice kDataBits[] = {{"7", 2}, {"8", 3}};
const Choice kStopBits[] = {{"1", 0}, {"2", 4}};
const Choice kParities[] = {{"No", 0}, {"Odd", 8}, {"Even", 24}};
// Board type 2 has its own codes: 9600 is 2 here and 224 in kBauds. The other three kinds offer a
// single choice.
const Choice kLabBauds[] = {{"38400", 0}, {"19200", 1}, {"9600", 2}, {"153600", 3}};
const Choice kLabData[] = {{"8", 0}};
const Choice kLabStop[] = {{"1", 0}};
const Choice kLabParity[] = {{"No", 0}};

// Must follow the order kBaud, kData, kStop, kParity, because the loops use one index for the
// control, the table and the setting.
constexpr int kConfigList[4] = {CSerialConfigDialog::IDC_BAUD, CSerialConfigDialog::IDC_DATA,
                                CSerialConfigDialog::IDC_STOP, CSerialConfigDialog::IDC_PARITY};

}  // namespace

BEGIN_MESSAGE_MAP(CSerialDialog, CItemDialog)
ON_WM_TIMER()
ON_BN_CLICKED(IDC_TRANSMIT_A, OnTransmitA)
ON_BN_CLICKED(IDC_TRANSMIT_B, OnTransmitB)
ON_BN_CLICKED(IDC_TRANSMIT_HEX, OnTransmitHex)
ON_BN_CLICKED(IDC_CLEAR_A, OnClearA)
ON_BN_CLICKED(IDC_CLEAR_B, OnClearB)
ON_BN_CLICKED(IDC_CONFIG_A, OnConfigA)
ON_BN_CLICKED(IDC_CONFIG_B, OnConfigB)
END_MESSAGE_MAP()

BOOL CSerialDialog::OnInitDialog() {
  CItemDialog::OnInitDialog();
  if (!TwoChannels())
    for (int id : {int(IDC_CONFIG_B), int(IDC_GROUP_B), int(IDC_SEND_B), int(IDC_RECEIVED_B), int(IDC_TRANSMIT_B),
                   int(IDC_CLEAR_B)})
      GetDlgItem(id)->ShowWindow(SW_HIDE);
  // Channels count from 1. The defaults mean 9600 baud, 8 data bits, 1 stop bit and no parity, and
  // they replace whatever was configured while the window was open before.
  for (WORD channel = 1; channel <= 2; ++channel) {
    board_->serialSettings[kBaud][channel] = 224;
    board_->serialSettings[kData][channel] = 3;
    board_->serialSettings[kStop][channel] = 0;
    board_->serialSettings[kParity][channel] = 0;
  }
  // 224 is no code of kLabBauds, so board type 2 gets its own code for 9600 before the channel is
  // opened.
  if (!TwoChannels()) board_->serialSettings[kBaud][1] = 2;
  board_->OpenSerial(1);
  if (TwoChannels()) board_->OpenSerial(2);
  SendDlgItemMessage(IDC_SEND_A, EM_LIMITTEXT, kMaxText);
  SendDlgItemMessage(IDC_SEND_B, EM_LIMITTEXT, kMaxText);
  SetTimer(kPollTimer, kPollMs, nullptr);
  if (krt1::UserMode() != 0) {
    GetDlgItem(IDC_TRANSMIT_HEX)->ShowWindow(SW_SHOW);
    GetDlgItem(IDC_TRANSMIT_HEX)->EnableWindow(TRUE);
  }
  return TRUE;
}

void CSerialDialog::Poll() {
  const struct {
    WORD channel;
    int field;
  } lines[] = {{1, IDC_RECEIVED_A}, {2, IDC_RECEIVED_B}};
  for (const auto& l : lines) {
    if (l.channel == 2 && !TwoChannels()) continue;
    if (board_->ReceiveStatus(l.channel) != 1) continue;
    CString c;
    c.Format("%c", board_->ReadSerialByte(l.channel) & 0xFF);
    CWnd* field = GetDlgItem(l.field);
    const int end = field->GetWindowTextLength();
    // An empty selection at the end makes EM_REPLACESEL append, which also works on a read-only
    // field.
    field->SendMessage(EM_SETSEL, WPARAM(end), LPARAM(end));
    field->SendMessage(EM_REPLACESEL, FALSE, LPARAM(c.GetString()));
    field->SendMessage(EM_SCROLLCARET);
  }
  // The timer stops before the error check, so no new ticks are generated should that check run a
  // message loop. After an error it stays stopped and the close is posted, letting the current
  // handler finish first.
  KillTimer(kPollTimer);
  if (board_->ShowBoardErrors() == 1)
    PostMessage(WM_CLOSE);
  else
    SetTimer(kPollTimer, kPollMs, nullptr);
}

void CSerialDialog::OnTimer(UINT_PTR id) {
  if (id == kPollTimer) Poll();
}

bool CSerialDialog::Send(WORD channel, BYTE value) {
  if (board_->TransmitStatus(channel) != 1) {
    Sleep(kTransmitWaitMs);
    if (board_->TransmitStatus(channel) != 1) return false;
  }
  board_->WriteSerialByte(channel, value);
  Poll();  // an echo shows at once
  return true;
}

void CSerialDialog::Transmit(WORD channel) {
  CString text;
  GetDlgItemText(channel == 1 ? IDC_SEND_A : IDC_SEND_B, text);
  // EM_LIMITTEXT restrains typing but not text set by a program, hence the second cut.
  if (text.GetLength() > kMaxText) text = text.Left(kMaxText);
  for (int i = 0; i < text.GetLength() && m_hWnd; ++i)
    if (!Send(channel, BYTE(text[i]))) break;  // the transmitter stayed busy: the rest is dropped
}

// Sends a single byte on channel 1, the low one of the number: "1FF" sends FF.
void CSerialDialog::OnTransmitHex() {
  CString text;
  GetDlgItemText(IDC_SEND_A, text);
  DWORD value = 0;
  // A text that is not hexadecimal sends nothing.
  if (ParseHex(text, value)) Send(1, BYTE(value));
}

void CSerialDialog::Configure(WORD channel) {
  // The modal dialog's message loop would go on delivering ticks, so polling pauses. It resumes
  // after Cancel as well, with a first wait of 100 ms; that poll then returns to 10 ms.
  KillTimer(kPollTimer);
  CSerialConfigDialog config(kConfigIdd, board_, channel, this);
  if (config.DoModal() == IDOK) board_->OpenSerial(channel);
  if (m_hWnd) SetTimer(kPollTimer, kAfterConfigMs, nullptr);
}

void CSerialDialog::PostNcDestroy() {
  board_->CloseSerial(1);
  if (TwoChannels()) board_->CloseSerial(2);
  CItemDialog::PostNcDestroy();
}

// ---- configuration -----------------------------------------------------------------------

namespace {

struct Lists {
  std::span<const Choice> kinds[4];
};

Lists ListsFor(WORD type) {
  if (type == 2) return {{kLabBauds, kLabData, kLabStop, kLabParity}};
  return {{kBauds, kDataBits, kStopBits, kParities}};
}

// Turns a stored code into a list index: 224 in kBauds gives 7, and a code not found gives the
// caller's fallback.
int IndexOf(std::span<const Choice> list, WORD code, int otherwise) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].code == code) return int(i);
  return otherwise;
}

}  // namespace

BOOL CSerialConfigDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  const Lists lists = ListsFor(board_->boardType);
  for (int k = 0; k < 4; ++k)
    for (const Choice& c : lists.kinds[k]) SendDlgItemMessage(kConfigList[k], CB_ADDSTRING, 0, LPARAM(c.text));
  const WORD channel = board_->boardType == 2 ? 1 : channel_;
  if (board_->boardType == 2) {
    // An unknown code gives -1, which leaves the box without a selection; OnOK then skips it and
    // the stored code survives.
    selected_[kBaud] = IndexOf(kLabBauds, board_->serialSettings[kBaud][channel], -1);
    selected_[kData] = selected_[kStop] = selected_[kParity] = 0;
  } else {
    // An unknown baud code shows 9600.
    selected_[kBaud] = IndexOf(kBauds, board_->serialSettings[kBaud][channel], 7);
    // Unexpected codes show as 8 data bits, 1 stop bit and no parity, and pressing OK stores what
    // is shown.
    selected_[kData] = board_->serialSettings[kData][channel] == 2 ? 0 : 1;
    selected_[kStop] = board_->serialSettings[kStop][channel] == 4 ? 1 : 0;
    const WORD parity = board_->serialSettings[kParity][channel];
    selected_[kParity] = parity == 8 ? 1 : parity == 24 ? 2 : 0;
  }
  for (int k = 0; k < 4; ++k) SendDlgItemMessage(kConfigList[k], CB_SETCURSEL, WPARAM(selected_[k]));
  return TRUE;
}

void CSerialConfigDialog::OnOK() {
  const Lists lists = ListsFor(board_->boardType);
  for (int k = 0; k < 4; ++k) {
    selected_[k] = int(SendDlgItemMessage(kConfigList[k], CB_GETCURSEL));
    if (selected_[k] >= 0 && size_t(selected_[k]) < lists.kinds[k].size())
      board_->serialSettings[k][channel_] = lists.kinds[k][size_t(selected_[k])].code;
  }
  EndDialog(IDOK);
}
