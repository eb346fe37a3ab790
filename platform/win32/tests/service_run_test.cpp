// Running services: StartService and the dispatcher of a service process, its controls and
// status, the calls' failures as a table of Windows' results, and the machine's boot.
#include <windows.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testing/home.h"
#include "testing/machine.h"
#include "testing/plain_user.h"
#include "testing/wait.h"
#include "win32/atomic_file.h"
#include "win32/dos_devices.h"
#include "win32/local_socket.h"
#include "win32/path.h"
#include "win32/services.h"

namespace {

// Runs a fixture program as a service and checks what the service manager reports from start to
// stop, kill, refusal and reboot. The helper below turns the program's host path into a Windows
// command line, to which a test can add an argument such as nodispatch that changes how it
// behaves. Tests create services through the class, start them and poll their status, since a
// state change can come later than the call that causes it. The fixture leaves service.args and
// service.controls in the test's home folder, and the process list shows whether a service process
// is alive.
std::string Fixture(const std::string& arguments = "") {
  std::string path = w32::HostToWindows(krt::testing::BuildDir() + "/tests/fixtures/fixture_service");
  return arguments.empty() ? path : path + " " + arguments;
}

class RunningServices : public krt::testing::HomeTest {
 protected:
  // Handles go first, then the machine is ended, and the start timeout goes back to 0 so that a
  // shortened one can't carry over into the next test. The base class takes down the home last,
  // after the steps that may still use it.
  void TearDown() override {
    for (SC_HANDLE h : open_) CloseServiceHandle(h);
    krt::testing::Machine::End();
    w32::SetStartTimeoutForTesting(0);
    HomeTest::TearDown();
  }
  // A null handle passes through unrecorded, so callers can still compare the result with nullptr
  // and TearDown closes just what was opened.
  SC_HANDLE Keep(SC_HANDLE h) {
    if (h) open_.push_back(h);
    return h;
  }
  SC_HANDLE Manager() { return Keep(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS)); }
  // The dependency list is a run of strings closed by an empty one: the written \0 ends RPCSS and
  // the literal's own terminator ends the list.
  SC_HANDLE Create(const char* name, const std::string& image, DWORD start = SERVICE_DEMAND_START,
                   const char* dependencies = "RPCSS\0") {
    return Keep(CreateServiceA(Manager(), name, name, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS, start,
                               SERVICE_ERROR_NORMAL, image.c_str(), nullptr, nullptr, dependencies, nullptr, nullptr));
  }
  // A failed query leaves the zeroed status, whose state 0 equals none of the SERVICE_ states, so
  // Reaches can't succeed by accident.
  static SERVICE_STATUS Status(SC_HANDLE s) {
    SERVICE_STATUS st{};
    EXPECT_TRUE(QueryServiceStatus(s, &st));
    return st;
  }
  static bool Reaches(SC_HANDLE s, DWORD state) {
    return krt::testing::WaitUntil([&] { return Status(s).dwCurrentState == state; }, 30000);
  }
  std::string Read(const char* file) {
    std::string text;
    w32::ReadWholeFile(home() + "/" + file, text);
    return text;
  }

  std::vector<SC_HANDLE> open_;
};

