// a_ts03: the T-S03 synchronous-serial module's plug-in. Its channel record and texts, the
// two "Ch. A" / "Ch. B" pages, the "Selftest" page and the channel settings dialog. The
// pages keep their channel records and handles themselves; the module context adds nothing.
#pragma once

#include <afxcmn.h>
#include <afxdlgs.h>
#include <afxwin.h>

#include <cstdint>
#include <functional>
#include <string>

#include "module_info.h"
#include "tarbus/frame.h"

// Resources.
#define IDI_TS03 3000
#define IDD_SERIAL_SETTINGS 3002
#define IDD_PROPPAGE_TEST 3003
#define IDD_PROPPAGE_COM 4003
// The Com page.
#define IDC_COM_TRANSMIT_TEXT 4000
#define IDC_COM_TRANSMIT 4001
#define IDC_COM_RECEIVE_TEXT 4002
#define IDC_COM_RECEIVE 4003
#define IDC_COM_CLEAR 4004
#define IDC_COM_SETTINGS 4005
#define IDC_COM_CHANGE 4006
// The settings dialog.
#define IDC_LINE_TYPE 4006
#define IDC_FLOW_CONTROL 4007
#define IDC_BAUD_RATE 4008
#define IDC_CHAR_SIZE 4009
#define IDC_PARITY 4010
#define IDC_STOP_BITS 4011
// The self-test page: settings, then per channel (A, B) transmit edit and button, receive
// edit, button and "Clear", and the three boxes.
#define IDC_TEST_SETTINGS 3010
#define IDC_TEST_CHANGE 3011
#define IDC_A_TRANSMIT_TEXT 3012
#define IDC_A_TRANSMIT 3013
#define IDC_A_RECEIVE_TEXT 3014
#define IDC_A_RECEIVE 3015
#define IDC_A_CLEAR 3016
#define IDC_B_TRANSMIT_TEXT 3017
#define IDC_B_TRANSMIT 3018
#define IDC_B_RECEIVE_TEXT 3019
#define IDC_B_RECEIVE 3020
#define IDC_B_CLEAR 3021
#define IDC_A_TRANSMIT_PERMANENTLY 3022
#define IDC_A_RECEIVE_PERMANENTLY 3024
#define IDC_B_TRANSMIT_PERMANENTLY 3025
#define IDC_B_RECEIVE_PERMANENTLY 3026
#define IDC_A_LOOPBACK 3027
#define IDC_B_LOOPBACK 3028
#define IDC_REPETITION_RATE 3030
#define IDC_PROGRESS 3031

namespace ts03 {

// The `orb_channel_desc` of one serial channel: 68 bytes, little-endian, written field by
// field at these offsets; every other byte 0.
struct SerialChannelRecord {
  WORD fixed0 = 1;
  WORD channel = 0;       // 0 A, 1 B
  WORD fixed4 = 0x0802;
  WORD fixed10 = 0x0041;
  WORD fixed12 = 4;
  WORD fixed14 = 4;
  WORD lineType = 1;      // 1 RS-232, 2 RS-422, 4 RS-485
  WORD fixed22 = 1;
  WORD flowControl = 1;   // 1 none, 2 XON/XOFF, 4 RTS/CTS
  WORD charSize = 8;      // 1, 2, 4, 8: five to eight bits
  WORD stopBits = 1;      // 1 one, 2 one and a half, 4 two
  WORD parity = 1;        // 1 none, 2 even, 4 odd, 8 space, 16 mark
  DWORD fixed40 = 0;
  DWORD baudRate = 9600;  // bit/s
  DWORD fixed48 = 512;
  DWORD fixed52 = 512;
};
namespace offsets {
constexpr size_t kFixed0 = 0, kChannel = 2, kFixed4 = 4, kFixed10 = 10, kFixed12 = 12, kFixed14 = 14, kLineType = 16,
                 kFixed22 = 22, kFlowControl = 30, kCharSize = 34, kStopBits = 36, kParity = 38, kFixed40 = 40,
                 kBaudRate = 44, kFixed48 = 48, kFixed52 = 52;
}  // namespace offsets
constexpr size_t kRecordSize = 68;
static_assert(offsets::kFixed52 + sizeof(DWORD) <= kRecordSize);
static_assert(offsets::kParity + sizeof(WORD) <= offsets::kFixed40);

constexpr WORD kRs485 = 4;
constexpr DWORD kLineErrorsCode = 0xA7E0;
constexpr size_t kMaxTransmit = 1000;

// A channel's record with its start values.
SerialChannelRecord StartRecord(WORD channel);
void EncodeRecord(const SerialChannelRecord& r, uint8_t (&out)[kRecordSize]);

// The settings text: the line type, then flow control, baud rate, character size, parity
// and stop bits on lines of their own, each item followed by "; ".
CString FormatSerialSettings(const SerialChannelRecord& r);
// The error-flags text of a channel, read from the driver (information 74, which clears
// them); a failed read shows the driver's error and gives "".
CString FormatSerialErrors(CModuleInfo* context, DWORD handle);
// The text of the flags themselves, one "Error: ..." line per flag set.
CString SerialErrorLines(DWORD flags);

// ceil((character-size code + stop-bit code) x 18 x 1000 / baud rate), from the codes as
// stored, in 64 bits (a baud rate of 0 gives 0).
uint64_t LowerRateRepetitions(const SerialChannelRecord& r);

// Opens a channel's record on the driver (closing its handle first): the driver's code.
WORD OpenChannel(CModuleInfo* context, const SerialChannelRecord& r, DWORD* handle);

// A transmission of `text` on an open channel: on an RS-485 line switched to transmitting
// first (at most 100 tries 10 ms apart) and back to receiving after a successful write.
// Line errors (0xA7E0) show the error-flags text, always or only when it is not empty;
// every other error is shown, after `beforeError` ran. True when the text went out and the
// line is back.
bool Transmit(CModuleInfo* context, DWORD handle, const SerialChannelRecord& r, const std::string& text,
              bool flagsWhenEmpty, const std::function<void()>& beforeError = {});
// Reads up to 200 bytes into `out`: the driver's code (0xA7E0 and others; the driver's
// error state is cleared by the caller).
WORD Receive(DWORD handle, std::string* out);
// Control 184 after a reception on the self-test page.
WORD AcknowledgeReception(DWORD handle);
void ClearError();
// Appends to an edit and scrolls it to its last line.
void AppendText(CWnd* page, int editId, const CString& text);

}  // namespace ts03

