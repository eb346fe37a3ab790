// The INS editor.
#include "ins_editor.h"

#include <commdlg.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <cstring>
#include <vector>

#include "ins_flags_dialog.h"
#include "krt1_calls.h"
#include "qvx_resource.h"
#include "scintilla.h"
#include "win32/atomic_file.h"
#include "win32/path.h"

namespace {

// Goes into the text of a new file as its first line. The leading apostrophe makes RunLine skip
// it, so it never reaches the interpreter.
constexpr char kHeader[] = "'QUORVA - INSTALLATION FILE";
// Pairs of description and pattern, each ended by a NUL. The list itself ends with an empty
// string, which the literal's own terminator supplies.
constexpr char kFilter[] = "Quorva installation files (*.ins) \0*.ins\0";
// Lies just below the 0x7FFFFFFE from which Append selects, so that position is beyond any text
// the pane can hold.
constexpr DWORD kMessagesLimit = 0x7FFFFFFD;

// Keyword lists of the lexer: commands, field names, values.
CString CommandWords() {
  // Ends without a space because the loop puts one before each word it adds: 4 prefixes times 7
  // words give 28 more, from " M2DEVICE" to " M8LOADMODUL".
  CString words = "ORBRESET ORBCONNECTCPU ORBLOADZOX ORBINST ORBPROC ORBFUNC ORBPAR ORBLOADMDD VIGILCONNECTCHANNELS "
                  "ORBFLASHFILE";
  for (const char* prefix : {"M2", "M6", "M7", "M8"})
    for (const char* word : {"DEVICE", "INST", "PAR", "PROC", "FUNC", "CMD", "LOADMODUL"}) {
      words += ' ';
      words += prefix;
      words += word;
    }
  return words;
}
constexpr char kFieldWords[] =
    "board slot layer zox file no usage task tasktype irq level flags datasize autoinit activate proc func start "
    "progno para name count index TIMEOUT RESET";
constexpr char kValueWords[] = "ORB_NI_TASK ORB_II_TASK ORB_TI_TASK ORB_DI_TASK";

// One row of SetUp's style table. A size of 0 or a null font sends no message for that attribute,
// so the style keeps what it had.
struct StyleSetting {
  int style;
  COLORREF fore;
  int size;  // 0: not set
  const char* font;
};
// Colours are COLORREF values, with red in the lowest byte: 0x0000FF is red, 0x008000 green and
// 0xFF0A0A blue.
const StyleSetting kStyles[] = {
    {STYLE_DEFAULT, 0x000000, 10, "Courier"}, {0, 0x000000, 10, "Courier"}, {4, 0x0000FF, 0, nullptr},
    {5, 0x000000, 0, nullptr},                 {3, 0x008000, 0, nullptr},    {1, 0xFF0A0A, 0, nullptr},
    {2, 0x787878, 0, nullptr},                 {8, 0x000000, 10, "Courier"}, {9, 0xFF00FF, 0, nullptr},
};

// Characters that make a selection no hexadecimal number for Insert flags.
constexpr char kNotHex[] = "qwrtzuiop\xFC\xE4\xF6lkjhgsyxvnm,.-!\xA7$%&/()=?";

CString CurrentFolder() {
  char buffer[MAX_PATH + 1] = {};
  GetCurrentDirectoryA(sizeof buffer, buffer);
  return buffer;
}

// An id without a string yields an empty text, since LoadString's result is not checked.
CString LoadText(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

// The chosen name's last extension gives way to ".ins"; a name without one gets it. Dots in
// the folders and before the last one stay ("plant.v2.ins" stays itself).
CString WithInsExtension(const CString& path) {
  // In "C:\a.b\plant" the dot at 4 lies before the slash at 6, so it belongs to the folder and
  // ".ins" is appended. For "plant.txt" the dot at 5 is beyond the missing slash's -1, which gives
  // "plant.ins".
  const int slash = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
  const int dot = path.ReverseFind('.');
  return (dot > slash ? path.Left(dot) : path) + ".ins";
}

// Whether the file holds a NUL (text mode ends its line's text there) or a Ctrl+Z (text mode
// ends the file there). A failed read throws its file exception.
bool HoldsCutCharacters(const CString& path) {
  // Binary mode, because text mode would hide the very characters looked for.
  CFile raw;
  CFileException error;
  // A failed open is thrown like a failed read, so OnFileOpen handles both in one catch block.
  if (!raw.Open(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary, &error))
    AfxThrowFileException(error.m_cause, error.m_lOsError, path);
  std::vector<char> chunk(65536);
  // Both searches are for a single character, so a match cannot be split between two chunks. Read
  // returns 0 at the end of the file.
  for (UINT n; (n = raw.Read(chunk.data(), UINT(chunk.size()))) > 0;)
    if (std::memchr(chunk.data(), '\0', n) || std::memchr(chunk.data(), '\x1A', n)) return true;
  return false;
}

}  // namespace

// Buttons and menu commands for the same action share one handler, so a change to a handler
// affects both ways of reaching it.
BEGIN_MESSAGE_MAP(CInsEditorDialog, CDialog)
ON_WM_CLOSE()
ON_BN_CLICKED(IDC_EXIT, OnExit)
ON_BN_CLICKED(IDC_SYNTAX_CHECK, OnSyntaxCheck)
ON_BN_CLICKED(IDC_EXECUTE_LINE, OnExecuteLine)
ON_BN_CLICKED(IDC_EXECUTE_ALL, OnExecuteAll)
ON_BN_CLICKED(IDC_INSERT_FLAGS, OnInsertFlags)
ON_COMMAND(ID_FILE_EXIT, OnExit)
ON_COMMAND(ID_TOOLS_SYNTAX_CHECK, OnSyntaxCheck)
ON_COMMAND(ID_TOOLS_EXECUTE_LINE, OnExecuteLine)
ON_COMMAND(ID_TOOLS_EXECUTE_ALL, OnExecuteAll)
ON_COMMAND(ID_TOOLS_INSERT_FLAGS, OnInsertFlags)
ON_COMMAND(ID_FILE_NEW, OnFileNew)
ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
ON_COMMAND(ID_FILE_SAVE, OnFileSave)
ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
ON_COMMAND(ID_EDIT_CUT, OnEditCut)
ON_COMMAND(ID_EDIT_PASTE, OnEditPaste)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CInsEditorDialog::CInsEditorDialog(CWnd* parent) : CDialog(IDD, parent) {}

// SendMessage returns after the message is handled, so callers may pass pointers to local buffers.
// The -1 lets the dialog work without an editing window, provided callers check a result before
// using it as a length or position.
LRESULT CInsEditorDialog::Sci(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!editorWindow) return -1;
  return ::SendMessageA(editorWindow, msg, wParam, lParam);
}

