// probehost: runs the test plug-in of a Tarbus module's type on the module above a T-X01
// test adapter, in this process as the test host does, while a window shows the run's
// lines; prompts come as boxes, Abort asks the test to stop. The report goes into the
// record's report folder.
#include "probehost.h"

#include <windows.h>

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>

#include "orbw32.h"
#include "run.h"
#include "session.h"
#include "user/driver.h"
#include "user/resource.h"
#include "win32/format.h"
#include "win32/module.h"
#include "win32/path.h"

namespace {

constexpr int IDD_RUN = 100;
constexpr int IDD_NUMBER = 101;
constexpr int IDC_LINES = 1000;
constexpr int IDC_PROMPT = 1001;
constexpr int IDC_NUMBER = 1002;
constexpr int IDC_ABORT = 1003;
// Posted to the run window whenever its text has changed; it carries no data, as RunProc reads the
// lines from g_run.
constexpr UINT kShowLines = WM_APP + 1;

using namespace user::dlg;

const user::DialogItem kRunItems[] = {
    EditText(IDC_LINES, {7, 7, 346, 180}, ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY | WS_VSCROLL),
    PushButton("Abort", IDC_ABORT, {303, 193, 50, 14}),
};
// WS_VISIBLE is needed here because this dialog is created modeless and nothing calls ShowWindow.
// The number dialog does without it, since a modal dialog is shown by the system.
const user::DialogTemplate kRun = {
    .style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CENTER | WS_VISIBLE | DS_SETFONT,
    .rect = {0, 0, 360, 214},
    .caption = "Module test",
    .font = {.pointSize = 8, .face = "MS Sans Serif"},
    .items = kRunItems,
};
const user::DialogItem kNumberItems[] = {
    LText("", IDC_PROMPT, {7, 7, 226, 32}),
    EditText(IDC_NUMBER, {7, 42, 80, 12}, ES_AUTOHSCROLL),
    DefPushButton("OK", IDOK, {129, 60, 50, 14}),
    PushButton("Abort", IDCANCEL, {183, 60, 50, 14}),
};
const user::DialogTemplate kNumber = {
    .style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CENTER | DS_SETFONT,
    .rect = {0, 0, 240, 81},
    .caption = "Module test",
    .font = {.pointSize = 8, .face = "MS Sans Serif"},
    .items = kNumberItems,
};
const user::DialogEntry kDialogs[] = {{IDD_RUN, &kRun}, {IDD_NUMBER, &kNumber}};
const user::ResourceTable kResources = {.dialogs = kDialogs};
KRT_RESOURCES(kResources);

// The test plug-in of each module type that sits above a test adapter.
struct PluginRow {
  WORD type;
  const char* plugin;
};
const PluginRow kPlugins[] = {
    {11, "chk_cpu"},   {12, "chk_cpu"},   {14, "chk_cpu"},   {16, "chk_relay"}, {20, "chk_ain"},
    {21, "chk_ain"},   {24, "chk_opto"},  {25, "chk_opto"},  {26, "chk_opto"},  {27, "chk_opto"},
    {28, "chk_opto"},  {29, "chk_opto"},  {32, "chk_ain"},   {36, "chk_ain"},   {40, "chk_dig"},
    {43, "chk_dig"},   {44, "chk_anio"},  {45, "chk_anio"},  {46, "chk_cond"},  {50, "chk_aout"},
    {54, "chk_cnt"},   {58, "chk_canb"},  {68, "chk_enc"},   {80, "chk_lan"},   {81, "chk_lan"},
    {82, "chk_ser"},   {84, "chk_sync"},  {88, "chk_ser"},   {91, "chk_fbus"},  {112, "chk_mixed"},
    {253, "chk_ser"},
};

// Returns null for a type without a row, which makes ProbeHost return 1 before it has loaded or
// connected anything.
const char* PluginFor(WORD type) {
  for (const PluginRow& row : kPlugins)
    if (row.type == type) return row.plugin;
  return nullptr;
}

// One run: the session, the window and the run's thread.
struct Run {
  // Borrowed from ProbeHost's stack, like the Run itself; both outlive the thread because
  // ProbeHost waits for it.
  testhost::Session* session = nullptr;
  // Set before the thread starts and destroyed after it has finished, so the thread can read it
  // without the lock. Null when the window could not be created; the run then goes on without it.
  HWND window = nullptr;
  // Guards lines, which the ShowTo callback extends while RunProc copies them into the window.
  std::mutex mutex;
  std::string lines;  // what the window shows, with CR LF line ends
  std::atomic<bool> ended{false};
  int(WINAPI* testFunction)(TestParams*) = nullptr;
  // Keeps -1 when the thread could not be created and the test function never ran.
  int returned = -1;
};

// The output and done callbacks and the dialog procedure get no pointer to the run, so they find
// it here. That allows one run at a time: ProbeHost refuses a call while this is set.
Run* g_run = nullptr;

int RunOutput(DWORD userData, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = w32::FormatVa(format ? format : "", ap);
  va_end(ap);
  return g_run->session->OnText(userData, text);
}

void RunDone(DWORD userData) { g_run->session->OnDone(userData); }

DWORD WINAPI RunThread(LPVOID parameter) {
  auto* run = static_cast<Run*>(parameter);
  // The result is stored before ended is set, so whoever sees ended also finds the result.
  run->returned = run->testFunction(&run->session->params());
  run->ended = true;
  if (run->window) ::PostMessageA(run->window, kShowLines, 0, 0);
  return 0;
}

INT_PTR CALLBACK RunProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case kShowLines: {
      // Held until the text has been handed over, as an append could move the string's buffer
      // under c_str().
      std::lock_guard lock(g_run->mutex);
      ::SetDlgItemTextA(dialog, IDC_LINES, g_run->lines.c_str());
      // The whole text was just replaced, so the caret is put behind the last character again.
      const int length = ::GetWindowTextLengthA(::GetDlgItem(dialog, IDC_LINES));
      ::SendDlgItemMessageA(dialog, IDC_LINES, EM_SETSEL, WPARAM(length), LPARAM(length));
      return TRUE;
    }
    case WM_COMMAND:
      // IsDialogMessage turns the Esc key into IDCANCEL, so Esc acts like the button. Neither
      // closes the window: the test is only asked to stop, and ProbeHost destroys the window once
      // the test function has returned.
      if (LOWORD(wParam) == IDC_ABORT || LOWORD(wParam) == IDCANCEL) {
        g_run->session->RequestAbort("by the operator");
        ::EnableWindow(::GetDlgItem(dialog, IDC_ABORT), FALSE);
      }
      return TRUE;
    default:
      return FALSE;
  }
}

