// The Display page and the display task's PC side: the task found or installed at every
// change, the panel's settings and text sent to it.
#include "proppage_display.h"

#include <cstring>
#include <string>

#include "krt1.h"
#include "orb_calls.h"
#include "tarbus/loading_dialog.h"
#include "tcpu_resource.h"

namespace {

// The code with which the task-number query says that the program is not in the module.
// InstallTask installs on this code alone; other failures go back to its caller without an
// install.
constexpr WORD kNoTask = 0x08E0;
// Top of both sliders and of the contrast and brightness words. The brightness slider runs the
// other way round: a stored value of 1000 stands at position 4095 - 1000 = 3095, and position 4095
// stores 0.
constexpr int kSliderMax = 4095;
// Parameter words of the task.
constexpr DWORD kContrastAt = 8, kBrightnessAt = 10, kFontSizeAt = 12, kTypeAt = 14;

const char kDefaultText[] = "\r\n\r\n   Quorva KRT32 display";

// One entry of the type list. `data` is kept as the list entry's item data and reaches the task as
// parameter word kTypeAt, so the position in the list carries no meaning.
struct DisplayType {
  const char* name;
  DWORD data;
};
// The first entry's number, 1, has to match the displayType that OnInitDialog sets along with
// selecting entry 0; otherwise the list would show one panel while the task is set for another.
const DisplayType kTypes[] = {{"Hitachi SX16H003-ZZA", 1}, {"Sharp LQ057Q3DC02", 2}};
const DWORD kFontSizes[] = {8, 12, 14, 16, 18, 24};

}  // namespace

// ---- CDisplayTask ----

WORD CDisplayTask::InstallTask() {
  // Asks the module for the task number of kProgram and keeps it in taskNumber, which the other
  // calls to the task then use. The page calls this before every change, so a task that has gone
  // missing meanwhile is put back first.
  char base[MAX_PATH + 1] = {};
  GetKrt32Path(base);
  const std::string path = std::string(base) + "\\driver\\zoxtxtkb.exe";
  DWORD reserved = 0;
  WORD code = orbcall::Call(orbcall::orb_get_task_number_prog, cpuHandle, kProgram, &reserved, &taskNumber);
  if (code == kNoTask) {
    // A missing task is an expected outcome here, so its error is cleared before the install
    // begins.
    orbcall::Call(orbcall::orb_clear_error);
    OrbInstallRecord record{};
    // The record holds just a pointer into `path`; the string has to stay alive and unchanged
    // until the install call has returned.
    record.file = path.c_str();
    record.program = kProgram;
    record.reserved = 0;
    record.task = 0x3F0;
    record.taskType = 1;
    record.level = 0;
    record.interrupt = 0x79;
    record.flags = 0x800;
    record.dataSize = 0;
    code = orbcall::Call(orbcall::orb_transfer_and_install, cpuHandle, static_cast<const OrbInstallRecord*>(&record),
                         &taskNumber);
  }
  ApplySettings(false);  // not checked
  return code;
}

WORD CDisplayTask::ApplySettings(bool quick) {
  // A full apply writes the type word before procedure 2 is called, and procedure 4 follows in
  // both modes. The codes of the first two calls are dropped; the caller gets procedure 4's.
  if (!quick) {
    orbcall::Call(orbcall::orb_write_par_ushort, cpuHandle, taskNumber, kTypeAt, WORD(displayType));
    orbcall::Call(orbcall::orb_call_proc, cpuHandle, taskNumber, WORD(2));
  }
  return orbcall::Call(orbcall::orb_call_proc, cpuHandle, taskNumber, WORD(4));
}

WORD CDisplayTask::SetWord(DWORD at, DWORD value, bool quick) {
  // The value is cut to 16 bits, which the sliders' 0 to 4095 and the font sizes up to 24 fit. The
  // returned code belongs to ApplySettings, not to this write.
  orbcall::Call(orbcall::orb_write_par_ushort, cpuHandle, taskNumber, at, WORD(value));
  return ApplySettings(quick);
}

WORD CDisplayTask::GetWord(DWORD at, DWORD* value) {
  // Starts at zero so that *value is defined even when the read fails and leaves the word alone.
  WORD word = 0;
  const WORD code = orbcall::Call(orbcall::orb_read_par_ushort, cpuHandle, taskNumber, at, &word);
  *value = word;
  return code;
}

WORD CDisplayTask::SetContrast(DWORD value) {
  // The member keeps the last value asked for, whether or not the task accepts it. The quick apply
  // leaves out the type word and procedure 2.
  contrast = value;
  return SetWord(kContrastAt, value, true);
}

WORD CDisplayTask::GetContrast(DWORD* value) {
  const WORD code = GetWord(kContrastAt, value);
  // Copied whatever the code says, so after a failed read the member may hold the zero GetWord
  // began with.
  contrast = *value;
  return code;
}

