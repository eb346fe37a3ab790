/*
 * Runs the modal sheets that configure a board or a module, the prompt for INS-file settings, and
 * a modeless window that reads and writes one open channel. The two configuration pages keep only
 * an id and fetch the record through Record() whenever they need it. A newly chosen type goes into
 * the record at once and is taken back by OnCancel; the other fields are stored by OnOK, which
 * also marks the record as configured. The read/write window asks the driver for the channel's
 * data kind and block length when it opens, and these later choose the library call. Each access
 * selects the channel's board, restores the earlier one, and only then checks for a pending board
 * error.
 */
#include "chm_dialogs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "chm_channel.h"
#include "chm_insfile.h"
#include "qvxw32.h"
#include "tokenize_line.h"

namespace {

// Card numbers run from 0 to 15.
constexpr int kCardNumbers = 16;
constexpr char kErrorCaption[] = "CHM - Error Handler";

void ConfigurationError() { AfxMessageBox("Configuration Error", MB_ICONSTOP); }

// A registry entry's text in a type list: its name and its variant's letter.
CString EntryText(const CHM_MODULE_TYPE& entry) {
  CString text = entry.name;
  // Variant 0 gets no letter, 1 gets "a", 2 gets "b" ('a' + 2 - 1).
  if (entry.variant > 0) text += static_cast<char>('a' + entry.variant - 1);
  return text;
}

// Whether a board or module carries channels, directly or (a board) on its modules.
BOOL HasChannels(const CChmModel& model, DWORD id) {
  for (INT_PTR i = 0; i < model.m_channels.GetSize(); ++i) {
    const CHM_CHANNEL_INFO& c = model.m_channels.ElementAt(i);
    // The first test finds channels directly on the board or module, the second those that reach
    // the board through one of its modules.
    if (c.parentId == id || model.GetChannelBoardIdOf(c) == id) return TRUE;
  }
  return FALSE;
}

// Goes back to the board selected before an access (nothing was selected: nothing to go
// back to).
class SelectedBoard {
 public:
  // The old selection must be read before the new one is made. Users of this class put it in an
  // inner block, so the earlier board is back before ChmErrorHandler can show a box.
  explicit SelectedBoard(DWORD card) : previous_(qv8_get_selected_card()) {
    qv8_select_card(static_cast<WORD>(card));
  }
  ~SelectedBoard() {
    if (previous_ != 0xFFFF) qv8_select_card(previous_);
  }
  // A copy would restore the selection a second time, at a moment nobody expects.
  SelectedBoard(const SelectedBoard&) = delete;
  SelectedBoard& operator=(const SelectedBoard&) = delete;

 private:
  WORD previous_;
};

// Parsing stops at the first character that is not a hex digit, and empty text gives 0. Only the
// low 16 bits are kept: "12345" becomes 0x2345.
WORD Hex16(const CString& text) { return static_cast<WORD>(std::strtoul(text, nullptr, 16)); }

}  // namespace

// ---------------------------------------------------------------- INS-file settings

BEGIN_MESSAGE_MAP(CInsFileDialog, CDialog)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CInsFileDialog::CInsFileDialog(const CString& configName, CWnd* parent)
    : CDialog(IDD, parent), m_task(12), m_fileName(ChmDefaultInsName(configName)) {}

void CInsFileDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_INS_TASK, m_task);
  // Has to follow the transfer of m_task directly, since a failed check puts the focus back on the
  // control transferred last. A task outside 1 to 65535 keeps the dialog open.
  DDV_MinMaxUInt(pDX, m_task, 1, 65535);
  DDX_Text(pDX, IDC_INS_NAME, m_fileName);
}

void CInsFileDialog::OnHelp() { ChmShowHelp("insfiledlg.htm"); }

// ---------------------------------------------------------------- board page

BEGIN_MESSAGE_MAP(CPageConfigBoard, CPropertyPage)
ON_CBN_SELCHANGE(IDC_CFG_TYPE, OnTypeChanged)
ON_CBN_SELCHANGE(IDC_CFG_NUMBER, OnNumberChanged)
END_MESSAGE_MAP()

CPageConfigBoard::CPageConfigBoard(CChmModel& model) : CPropertyPage(IDD), m_model(model) {}

// Looks the board up anew on each call and returns null once it is gone. The pointer leads into
// the model's array, so use it within the calling method and do not store it.
CHM_BOARD_INFO* CPageConfigBoard::Record() {
  m_boardIndex = m_model.FindBoard(m_boardId);
  return m_boardIndex < 0 ? nullptr : &m_model.m_boards.ElementAt(m_boardIndex);
}

