// The EEPROM editor.
#include "eeprom_dialog.h"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <vector>

#include "board.h"
#include "krt1_calls.h"
#include "qvx_resource.h"

namespace {

// The list shows the text, while the board calls take the number as the area. They are kept apart
// because list positions do not match: "J-Port A" is at position 4 of its list but is area 32.
struct Area {
  const char* text;
  WORD number;
};
const Area kLabAreas[] = {{"QVX-2", 0}};
const Area kSerialBoardAreas[] = {{"QVX-6", 0},     {"SCC1", 1},      {"SCC2", 2},      {"SCC3", 3},     {"J-Port A", 32},
                                  {"J-Port C", 34}, {"J-Port D", 35}, {"J-Port E", 36}, {"J-Port F", 37}};
const Area kQvx7Areas[] = {{"QVX-8", 0}, {"Module 1", 1}, {"Module 2", 2}};
const Area kQvx8Areas[] = {{"QVX-8", 0},    {"Module 1", 1}, {"Module 2", 2}, {"Module 3", 3},
                           {"Module 4", 4}, {"Module 5", 5}, {"Module 6", 6}, {"Module 7", 7},
                           {"Module 8", 8}, {"Module 9", 9}, {"Module 10", 10}};

std::span<const Area> AreasOf(WORD type) {
  switch (type) {
    case 2: return kLabAreas;
    case 6: return kSerialBoardAreas;
    case 7: return kQvx7Areas;
    // A type with no case of its own, not just type 8, gets this list.
    default: return kQvx8Areas;
  }
}

}  // namespace

BEGIN_MESSAGE_MAP(CEepromDialog, CDialog)
ON_CBN_SELCHANGE(IDC_AREA, OnAreaChosen)
ON_LBN_SELCHANGE(IDC_WORDS, OnWordChosen)
ON_EN_CHANGE(IDC_HEX, OnHexChanged)
ON_EN_CHANGE(IDC_DECIMAL, OnDecimalChanged)
ON_CONTROL_RANGE(BN_CLICKED, IDC_BIT0, IDC_BIT0, OnBitClicked)
ON_CONTROL_RANGE(BN_CLICKED, 1067, 1081, OnBitClicked)
ON_BN_CLICKED(IDC_CHANGE, OnChange)
ON_BN_CLICKED(IDC_SAVE, OnSave)
ON_BN_CLICKED(IDC_LOAD, OnLoad)
ON_BN_CLICKED(IDC_WRITE_LOADED, OnWriteLoaded)
END_MESSAGE_MAP()

void CEepromDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_DECIMAL, decimal_);
  DDV_MinMaxUInt(pDX, decimal_, 0, 65535);
}

BOOL CEepromDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // The control exists only once the base call has built the dialog. Until showing_ is cleared
  // below, change notices from this setup are not taken as edits.
  hex_.SubclassDlgItem(IDC_HEX, this);
  hex_.SetMask("hhhh");
  hex_.SetData("0000");
  changed_ = FALSE;
  GetDlgItem(IDC_WRITE_LOADED)->EnableWindow(FALSE);
  SetWindowText(title_);
  for (const Area& a : AreasOf(CurrentBoard->boardType)) {
    const int at = int(SendDlgItemMessage(IDC_AREA, CB_ADDSTRING, 0, LPARAM(a.text)));
    SendDlgItemMessage(IDC_AREA, CB_SETITEMDATA, WPARAM(at), LPARAM(a.number));
  }
  SendDlgItemMessage(IDC_AREA, CB_SETCURSEL, 0);
  showing_ = false;
  SelectArea();
  GotoDlgCtrl(&hex_);
  return FALSE;
}

// Zero means there are no words to edit: callers then disable the buttons or return without
// touching the board. The area number is checked first because it indexes the board's table.
WORD CEepromDialog::Words() const {
  if (area_ >= CBoard::kEepromAreas) return 0;
  return std::min<WORD>(CurrentBoard->eepromWordsPerArea[area_], CBoard::kEepromAreas);
}

// The value file's section of the area: "[00xx]" with the low byte of its word 0.
CString CEepromDialog::SectionKey() const {
  CString key;
  // Word 0 comes from the copy last read, not from the fields: 1234 hex gives "[0034]".
  key.Format("[%.4hX]", WORD(CurrentBoard->eepromCopy[0] & 0xFF));
  return key;
}