WORD CDisplayTask::SetBrightness(DWORD value) {
  brightness = value;
  return SetWord(kBrightnessAt, value, true);
}

WORD CDisplayTask::GetBrightness(DWORD* value) {
  const WORD code = GetWord(kBrightnessAt, value);
  brightness = *value;
  return code;
}

WORD CDisplayTask::SetFontSize(DWORD value) {
  fontSize = value;
  // Unlike contrast and brightness, the font size goes with a full apply: type word, procedure 2,
  // then procedure 4.
  return SetWord(kFontSizeAt, value, false);
}

WORD CDisplayTask::GetFontSize(DWORD* value) { return GetWord(kFontSizeAt, value); }

WORD CDisplayTask::WriteText(WORD a, WORD b, const char* data, DWORD length) {
  // The origin goes first, through function 6, as four words or 8 bytes; the text follows through
  // function 5. Keep this order, since the text call itself carries no position.
  const WORD origin[4] = {a, b, 0xFFFF, 1};
  DWORD originLength = sizeof origin, none = 0;
  orbcall::Call(orbcall::orb_call_func, cpuHandle, taskNumber, WORD(6), static_cast<void*>(&originLength),
                static_cast<const void*>(origin), static_cast<void*>(&none), static_cast<void*>(nullptr));
  DWORD textLength = length;
  // The lengths are passed by address and the first call may have changed this one, so it is set
  // to zero again.
  none = 0;
  return orbcall::Call(orbcall::orb_call_func, cpuHandle, taskNumber, WORD(5), static_cast<void*>(&textLength),
                       static_cast<const void*>(data), static_cast<void*>(&none), static_cast<void*>(nullptr));
}

WORD CDisplayTask::ShowTaskError(WORD code) {
  if (code == 0) return 0;
  // One byte larger than the size announced below, so a message of the full 1000 characters still
  // ends in a zero byte.
  char text[1001] = {};
  DWORD size = 1000;
  orbcall::Call(orbcall::orb_get_error_message, code, static_cast<void*>(&size), static_cast<char*>(text));
  // Just the low 16 bits of the returned size count. With no message text, the box shows "---"
  // next to the code.
  if ((size & 0xFFFF) == 0) std::strcpy(text, "---");
  CString message;
  message.Format("Error!\r\n\r\nError message: %s\r\nError code: %hX hex\r\n\r\n", text, code);
  AfxMessageBox(message, MB_OK | MB_ICONSTOP);
  // Cleared last, after the message has been fetched and shown, so the failure does not linger
  // into the next call.
  orbcall::Call(orbcall::orb_clear_error);
  return code;
}

// ---- CProppageDisplay ----

IMPLEMENT_DYNCREATE(CProppageDisplay, CPropertyPage)

BEGIN_MESSAGE_MAP(CProppageDisplay, CPropertyPage)
ON_EN_CHANGE(IDC_DISPLAY_TEXT, OnTextChange)
ON_CBN_SELENDOK(IDC_DISPLAY_FONT, OnFontSize)
ON_CBN_SELENDOK(IDC_DISPLAY_TYPE, OnDisplayType)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CProppageDisplay::CProppageDisplay() : CPropertyPage(IDD_PROPPAGE_DISPLAY) {}

void CProppageDisplay::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_DISPLAY_TYPE, typeList);
  DDX_Control(pDX, IDC_DISPLAY_BRIGHTNESS, brightnessSlider);
  DDX_Control(pDX, IDC_DISPLAY_CONTRAST, contrastSlider);
  DDX_Control(pDX, IDC_DISPLAY_FONT, fontList);
  DDX_Control(pDX, IDC_DISPLAY_TEXT, textEdit);
}