BOOL CPageConfigBoard::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  m_types.Attach(::GetDlgItem(m_hWnd, IDC_CFG_TYPE));
  m_numbers.Attach(::GetDlgItem(m_hWnd, IDC_CFG_NUMBER));
  CHM_BOARD_INFO* board = Record();
  if (!board) return TRUE;
  // Kept for OnCancel, because StoreChosenType writes into the record before OK is pressed.
  m_openedType = board->type;
  m_openedVersion = board->version;
  SetDlgItemText(IDC_CFG_NAME, board->name);
  SetDlgItemText(IDC_CFG_DESCRIPTION, board->description);

  // The numbers no other board has.
  for (int n = 0; n < kCardNumbers; ++n) {
    // The board's own entry is skipped in this search, so its present number stays on offer.
    BOOL taken = FALSE;
    for (INT_PTR i = 0; i < m_model.m_boards.GetSize(); ++i)
      if (i != m_boardIndex && m_model.m_boards.ElementAt(i).number == static_cast<DWORD>(n)) taken = TRUE;
    if (taken) continue;
    CString text;
    text.Format("%li", static_cast<LONG>(n));
    const int at = m_numbers.AddString(text);
    // The number is kept as item data because positions differ from numbers as soon as one is
    // taken: with 0 and 1 in use, the first entry stands for 2.
    m_numbers.SetItemData(at, static_cast<DWORD_PTR>(n));
  }
  // Falls back to the first free number; the loop below replaces it with the board's own if that
  // is listed. With no number left nothing is selected, and OnKillActive refuses to go on.
  m_numbers.SetCurSel(m_numbers.GetCount() > 0 ? 0 : -1);
  for (int i = 0; i < m_numbers.GetCount(); ++i)
    if (m_numbers.GetItemData(i) == board->number) m_numbers.SetCurSel(i);

  // A configured board keeps its type, and so does one with channels: their parameter
  // sets were built for it.
  if (board->status != CHM_STATUS_NEW || HasChannels(m_model, board->id)) {
    const int at = m_types.AddString(CChmModel::GetTypeName(board->type));
    m_types.SetItemData(at, board->type);
    // m_variants runs parallel to the entries of the type list, so that list must keep the order
    // in which entries are added.
    m_variants.push_back(static_cast<int>(board->version));
    m_types.SetCurSel(at);
    // The disabled state is also what tells StoreChosenType to leave the record alone.
    m_types.EnableWindow(FALSE);
  } else {
    // An entry matching both type and version wins, then the first entry of the same type, then
    // the first of the list. A board of type 6 and version 2 takes the type 6 entry with variant
    // 2, or the first type 6 entry if there is none.
    int selected = -1, sameType = -1;
    for (INT_PTR i = 0; i < m_model.m_moduleTypes.GetSize(); ++i) {
      const CHM_MODULE_TYPE& entry = m_model.m_moduleTypes.ElementAt(i);
      // Kind 1 entries are boards; the module page takes kind 2.
      if (entry.kind != 1) continue;
      const int at = m_types.AddString(EntryText(entry));
      m_types.SetItemData(at, entry.typeId);
      m_variants.push_back(entry.variant);
      if (entry.typeId == board->type) {
        if (sameType < 0) sameType = at;
        if (selected < 0 && static_cast<DWORD>(entry.variant) == board->version) selected = at;
      }
    }
    if (selected < 0) selected = sameType;
    m_types.SetCurSel(selected >= 0 ? selected : (m_types.GetCount() > 0 ? 0 : -1));
  }
  // Replaces the stored name shown above with one made from the current choices.
  ComposeName();
  return TRUE;
}

void CPageConfigBoard::ComposeName() {
  const int type = m_types.GetCurSel();
  const int number = m_numbers.GetCurSel();
  CString name = type >= 0 ? CChmModel::GetTypeName(static_cast<DWORD>(m_types.GetItemData(type))) : "";
  CString suffix;
  // Without a chosen number the name shows 0, but OnKillActive keeps such a name from being
  // stored.
  suffix.Format(" - [No. %lu]", number >= 0 ? static_cast<DWORD>(m_numbers.GetItemData(number)) : 0u);
  SetDlgItemText(IDC_CFG_NAME, name + suffix);
}

