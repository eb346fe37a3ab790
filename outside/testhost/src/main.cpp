// testhost: runs one test plug-in (see --help).
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "orbw32.h"
#include "options.h"
#include "run.h"
#include "session.h"
#include "win32/clock.h"
#include "win32/codepage.h"
#include "win32/error.h"
#include "win32/handle.h"
#include "win32/format.h"
#include "win32/module.h"
#include "win32/path.h"
#include "win32/sync.h"
#include "win32/thread.h"

namespace {

using testhost::Session;

Session* g_session = nullptr;

// The callbacks the plug-in calls: C functions, the text formatted by the Windows
// formatter from the caller's arguments.
int HostOutput(DWORD userData, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = w32::FormatVa(format ? format : "", ap);
  va_end(ap);
  return g_session->OnText(userData, text);
}

void HostDone(DWORD userData) { g_session->OnDone(userData); }

std::string DefaultReportPath(const std::string& plugin) {
  std::filesystem::path dir = std::filesystem::path(w32::Krt32Home()) / "reports";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // The plug-in name may be a path; only its last part names the file.
  std::string base = std::filesystem::path(plugin).filename().string() + "-" + testhost::NowText("%Y%m%d-%H%M%S");
  std::filesystem::path path = dir / (base + ".txt");
  for (int i = 2; std::filesystem::exists(path); ++i) path = dir / (base + "-" + std::to_string(i) + ".txt");
  return path.string();
}

// The run's thread: one TestFunction call, then word to the main thread.
struct RunContext {
  int(WINAPI* testFunction)(TestParams*);
  TestParams* params;
  pthread_t mainThread;
  int returned = -1;
};

DWORD WINAPI RunThread(LPVOID parameter) {
  auto* run = static_cast<RunContext*>(parameter);
  run->returned = run->testFunction(run->params);
  pthread_kill(run->mainThread, SIGUSR1);
  return 0;
}

// Under the virtual clock a run whose threads all sit in timed waits, with nobody sleeping,
// would move time only when a wait has blocked for its whole time-out in real time. The
// host moves it on at once instead, to the earliest deadline, once the state has stood
// still for two checks: each wait then ends by its own time-out in simulated time.
constexpr int kStallCheckMs = 20;

class StalledWaits {
 public:
  void Check() {
    namespace clk = w32::clock;
    const int64_t now = clk::NowMs(), next = clk::NextPendingMs();
    const bool stalled = clk::PendingSleepers() == 0 && clk::PendingWaits() > 0 && next != clk::kNever;
    if (!stalled) {
      seen_ = false;
      return;
    }
    if (seen_ && now == now_ && next == next_) {
      clk::AdvanceTo(next);
      seen_ = false;
      return;
    }
    seen_ = true;
    now_ = now;
    next_ = next;
  }

