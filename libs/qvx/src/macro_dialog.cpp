// The macro dialog.
#include "macro_dialog.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "board.h"
#include "ins_driver_access.h"
#include "ins_interpreter.h"
#include "krt1_calls.h"
#include "qvxw32.h"
#include "win32/module.h"

namespace {

// Lets the user pick or type a macro command, checks it at each change and sends it on request.
// Typing, choosing from the list and the Send button all end in Run, which hands the line to a
// fresh INS interpreter either to check or to execute. A check reports only in the answer field,
// while an execution also adds a line to the history. The list is filled once at start from a
// table filtered by the current board's type, and key messages for the macro field are filtered
// before the control sees them.
const w32::LazyProc<decltype(::qv8_set_error_handling)> SetErrorHandling("qvxw32.dll", "qv8_set_error_handling");

// Every known command line. `set` says which board types offer it: bit 0 the CPU boards
// (7, 8), bit 1 the serial-interface board (6), bit 2 the lab board (2).
enum : unsigned { kCpu = 1, kSerial = 2, kLab = 4, kAll = kCpu | kSerial | kLab, kBoards = kCpu | kSerial };
// Each line must begin with two hexadecimal bytes, five characters in all, followed by a tab:
// OnCommandChosen copies exactly those five into the macro field. The same bytes may stand in
// several lines where the description differs, and the sets decide who sees which.
const struct {
  const char* line;
  unsigned set;
} kCommands[] = {
    {"00 20\tBoard ready?", kAll},
    {"01 20\tRead type of board / operating system", kAll},
    {"12 00\tReset DLP-bit", kAll},
    {"1b 02\tReaction to macro commands", kAll},
    {"20 04\tDefine memory pointer", kAll},
    {"21 0F\tWrite n byte to pointer", kAll},
    {"22 52\tIndicate free memory", kAll},
    {"22 9F\tAllocate memory", kAll},
    {"23 03\tSwitch LED1 (external) off", kBoards},
    {"23 03\tSwitch LED1 (external) on", kBoards},
    {"23 03\tWrite byte to 8-bit port", kAll},
    {"23 04\tWrite word to 16-bit port", kAll},
    {"24 02\tStart program from pointer", kAll},
    {"25 F0\tRead m byte from pointer", kAll},
    {"26 F4\tRead block from memory", kBoards},
    {"27 22\tRead byte from 8-bit port", kAll},
    {"27 32\tRead word from 16-bit port", kAll},
    {"28 32\tRead EEPROM-word (directly)", kAll},
    {"29 04\tWrite EEPROM-word (directly)", kAll},
    {"2E 0F\tWrite block to memory", kBoards},
    {"2F 54\tSystem-call", kAll},
    {"30 00\tSwitch LED on", kLab},
    {"30 00\tSwitch LED2 (on-board) on", kBoards},
    {"31 00\tSwitch LED off", kLab},
    {"31 00\tSwitch LED2 (on-board) off", kBoards},
    {"33 20\tRead status of LED2", kAll},
    {"34 20\tRead status of clock", kBoards},
    {"35 01\tSet mode of clock", kBoards},
    {"36 40\tRead time", kBoards},
    {"36 80\tRead date and time", kBoards},
    {"37 07\tSet date and time", kBoards},
    {"38 22\tProgram in ROM?", kBoards},
    {"39 01\tCache on/off", kBoards},
    {"3A 31\tTask using interrupt i?", kAll},
    {"3B 22\tInit module", kAll},
    {"40 0F\tInstall program", kAll},
    {"41 02\tActivate a task", kAll},
    {"41 0F\tActivate TI-Task", kAll},
    {"42 02\tDeactivate a task", kAll},
    {"43 22\tTask t activated (number)?", kAll},
    {"44 DD\tCall function f of task t", kAll},
    {"45 04\tCall procedure f of task t", kAll},
    {"46 02\tSet R-pointer to start address", kAll},
    {"47 06\tMove R-pointer by n", kAll},
    {"48 02\tSet W-pointer to start address", kAll},
    {"49 06\tMove W-pointer by n", kAll},
    {"4A F2\tRead n byte, P=P+n", kAll},
    {"4B 0F\tWrite n byte, P=P+n", kAll},
    {"4C F4\tRead parameter block", kAll},
    {"4D 0F\tWrite parameter block", kAll},
    {"4E 64\ttask under that program p is installed", kAll},
    {"50 22\tRead data byte, P=P+1", kAll},
    {"51 32\tRead data word, P=P+2", kAll},
    {"52 52\tRead data double-word, P=P+4", kAll},
    {"54 03\tWrite data byte, P=P+1", kAll},
    {"55 04\tWrite data word, P=P+2", kAll},
    {"56 06\tWrite data double-word, P=P+4", kAll},
    {"58 24\tRead parameter byte", kAll},
    {"59 34\tRead parameter word", kCpu},
    {"59 34\tread parameter word", kSerial | kLab},
    {"5A 54\tRead parameter double-word", kAll},
    {"5C 05\tWrite parameter byte", kAll},
    {"5D 06\tWrite parameter word", kAll},
    {"5E 08\tWrite parameter double-word", kAll},
    {"60 AF\tCreate buffer", kAll},
    {"61 04\tDelete buffer p", kAll},
    {"62 04\tClear contents of buffer p", kAll},
    {"63 A4\tStatus of buffer p", kAll},
    {"64 34\tRead byte from buffer p", kBoards},
    {"65 44\tRead word from buffer p", kBoards},
    {"66 64\tRead double-word from buffer p", kBoards},
    {"67 D6\tRead block from buffer p", kBoards},
    {"68 25\tWrite byte to buffer p", kBoards},
    {"69 26\tWrite word to buffer p", kBoards},
    {"6A 28\tWrite double-word to buffer p", kBoards},
    {"6B 4D\tWrite block to buffer p", kBoards},
    {"6C 60\tStatus of buffer, last accessed by PC", kAll},
};

// The keys field 1091 takes; every other key is swallowed.
bool MacroKey(WPARAM key) {
  // These are virtual key codes, so the letters match 'A' to 'F' whether or not Shift is held. A
  // key refused here is never translated and so makes no WM_CHAR either.
  switch (key) {
    case VK_BACK: case VK_SPACE: case VK_END: case VK_HOME: case VK_LEFT: case VK_RIGHT: case VK_DELETE:
      return true;
    default:
      return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'F');
  }
}
// The characters those keys make: with Shift a digit key would make a sign, which the field
// does not take either; control characters come only from the keys above held with Ctrl.
bool MacroChar(WPARAM ch) {
  return ch < 0x20 || ch == ' ' || (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F') || (ch >= 'a' && ch <= 'f');
}

constexpr int kTabStop = 50;  // dialog units

}  // namespace