// A query that yields -1 (no editing window) counts as an empty text.
int CInsEditorDialog::LineCount() {
  const LRESULT n = Sci(SCI_GETLINECOUNT);
  return n > 0 ? int(n) : 0;
}

// The length includes the line's end characters, which Trim removes together with the blanks
// around the text. An empty result therefore also stands for a line of blanks.
CString CInsEditorDialog::LineText(int line) {
  const LRESULT length = Sci(SCI_LINELENGTH, WPARAM(line));
  if (length <= 0) return CString();
  std::string buffer(size_t(length) + 1, '\0');
  // SCI_GETLINE adds no terminating NUL, so the text is built from the returned count. A count
  // outside the buffer's range gives an empty text.
  const LRESULT got = Sci(SCI_GETLINE, WPARAM(line), reinterpret_cast<LPARAM>(buffer.data()));
  CString text(buffer.data(), got > 0 && got <= length ? int(got) : 0);
  text.Trim();
  return text;
}

// The text is copied by count and not up to the first NUL, so NULs inside it survive for
// WriteText.
CString CInsEditorDialog::WholeText() {
  const LRESULT length = Sci(SCI_GETLENGTH);
  if (length <= 0) return CString();
  // One byte more than the text, for the NUL that SCI_GETTEXT writes after it.
  std::string buffer(size_t(length) + 1, '\0');
  const LRESULT got = Sci(SCI_GETTEXT, WPARAM(length + 1), reinterpret_cast<LPARAM>(buffer.data()));
  return CString(buffer.data(), got > 0 && got <= length ? int(got) : 0);
}

