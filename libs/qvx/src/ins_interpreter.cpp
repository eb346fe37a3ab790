// The INS interpreter: line dispatch, file runs and their boxes.
#include "ins_interpreter.h"
#include "mfc/app.h"

#include <cstring>
#include <string_view>

#include "ins_driver_access.h"
#include "ins_line.h"
#include "ins_tokens.h"
#include "qvx_error_text.h"

// Runs installation text line by line. RunFile reads a file and hands each line to ExecuteLine,
// which upper-cases and trims a copy, picks the first kCommands entry whose keyword the copy
// starts with, and calls its handler. A board command goes to m_board only when execute is set, so
// the same path serves for a syntax check. The outcome comes back as a line code, with the help,
// output and error strings and m_errorCode beside it. RunFile stops at the first line error but
// goes on after a warning.
int CInsInterpreter::ErrorSeen = 0;

namespace {

constexpr char kKeywordSummary[] =
    "Tarbus Commands: ORBRESET, ORBCONNECTCPU, ORBLOADZOX, ORBINST, ORBPROC, ORBFUNC, ORBPAR, "
    "ORBLOADMDD, ORBFLASHFILE\r\nQVx Commands:  MxDEVICE, MxINST, MxPAR, MxPROC, MxFUNC, MxCMD "
    "(x=2,6,7,8)";
constexpr char kCommentHelp[] = "' ; Comment text";
constexpr char kBoxCaption[] = "Quorva - Installation File";
constexpr char kRule[] = "\r\n______________________________\r\n\r\n";

using Handler = int (CInsInterpreter::*)(CInsInterpreter::Line&);

}  // namespace

// The keywords in the order they are tried; a line selects the first one it starts with.
struct CInsInterpreter::Command {
  // Must be upper case, as it is compared with the upper-cased line.
  std::string_view keyword;
  const char* help;  // null: the command has no syntax line (LINKTIME)
  Handler handler;
};

// Matching is by prefix and the first hit wins, so a keyword that begins with another one has to
// stand before it. A longer word is accepted too: M8INSTALL selects M8INST.
const CInsInterpreter::Command CInsInterpreter::kCommands[] = {
    {"M8DEVICE", "MxDEVICE adr [TIMEOUT=time] [RESET osname]", &CInsInterpreter::QvxDevice},
    {"M7DEVICE", "MxDEVICE adr [TIMEOUT=time] [RESET osname]", &CInsInterpreter::QvxDevice},
    {"M6DEVICE", "MxDEVICE adr [TIMEOUT=time] [RESET osname]", &CInsInterpreter::QvxDevice},
    {"M2DEVICE", "MxDEVICE adr [TIMEOUT=time] [RESET osname]", &CInsInterpreter::QvxDevice},
    {"M8INST", "MxINST filename number task interrupt datasize flags", &CInsInterpreter::QvxInstall},
    {"M7INST", "MxINST filename number task interrupt datasize flags", &CInsInterpreter::QvxInstall},
    {"M6INST", "MxINST filename number task interrupt datasize flags", &CInsInterpreter::QvxInstall},
    {"M2INST", "MxINST filename number task interrupt datasize flags", &CInsInterpreter::QvxInstall},
    {"M8PAR", "MxPAR task start b1 [b2] [b3] ... [bm]", &CInsInterpreter::QvxPar},
    {"M7PAR", "MxPAR task start b1 [b2] [b3] ... [bm]", &CInsInterpreter::QvxPar},
    {"M6PAR", "MxPAR task start b1 [b2] [b3] ... [bm]", &CInsInterpreter::QvxPar},
    {"M2PAR", "MxPAR task start b1 [b2] [b3] ... [bm]", &CInsInterpreter::QvxPar},
    {"M8PROC", "MxPROC task procnr", &CInsInterpreter::QvxProc},
    {"M7PROC", "MxPROC task procnr", &CInsInterpreter::QvxProc},
    {"M6PROC", "MxPROC task procnr", &CInsInterpreter::QvxProc},
    {"M2PROC", "MxPROC task procnr", &CInsInterpreter::QvxProc},
    {"M8FUNC", "MxFUNC task funcnr [p1] [p2] ... [pn]", &CInsInterpreter::QvxFunc},
    {"M7FUNC", "MxFUNC task funcnr [p1] [p2] ... [pn]", &CInsInterpreter::QvxFunc},
    {"M6FUNC", "MxFUNC task funcnr [p1] [p2] ... [pn]", &CInsInterpreter::QvxFunc},
    {"M2FUNC", "MxFUNC task funcnr [p1] [p2] ... [pn]", &CInsInterpreter::QvxFunc},
    {"M8CMD", "MXCMD code format [p1] ... [pn]", &CInsInterpreter::QvxMacro},
    {"M7CMD", "MXCMD code format [p1] ... [pn]", &CInsInterpreter::QvxMacro},
    {"M6CMD", "MXCMD code format [p1] ... [pn]", &CInsInterpreter::QvxMacro},
    {"M2CMD", "MXCMD code format [p1] ... [pn]", &CInsInterpreter::QvxMacro},
    {"LINKTIME", nullptr, nullptr},
    {"ORBRESET", "ORBRESET board=", &CInsInterpreter::OrbReset},
    {"ORBCONNECTCPU", "ORBCONNECTCPU board= slot= layer=", &CInsInterpreter::OrbConnectCpu},
    {"ORBLOADZOX", "ORBLOADZOX zox=\"\"", &CInsInterpreter::OrbLoadZox},
    {"ORBINST",
     "ORBINST file=\"\" no= [task=] [tasktype=] [level=] [irq=] [datasize=] [autoinit] [activate]",
     &CInsInterpreter::OrbInstall},
    {"ORBPROC", "ORBPROC task= proc=", &CInsInterpreter::OrbProc},
    {"ORBFUNC", "ORBFUNC task= func= para=", &CInsInterpreter::OrbFunc},
    {"ORBPAR", "ORBPAR task= start= para", &CInsInterpreter::OrbPar},
    {"ORBLOADMDD", "ORBLOADMDD slot= layer= progno=", &CInsInterpreter::OrbLoadMdd},
    {"ORBFLASHFILE", "ORBFLASHFILE file=", &CInsInterpreter::OrbFlashFile},
    {"VIGILCONNECTCHANNELS", "VIGILCONNECTCHANNELS name= count= index=",
     &CInsInterpreter::VigilConnectChannels},
};

