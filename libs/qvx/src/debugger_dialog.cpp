// The debugger dialog.
#include "debugger_dialog.h"

#include <span>

#include "board.h"
#include "krt1_calls.h"

namespace {

// Lets the user set up, start and stop the on-board debugger programs and watches their state.
// CurrentBoard holds the working settings: OnInitDialog loads them from the registry, ShowSettings
// copies them to the controls, TakeSettings copies them back and Save stores them. A one-second
// timer refreshes the state through DebuggerState and ShowState. OnStart installs the programs if
// needed, then writes the parameters and starts. The dialog needs a current board throughout,
// since its handlers use the pointer untested.
constexpr UINT_PTR kStateTimer = 1;
constexpr UINT kStateMs = 1000;

// One entry of a combo box: the text shown and the value kept as its item data. Code compares and
// stores the value, so texts can be reworded and entries moved without affecting saved settings.
struct Choice {
  const char* text;
  DWORD value;
};
const Choice kBauds[] = {{"9600", 9600}, {"19200", 19200}, {"38400", 38400}, {"115200", 115200}};
const Choice kInterfaces[] = {{"A", 0}, {"B", 1}};
// The values, not the texts, go to the board and the registry; 2 is also the default that
// OnInitDialog sets.
const Choice kVersions[] = {{"2.0 ... 3.1", 2}, {"3.2", 3}, {"4.0 ... 4.5", 4}, {"4.6 ... ", 5}};
const Choice kQuartzClocks[] = {{"4.9152", 0}, {"7.3728", 1}};

// The controls the lab board has no use for: it has one channel and one quartz.
const int kNotOnLabBoard[] = {CDebuggerDialog::IDC_INTERFACE_STATE_LABEL, CDebuggerDialog::IDC_INTERFACE_STATE,
                              CDebuggerDialog::IDC_INTERFACE_LABEL,       CDebuggerDialog::IDC_INTERFACE,
                              CDebuggerDialog::IDC_QUARTZ_LABEL,          CDebuggerDialog::IDC_QUARTZ};

// These names are used for both reading and saving. Renaming one would leave the users' stored
// value behind unread.
constexpr char kPathValue[] = "debug_path";
constexpr char kInterfaceValue[] = "debug_interface";
constexpr char kBaudValue[] = "debug_baud";
constexpr char kQuartzValue[] = "debug_quarzclock";
constexpr char kVersionValue[] = "debug_version";
constexpr char kStackValue[] = "debug_stack";

// A registry value for a 16-bit setting, taken only when it was read and fits.
void ReadWord(const krt1::SettingsKey& key, const char* name, WORD& setting) {
  DWORD v = 0;
  // Without the limit a stored 70000 would be cut to 70000 - 65536 = 4464; instead the setting
  // keeps the value it had.
  if (key.ReadDword(name, v) && v <= 0xFFFF) setting = WORD(v);
}

}  // namespace

BEGIN_MESSAGE_MAP(CDebuggerDialog, CDialog)
ON_WM_TIMER()
ON_BN_CLICKED(IDC_START, OnStart)
ON_BN_CLICKED(IDC_STOP, OnStop)
ON_EN_KILLFOCUS(IDC_PATH, OnPathKillFocus)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CString CDebuggerDialog::KeyOf(WORD type) {
  // Settings are kept apart by board type: type 8 uses a key ending in QV8.
  CString key;
  key.Format("SOFTWARE\\Quorva\\KRT32\\QV%hu", type);
  return key;
}

