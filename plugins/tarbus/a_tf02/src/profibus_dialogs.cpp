// The T-F02's dialogs: the slave configuration with its .pcf files, the identifier byte of
// a slot and an input slot's data.
#include <afxwin.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "tarbus/combo.h"
#include "tarbus/config_file.h"
#include "tf02.h"
#include "tokenize_line.h"

namespace {

// Three modal dialogs edit one slave's setup directly in the module context. The configuration
// dialog lists the slots, opens the identifier dialog for one of them, and moves the slot arrays
// to and from .pcf files through FormatPcf and ParsePcf. The identifier dialog splits a byte into
// three combos and joins them again on OK. The data dialog turns a slot's bytes into masked hex
// text and back. The last two write through a caller's pointer, and only in OnOK, so Cancel leaves
// the caller's bytes as they were.
constexpr char kFilter[] = "Profibus configuration (*.pcf) |*.pcf||";

}  // namespace

// ---- Configuration ----

BEGIN_MESSAGE_MAP(CDialogProfibusConfig, CDialog)
ON_BN_CLICKED(IDC_SAVE_CONFIG, OnSave)
ON_BN_CLICKED(IDC_LOAD_CONFIG, OnLoad)
ON_COMMAND(ID_PROFIBUS_CONFIGURATION, OnEditSlot)
ON_NOTIFY(NM_DBLCLK, IDC_SLOT_LIST, OnSlotDoubleClick)
ON_NOTIFY(NM_RCLICK, IDC_SLOT_LIST, OnSlotRightClick)
END_MESSAGE_MAP()

CDialogProfibusConfig::CDialogProfibusConfig(CModuleContext* moduleContext, WORD channel, CWnd* parent)
    : CDialog(IDD_PROFIBUS_CONFIG, parent), context(moduleContext), slaveChannel(channel) {}

void CDialogProfibusConfig::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_SLOT_LIST, slotList);
  DDX_Text(dx, IDC_ADDRESS, address);
  // The range check has to follow the DDX_Text of the same control, because MFC reports and
  // refocuses the control exchanged last.
  DDV_MinMaxUInt(dx, address, 3, 123);
}

BOOL CDialogProfibusConfig::OnInitDialog() {
  CDialog::OnInitDialog();
  slotList.SetExtendedStyle(slotList.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
  slotList.InsertColumn(0, "Slot", LVCFMT_LEFT, 90);
  slotList.InsertColumn(1, "ID", LVCFMT_LEFT, 50);
  slotList.InsertColumn(2, "Properties", LVCFMT_LEFT, 250);
  // Rows go in by ascending slot, so row and slot number agree; ShowRow depends on that when it
  // uses the slot as a row index.
  for (int s = 0; s < int(tf02::kSlots); ++s) {
    CString text;
    text.Format("%d", s);
    const int row = slotList.InsertItem(s, text);
    slotList.SetItemData(row, DWORD_PTR(s));
    ShowRow(s);
  }
  return TRUE;
}

// Both texts start empty, so a slot that is not configured also loses what an earlier
// configuration showed. The identifier is shown in decimal: 0x53 appears as 83.
void CDialogProfibusConfig::ShowRow(int slot) {
  CString id, properties;
  if (context->slotProperties[slaveChannel][slot] == 1) {
    const BYTE b = context->identifiers[slaveChannel][slot];
    id.Format("%lu", DWORD(b));
    properties = FormatSlotProperties(b);
  }
  slotList.SetItemText(slot, 1, id);
  slotList.SetItemText(slot, 2, properties);
}

// Keeps the used slots an unbroken run from slot 0, which is what UsedSlots counts. With slots 0
// to 2 configured, 0 to 3 can be edited, while 4 gives -1 because slot 3 is still unused.
int CDialogProfibusConfig::EditableSlot() const {
  const int row = slotList.GetNextItem(-1, LVNI_SELECTED);
  if (row < 0) return -1;
  const int slot = int(slotList.GetItemData(row));
  if (slot < 0 || slot >= int(tf02::kSlots)) return -1;
  for (int s = 0; s < slot; ++s)
    if (!context->slotProperties[slaveChannel][s]) return -1;
  return slot;
}

void CDialogProfibusConfig::OnEditSlot() {
  const int slot = EditableSlot();
  if (slot < 0) return;
  // The dialog edits this local copy; the context changes only after OK, when the slot is also
  // marked as used.
  BYTE id = context->identifiers[slaveChannel][slot];
  CDialogProfibusId dialog(&id, this);
  if (dialog.DoModal() != IDOK) return;
  context->identifiers[slaveChannel][slot] = id;
  context->slotProperties[slaveChannel][slot] = 1;
  ShowRow(slot);
}

void CDialogProfibusConfig::OnSlotDoubleClick(NMHDR*, LRESULT* result) {
  *result = 0;
  OnEditSlot();
}

void CDialogProfibusConfig::OnSlotRightClick(NMHDR*, LRESULT* result) {
  *result = 0;
  // The menu appears only where OnEditSlot would accept the slot; choosing its entry sends the
  // command that the message map routes there.
  if (EditableSlot() < 0) return;
  CMenu menu;
  menu.CreatePopupMenu();
  menu.AppendMenu(MF_STRING, ID_PROFIBUS_CONFIGURATION, "Configuration");
  CPoint at;
  ::GetCursorPos(&at);
  menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, at.x, at.y, this);
}