void CPageConfigBoard::StoreChosenType() {
  CHM_BOARD_INFO* board = Record();
  const int type = m_types.GetCurSel();
  if (!board || type < 0 || !m_types.IsWindowEnabled()) return;
  board->type = static_cast<DWORD>(m_types.GetItemData(type));
  // The entry's variant becomes the board's version, the value OnInitDialog compares when it picks
  // the entry again.
  board->version = static_cast<DWORD>(m_variants[static_cast<size_t>(type)]);
}

void CPageConfigBoard::OnTypeChanged() {
  StoreChosenType();
  ComposeName();
}

// Only the displayed name follows the number; the record gets the number in OnOK.
void CPageConfigBoard::OnNumberChanged() { ComposeName(); }

// Nothing is stored without a type or a card number.
BOOL CPageConfigBoard::OnKillActive() {
  if (m_types.GetCurSel() < 0 || m_numbers.GetCurSel() < 0) {
    ConfigurationError();
    return FALSE;
  }
  return CPropertyPage::OnKillActive();
}

void CPageConfigBoard::OnOK() {
  CHM_BOARD_INFO* board = Record();
  if (!board) return;
  CString name, description;
  GetDlgItemText(IDC_CFG_NAME, name);
  GetDlgItemText(IDC_CFG_DESCRIPTION, description);
  ChmCopyText(board->name, name);
  // Reads the selection without a check: the sheet calls OnKillActive before OnOK, and that lets
  // nothing through without a type and a number.
  board->number = static_cast<DWORD>(m_numbers.GetItemData(m_numbers.GetCurSel()));
  StoreChosenType();
  ChmCopyText(board->description, description);
  // From now on the type is fixed: the next time the page opens, its type list is disabled.
  board->status = CHM_STATUS_CONFIGURED;
}

// Type and version are the only fields written before OK, so restoring these two undoes
// everything.
void CPageConfigBoard::OnCancel() {
  if (CHM_BOARD_INFO* board = Record()) {
    board->type = m_openedType;
    board->version = m_openedVersion;
  }
}

// ---------------------------------------------------------------- module page

BEGIN_MESSAGE_MAP(CPageConfigModule, CPropertyPage)
ON_CBN_SELCHANGE(IDC_CFG_TYPE, OnTypeChanged)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CPageConfigModule::CPageConfigModule(CChmModel& model) : CPropertyPage(IDD), m_model(model) {}

CHM_MODULE_INFO* CPageConfigModule::Record() {
  m_moduleIndex = m_model.FindModule(m_moduleId);
  return m_moduleIndex < 0 ? nullptr : &m_model.m_modules.ElementAt(m_moduleIndex);
}

BOOL CPageConfigModule::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  m_types.Attach(::GetDlgItem(m_hWnd, IDC_CFG_TYPE));
  CHM_MODULE_INFO* module = Record();
  if (!module) return TRUE;
  m_openedType = module->type;
  SetDlgItemText(IDC_CFG_NAME, module->name);
  SetDlgItemText(IDC_CFG_DESCRIPTION, module->description);
  // The type may change only while the module is new and carries no channels. StoreChosenType
  // tests this flag, so a fixed type is never rewritten there.
  m_typeFree = module->status == CHM_STATUS_NEW && !HasChannels(m_model, module->id);
  if (!m_typeFree) {
    const int at = m_types.AddString(CChmModel::GetTypeName(module->type));
    m_types.SetItemData(at, module->type);
    m_types.SetCurSel(at);
    m_types.EnableWindow(FALSE);
    return TRUE;
  }
  const int b = m_model.FindBoard(module->boardId);
  // With the carrier board gone this is 0, and only entries with carrier type 0 can match.
  const DWORD carrier = b < 0 ? 0 : m_model.m_boards.ElementAt(b).type;
  int selected = -1;
  for (INT_PTR i = 0; i < m_model.m_moduleTypes.GetSize(); ++i) {
    const CHM_MODULE_TYPE& entry = m_model.m_moduleTypes.ElementAt(i);
    if (entry.kind != 2 || entry.carrierType != carrier) continue;
    // A fixed slot of -1 fits anywhere. Otherwise the slot must equal the module's number: an
    // entry fixed to slot 1 is not offered for module 0.
    if (entry.fixedSlot != -1 && static_cast<DWORD>(entry.fixedSlot) != module->number) continue;
    const int at = m_types.AddString(EntryText(entry));
    m_types.SetItemData(at, entry.typeId);
    if (selected < 0 && entry.typeId == module->type) selected = at;
  }
  m_types.SetCurSel(selected >= 0 ? selected : (m_types.GetCount() > 0 ? 0 : -1));
  // The selection may have fallen back to the first entry, so it is stored at once to make record,
  // name and list agree. OnCancel still brings the opened type back.
  StoreChosenType();
  return TRUE;
}