struct NumberPrompt {
  std::string text;
  std::string answer;
};

INT_PTR CALLBACK NumberProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the pointer, so that message must use lParam instead.
  auto* prompt = reinterpret_cast<NumberPrompt*>(::GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      ::SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      ::SetDlgItemTextA(dialog, IDC_PROMPT, reinterpret_cast<NumberPrompt*>(lParam)->text.c_str());
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        char text[64] = {};
        ::GetDlgItemTextA(dialog, IDC_NUMBER, text, sizeof text);
        // Stored as typed, at most 63 characters and without a check that it is a number.
        prompt->answer = text;
        ::EndDialog(dialog, IDOK);
      } else if (LOWORD(wParam) == IDCANCEL) {
        ::EndDialog(dialog, IDCANCEL);
      }
      return TRUE;
    default:
      return FALSE;
  }
}

// A prompt of the test, asked on the run's thread: instructions and preparations as OK /
// Cancel boxes, questions as Yes / No / Cancel, numbers in a small dialog; Cancel aborts.
std::optional<std::string> Ask(const std::string& kind, const std::string& prompt) {
  HWND owner = g_run->window;
  std::string text = prompt;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (kind == "question") {
    const int answer = ::MessageBoxA(owner, text.c_str(), "Module test", MB_YESNOCANCEL | MB_ICONQUESTION);
    // Cancel and a box that could not be shown both end up as abort.
    return answer == IDYES ? "y" : answer == IDNO ? "n" : "abort";
  }
  if (kind == "number") {
    NumberPrompt prompt{text, {}};
    const INT_PTR result = ::DialogBoxParamA(w32::ThisModule(),
                                             MAKEINTRESOURCEA(IDD_NUMBER), owner, NumberProc, LPARAM(&prompt));
    // A result other than IDOK, including the -1 of a dialog that could not be created, aborts.
    return result == IDOK ? prompt.answer : "abort";
  }
  const int answer = ::MessageBoxA(owner, text.c_str(), "Module test", MB_OKCANCEL | MB_ICONINFORMATION);
  // A "prepare" prompt has its own pair of answers, "c" and "cancel"; the remaining kinds answer
  // with an empty string or "abort".
  if (answer != IDOK) return kind == "prepare" ? "cancel" : "abort";
  return kind == "prepare" ? "c" : "";
}