void CDialogProfibusConfig::OnSave() {
  if (!UpdateData(TRUE)) return;  // the range message was shown
  CFileDialog dialog(FALSE, nullptr, "*.pcf", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFilter, this);
  if (dialog.DoModal() != IDOK) return;
  // The tag keeps its default, kPcfTag; only the address and the two slot arrays are filled in.
  tf02::ProfibusSlaveConfig config;
  config.address = address;
  std::memcpy(config.identifiers, context->identifiers[slaveChannel], sizeof config.identifiers);
  std::memcpy(config.properties, context->slotProperties[slaveChannel], sizeof config.properties);
  if (!tarbus::WriteConfigFile(tarbus::ConfigSaveName(dialog.GetPathName(), ".pcf"), tf02::FormatPcf(config)))
    AfxMessageBox("File error!", MB_ICONEXCLAMATION);
}

void CDialogProfibusConfig::OnLoad() {
  CFileDialog dialog(TRUE, nullptr, "*.pcf", OFN_HIDEREADONLY, kFilter, this);
  if (dialog.DoModal() != IDOK) return;
  std::string contents;
  if (!tarbus::ReadConfigBytes(dialog.GetPathName(), contents)) {
    AfxMessageBox("File error!", MB_ICONEXCLAMATION);
    return;
  }
  const tf02::PcfRead read = tf02::ParsePcf(contents);
  // A file that ends early can still supply its address. It goes into the edit control, not the
  // member, so the next UpdateData(TRUE) applies the 3 to 123 check to it.
  if (read.address) SetDlgItemInt(IDC_ADDRESS, UINT(*read.address), FALSE);
  if (read.result != tf02::PcfRead::kOk) {
    AfxMessageBox("No correct configuration file!", MB_ICONSTOP);
    return;
  }
  // Reached only with a complete record, so a rejected file leaves the slot arrays untouched.
  std::memcpy(context->identifiers[slaveChannel], read.config.identifiers, sizeof read.config.identifiers);
  std::memcpy(context->slotProperties[slaveChannel], read.config.properties, sizeof read.config.properties);
  for (int s = 0; s < int(tf02::kSlots); ++s) ShowRow(s);
}

// ---- ID Configuration ----

