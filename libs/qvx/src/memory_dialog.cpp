// The board memory window.
#include "memory_dialog.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "board_edit_dialogs.h"
#include "board_procs.h"
#include "ins_interpreter.h"
#include "krt1_calls.h"

using namespace board_procs;

// Shows 160 bytes of board memory at a time and lets the user scroll, jump, overwrite a line or
// dump a range to a text file. The current board object holds the shared state: ramAddress is the
// first address shown and ramBuffer the bytes behind the lines. Scrolling, paging and jumping
// compute a limited address and pass it to MoveTo, which stores it and calls Refresh to read the
// board and rebuild the list. The physical and segment:offset fields convert into each other and
// do not touch the board.
ModelessItem CMemoryDialog::item;

using namespace memory_view;

namespace {
// Twenty lines of 8 bytes. The list box holds 22 entries, because an empty line stands before and
// after them.
constexpr int kViewLines = 20;
constexpr uint64_t kDumpPiece = 0x10000;  // bytes read and written per step of a dump
}  // namespace

BEGIN_MESSAGE_MAP(CMemoryDialog, CItemDialog)
ON_BN_CLICKED(IDC_UPDATE, OnUpdate)
ON_WM_VSCROLL()
ON_LBN_SELCHANGE(IDC_VIEW, OnViewSelChange)
ON_LBN_DBLCLK(IDC_VIEW, OnViewDblClk)
ON_EN_CHANGE(IDC_PHYSICAL, OnPhysicalChange)
ON_EN_CHANGE(IDC_SEGMENT, OnSegmentChange)
ON_EN_CHANGE(IDC_OFFSET, OnSegmentChange)
ON_BN_CLICKED(IDC_GOTO, OnGoto)
ON_BN_CLICKED(IDC_SAVE, OnSave)
END_MESSAGE_MAP()

// ---- window ------------------------------------------------------------------------------

void CMemoryDialog::DoDataExchange(CDataExchange* pDX) {
  // These calls tie view_ and scroll_ to their controls; until they have run, neither member may
  // be used.
  CItemDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_VIEW, view_);
  DDX_Control(pDX, IDC_SCROLL, scroll_);
}

BOOL CMemoryDialog::OnInitDialog() {
  // Must come first: the base class runs DoDataExchange, which attaches the two controls used
  // below.
  CItemDialog::OnInitDialog();
  static int stops[] = {80, 100, 120, 140, 160, 180, 200, 220, 260};
  auto* view = &view_;
  view->SetTabStops(int(std::size(stops)), stops);
  // The size is in tenths of a point, so 100 is 10 points. The list box only refers to the font,
  // so font_ has to outlive its use there.
  font_.CreatePointFont(100, "Courier");
  view->SetFont(&font_);
  auto* bar = &scroll_;
  bar->SetScrollRange(0, kScrollRange);
  bar->SetScrollPos(0);
  CurrentBoard->MemorySizes();
  CurrentBoard->ShowBoardErrors();
  CurrentBoard->ramAddress = CurrentBoard->lowestAddress;
  GetDlgItem(IDC_SAVE)->ShowWindow(SW_SHOW);
  Refresh();
  return TRUE;
}

void CMemoryDialog::Refresh() {
  CBoard& b = *CurrentBoard;
  b.MemorySizes();
  CString text;
  // Sizes are cut down to whole units: 1536 shows as 1 KB, 0x80000 as 512 KB and 0x100000 as 1 MB.
  if (b.memorySize < 1024)
    text.Format("%lu B", b.memorySize);
  else if (b.memorySize <= 0xFFFFF)
    text.Format("%lu KB", b.memorySize >> 10);
  else
    text.Format("%lu MB", b.memorySize >> 20);
  SetDlgItemText(IDC_SIZE, text);
  // freeEnd is the last free address itself, hence the 1: 1000 to 1FFF hex are 4096 bytes.
  text.Format("%lu Bytes", DWORD(b.freeEnd - b.freeStart + 1));
  SetDlgItemText(IDC_FREE, text);
  text.Format("%lX hex - %lX hex", b.freeStart, b.freeEnd);
  SetDlgItemText(IDC_FREE_RANGE, text);

  auto* view = &view_;
  view->ResetContent();
  b.ReadRamNext();
  if (b.ShowBoardErrors() == 1) {
    // Closing is posted, not done here, because it destroys the window and deletes this object
    // while the calling handlers, or OnInitDialog during creation, still have work to do with it.
    PostMessage(WM_CLOSE);
    return;
  }
  // This empty line and the one at the end are not padding: selecting them scrolls the view by one
  // line, see OnViewSelChange.
  view->AddString("");
  for (int k = 0; k < kViewLines; ++k) {
    CString line, part;
    // With ramAddress 1000 hex, line k = 2 starts with "00001010:" and shows ramBuffer[16] to
    // [23].
    line.Format("%.8lX:\t", DWORD(b.ramAddress + 8 * k));
    CString chars;
    for (int i = 0; i < 8; ++i) {
      const BYTE c = b.ramBuffer[8 * k + i];
      part.Format("%.2X\t", unsigned(c));
      line += part;
      // Bytes outside 0x20 to 0x7D are shown as 0xB7. Above all a zero byte must not get into the
      // text, as it would end the list box string early.
      chars += char(c >= 0x20 && c <= 0x7D ? c : 0xB7);
    }
    view->AddString(line + chars);
  }
  view->AddString("");
}