// A service runs with its arguments, answers its controls on the dispatcher's thread and
// ends with the stop control.
TEST_F(RunningServices, RunsAndAnswersControls) {
  SC_HANDLE s = Create("Fixture", Fixture());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Status(s).dwWin32ExitCode, static_cast<DWORD>(ERROR_SERVICE_NEVER_STARTED));
  LPCSTR args[] = {"-Service", "two words"};
  ASSERT_TRUE(StartServiceA(s, 2, args));
  EXPECT_TRUE(Reaches(s, SERVICE_RUNNING));
  // The first argument is the service's own name, here in lower case though it was created as
  // Fixture. The space stays inside the third one.
  EXPECT_EQ(Read("service.args"), "fixture|-Service|two words");
  EXPECT_EQ(w32::MachineProcesses().size(), 1u);

  SERVICE_STATUS st{};
  EXPECT_FALSE(StartServiceA(s, 0, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_ALREADY_RUNNING));
  // Codes 128 to 255 are left to services to define, so 200 reaches the handler while 5000 is out
  // of range. INTERROGATE comes first and fills st, which starts zeroed and is shared by the rows,
  // with the running state that the later rows also expect.
  struct Control {
    DWORD code;
    BOOL ok;
    DWORD error;
  } controls[] = {
      {SERVICE_CONTROL_INTERROGATE, TRUE, 0},
      {SERVICE_CONTROL_PAUSE, FALSE, ERROR_INVALID_SERVICE_CONTROL},  // not accepted
      {200, TRUE, 0},
      {5000, FALSE, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : controls) {
    SetLastError(0);
    EXPECT_EQ(ControlService(s, c.code, &st), c.ok) << c.code;
    if (!c.ok) {
      EXPECT_EQ(GetLastError(), c.error) << c.code;
    }
    EXPECT_EQ(st.dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING)) << c.code;
  }
  // A single line means that neither refused code got as far as the service's record, and that
  // INTERROGATE isn't recorded.
  EXPECT_EQ(Read("service.controls"), "200\n");

  // A malformed control closes its connection and changes nothing.
  const int fd = w32::local::Connect(w32::local::PrivateFolder("services"), "fixture.ctl");
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(w32::local::SendFrame(fd, "\x01\x00"));
  std::string reply;
  EXPECT_FALSE(w32::local::ReadFrame(fd, reply, 64));
  close(fd);
  EXPECT_EQ(Status(s).dwCurrentState, static_cast<DWORD>(SERVICE_RUNNING));

  EXPECT_TRUE(ControlService(s, SERVICE_CONTROL_STOP, &st));
  EXPECT_TRUE(Reaches(s, SERVICE_STOPPED));
  EXPECT_EQ(Status(s).dwWin32ExitCode, 0u);
  // The stopped status can be seen before the process has exited, so the empty process list is
  // waited for separately.
  EXPECT_TRUE(krt::testing::WaitUntil([] { return w32::MachineProcesses().empty(); }, 30000));
  EXPECT_FALSE(ControlService(s, SERVICE_CONTROL_STOP, &st));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_NOT_ACTIVE));
}

// A service whose process ends without saying so reads as stopped, aborted.
TEST_F(RunningServices, ProcessGoneIsStopped) {
  SC_HANDLE s = Create("Fixture", Fixture());
  ASSERT_TRUE(StartServiceA(s, 0, nullptr));
  EXPECT_TRUE(Reaches(s, SERVICE_RUNNING));
  const std::vector<DWORD> pids = w32::MachineProcesses();
  ASSERT_EQ(pids.size(), 1u);
  // SIGKILL can't be caught, so the service has no chance to report SERVICE_STOPPED itself and the
  // loss must be noticed from outside.
  kill(static_cast<pid_t>(pids[0]), SIGKILL);
  EXPECT_TRUE(Reaches(s, SERVICE_STOPPED));
  EXPECT_EQ(Status(s).dwWin32ExitCode, static_cast<DWORD>(ERROR_PROCESS_ABORTED));
  ASSERT_TRUE(StartServiceA(s, 0, nullptr));  // and it starts again
  EXPECT_TRUE(Reaches(s, SERVICE_RUNNING));
}

