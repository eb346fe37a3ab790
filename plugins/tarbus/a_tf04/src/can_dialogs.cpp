// The CAN page's dialogs: the interface configuration, a message object's settings and its
// data.
#include <afxwin.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "tarbus/combo.h"
#include "tf04.h"
#include "tokenize_line.h"

using tf04::CanInterfaceConfig;
using tf04::CanMessageObject;

namespace {

// The rates offered and the timing each stores.
struct Rate {
  const char* text;
  // These four words are copied into CanInterfaceConfig as they stand. Only the quantum and the
  // two segments decide the rate; the jump width travels along with them.
  WORD quantumNs, segment1, segment2, jumpWidth;
};
// OnOK indexes this table by the selected row, so the combo box has to stay unsorted and be filled
// in this order. The "125" row checks out as 500 ns * (13 + 2 + 1) = 8000 ns per bit, which is 125
// kBit/s.
constexpr Rate kRates[] = {
    {"10", 5000, 16, 3, 2}, {"20", 2500, 16, 3, 2}, {"50", 1000, 16, 3, 2}, {"100", 500, 16, 3, 2},  {"125", 500, 13, 2, 1},
    {"250", 250, 13, 2, 1}, {"500", 125, 13, 2, 1}, {"800", 125, 7, 2, 1},  {"1000", 125, 5, 2, 1},
};

// The last three values only fill the struct, as BitRateKbit reads none of them.
double RateOf(const Rate& r) {
  return tf04::BitRateKbit(CanInterfaceConfig{r.quantumNs, r.segment1, r.segment2, r.jumpWidth, 1, 1, 11});
}

}  // namespace

CDialogCanInterface::CDialogCanInterface(CanInterfaceConfig* interfaceConfig, bool isConfigured, CWnd* parent)
    : CDialog(IDD_CAN_INTERFACE, parent), config(interfaceConfig), configured(isConfigured) {}

// Rates are matched by value, not by timing: a configuration with other segments but the same rate
// still selects its row. If none matches, no rate is selected and OnOK keeps the stored timing.
BOOL CDialogCanInterface::OnInitDialog() {
  CDialog::OnInitDialog();
  const tarbus::Combo rates(this, IDC_BAUD_RATE), sizes(this, IDC_ID_SIZE), resistor(this, IDC_RESISTOR);
  const double rate = tf04::BitRateKbit(*config);
  for (const Rate& r : kRates) {
    const int at = rates.AddString(r.text);
    if (std::fabs(RateOf(r) - rate) < 1e-9) rates.SetCurSel(at);
  }
  // The item data carries the value to store, so OnOK reads it back from the row and needs no
  // table for it.
  resistor.SetItemData(resistor.AddString("off"), 0);
  resistor.SetItemData(resistor.AddString("on"), 1);
  resistor.Select(config->terminator);
  sizes.SetItemData(sizes.AddString("11"), 11);
  sizes.SetItemData(sizes.AddString("29"), 29);
  sizes.Select(config->idBits);
  // The identifier size can be chosen only until the controller first took a configuration.
  if (configured) sizes.Enable(false);
  return TRUE;
}

// Writes straight into the caller's configuration, which therefore changes only when the dialog
// ends with OK. A list without a selection leaves its fields as they were.
void CDialogCanInterface::OnOK() {
  const tarbus::Combo rates(this, IDC_BAUD_RATE), sizes(this, IDC_ID_SIZE), resistor(this, IDC_RESISTOR);
  const int rate = rates.GetCurSel();
  if (rate >= 0 && rate < int(std::size(kRates))) {
    const Rate& r = kRates[rate];
    config->quantumNs = r.quantumNs;
    config->segment1 = r.segment1;
    config->segment2 = r.segment2;
    config->jumpWidth = r.jumpWidth;
  }
  if (resistor.GetCurSel() >= 0) config->terminator = WORD(resistor.GetItemData(resistor.GetCurSel()));
  if (sizes.GetCurSel() >= 0) config->idBits = WORD(sizes.GetItemData(sizes.GetCurSel()));
  CDialog::OnOK();
}

BEGIN_MESSAGE_MAP(CDialogCanObject, CDialog)
ON_CBN_SELCHANGE(IDC_OBJECT_TYPE, OnTypeChosen)
END_MESSAGE_MAP()

CDialogCanObject::CDialogCanObject(CanMessageObject* messageObject, CWnd* parent)
    : CDialog(IDD_CAN_OBJECT, parent), object(messageObject) {}

BOOL CDialogCanObject::OnInitDialog() {
  CDialog::OnInitDialog();
  // The edit has to be attached to its control before the mask and the digits are set below.
  identifierEdit.SubclassDlgItem(IDC_OBJECT_ID, this);
  const tarbus::Combo type(this, IDC_OBJECT_TYPE);
  type.SetItemData(type.AddString("Send"), tf04::kTransmit);
  type.SetItemData(type.AddString("Receive"), tf04::kReceive);
  type.Select(object->kind);
  identifierEdit.SetMask("hhhhhhhh");
  CString id;
  // Eight digits fill the eight places of the mask, so 0x123 appears as 00000123.
  id.Format("%.8lX", object->identifier);
  identifierEdit.SetData(id);
  SetDlgItemText(IDC_OBJECT_NAME, object->name);
  CheckDlgButton(IDC_REMOTE_ANSWER,
                 object->kind == tf04::kTransmit && (object->flags & tf04::kAnswersRemote) ? BST_CHECKED : BST_UNCHECKED);
  // Selecting a row from code sends no CBN_SELCHANGE, so the check box is shown or hidden by hand
  // here.
  OnTypeChosen();
  return TRUE;
}

