// a_tboard's pages over the carrier's central chip.
#include <afxwin.h>

#include "orbw32.h"
#include "tarbus/frame.h"
#include "tarbus/loading_dialog.h"
#include "tboard_pages.h"
#include "tboard_resource.h"
#include "win32/module.h"

namespace {

// Implements the property pages for a carrier board: general data with a picture, a block diagram,
// and the LED switches. Most LED pages start the driver through LoadDriver, open channels on
// carrierInfo->mddHandle while the dialog initialises, write to them on each click and close them
// in the destructor. The ORB-1536 page needs no channel, because it switches its LED by board
// number. The driver library's functions are bound by name at run time, and a result other than 0
// is an error code for carrierInfo->ShowError.
constexpr char kOrb[] = "orbw32.dll";
// The header's prototype supplies only the type and #name the export to look up, so the pages need
// no import of the library. The trailing underscore keeps the object apart from the function it
// stands for.
#define ORB_PROC(name) const w32::LazyProc<decltype(::name)> name##_(kOrb, #name)
ORB_PROC(orb_read_channel_uchar);
ORB_PROC(orb_write_channel_uchar);
ORB_PROC(orb_write_channel_block);
ORB_PROC(orb_set_board_led);
ORB_PROC(orb_clear_error);
#undef ORB_PROC

// The driver library's code for "not started", given when it cannot be bound at all.
constexpr WORD kLibraryMissing = 0x0101;

// An unbound function yields an error code like a failed call, so callers need just one check.
WORD WriteByte(DWORD channel, BYTE value) {
  return orb_write_channel_uchar_ ? WORD(orb_write_channel_uchar_(channel, value)) : kLibraryMissing;
}

// One byte of a LED channel; a failed read counts as 0.
BYTE ReadByte(DWORD channel) {
  BYTE value = 0;
  // The failure ends here without a message. The caller can't tell it from a LED that is off, and
  // a library that can't be bound gives the same 0.
  if (!orb_read_channel_uchar_ || WORD(orb_read_channel_uchar_(channel, &value)) != 0) {
    if (orb_clear_error_) orb_clear_error_();
    return 0;
  }
  return value;
}

// Addresses the LED by board number, so it works without a channel or a loaded MDD.
WORD SetBoardLed(DWORD board, DWORD on) {
  return orb_set_board_led_ ? WORD(orb_set_board_led_(WORD(board), 0, on)) : kLibraryMissing;
}

// Makes the central chip's driver run, as every LED page does first: true when it runs;
// otherwise its result has been shown.
bool LoadDriver(CCarrierInfo* info) {
  info->loadingDialog = new CLoadingDialog;
  const int loaded = info->LoadMdd();
  // Only after true may a page open channels, since they need the handle of the running driver.
  if (loaded == 0) return true;
  info->ShowError(WORD(loaded));
  return false;
}

const char* Caption(bool on) { return on ? "on" : "off"; }

// The picture of the chip's carrier by module type and sub type: 0 none, -1 an empty control.
int BoardPicture(DWORD type, DWORD subType) {
  // Only type 242 looks at the sub type. An unknown sub type there gives -1, which clears the
  // picture, while an unknown type gives 0, which leaves the control alone.
  switch (type) {
    case 238: return IDB_BOARD_ORB238;
    case 240: return IDB_BOARD_ORB240;
    case 241: return IDB_BOARD_ORB241;
    case 242:
      if (subType == 0) return IDB_BOARD_ORB242_3;
      if (subType == 1) return IDB_BOARD_ORB242_4;
      if (subType == 2) return IDB_BOARD_ORB242_6;
      return -1;
    case 243: return IDB_BOARD_ORB243;
    case 244: return IDB_BOARD_ORB244;
    case 768:
    case 1024: return IDB_BOARD_KIT;
    case 1536: return IDB_BOARD_ORB1536;
    default: return 0;
  }
}

}  // namespace

// ---- General