// The address is not checked here; callers limit it first with Up, Down, Thumb or Clamp.
// keepScroll is for the thumb, whose position the user has just set and which a recalculation
// could shift.
void CMemoryDialog::MoveTo(DWORD address, bool keepScroll) {
  CBoard& b = *CurrentBoard;
  b.ramAddress = address;
  Refresh();
  if (!keepScroll && m_hWnd)
    scroll_.SetScrollPos(ScrollPosition(address, b.lowestAddress, b.highestAddress));
}

void CMemoryDialog::OnUpdate() { Refresh(); }

void CMemoryDialog::OnVScroll(UINT code, UINT position, CScrollBar* bar) {
  // Scroll messages without a control, or from another one, are ignored.
  if (!bar || bar->GetDlgCtrlID() != IDC_SCROLL) return;
  const CBoard& b = *CurrentBoard;
  const DWORD view = b.ramAddress, start = b.lowestAddress, end = b.highestAddress;
  switch (code) {
    case SB_LINEUP: MoveTo(Up(view, 8, start)); break;
    case SB_LINEDOWN: MoveTo(Down(view, 8, start, end)); break;
    case SB_PAGEUP: MoveTo(Up(view, kViewBytes, start)); break;
    case SB_PAGEDOWN: MoveTo(Down(view, kViewBytes, start, end)); break;
    // Only the release of the thumb is handled. Tracking messages fall to default, so dragging
    // does not read the board at every step.
    case SB_THUMBPOSITION:
      bar->SetScrollPos(int(position));
      MoveTo(Thumb(int(position), start, end), true);
      break;
    default: break;
  }
}

void CMemoryDialog::OnViewSelChange() {
  auto* view = &view_;
  const CBoard& b = *CurrentBoard;
  const int line = view->GetCurSel();
  if (line == 0) {
    MoveTo(Up(b.ramAddress, 8, b.lowestAddress));
    if (m_hWnd) view->SetCurSel(1);
  } else if (line == kViewLines + 1) {
    MoveTo(Down(b.ramAddress, 8, b.lowestAddress, b.highestAddress));
    if (m_hWnd) view->SetCurSel(kViewLines);
  }
}

BOOL CMemoryDialog::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && m_hWnd) {
    const CBoard& b = *CurrentBoard;
    // The list box has just its 22 lines to page through, so these keys are taken from it and move
    // through board memory instead.
    if (msg->hwnd == ::GetDlgItem(m_hWnd, IDC_VIEW) && (msg->wParam == VK_PRIOR || msg->wParam == VK_NEXT)) {
      MoveTo(msg->wParam == VK_PRIOR ? Up(b.ramAddress, kViewBytes, b.lowestAddress)
                                     : Down(b.ramAddress, kViewBytes, b.lowestAddress, b.highestAddress));
      return TRUE;
    }
    // Return in the address field means Goto here; left to the base class, it would act as a
    // dialog key.
    if (msg->hwnd == ::GetDlgItem(m_hWnd, IDC_GOTO_ADDRESS) && msg->wParam == VK_RETURN) {
      OnGoto();
      return TRUE;
    }
  }
  return CItemDialog::PreTranslateMessage(msg);
}

void CMemoryDialog::OnGoto() {
  CString text;
  GetDlgItemText(IDC_GOTO_ADDRESS, text);
  DWORD address = 0;
  // Text that does not start with a hexadecimal number leaves the view where it is, while a number
  // outside the board's range is brought to its limits below.
  if (sscanf(text, "%lX", &address) != 1) return;
  const CBoard& b = *CurrentBoard;
  MoveTo(Clamp(address, b.lowestAddress, b.highestAddress));
}

// ---- address conversion ------------------------------------------------------------------