// Type 2 selects the lab set, type 6 the serial set, and every other type, known or not, the CPU
// set. Type 6 thus gets "59 34" with the lower-case description and type 8 the other one. The
// pointers refer to string literals and stay valid after the vector is gone.
std::vector<const char*> CMacroDialog::CommandsOf(WORD type) {
  const unsigned set = type == 2 ? kLab : type == 6 ? kSerial : kCpu;
  std::vector<const char*> lines;
  for (const auto& c : kCommands)
    if (c.set & set) lines.push_back(c.line);
  return lines;
}

BEGIN_MESSAGE_MAP(CMacroDialog, CDialog)
ON_EN_CHANGE(IDC_MACRO, OnMacroChanged)
ON_LBN_SELCHANGE(IDC_COMMANDS, OnCommandChosen)
ON_BN_CLICKED(IDC_SEND, OnSend)
ON_BN_CLICKED(IDC_DELETE_LIST, OnDeleteList)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

BOOL CMacroDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // Errors the driver reports during a command reach the interpreter.
  if (SetErrorHandling) SetErrorHandling(&InsErrorCallback);
  const int stops[] = {kTabStop};
  // One stop is enough, since each line has a single tab between its bytes and its description.
  SendDlgItemMessage(IDC_COMMANDS, LB_SETTABSTOPS, 1, LPARAM(stops));
  // The list box sorts what it is given, so an index in it says nothing about the place in
  // kCommands; OnCommandChosen therefore reads the chosen text back.
  for (const char* line : CommandsOf(CurrentBoard->boardType))
    SendDlgItemMessage(IDC_COMMANDS, LB_ADDSTRING, 0, LPARAM(line));
  return TRUE;
}