 private:
  bool seen_ = false;
  int64_t now_ = 0, next_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  std::optional<testhost::Options> options = testhost::ParseOptions(argc, argv, &error);
  if (!options) {
    std::fprintf(stderr, "testhost: %s\nTry 'testhost --help'.\n", error.c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(testhost::Usage().c_str(), stdout);
    return 0;
  }
  const testhost::Options& o = *options;

  std::optional<testhost::Answers> answers;
  if (!o.answersFile.empty()) {
    answers = testhost::Answers::FromFile(o.answersFile, &error);
    if (!answers) {
      std::fprintf(stderr, "testhost: %s\n", error.c_str());
      return 2;
    }
  } else {
    answers = testhost::Answers::FromInput();
  }

  // Under the virtual clock from before the plug-in is loaded to after its run.
  if (o.virtualClock) w32::clock::UseVirtual(true);
  testhost::RunTimes times;
  w32::RunStartHooks();
  HMODULE plugin = LoadLibraryA(o.plugin.c_str());
  if (!plugin) {
    std::fprintf(stderr, "testhost: cannot load the test plug-in \"%s\": %s\n", o.plugin.c_str(),
                 w32::LastLoadErrorText());
    return 2;
  }
  using TestFunctionType = int(WINAPI*)(TestParams*);
  auto testFunction = reinterpret_cast<TestFunctionType>(GetProcAddress(plugin, "TestFunction"));
  if (!testFunction) {
    std::fprintf(stderr, "testhost: \"%s\" is no test plug-in: it has no TestFunction export\n", o.plugin.c_str());
    return 2;
  }

  DWORD cpuHandle = o.cpuHandle.value_or(0);
  if (o.cpu) {
    DWORD code = orb_connect_cpu(o.board, o.cpu->slot, o.cpu->layer, nullptr, &cpuHandle);
    if (code & 0xFFFF) {
      char text[80] = {};
      DWORD size = sizeof text;
      orb_get_error_message(static_cast<WORD>(code), &size, text);
      orb_clear_error();
      std::fprintf(stderr, "testhost: no connection to the CPU module at %u:%u of board %u: %s\n",
                   static_cast<unsigned>(o.cpu->slot), static_cast<unsigned>(o.cpu->layer),
                   static_cast<unsigned>(o.board), text);
      cpuHandle = 0;
    }
  }

  // The procedures open their tolerance files by plain name: the run has the tst folder
  // as its current folder. Paths of the host's own files stay where they were given.
  std::string reportFile = o.reportFile.empty() ? std::string() : std::filesystem::absolute(o.reportFile).string();
  std::string tstFolder = o.tstFolder;
  if (tstFolder.empty()) {
    std::error_code ec;
    std::filesystem::path installed = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "tst";
    if (!ec && std::filesystem::is_directory(installed, ec)) tstFolder = installed.string();
  }
  if (!tstFolder.empty() && chdir(tstFolder.c_str()) != 0) {
    std::fprintf(stderr, "testhost: cannot use the tolerance file folder %s: %s\n", tstFolder.c_str(), std::strerror(errno));
    return 2;
  }

  Session session(o, std::move(*answers));
  g_session = &session;
  TestParams& p = session.params();
  testhost::FillParams(p, o, cpuHandle, &HostOutput, &HostDone);

  // Ctrl-C and termination requests are taken by this thread alone, with sigtimedwait; the
  // run's thread tells it that the run is over with SIGUSR1.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  testhost::Outcome out;
  RunContext context{testFunction, &p, pthread_self()};
  HANDLE thread = CreateThread(nullptr, 0, &RunThread, &context, 0, nullptr);
  if (!thread) {
    std::fprintf(stderr, "testhost: cannot start the run's thread (error %u)\n", static_cast<unsigned>(GetLastError()));
    return 2;
  }
  int interrupts = 0;
  StalledWaits stalled;
  for (;;) {
    int sig;
    {
      w32::BlockedScope waiting;  // the host's own wait: time moves meanwhile
      const timespec tick{0, kStallCheckMs * 1000000};
      sig = sigtimedwait(&signals, nullptr, &tick);
    }
    if (sig < 0) {
      if (o.virtualClock && !session.WaitingForAnswer()) stalled.Check();
      continue;
    }
    if (sig == SIGUSR1) break;
    if (++interrupts == 1) {
      if (!session.RequestAbort(sig == SIGINT ? "by the operator (Ctrl-C)" : "by a termination request"))
        session.Show("[abort requested] the test is not running\n");
    } else {
      std::fflush(stdout);
      std::fprintf(stderr, "testhost: the run did not stop after the abort request; giving up\n");
      std::_Exit(2);
    }
  }
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  session.EndTimedActions();
  out.returned = context.returned;
  session.RemoveRunWiring();
  times.Stop();
  if (o.virtualClock) w32::clock::UseVirtual(false);

  testhost::Evaluate(p, session, out);

  std::string reportPath = reportFile.empty() ? DefaultReportPath(o.plugin) : reportFile;
  bool reported = testhost::WriteReport(reportPath, o, p, times, session.Transcript(), out);
  if (p.cpuHandle) orb_exit_cpu(&p.cpuHandle);

  const char* verdict = testhost::VerdictText(out.verdict);
  std::printf("testhost: %s: verdict %s; result %u (%s); status %d (%s); TestFunction returned %d\n",
              o.plugin.c_str(), verdict, static_cast<unsigned>(out.result), testhost::ResultText(out.result),
              static_cast<int>(out.status), testhost::StatusText(out.status), out.returned);
  if (!out.problem.empty()) std::printf("testhost: %s\n", out.problem.c_str());
  std::printf("testhost: %s\n", times.Summary().c_str());
  if (reported)
    std::printf("testhost: report written to %s\n", reportPath.c_str());
  else
    std::fprintf(stderr, "testhost: cannot write the report file %s\n", reportPath.c_str());
  std::fflush(stdout);
  return out.exitCode;
}