// A null board selects the shared driver access. A board passed in is not deleted here and must
// outlive the interpreter, because the destructor may still call it.
CInsInterpreter::CInsInterpreter(DWORD flags, CInsBoardAccess* board)
    : m_board(board != nullptr ? board : &CInsDriverAccess::Instance()) {
  SetFlags(flags);
}

CInsInterpreter::~CInsInterpreter() {
  // m_cpu is filled by OrbConnectCpu, which exits an earlier connection before it makes a new one,
  // so only the last one is left to end here. Zero means there is none.
  if (m_cpu != 0) m_board->OrbExitCpu(m_cpu);
}

int CInsInterpreter::ExecuteLine(const CString& line, BOOL execute, CString& help, CString& output,
                                 CString& error) {
  // help is not emptied, so a LINKTIME line leaves the caller's previous help text standing.
  output.Empty();
  error.Empty();
  const int length = line.GetLength();
  std::memcpy(m_text.GetBuffer(length), static_cast<LPCTSTR>(line), static_cast<size_t>(length));
  // The explicit length keeps a line with a NUL in it whole; without it the string would be cut at
  // the first NUL.
  m_text.ReleaseBuffer(length);
  // Line holds references only: changes to l.text change m_text, while raw keeps the line as read
  // for messages. It must not outlive this call.
  Line l{line, m_text, execute, help, output, error, m_fields};
  // Lets keywords and keys match in any case. File names and other values taken from l.text are
  // upper-cased with them.
  l.text.MakeUpper();
  l.text.Trim();  // all white space, as a CR left by text mode from a CR LF text
  if (l.text.IsEmpty()) {
    help = kKeywordSummary;
    return INS_LINE_DONE;
  }
  if (l.text[0] == '\'' || l.text[0] == ';') {
    help = kCommentHelp;
    return INS_LINE_DONE;
  }
  // A view into the buffer of l.text, valid only until that string changes; it is not used again
  // once a handler has run.
  const std::string_view text(l.text, static_cast<size_t>(l.text.GetLength()));
  for (const Command& c : kCommands) {
    if (!text.starts_with(c.keyword)) continue;
    if (c.handler == nullptr) return INS_LINE_DONE;
    help = c.help;
    // Preset before the handler runs, and still there when a correct line is only checked with
    // execute off. Callers must therefore go by the returned line code, not by whether error is
    // empty.
    error = "Parameter error";
    return (this->*c.handler)(l);
  }
  help = kKeywordSummary;
  error = "No Keyword";
  m_errorCode = INS_SYNTAX_ERROR;
  return INS_LINE_ERROR;
}