// Works on an upper-case copy and leaves the field itself as typed, because rewriting it during
// OnMacroChanged would raise another change and move the caret.
void CMacroDialog::Run(BOOL execute) {
  CString text;
  GetDlgItemText(IDC_MACRO, text);
  text.MakeUpper();
  CString help, output, error;
  int result;
  {
    // One interpreter for the one command, so that nothing of an earlier one stays.
    CInsInterpreter interpreter;
    // The user types only the command's bytes; the prefix makes them a complete interpreter line.
    // With execute FALSE the same call serves as the check.
    result = interpreter.ExecuteLine("M8CMD " + text, execute, help, output, error);
  }
  CWnd* history = GetDlgItem(IDC_HISTORY);
  const int end = history->GetWindowTextLength();
  // Start and end are both the text length, which leaves an empty selection at the end. The
  // EM_REPLACESEL below then appends; without this it would overwrite whatever the user had marked
  // in the history.
  history->SendMessage(EM_SETSEL, WPARAM(end), LPARAM(end));
  history->SendMessage(EM_SCROLLCARET);
  // A check stops here, so the history holds only commands that were meant to be sent.
  if (!execute) {
    SetDlgItemText(IDC_ANSWER, result == INS_LINE_DONE ? CString("Parameter OK") : error);
    return;
  }
  // A sent "30 00" is listed as "Command (hex): 30 00 - " followed by the output, or by "Error: "
  // and the error text.
  CString line = "Command (hex): " + text;
  if (result == INS_LINE_DONE) {
    SetDlgItemText(IDC_ANSWER, "Parameter OK");
    line += " - " + output + "\r\n";
  } else {
    line += " - Error: " + error + "\r\n";
  }
  // The control is read-only for the user, but this message still changes it. FALSE means that the
  // insertion cannot be undone.
  history->SendMessage(EM_REPLACESEL, FALSE, LPARAM(line.GetString()));
}

// Puts the chosen command into the field and checks it, but does not send it, so that parameter
// bytes can be added first.
void CMacroDialog::OnCommandChosen() {
  const int at = int(SendDlgItemMessage(IDC_COMMANDS, LB_GETCURSEL));
  // LB_GETCURSEL gives -1 when nothing is selected.
  if (at < 0) return;
  const int length = int(SendDlgItemMessage(IDC_COMMANDS, LB_GETTEXTLEN, WPARAM(at)));
  // LB_GETTEXTLEN leaves out the terminator, hence the extra byte; the max turns an error result
  // of -1 into a one-byte empty string.
  std::vector<char> line(size_t(std::max(length, 0)) + 1, '\0');
  SendDlgItemMessage(IDC_COMMANDS, LB_GETTEXT, WPARAM(at), LPARAM(line.data()));
  // "23 03\tWrite byte to 8-bit port" becomes "23 03".
  SetDlgItemText(IDC_MACRO, CString(line.data()).Left(5));
  Run(FALSE);
}

void CMacroDialog::OnSend() {
  // Shows the hourglass until the function returns, as the command may keep the board and this
  // thread busy.
  CWaitCursor wait;
  Run(TRUE);
}

void CMacroDialog::OnHelp() { krt1::ShowHelpFile("krt32.chm", "krt32_help_macro.htm"); }

// Filters only messages addressed to the macro field itself. Tab, Return and Escape are refused
// there too, before the base class could treat them as dialog keys; everywhere else they work as
// usual.
BOOL CMacroDialog::PreTranslateMessage(MSG* msg) {
  if (m_hWnd && msg->hwnd == ::GetDlgItem(m_hWnd, IDC_MACRO)) {
    if (msg->message == WM_KEYDOWN && !MacroKey(msg->wParam)) return TRUE;
    if (msg->message == WM_CHAR && !MacroChar(msg->wParam)) return TRUE;
  }
  return CDialog::PreTranslateMessage(msg);
}
