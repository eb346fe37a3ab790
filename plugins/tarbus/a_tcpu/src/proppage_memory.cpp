// The Memory page: the sizes, the dump window and its moves, Goto, the line editor, the
// dump file and the address converter.
#include "proppage_memory.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

#include "board_edit_dialogs.h"
#include "cpu_module.h"
#include "krt1.h"
#include "tcpu_resource.h"

using memory_view::kViewBytes;

namespace {

// One row of the dump, 8 bytes. RefreshDump and OnEditLine count rows with a literal 8, so the
// three have to change together.
constexpr DWORD kLineStep = 8;
constexpr DWORD kPageStep = kViewBytes;
constexpr uint64_t kDumpPiece = CCpuModule::kMaxPiece;  // bytes read per step of a dump

// Takes a double because a size can reach 4294967296 bytes, one more than a DWORD holds. The text
// is copied into the returned CString before the local buffer goes away.
CString SizeText(double bytes) {
  char text[64] = {};
  GetDataSizeUnit(bytes, text);
  return text;
}

}  // namespace

// The page needs its cpuModule set before its window is created, since OnInitDialog already reads
// through it.
IMPLEMENT_DYNCREATE(CProppageMemory, CPropertyPage)

BEGIN_MESSAGE_MAP(CProppageMemory, CPropertyPage)
ON_BN_CLICKED(IDC_MEM_GOTO, OnGoto)
ON_BN_CLICKED(IDC_MEM_UPDATE, OnUpdate)
ON_BN_CLICKED(IDC_MEM_SAVE, OnSave)
ON_WM_VSCROLL()
ON_LBN_SELCHANGE(IDC_MEM_LIST, OnSelchangeList)
ON_LBN_DBLCLK(IDC_MEM_LIST, OnEditLine)
ON_BN_CLICKED(IDC_MEM_CONVERTER, OnAddressConverter)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CProppageMemory::CProppageMemory() : CPropertyPage(IDD_PROPPAGE_MEMORY) {}

// Covers a page whose window never got as far as PostNcDestroy; after that call the pointer is
// null and nothing is deleted twice.
CProppageMemory::~CProppageMemory() { delete listFont; }

void CProppageMemory::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_MEM_SIZE, sizeStatic);
  DDX_Control(pDX, IDC_MEM_FREE, freeSizeStatic);
  DDX_Control(pDX, IDC_MEM_FREE_RANGE, freeRangeStatic);
  DDX_Control(pDX, IDC_MEM_SCROLL, scrollBar);
  DDX_Control(pDX, IDC_MEM_LIST, dumpList);
  DDX_Control(pDX, IDC_MEM_ADDRESS, addressEdit);
  // Ties addressText to the address field: UpdateData(TRUE) reads the field, and UpdateData(FALSE)
  // writes the string back into it.
  DDX_Text(pDX, IDC_MEM_ADDRESS, addressText);
}

BOOL CProppageMemory::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // Nine stops for the nine tabs of a dump row: the eight bytes stand at 80 to 220 in steps of 20,
  // and the characters follow at 260.
  int stops[] = {80, 100, 120, 140, 160, 180, 200, 220, 260};
  dumpList.SetTabStops(int(std::size(stops)), stops);
  delete listFont;
  listFont = new CFont;
  listFont->CreatePointFont(100, "Courier");
  dumpList.SetFont(listFont, TRUE);
  scrollBar.SetScrollRange(0, memory_view::kScrollRange);
  scrollBar.SetScrollPos(0);
  // The RAM range has to be known before the first dump, because the view starts at rangeStart. On
  // failure the list stays empty and the page still opens.
  if (WORD code = cpuModule->ReadRamInfo()) {
    cpuModule->ShowError(code);
    return TRUE;
  }
  cpuModule->currentAddress = cpuModule->rangeStart;
  RefreshDump();
  return TRUE;
}

void CProppageMemory::PostNcDestroy() {
  delete listFont;
  // Reset because the page object can outlive its window; the destructor or a later OnInitDialog
  // deletes the pointer again.
  listFont = nullptr;
  CPropertyPage::PostNcDestroy();
}