// StartService's failures as a table of Windows' results.
TEST_F(RunningServices, StartFailures) {
  Create("Disabled", Fixture(), SERVICE_DISABLED);
  Create("Dependent", Fixture(), SERVICE_DEMAND_START, "Missing\0");
  Create("NoProgram", "Z:\\nonexistent\\service");
  Create("NoDispatcher", Fixture("nodispatch"));
  Create("Ends", Fixture("exit"));
  // Two rows use Ends: with the start right the program runs and exits early, giving
  // ERROR_PROCESS_ABORTED, and without it the call is refused with ERROR_ACCESS_DENIED.
  struct Case {
    const char* name;
    DWORD access;
    DWORD error;
  } cases[] = {
      {"Disabled", SERVICE_START, ERROR_SERVICE_DISABLED},
      {"Dependent", SERVICE_START, ERROR_SERVICE_DEPENDENCY_FAIL},
      {"NoProgram", SERVICE_START, ERROR_FILE_NOT_FOUND},
      {"NoDispatcher", SERVICE_START, ERROR_SERVICE_REQUEST_TIMEOUT},
      {"Ends", SERVICE_START, ERROR_PROCESS_ABORTED},
      {"Ends", SERVICE_QUERY_STATUS, ERROR_ACCESS_DENIED},
      {"RPCSS", SERVICE_START, ERROR_SERVICE_ALREADY_RUNNING},
  };
  for (const auto& c : cases) {
    // The query right is added to each row so that Status works on the handle; it doesn't help the
    // start, which needs SERVICE_START.
    SC_HANDLE s = Keep(OpenServiceA(Manager(), c.name, c.access | SERVICE_QUERY_STATUS));
    ASSERT_NE(s, nullptr) << c.name;
    SetLastError(0);
    // Only the start that must time out waits less than the manager's 30 s.
    w32::SetStartTimeoutForTesting(c.error == ERROR_SERVICE_REQUEST_TIMEOUT ? 2000 : 0);
    EXPECT_FALSE(StartServiceA(s, 0, nullptr)) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
    EXPECT_EQ(Status(s).dwCurrentState, std::string(c.name) == "RPCSS" ? SERVICE_RUNNING : SERVICE_STOPPED) << c.name;
  }
  EXPECT_TRUE(w32::MachineProcesses().empty());  // the one that never connected was ended
  // From here to the end of the test the calls are a plain user's, who may connect to the manager
  // but not open a service for starting.
  krt::testing::PlainUser plain;
  SC_HANDLE scm = Keep(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT));
  EXPECT_EQ(OpenServiceA(scm, "Ends", SERVICE_START), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

// The dispatcher's side outside a process the manager started.
TEST_F(RunningServices, DispatcherNotStartedByTheManager) {
  Create("Fixture", Fixture());
  char name[] = "Fixture";
  auto main = [](DWORD, LPSTR*) {};
  const SERVICE_TABLE_ENTRYA table[] = {{name, main}, {nullptr, nullptr}};
  EXPECT_FALSE(StartServiceCtrlDispatcherA(table));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT));
  EXPECT_EQ(RegisterServiceCtrlHandlerA("Fixture", [](DWORD) {}), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_NOT_IN_EXE));
  SERVICE_STATUS st{};
  EXPECT_FALSE(SetServiceStatus(nullptr, &st));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // The program itself, started by hand, cannot connect either.
  std::string line = Fixture();
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 30000), static_cast<DWORD>(WAIT_OBJECT_0));
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  // Host exit codes keep just the low 8 bits: 1063 is 0x427, so the expected code is 0x27, or 39.
  EXPECT_EQ(code, static_cast<DWORD>(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT & 0xFF));  // a host exit code
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
}

// The machine boots once per host boot: running services are stopped, the DOS device
// table is emptied, the auto-start services start.
TEST_F(RunningServices, Boot) {
  SC_HANDLE automatic = Create("Automatic", Fixture(), SERVICE_AUTO_START);
  SC_HANDLE manual = Create("Manual", Fixture());
  ASSERT_TRUE(StartServiceA(manual, 0, nullptr));
  EXPECT_TRUE(Reaches(manual, SERVICE_RUNNING));
  ASSERT_TRUE(DefineDosDeviceA(DDD_RAW_TARGET_PATH, "COM5", "\\Device\\QvxCom0"));
  // After the reboot the one process left has to be Automatic's, since Manual is stopped and isn't
  // an auto-start service.
  krt::testing::Machine::Reboot();
  EXPECT_EQ(Status(manual).dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
  EXPECT_TRUE(Reaches(automatic, SERVICE_RUNNING));
  char target[64];
  EXPECT_EQ(QueryDosDeviceA("COM5", target, sizeof target), 0u);
  const std::vector<DWORD> booted = w32::MachineProcesses();
  ASSERT_EQ(booted.size(), 1u);

  w32::BootIfNeeded();  // this host boot has been booted
  EXPECT_EQ(w32::MachineProcesses(), booted);
  ASSERT_EQ(unlink((home() + "/boot").c_str()), 0);  // a host boot the machine has not seen
  // Opening the manager is enough to trigger the pending boot. The new process id is the proof
  // that Automatic was started afresh and not just found still running.
  SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  CloseServiceHandle(scm);
  EXPECT_TRUE(Reaches(automatic, SERVICE_RUNNING));
  const std::vector<DWORD> again = w32::MachineProcesses();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_NE(again[0], booted[0]);
}

}  // namespace
