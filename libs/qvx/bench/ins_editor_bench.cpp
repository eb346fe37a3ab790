// The INS editor without a display on a 10,000-line INS file, one line in ten wrong:
// opening it with the whole text coloured, and the syntax check with its output pane.
#include <afxwin.h>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ins_editor.h"
#include "scintilla.h"
#include "testing/ui_driver.h"

namespace {

// One line in ten is refused, so the 10,000-line file gives the 1000 errors that BM_SyntaxCheck
// looks for.
const char* const kLines[] = {
    "M8DEVICE 0 RESET QV8OS.BIN",
    "M8INST PROG.EXE 1 10 3 1000 80000000",
    "M8PAR 10 0 1 2 3 4 5 6 7 8",
    "m8proc 10 2",
    "M8FUNC 10 3 1 2 3 4",
    "M8CMD 12 DD 01 00 05 00 AA",
    "; a comment line",
    "ORBCONNECTCPU BOARD=0 SLOT=1 LAYER=0",
    "ORBFUNC TASK=1 FUNC=2 PARA=1 2 3 4 5 6 7 8",
    "M8LOADMODUL 1",  // refused
};

struct Setup {
  std::string windowsPath;
  // Sets the environment and writes the INS file. Both benchmarks hold a static Setup declared
  // ahead of the editor, so this has run before the editor's window is created, and only once for
  // each benchmark.
  Setup() {
    char exe[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    // readlink adds no terminator, so the string is built from the length it returns.
    std::string dir = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string(".");
    dir = dir.substr(0, dir.rfind('/'));
    setenv("KRT32_LIBRARY_PATH", (dir + "/../bin").c_str(), 1);
    setenv("KRT32_HEADLESS", "1", 1);
    char home[] = "/tmp/ins_editor_bench_XXXXXX";
    if (mkdtemp(home)) setenv("KRT32_HOME", home, 1);
    const std::string host = std::string(home) + "/setup.ins";
    FILE* f = std::fopen(host.c_str(), "wb");
    for (int i = 0; i < 10000; ++i) std::fprintf(f, "%s\r\n", kLines[i % 10]);
    std::fclose(f);
    // The host path in Windows form: "/tmp/a/setup.ins" becomes "Z:\tmp\a\setup.ins".
    windowsPath = "Z:" + host;
    for (char& c : windowsPath)
      if (c == '/') c = '\\';
  }
};

CWinApp app("ins_editor_bench");

// The editor as a window of its own, driven by its commands.
class Editor : public CInsEditorDialog {
 public:
  Editor() { Create(IDD, nullptr); }
  ~Editor() override { DestroyWindow(); }
  void Command(int id) { SendMessage(WM_COMMAND, WPARAM(id), 0); }
  LRESULT Sci(UINT msg, WPARAM w = 0, LPARAM l = 0) { return ::SendMessageA(editorWindow, msg, w, l); }
  // The editor lives on the benchmark's stack, so it must not delete itself with its window.
  void PostNcDestroy() override {}
};

void BM_OpenColoured(benchmark::State& state) {
  static Setup setup;
  krt::testing::FileDialogResponder files;
  Editor editor;
  for (auto _ : state) {
    // Each open command asks for a file again, so the answer is supplied in every iteration.
    files.Answer(setup.windowsPath);
    editor.Command(Editor::ID_FILE_OPEN);
    // An end of -1 means the end of the document; otherwise Scintilla would style only what it
    // needs to show.
    editor.Sci(SCI_COLOURISE, 0, -1);
  }
  // 10,000 lines that all end in a line break count as 10,001, the last one empty.
  if (editor.Sci(SCI_GETLINECOUNT) != 10001) state.SkipWithError("the file was not opened");
}
BENCHMARK(BM_OpenColoured)->Unit(benchmark::kMillisecond);

void BM_SyntaxCheck(benchmark::State& state) {
  static Setup setup;
  krt::testing::FileDialogResponder files;
  Editor editor;
  files.Answer(setup.windowsPath);
  // Opened once outside the loop, so that only the syntax check is timed.
  editor.Command(Editor::ID_FILE_OPEN);
  for (auto _ : state) editor.Command(Editor::IDC_SYNTAX_CHECK);
  CString output;
  editor.GetDlgItemText(Editor::IDC_MESSAGES, output);
  if (output.Find("----------1000 Error(s)----------") < 0) state.SkipWithError("unexpected output");
}
BENCHMARK(BM_SyntaxCheck)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