// Inserts at the caret and leaves the caret behind the new text. The explicit length carries NULs
// along.
void CInsEditorDialog::AddText(const CString& text) {
  Sci(SCI_ADDTEXT, WPARAM(text.GetLength()), reinterpret_cast<LPARAM>(text.GetString()));
}

// Clearing is itself an undoable step, so the undo buffer is emptied after it; otherwise Undo
// would bring the previous file's text back into the new one.
void CInsEditorDialog::ClearText() {
  Sci(SCI_CLEARALL);
  Sci(EM_EMPTYUNDOBUFFER);
  Sci(SCI_SETSAVEPOINT);
}

// The path counts only with hasFile; the title for a new text has its empty brackets in the string
// resource.
void CInsEditorDialog::SetTitle(const CString& path, bool hasFile) {
  SetWindowText(hasFile ? LoadText(IDS_INS_TITLE_FILE) + "[" + path + "]" : LoadText(IDS_INS_TITLE_NEW));
}

BOOL CInsEditorDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  SendDlgItemMessage(IDC_MESSAGES, EM_LIMITTEXT, kMessagesLimit, 0);
  const CString insFolder = krt1::InsPath();
  // Must come before the change to the INS folder, because PostNcDestroy goes back to the folder
  // kept here.
  GetCurrentDirectoryA(sizeof savedDirectory, savedDirectory);
  if (!insFolder.IsEmpty()) SetCurrentDirectoryA(insFolder);

  // Loading the DLL registers the SCINTILLA_CLASS window class, so it has to precede
  // CreateWindowExA. If it fails, the dialog still opens, with editorWindow null.
  scintillaLibrary = LoadLibraryA("SciLexer.DLL");
  if (!scintillaLibrary) {
    ShowLoadError();
  } else {
    // GetWindowRect gives screen coordinates, while a child window is placed in its parent's
    // client coordinates, hence the conversion.
    CRect frame;
    ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_TEXT_FRAME), &frame);
    ScreenToClient(&frame);
    // The offsets keep the editing window inside the etched frame, so that its border stays
    // visible.
    editorWindow = ::CreateWindowExA(WS_EX_ACCEPTFILES, SCINTILLA_CLASS, "Source",
                                     WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_TABSTOP, frame.left + 2, frame.top + 3,
                                     frame.right - frame.left - 5, frame.bottom - frame.top - 5, m_hWnd, nullptr,
                                     AfxGetInstanceHandle(), nullptr);
  }
  if (editorWindow) AddText(kHeader);
  SetTitle(CString(), false);
  SetUp();
  // Inserting the header has moved the text off its save point and set modified through OnNotify.
  // Both are reset here, so closing an untouched new text asks nothing.
  Sci(SCI_SETSAVEPOINT);
  modified = 0;
  return TRUE;
}

void CInsEditorDialog::SetUp() {
  Sci(SCI_SETLEXER, SCLEX_INS);
  Sci(SCI_SETSTYLEBITS, 9);
  Sci(SCI_SETCARETPERIOD, 500);
  const CString commands = CommandWords();
  // Sets 0, 1 and 2 are commands, field names and values. The numbers must match what the lexer
  // expects of each list.
  Sci(SCI_SETKEYWORDS, 0, reinterpret_cast<LPARAM>(commands.GetString()));
  Sci(SCI_SETKEYWORDS, 1, reinterpret_cast<LPARAM>(kFieldWords));
  Sci(SCI_SETKEYWORDS, 2, reinterpret_cast<LPARAM>(kValueWords));
  // Rows are sent in table order, and each changes just its own style; nothing copies the default
  // style to the others.
  for (const StyleSetting& s : kStyles) {
    Sci(SCI_STYLESETFORE, WPARAM(s.style), LPARAM(s.fore));
    Sci(SCI_STYLESETBACK, WPARAM(s.style), LPARAM(0xFFFFFF));
    if (s.size) Sci(SCI_STYLESETSIZE, WPARAM(s.style), LPARAM(s.size));
    if (s.font) Sci(SCI_STYLESETFONT, WPARAM(s.style), reinterpret_cast<LPARAM>(s.font));
  }
}