namespace {
// Each combo selects the entry of the identifier byte's bits, else its first.
void Fill(const tarbus::Combo& combo, const std::vector<tarbus::RangeItem>& items, BYTE bits) {
  combo.Fill(items);
  // The first entry is chosen before the lookup as the fallback. A new slot's identifier 0 has
  // direction bits 0x00, which match neither 0x10 nor 0x20, so the type shows Input.
  combo.SetCurSel(0);
  combo.Select(bits);
}
// The item data holds the identifier bits themselves, not the list position; an empty selection
// adds no bits.
BYTE Chosen(const tarbus::Combo& combo) {
  const int at = combo.GetCurSel();
  return at < 0 ? 0 : BYTE(combo.GetItemData(at));
}
}  // namespace

CDialogProfibusId::CDialogProfibusId(BYTE* value, CWnd* parent) : CDialog(IDD_PROFIBUS_ID, parent), id(value) {}

BOOL CDialogProfibusId::OnInitDialog() {
  CDialog::OnInitDialog();
  Fill(tarbus::Combo(this, IDC_TYPE), {{0x10, "Input (Send data to Master)"}, {0x20, "Output (Receive data from Master)"}},
       BYTE(*id & 0x30));
  Fill(tarbus::Combo(this, IDC_DATA_TYPE), {{0, "Byte"}, {0x40, "Word"}}, BYTE(*id & 0x40));
  static const char* const kSizes[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16"};
  std::vector<tarbus::RangeItem> sizes;
  // The item data is the count less one, as the low four bits store it: the entry "8" carries 7.
  for (WORD i = 0; i < 16; ++i) sizes.push_back({i, kSizes[i]});
  Fill(tarbus::Combo(this, IDC_DATA_SIZE), sizes, BYTE(*id & 0x0F));
  return TRUE;
}

// The three choices occupy separate bits, so OR joins them: Output 0x20, Word 0x40 and size 8
// (0x07) give 0x67.
void CDialogProfibusId::OnOK() {
  *id = BYTE(Chosen(tarbus::Combo(this, IDC_TYPE)) | Chosen(tarbus::Combo(this, IDC_DATA_TYPE)) |
             Chosen(tarbus::Combo(this, IDC_DATA_SIZE)));
  CDialog::OnOK();
}

// ---- Set Data ----

CDialogProfibusData::CDialogProfibusData(BYTE slotId, BYTE* buffer, CWnd* parent)
    : CDialog(IDD_PROFIBUS_DATA, parent), id(slotId), data(buffer) {}

// Builds mask and text in step, one group per item. For identifier 0x51, two input words, the mask
// is "hhhh hhhh", and the bytes 34 12 show as "1234" because the low byte comes first.
BOOL CDialogProfibusData::OnInitDialog() {
  CDialog::OnInitDialog();
  dataEdit.SubclassDlgItem(IDC_DATA, this);
  const bool words = (id & 0x40) != 0;
  CString mask, text, one;
  for (WORD i = 0; i < tf02::SlotItems(id); ++i) {
    if (i) mask += ' ';
    mask += words ? "hhhh" : "hh";
    if (words)
      one.Format("%.4hx", WORD(data[2 * i] | data[2 * i + 1] << 8));
    else
      one.Format("%.2hx", WORD(data[i]));
    text += one;
  }
  dataEdit.SetMask(mask, '0');
  dataEdit.SetData(text);
  return TRUE;
}

void CDialogProfibusData::OnOK() {
  CString text;
  dataEdit.GetWindowText(text);
  CStringArray groups;
  TokenizeLine(text, " ", &groups);
  const bool words = (id & 0x40) != 0;
  // The second bound keeps the writes within the slot's items, however many groups the text splits
  // into.
  for (int i = 0; i < groups.GetSize() && i < tf02::SlotItems(id); ++i) {
    // Starting from 0 means a group that sscanf cannot read is stored as 0.
    unsigned short value = 0;
    std::sscanf(groups[i], "%hx", &value);
    if (words) {
      data[2 * i] = BYTE(value);
      data[2 * i + 1] = BYTE(value >> 8);
    } else {
      data[i] = BYTE(value);
    }
  }
  CDialog::OnOK();
}