// Spreads value_ to the displays named in the mask. An edit handler leaves out the display the
// user is working in, so its text and caret stay as they are. Setting an edit control's text sends
// EN_CHANGE at once, while showing_ is true, and the handlers drop it; otherwise one display would
// feed the next.
void CEepromDialog::Show(unsigned what) {
  showing_ = true;
  if (what & kDecimal) {
    decimal_ = value_;
    SetDlgItemInt(IDC_DECIMAL, value_, FALSE);
  }
  if (what & kHex) {
    CString hex;
    hex.Format("%.4hX", value_);
    hex_.SetData(hex);
  }
  if (what & kBits)
    for (int bit = 0; bit < 16; ++bit) {
      const bool on = (value_ >> bit) & 1;
      SetDlgItemText(BitButton(bit), on ? "1" : "0");
      CheckDlgButton(BitButton(bit), on ? BST_CHECKED : BST_UNCHECKED);
    }
  showing_ = false;
}

// Appends without clearing, so callers reset the list first. Row i is word i, which lets
// SelectWord use the row as an index into the copy.
void CEepromDialog::FillWords() {
  const WORD n = Words();
  for (WORD i = 0; i < n; ++i) {
    CString line;
    line.Format("%.2d\t%.4hX", int(i), CurrentBoard->eepromCopy[i]);
    SendDlgItemMessage(IDC_WORDS, LB_ADDSTRING, 0, LPARAM(line.GetString()));
  }
}

// Makes the chosen area current. area_ is set before Words() is asked, since the count depends on
// it. Values loaded from a file are dropped, so that they cannot be written into another area.
void CEepromDialog::SelectArea() {
  const int at = int(SendDlgItemMessage(IDC_AREA, CB_GETCURSEL));
  if (at < 0) return;
  area_ = WORD(SendDlgItemMessage(IDC_AREA, CB_GETITEMDATA, WPARAM(at)));
  CWnd* words = GetDlgItem(IDC_WORDS);
  CWnd* loaded = GetDlgItem(IDC_LOADED);
  words->SetRedraw(FALSE);
  loaded->SetRedraw(FALSE);
  words->SendMessage(LB_RESETCONTENT);
  loaded->SendMessage(LB_RESETCONTENT);
  GetDlgItem(IDC_WRITE_LOADED)->EnableWindow(FALSE);
  const bool some = Words() > 0;
  for (int id : {int(IDC_CHANGE), int(IDC_LOAD), int(IDC_SAVE)}) GetDlgItem(id)->EnableWindow(some);
  index_ = 0;
  value_ = 0;
  if (some) {
    CurrentBoard->ReadEepromArea(area_);
    FillWords();
    words->SendMessage(LB_SETCURSEL, 0);
    value_ = CurrentBoard->eepromCopy[0];
  }
  Show(kAll);
  if (some) GotoDlgCtrl(&hex_);
  words->SetRedraw(TRUE);
  loaded->SetRedraw(TRUE);
  Invalidate();
}

// Takes the value anew from the copy, so an edit not yet written is lost. Clamping lets the arrow
// keys step without a check: Up at word 0 asks for -1 and stays at 0.
void CEepromDialog::SelectWord(int index) {
  const int n = int(SendDlgItemMessage(IDC_WORDS, LB_GETCOUNT));
  if (n <= 0) return;
  index_ = std::clamp(index, 0, n - 1);
  SendDlgItemMessage(IDC_WORDS, LB_SETCURSEL, WPARAM(index_));
  value_ = CurrentBoard->eepromCopy[index_];
  Show(kAll);
}

void CEepromDialog::OnWordChosen() {
  const int at = int(SendDlgItemMessage(IDC_WORDS, LB_GETCURSEL));
  if (at < 0) return;
  SelectWord(at);
  GotoDlgCtrl(&hex_);
}

void CEepromDialog::OnHexChanged() {
  if (showing_ || !hex_.m_hWnd) return;
  const CString digits = hex_.GetData();
  char* end = nullptr;
  const auto v = std::strtoul(digits, &end, 16);
  // With no readable digit strtoul leaves end at the start of the text, and the value becomes 0.
  value_ = end != digits.GetString() ? WORD(v) : 0;
  Show(kDecimal | kBits);
}

void CEepromDialog::OnDecimalChanged() {
  if (showing_) return;
  if (!UpdateData(TRUE)) return;
  value_ = WORD(decimal_);
  Show(kHex | kBits);
}

// Whichever bit was clicked, all sixteen are read again: bits 0 and 4 set give 0011 hex, 17. The
// captions are set here because Show is not asked for the bits.
void CEepromDialog::OnBitClicked(UINT) {
  WORD v = 0;
  for (int bit = 0; bit < 16; ++bit) {
    const bool on = IsDlgButtonChecked(BitButton(bit)) == BST_CHECKED;
    SetDlgItemText(BitButton(bit), on ? "1" : "0");
    if (on) v = WORD(v | (1u << bit));
  }
  value_ = v;
  Show(kDecimal | kHex);
}

