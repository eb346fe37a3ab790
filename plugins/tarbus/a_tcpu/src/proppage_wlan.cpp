// The WLAN Configuration page and the Set Key dialog: the record read (or created with its
// default), shown, saved and reset; the keys entered through the dialog, checked there.
#include "proppage_wlan.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "cpu_module.h"
#include "orb_calls.h"
#include "tcpu_resource.h"

namespace {

using tcpu::WlanConfigRecord;

const char kOpenFailed[] = "Error while opening the EEPROM area!";
const char kReadFailed[] = "Error while reading the EEPROM area!";
const char kCreateFailed[] = "Error while creating a new EEPROM area!";
const char kWriteFailed[] = "Error while writing data into the EEPROM area!";
const char kDeleteFailed[] = "Error while deleting the EEPROM area!";

// Both tables are indexed by the key number 0 to 3, in step with keyText, keyChanged and
// record.keys; a change of order here would pair a button or field with another key.
const int kKeyEdits[CProppageWlanConfig::kKeys] = {IDC_WLAN_KEY1, IDC_WLAN_KEY2, IDC_WLAN_KEY3, IDC_WLAN_KEY4};
const int kSetButtons[CProppageWlanConfig::kKeys] = {IDC_WLAN_SET1, IDC_WLAN_SET2, IDC_WLAN_SET3, IDC_WLAN_SET4};

// The value of one hexadecimal digit in either case: 'f' gives 5 + 10 = 15. Other characters count
// as 0 without any report, so the text has to be checked beforehand, as CSetKeyDialog::OnOK does.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

// A list index taken from the page; a word whose stored value had no entry (nothing
// selected) keeps that value.
uint16_t IndexOr(int index, uint16_t stored) { return index >= 0 ? uint16_t(index) : stored; }

void Message(UINT id, UINT type) {
  CString text;
  text.LoadString(id);
  AfxMessageBox(text, type);
}

}  // namespace

IMPLEMENT_DYNCREATE(CProppageWlanConfig, CPropertyPage)

BEGIN_MESSAGE_MAP(CProppageWlanConfig, CPropertyPage)
ON_BN_CLICKED(IDC_WLAN_SET1, OnSetKey1)
ON_BN_CLICKED(IDC_WLAN_SET2, OnSetKey2)
ON_BN_CLICKED(IDC_WLAN_SET3, OnSetKey3)
ON_BN_CLICKED(IDC_WLAN_SET4, OnSetKey4)
ON_BN_CLICKED(IDC_WLAN_RESET, OnResetButton)
ON_BN_CLICKED(IDC_WLAN_SAVE, OnSave)
ON_CBN_SELCHANGE(IDC_WLAN_WEP, OnWepChange)
END_MESSAGE_MAP()

CProppageWlanConfig::CProppageWlanConfig() : CPropertyPage(IDD_PROPPAGE_WLAN) {}

// Runs in both directions through UpdateData. The list and radio indexes become -1 when nothing is
// selected, which IndexOr handles on saving. The two addresses are bound only as controls, so
// LoadRecord and OnOK move their values themselves.
void CProppageWlanConfig::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_WLAN_MASK, maskControl);
  DDX_Control(pDX, IDC_WLAN_IP, ipControl);
  DDX_Text(pDX, IDC_WLAN_SSID, ssid);
  // Has to follow the DDX_Text of the same field directly, because MFC applies the check to the
  // control exchanged last.
  DDV_MaxChars(pDX, ssid, 32);
  DDX_CBIndex(pDX, IDC_WLAN_MODE, modeIndex);
  DDX_CBIndex(pDX, IDC_WLAN_CHANNEL, channelIndex);
  DDX_CBIndex(pDX, IDC_WLAN_AUTH, authenticationIndex);
  DDX_CBIndex(pDX, IDC_WLAN_WEP, wepIndex);
  DDX_Radio(pDX, IDC_WLAN_KEY1_RADIO, keyIndex);
  for (int k = 0; k < kKeys; ++k) DDX_Text(pDX, kKeyEdits[k], keyText[k]);
  DDX_Control(pDX, IDC_WLAN_RESET, resetButton);
  DDX_Control(pDX, IDC_WLAN_SAVE, saveButton);
}

