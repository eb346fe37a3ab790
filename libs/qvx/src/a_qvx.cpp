// A_QVX: the library's application object and its exports. Every export runs under the
// library's module state.
#include <afxwin.h>
#include <commdlg.h>

#include <algorithm>
#include <cstring>

#include "a_qvx.h"
#include "board.h"
#include "ins_editor.h"
#include "ins_interpreter.h"
#include "item_dialogs.h"
#include "channel_dialogs.h"
#include "memory_dialog.h"
#include "serial_dialog.h"
#include "interrupt_dialog.h"
#include "eeprom_dialog.h"
#include "macro_dialog.h"
#include "debugger_dialog.h"
#include "board_procs.h"
#include "qvx_resource.h"
#include "task_dialog.h"
#include "krt1_calls.h"

namespace {

// The library's application: its settings live under the suite's registry key, and its
// Help command opens the suite's help file.
class CBoardToolsApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    SetRegistryKey("Quorva\\KRT32");
    return CWinApp::InitInstance();
  }

 protected:
  afx_msg void OnHelp() { krt1::ShowHelpFile("krt32.chm", ""); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBoardToolsApp, CWinApp)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CBoardToolsApp theApp;

}  // namespace

KRT_API DWORD WINAPI a_qvx_init(DWORD) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return 0;
}

// The calling thread's pre-translation under the library's state, so that the keys of
// the library's modeless dialogs (Tab, Enter, Escape) work in the caller's message loop.
KRT_API BOOL WINAPI a_qvx_filter_msg(MSG* msg) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return msg != nullptr && AfxPreTranslateMessage(msg);
}

// The modeless CPU and FPGA information windows of the board type; 0 for a type the item
// does not serve, after a board error, or when no window could be made.
KRT_API HWND WINAPI a_qvx_cpu(WORD type) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return OpenModelessItem(CCpuDialog::item, type, kCpuItem, &CItemDialog::Make<CCpuDialog>);
}

KRT_API HWND WINAPI a_qvx_fpga(WORD type) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return OpenModelessItem(CFpgaDialog::item, type, kFpgaItem, &CItemDialog::Make<CFpgaDialog>);
}

KRT_API HWND WINAPI a_qvx_memory(WORD type) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return OpenModelessItem(CMemoryDialog::item, type, kMemoryItem, &CItemDialog::Make<CMemoryDialog>);
}

KRT_API HWND WINAPI a_qvx_task(WORD type) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return OpenModelessItem(CTaskDialog::item, type, kTaskItem, &CItemDialog::Make<CTaskDialog>);
}

KRT_API HWND WINAPI a_qvx_led(WORD type) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return OpenModelessItem(CLedDialog::item, type, kLedItem, &CItemDialog::Make<CLedDialog>);
}

KRT_API HWND WINAPI a_qvx_timer(WORD type) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return OpenModelessItem(CTimerDialog::item, type, kTimerItem, &CItemDialog::Make<CTimerDialog>);
}

KRT_API HWND WINAPI a_qvx_time_date(WORD type) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return OpenModelessItem(CTimeDateDialog::item, type, kTimeDateItem, &CItemDialog::Make<CTimeDateDialog>);
}

KRT_API HWND WINAPI a_qvx_serial_interface(WORD type) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return OpenModelessItem(CSerialDialog::item, type, kSerialItem, &CItemDialog::Make<CSerialDialog>);
}

KRT_API HWND WINAPI a_qvx_interrupt(WORD type) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return OpenModelessItem(CInterruptDialog::item, type, kInterruptItem, &CItemDialog::Make<CInterruptDialog>);
}

namespace {

// The EEPROM layout the editor works with: how many words each area of the board type has.
void FillEepromLayout(CBoard& board) {
  std::fill(std::begin(board.eepromWordsPerArea), std::end(board.eepromWordsPerArea), WORD(0));
  switch (board.boardType) {
    case 2:
      board.eepromAreaCount = 1;
      board.eepromWordsPerArea[0] = 64;
      break;
    case 6:
      board.eepromAreaCount = 37;
      board.eepromWordsPerArea[0] = 32;
      for (WORD area : {1, 2, 3}) board.eepromWordsPerArea[area] = 16;
      for (WORD area : {32, 34, 35, 36}) board.eepromWordsPerArea[area] = 64;
      break;
    default:
      // The operating system keeps the word count of the board's and each module's EEPROM.
      board.eepromAreaCount = board.boardType == 7 ? 3 : 11;
      for (WORD area = 0; area < board.eepromAreaCount; ++area) {
        const WORD words = board_procs::qv8_read_par_word_(0, WORD(100 + 4 * area));
        board.eepromWordsPerArea[area] = std::clamp<WORD>(words, 1, CBoard::kEepromAreas);
      }
      break;
  }
}

}  // namespace

// The modal EEPROM editor of the board started last. 1 when values were written and the
// user wants the board reset; 0 otherwise, for another type and for the lab board's
// variants 1 and 2, which have no editable EEPROM.
KRT_API DWORD WINAPI a_qvx_eeprom(WORD type) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  UINT titleId = 0;
  switch (type) {
    case 2: titleId = IDS_EEPROM_TITLE_QVX2; break;
    case 6: titleId = IDS_EEPROM_TITLE_QVX6; break;
    case 7: case 8: titleId = IDS_EEPROM_TITLE_QVX8; break;
    default: return 0;
  }
  CBoard* board = ChooseBoard(type);
  if (!board || !board->DriverLoaded()) return 0;
  if (type == 2) {
    BYTE present = 0, variant = 0, revision = 0;
    board_procs::qv2_card_check_(&present, &variant, &revision);
    if (variant == 1 || variant == 2) return 0;
  }
  FillEepromLayout(*board);
  CString title;
  title.LoadString(titleId);
  CEepromDialog editor(title, AfxGetMainWnd());
  editor.DoModal();
  if (!editor.Changed()) return 0;
  const int answer = MessageBoxA(nullptr,
                                 "You have changed EEPROM values.\r\nYou have to RESET your Quorva board!\r\n\r\n"
                                 "Do you want to RESET now?",
                                 title, MB_YESNO | MB_ICONWARNING | MB_TASKMODAL);
  return answer == IDYES ? 1 : 0;
}

