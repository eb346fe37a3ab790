// The service manager's database as a table of calls and Windows' results, the database
// keys it writes, and the event log's lines.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "testing/home.h"
#include "testing/plain_user.h"
#include "win32/services.h"

namespace {

// Checks the service manager, the registry and the event log through the Windows calls a program
// would make, against expected result codes and stored bytes. The database test creates a service
// and reads it back twice, raw from its key and through the configuration call. Two tests gather
// calls in a table that runs while it is being built, so the row order is part of the test, and a
// loop afterwards compares the results. The created services are not started here.
class Services : public krt::testing::HomeTest {
 protected:
  void TearDown() override {
    for (SC_HANDLE h : open_) CloseServiceHandle(h);
    HomeTest::TearDown();
  }
  // Does nothing with null but return it, which leaves the last error of a failed open intact for
  // the caller to read.
  SC_HANDLE Keep(SC_HANDLE h) {
    if (h) open_.push_back(h);
    return h;
  }
  SC_HANDLE Manager(DWORD access = SC_MANAGER_ALL_ACCESS) { return Keep(OpenSCManagerA(nullptr, nullptr, access)); }
  SC_HANDLE Create(SC_HANDLE scm, const char* name, DWORD access = SERVICE_ALL_ACCESS) {
    return Keep(CreateServiceA(scm, name, name, access, SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START,
                               SERVICE_ERROR_NORMAL, "C:\\PROGRA~1\\qvxcomld", nullptr, nullptr, "RPCSS\0", nullptr,
                               nullptr));
  }
  // Gives the value's raw bytes with their terminators, so that tests can check exact storage. A
  // dash stands for a failed read, be it a missing value or one over 512 bytes, and type is then
  // left untouched.
  static std::string Text(HKEY key, const char* name, DWORD* type = nullptr) {
    char buffer[512] = {};
    DWORD cb = sizeof buffer, t = 0;
    if (RegQueryValueExA(key, name, nullptr, &t, reinterpret_cast<BYTE*>(buffer), &cb) != ERROR_SUCCESS) return "-";
    if (type) *type = t;
    return std::string(buffer, cb);
  }

  std::vector<SC_HANDLE> open_;
};

// The service's key as Windows writes it, and its configuration read back.
TEST_F(Services, CreateWritesTheDatabase) {
  SC_HANDLE scm = Manager();
  ASSERT_NE(scm, nullptr);
  ASSERT_NE(Create(scm, "qvxcomld"), nullptr);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\QVXCOMLD", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  DWORD type = 0;
  // DWORDs are stored low byte first, so 0x10 reads as 10 00 00 00. The length is passed because a
  // string built from the bare literal would stop at the first zero byte.
  EXPECT_EQ(Text(key, "Type"), std::string("\x10\0\0\0", 4));
  EXPECT_EQ(Text(key, "Start"), std::string("\x02\0\0\0", 4));
  EXPECT_EQ(Text(key, "ErrorControl"), std::string("\x01\0\0\0", 4));
  // The path has 20 characters, and its terminator makes 21.
  EXPECT_EQ(Text(key, "ImagePath", &type), std::string("C:\\PROGRA~1\\qvxcomld\0", 21));
  EXPECT_EQ(type, static_cast<DWORD>(REG_EXPAND_SZ));
  EXPECT_EQ(Text(key, "DisplayName"), std::string("qvxcomld\0", 9));
  EXPECT_EQ(Text(key, "DependOnService", &type), std::string("RPCSS\0\0", 7));
  EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
  EXPECT_EQ(Text(key, "ObjectName"), std::string("LocalSystem\0", 12));
  EXPECT_EQ(Text(key, "Group"), "-");
  RegCloseKey(key);

  SC_HANDLE s = Keep(OpenServiceA(scm, "QvxComLd", SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS));
  ASSERT_NE(s, nullptr);
  DWORD need = 0;
  // Asking with no buffer fails but sets need to the full size, covering the structure and its
  // strings. One byte less must still fail, and exactly need must do.
  EXPECT_FALSE(QueryServiceConfigA(s, nullptr, 0, &need));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  std::vector<char> buffer(need);
  auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
  EXPECT_FALSE(QueryServiceConfigA(s, config, need - 1, &need));
  ASSERT_TRUE(QueryServiceConfigA(s, config, need, &need));
  EXPECT_EQ(config->dwServiceType, static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS));
  EXPECT_EQ(config->dwStartType, static_cast<DWORD>(SERVICE_AUTO_START));
  EXPECT_EQ(config->dwErrorControl, static_cast<DWORD>(SERVICE_ERROR_NORMAL));
  EXPECT_STREQ(config->lpBinaryPathName, "C:\\PROGRA~1\\qvxcomld");
  EXPECT_STREQ(config->lpLoadOrderGroup, "");
  // Compared by length, since a plain string comparison would stop after RPCSS and miss the second
  // terminator.
  EXPECT_EQ(std::string(config->lpDependencies, 7), std::string("RPCSS\0\0", 7));
  EXPECT_STREQ(config->lpServiceStartName, "LocalSystem");
  EXPECT_STREQ(config->lpDisplayName, "qvxcomld");
  SERVICE_STATUS st{};
  ASSERT_TRUE(QueryServiceStatus(s, &st));
  EXPECT_EQ(st.dwCurrentState, static_cast<DWORD>(SERVICE_STOPPED));
  EXPECT_EQ(st.dwServiceType, static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS));
}