BOOL CProppageWlanConfig::OnInitDialog() {
  // The base call runs the first data exchange, which attaches the address controls that
  // LoadRecord then fills.
  CPropertyPage::OnInitDialog();
  LoadRecord();
  return TRUE;
}

// Once the EEPROM is open, each way out of this method closes it again. The early returns leave
// the page's fields as they were; the other paths, including a failed write of the default, go on
// to show the record.
void CProppageWlanConfig::LoadRecord() {
  // Set before any access, because the path that creates the area writes this record.
  record = WlanConfigRecord::Default();
  const WORD b = WORD(cpuModule->board), s = WORD(cpuModule->slot), l = WORD(cpuModule->layer);
  WORD code = orbcall::Call(orbcall::orb_open_eeprom, b, s, l, DWORD(0));
  if (code != 0) {
    cpuModule->ShowErrorText(kOpenFailed, code);
    return;
  }
  BYTE bytes[WlanConfigRecord::kSize] = {};
  code = orbcall::Call(orbcall::orb_read_eeprom_area, b, s, l, WlanConfigRecord::kArea, DWORD(0), DWORD(WlanConfigRecord::kSize),
              static_cast<void*>(bytes), DWORD(0));
  if (code == 0) {
    record = WlanConfigRecord::Read(bytes);
  } else {
    // Only a missing area, or one too short for the record, is replaced by the default:
    // a failed read of an area that holds a whole record keeps it as it is.
    DWORD size = 0;
    // The size tells the two kinds of read failure apart: a failed query or a size below kSize
    // leads to a new area, while a size of kSize or more ends in the error box.
    const WORD sizeCode = orbcall::Call(orbcall::orb_get_eeprom_area_size, b, s, l, WlanConfigRecord::kArea, &size);
    if (sizeCode == 0 && size >= WlanConfigRecord::kSize) {
      cpuModule->ShowErrorText(kReadFailed, code);
      if (orbcall::Call(orbcall::orb_close_eeprom, b, s, l, DWORD(0)) != 0) orbcall::Call(orbcall::orb_clear_error);
      return;
    }
    orbcall::Call(orbcall::orb_clear_error);
    // A failed delete does not stop the rebuild, since there may be no area to delete; the result
    // of the create call decides.
    if (orbcall::Call(orbcall::orb_delete_eeprom_area, b, s, l, WlanConfigRecord::kArea, DWORD(0)) != 0) orbcall::Call(orbcall::orb_clear_error);
    code = orbcall::Call(orbcall::orb_create_eeprom_area, b, s, l, WlanConfigRecord::kArea, DWORD(WlanConfigRecord::kSize), DWORD(0));
    if (code != 0) {
      cpuModule->ShowErrorText(kCreateFailed, code);
      orbcall::Call(orbcall::orb_close_eeprom, b, s, l, DWORD(0));
      return;
    }
    // On this path the record still holds the default, since only a successful read replaces it.
    record.Write(bytes);
    code = orbcall::Call(orbcall::orb_write_eeprom_area, b, s, l, WlanConfigRecord::kArea, DWORD(0), DWORD(WlanConfigRecord::kSize),
                static_cast<const void*>(bytes), DWORD(0));
    if (code != 0)
      cpuModule->ShowErrorText(kWriteFailed, code);
    else
      AfxMessageBox("The the default parameters were successfully written into the Flash-ROM!\nPlease reset the "
                    "carrier board to make the changes take effect.",
                    MB_OK | MB_ICONINFORMATION);
  }
  if (orbcall::Call(orbcall::orb_close_eeprom, b, s, l, DWORD(0)) != 0) orbcall::Call(orbcall::orb_clear_error);

  ipControl.SetAddress(record.ip);
  maskControl.SetAddress(record.mask);
  // These members reach the controls only with the UpdateData(FALSE) at the end, so they must all
  // be set before it. A stored index beyond the end of its list selects nothing and comes back as
  // -1, and IndexOr then keeps the stored value.
  ssid = record.SsidText().c_str();
  modeIndex = record.mode;
  channelIndex = record.channel;
  authenticationIndex = record.authentication;
  wepIndex = record.wep;
  keyIndex = record.keyIndex;
  for (int k = 0; k < kKeys; ++k) keyText[k] = record.KeyDigits(size_t(k)).c_str();
  EnableSetButtons(wepIndex > 0);
  UpdateData(FALSE);
}