void CPageConfigModule::StoreChosenType() {
  CHM_MODULE_INFO* module = Record();
  const int type = m_types.GetCurSel();
  if (!module || !m_typeFree || type < 0) return;
  module->type = static_cast<DWORD>(m_types.GetItemData(type));
  CString name;
  // Changes only the text in the dialog; the record's name is taken from there in OnOK.
  name.Format("%s - [No. %lu]", CChmModel::GetTypeName(module->type), module->number);
  SetDlgItemText(IDC_CFG_NAME, name);
}

void CPageConfigModule::OnTypeChanged() { StoreChosenType(); }

void CPageConfigModule::OnHelp() { ChmShowHelp("moduleseldlg.htm"); }

BOOL CPageConfigModule::OnKillActive() {
  if (m_types.GetCurSel() < 0) {
    ConfigurationError();
    return FALSE;
  }
  return CPropertyPage::OnKillActive();
}

void CPageConfigModule::OnOK() {
  CHM_MODULE_INFO* module = Record();
  if (!module) return;
  CString name, description;
  GetDlgItemText(IDC_CFG_NAME, name);
  GetDlgItemText(IDC_CFG_DESCRIPTION, description);
  ChmCopyText(module->name, name);
  // Relies on OnKillActive having refused an empty selection.
  module->type = static_cast<DWORD>(m_types.GetItemData(m_types.GetCurSel()));
  ChmCopyText(module->description, description);
  module->status = CHM_STATUS_CONFIGURED;
}

void CPageConfigModule::OnCancel() {
  if (CHM_MODULE_INFO* module = Record()) module->type = m_openedType;
}

// ---------------------------------------------------------------- the sheet

CSheetConfig::CSheetConfig(CChmModel& model, int kind, DWORD id)
    : CPropertySheet(kind == 1 ? "Quorva Board Configuration" : "Quorva Module Configuration"),
      m_pageBoard(model),
      m_pageModule(model) {
  // Without an Apply button the sheet ends through OK or Cancel, the two ways out the pages
  // handle.
  m_psh.dwFlags |= PSH_NOAPPLYNOW;
  if (kind == 1) {
    // The id must be set before the page's window is made, because OnInitDialog already looks the
    // record up by it.
    m_pageBoard.m_boardId = id;
    AddPage(&m_pageBoard);
  } else {
    m_pageModule.m_moduleId = id;
    AddPage(&m_pageModule);
  }
}

// Turns a card number into a board id and runs the sheet: 0 after OK, 1 after Cancel or when no
// usable board has the number. The first match counts, and an id of 0xFFFFFFFF is treated as no
// board.
int ChmConfigBoard(CChmModel& model, int card) {
  int found = -1;
  for (INT_PTR i = 0; i < model.m_boards.GetSize() && found < 0; ++i)
    if (model.m_boards.ElementAt(i).number == static_cast<DWORD>(card)) found = static_cast<int>(i);
  if (found < 0 || model.m_boards.ElementAt(found).id == 0xFFFFFFFF) {
    ConfigurationError();
    return 1;
  }
  CSheetConfig sheet(model, 1, model.m_boards.ElementAt(found).id);
  return sheet.DoModal() == IDOK ? 0 : 1;
}

int ChmConfigModule(CChmModel& model, int card, int slot) {
  int found = -1;
  for (INT_PTR i = 0; i < model.m_modules.GetSize() && found < 0; ++i) {
    const CHM_MODULE_INFO& m = model.m_modules.ElementAt(i);
    // Slot numbers repeat from board to board, so a module matches only if its carrier also has
    // the wanted card number.
    if (m.number != static_cast<DWORD>(slot)) continue;
    const int b = model.FindBoard(m.boardId);
    if (b >= 0 && model.m_boards.ElementAt(b).number == static_cast<DWORD>(card)) found = static_cast<int>(i);
  }
  if (found < 0 || model.m_modules.ElementAt(found).id == 0xFFFFFFFF) {
    ConfigurationError();
    return 1;
  }
  CSheetConfig sheet(model, 2, model.m_modules.ElementAt(found).id);
  return sheet.DoModal() == IDOK ? 0 : 1;
}