// Calls and their results: rights, unknown and existing services, the system's RPC service.
TEST_F(Services, CallsAndResults) {
  SC_HANDLE all = Manager(), connect = Manager(SC_MANAGER_CONNECT);
  ASSERT_NE(Create(all, "svc"), nullptr);
  HKEY deep = nullptr;  // a key below the service's goes with it
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Services\\svc\\Parameters\\Deep", &deep),
            ERROR_SUCCESS);
  RegCloseKey(deep);
  // The refusals below come from the narrow rights of these handles: query can read the
  // configuration but not the status, and stop can stop or delete but read neither. The handle to
  // RPCSS has full rights, though its manager handle was opened just to connect.
  SC_HANDLE query = Keep(OpenServiceA(all, "SVC", SERVICE_QUERY_CONFIG));
  SC_HANDLE stop = Keep(OpenServiceA(all, "svc", SERVICE_STOP | DELETE));
  SC_HANDLE rpcss = Keep(OpenServiceA(connect, "rpcss", SERVICE_ALL_ACCESS));
  ASSERT_NE(query, nullptr);
  ASSERT_NE(stop, nullptr);
  ASSERT_NE(rpcss, nullptr);
  SERVICE_STATUS st{};
  QUERY_SERVICE_CONFIGA config{};
  DWORD need = 0;
  // Each call runs as its row is built, in order; its error is taken at once.
  struct Call {
    const char* what;
    DWORD want, error;  // 0: success
  };
  // The bool argument is worked out before the body runs, so GetLastError is read right after the
  // call under test, and a success is recorded as 0.
  auto call = [](const char* what, DWORD want, bool result) { return Call{what, want, result ? 0 : GetLastError()}; };
  // Later rows depend on earlier ones: delete has to come before delete again, which shows that
  // the handle outlives the deletion, and before the open that no longer finds the service. RPCSS
  // refuses deletion even through a handle with full rights.
  const Call calls[] = {
      call("create without the right", ERROR_ACCESS_DENIED, Create(connect, "other") != nullptr),
      call("create an existing one", ERROR_SERVICE_EXISTS, Create(all, "SVC") != nullptr),
      call("create a bad name", ERROR_INVALID_NAME, Create(all, "a\\b") != nullptr),
      call("open an unknown one", ERROR_SERVICE_DOES_NOT_EXIST, Keep(OpenServiceA(all, "none", SERVICE_ALL_ACCESS)) != nullptr),
      call("open with a service handle", ERROR_INVALID_HANDLE, Keep(OpenServiceA(query, "svc", SERVICE_ALL_ACCESS)) != nullptr),
      call("status without the right", ERROR_ACCESS_DENIED, QueryServiceStatus(query, &st) != 0),
      call("config without the right", ERROR_ACCESS_DENIED, QueryServiceConfigA(stop, &config, sizeof config, &need) != 0),
      call("stop without the right", ERROR_ACCESS_DENIED, ControlService(query, SERVICE_CONTROL_STOP, &st) != 0),
      call("stop a stopped one", ERROR_SERVICE_NOT_ACTIVE, ControlService(stop, SERVICE_CONTROL_STOP, &st) != 0),
      call("delete without the right", ERROR_ACCESS_DENIED, DeleteService(query) != 0),
      call("RPCSS runs", 0, QueryServiceStatus(rpcss, &st) != 0 && st.dwCurrentState == SERVICE_RUNNING),
      call("RPCSS stays", ERROR_ACCESS_DENIED, DeleteService(rpcss) != 0),
      call("delete", 0, DeleteService(stop) != 0),
      call("delete again", ERROR_SERVICE_MARKED_FOR_DELETE, DeleteService(stop) != 0),
      call("open the deleted one", ERROR_SERVICE_DOES_NOT_EXIST,
           Keep(OpenServiceA(all, "svc", SERVICE_ALL_ACCESS)) != nullptr),
      call("another machine", 1722, Keep(OpenSCManagerA("\\\\OTHER", nullptr, SC_MANAGER_CONNECT)) != nullptr),
      call("close a bad handle", ERROR_INVALID_HANDLE, CloseServiceHandle(reinterpret_cast<SC_HANDLE>(8)) != 0),
  };
  for (const Call& c : calls) EXPECT_EQ(c.error, c.want) << c.what;
  HKEY key = nullptr;
  // The key is gone although query and stop are still open, and the nested Parameters key didn't
  // hold it back.
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Services\\svc", 0, KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
}