// Reads sizes and memory afresh and rebuilds the whole list from currentAddress. The moves, Goto,
// Update and the line editor all end here, so currentAddress has to be set before the call.
// Rebuilding loses the list's selection, which callers restore where they need it.
void CProppageMemory::RefreshDump() {
  CCpuModule& m = *cpuModule;
  m.ReadRamInfo();  // its failure showed when the page opened
  sizeStatic.SetWindowText(SizeText(m.memorySize));
  // Computed in double: a free range from 0 to FFFFFFFFh gives 4294967296, where DWORD arithmetic
  // would wrap to 0.
  freeSizeStatic.SetWindowText(SizeText(double(m.freeEnd) - double(m.freeStart) + 1));
  CString range;
  range.Format("%lXh - %lXh", m.freeStart, m.freeEnd);
  freeRangeStatic.SetWindowText(range);

  dumpList.ResetContent();
  const WORD code = m.ReadMemoryWindow();
  // The blank rows above and below the dump are what OnSelchangeList scrolls on. They also make
  // the dump rows count from 1 to kLines, which OnEditLine relies on.
  dumpList.AddString("");
  for (int k = 0; k < kLines; ++k) {
    CString line, part, chars;
    // With currentAddress at 1000h, row k = 3 is labelled 00001018.
    line.Format("%.8lX:\t", DWORD(m.currentAddress + 8 * DWORD(k)));
    for (int i = 0; i < 8; ++i) {
      const BYTE b = m.window[8 * k + i];
      part.Format("%.2X\t", unsigned(b));
      line += part;
      // Bytes 20h to 7Dh appear as characters and the rest as character B7h: 41h shows as "A",
      // while 0Ah and 7Eh show as the substitute.
      chars += char(b >= 0x20 && b <= 0x7D ? b : 0xB7);
    }
    dumpList.AddString(line + chars);
  }
  dumpList.AddString("");
  UpdateData(FALSE);
  // Shown last, so the list is already complete when the box opens.
  if (code) m.ShowError(code);
}

void CProppageMemory::SyncScrollBar() {
  const CCpuModule& m = *cpuModule;
  scrollBar.SetScrollPos(memory_view::ScrollPosition(m.currentAddress, m.rangeStart, m.rangeEnd));
}

// Takes the address as given; MoveUp and MoveDown have memory_view work it out from the RAM range
// first.
void CProppageMemory::MoveTo(DWORD address) {
  cpuModule->currentAddress = address;
  SyncScrollBar();
  RefreshDump();
}

void CProppageMemory::MoveUp(DWORD step) {
  MoveTo(memory_view::Up(cpuModule->currentAddress, step, cpuModule->rangeStart));
}

void CProppageMemory::MoveDown(DWORD step) {
  MoveTo(memory_view::Down(cpuModule->currentAddress, step, cpuModule->rangeStart, cpuModule->rangeEnd));
}

void CProppageMemory::OnVScroll(UINT code, UINT position, CScrollBar* bar) {
  CCpuModule& m = *cpuModule;
  switch (code) {
    case SB_LINEUP: MoveUp(kLineStep); break;
    case SB_LINEDOWN: MoveDown(kLineStep); break;
    case SB_PAGEUP: MoveUp(kPageStep); break;
    case SB_PAGEDOWN: MoveDown(kPageStep); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      // A standard scroll bar does not keep a dragged thumb in place by itself. The user's
      // position is set directly, not recalculated from the address as SyncScrollBar would do.
      scrollBar.SetScrollPos(int(position));
      m.currentAddress = memory_view::Thumb(int(position), m.rangeStart, m.rangeEnd);
      RefreshDump();
      break;
    default: break;
  }
  UpdateData(FALSE);
  CPropertyPage::OnVScroll(code, position, bar);
}

void CProppageMemory::OnSelchangeList() {
  const int line = dumpList.GetCurSel();
  if (line == 0) {
    MoveUp(kLineStep);
    // The rebuilt list has no selection. Selecting the first dump row puts the blank row one step
    // above it again, so holding the Up key keeps scrolling.
    dumpList.SetCurSel(1);
  } else if (line == kLines + 1) {
    MoveDown(kLineStep);
    // The same at the lower end: the last dump row is selected, and the next Down key reaches the
    // blank row again.
    dumpList.SetCurSel(kLines);
  }
}

BOOL CProppageMemory::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && m_hWnd) {
    if (msg->hwnd == dumpList.GetSafeHwnd() && (msg->wParam == VK_NEXT || msg->wParam == VK_PRIOR)) {
      if (msg->wParam == VK_NEXT) MoveDown(kPageStep);
      else MoveUp(kPageStep);
      // TRUE keeps the key from the list box, which would otherwise move its own selection as
      // well.
      return TRUE;
    }
    if (msg->hwnd == addressEdit.GetSafeHwnd() && msg->wParam == VK_RETURN) {
      OnGoto();
      return TRUE;
    }
  }
  return CPropertyPage::PreTranslateMessage(msg);
}