void CMemoryDialog::OnPhysicalChange() {
  if (converting_) return;
  CString text;
  GetDlgItemText(IDC_PHYSICAL, text);
  DWORD physical = 0;
  if (sscanf(text, "%lX", &physical) != 1) physical = 0;
  // The other fields are written without converting back, which would rewrite this one.
  converting_ = true;
  // 12345 hex becomes segment 1234 and offset 0005. Bits above the lowest 20 do not fit and are
  // dropped.
  text.Format("%.4lX", DWORD(physical >> 4 & 0xFFFF));
  SetDlgItemText(IDC_SEGMENT, text);
  text.Format("%.4lX", DWORD(physical & 0xF));
  SetDlgItemText(IDC_OFFSET, text);
  converting_ = false;
}

// Serves both the segment and the offset field. Unreadable or empty text counts as 0, so the
// physical address follows while the user is still typing.
void CMemoryDialog::OnSegmentChange() {
  if (converting_) return;
  CString text;
  DWORD segment = 0, offset = 0;
  GetDlgItemText(IDC_SEGMENT, text);
  if (sscanf(text, "%lX", &segment) != 1) segment = 0;
  GetDlgItemText(IDC_OFFSET, text);
  if (sscanf(text, "%lX", &offset) != 1) offset = 0;
  converting_ = true;
  // Segment 1234 and offset 0010 give 12350 hex. The segment is cut to 16 bits before the shift.
  text.Format("%lX", DWORD(offset + ((segment & 0xFFFF) << 4)));
  SetDlgItemText(IDC_PHYSICAL, text);
  converting_ = false;
}

// ---- overwriting a line ------------------------------------------------------------------

void CMemoryDialog::OnViewDblClk() {
  // The lowest user level may look but not overwrite.
  if (krt1::UserMode() == 0) return;
  const int line = view_.GetCurSel();
  if (line < 1 || line > kViewLines) return;
  CBoard& b = *CurrentBoard;
  const DWORD address = b.ramAddress + 8 * DWORD(line - 1);
  std::vector<BYTE> bytes;
  if (CMemoryEditDialog::EditLine(kEditIdd, this, address, &b.ramBuffer[8 * (line - 1)], 8, bytes)) {
    // The pointer is set once and the bytes follow singly, so the loop relies on each write moving
    // the pointer on.
    qv8_set_ram_pointer_(address);
    for (BYTE value : bytes) qv8_write_ram_(1, &value);
  }
  // Reads the board again, so the list shows what the memory holds now and not what was typed.
  if (m_hWnd) Refresh();
}

// ---- dump --------------------------------------------------------------------------------

void CMemoryDialog::OnSave() {
  CSaveMemoryDialog save(kSaveIdd, this);
  save.lineSize = 1;
  if (save.DoModal() != IDOK) return;
  Dump(save.fileName, save.start, save.stop, save.lineSize, save.saveAddress != 0);
}

// Writes the bytes from start to stop, both included, as hexadecimal text. lineSize must be at
// least 1, as the loop divides by it, and stop must not lie below start.
void CMemoryDialog::Dump(const CString& name, DWORD start, DWORD stop, int lineSize, bool withAddress) {
  FILE* file = fopen(name, "w");
  if (!file) {
    AfxMessageBox("File error!", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  CWaitCursor wait;
  CBoard& b = *CurrentBoard;
  // In pieces, counted in 64 bits: the whole address space is a valid range.
  const uint64_t total = uint64_t(stop) - start + 1;
  std::vector<BYTE> piece;
  bool failed = false;
  for (uint64_t done = 0; done < total && !failed; done += piece.size()) {
    // The last piece may be shorter: 18000 hex bytes are read as 10000 and then 8000. The loop
    // advances by piece.size(), so the size must be set before anything else in the step.
    piece.resize(size_t(std::min(kDumpPiece, total - done)));
    const DWORD first = DWORD(start + done);
    b.ReadRamAt(first, DWORD(first + piece.size() - 1), piece.data());
    if (b.ShowBoardErrors() == 1) {
      failed = true;
      break;
    }
    for (size_t k = 0; k < piece.size(); ++k) {
      // Counts from the start of the dump and not of the piece, so lines keep their length across
      // piece borders.
      const uint64_t i = done + k;
      if (i % uint64_t(lineSize) == 0) {
        fputs("\r", file);
        if (withAddress) fprintf(file, "%.8X: ", DWORD(start + i));
      }
      fprintf(file, "%.2hX ", WORD(piece[k]));
    }
  }
  // The closing lines appear only after a complete dump; after a board error the file keeps what
  // was written so far and ends without them.
  if (!failed) {
    fputs("\r\n***************************\r\n", file);
    fprintf(file, "Memory dump: %lX hex to %lX hex", start, stop);
  }
  fclose(file);
}
