// The Macro page: the prepared commands, sending, the answer log and the command keys.
#include "proppage_macro.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "board_edit_dialogs.h"
#include "cpu_module.h"
#include "krt1.h"
#include "orb_calls.h"
#include "tcpu_resource.h"

namespace {

// The boot monitor's guard bytes after the address of its start command (24 06).
#define TCPU_START_GUARD "a5 5a"

// Text for the command list. OnSend drops everything from "//" on, and a line that begins with
// "//" is a heading that sends nothing. Letters such as SLN, pL or aE mark places where the user
// types hexadecimal bytes before sending. The guard macro joins its neighbours by literal
// concatenation, so the spaces around it belong to the strings.
const char* const kPrepared[] = {
    "",
    "// ********** Communication PC - ORB-16 **********",
    "00 00 // Check, if ORB-16 is ready.",
    "01 20 // Get Zox type.",
    "// ********** Configuration **********",
    "1b 02 10 10 // PC-Macro command interruptible by interrupt task.",
    "1b 02 00 10 // PC-Macro command not interruptible by interrupt task.",
    "3b 02 SLN f // Init module with eeprom data. #SLN:Slot/Layer #f:0=only if bit 0 of eeprom word 1 is 1, "
    "1=always",
    "// ********** Configuration area **********",
    "1e 22 SLN a // Read configuration register. #SLN:Slot/Layer #a:register address",
    "1f 04 SLN a wL wH // Write configuration register. #SLN:Slot/Layer #a:register address #w:data",
    "// ********** Memory access **********",
    "24 06 00 00 00 00 " TCPU_START_GUARD " // Hardware reset",
    "24 06 aE aF aG aH " TCPU_START_GUARD " // Start program at address. #a:address(32 Bit)",
    "26 f6 mL mH aE aF aG aH // Read block from address. #m:Number of byte(0...65531) #a:address(32 Bit)",
    "2e 0f n+6L n+6H aE aF aG aH // Write block to address. #n: Number of byte(0...65531) #a:address #b:data",
    "22 42 00 A - Get free memory size. #A:alignment of start(0:byte,1:word,2:dword,...)",
    "22 8a s A tL tH hL hH nE nF nG nH // Reserve memory. #s:strategy (0:get size,1/3:bottom to top/top to bottom "
    "as much as specified,2/7:bottom to top/top to bottom as much as possible but not more than specified "
    "#a:alignment (0:byte,1:word,2:dord,...) #t:number of task #h:use of memory #n:size of memory",
    "39 11 s // Cache on/off. #s(0:get status,1:off,2:write-through,3:write-back)",
    "// ********** System access **********",
    "27 12 pL pH // Read byte from 8-Bit port. #p:port",
    "27 22 pL pH // Read word from 16-Bit port. #p:port",
    "27 42 pL pH // Read dword from 32-Bit port. #p:port",
    "27 13 pL pH b // Write index to 8-Bit port then read byte from port+1. #p:port #i:index",
    "23 03 pL pH b // Write byte to 8-Bit port. #p:port #b:byte",
    "23 04 pL pH wL wH // Write word to 16-Bit port. #p:port #w:word",
    "23 06 pL pH wE wF wG wH // Write dword to 32-Bit port. #p:port #w:dword",
    "// ********** Buffer access **********",
    "60 8a s A tL tH hL hH nE nF nG nH // Allocate a buffer in the local RAM. #s:strategy #A:allignment #t:res. "
    "#h:res. #n:size in byte",
    "61 04 pE pF pG pH // Delete buffer. #p:buffer no",
    "62 04 pE pF pG pH // Clear buffer contents. #p:buffer no",
    "63 84 pE pF pG pH // Status of buffer. #p:buffer no",
    "64 14 pE pF pG pH // Read data byte from buffer. #p:buffer no",
    "65 24 pE pF pG pH // Read data word from buffer. #p:buffer no",
    "66 44 pE pF pG pH // Read data dword from buffer. #p:buffer no",
    "67 e8 mL mH s 00 pE pF pG pH // Read resp. copy block from buffer (as much as possible). #m:max. size "
    "#s:strategy #p:buffer no",
    "67 f8 mL mH s 00 pE pF pG pH // Read resp. copy block from buffer (all or nothing). #m:max. size #s:strategy "
    "#p:buffer no",
    "68 05 pE pF pG pH b // Write byte into buffer. #p:buffer no #b:data byte",
    "69 06 pE pF pG pH wL wH // Write word into buffer. #p:buffer no #w:data word",
    "6a 08 pE pF pG pH dE dF dG dH // Write dword into buffer. #p:buffer no #d:data dword",
    "6b 2e n+8L n+8H s 00 pE pF pG pH b1 ... bn // Write block into buffer (as much as possible). #n:size "
    "#s:strategy #p:buffer no #b:data bytes",
    "6b 0f n+8L n+8H s 00 pE pF pG pH b1 ... bn // Write block into buffer (all or nothing). #n:size #s:strategy "
    "#p:buffer no #b:data bytes",
    "// ********** EEPROM access **********",
    "28 f6 mL mH SLN aE aF aG // Read block from EEPROM. #m:no of bytes #SLN:slot/layer #a:rel. address of block",
    "29 0f n+6L n+6H SLN aE aF aG b1 ... bn // Write block into EEPROM. #m:no of bytes #SLN:slot/layer #a:rel. "
    "address of block #b:data bytes",
    "// ********** Clock access **********",
    "34 20 // Read status of clock.",
    "35 02 sL sH // Set clock mode. #s:mode",
    "36 30 // Read time of clock.",
    "36 80 // Read date and time of clock.",
    "37 08 H J M T W h m s // Set date and time of clock. #H:century #J:year #M:month #T:day #W:day of week "
    "#h:hours #m:minutes #s:seconds",
    "37 04 00 h m s // Set alarm of clock. #h:hours #m:minutes #s:seconds",
    "36 40 // Read alarm of clock. #h:hours #m:minutes #s:seconds",
    "47 0f n+4L n+4H aL aH b1 ... bn // Write to CMOS-RAM. #n:no of bytes #a:first address #b:data bytes",
    "46 f4 mL mH aL aH // Read from CMOS-RAM. #m:no of bytes #a:first address",
    "// ********** LED access **********",
    "30 00 // On-board LED on.",
    "31 00 // On-board LED off.",
    "33 10 // Read status of on-board led.",
};
// Neighbouring string literals merge when a comma is missing, which would silently join two
// entries into one; the count catches that. Headings and the empty first entry are counted, so
// change the number whenever an entry is added or removed.
static_assert(std::size(kPrepared) == 59, "the prepared entries");
#undef TCPU_START_GUARD

// Room kept for the next line. With a text limit of 30000, the log is emptied once its last line
// starts beyond character 29000.
constexpr DWORD kLogReserve = 1000;  // the log empties itself this close to its text limit

// The keys a command is typed with; the command field swallows every other key.
bool CommandKey(WPARAM key) {
  // Virtual key codes of digits and letters equal their ASCII codes and ignore Shift, so 'A' to
  // 'F' covers both cases. VK_LEFT to VK_DOWN takes in all four arrows. Enter is not in the set;
  // PreTranslateMessage has to deal with it before asking here.
  return key == VK_BACK || key == VK_SPACE || key == VK_END || key == VK_HOME || (key >= VK_LEFT && key <= VK_DOWN) ||
         key == VK_DELETE || (key >= '0' && key <= '9') || (key >= 'A' && key <= 'F') ||
         (key >= VK_NUMPAD0 && key <= VK_NUMPAD9);
}

}  // namespace

