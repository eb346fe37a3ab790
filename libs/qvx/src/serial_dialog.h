// A small terminal on the board's serial channels A and B, and their line parameters.
#pragma once

#include <span>

#include "item_dialogs.h"

class CSerialDialog : public CItemDialog {
 public:
  static constexpr UINT IDD = 149;
  static constexpr UINT kConfigIdd = 150;
  static ModelessItem item;
  static constexpr int kMaxText = 999;  // characters sent at a time
  enum : int {
    IDC_SEND_A = 1048, IDC_TRANSMIT_A = 1052, IDC_TRANSMIT_HEX = 1058, IDC_CLEAR_A = 1054, IDC_CONFIG_A = 1056,
    IDC_RECEIVED_A = 1050, IDC_SEND_B = 1051, IDC_TRANSMIT_B = 1053, IDC_CLEAR_B = 1055, IDC_CONFIG_B = 1057,
    IDC_RECEIVED_B = 1049, IDC_GROUP_B = 1185,
  };

  CSerialDialog() : CItemDialog(IDD, item, "krt32_help_serialinterface.htm"), board_(CurrentBoard) {}

 protected:
  BOOL OnInitDialog() override;
  void PostNcDestroy() override;
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnTransmitA() { Transmit(1); }
  afx_msg void OnTransmitB() { Transmit(2); }
  afx_msg void OnTransmitHex();
  afx_msg void OnClearA() { SetDlgItemText(IDC_RECEIVED_A, ""); }
  afx_msg void OnClearB() { SetDlgItemText(IDC_RECEIVED_B, ""); }
  afx_msg void OnConfigA() { Configure(1); }
  afx_msg void OnConfigB() { Configure(2); }
  DECLARE_MESSAGE_MAP()

 private:
  bool TwoChannels() const { return board_->boardType != 2; }
  void Poll();
  // Sends one byte when the transmitter is ready, waiting once for 100 ms; false when it
  // stayed busy.
  bool Send(WORD channel, BYTE value);
  void Transmit(WORD channel);
  void Configure(WORD channel);

  CBoard* board_;
};

// The line parameters of one channel (IDD 150).
class CSerialConfigDialog : public CDialog {
 public:
  enum : int { IDC_BAUD = 1055, IDC_DATA = 1057, IDC_PARITY = 1056, IDC_STOP = 1058 };

  CSerialConfigDialog(UINT idd, CBoard* board, WORD channel, CWnd* parent)
      : CDialog(idd, parent), board_(board), channel_(channel) {}

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  CBoard* board_;
  WORD channel_;
  int selected_[4] = {-1, -1, -1, -1};
};