void CInsEditorDialog::ShowLoadError() {
  MessageBox("The Scintilla DLL could not be loaded.", "Error loading Scintilla", MB_OK | MB_ICONSTOP);
}

// ---- Running lines ----

void CInsEditorDialog::Append(const CString& text) {
  // A selection starting beyond the text ends up at its end, so replacing it appends. FALSE keeps
  // the insertion out of the pane's undo.
  HWND pane = ::GetDlgItem(m_hWnd, IDC_MESSAGES);
  ::SendMessageA(pane, EM_SETSEL, 0x7FFFFFFE, 0x7FFFFFFF);
  ::SendMessageA(pane, EM_SCROLLCARET, 0, 0);
  ::SendMessageA(pane, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.GetString()));
}

void CInsEditorDialog::SetOutput(const CString& text) { SetDlgItemText(IDC_MESSAGES, text); }

// Returns 1 for an error and 0 otherwise, so callers can add results up or stop on them. With
// execute FALSE the interpreter is asked only to check the line. Line numbers in the messages
// count from 0, as the editing component's do.
int CInsEditorDialog::RunLine(int line, BOOL execute) {
  const CString text = LineText(line);
  // Empty lines and comments count as done and leave no trace in the messages. The test for empty
  // comes first because text[0] needs a character.
  if (text.IsEmpty() || text[0] == '\'' || text[0] == ';') return 0;
  CString help, output, error;
  const int result = interpreter.ExecuteLine(text, execute, help, output, error);
  CString shown;
  if (result == INS_LINE_DONE) {
    shown.Format("\r\n(%.3d) ", line);
    shown += text;
    if (!output.IsEmpty()) shown += " -> " + output;
    Append(shown);
    return 0;
  }
  // A warning is reported but returns 0, so OnExecuteAll goes on to the next line.
  if (result == INS_LINE_WARNING) {
    shown.Format("\r\n(%.3d) ", line);
    Append(shown + text + "\r\nWarning: " + error);
    return 0;
  }
  shown.Format("\r\nLine %d: ", line);
  Append(shown + text + "\r\n*************** Error ***************\r\n" + error);
  return 1;
}

// Goes through the whole text even after errors, to report them all in one pass, unlike
// OnExecuteAll.
void CInsEditorDialog::OnSyntaxCheck() {
  CWaitCursor wait;
  SetOutput("----------Syntax Check----------");
  DWORD errors = 0;
  const int lines = LineCount();
  for (int line = 0; line < lines; ++line) {
    // Moves the caret along with the check, which scrolls the text to the line and drops any
    // selection.
    Sci(SCI_GOTOLINE, WPARAM(line));
    errors += DWORD(RunLine(line, FALSE));
  }
  CString end;
  if (errors) end.Format("\r\n----------%lu Error(s)----------", errors);
  else end = "\r\n----------OK----------";
  Append(end);
}

void CInsEditorDialog::OnExecuteLine() {
  CWaitCursor wait;
  SetOutput("----------Installation----------");
  const LRESULT caret = Sci(SCI_GETCURRENTPOS);
  const LRESULT line = caret < 0 ? -1 : Sci(SCI_LINEFROMPOSITION, WPARAM(caret));
  const int result = line < 0 ? 0 : RunLine(int(line), TRUE);
  Append(result ? "\r\n----------Error----------" : "\r\n----------OK----------");
}

// Stops at the first error, leaving later lines unexecuted. Lines already executed are not undone
// here.
void CInsEditorDialog::OnExecuteAll() {
  CWaitCursor wait;
  SetOutput("----------Installation----------");
  const int lines = LineCount();
  for (int line = 0; line < lines; ++line)
    if (RunLine(line, TRUE)) {
      Append("\r\n----------Error----------");
      return;
    }
  Append("\r\n----------OK----------");
}

