// "Channel Settings": the line type, flow control, baud rate, character size, parity and
// stop bits of a copy of a channel's record.
#include <vector>

#include "tarbus/combo.h"
#include "ts03.h"

namespace {

struct ComboField {
  int id;
  WORD ts03::SerialChannelRecord::*field;
  std::vector<tarbus::RangeItem> items;
};

const std::vector<ComboField>& Fields() {
  using R = ts03::SerialChannelRecord;
  static const std::vector<ComboField> fields = {
      {IDC_LINE_TYPE, &R::lineType, {{1, "RS-232"}, {2, "RS-422"}, {4, "RS-485"}}},
      {IDC_FLOW_CONTROL, &R::flowControl, {{1, "No"}, {2, "XON/XOFF"}, {4, "RTS/CTS"}}},
      {IDC_CHAR_SIZE, &R::charSize, {{1, "5 Bits"}, {2, "6 Bits"}, {4, "7 Bits"}, {8, "8 Bits"}}},
      {IDC_PARITY, &R::parity, {{1, "No"}, {4, "Odd"}, {2, "Even"}}},
      {IDC_STOP_BITS, &R::stopBits, {{1, "1"}, {2, "1,5"}, {4, "2"}}},
  };
  return fields;
}

}  // namespace

CDialogSerialSettings::CDialogSerialSettings(ts03::SerialChannelRecord* channelRecord, CWnd* parent)
    : CDialog(IDD_SERIAL_SETTINGS, parent), record(channelRecord), baudRate(channelRecord->baudRate) {}

// The baud rate from 1 bit/s on: 0 would divide the lower-rate repetitions by zero and open
// the line at no rate.
void CDialogSerialSettings::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_BAUD_RATE, baudRate);
  DDV_MinMaxDWord(dx, baudRate, 1, 4294967295u);
}

BOOL CDialogSerialSettings::OnInitDialog() {
  CDialog::OnInitDialog();
  for (const ComboField& f : Fields()) {
    tarbus::Combo combo(this, UINT(f.id));
    combo.Fill(f.items);
    combo.Select(record->*f.field);
  }
  return TRUE;
}

void CDialogSerialSettings::OnOK() {
  if (!UpdateData(TRUE)) return;
  for (const ComboField& f : Fields()) {
    tarbus::Combo combo(this, UINT(f.id));
    if (const int i = combo.GetCurSel(); i >= 0) record->*f.field = WORD(combo.GetItemData(i));
  }
  record->baudRate = baudRate;
  EndDialog(IDOK);
}