// ---------------------------------------------------------------- read/write dialog

BEGIN_MESSAGE_MAP(CReadWriteDialog, CDialog)
ON_BN_CLICKED(IDC_RW_WRITE, OnWrite)
ON_BN_CLICKED(IDC_RW_READ, OnRead)
END_MESSAGE_MAP()

CReadWriteDialog::CReadWriteDialog(CChmModel& model, DWORD channelId)
    : CDialog(), m_channelId(channelId), m_model(model) {
  // OnInitDialog runs inside this call, so the channel id and the model have to be set before it,
  // as the initializer list does.
  Create(IDD, nullptr);
  // Not owned by the window that was active either: it outlives the window it was opened
  // from.
  if (m_hWnd) ::SetWindowLongPtrA(m_hWnd, GWLP_HWNDPARENT, 0);
}

// The block calls take their length as a WORD. Limiting it keeps the later casts exact: 70000
// becomes 65535, where a bare cast would leave 4464.
DWORD ChmBlockLength(DWORD reported) { return std::min<DWORD>(reported, 0xFFFF); }

BOOL CReadWriteDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  m_writeEdit.SubclassDlgItem(IDC_RW_WRITE_DATA, this);
  m_readEdit.SubclassDlgItem(IDC_RW_READ_DATA, this);
  m_channelIndex = m_model.FindChannel(m_channelId);
  if (m_channelIndex < 0) return TRUE;
  const CHM_CHANNEL_INFO& channel = m_model.m_channels.ElementAt(m_channelIndex);
  const int b = m_model.FindBoard(m_model.GetChannelBoardIdOf(channel));
  if (b < 0) {
    ConfigurationError();
    PostMessage(WM_CLOSE);  // ends once the window is made
    return FALSE;
  }
  m_card = m_model.m_boards.ElementAt(b).number;
  DWORD access = 0;
  {
    // Covers just the three queries; the earlier board is selected again at the closing brace.
    SelectedBoard selected(m_card);
    m_dataKind = mdd8_get_channel_info(channel.handle, MDD_INFO_KIND);
    m_blockLength = ChmBlockLength(mdd8_get_channel_info(channel.handle, 69));
    access = mdd8_get_channel_info(channel.handle, MDD_INFO_ACCESS);
  }
  SetWindowText(CString("Channel Read Write [") + channel.name + "]");
  // Bit 0 of the access value allows reading and bit 1 writing, so 3 enables both buttons.
  GetDlgItem(IDC_RW_READ)->EnableWindow((access & 1) != 0);
  GetDlgItem(IDC_RW_WRITE)->EnableWindow((access & 2) != 0);
  // Two mask characters stand for each byte, so a block of 3 bytes gets "hh hh hh".
  CString mask;
  switch (m_dataKind) {
    case MDD_KIND_BYTE: mask = "hh"; break;
    case MDD_KIND_WORD: case MDD_KIND_SHORT: mask = "hhhh"; break;
    case MDD_KIND_DWORD: mask = "hhhhhhhh"; break;
    case MDD_KIND_BLOCK:
      for (DWORD i = 0; i < m_blockLength; ++i) mask += i == 0 ? "hh" : " hh";
      break;
    default: break;  // a trigger or an unknown kind: no mask
  }
  m_writeEdit.SetMask(mask, '0');
  m_readEdit.SetMask(mask, '0');
  ShowWindow(SW_SHOW);
  // Catches an error left by the queries above. The close is posted rather than done here because
  // Create is still running.
  if (ChmErrorHandler(m_model, 0, kErrorCaption) != 0) PostMessage(WM_CLOSE);
  return TRUE;
}

// When this returns TRUE, DestroyWindow has already led to PostNcDestroy and the object is
// deleted. Callers therefore make it their last step and touch no member afterwards.
BOOL CReadWriteDialog::EndOnBoardError() {
  if (ChmErrorHandler(m_model, 0, kErrorCaption) == 0) return FALSE;
  DestroyWindow();
  return TRUE;
}

