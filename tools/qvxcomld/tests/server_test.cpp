// The program qvxcomld run as a process: its command line, the registry and service
// database after each option, key for key, and its start-up run of the task loader.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_test.h"
#include "loader_fixture.h"
#include "program_fixture.h"
#include "server.h"
#include "testing/plain_user.h"
#include "testing/wait.h"
#include "win32/services.h"

namespace {

using qvxcomld::testing::DeviceSpec;

const std::string kAppIdKey = std::string("AppID\\") + qvxcomld::kAppId;
const std::string kClassKey = std::string("CLSID\\") + qvxcomld::kClsid;

class Qvxcomld : public qvxcomld::testing::ProgramTest {
 protected:
  // Every key and value below HKEY_CLASSES_ROOT: "key" for a key, "key: name=data" for a
  // value ("@" the default value).
  static std::vector<std::string> Classes() {
    // Sorted like the list from Registered, so the comparison does not depend on the order in
    // which the registry enumerates.
    std::vector<std::string> out;
    Walk(HKEY_CLASSES_ROOT, "", out);
    std::sort(out.begin(), out.end());
    return out;
  }
  // Goes depth first and appends to one shared list. The path is carried along only for the text;
  // the registry calls work relative to the open parent key.
  static void Walk(HKEY parent, const std::string& path, std::vector<std::string>& out) {
    char name[260];
    for (DWORD i = 0;; ++i) {
      // The call overwrites the length with that of the name it found, so it must be set to the
      // full buffer size again for each key.
      DWORD length = sizeof name;
      if (RegEnumKeyExA(parent, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      const std::string sub = path.empty() ? name : path + "\\" + name;
      HKEY key = nullptr;
      ASSERT_EQ(RegOpenKeyExA(parent, name, 0, KEY_READ, &key), ERROR_SUCCESS);
      out.push_back(sub);
      for (DWORD v = 0;; ++v) {
        char value[260], data[600];
        // All three are outputs of the call as well, hence set afresh for each value.
        DWORD valueLength = sizeof value, type = 0, cb = sizeof data;
        if (RegEnumValueA(key, v, value, &valueLength, nullptr, &type, reinterpret_cast<BYTE*>(data), &cb) !=
            ERROR_SUCCESS)
          break;
        // The data is read as text below, so a value of another type has to fail here.
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ)) << sub << " " << value;
        // The size counts the closing NUL, which is cut off: "qvxcomld" comes back as 9 bytes and
        // gives 8 characters. A size of 0 gives an empty text.
        out.push_back(sub + ": " + (value[0] ? value : "@") + "=" + std::string(data, cb ? cb - 1 : 0));
      }
      // The recursion enumerates through this key, so it is closed only afterwards.
      Walk(key, sub, out);
      RegCloseKey(key);
    }
  }