// An event becomes one line of tab-separated fields: source, type, category, event number, then
// the strings. Tabs and newlines inside a string are written as backslash escapes, so they can
// split neither a field nor the line.
TEST_F(Services, EventLogLines) {
  HANDLE log = RegisterEventSourceA(nullptr, "qvxcomld");
  ASSERT_NE(log, nullptr);
  const char* strings[] = {"Dienst gestartet"};
  ASSERT_TRUE(ReportEventA(log, EVENTLOG_INFORMATION_TYPE, 0, 0, nullptr, 1, 0, strings, nullptr));
  const char* two[] = {"a\tb", "c\nd"};
  ASSERT_TRUE(ReportEventA(log, EVENTLOG_ERROR_TYPE, 3, 17, nullptr, 2, 0, two, nullptr));
  EXPECT_FALSE(ReportEventA(log, 0x99, 0, 0, nullptr, 0, 0, nullptr, nullptr));
  EXPECT_TRUE(DeregisterEventSource(log));
  const std::string text = krt::testing::ReadHostFile(home() + "/eventlog.txt");
  const size_t first = text.find('\n');
  ASSERT_NE(first, std::string::npos);
  // Both comparisons skip the first 19 characters of their line. The second runs to the end of the
  // file, so it also shows that the refused type 0x99 added no line.
  EXPECT_EQ(text.substr(19, first - 19), "\tqvxcomld\tInformation\t0\t0\tDienst gestartet");
  EXPECT_EQ(text.substr(first + 1 + 19), "\tqvxcomld\tError\t3\t17\ta\\tb\tc\\nd\n");
}

}  // namespace

namespace {

// A plain user reads the machine's keys and queries services, and is refused the rest.
TEST_F(Services, PlainUsersRefusals) {
  SC_HANDLE scm = Manager();
  ASSERT_NE(Create(scm, "svc"), nullptr);
  HKEY existing = nullptr;
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "Software\\Quorva", &existing), ERROR_SUCCESS);
  RegCloseKey(existing);
  // The setup above needs full rights, so it has to come before this. From here on the calls are a
  // plain user's.
  krt::testing::PlainUser plain;
  HKEY key = nullptr, read = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Quorva", 0, KEY_READ, &read), ERROR_SUCCESS);
  const DWORD one = 1;
  // Registry calls return their code directly, so the rows don't read the last error. The missing
  // key is asked for with full access yet gives "not found", so absence is reported ahead of
  // refusal. The value is set through the handle opened for reading.
  struct Call {
    const char* what;
    LONG want, got;
  } calls[] = {
      {"open for writing", ERROR_ACCESS_DENIED,
       RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Quorva", 0, KEY_ALL_ACCESS, &key)},
      {"create a key", ERROR_ACCESS_DENIED, RegCreateKeyA(HKEY_LOCAL_MACHINE, "Software\\Quorva\\New", &key)},
      {"set a value", ERROR_ACCESS_DENIED,
       RegSetValueExA(read, "x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one)},
      {"delete a key", ERROR_ACCESS_DENIED, RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Quorva")},
      {"a missing key", ERROR_FILE_NOT_FOUND, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\None", 0, KEY_ALL_ACCESS, &key)},
      {"the user's own keys", ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Quorva", &key)},
  };
  if (key) RegCloseKey(key);
  RegCloseKey(read);
  for (const Call& c : calls) EXPECT_EQ(c.got, c.want) << c.what;

  SetLastError(0);
  EXPECT_EQ(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE), nullptr);
  SC_HANDLE connect = Manager(SC_MANAGER_CONNECT);
  ASSERT_NE(connect, nullptr);
  EXPECT_EQ(OpenServiceA(connect, "svc", SERVICE_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  SC_HANDLE query = Keep(OpenServiceA(connect, "svc", SERVICE_QUERY_STATUS | SERVICE_QUERY_CONFIG));
  ASSERT_NE(query, nullptr);
  SERVICE_STATUS st{};
  EXPECT_TRUE(QueryServiceStatus(query, &st));
}

}  // namespace