void CProppageWlanConfig::EnableSetButtons(bool enable) {
  for (int id : kSetButtons) GetDlgItem(id)->EnableWindow(enable);
}

// The old index is saved first because UpdateData overwrites wepIndex. Going from 1 to 2 raises
// the key length from 10 to 26 digits, so the marks are cleared and OnOK leaves the stored keys
// alone until they are entered again. A change to 0 keeps the marks, but OnOK then converts no
// keys.
void CProppageWlanConfig::OnWepChange() {
  const int before = wepIndex;
  UpdateData(TRUE);
  EnableSetButtons(wepIndex > 0);
  if (wepIndex != before && wepIndex > 0) {
    std::fill(std::begin(keyChanged), std::end(keyChanged), 0);
    Message(IDS_ADAPT_KEYS, MB_OK | MB_ICONINFORMATION);
  }
}

// The dialog needs the WEP index to check the key's length. Cancel changes nothing; OK stores the
// digits and marks the key, and the record itself changes only in OnOK.
void CProppageWlanConfig::SetKey(int key) {
  CSetKeyDialog dialog(this);
  dialog.wepIndex = wepIndex;
  if (dialog.DoModal() != IDOK) return;
  keyText[key] = dialog.key;
  keyChanged[key] = 1;
  UpdateData(FALSE);
}

void CProppageWlanConfig::OnSetKey1() { SetKey(0); }
void CProppageWlanConfig::OnSetKey2() { SetKey(1); }
void CProppageWlanConfig::OnSetKey3() { SetKey(2); }
void CProppageWlanConfig::OnSetKey4() { SetKey(3); }

// Moves the page into the record and writes the record as a whole. A failed exchange or a failed
// open returns before the base class's OnOK; a failed write still reaches it and only leaves out
// the success message.
void CProppageWlanConfig::OnOK() {
  if (!UpdateData(TRUE)) return;
  DWORD address = 0;
  ipControl.GetAddress(address);
  record.ip = address;
  maskControl.GetAddress(address);
  record.mask = address;
  // Cleared first so that a shorter name leaves no tail of the longer one before it: "ORB-244"
  // fills 7 bytes and those after it stay 0.
  record.ssid.fill(0);
  const int ssidLength = std::min(ssid.GetLength(), 32);
  std::memcpy(record.ssid.data(), static_cast<LPCTSTR>(ssid), size_t(ssidLength));
  record.mode = IndexOr(modeIndex, record.mode);
  record.channel = IndexOr(channelIndex, record.channel);
  record.authentication = IndexOr(authenticationIndex, record.authentication);
  record.wep = IndexOr(wepIndex, record.wep);
  record.keyIndex = IndexOr(keyIndex, record.keyIndex);
  if (record.wep == 1 || record.wep == 2) {
    // Two digits make a byte, so the loop below fills 5 bytes for index 1 and 13 for index 2.
    const int digits = record.wep == 2 ? 26 : 10;
    for (int k = 0; k < kKeys; ++k) {
      // A key without a mark keeps the bytes it has in the record.
      if (!keyChanged[k]) continue;
      record.keys[k].fill(0);
      const CString& text = keyText[k];
      // The digits "1A" give 1 << 4 | 10 = 0x1A. With 10 digits the last round, i = 4, takes
      // characters 8 and 9. A shorter text ends the loop early, and the remaining bytes stay 0
      // from the fill.
      for (int i = 0; i < digits / 2 && 2 * i + 1 < text.GetLength(); ++i)
        record.keys[k][i] = BYTE(HexDigit(text[2 * i]) << 4 | HexDigit(text[2 * i + 1]));
    }
  }
  const WORD b = WORD(cpuModule->board), s = WORD(cpuModule->slot), l = WORD(cpuModule->layer);
  WORD code = orbcall::Call(orbcall::orb_open_eeprom, b, s, l, DWORD(0));
  if (code != 0) {
    cpuModule->ShowErrorText(kOpenFailed, code);
    return;
  }
  BYTE bytes[WlanConfigRecord::kSize] = {};
  record.Write(bytes);
  code = orbcall::Call(orbcall::orb_write_eeprom_area, b, s, l, WlanConfigRecord::kArea, DWORD(0), DWORD(WlanConfigRecord::kSize),
              static_cast<const void*>(bytes), DWORD(0));
  if (code != 0) cpuModule->ShowErrorText(kWriteFailed, code);
  if (orbcall::Call(orbcall::orb_close_eeprom, b, s, l, DWORD(0)) != 0) orbcall::Call(orbcall::orb_clear_error);
  CPropertyPage::OnOK();
  if (code == 0)
    AfxMessageBox("The updates have been saved successfully!\nPlease reset the carrier board to make the changes "
                  "take effect.",
                  MB_OK | MB_ICONINFORMATION);
}