  // What a registration writes, as a local server and as a service.
  static std::vector<std::string> Registered(bool service, bool serviceParameters) {
    // The list is compared for equality with Classes, so it must name parent keys too, and a key
    // written beyond it fails the test. Its order is free, as it is sorted at the end.
    std::vector<std::string> keys = {
        "AppID",
        kAppIdKey,
        kAppIdKey + ": @=qvxcomld",
        "AppID\\qvxcomld.EXE",
        std::string("AppID\\qvxcomld.EXE: AppID=") + qvxcomld::kAppId,
        "CLSID",
        kClassKey,
        kClassKey + ": @=ComLoader Class",
        kClassKey + ": AppID=" + qvxcomld::kAppId,
        kClassKey + "\\LocalServer32",
        kClassKey + "\\LocalServer32: @=" + Program(),
        kClassKey + "\\ProgID",
        kClassKey + "\\ProgID: @=Qvxcomld.ComLoader.1",
        kClassKey + "\\Programmable",
        kClassKey + "\\TypeLib",
        kClassKey + "\\TypeLib: @=" + qvxcomld::kLibid,
        kClassKey + "\\VersionIndependentProgID",
        kClassKey + "\\VersionIndependentProgID: @=Qvxcomld.ComLoader",
        "Qvxcomld.ComLoader",
        "Qvxcomld.ComLoader: @=ComLoader Class",
        "Qvxcomld.ComLoader\\CLSID",
        std::string("Qvxcomld.ComLoader\\CLSID: @=") + qvxcomld::kClsid,
        "Qvxcomld.ComLoader\\CurVer",
        "Qvxcomld.ComLoader\\CurVer: @=Qvxcomld.ComLoader.1",
        "Qvxcomld.ComLoader.1",
        "Qvxcomld.ComLoader.1: @=ComLoader Class",
        "Qvxcomld.ComLoader.1\\CLSID",
        std::string("Qvxcomld.ComLoader.1\\CLSID: @=") + qvxcomld::kClsid,
    };
    const std::string lib = std::string("TypeLib\\") + qvxcomld::kLibid, version = lib + "\\1.0";
    const std::string itf = std::string("Interface\\") + qvxcomld::kIid;
    // This is the system's own Automation marshaler, which works from the type library; that is
    // why the interface also names its library and version.
    const std::string marshaler = "{00020424-0000-0000-C000-000000000046}";
    const std::string folder = Program().substr(0, Program().rfind('\\'));
    keys.insert(keys.end(), {"TypeLib", lib, version, version + ": @=qvxcomld 1.0 Typbibliothek", version + "\\409",
                             version + "\\409\\win32", version + "\\409\\win32: @=" + Program(),
                             version + "\\FLAGS", version + "\\FLAGS: @=0", version + "\\HELPDIR",
                             version + "\\HELPDIR: @=" + folder, "Interface", itf, itf + ": @=IComLoader",
                             itf + "\\ProxyStubClsid", itf + "\\ProxyStubClsid: @=" + marshaler,
                             itf + "\\ProxyStubClsid32", itf + "\\ProxyStubClsid32: @=" + marshaler,
                             itf + "\\TypeLib", itf + "\\TypeLib: @=" + qvxcomld::kLibid,
                             itf + "\\TypeLib: Version=1.0"});
    // Two separate flags, because a registration as local server after one as service drops
    // LocalService but leaves ServiceParameters in place.
    if (service) keys.push_back(kAppIdKey + ": LocalService=qvxcomld");
    if (serviceParameters) keys.push_back(kAppIdKey + ": ServiceParameters=-Service");
    std::sort(keys.begin(), keys.end());
    return keys;
  }

  // The service's configuration in the manager's database, or "" when there is none.
  static std::string ServiceConfig() {
    // Asks only for the rights to connect and to read the configuration, which must also do for
    // the plain user in PlainUserCannotRegister.
    SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE s = OpenServiceA(scm, "qvxcomld", SERVICE_QUERY_CONFIG);
    std::string out;
    if (s) {
      // The strings of the configuration lie in this buffer behind the structure, so they are
      // formatted while it still exists.
      std::vector<char> buffer(4096);
      DWORD need = 0;
      auto* c = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
      EXPECT_TRUE(QueryServiceConfigA(s, c, static_cast<DWORD>(buffer.size()), &need));
      out = w32::Format("%lu %lu %lu %s %s %s %s", c->dwServiceType, c->dwStartType, c->dwErrorControl,
                        c->lpBinaryPathName, c->lpDependencies, c->lpServiceStartName, c->lpDisplayName);
      CloseServiceHandle(s);
    }
    CloseServiceHandle(scm);
    return out;
  }

