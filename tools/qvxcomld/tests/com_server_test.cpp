// qvxcomld from a client's side: COM activation starting it as local server or through the
// service manager, LoadInterface over IDispatch, its ends, its log, and the machine's boot.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "com/com.h"
#include "com_loader.h"
#include "loader_fixture.h"
#include "program_fixture.h"
#include "server.h"
#include "testing/wait.h"
#include "win32/atomic_file.h"
#include "win32/registry_tree.h"
#include "win32/services.h"

namespace {

using qvxcomld::testing::DeviceSpec;

constexpr DISPID kLoadInterface = 1;

class ComServer : public qvxcomld::testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    CoInitialize(nullptr);
    // COM5 is configured by hand, COM6 loads at every start.
    DeviceSpec com5, com6;
    com5.autoload = 0;
    com6.key = "Device1", com6.com = "COM6", com6.interfaceIndex = 1, com6.serloop = 0x21, com6.autoload = 1;
    qvxcomld::testing::Hive({com5, com6});
  }
  void TearDown() override {
    CoUninitialize();
    ProgramTest::TearDown();
  }

  static IDispatch* Create(HRESULT expected = S_OK) {
    IDispatch* d = nullptr;
    EXPECT_EQ(CoCreateInstance(qvxcomld::CLSID_ComLoader, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&d)),
              expected);
    return d;
  }

  // LoadInterface through Invoke; the method's own result comes back as the exception's
  // code.
  static HRESULT Load(IDispatch* d, VARIANT arg, SCODE* scode = nullptr) {
    DISPPARAMS params{&arg, nullptr, 1, 0};
    EXCEPINFO info{};
    VARIANT result;
    VariantInit(&result);
    HRESULT hr = d->Invoke(kLoadInterface, IID_NULL, 0, DISPATCH_METHOD, &params, &result, &info, nullptr);
    if (scode) *scode = info.scode;
    VariantClear(&arg);
    return hr;
  }
  static VARIANT Text(const char16_t* s) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(s);
    return v;
  }
  static VARIANT Number(LONG n) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = n;
    return v;
  }

  static bool ServerGone() {
    return krt::testing::WaitUntil([] { return w32::MachineProcesses().empty(); }, 30000);
  }
  static DWORD ServiceState() {
    SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE s = OpenServiceA(scm, "qvxcomld", SERVICE_QUERY_STATUS);
    SERVICE_STATUS st{};
    const BOOL ok = QueryServiceStatus(s, &st);
    CloseServiceHandle(s);
    CloseServiceHandle(scm);
    return ok ? st.dwCurrentState : 0;
  }
  // The service reports running once its server loop serves.
  static bool Running() {
    return krt::testing::WaitUntil([] { return ServiceState() == SERVICE_RUNNING; }, 30000);
  }
  // The event log's entries of qvxcomld: type and text.
  std::vector<std::string> Events() {
    std::string text;
    w32::ReadWholeFile(home() + "/eventlog.txt", text);
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      std::string line = text.substr(start, end - start);
      line = line.substr(line.find('\t') + 1);  // behind the time
      out.push_back(line);
    }
    return out;
  }
};

// Standard output into a file while it lives: what a server started now writes there.
class CapturedOutput {
 public:
  explicit CapturedOutput(const std::string& path) : path_(path) {
    std::fflush(stdout);
    saved_ = dup(1);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    close(fd);
  }
  ~CapturedOutput() { Restore(); }
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stdout);
    dup2(saved_, 1);
    close(saved_);
    saved_ = -1;
  }

 private:
  std::string path_;
  int saved_ = -1;
};