// The modal macro dialog on the board started last; nothing for another type.
KRT_API void WINAPI a_qvx_macro(WORD type) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  CBoard* board = ChooseBoard(type);
  if (!board || !board->DriverLoaded()) return;
  CMacroDialog dialog(AfxGetMainWnd());
  dialog.DoModal();
}

// The modal debugger dialog on the board started last, with the names of the board type's
// debugger programs; nothing for another type.
KRT_API void WINAPI a_qvx_debugger(WORD type) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  CBoard* board = ChooseBoard(type);
  if (!board || !board->DriverLoaded()) return;
  board->kernelProgramName.Format("QV%huREMOT.EXE", type);
  if (type == 2)
    board->interfaceProgramName.Empty();
  else
    board->interfaceProgramName.Format("QV%huREMCO.EXE", type);
  CDebuggerDialog dialog(AfxGetMainWnd());
  dialog.DoModal();
}

// Installs the family's base module-driver library under task on the board started last;
// folder ends with a path separator. 0 installed or already there, 1 after an error box
// or for another type.
KRT_API DWORD WINAPI a_qvx_install_mdd(WORD type, WORD task, LPCSTR folder) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  CBoard* board = ChooseBoard(type);
  if (!board || !board->DriverLoaded()) return 1;
  board->mddFolder = folder ? folder : "";
  board->mddTask = task;
  return DWORD(board->InstallMdd());
}

// The interrupt-channel test of the board started last; 1 for a type without one.
KRT_API WORD WINAPI a_qvx_srq_test(WORD type, DWORD value) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  CBoard* board = ChooseBoard(type);
  return board && board->DriverLoaded() ? WORD(board->SrqTest(value)) : WORD(1);
}

// Starts the board (or asks to reset it) and writes its EEPROM words, followed by its FPGA
// versions, into buffer. 0 copied; 1 when the board could not be started, for another
// type, or when *size is too small, which then receives the size needed.
KRT_API DWORD WINAPI a_qvx_get_board_info_string(WORD number, WORD type, DWORD* size, char* buffer) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  CBoard* board = ChooseBoard(type, true);
  if (!board || !size || !board->DriverLoaded()) return 1;
  board->boardNumber = number;
  if (board->StartOrReset() != 0) return 1;
  board->EepromInfoText();
  board->FpgaInfo();
  CString text = board->eepromInfo;
  if (!board->fpgaText.IsEmpty()) text += "\n\n" + board->fpgaText;
  const DWORD needed = DWORD(text.GetLength()) + 1;
  if (*size >= needed && buffer) {
    std::memcpy(buffer, text.GetString(), needed);
    return 0;
  }
  *size = needed;
  return 1;
}

// The modal INS editor, its parent the thread's main window.
KRT_API void WINAPI a_qvx_ins(DWORD) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  CInsEditorDialog editor(AfxGetMainWnd());
  editor.DoModal();
}

namespace {

CString CurrentFolder() {
  char buffer[MAX_PATH + 1] = {};
  GetCurrentDirectoryA(sizeof buffer, buffer);
  return buffer;
}

// The path made whole against the current folder, so that it still names the same file
// once another folder is current.
CString FullPath(const CString& path) {
  char buffer[MAX_PATH + 1] = {};
  DWORD n = GetFullPathNameA(path, sizeof buffer, buffer, nullptr);
  return n > 0 && n < sizeof buffer ? CString(buffer) : path;
}

// The user chooses an INS file in the open-file dialog; empty when cancelled.
CString ChooseInsFile() {
  char name[MAX_PATH + 1] = "*.ins";
  static const char kFilter[] = "Quorva installation files (*.ins) \0*.ins\0";
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = GetActiveWindow();
  ofn.lpstrFilter = kFilter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = name;
  ofn.nMaxFile = sizeof name;
  ofn.lpstrTitle = "Open Quorva installation file ...";
  ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  return GetOpenFileNameA(&ofn) ? CString(name) : CString();
}

}  // namespace

// Runs an INS file (a null path: the user chooses one) as the flags say. Relative names
// inside the file resolve against the file's own folder; KRT1's INS folder follows the
// last file run. Returns the interpreter's code, 519 when no file was run.
KRT_API DWORD WINAPI a_qvx_install(LPCSTR path, DWORD flags) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  CInsInterpreter interpreter(flags & 0xFFFF);
  const CString saved = CurrentFolder();
  const CString insFolder = krt1::InsPath();
  if (!insFolder.IsEmpty()) SetCurrentDirectoryA(insFolder);
  CString file;
  if (path != nullptr) {
    file = FullPath(path);
    // A path naming a folder (either separator, past a leading one) makes that folder current.
    if (std::strpbrk(path[0] ? path + 1 : path, "\\/") != nullptr)
      SetCurrentDirectoryA(file.Left(file.ReverseFind('\\') + 1));
  } else {
    file = ChooseInsFile();
    if (!file.IsEmpty()) krt1::SetInsPath(CurrentFolder());
  }
  WORD code = INS_FILE_NOT_OPENED;
  if (!file.IsEmpty()) {
    CWaitCursor wait;
    code = interpreter.RunFile(file);
  }
  krt1::SetInsPath(CurrentFolder());
  SetCurrentDirectoryA(saved);
  return code;
}