void CProppageWlanConfig::OnSave() { OnOK(); }

// Writes no default itself: it deletes the area, and LoadRecord then finds none and creates it
// anew. If the delete fails, LoadRecord works with the area that is still there. The EEPROM is
// closed in between because LoadRecord opens it again.
void CProppageWlanConfig::OnResetButton() {
  if (AfxMessageBox("Reset all data to default values ?", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  const WORD b = WORD(cpuModule->board), s = WORD(cpuModule->slot), l = WORD(cpuModule->layer);
  WORD code = orbcall::Call(orbcall::orb_open_eeprom, b, s, l, DWORD(0));
  if (code != 0) {
    cpuModule->ShowErrorText(kOpenFailed, code);
    return;
  }
  code = orbcall::Call(orbcall::orb_delete_eeprom_area, b, s, l, WlanConfigRecord::kArea, DWORD(0));
  if (code != 0) cpuModule->ShowErrorText(kDeleteFailed, code);
  if (orbcall::Call(orbcall::orb_close_eeprom, b, s, l, DWORD(0)) != 0) orbcall::Call(orbcall::orb_clear_error);
  LoadRecord();
}

// ---- Set Key ----

CSetKeyDialog::CSetKeyDialog(CWnd* parent) : CDialog(IDD_SET_KEY, parent) {}

void CSetKeyDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_SETKEY_KEY, key);
  DDX_Text(pDX, IDC_SETKEY_REPEAT, repetition);
}

// The first rule broken chooses the message, and the dialog stays open because the base class's
// OnOK is not reached. The comparison comes first, so the later checks need to look at only one of
// the two texts. The cast to unsigned char is needed because isxdigit is undefined for negative
// values.
void CSetKeyDialog::OnOK() {
  UpdateData(TRUE);
  UINT refusal = 0;
  if (key != repetition) refusal = IDS_KEYS_DIFFER;
  else if (wepIndex <= 1 && key.GetLength() != 10) refusal = IDS_KEY_10_DIGITS;
  else if (wepIndex == 2 && key.GetLength() != 26) refusal = IDS_KEY_26_DIGITS;
  else
    for (int i = 0; i < key.GetLength() && !refusal; ++i)
      if (!std::isxdigit(static_cast<unsigned char>(key[i]))) refusal = IDS_KEY_HEX_ONLY;
  if (refusal) {
    Message(refusal, MB_OK);
    return;
  }
  CDialog::OnOK();
}