// Runs on changes to the text or caret, so it passes FALSE and executes nothing. The position
// pairs a line counted from 0 with the number of lines: the caret in the third of ten lines shows
// "2/10".
void CInsEditorDialog::LiveCheck() {
  const LRESULT caret = Sci(SCI_GETCURRENTPOS);
  const int line = caret < 0 ? 0 : int(Sci(SCI_LINEFROMPOSITION, WPARAM(caret)));
  CString position;
  position.Format("%ld/%ld", int32_t(line), int32_t(LineCount()));
  SetDlgItemText(IDC_POSITION, position);
  CString help, output, error;
  const int result = interpreter.ExecuteLine(LineText(line), FALSE, help, output, error);
  // Only INS_LINE_DONE shows OK, so a warning's text appears here as well.
  SetDlgItemText(IDC_SYNTAX, result == INS_LINE_DONE ? CString("OK") : error);
  CString shownHelp;
  GetDlgItemText(IDC_HELP_TEXT, shownHelp);
  // Setting the text again would scroll the help back to its top at each keystroke, so it is set
  // only when it differs.
  if (shownHelp != help) SetDlgItemText(IDC_HELP_TEXT, help);
}

BOOL CInsEditorDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  // While CreateWindowExA is still running, editorWindow is null and the component's first
  // notifications are passed over.
  if (header && editorWindow && header->hwndFrom == editorWindow) {
    switch (header->code) {
      case SCN_UPDATEUI:
      case SCN_MODIFIED: LiveCheck(); break;
      // The flag follows the component's save point, so undoing back to the saved text clears
      // modified again.
      case SCN_SAVEPOINTLEFT: modified = 1; break;
      case SCN_SAVEPOINTREACHED: modified = 0; break;
      default: break;
    }
  }
  return CDialog::OnNotify(wParam, lParam, pResult);
}

// ---- Insert flags ----

void CInsEditorDialog::OnInsertFlags() {
  CString selection;
  const LRESULT from = Sci(SCI_GETSELECTIONSTART), to = Sci(SCI_GETSELECTIONEND);
  // Without an editing window both positions are -1 and the selection stays empty.
  if (from >= 0 && to > from) {
    std::string buffer(size_t(to - from) + 1, '\0');
    Sci(SCI_GETSELTEXT, WPARAM(to - from + 1), reinterpret_cast<LPARAM>(buffer.data()));
    selection = buffer.c_str();
  }
  selection.Trim();
  selection.MakeLower();
  DWORD initial = 0;
  // A selection with a character from kNotHex is ignored and the dialog starts at 0; the list
  // needs lower case only, thanks to MakeLower. "1A4" starts it at 0x1A4, while "PDT" fails on its
  // "p".
  if (!selection.IsEmpty() && selection.FindOneOf(kNotHex) < 0 && sscanf(selection, "%lX", &initial) != 1) initial = 0;
  CInsFlagsDialog flags(initial, this);
  if (flags.DoModal() != IDOK) return;
  CString word;
  word.Format("%lX", flags.value);
  // Replaces the selection, or inserts at the caret if nothing is selected.
  Sci(SCI_REPLACESEL, 0, reinterpret_cast<LPARAM>(word.GetString()));
}

// ---- Files ----

// Asks to save a changed text; false when the user wanted it saved and it was not, so
// that the command asking stops and the text stays.
bool CInsEditorDialog::AskToSave() {
  if (modified != 1) return true;
  // Answering No returns true as well: the command goes on and the changes are dropped.
  if (AfxMessageBox("Do you want to save changes?", MB_YESNO | MB_ICONQUESTION) != IDYES) return true;
  return Save();
}

// Writes the whole text as text mode writes it (each "\n" as "\r\n") in path's place, whole
// or not at all, so that a failed write leaves the old file as it was.
bool CInsEditorDialog::WriteText(const CString& path) {
  const CString text = WholeText();
  const size_t length = static_cast<size_t>(text.GetLength());
  std::string out;
  out.reserve(length + length / 8);
  const char* p = text.GetString();
  for (size_t i = 0; i < length; ++i) {  // by length: a NUL in the text is written too
    if (p[i] == '\n') out += '\r';
    out += p[i];
  }
  // A name that cannot be converted comes back empty and counts as a failed write, before any file
  // is touched.
  const std::string host = w32::WindowsToHost(path.GetString());
  return !host.empty() && w32::ReplaceWholeFile(host, out) == 0;
}