// The T-S03's module object: nothing beyond the library's.
class CModuleContext final : public CModuleInfo {};

// "Channel Settings": a copy of a channel's record, its line settings chosen.
class CDialogSerialSettings : public CDialog {
 public:
  explicit CDialogSerialSettings(ts03::SerialChannelRecord* record, CWnd* parent = nullptr);

  ts03::SerialChannelRecord* record;
  UINT baudRate = 0;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
};

// "Ch. A" / "Ch. B": one channel's line settings, what it sends and what it receives.
class CProppageCom : public CPropertyPage {
 public:
  CProppageCom(CModuleContext* context, WORD channel);
  ~CProppageCom() override;

  CModuleContext* context;
  WORD channel;
  CString transmitText;
  ts03::SerialChannelRecord record;
  DWORD handle = 0;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  afx_msg void OnDestroy();
  afx_msg void OnTransmit();
  afx_msg void OnReceive();
  afx_msg void OnClear();
  afx_msg void OnChange();
  DECLARE_MESSAGE_MAP()

 private:
  void CloseLine();
};

// "Selftest": both channels with common settings, sending and receiving once or at a rate,
// point to point between the channels or in loopback on one.
class CProppageTest : public CPropertyPage {
 public:
  explicit CProppageTest(CModuleContext* context);
  ~CProppageTest() override;

  // The controls of one channel.
  struct ChannelIds {
    int transmitText, transmit, receiveText, receive, clear, transmitPermanently, receivePermanently, loopback;
  };
  static const ChannelIds kIds[2];

  CModuleContext* context;
  ts03::SerialChannelRecord record[2];
  DWORD handle[2] = {};
  CString transmitText[2];
  bool transmitClicked[2] = {};
  bool receiveClicked[2] = {};
  int noDataCountdown[2] = {3, 3};
  UINT repetitionRate = 100;
  uint64_t repetitions = 0;
  CProgressCtrl progress;

  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  afx_msg void OnDestroy();
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnChange();
  afx_msg void OnTransmitA();
  afx_msg void OnTransmitB();
  afx_msg void OnReceiveA();
  afx_msg void OnReceiveB();
  afx_msg void OnClearA();
  afx_msg void OnClearB();
  afx_msg void OnPermanentlyClicked(UINT id);
  afx_msg void OnLoopbackClicked(UINT id);
  DECLARE_MESSAGE_MAP()

 private:
  void TransmitOn(int c);
  void ReceiveOn(int c);
  bool Checked(int id) const;
  void SetCheck(int id, bool on);
  void Enable(int id, bool on);
  void ClearBoxes();
  void ShowRepetitions(const char* format);
  void StartTimer();
};