// Objects created through the runtime class start with a null cpuModule. It has to be set before
// the first command goes out, because OnSend uses it directly.
IMPLEMENT_DYNCREATE(CProppageMacro, CPropertyPage)

BEGIN_MESSAGE_MAP(CProppageMacro, CPropertyPage)
ON_BN_CLICKED(IDC_MACRO_SEND, OnSend)
ON_BN_CLICKED(IDC_MACRO_DELETE, OnDelete)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CProppageMacro::CProppageMacro() : CPropertyPage(IDD_PROPPAGE_MACRO) {}

// Deleting a null pointer does nothing, which covers a page that was never opened and one for
// which neither typeface could be made.
CProppageMacro::~CProppageMacro() { delete commandFont; }

void CProppageMacro::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_MACRO_UNCHECKED, uncheckedBox);
  DDX_Control(pDX, IDC_MACRO_LOG, answerLog);
  DDX_Control(pDX, IDC_MACRO_COMMAND, commandBox);
}

BOOL CProppageMacro::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // Dialog initialisation can run again for the same page object when its window is created anew;
  // the font of the earlier run would leak without this.
  delete commandFont;
  commandFont = new CFont;
  // Sizes are in tenths of a point, so 85 is 8.5 points. If neither typeface can be created, the
  // pointer returns to null and the box keeps its own font.
  if (!commandFont->CreatePointFont(85, "Courier New") && !commandFont->CreatePointFont(85, "Courier")) {
    delete commandFont;
    commandFont = nullptr;
  }
  if (commandFont) commandBox.SetFont(commandFont);
  // The box is made visible here for a non-zero user mode. OnSend tests the mode again, so a check
  // mark by itself does not choose the other send call.
  if (GetUserMode() != 0) uncheckedBox.ShowWindow(SW_SHOW);
  for (const char* entry : kPrepared) commandBox.AddString(entry);
  return TRUE;
}

// Appends one piece of text to the log; the caller supplies the line end. The log is emptied as a
// whole when it nears its limit, and older lines are not trimmed one by one.
void CProppageMacro::Log(const CString& line) {
  const int lastLine = answerLog.LineIndex(answerLog.GetLineCount() - 1);
  // Both numbers are made signed first, so a limit below the reserve gives a negative bound
  // instead of a huge unsigned one.
  if (lastLine > int(answerLog.GetLimitText()) - int(kLogReserve)) answerLog.SetWindowText("");
  const int end = answerLog.GetWindowTextLength();
  // An empty selection at the end makes ReplaceSel insert there; otherwise it would overwrite
  // whatever the user has marked in the log.
  answerLog.SetSel(end, end);
  answerLog.ReplaceSel(line);
}