// A save over the file that was opened cut short asks first: the text shown lacks what
// the cut characters hid.
bool CInsEditorDialog::MayReplace(const CString& path) {
  // Compared without regard to case, because Windows treats such names as the same file.
  if (cutFile.IsEmpty() || path.CompareNoCase(cutFile) != 0) return true;
  return MessageBox(path + " holds more than the text shown: characters that an INS file cannot hold, and what "
                           "they cut off.\r\nDo you want to replace it with the text shown?",
                    "Warning", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

// A text without a name goes to SaveAs, which makes its own checks. Otherwise true is returned
// only after the file was written, which AskToSave relies on before letting the text go.
bool CInsEditorDialog::Save() {
  if (fileName.IsEmpty()) return SaveAs();
  if (!editorWindow) {  // the text could not be shown: nothing is written over the file
    ShowLoadError();
    return false;
  }
  if (!MayReplace(fileName)) return false;
  if (!WriteText(fileName)) {
    MessageBox(LoadText(IDS_INS_FILE_ERROR), "ERROR", MB_OK | MB_ICONWARNING);
    return false;
  }
  // File and text now agree, so later saves need no question. This must wait for a successful
  // write, since a failed one leaves the longer file in place.
  if (fileName.CompareNoCase(cutFile) == 0) cutFile.Empty();
  SetTitle(fileName, true);
  modified = 0;
  Sci(SCI_SETSAVEPOINT);
  return true;
}

bool CInsEditorDialog::SaveAs() {
  if (!editorWindow) {
    ShowLoadError();
    return false;
  }
  char name[MAX_PATH + 1] = "*.ins";
  if (!fileName.IsEmpty()) {
    // strncpy adds no NUL when the name fills the buffer, so the last byte is set by hand.
    std::strncpy(name, fileName, sizeof name - 1);
    name[sizeof name - 1] = '\0';
  }
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = m_hWnd;
  ofn.lpstrFilter = kFilter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = name;
  ofn.nMaxFile = sizeof name;
  ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  // Cancel returns false, which through AskToSave also stops the command that wanted the save.
  if (!GetSaveFileNameA(&ofn)) return false;
  // The dialog asked about the name chosen; a different name written gets its own question.
  const CString chosen = name;
  // Choosing "plant.txt" writes "plant.ins", a file the dialog's own overwrite prompt did not
  // cover.
  const CString target = WithInsExtension(chosen);
  if (target != chosen && GetFileAttributesA(target) != INVALID_FILE_ATTRIBUTES &&
      MessageBox(target + " already exists.\r\nDo you want to replace it?", "Save As",
                 MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
    return false;
  if (!MayReplace(target)) return false;
  // Set before the write, so the name and title stay with the target even if the write fails,
  // while modified keeps its value.
  fileName = target;
  if (!WriteText(fileName)) {
    MessageBox("Could not save file: " + fileName, "ERROR", MB_OK | MB_ICONWARNING);
    SetTitle(fileName, true);
    return false;
  }
  if (fileName.CompareNoCase(cutFile) == 0) cutFile.Empty();
  Sci(SCI_SETSAVEPOINT);
  SetTitle(fileName, true);
  modified = 0;
  return true;
}

void CInsEditorDialog::OnFileSave() { Save(); }

void CInsEditorDialog::OnFileSaveAs() { SaveAs(); }

// cutFile is left alone: the file on disk still holds more than was shown, so saving the new text
// under its name still asks.
void CInsEditorDialog::OnFileNew() {
  if (!AskToSave()) return;
  ClearText();
  fileName.Empty();
  AddText(kHeader);
  SetTitle(CString(), false);
  modified = 0;
  Sci(SCI_SETSAVEPOINT);
}

void CInsEditorDialog::OnFileOpen() {
  if (!AskToSave()) return;
  char name[MAX_PATH + 1] = "*.ins";
  const CString folder = krt1::InsPath();
  OPENFILENAMEA ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = m_hWnd;
  ofn.lpstrFilter = kFilter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = name;
  ofn.nMaxFile = sizeof name;
  ofn.lpstrTitle = "Open Quorva installation file ...";
  // Points into folder, which must outlive the dialog call. Null leaves the choice of folder to
  // Windows.
  ofn.lpstrInitialDir = folder.IsEmpty() ? nullptr : folder.GetString();
  ofn.Flags = OFN_HIDEREADONLY;
  if (!GetOpenFileNameA(&ofn)) return;
  const CString chosen = name;
  CString text;
  bool cut = false;
  CStdioFile file;
  if (file.Open(chosen, CFile::modeRead | CFile::typeText)) {
    // A read that fails shows why and changes nothing: the part read is no text to save
    // over the whole file.
    try {
      // ReadString drops the line end, so "\n" is put back; the last line gets one even if the
      // file had none.
      CString line;
      while (file.ReadString(line)) text += line + "\n";
      file.Close();
      // Inside the try block because the scan can throw too, and a file that cannot be checked is
      // not taken over.
      cut = HoldsCutCharacters(chosen);
    } catch (CException* e) {
      char cause[512] = {};
      e->GetErrorMessage(cause, sizeof cause);
      // MFC exceptions caught by pointer belong to the catcher, who must delete them.
      e->Delete();
      // Abort closes the file without throwing, where Close could raise a second exception.
      file.Abort();
      MessageBox("Could not read file. " + chosen + "\r\n" + cause, "ERROR", MB_OK | MB_ICONSTOP);
      return;
    }
  } else {
    MessageBox("Could not open file. " + chosen, "ERROR", MB_OK);
  }
  // From here on the old text is given up, so name and cutFile change together with it.
  fileName = chosen;
  cutFile = cut ? chosen : CString();
  ClearText();
  Sci(SCI_CANCEL);
  // Loading is kept out of undo, so Undo cannot empty the file just opened. Collection must be
  // switched on again right after the insertion.
  Sci(SCI_SETUNDOCOLLECTION, 0);
  AddText(text);
  Sci(SCI_SETUNDOCOLLECTION, 1);
  if (editorWindow) ::SetFocus(editorWindow);
  Sci(EM_EMPTYUNDOBUFFER);
  // AddText left the caret at the end of the text.
  Sci(SCI_GOTOPOS, 0);
  SetTitle(fileName, true);
  modified = 0;
  // Comes after the insertion, which would otherwise count as a change by the user.
  Sci(SCI_SETSAVEPOINT);
  if (cut)
    MessageBox(chosen + " holds characters that an INS file cannot hold (NUL or Ctrl+Z).\r\nThe text shown ends "
                        "at them: a line at a NUL, the file at a Ctrl+Z.",
               "Warning", MB_OK | MB_ICONWARNING);
}

void CInsEditorDialog::OnEditCopy() { Sci(SCI_COPY); }
void CInsEditorDialog::OnEditCut() { Sci(SCI_CUT); }
void CInsEditorDialog::OnEditPaste() { Sci(SCI_PASTE); }

void CInsEditorDialog::OnHelp() { krt1::ShowHelpFile("krt32.chm", "krt32_help_insfile.htm"); }

// ---- Ending ----

void CInsEditorDialog::OnExit() {
  if (AskToSave()) EndDialog(IDOK);
}

// The default handling of WM_CLOSE would end in OnCancel, which does not ask about changes.
void CInsEditorDialog::OnClose() { OnExit(); }

// Enter reaches the dialog only from a button or field of its own: it is no command.
void CInsEditorDialog::OnOK() {}

void CInsEditorDialog::OnCancel() { EndDialog(IDCANCEL); }

// The window is gone: the folder the last file dialog left current becomes the INS folder,
// and the folder current at opening is current again.
void CInsEditorDialog::PostNcDestroy() {
  // The current folder must be read before the next line replaces it.
  krt1::SetInsPath(CurrentFolder());
  SetCurrentDirectoryA(savedDirectory);
  // The child window went with the dialog; null turns any later Sci call into a -1.
  editorWindow = nullptr;
  CDialog::PostNcDestroy();
}