// The report's host path in the record's folder (made when missing); empty when the folder
// cannot be made.
std::string ReportPath(const ModuleTestRecord& record, const char* plugin) {
  // A path that fills the whole field has no terminator, so the length is bounded by the field's
  // size.
  std::string folder(record.reportFolder, strnlen(record.reportFolder, sizeof record.reportFolder));
  const std::filesystem::path dir = w32::WindowsToHost(folder);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // This check decides, not the error code: a folder that already existed is as good as a new one.
  if (!std::filesystem::is_directory(dir, ec)) return {};
  const std::string base = w32::Format("%s-type%u-slot%u-%s", plugin, unsigned(record.moduleType),
                                       unsigned(record.slot), testhost::NowText("%Y%m%d-%H%M%S").c_str());
  std::filesystem::path path = dir / (base + ".txt");
  // A second run within the same second would get the same name, so it takes the suffix -2, the
  // next one -3.
  for (int i = 2; std::filesystem::exists(path, ec); ++i) path = dir / (base + "-" + std::to_string(i) + ".txt");
  return path.string();
}

// The installation's tst folder beside the record's bin folder, where the procedures open
// their tolerance files by plain name; empty when there is none.
std::string TstFolder(const ModuleTestRecord& record) {
  std::string folder(record.programFolder, strnlen(record.programFolder, sizeof record.programFolder));
  if (folder.empty()) return {};
  std::error_code ec;
  // A bin folder .../bin leads to .../tst.
  const std::filesystem::path tst = std::filesystem::path(w32::WindowsToHost(folder)).parent_path() / "tst";
  return std::filesystem::is_directory(tst, ec) ? tst.string() : std::string();
}

// The run's current folder for its length: the tst folder, as the test host gives it; the
// caller's own folder comes back afterwards.
class RunFolder {
 public:
  // The current folder belongs to the whole process, so the run's thread sees it too. The object
  // must therefore exist before the thread starts and outlast it.
  explicit RunFolder(const std::string& folder) {
    if (folder.empty()) return;
    char here[4096];
    // Without a known way back the folder is left as it is.
    if (!::getcwd(here, sizeof here)) return;
    // Remembered only after a successful change, so the destructor does nothing when there was
    // none.
    if (::chdir(folder.c_str()) == 0) previous_ = here;
  }
  ~RunFolder() {
    if (!previous_.empty() && ::chdir(previous_.c_str()) != 0) {
      // The caller's folder has gone meanwhile: nothing left to go back to.
    }
  }
  // A copy would restore the caller's folder a second time, perhaps in the middle of another run.
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;

 private:
  std::string previous_;
};

// Either sign is enough. OutcomeText asks this before the verdict, so an aborted run is never
// announced as passed or failed.
bool Aborted(const testhost::Outcome& out) {
  return out.status == chk::kStatusAborted || out.result == chk::kResultAborted;
}

// What the run ended with, for the box that closes it.
std::string OutcomeText(const testhost::Outcome& out, const std::string& reportPath) {
  const char* verdict = Aborted(out)                            ? "Module test aborted."
                        : out.verdict == testhost::Verdict::Pass ? "Module test passed."
                        : out.verdict == testhost::Verdict::Fail ? "Module test failed."
                                                                 : "Module test ended without a verdict.";
  std::string text = w32::Format("%s\r\nResult: %u (%s)", verdict, unsigned(out.result), testhost::ResultText(out.result));
  if (!out.problem.empty()) text += "\r\n" + out.problem;
  return text + "\r\n\r\nTest-Report:\r\n" + w32::HostToWindows(reportPath);
}

// Tries the record's program folder first and falls back to the loader's own search by plain name.
HMODULE LoadPlugin(const ModuleTestRecord& record, const char* plugin) {
  std::string folder(record.programFolder, strnlen(record.programFolder, sizeof record.programFolder));
  if (!folder.empty())
    if (HMODULE module = ::LoadLibraryA((folder + "\\" + plugin + ".dll").c_str())) return module;
  return ::LoadLibraryA(plugin);
}

}  // namespace