CString CDebuggerDialog::KernelStateText(WORD state, WORD error) {
  // The error code counts in state 3 alone, and an unknown code there still gives "Error:". A
  // state that is not listed, such as 1, gives an empty text.
  switch (state) {
    case 0: return "Program ready";
    case 2: return "Kernel activated, waiting for handshake";
    case 3:
      switch (error) {
        case 0: return "Error: No error has occured";
        case 6: return "Error: Wrong Zox";
        case 7: return "Error: Communication task not available";
        default: return "Error:";
      }
    case 4: return "Program halted";
    case 5: return "Initialization phase";
    case 6: return "Connection to Turbo-Debugger established";
    case 7: return "Turbo-Debugger has broken off connection";
    case 8: return "The program to be debugged was found on board";
    case 9: return "The program to be debugged does not contain any debug information, or is not installed on the board";
    case 10: return "Searching for program to be debugged";
    case 11: return "Wrong or unknown command from Turbo-Debugger";
    case 12: return "Error in communication interface";
    case 13: return "Insufficent memory (maybe stack size should be reduced)";
    default: return "";
  }
}

CString CDebuggerDialog::InterfaceStateText(WORD state, WORD error) {
  // As with the kernel, the error is looked at in state 3 alone, but an unknown code gives an
  // empty text here. Codes 4 and 5 share one message.
  switch (state) {
    case 0: return "Program ready";
    case 2: return "Program running";
    case 3:
      switch (error) {
        case 0: return "Error:No error occured";
        case 1: return "Error: Wrong communication channel selected";
        case 2: return "Error: Wrong baud rate selected";
        case 3: return "Error: It is not possible to initialize SCC";
        case 4:
        case 5: return "Error: Transmit-Timeout! Break down of connection with Turbo-Debugger";
        case 8: return "Error: Wrong module slot detected";
        default: return "";
      }
    default: return "";
  }
}

void CDebuggerDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  // The stack size is the one field in the data exchange, so UpdateData can fail on nothing else;
  // TakeSettings reads the path and the lists by hand.
  DDX_Text(pDX, IDC_STACK, stack_);
  DDV_MinMaxUInt(pDX, stack_, 0, kMaxStack);
}

BOOL CDebuggerDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  CBoard& b = *CurrentBoard;
  const bool lab = b.boardType == 2;
  const struct {
    int id;
    std::span<const Choice> choices;
  } lists[] = {{IDC_BAUD, kBauds}, {IDC_INTERFACE, kInterfaces}, {IDC_VERSION, kVersions}, {IDC_QUARTZ, kQuartzClocks}};
  for (const auto& l : lists)
    for (const Choice& c : l.choices) {
      // The lab board is not offered 115200 baud. Leaving out an entry is harmless because
      // selections are matched by item data, not by position.
      if (lab && l.id == IDC_BAUD && c.value == 115200) continue;
      // CB_ADDSTRING returns the place the entry really got, and the value is attached there.
      const int at = int(SendDlgItemMessage(l.id, CB_ADDSTRING, 0, LPARAM(c.text)));
      SendDlgItemMessage(l.id, CB_SETITEMDATA, WPARAM(at), LPARAM(c.value));
    }
  if (lab)
    for (int id : kNotOnLabBoard) GetDlgItem(id)->ShowWindow(SW_HIDE);
  SendDlgItemMessage(IDC_PATH, EM_LIMITTEXT, kMaxPath);

  // Defaults are set before the registry is read, so a value that is missing or does not fit
  // leaves its default standing. The driver folder is filled in when the key opens but holds no
  // path.
  b.debuggerFolder.Empty();
  b.baudRate = 9600;
  b.quartzClock = 0;
  b.debuggerVersion = 2;
  b.stack = 10000;
  {
    const krt1::SettingsKey key(KeyOf(b.boardType));
    if (key.IsOpen()) {
      if (!key.ReadString(kPathValue, b.debuggerFolder)) b.debuggerFolder = krt1::Krt32Path() + "\\driver\\";
      ReadWord(key, kInterfaceValue, b.interfaceChannel);
      DWORD baud = 0;
      if (key.ReadDword(kBaudValue, baud)) b.baudRate = baud;
      ReadWord(key, kQuartzValue, b.quartzClock);
      ReadWord(key, kVersionValue, b.debuggerVersion);
      ReadWord(key, kStackValue, b.stack);
    }
  }
  // The state has to be fetched before kernelFound and interfaceFound are used. Both programs must
  // be present to count as running, and just one of the two buttons is disabled accordingly.
  b.DebuggerState();
  b.ShowBoardErrors();
  const bool running = b.kernelFound && b.interfaceFound;
  GetDlgItem(running ? IDC_START : IDC_STOP)->EnableWindow(FALSE);
  ShowSettings();
  ShowState();
  SetTimer(kStateTimer, kStateMs, nullptr);
  return TRUE;
}