// Looks the channel up again, since it can be closed or deleted while this modeless window stays
// up. On null the window and this object are already gone, so the caller must return at once.
CHM_CHANNEL_INFO* CReadWriteDialog::OpenChannel() {
  m_channelIndex = m_model.FindChannel(m_channelId);
  LPCSTR problem = nullptr;
  if (m_channelIndex < 0) problem = "Channel not defined";
  else if (m_model.m_channels.ElementAt(m_channelIndex).status != CHM_STATUS_OPEN) problem = "Channel not opened";
  if (!problem) return &m_model.m_channels.ElementAt(m_channelIndex);
  AfxMessageBox(problem, MB_ICONSTOP);
  DestroyWindow();
  return nullptr;
}

void CReadWriteDialog::OnWrite() {
  CHM_CHANNEL_INFO* channel = OpenChannel();
  if (!channel) return;
  const DWORD handle = channel->handle;  // the channel's handle as it stands now
  CString text;
  m_writeEdit.GetWindowText(text);
  {
    SelectedBoard selected(m_card);
    switch (m_dataKind) {
      case MDD_KIND_TRIGGER: mdd8_trigger_channel(handle); break;
      case MDD_KIND_BYTE: mdd8_write_channel_byte(handle, static_cast<BYTE>(Hex16(text))); break;
      case MDD_KIND_WORD: mdd8_write_channel_word(handle, Hex16(text)); break;
      case MDD_KIND_SHORT: mdd8_write_channel_short(handle, static_cast<SHORT>(Hex16(text))); break;
      case MDD_KIND_DWORD:
        // Parsed directly, because Hex16 would drop the upper 16 bits.
        mdd8_write_channel_dword(handle, static_cast<DWORD>(std::strtoul(text, nullptr, 16)));
        break;
      case MDD_KIND_BLOCK: {
        // Pieces missing from the text are written as 0.
        std::vector<BYTE> bytes(m_blockLength, 0);
        CStringArray pieces;
        // With a block length of 4, the text "01 ff" is written as 01 ff 00 00; pieces beyond the
        // block length are ignored.
        TokenizeLine(text, " ", &pieces);
        for (INT_PTR i = 0; i < pieces.GetSize() && i < static_cast<INT_PTR>(bytes.size()); ++i)
          bytes[static_cast<size_t>(i)] = static_cast<BYTE>(Hex16(pieces[i]));
        mdd8_write_channel_block(handle, static_cast<WORD>(bytes.size()), bytes.data());
        break;
      }
      default: break;
    }
  }
  EndOnBoardError();
}

void CReadWriteDialog::OnRead() {
  CHM_CHANNEL_INFO* channel = OpenChannel();
  if (!channel) return;
  const DWORD handle = channel->handle;
  CString text;
  BOOL shown = TRUE;
  {
    SelectedBoard selected(m_card);
    switch (m_dataKind) {
      case MDD_KIND_TRIGGER: break;  // nothing to read: the edit is cleared
      // The precision pads with zeros, so 0x0a appears as "0a" and fills both mask places.
      case MDD_KIND_BYTE: text.Format("%.2hx", static_cast<WORD>(mdd8_read_channel_byte(handle))); break;
      case MDD_KIND_WORD: text.Format("%.4hx", mdd8_read_channel_word(handle)); break;
      // Shown as its bit pattern: -1 reads "ffff".
      case MDD_KIND_SHORT: text.Format("%.4hx", static_cast<WORD>(mdd8_read_channel_short(handle))); break;
      case MDD_KIND_DWORD: text.Format("%.8lx", mdd8_read_channel_dword(handle)); break;
      case MDD_KIND_BLOCK: {
        std::vector<BYTE> bytes(m_blockLength, 0);
        const WORD count = mdd8_read_channel_block(handle, static_cast<WORD>(bytes.size()), bytes.data());
        CString one;
        // The count comes from the driver, so the buffer's size limits the loop as well.
        for (WORD i = 0; i < count && i < bytes.size(); ++i) {
          one.Format("%.2hx", static_cast<WORD>(bytes[i]));
          // Bytes are joined without blanks: 01 and ff give "01ff".
          text += one;
        }
        break;
      }
      // A kind not listed above reads nothing and leaves the edit's present content in place.
      default: shown = FALSE; break;
    }
  }
  if (shown) m_readEdit.SetData(text);
  EndOnBoardError();
}

// The base class would call EndDialog, which suits only modal dialogs; a modeless one has to be
// destroyed.
void CReadWriteDialog::OnCancel() { DestroyWindow(); }

// This is the last call the window makes, so the object frees itself here. It must therefore be
// created with new and not deleted by its creator.
void CReadWriteDialog::PostNcDestroy() { delete this; }