// Returns INS_OK or the error code left by the lines. m_errorCode is cleared once here, not by
// ExecuteLine, so a code set by one line stays until another replaces it.
WORD CInsInterpreter::RunFile(LPCTSTR path) {
  m_errorCode = INS_OK;
  ErrorSeen = 0;
  CStdioFile file;
  // A file that cannot be read to its end is reported as one that cannot be opened.
  auto notRead = [this] {
    if (m_flags & INS_SHOW_ERRORS) AfxMessageBox("Installation file error.\r\nFile could not be opened!");
    m_errorCode = INS_FILE_NOT_OPENED;
    return m_errorCode;
  };
  if (path == nullptr || !file.Open(path, CFile::modeRead | CFile::typeText)) return notRead();
  const BOOL execute = (m_flags & INS_EXECUTE) != 0;
  CString raw, help, output, error;
  // Gives 1 for a line, 0 at the end of the file and -1 for a read failure. MFC throws the
  // exception by pointer, so it has to be deleted here.
  auto next = [&file, &raw]() -> int {
    try {
      return file.ReadString(raw) ? 1 : 0;
    } catch (CFileException* e) {
      e->Delete();
      return -1;
    }
  };
  int got;
  while ((got = next()) > 0) {
    int result = ExecuteLine(raw, execute, help, output, error);
    if (result == INS_LINE_WARNING) {
      if (m_flags & INS_SHOW_WARNINGS)
        ShowBox(CString("Warning") + kRule + raw + "\r\n" + error, MB_ICONERROR);
    } else if (result == INS_LINE_ERROR) {
      // Closed before the box opens, so the file is not held while the box waits for the user.
      file.Close();
      if (m_flags & INS_SHOW_ERRORS) {
        CString title = execute ? "Error at installation" : "Error at syntax check";
        ShowBox(title + kRule + raw + "\r\n" + error, MB_ICONERROR);
      }
      return m_errorCode;
    }
  }
  file.Close();
  // Lines before the failed read have already been carried out and are not undone.
  if (got < 0) return notRead();
  if (m_flags & INS_SHOW_FINISHED) ShowBox("Installation finished!", MB_ICONINFORMATION);
  return m_errorCode;
}

void CInsInterpreter::ShowBox(const CString& text, UINT icon) const {
  // With no owner window, MB_TASKMODAL is what disables the thread's top-level windows while the
  // box is open.
  MessageBoxA(nullptr, text, kBoxCaption, MB_OK | icon | MB_TASKMODAL);
}

CString ins::LibraryErrorText(WORD result, WORD& errorCode) {
  const BYTE errClass = HIBYTE(result);
  const BYTE code = LOBYTE(result);
  char buffer[kQvxErrorTextSize];
  qvx_error_text(buffer, errClass, code);
  CString detail;
  detail.Format("Error Class: %hX hex\r\nError Code: %hX hex", static_cast<WORD>(errClass),
                static_cast<WORD>(code));
  // The bytes change places: result 0x0203 has class 2 and code 3, and gives 3 * 256 + 2 = 0x0302.
  // Code that compares errorCode must use this order, not that of result.
  errorCode = static_cast<WORD>(code * 256 + errClass);
  return CString(buffer) + "\r\n" + detail;
}

// This and the two wrappers below pass m_errorCode by reference, so asking for the text can also
// change the code that RunFile returns.
CString CInsInterpreter::LibraryErrorText(WORD result) { return ins::LibraryErrorText(result, m_errorCode); }

CString CInsInterpreter::LastErrorReport() { return CInsDriverAccess::LastErrorReport(m_errorCode); }

CString CInsInterpreter::OrbErrorText(WORD code) { return CInsDriverAccess::OrbErrorText(code, m_errorCode); }

// Returns the line code so that a handler can refuse a line in a single return statement.
int CInsInterpreter::SyntaxError(Line& l) {
  l.error = "Parameter error";
  m_errorCode = INS_SYNTAX_ERROR;
  return INS_LINE_ERROR;
}