  std::size_t InstalledTasks() { return Tasks().size(); }
};

// Each option's exit code and what it leaves in the registry and the service database, in
// the order an installation runs them.
TEST_F(Qvxcomld, OptionsRegisterAndRemove) {
  // In the order of ServiceConfig: 16 is a service with a process of its own, 2 an automatic
  // start, 1 normal error control, then path, dependency, account and display name.
  const std::string service = "16 2 1 " + Program() + " RPCSS LocalSystem qvxcomld";
  struct Step {
    const char* arguments;
    DWORD exit;
    std::vector<std::string> classes;
    std::string service;
  } steps[] = {
      {"/regserver", 0, Registered(false, false), ""},
      {"-Service", 0, Registered(true, true), service},
      {"/Service", 0, Registered(true, true), service},
      {"/REGSERVER", 0, Registered(false, true), ""},
      {"/Service", 0, Registered(true, true), service},
      {"/UnregServer", 0, {"AppID", "CLSID", "Interface", "TypeLib"}, ""},  // the parent keys stay
      {"-unregserver", 0, {"AppID", "CLSID", "Interface", "TypeLib"}, ""},
  };
  // The steps share one registry, so each expectation includes what the earlier steps left; moving
  // a step changes the results after it.
  for (const auto& s : steps) {
    SCOPED_TRACE(s.arguments);
    EXPECT_EQ(Run(s.arguments), s.exit);
    EXPECT_EQ(Classes(), s.classes);
    EXPECT_EQ(ServiceConfig(), s.service);
  }
}

// Without its application key the program ends at once with the registry's error and runs
// no loader; registered, a start (with a line that holds no option) loads the devices whose
// autoload flag is set and goes on as a local server.
TEST_F(Qvxcomld, StartRunsTheLoaderOnlyWhenRegistered) {
  DeviceSpec autoload, manual;
  // Both devices are on card 1, so the second needs its own port, interface and SERLOOP task to be
  // told apart from the first.
  manual.key = "Device1", manual.com = "COM6", manual.autoload = 0, manual.interfaceIndex = 1, manual.serloop = 0x21;
  qvxcomld::testing::Hive({autoload, manual});
  EXPECT_EQ(Run(""), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(InstalledTasks(), 0u);

  EXPECT_EQ(Run("/RegServer"), 0u);
  struct Case {
    const char* arguments;
  } cases[] = {{"/Service x"}, {"-Embedding"}, {""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    // The tasks outlive the server that loaded them, so without this the wait below would be met
    // by those of the previous case.
    ClearTasks();
    HANDLE server = Start(c.arguments);
    EXPECT_TRUE(krt::testing::WaitUntil([&] { return InstalledTasks() == 5u; }, 30000));
    // A timeout of 0 only asks for the state: the process must still be running after the load.
    EXPECT_EQ(WaitForSingleObject(server, 0), static_cast<DWORD>(WAIT_TIMEOUT));  // serving now
    TerminateProcess(server, 0);
    // Termination is not complete when TerminateProcess returns, so the end is awaited before the
    // board is read again.
    WaitForSingleObject(server, 30000);
    CloseHandle(server);
    EXPECT_EQ(InstalledTasks(), 5u);  // Device0's five, not Device1's SERLOOP task
    // Starts at 1 so that the check fails if the callback never sets it.
    std::size_t device1 = 1;
    B().View(1, [&](const bench::Board* b) { return device1 = b->qvx.tasks.count(0x21), 0; });
    EXPECT_EQ(device1, 0u);
  }
  EXPECT_EQ(Run("/UnregServer"), 0u);
  EXPECT_EQ(Run("/Service x"), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// A plain user can register nothing: the registration ends with the registry's refusal.
TEST_F(Qvxcomld, PlainUserCannotRegister) {
  EXPECT_EQ(Run("/Service"), 0u);
  // Taken while the registration is complete, to show afterwards that neither refused run changed
  // a key.
  const std::vector<std::string> registered = Classes();
  krt::testing::PlainUser plain;
  EXPECT_EQ(Run("/RegServer"), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // Unlike the registration, the removal exits with 0 here although it removes nothing; the two
  // checks below show that keys and service are still there.
  EXPECT_EQ(Run("/UnregServer"), 0u);
  EXPECT_EQ(Classes(), registered);
  EXPECT_NE(ServiceConfig(), "");
}

// The option must end the line and follow directly on a slash or dash, in either case of letters.
// Text before it does no harm, but even one trailing space, as in "/Service ", gives None.
TEST(QvxcomldOptions, CommandLine) {
  struct Case {
    const char* line;
    qvxcomld::Option option;
  } cases[] = {
      {"", qvxcomld::Option::None},
      {"/RegServer", qvxcomld::Option::RegServer},
      {"-regserver", qvxcomld::Option::RegServer},
      {"/UNREGSERVER", qvxcomld::Option::UnregServer},
      {"-Service", qvxcomld::Option::Service},
      {"/Service x", qvxcomld::Option::None},
      {"/Service ", qvxcomld::Option::None},
      {"x -Service", qvxcomld::Option::Service},
      {"/x/Service", qvxcomld::Option::Service},
      {"-Embedding", qvxcomld::Option::None},
      {"--Service", qvxcomld::Option::Service},
  };
  for (const auto& c : cases) EXPECT_EQ(qvxcomld::ParseOption(c.line), c.option) << c.line;
}

}  // namespace