void CEepromDialog::OnChange() {
  // Enter in the fields changes only what the button would.
  if (!GetDlgItem(IDC_CHANGE)->IsWindowEnabled()) return;
  // A decimal value out of range is shown its message and not written.
  if (!UpdateData(TRUE)) return;
  changed_ = TRUE;
  CurrentBoard->WriteEepromWord(area_, WORD(index_), value_);
  CurrentBoard->ShowBoardErrors();
  // Reading the area back makes the list and the fields show what the read returns rather than
  // what was typed.
  CurrentBoard->ReadEepromArea(area_);
  CWnd* words = GetDlgItem(IDC_WORDS);
  words->SetRedraw(FALSE);
  words->SendMessage(LB_RESETCONTENT);
  FillWords();
  words->SetRedraw(TRUE);
  words->Invalidate();
  SelectWord(index_);
}

void CEepromDialog::OnSave() {
  const WORD n = Words();
  if (n == 0) return;
  // The copy is saved, so an edit not yet written to the board is not in the file. Results other
  // than 2 pass without a message.
  if (krt1::SaveEepromValues(n, CurrentBoard->eepromCopy, SectionKey()) == 2)
    AfxMessageBox(IDS_EEPROM_FILE_ERROR, MB_OK | MB_ICONEXCLAMATION);
}

void CEepromDialog::OnLoad() {
  // Disabled first and enabled only on result 0, so a failed load leaves nothing to write.
  GetDlgItem(IDC_WRITE_LOADED)->EnableWindow(FALSE);
  SendDlgItemMessage(IDC_LOADED, LB_RESETCONTENT);
  const WORD n = Words();
  if (n == 0) return;
  std::vector<WORD> loaded(n);
  switch (krt1::LoadEepromValues(n, loaded.data(), SectionKey())) {
    case 0:
      for (WORD i = 0; i < n; ++i) {
        CString line;
        line.Format("%hu\t%.4hX", i, loaded[i]);
        const int at = int(SendDlgItemMessage(IDC_LOADED, LB_ADDSTRING, 0, LPARAM(line.GetString())));
        SendDlgItemMessage(IDC_LOADED, LB_SETITEMDATA, WPARAM(at), LPARAM(loaded[i]));
      }
      GetDlgItem(IDC_WRITE_LOADED)->EnableWindow(TRUE);
      break;
    case 2:
      AfxMessageBox(IDS_EEPROM_FILE_ERROR, MB_OK | MB_ICONEXCLAMATION);
      break;
    case 3:
    case 4:
      AfxMessageBox(IDS_EEPROM_WRONG_FILE, MB_OK | MB_ICONEXCLAMATION);
      break;
    default:
      break;
  }
}

void CEepromDialog::OnWriteLoaded() {
  const WORD n = Words();
  if (n == 0 || SendDlgItemMessage(IDC_LOADED, LB_GETCOUNT) != LRESULT(n)) return;
  for (WORD i = 0; i < n; ++i) {
    const WORD v = WORD(SendDlgItemMessage(IDC_LOADED, LB_GETITEMDATA, i));
    CurrentBoard->WriteEepromWord(area_, i, v);
    CurrentBoard->ShowBoardErrors();
  }
  // This has to follow the loop: it empties the loaded list that the loop reads from.
  SelectArea();
  changed_ = TRUE;
  GetDlgItem(IDC_WRITE_LOADED)->EnableWindow(FALSE);
}

// Keys are taken before the dialog manager, for which Enter in a field would press the default
// Exit button. Enter and the arrows act only in the hex and decimal fields; Page Up and Page Down
// step the area from any control of the dialog.
BOOL CEepromDialog::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && m_hWnd) {
    const bool inField = msg->hwnd == ::GetDlgItem(m_hWnd, IDC_HEX) || msg->hwnd == ::GetDlgItem(m_hWnd, IDC_DECIMAL);
    switch (msg->wParam) {
      case VK_RETURN:
        if (!inField) break;
        OnChange();
        return TRUE;
      case VK_UP:
      case VK_DOWN:
        if (!inField) break;
        SelectWord(index_ + (msg->wParam == VK_UP ? -1 : 1));
        return TRUE;
      case VK_NEXT:
      case VK_PRIOR:
        StepArea(msg->wParam == VK_NEXT ? 1 : -1);
        return TRUE;
      default:
        break;
    }
  }
  return CDialog::PreTranslateMessage(msg);
}

void CEepromDialog::StepArea(int delta) {
  const int count = int(SendDlgItemMessage(IDC_AREA, CB_GETCOUNT));
  const int at = int(SendDlgItemMessage(IDC_AREA, CB_GETCURSEL));
  const int next = std::clamp(at + delta, 0, std::max(count - 1, 0));
  if (count == 0 || next == at) return;
  SendDlgItemMessage(IDC_AREA, CB_SETCURSEL, WPARAM(next));
  // CB_SETCURSEL sends no CBN_SELCHANGE, so the change of area is carried out here.
  SelectArea();
}