// Takes the command from the box, strips its comment, turns it into bytes and sends them in one
// call. The outcome goes to the log as one line, and the bare command is then remembered in the
// list, after a failure too.
void CProppageMacro::OnSend() {
  CString text;
  commandBox.GetWindowText(text);
  // Done before the heading test, so that a heading with blanks in front is still recognised.
  text.Trim(' ');
  if (text.Left(2) == "//") return;
  const int comment = text.Find("//");
  // Find gives -1 when there is no comment, and position 0 has already returned above. "01 20 //
  // Get Zox type." has its comment at 6 and leaves "01 20 ", with the trailing blank kept.
  if (comment > 0) text = text.Left(comment);
  text.MakeUpper();
  // Every piece is read before anything is sent: a placeholder sends nothing.
  std::vector<BYTE> bytes;
  if (!ParseHexBytes(text, bytes)) {
    AfxMessageBox("Error! Wrong input.", MB_OK | MB_ICONSTOP);
    return;
  }
  // 64 KB each, so they live on the heap and not on the stack. The answer buffer is 36 bytes
  // larger than the capacity announced to the call.
  std::vector<BYTE> command(kBufferSize), answer(kBufferSize);
  std::copy(bytes.begin(), bytes.end(), command.begin());
  // The lengths are passed by address: going in they give the command's size and the room for
  // answer and status, and coming back they give what was filled.
  DWORD commandLength = DWORD(bytes.size()), answerLength = kAnswerCapacity, statusLength = kStatusCapacity;
  BYTE status[kStatusCapacity] = {};
  const bool unchecked = uncheckedBox.GetCheck() == BST_CHECKED && GetUserMode() != 0;
  const WORD code = orbcall::Call(unchecked ? orbcall::orb_send_macroX : orbcall::orb_send_macro, cpuModule->cpuHandle,
                                  static_cast<void*>(&commandLength), static_cast<void*>(&answerLength),
                                  static_cast<const void*>(command.data()), static_cast<void*>(answer.data()),
                                  static_cast<void*>(&statusLength), static_cast<void*>(status));
  CString line = text + " -> ";
  if (code == 0) {
    // The lengths come back as 16-bit values, never more than the buffers hold.
    const DWORD statusBytes = std::min<DWORD>(WORD(statusLength), kStatusCapacity);
    const DWORD answerBytes = std::min<DWORD>(WORD(answerLength), kAnswerCapacity);
    CString part;
    // Status bytes come first and the answer follows without a mark between them. Each byte is a
    // blank and two digits, so 5 appears as " 05".
    for (DWORD i = 0; i < statusBytes; ++i) {
      part.Format(" %.2hX", WORD(status[i]));
      line += part;
    }
    for (DWORD i = 0; i < answerBytes; ++i) {
      part.Format(" %.2hX", WORD(answer[i]));
      line += part;
    }
    Log(line + "\r\n");
  } else {
    CString error;
    error.Format("Error %hX\r\n", code);
    // Logged before the error box opens, so the failed command can already be read in the log
    // behind it.
    Log(line + error);
    cpuModule->ShowError(code);
  }
  for (int i = 0; i < commandBox.GetCount(); ++i) {
    CString entry;
    commandBox.GetLBText(i, entry);
    // The comparison is exact, against the upper-case text without its comment. "01 20 " therefore
    // differs from the prepared "01 20 // Get Zox type." and is added on first use; sending it
    // again finds it and adds nothing.
    if (entry == text) return;
  }
  // Inserted at the top, so the latest new command is the first entry and the prepared ones move
  // down.
  commandBox.InsertString(0, text);
}

// Empties the answer log alone; commands that OnSend added to the list remain.
void CProppageMacro::OnDelete() { answerLog.SetWindowText(""); }

BOOL CProppageMacro::PreTranslateMessage(MSG* msg) {
  // Applies to key presses aimed at the edit field inside the combo box. Keys for the log, the
  // buttons and the list go on to the base class unchanged.
  if (msg->message == WM_KEYDOWN && msg->hwnd == ::GetDlgItem(commandBox.GetSafeHwnd(), 1001)) {
    // The keypad's 0 and 7 to 9 type as the main keys do: the host's own message changes
    // before it translates it.
    WPARAM& key = msg->wParam;
    // The difference is 0x60 - 0x30 = 0x30, so keypad 7 (0x67) becomes '7' (0x37). `key` is a
    // reference into the message, which is how the change reaches later handling.
    if (key == VK_NUMPAD0 || (key >= VK_NUMPAD7 && key <= VK_NUMPAD9)) key -= VK_NUMPAD0 - '0';
    if (key == VK_RETURN) {
      OnSend();
      // TRUE ends the message here; passed on, Enter would press the sheet's default button.
      return TRUE;
    }
    if (!CommandKey(key)) return TRUE;
  }
  return CPropertyPage::PreTranslateMessage(msg);
}

void CProppageMacro::OnHelp() { ShowHelpFile("krt32.chm", "krt32_help_orbp11_macro.htm", 0); }