void CDebuggerDialog::ShowSettings() {
  const CBoard& b = *CurrentBoard;
  const struct {
    int id;
    DWORD value;
  } lists[] = {{IDC_INTERFACE, b.interfaceChannel},
               {IDC_BAUD, b.baudRate},
               {IDC_QUARTZ, b.quartzClock},
               {IDC_VERSION, b.debuggerVersion}};
  for (const auto& l : lists) {
    // The first entry is selected beforehand, so a value without a match still leaves a valid
    // choice: 115200 on the lab board, which lacks that entry, shows 9600.
    SendDlgItemMessage(l.id, CB_SETCURSEL, 0);
    const int n = int(SendDlgItemMessage(l.id, CB_GETCOUNT));
    for (int i = 0; i < n; ++i)
      if (DWORD(SendDlgItemMessage(l.id, CB_GETITEMDATA, WPARAM(i))) == l.value) {
        SendDlgItemMessage(l.id, CB_SETCURSEL, WPARAM(i));
        break;
      }
  }
  stack_ = b.stack;
  SetDlgItemInt(IDC_STACK, b.stack, FALSE);
  SetDlgItemText(IDC_PATH, b.debuggerFolder);
}

void CDebuggerDialog::ShowState() {
  const CBoard& b = *CurrentBoard;
  if (!b.kernelFound) SetDlgItemText(IDC_KERNEL_STATE, "not loaded");
  if (!b.interfaceFound) {
    SetDlgItemText(IDC_INTERFACE_STATE, "not loaded");
    return;
  }
  // The state codes are translated once both programs are found; without the kernel, "not loaded"
  // stays in its field.
  if (!b.kernelFound) return;
  SetDlgItemText(IDC_KERNEL_STATE, KernelStateText(b.kernelState, b.kernelError));
  SetDlgItemText(IDC_INTERFACE_STATE, InterfaceStateText(b.interfaceState, b.interfaceError));
}

void CDebuggerDialog::TakePath() {
  CString path;
  GetDlgItemText(IDC_PATH, path);
  path.Trim();
  // The folder ends in a backslash so that file names can be appended directly: "C:\dbg" becomes
  // "C:\dbg\". The empty test comes first, as an empty text has no last character to look at.
  if (path.IsEmpty() || path[path.GetLength() - 1] != '\\') path += '\\';
  CurrentBoard->debuggerFolder = path;
  SetDlgItemText(IDC_PATH, path);
}

// Copies the controls into the current board. With quietly set, no message appears and a stack
// size that is unreadable or above kMaxStack is replaced by the board's present one. Otherwise a
// bad size shows its message and returns false, with just the folder taken over by then.
bool CDebuggerDialog::TakeSettings(bool quietly) {
  CBoard& b = *CurrentBoard;
  TakePath();
  if (quietly) {
    BOOL read = FALSE;
    const UINT typed = GetDlgItemInt(IDC_STACK, &read, FALSE);
    stack_ = read && typed <= kMaxStack ? typed : b.stack;
  } else if (!UpdateData(TRUE)) {
    return false;
  }
  auto chosen = [this](int id, DWORD otherwise) {
    const int at = int(SendDlgItemMessage(id, CB_GETCURSEL));
    // CB_GETCURSEL gives -1 when nothing is selected; the board's present value is then kept.
    return at < 0 ? otherwise : DWORD(SendDlgItemMessage(id, CB_GETITEMDATA, WPARAM(at)));
  };
  b.interfaceChannel = WORD(chosen(IDC_INTERFACE, b.interfaceChannel));
  b.baudRate = chosen(IDC_BAUD, b.baudRate);
  b.quartzClock = WORD(chosen(IDC_QUARTZ, b.quartzClock));
  b.debuggerVersion = WORD(chosen(IDC_VERSION, b.debuggerVersion));
  // The cast loses nothing as long as kMaxStack fits in 16 bits.
  b.stack = WORD(stack_);
  return true;
}