// Activation starts the local server, whose start-up run loads COM6; LoadInterface loads
// what its name selects; the server ends after the last Release, having said so.
TEST_F(ComServer, LocalServerByActivation) {
  ASSERT_EQ(Run("/RegServer"), 0u);
  const std::string output = home() + "/server.out";
  CapturedOutput captured(output);
  IDispatch* d = Create();
  captured.Restore();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(Tasks().count(0x21), 1u);  // the start-up run: the autoload device only
  EXPECT_EQ(Tasks().count(0x20), 0u);

  struct Name {
    const char16_t* name;
    HRESULT result;
    DISPID id;
  } names[] = {{u"LoadInterface", S_OK, 1}, {u"loadinterface", S_OK, 1}, {u"Unload", DISP_E_UNKNOWNNAME, -1}};
  for (const auto& n : names) {
    LPOLESTR name = const_cast<LPOLESTR>(n.name);
    DISPID id = 99;
    EXPECT_EQ(d->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), n.result);
    EXPECT_EQ(id, n.id);
  }

  struct Case {
    VARIANT arg;
    HRESULT result;
    SCODE scode;
    size_t com5, com6;
  } cases[] = {
      {Text(u"COM7"), S_OK, 0, 0, 0},            // an unknown name selects nothing
      {Text(u"COM5"), S_OK, 0, 1, 0},
      {Number(5), DISP_E_EXCEPTION, E_FAIL, 0, 0},  // no string: no run
      {Text(u"selected"), S_OK, 0, 0, 1},
      {Text(u"ALL"), S_OK, 0, 1, 1},
  };
  for (auto& c : cases) {
    ClearTasks();
    SCODE scode = 0;
    EXPECT_EQ(Load(d, c.arg, &scode), c.result);
    EXPECT_EQ(scode, c.scode);
    EXPECT_EQ(Tasks().count(0x20), c.com5);
    EXPECT_EQ(Tasks().count(0x21), c.com6);
  }

  // The method's call as the table has it, and the interfaces the proxy answers.
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXPECT_EQ(d->Invoke(kLoadInterface, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
            DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(d->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
  void* p = nullptr;
  EXPECT_EQ(d->QueryInterface(qvxcomld::IID_IComLoader, &p), E_NOINTERFACE);
  IUnknown* unknown = nullptr;
  ASSERT_EQ(d->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
  EXPECT_EQ(w32::MachineProcesses().size(), 1u);
  unknown->Release();
  EXPECT_EQ(w32::MachineProcesses().size(), 1u);  // a reference remains
  d->Release();
  EXPECT_TRUE(ServerGone());
  std::string text;
  EXPECT_TRUE(w32::ReadWholeFile(output, text));
  EXPECT_EQ(text, "Dienst gestartet\n");
  EXPECT_EQ(ServiceState(), 0u);  // no service was involved
}

// Registered as service, activation starts it through the manager; it outlives its
// clients, and the stop control ends it, with its entries in the event log. A client that
// still holds an object then finds the server gone.
TEST_F(ComServer, ServiceByActivation) {
  ASSERT_EQ(Run("/Service"), 0u);
  IDispatch* d = Create();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(ServiceState(), static_cast<DWORD>(SERVICE_RUNNING));
  EXPECT_EQ(Tasks().count(0x21), 1u);
  ClearTasks();
  EXPECT_EQ(Load(d, Text(u"all")), S_OK);
  EXPECT_EQ(Tasks().count(0x20), 1u);
  EXPECT_EQ(Tasks().count(0x21), 1u);
  d->Release();
  EXPECT_EQ(ServiceState(), static_cast<DWORD>(SERVICE_RUNNING));

  IDispatch* held = Create();
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(w32::MachineProcesses().size(), 1u);  // the running service answered
  SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE s = OpenServiceA(scm, "qvxcomld", SERVICE_STOP | SERVICE_QUERY_STATUS);
  SERVICE_STATUS st{};
  EXPECT_TRUE(ControlService(s, SERVICE_CONTROL_STOP, &st));
  EXPECT_TRUE(ServerGone());
  EXPECT_EQ(ServiceState(), static_cast<DWORD>(SERVICE_STOPPED));
  EXPECT_EQ(Load(held, Text(u"all")), RPC_E_DISCONNECTED);
  held->Release();
  EXPECT_FALSE(ControlService(s, SERVICE_CONTROL_STOP, &st));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_NOT_ACTIVE));
  CloseServiceHandle(s);
  CloseServiceHandle(scm);
  const std::vector<std::string> events = {"qvxcomld\tInformation\t0\t0\tDienst gestartet",
                                           "qvxcomld\tInformation\t0\t0\tDienst angehalten"};
  EXPECT_EQ(Events(), events);
}

// Two clients at once share one server, whose apartment runs their calls one by one.
TEST_F(ComServer, TwoClientsAtOnce) {
  ASSERT_EQ(Run("/RegServer"), 0u);
  HRESULT results[2] = {E_UNEXPECTED, E_UNEXPECTED};
  auto client = [&](int i) {
    CoInitialize(nullptr);
    IDispatch* d = nullptr;
    results[i] = CoCreateInstance(qvxcomld::CLSID_ComLoader, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                  reinterpret_cast<void**>(&d));
    for (int n = 0; SUCCEEDED(results[i]) && n < 3; ++n) results[i] = Load(d, Text(i ? u"COM5" : u"COM6"));
    if (d) d->Release();
    CoUninitialize();
  };
  std::thread a(client, 0), b(client, 1);
  a.join();
  b.join();
  EXPECT_EQ(results[0], S_OK);
  EXPECT_EQ(results[1], S_OK);
  EXPECT_EQ(Tasks().count(0x20), 1u);
  EXPECT_EQ(Tasks().count(0x21), 1u);
  EXPECT_TRUE(ServerGone());
}

// Activation's failures as a table: what the registry and the server leave COM to say.
TEST_F(ComServer, ActivationFailures) {
  const CLSID unknown = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
  IUnknown* p = nullptr;
  EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, reinterpret_cast<void**>(&p)),
            REGDB_E_CLASSNOTREG);
  Create(REGDB_E_CLASSNOTREG);  // qvxcomld not registered yet
  ASSERT_EQ(Run("/RegServer"), 0u);
  EXPECT_EQ(CoCreateInstance(qvxcomld::CLSID_ComLoader, nullptr, CLSCTX_LOCAL_SERVER, qvxcomld::IID_IComLoader,
                             reinterpret_cast<void**>(&p)),
            E_NOINTERFACE);
  EXPECT_EQ(CoCreateInstance(qvxcomld::CLSID_ComLoader, reinterpret_cast<IUnknown*>(&p), CLSCTX_LOCAL_SERVER,
                             IID_IUnknown, reinterpret_cast<void**>(&p)),
            CLASS_E_NOAGGREGATION);
  // The class is registered but its application is not: the server ends at once.
  ASSERT_EQ(SHDeleteKeyA(HKEY_CLASSES_ROOT, (std::string("AppID\\") + qvxcomld::kAppId).c_str()), ERROR_SUCCESS);
  Create(CO_E_SERVER_EXEC_FAILURE);
  EXPECT_TRUE(w32::MachineProcesses().empty());
}