CProppageGeneralBoard::CProppageGeneralBoard(CCarrierInfo* info)
    : CPropertyPage(IDD_PROPPAGE_GENERAL_BOARD), carrierInfo(info) {}

CProppageGeneralBoard::~CProppageGeneralBoard() = default;  // the bitmap object frees the picture

// Puts a bitmap in the picture control, or empties it on null. The control only borrows the
// handle; the page's picture member owns it and must live as long as the control shows it.
void CProppageGeneralBoard::ShowPicture(HBITMAP bitmap) {
  CWnd* control = GetDlgItem(IDC_PICTURE);
  if (!control) return;
  HBITMAP before = HBITMAP(control->SendMessage(STM_SETIMAGE, IMAGE_BITMAP, LPARAM(bitmap)));
  // STM_SETIMAGE returns the bitmap shown before, which the control does not free. It is deleted
  // here unless it is the one just set or belongs to picture, whose destructor would otherwise
  // free it a second time.
  if (before && before != bitmap && before != HBITMAP(picture.GetSafeHandle())) ::DeleteObject(before);
}

BOOL CProppageGeneralBoard::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // The fields below come from these two reads, so if either fails the page stays open with its
  // fields empty. TRUE lets the dialog manager set the focus.
  if (carrierInfo->ReadModuleInfo() != 0) return TRUE;
  if (carrierInfo->ReadChipVersion() != 0) return TRUE;

  const int id = BoardPicture(carrierInfo->moduleType, carrierInfo->subType);
  // For 0, or when the bitmap can't be loaded, neither branch runs and the control stays as the
  // template made it.
  if (id == -1) {
    ShowPicture(nullptr);
  } else if (id != 0 && picture.LoadBitmap(UINT(id))) {
    ShowPicture(HBITMAP(picture.GetSafeHandle()));
  }

  // One string serves several fields, because setting a control's text copies it. Slot 5, layer 0
  // appears as "5 / 0".
  CString text;
  SetDlgItemText(IDC_EDIT_TYPE, carrierInfo->GetModelName());
  text.Format("%lu", carrierInfo->boardNumber);
  SetDlgItemText(IDC_EDIT_BOARD_ID, text);
  SetDlgItemText(IDC_EDIT_VERSION, carrierInfo->GetVersionText());
  text.Format("%lu", carrierInfo->serialNumber);
  SetDlgItemText(IDC_EDIT_SERIAL, text);
  text.Format("%lu / %lu", carrierInfo->slot, carrierInfo->layer);
  SetDlgItemText(IDC_EDIT_SLOT_LAYER, text);
  SetDlgItemText(IDC_EDIT_STATE, carrierInfo->GetProductionState());
  SetDlgItemText(IDC_EDIT_DATE, carrierInfo->GetProductionDate());
  SetDlgItemText(IDC_EDIT_CHIP_DESIGN, carrierInfo->chipText);
  SetDlgItemText(IDC_EDIT_DESCRIPTION, carrierInfo->GetDescription());
  return TRUE;
}

// ---- ORB-242

BEGIN_MESSAGE_MAP(CProppageORB2426LED, CPropertyPage)
ON_BN_CLICKED(IDC_BUTTON_LED, OnLedClicked)
END_MESSAGE_MAP()

CProppageORB2426LED::CProppageORB2426LED(CCarrierInfo* info)
    : CPropertyPage(IDD_PROPPAGE_ORB2426_LED), carrierInfo(info) {}

CProppageORB2426LED::~CProppageORB2426LED() { tarbus::CloseChannels(&channel, 1); }

BOOL CProppageORB2426LED::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  BeginWaitCursor();
  if (LoadDriver(carrierInfo)) {
    const Orb2426LedRecord record;
    // The write below is reached only when the channel opened, so at most one of the two errors is
    // shown.
    if (WORD code = tarbus::OpenChannel(carrierInfo->mddHandle, sizeof record, &record, &channel)) {
      carrierInfo->ShowError(code);
    } else if (WORD code = WriteByte(channel, 0)) {  // the LED is off whenever the page opens
      carrierInfo->ShowError(code);
    }
  }
  EndWaitCursor();
  return TRUE;
}