BOOL CProppageDisplay::OnInitDialog() {
  // The base class runs DoDataExchange, which attaches the control members; none of them can be
  // used before this line.
  CPropertyPage::OnInitDialog();
  BeginWaitCursor();
  // The progress dialog shows on its own thread while the task is found or installed.
  CLoadingDialog progress(IDD_INSTALLING_DISPLAY);
  CWinThread* worker = BeginLoadingDialog(&progress);
  const WORD code = displayTask.InstallTask();
  EndLoadingDialog(&progress, worker);
  if (code != 0) {
    // The lists stay empty; the first change shows the error.
    orbcall::Call(orbcall::orb_clear_error);
    EndWaitCursor();
    return TRUE;
  }
  // Read from the task so that the sliders open at its present values instead of overwriting them.
  DWORD brightness = 0, contrast = 0;
  displayTask.GetBrightness(&brightness);
  displayTask.GetContrast(&contrast);
  for (const DisplayType& type : kTypes) typeList.SetItemData(typeList.AddString(type.name), type.data);
  typeList.SetCurSel(0);
  displayTask.displayType = 1;
  for (DWORD size : kFontSizes) {
    CString text;
    text.Format("%lu", size);
    // The item data is set at the index AddString returns, so size and text stay paired even if
    // the list sorts its entries as text, where "8" would come after "24".
    fontList.SetItemData(fontList.AddString(text), size);
  }
  // Selecting from code raises no CBN_SELENDOK, so OnFontSize does not run. The SetFontSize(24)
  // further down sends the matching value.
  fontList.SelectString(-1, "24");
  contrastSlider.SetRange(0, kSliderMax);
  brightnessSlider.SetRange(0, kSliderMax);
  contrastSlider.SetPos(int(contrast));
  brightnessSlider.SetPos(kSliderMax - int(brightness));
  // A fixed-pitch font for the text: "Courier", else "Courier New", else the edit's own.
  LOGFONT description{};
  // The edit's own font supplies height and weight, and just the face name is replaced. Without a
  // font the description stays zero and Windows picks defaults.
  if (CFont* current = textEdit.GetFont()) current->GetLogFont(&description);
  std::strcpy(description.lfFaceName, "Courier");
  bool made = textFont.CreateFontIndirect(&description);
  if (!made) {
    std::strcpy(description.lfFaceName, "Courier New");
    made = textFont.CreateFontIndirect(&description);
  }
  // The edit uses the font without owning it, so textFont is a member that lives as long as the
  // page and not a local.
  if (made) textEdit.SetFont(&textFont);
  displayTask.SetFontSize(24);
  textEdit.SetWindowText(kDefaultText);  // its change notification sends it
  SendText();
  EndWaitCursor();
  return TRUE;
}

void CProppageDisplay::SendText() {
  // Run again for each send, so the text goes to a task number that has just been looked up or
  // installed.
  WORD code = displayTask.InstallTask();
  if (code != 0) {
    displayTask.ShowTaskError(code);
    return;
  }
  CString text;
  textEdit.GetWindowText(text);
  const int length = text.GetLength() < kMaxText ? text.GetLength() : kMaxText;
  // A copy cut to the limit, so that a zero byte directly follows the last character sent. A text
  // of 12000 characters goes out as 9999 plus the zero, 10000 bytes; an empty text as the single
  // zero byte.
  std::string bytes(static_cast<LPCTSTR>(text), size_t(length));
  code = displayTask.WriteText(1, 1, bytes.c_str(), DWORD(length + 1));  // with its zero byte
  if (code != 0) displayTask.ShowTaskError(code);
}

void CProppageDisplay::OnTextChange() { SendText(); }

void CProppageDisplay::OnFontSize() {
  WORD code = displayTask.InstallTask();
  if (code != 0) {
    displayTask.ShowTaskError(code);
    return;
  }
  const int selected = fontList.GetCurSel();
  // GetCurSel gives -1 when nothing is selected, as with the empty lists left by a failed start;
  // there is no item data to read then.
  if (selected < 0) return;
  displayTask.SetFontSize(DWORD(fontList.GetItemData(selected)));
  code = displayTask.ApplySettings(false);
  if (code != 0) displayTask.ShowTaskError(code);
  // The text is sent again after the new size has been applied, even if applying it reported an
  // error.
  SendText();
}

void CProppageDisplay::OnDisplayType() {
  const WORD code = displayTask.InstallTask();
  if (code != 0) {
    displayTask.ShowTaskError(code);
    return;
  }
  const int selected = typeList.GetCurSel();
  if (selected < 0) return;
  displayTask.displayType = DWORD(typeList.GetItemData(selected));
  displayTask.ApplySettings(false);  // not checked
}

BOOL CProppageDisplay::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // lParam is the handle of the control that scrolled. It is zero for the window's own scroll bar,
  // and that case takes the normal route through the message map.
  if (message != WM_HSCROLL || !lParam) return CPropertyPage::OnWndMsg(message, wParam, lParam, result);
  WORD code = displayTask.InstallTask();
  if (code != 0) {
    displayTask.ShowTaskError(code);
    // `result` may be null, so it is tested before each write. Returning TRUE tells the class
    // library that the message is finished.
    if (result) *result = 0;
    return TRUE;  // no default handling
  }
  const int id = ::GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
  if (id == IDC_DISPLAY_CONTRAST) displayTask.SetContrast(DWORD(contrastSlider.GetPos()));
  if (id == IDC_DISPLAY_BRIGHTNESS) displayTask.SetBrightness(DWORD(kSliderMax - brightnessSlider.GetPos()));
  // The setters' own codes are dropped above, so the code of this call is the one reported to the
  // user.
  code = displayTask.ApplySettings(true);
  if (code != 0) displayTask.ShowTaskError(code);
  // The default handling: nothing is reflected to a trackbar, so the window's own.
  const LRESULT handled = DefWindowProc(message, wParam, lParam);
  if (result) *result = handled;
  return TRUE;
}

void CProppageDisplay::OnHelp() { ShowHelpFile("krt32.chm", "krt32_help_orbp11_display.htm", 0); }