void CDebuggerDialog::Save() {
  // The timer stops first, so no further tick is scheduled while the dialog is being stored and
  // closed.
  KillTimer(kStateTimer);
  const CBoard& b = *CurrentBoard;
  {
    const krt1::SettingsKey key(KeyOf(b.boardType));
    key.WriteString(kPathValue, b.debuggerFolder);
    key.WriteDword(kInterfaceValue, b.interfaceChannel);
    key.WriteDword(kBaudValue, b.baudRate);
    key.WriteDword(kQuartzValue, b.quartzClock);
    key.WriteDword(kVersionValue, b.debuggerVersion);
    key.WriteDword(kStackValue, b.stack);
  }
  EndDialog(IDOK);
}

void CDebuggerDialog::OnOK() {
  // A stack size out of range is shown its message; nothing is stored and the dialog stays.
  if (TakeSettings()) Save();
}

void CDebuggerDialog::OnTimer(UINT_PTR id) {
  if (id != kStateTimer) return;
  // The timer is stopped during the check because an error message box runs its own message loop,
  // in which further ticks would enter this handler again. It is restarted only when the dialog
  // stays open.
  KillTimer(kStateTimer);
  CBoard& b = *CurrentBoard;
  b.DebuggerState();
  if (b.ShowBoardErrors() == 1) {
    // The dialog closes without the user's doing, so the input is taken quietly: a message about
    // the stack size would hold up the closing.
    TakeSettings(true);
    Save();
    return;
  }
  ShowState();
  SetTimer(kStateTimer, kStateMs, nullptr);
}

void CDebuggerDialog::OnStart() {
  // The stack size is checked first: out of range, nothing is installed, written or started.
  if (!UpdateData(TRUE)) return;
  CBoard& b = *CurrentBoard;
  b.DebuggerState();
  b.ShowBoardErrors();
  if (!b.kernelFound || !b.interfaceFound) {
    // Installing happens only when one of the programs is missing. A nonzero result ends the start
    // with the buttons unchanged.
    if (b.InstallDebuggerKernel() != 0) return;
    // The programs just installed: their tasks take the settings.
    b.DebuggerState();
    b.ShowBoardErrors();
  }
  // The order matters: the controls are copied to the board object after the last DebuggerState
  // call, then written to the board, and the debugger starts with them.
  TakeSettings();
  b.WriteDebuggerParams();
  b.StartDebugger();
  GetDlgItem(IDC_STOP)->EnableWindow(TRUE);
  GetDlgItem(IDC_START)->EnableWindow(FALSE);
  ShowSettings();
  ShowState();
}

// Refreshes the state before acting. If either program is no longer found, no stop is sent and the
// buttons stay as they are.
void CDebuggerDialog::OnStop() {
  CBoard& b = *CurrentBoard;
  b.DebuggerState();
  ShowSettings();
  ShowState();
  b.ShowBoardErrors();
  if (!b.kernelFound || !b.interfaceFound) return;
  b.StopDebugger();
  GetDlgItem(IDC_STOP)->EnableWindow(FALSE);
  GetDlgItem(IDC_START)->EnableWindow(TRUE);
}

void CDebuggerDialog::OnHelp() { krt1::ShowHelpFile("krt32.chm", "krt32_help_debugging.htm"); }