void CProppageORB2426LED::OnLedClicked() {
  const bool on = IsDlgButtonChecked(IDC_BUTTON_LED) == BST_CHECKED;
  const WORD code = WriteByte(channel, on ? 1 : 0);
  // The caption follows the button, not the result of the write, and is set before an error box
  // can hold up the handler.
  SetDlgItemText(IDC_BUTTON_LED, Caption(on));
  if (code) carrierInfo->ShowError(code);
}

// ---- ORB-243 and ORB-244

BEGIN_MESSAGE_MAP(CProppageTwoLed, CPropertyPage)
ON_BN_CLICKED(IDC_BUTTON_LINK_LED, OnLinkClicked)
ON_BN_CLICKED(IDC_BUTTON_POWER_LED, OnPowerClicked)
END_MESSAGE_MAP()

CProppageTwoLed::CProppageTwoLed(UINT templateId, CCarrierInfo* info) : CPropertyPage(templateId), carrierInfo(info) {}

CProppageTwoLed::~CProppageTwoLed() { tarbus::CloseChannels(channels, 2); }

namespace {
// The index is the LED's number throughout the page: 0 picks the link button, channels[0] and
// record 0; 1 does the same for power.
constexpr int kLedButtons[2] = {IDC_BUTTON_LINK_LED, IDC_BUTTON_POWER_LED};

// Equal first and last limit the record to a single LED, so each LED gets a channel of its own:
// led 1 gives 1 and 1.
TwoLedRecord RecordOf(int led) {
  TwoLedRecord record;
  record.first = record.last = WORD(led);
  return record;
}
}  // namespace

BOOL CProppageTwoLed::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  BeginWaitCursor();
  if (LoadDriver(carrierInfo)) {
    // An error on one LED is shown, and the loop still goes on to the other.
    for (int led = 0; led < 2; ++led) {
      const TwoLedRecord record = RecordOf(led);
      if (WORD code = tarbus::OpenChannel(carrierInfo->mddHandle, sizeof record, &record, &channels[led]))
        carrierInfo->ShowError(code);
    }
    // Unlike the ORB-242 page, this one leaves the LEDs as they are and sets the buttons from the
    // states it reads; any value but 0 counts as on.
    for (int led = 0; led < 2; ++led) {
      const BYTE state = ReadByte(channels[led]);
      CheckDlgButton(kLedButtons[led], state ? BST_CHECKED : BST_UNCHECKED);
      SetDlgItemText(kLedButtons[led], Caption(state != 0));
    }
  }
  EndWaitCursor();
  return TRUE;
}

// The number and the button id must pair up as they do in kLedButtons.
void CProppageTwoLed::OnLinkClicked() { Switch(0, IDC_BUTTON_LINK_LED); }
void CProppageTwoLed::OnPowerClicked() { Switch(1, IDC_BUTTON_POWER_LED); }

void CProppageTwoLed::Switch(int led, int button) {
  const TwoLedRecord record = RecordOf(led);
  if (WORD code = tarbus::OpenChannel(carrierInfo->mddHandle, sizeof record, &record, &channels[led]))
    carrierInfo->ShowError(code);
  const bool on = IsDlgButtonChecked(button) == BST_CHECKED;
  SetDlgItemText(button, Caption(on));
  if (WORD code = WriteByte(channels[led], on ? 1 : 0)) carrierInfo->ShowError(code);
}

// The two boards differ only in their template, so both templates must contain the link and the
// power button ids.
CProppageORB243LED::CProppageORB243LED(CCarrierInfo* info) : CProppageTwoLed(IDD_PROPPAGE_ORB243_LED, info) {}
CProppageORB244LED::CProppageORB244LED(CCarrierInfo* info) : CProppageTwoLed(IDD_PROPPAGE_ORB244_LED, info) {}

// ---- ORB-238