KRT_API int ProbeHost(ModuleTestRecord* record) {
  if (!record || g_run) return 1;
  const char* plugin = PluginFor(record->moduleType);
  if (!plugin) return 1;
  HMODULE module = LoadPlugin(*record, plugin);
  auto testFunction = module ? reinterpret_cast<int(WINAPI*)(TestParams*)>(::GetProcAddress(module, "TestFunction"))
                             : nullptr;
  // The early returns up to the report path come before the CPU is connected and g_run is set, so
  // they have neither to undo.
  if (!testFunction) return 1;
  const std::string reportPath = ReportPath(*record, plugin);
  if (reportPath.empty()) return 1;

  testhost::Options options;
  options.plugin = plugin;
  options.board = record->board;
  options.adapter = {record->slot, record->adapterLayer};
  if (record->cpuSlot != 0) options.cpu = testhost::Position{record->cpuSlot, record->cpuLayer};
  // Modes 0 and 1 give the same options; only mode 3 differs.
  options.mddTest = record->mode == kModuleTestMdd;
  DWORD cpuHandle = 0;
  // The low word holds the error code. A failed connection does not stop the run: the driver's
  // error is cleared and the test gets handle 0.
  if (options.cpu && (orb_connect_cpu(record->board, record->cpuSlot, record->cpuLayer, nullptr, &cpuHandle) & 0xFFFF)) {
    orb_clear_error();
    cpuHandle = 0;
  }

  testhost::Session session(options, testhost::Answers::FromFunction(&Ask));
  Run run;
  run.session = &session;
  run.testFunction = testFunction;
  g_run = &run;
  session.ShowTo([&run](const std::string& text) {
    {
      std::lock_guard lock(run.mutex);
      for (char c : text) {
        // The edit control breaks lines only at CR LF. "a\n" becomes "a\r\n", while an existing
        // "\r\n" stays, even when its two characters arrive in separate calls.
        if (c == '\n' && (run.lines.empty() || run.lines.back() != '\r')) run.lines += '\r';
        run.lines += c;
      }
    }
    // Posted rather than sent, so the test does not wait for the window to redraw.
    if (run.window) ::PostMessageA(run.window, kShowLines, 0, 0);
  });
  TestParams& p = session.params();
  testhost::FillParams(p, options, cpuHandle, &RunOutput, &RunDone);
  testhost::RunTimes times;

  // The window stands until the run has ended; the caller's windows wait meanwhile.
  HWND owner = ::GetActiveWindow();
  RunFolder folder(TstFolder(*record));
  run.window = ::CreateDialogParamA(w32::ThisModule(),
                                    MAKEINTRESOURCEA(IDD_RUN), owner, RunProc, 0);
  if (owner) ::EnableWindow(owner, FALSE);
  // The test function blocks until the test is over, so it gets its own thread while this one
  // keeps the window and its Abort button alive.
  HANDLE thread = ::CreateThread(nullptr, 0, &RunThread, &run, 0, nullptr);
  // Without a thread nothing would ever set ended; the loop is skipped and a report is still
  // written, with the return value -1.
  if (!thread) run.ended = true;
  while (!run.ended) {
    ::MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_ALLINPUT);
    MSG msg;
    // The queue is emptied each time, because MsgWaitForMultipleObjects does not wake again for
    // messages it has already reported.
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // A message handled here must not be dispatched a second time.
      if (run.window && ::IsDialogMessageA(run.window, &msg)) continue;
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
  }
  // ended is set shortly before the thread returns, while it may still post to the window. Only
  // after this wait may the window and g_run go.
  if (thread) {
    ::WaitForSingleObject(thread, INFINITE);
    ::CloseHandle(thread);
  }
  // Enabled before the run window is destroyed; otherwise Windows could not activate the owner and
  // would bring another window to the front.
  if (owner) ::EnableWindow(owner, TRUE);
  if (run.window) ::DestroyWindow(run.window);
  g_run = nullptr;

  times.Stop();
  testhost::Outcome out;
  // Must be filled in before Evaluate, which receives the outcome together with the parameters and
  // the session.
  out.returned = run.returned;
  testhost::Evaluate(p, session, out);
  const bool written = testhost::WriteReport(reportPath, options, p, times, session.Transcript(), out);
  // Comes before the check of the report, so the CPU is released even when the report could not be
  // written.
  if (p.cpuHandle) orb_exit_cpu(&p.cpuHandle);
  if (!written) return 1;
  ::MessageBoxA(owner, OutcomeText(out, reportPath).c_str(), "Module test",
                MB_OK | (out.verdict == testhost::Verdict::Pass && !Aborted(out) ? MB_ICONINFORMATION : MB_ICONWARNING));
  return 0;
}