// The remote-frame answer is a transmit object's only.
void CDialogCanObject::OnTypeChosen() {
  const tarbus::Combo type(this, IDC_OBJECT_TYPE);
  const int at = type.GetCurSel();
  const bool send = at >= 0 && type.GetItemData(at) == tf04::kTransmit;
  if (CWnd* box = GetDlgItem(IDC_REMOTE_ANSWER)) box->ShowWindow(send ? SW_SHOW : SW_HIDE);
}

void CDialogCanObject::OnOK() {
  CString name;
  GetDlgItemText(IDC_OBJECT_NAME, name);
  // All 100 bytes of the name go into a .ccf record, so the rest of a longer earlier name is wiped
  // first. Copying at most 99 characters then keeps the final zero.
  std::memset(object->name, 0, sizeof object->name);
  std::strncpy(object->name, name, sizeof object->name - 1);
  // Stays 0 when the text holds no hex digit.
  unsigned int id = 0;
  std::sscanf(identifierEdit.GetData(), "%x", &id);
  object->identifier = id;
  const tarbus::Combo type(this, IDC_OBJECT_TYPE);
  const int at = type.GetCurSel();
  if (at >= 0 && type.GetItemData(at) == tf04::kTransmit) {
    object->kind = tf04::kTransmit;
    // 0x60 includes kAnswersRemote (0x40), the bit the page tests to choose between writing data
    // and asking the driver to send.
    object->flags = IsDlgButtonChecked(IDC_REMOTE_ANSWER) == BST_CHECKED ? 0x60 : 0;
  } else if (at >= 0) {
    object->kind = tf04::kReceive;
    object->flags = 0;
  }
  object->reserved14 = 0xFFFF;
  CDialog::OnOK();
}

BEGIN_MESSAGE_MAP(CDialogCanData, CDialog)
ON_CBN_SELCHANGE(IDC_DATA_COUNT, OnCountChosen)
END_MESSAGE_MAP()

CDialogCanData::CDialogCanData(CanMessageObject* messageObject, CWnd* parent)
    : CDialog(IDD_CAN_DATA, parent), object(messageObject) {}

// Builds one "hh " group per byte, so a count of 2 gives "hh hh ". The spaces matter to OnOK,
// which splits the text at them.
void CDialogCanData::SetMaskFor(int count) {
  CString mask;
  for (int i = 0; i < count; ++i) mask += "hh ";
  dataEdit.SetMask(mask, '0');
}

BOOL CDialogCanData::OnInitDialog() {
  CDialog::OnInitDialog();
  dataEdit.SubclassDlgItem(IDC_DATA_BYTES, this);
  const tarbus::Combo count(this, IDC_DATA_COUNT);
  for (int i = 0; i <= 8; ++i) {
    char text[4];
    std::snprintf(text, sizeof text, "%d", i);
    count.AddString(text);
  }
  // The stored length is a full word, while data holds eight bytes; the limit keeps both the row
  // and the loop below in range.
  const int n = std::min<int>(object->length, 8);
  count.SetCurSel(n);
  SetMaskFor(n);
  CString bytes, one;
  for (int i = 0; i < n; ++i) {
    // The digits are joined without spaces, since the mask already contains them: 0x0A and 0xFF
    // become "0aff".
    one.Format("%.2hx", WORD(object->data[i]));
    bytes += one;
  }
  dataEdit.SetData(bytes);
  return TRUE;
}

// A new count starts with empty data, because the mask changes with it. With no selection
// GetCurSel gives -1, which counts as 0.
void CDialogCanData::OnCountChosen() {
  const tarbus::Combo count(this, IDC_DATA_COUNT);
  SetMaskFor(std::max(0, count.GetCurSel()));
  dataEdit.SetData("");
  dataEdit.SetFocus();
}

// The row number is the byte count, as OnInitDialog adds 0 to 8 in order. Bytes beyond the count,
// or beyond the last piece of text, keep their earlier values.
void CDialogCanData::OnOK() {
  const tarbus::Combo count(this, IDC_DATA_COUNT);
  const int n = std::clamp(count.GetCurSel(), 0, 8);
  object->length = WORD(n);
  CString text;
  dataEdit.GetWindowText(text);
  CStringArray pieces;
  TokenizeLine(text, " ", &pieces);
  for (int i = 0; i < n && i < pieces.GetSize(); ++i) {
    // "%hx" writes an unsigned short, so it needs this variable; scanning directly into a data
    // byte would overwrite its neighbour.
    unsigned short v = 0;
    std::sscanf(pieces[i], "%hx", &v);
    object->data[i] = BYTE(v);
  }
  CDialog::OnOK();
}