void CProppageMemory::OnGoto() {
  UpdateData(TRUE);
  DWORD address = 0;
  // Reads hexadecimal up to the first other character, so "1F0h" gives 1F0h; a "0x" in front is
  // accepted too. Text without a leading hexadecimal number is refused.
  if (sscanf(addressText, "%lX", &address) != 1) {
    AfxMessageBox("Wrong address format!", MB_ICONEXCLAMATION);
    return;
  }
  CCpuModule& m = *cpuModule;
  m.currentAddress = memory_view::Clamp(address, m.rangeStart, m.rangeEnd);
  RefreshDump();
  SyncScrollBar();
}

void CProppageMemory::OnUpdate() { RefreshDump(); }

void CProppageMemory::OnEditLine() {
  const int line = dumpList.GetCurSel();
  // Leaves out the two blank rows and the -1 of an empty selection.
  if (line < 1 || line > kLines) return;
  CCpuModule& m = *cpuModule;
  // The third dump row with currentAddress at 1000h is address 1010h and starts at byte 16 of the
  // window.
  const DWORD address = m.currentAddress + 8 * DWORD(line - 1);
  std::vector<BYTE> bytes;
  if (CMemoryEditDialog::EditLine(IDD_MEMORY_EDIT, this, address, &m.window[8 * (line - 1)], 8, bytes)) {
    if (WORD code = m.WriteMemory(address, DWORD(bytes.size()), bytes.data())) {
      m.ShowError(code);
      return;
    }
  }
  // The page's window may have been closed while the edit dialog was open; its controls must not
  // be touched then.
  if (!m_hWnd) return;
  // Reads the module again, so the row shows what memory holds now and not what was typed.
  RefreshDump();
  dumpList.SetCurSel(line);
}

// Writes start to stop, both included, as hexadecimal bytes. `start` must not lie above `stop`,
// and lineSize must not be zero because it is a divisor. A failed read ends the dump at once: the
// bytes written so far stay in the file, and the closing lines are missing.
WORD CProppageMemory::WriteDump(FILE* file, DWORD start, DWORD stop, int lineSize, bool withAddress) {
  // Counted in 64 bits and read piece by piece: the whole address space is a valid range.
  const uint64_t total = uint64_t(stop) - start + 1;
  std::vector<BYTE> piece;
  for (uint64_t done = 0; done < total; done += piece.size()) {
    piece.resize(size_t(std::min(kDumpPiece, total - done)));
    const DWORD first = DWORD(start + done);
    if (WORD code = cpuModule->ReadMemoryRange(first, DWORD(first + piece.size() - 1), piece.data())) return code;
    for (size_t k = 0; k < piece.size(); ++k) {
      // Counted from the start of the dump and not of the piece, so rows run on across piece
      // boundaries. With a lineSize of 16, a new row begins at i = 0, 16, 32 and so on.
      const uint64_t i = done + k;
      if (i % uint64_t(lineSize) == 0) {
        fputs("\r", file);
        if (withAddress) fprintf(file, "%.8X: ", DWORD(start + i));
      }
      fprintf(file, "%.2hX ", WORD(piece[k]));
    }
  }
  fputs("\r\n******************************\r\n", file);
  fprintf(file, "Memory dump: %lXh to %lXh", start, stop);
  return 0;
}

void CProppageMemory::OnSave() {
  CSaveMemoryDialog save(IDD_SAVE_MEMORY, this);
  // Preset before the dialog opens, so the value is not left at zero for WriteDump to divide by.
  save.lineSize = 1;
  if (save.DoModal() != IDOK) return;
  FILE* file = fopen(save.fileName, "w");
  if (!file) {
    AfxMessageBox("File error!", MB_ICONEXCLAMATION);
    return;
  }
  WORD code = 0;
  {
    CWaitCursor wait;
    code = WriteDump(file, save.start, save.stop, save.lineSize, save.saveAddress != 0);
    // Closed on success and failure alike, and before any error box, so the file is free while the
    // box waits.
    fclose(file);
  }
  if (code) cpuModule->ShowError(code);
}

void CProppageMemory::OnAddressConverter() {
  // The values the converter hands back are not used; the dump stays where it is.
  DWORD segment = 0, offset = 0, linear = 0;
  SegmentOffset(&segment, &offset, &linear, 0);
}

void CProppageMemory::OnHelp() { ShowHelpFile("krt32.chm", "krt32_help_orbp11_memory.htm", 0); }