// A service whose program never connects its dispatcher (its application names no service,
// so it runs as a local server) times out, and its process is ended.
TEST_F(ComServer, ServiceWithoutDispatcherTimesOut) {
  ASSERT_EQ(Run("/Service"), 0u);
  HKEY appId = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, (std::string("AppID\\") + qvxcomld::kAppId).c_str(), 0, KEY_ALL_ACCESS,
                          &appId),
            ERROR_SUCCESS);
  RegDeleteValueA(appId, "LocalService");
  RegCloseKey(appId);
  w32::SetStartTimeoutForTesting(3000);
  SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE s = OpenServiceA(scm, "qvxcomld", SERVICE_START);
  EXPECT_FALSE(StartServiceA(s, 0, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_REQUEST_TIMEOUT));
  w32::SetStartTimeoutForTesting(0);
  EXPECT_TRUE(ServerGone());
  EXPECT_EQ(ServiceState(), static_cast<DWORD>(SERVICE_STOPPED));
  CloseServiceHandle(s);
  CloseServiceHandle(scm);
}

// Registered as service, qvxcomld starts at the machine's boot and loads the autoload
// device; a second boot stops it first and starts it afresh.
TEST_F(ComServer, StartsAtBoot) {
  ASSERT_EQ(Run("/Service"), 0u);
  ClearTasks();
  krt::testing::Machine::Reboot();
  EXPECT_TRUE(Running());
  EXPECT_TRUE(krt::testing::WaitUntil([&] { return Tasks().size() == 5u; }, 30000));
  EXPECT_EQ(Tasks().count(0x21), 1u);
  EXPECT_EQ(Tasks().count(0x20), 0u);
  const std::vector<DWORD> first = w32::MachineProcesses();
  ASSERT_EQ(first.size(), 1u);
  krt::testing::Machine::Reboot();
  EXPECT_TRUE(Running());
  const std::vector<DWORD> second = w32::MachineProcesses();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(second[0], first[0]);
  EXPECT_EQ(Events().size(), 3u);  // started, stopped, started
}

}  // namespace