BEGIN_MESSAGE_MAP(CProppageORB238LED, CPropertyPage)
ON_CONTROL_RANGE(BN_CLICKED, IDC_CHECK_LED_FIRST, IDC_CHECK_LED_LAST, OnLedClicked)
END_MESSAGE_MAP()

CProppageORB238LED::CProppageORB238LED(CCarrierInfo* info)
    : CPropertyPage(IDD_PROPPAGE_ORB238_LED), carrierInfo(info) {}

CProppageORB238LED::~CProppageORB238LED() { tarbus::CloseChannels(&channel, 1); }

BOOL CProppageORB238LED::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // A click sends the whole array, so each byte needs a defined value. The first click therefore
  // writes 0 for all the other LEDs.
  for (BYTE& state : ledStates) state = 0;  // the LEDs' real states are not read
  BeginWaitCursor();
  if (LoadDriver(carrierInfo)) {
    const Orb238LedRecord record;
    if (WORD code = tarbus::OpenChannel(carrierInfo->mddHandle, sizeof record, &record, &channel))
      carrierInfo->ShowError(code);
  }
  EndWaitCursor();
  return TRUE;
}

// The box that sent the notification is the one clicked, whether or not it took the focus.
void CProppageORB238LED::OnLedClicked(UINT id) {
  // The message map passes only ids from first to last, which bounds the index; ledStates needs a
  // byte for each id in that range. The sixth id gives 5.
  const int led = int(id) - IDC_CHECK_LED_FIRST;
  // On is 2 in this block, not 1 as in the single-byte writes of the other pages.
  ledStates[led] = IsDlgButtonChecked(int(id)) == BST_CHECKED ? 2 : 0;
  // The call takes the length by address, so it is a local set afresh for each click.
  WORD length = sizeof ledStates;
  const WORD code =
      orb_write_channel_block_ ? WORD(orb_write_channel_block_(channel, &length, ledStates)) : kLibraryMissing;
  if (code) carrierInfo->ShowError(code);
}

// ---- Block diagram

CProppageORB238Block::CProppageORB238Block() : CPropertyPage(IDD_PROPPAGE_ORB238_BLOCK) {}

CProppageORB238Block::~CProppageORB238Block() = default;

BOOL CProppageORB238Block::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  if (picture.LoadBitmap(UINT(IDB_ORB238_BLOCK))) {
    if (CWnd* control = GetDlgItem(IDC_BLOCK_PICTURE)) {
      HBITMAP before = HBITMAP(control->SendMessage(STM_SETIMAGE, IMAGE_BITMAP, LPARAM(picture.GetSafeHandle())));
      // The rule of ShowPicture applies: free the control's former bitmap, but never the one that
      // the member owns.
      if (before && before != HBITMAP(picture.GetSafeHandle())) ::DeleteObject(before);
    }
  }
  return TRUE;
}

// ---- ORB-1536

BEGIN_MESSAGE_MAP(CProppageORB1536LED, CPropertyPage)
ON_BN_CLICKED(IDC_BUTTON_LED, OnLedClicked)
END_MESSAGE_MAP()

CProppageORB1536LED::CProppageORB1536LED(CCarrierInfo* info)
    : CPropertyPage(IDD_PROPPAGE_ORB2426_LED), carrierInfo(info) {}

// Uses the ORB-242's template, and with it the same button id, but neither loads the driver nor
// opens a channel; hence there is nothing to close at the end.
BOOL CProppageORB1536LED::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // The board LED is off whenever the page opens.
  if (WORD code = SetBoardLed(carrierInfo->boardNumber, 0)) carrierInfo->ShowError(code);
  return TRUE;
}

void CProppageORB1536LED::OnLedClicked() {
  const bool on = IsDlgButtonChecked(IDC_BUTTON_LED) == BST_CHECKED;
  const WORD code = SetBoardLed(carrierInfo->boardNumber, on ? 1 : 0);
  SetDlgItemText(IDC_BUTTON_LED, Caption(on));
  if (code) carrierInfo->ShowError(code);
}
