// COM across a connection: a class object served on its apartment's thread, a client's
// proxy, the references and variants that cross, what ends a connection, the same-user
// check, and the type library's keys.
#include "com/com.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <windows.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "com/typelib.h"
#include "echo.h"
#include "testing/home.h"
#include "testing/plain_user.h"
#include "testing/wait.h"
#include "win32/local_socket.h"
#include "win32/registry_tree.h"

namespace {

// The class id the servers here register. Its braced text also serves as the socket name in
// ConnectionsThatEndOrMisbehave.
const CLSID kClass = {0x1F2E3D4C, 0x0102, 0x0304, {5, 6, 7, 8, 9, 10, 11, 12}};

using com::testing::g_echoes;
using com::testing::g_echoRefs;
const IID& kOther = com::testing::kEchoIid;
// One static factory serves every Server. Its AddRef and Release return constants, so no count
// ever deletes it.
com::testing::EchoFactory g_factory;

// The class object registered on a thread of its own, which gets and dispatches messages.
class Server {
 public:
  // Registration happens on the new thread, so that thread's message loop is what runs the calls.
  // result_, cookie_ and tid_ are plain fields: they are written before ready_ is set and read
  // here only after it is seen true, which is what orders the accesses.
  Server() {
    thread_ = std::thread([this] {
      CoInitialize(nullptr);
      result_ = CoRegisterClassObject(kClass, &g_factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie_);
      tid_ = GetCurrentThreadId();
      MSG msg;
      // Without a queue the WM_QUIT that Stop posts could be lost, and the join would then wait
      // for ever.
      PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists before we say we serve
      ready_ = true;
      while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
      // Revoking needs the apartment still initialized, so it comes before CoUninitialize and on
      // the thread that registered.
      CoRevokeClassObject(cookie_);
      CoUninitialize();
    });
    EXPECT_TRUE(krt::testing::WaitUntil([&] { return ready_.load(); }));
    EXPECT_EQ(result_, S_OK);
  }
  ~Server() { Stop(); }
  // May be called twice: ServerGone stops the server itself and the destructor calls again, when
  // the thread is no longer joinable. Once join returns, the revocation and CoUninitialize are
  // done too.
  void Stop() {
    if (!thread_.joinable()) return;
    PostThreadMessageA(tid_, WM_QUIT, 0, 0);
    thread_.join();
  }

 private:
  std::thread thread_;
  std::atomic<bool> ready_{false};
  HRESULT result_ = E_FAIL;
  DWORD cookie_ = 0;
  DWORD tid_ = 0;
};

class Com : public krt::testing::HomeTest {
 protected:
  // Makes the test's own thread an apartment, separate from the server's. CallsAndTheirResults
  // relies on this first initialization.
  void SetUp() override {
    HomeTest::SetUp();
    CoInitialize(nullptr);
  }
  void TearDown() override { CoUninitialize(); }

  // The caller owns the one reference returned. On failure the pointer stays null, so tests assert
  // on it before use.
  static IDispatch* Create() {
    IDispatch* d = nullptr;
    EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch, reinterpret_cast<void**>(&d)),
              S_OK);
    return d;
  }
  static HRESULT Call(IDispatch* d, DISPID id, VARIANT* args, UINT count, VARIANT* result, UINT* argErr = nullptr) {
    // The third member counts all arguments and the fourth the named ones, here none.
    DISPPARAMS params{args, nullptr, count, 0};
    return d->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, result, nullptr, argErr);
  }
};

TEST_F(Com, VariantsCross) {
  Server server;
  IDispatch* d = Create();
  ASSERT_NE(d, nullptr);
  // The table spells the method "Echo", so finding id 1 for "echo" shows that lookup ignores case.
  // The cast is there because GetIDsOfNames takes non-const strings.
  LPOLESTR name = const_cast<LPOLESTR>(u"echo");
  DISPID id = 0;
  EXPECT_EQ(d->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
  EXPECT_EQ(id, 1);

  // A null BSTR and an empty one are separate cases, because the difference between them has to
  // survive the crossing.
  struct Case {
    VARTYPE vt;
    LONG number;
    const char16_t* text;
  } cases[] = {{VT_EMPTY, 0, nullptr}, {VT_I4, -7, nullptr}, {VT_BSTR, 0, u"Gr\u00FC\u00DFe COM5"},
               {VT_BSTR, 0, nullptr}, {VT_BSTR, 0, u""}};
  for (const auto& c : cases) {
    VARIANT arg, result;
    VariantInit(&arg);
    VariantInit(&result);
    arg.vt = c.vt;
    if (c.vt == VT_I4) arg.lVal = c.number;
    if (c.vt == VT_BSTR && c.text) arg.bstrVal = SysAllocString(c.text);
    EXPECT_EQ(Call(d, 1, &arg, 1, &result), S_OK) << c.vt;
    EXPECT_EQ(result.vt, c.vt);
    if (c.vt == VT_I4) {
      EXPECT_EQ(result.lVal, c.number);
    }
    if (c.vt == VT_BSTR) {
      // Null must come back as null, and u"" as an allocated string of length 0. This asserts,
      // since the next check reads through the pointer.
      ASSERT_EQ(result.bstrVal == nullptr, c.text == nullptr);
      if (c.text) {
        EXPECT_EQ(std::u16string(result.bstrVal, SysStringLen(result.bstrVal)), c.text);
      }
    }
    // The result is a copy with a string of its own, so both variants are cleared.
    VariantClear(&arg);
    VariantClear(&result);
  }
  // What does not cross: an argument of another type, a result of another type, named
  // arguments; and the table's own checks.
  VARIANT arg, result;
  VariantInit(&arg);
  VariantInit(&result);
  arg.vt = VT_BOOL;
  // Starts at a value the call would not give, so the 0 checked below must have been written by
  // Invoke.
  UINT argErr = 9;
  EXPECT_EQ(Call(d, 1, &arg, 1, &result, &argErr), DISP_E_BADVARTYPE);
  EXPECT_EQ(argErr, 0u);
  // Method 2 is Flag, whose VT_BOOL result cannot cross. After it, Echo gets no argument where its
  // table entry asks for 1, and id 3 is not in a table that holds only 1 and 2.
  EXPECT_EQ(Call(d, 2, nullptr, 0, &result), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(Call(d, 1, nullptr, 0, &result), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(Call(d, 3, nullptr, 0, &result), DISP_E_MEMBERNOTFOUND);
  DISPID named = 0;
  // One argument, and it is named. It is still the VT_BOOL refused above, so getting
  // DISP_E_NONAMEDARGS shows that names are checked before argument types.
  DISPPARAMS params{&arg, &named, 1, 1};
  EXPECT_EQ(d->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), DISP_E_NONAMEDARGS);
  d->Release();
}

// AddRef and Release reach the server's object; the proxy answers IUnknown and IDispatch.
TEST_F(Com, ReferencesReachTheObject) {
  Server server;
  IDispatch* d = Create();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(g_echoes, 1);
  // The factory's own reference is gone by now: it counts 1, QueryInterface makes it 2, and its
  // Release brings it back to 1, the client's.
  EXPECT_EQ(g_echoRefs, 1u);
  d->AddRef();
  EXPECT_EQ(g_echoRefs, 2u);
  void* p = nullptr;
  // Echo answers only IUnknown and IDispatch, not the interface id its own table carries. A
  // refusal must also null the pointer and add no reference.
  EXPECT_EQ(d->QueryInterface(kOther, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(d->QueryInterface(IID_IDispatch, &p), S_OK);
  // A successful QueryInterface adds a reference as AddRef does, from 2 to 3. The two releases
  // that follow take it back to 1, so d stays usable for the last one.
  EXPECT_EQ(g_echoRefs, 3u);
  static_cast<IDispatch*>(p)->Release();
  d->Release();
  EXPECT_EQ(g_echoRefs, 1u);
  d->Release();
  // Waits, since the object is deleted on the server's thread and not by this one.
  EXPECT_TRUE(krt::testing::WaitUntil([] { return g_echoes == 0; }));
  IUnknown* u = nullptr;
  // Here the class is found but the interface is not. The factory's Release then takes the new
  // object from 1 to 0 and deletes it.
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_LOCAL_SERVER, kOther, reinterpret_cast<void**>(&u)),
            E_NOINTERFACE);
}

// A connection that ends or sends a malformed request is closed, and what its client held
// is released; the server goes on serving others.
TEST_F(Com, ConnectionsThatEndOrMisbehave) {
  Server server;
  const std::string folder = w32::local::PrivateFolder("com");
  OLECHAR text[40];
  StringFromGUID2(kClass, text, 40);
  // The braced text is 38 characters and StringFromGUID2 adds a terminator, 39 in all. Only the 38
  // go into the name.
  const std::string name = com::ToAnsi(text, 38);
  // Creates an object by hand, without the proxy: request byte 1, then the 16 bytes of the
  // interface id (4 + 2 + 2 + 8). Data2 and Data3 of IID_IUnknown are zero, hence the literal
  // zeros. A reply of 8 bytes counts as success.
  auto created = [&](int fd) {
    w32::local::Writer w;
    w.U8(1).U32(IID_IUnknown.Data1).U16(0).U16(0).Bytes(IID_IUnknown.Data4, 8);
    std::string reply;
    return w32::local::SendFrame(fd, w.data()) && w32::local::ReadFrame(fd, reply, 64) && reply.size() == 8;
  };
  // The lengths are explicit because the frames contain zero bytes, at which a string built from
  // the bare literal would end. The second would shrink from 5 bytes to 2.
  const std::string frames[] = {
      std::string("\x63", 1),                // no such request
      std::string("\x02\x07\x00\x00\x00", 5),  // AddRef of an object it does not hold
      std::string("\x02\x01\x00", 3),          // cut short
      std::string("\x06\x01\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x01\x01\x00\x00\x00\x0B\x00", 22),
  };
  for (const std::string& frame : frames) {
    const int fd = w32::local::Connect(folder, name);
    ASSERT_GE(fd, 0);
    // Each connection first holds an object, so that there is something for the server to release
    // when it closes.
    ASSERT_TRUE(created(fd));
    EXPECT_EQ(g_echoes, 1);
    std::string reply;
    EXPECT_TRUE(w32::local::SendFrame(fd, frame));
    EXPECT_FALSE(w32::local::ReadFrame(fd, reply, 64));  // closed
    // Our end is still open here, so the release comes from the server's closing and not from the
    // close below.
    EXPECT_TRUE(krt::testing::WaitUntil([] { return g_echoes == 0; }));
    close(fd);
  }
  // A client that just goes away, and one that announces an over-long frame.
  for (bool longFrame : {false, true}) {
    const int fd = w32::local::Connect(folder, name);
    ASSERT_TRUE(created(fd));
    // 2 << 20 is 2,097,152 bytes. The result is not checked, since the server may close while the
    // frame is still being sent.
    if (longFrame) w32::local::SendFrame(fd, std::string(2 << 20, '\x02'));  // refused part-way
    close(fd);
    EXPECT_TRUE(krt::testing::WaitUntil([] { return g_echoes == 0; }));
  }
  // An ordinary client still gets its object after all the connections above.
  IDispatch* d = Create();
  ASSERT_NE(d, nullptr);
  d->Release();
}

// A server that has gone leaves its clients' proxies disconnected, and its class unknown.
TEST_F(Com, ServerGone) {
  auto server = std::make_unique<Server>();
  IDispatch* d = Create();
  ASSERT_NE(d, nullptr);
  // Stop joins the server's thread, so the object count below can be read at once without waiting.
  server->Stop();
  EXPECT_EQ(g_echoes, 0);  // its end released what the client held
  VARIANT arg, result;
  VariantInit(&arg);
  VariantInit(&result);
  EXPECT_EQ(Call(d, 1, &arg, 1, &result), RPC_E_DISCONNECTED);
  LPOLESTR name = const_cast<LPOLESTR>(u"Echo");
  DISPID id = 0;
  EXPECT_EQ(d->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), RPC_E_DISCONNECTED);
  // The proxy outlives its connection and still has to be released by its holder.
  d->Release();
  IUnknown* u = nullptr;
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, reinterpret_cast<void**>(&u)),
            REGDB_E_CLASSNOTREG);
}

// No Server runs in this test, so each result comes from a check made without one.
TEST_F(Com, CallsAndTheirResults) {
  IUnknown* u = nullptr;
  void** out = reinterpret_cast<void**>(&u);
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, out), REGDB_E_CLASSNOTREG);
  // The factory only stands in as a non-null outer object. The class is not registered, yet the
  // answer is CLASS_E_NOAGGREGATION, so aggregation is refused before the class is looked up.
  EXPECT_EQ(CoCreateInstance(kClass, reinterpret_cast<IUnknown*>(&g_factory), CLSCTX_LOCAL_SERVER, IID_IUnknown, out),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, nullptr), E_POINTER);
  // SetUp made this thread single-threaded, and a failed change of mode needs no CoUninitialize.
  // The S_FALSE below is a success and does need one, which leaves SetUp's initialization for
  // TearDown.
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  CoUninitialize();
  EXPECT_EQ(CoRevokeClassObject(0x4711), CO_E_OBJNOTREG);
  DWORD cookie = 0;
  EXPECT_EQ(CoRegisterClassObject(kClass, &g_factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
            E_INVALIDARG);
  // A new thread has not called CoInitialize, whatever this one did. It is joined at once because
  // the lambda refers to locals of this test.
  std::thread([&] {
    EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, out), CO_E_NOTINITIALIZED);
    EXPECT_EQ(CoRegisterClassObject(kClass, &g_factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie),
              CO_E_NOTINITIALIZED);
  }).join();
  // The process's security settings are recorded once (a repeated run of this test in one
  // process finds them recorded already).
  const HRESULT first = CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_CONNECT,
                                             RPC_C_IMP_LEVEL_IDENTIFY, nullptr, EOAC_NONE, nullptr);
  EXPECT_TRUE(first == S_OK || first == RPC_E_TOO_LATE) << first;
  // Asks for another authentication level than the first call. The settings read below must still
  // show RPC_C_AUTHN_LEVEL_CONNECT, so a refused call changes nothing.
  EXPECT_EQ(CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_NONE, RPC_C_IMP_LEVEL_IDENTIFY,
                                 nullptr, EOAC_NONE, nullptr),
            RPC_E_TOO_LATE);
  const com::SecuritySettings s = com::Security();
  EXPECT_TRUE(s.initialized);
  EXPECT_FALSE(s.descriptor);
  EXPECT_EQ(s.authnLevel, static_cast<DWORD>(RPC_C_AUTHN_LEVEL_CONNECT));
  EXPECT_EQ(s.impLevel, static_cast<DWORD>(RPC_C_IMP_LEVEL_IDENTIFY));
}

// Only a peer of the same user is admitted, at either end of a connection.
TEST_F(Com, PeerOfAnotherUserIsRefused) {
  // Only root can switch its effective user to another one and back.
  if (geteuid() != 0) GTEST_SKIP() << "needs to act as another user";
  // A folder both users may enter.
  char folder[] = "/tmp/krt-peer-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  // mkdtemp creates the folder with mode 0700, which would keep the other user out.
  chmod(folder, 0777);
  const std::string path = std::string(folder) + "/peer.sock";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Strictly less, to leave room for the terminator copied below.
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // Only the effective user changes, so the process may return to root. A failed ASSERT inside f
  // leaves f alone, and the line after it still restores root.
  auto asOther = [](const std::function<void()>& f) {
    ASSERT_EQ(seteuid(65534), 0);
    f();
    ASSERT_EQ(seteuid(0), 0);
  };
  // A listener of another user, reached by us: the client's check refuses it.
  int listener = -1;
  // Linux records a Unix socket's credentials at listen and at connect, so those calls themselves
  // must run as the other user.
  asOther([&] {
    listener = socket(AF_UNIX, SOCK_STREAM, 0);
    unlink(path.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0);
  });
  chmod(path.c_str(), 0777);
  const int client = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  EXPECT_FALSE(w32::local::PeerIsSameUser(client));
  close(client);
  close(listener);
  // A client of another user reaching our listener: Accept refuses it, ours is admitted.
  unlink(path.c_str());
  listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  // Connecting needs write permission on the socket file, which root has just created.
  chmod(path.c_str(), 0777);
  int other = -1;
  asOther([&] {
    other = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(connect(other, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  });
  // Connections are taken in the order they arrived: this call uses up the other user's and
  // returns -1, and the next one gets ours.
  EXPECT_EQ(w32::local::Accept(listener), -1);
  const int ours = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(connect(ours, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const int admitted = w32::local::Accept(listener);
  EXPECT_GE(admitted, 0);
  close(admitted);
  close(ours);
  close(other);
  close(listener);
  unlink(path.c_str());
  rmdir(folder);
}

// The keys Windows writes for a type library, and their removal.
TEST_F(Com, TypeLibraryRegistration) {
  const GUID libid = {0x1F2E3D40, 0x0102, 0x0304, {5, 6, 7, 8, 9, 10, 11, 12}};
  // The version 1, 0 and the language 0x409 turn up in the key names below as 1.0 and 409.
  const com::TypeLibInfo lib = {&libid, "EchoLib", 1, 0, 0x409, "Echo 1.0", &com::testing::kEchoInterface, 1};
  ASSERT_EQ(RegisterTypeLib(&lib, u"C:\\echo.exe", u"C:\\"), S_OK);
  // Gives "-" when the key is missing, and an empty string when the key exists but the value
  // cannot be read, as data starts zeroed. A null name reads the key's default value.
  auto text = [](const std::string& key, const char* name) {
    HKEY h = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return std::string("-");
    char data[300] = {};
    DWORD cb = sizeof data;
    RegQueryValueExA(h, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &cb);
    RegCloseKey(h);
    return std::string(data);
  };
  const std::string version = "TypeLib\\{1F2E3D40-0102-0304-0506-0708090A0B0C}\\1.0";
  const std::string itf = "Interface\\{1F2E3D4D-0102-0304-0506-0708090A0B0C}";
  struct Key {
    std::string key;
    const char* name;
    const char* data;
  } keys[] = {
      {version, nullptr, "Echo 1.0"},
      {version + "\\409\\win32", nullptr, "C:\\echo.exe"},
      {version + "\\FLAGS", nullptr, "0"},
      {version + "\\HELPDIR", nullptr, "C:\\"},
      {itf, nullptr, "IEcho"},
      {itf + "\\ProxyStubClsid32", nullptr, "{00020424-0000-0000-C000-000000000046}"},
      {itf + "\\TypeLib", nullptr, "{1F2E3D40-0102-0304-0506-0708090A0B0C}"},
      {itf + "\\TypeLib", "Version", "1.0"},
  };
  for (const auto& k : keys) EXPECT_EQ(text(k.key, k.name), k.data) << k.key;
  {
    // Lasts to the end of the block, so the removal after it runs with the rights the registration
    // had. That it succeeds also shows that the refused calls left the library registered.
    krt::testing::PlainUser plain;
    EXPECT_EQ(RegisterTypeLib(&lib, u"C:\\echo.exe", nullptr), TYPE_E_REGISTRYACCESS);
    EXPECT_EQ(UnRegisterTypeLib(libid, 1, 0, 0x409, SYS_WIN32), TYPE_E_REGISTRYACCESS);
  }
  EXPECT_EQ(UnRegisterTypeLib(libid, 1, 0, 0x409, SYS_WIN32), S_OK);
  // This is the key above the version: removing the only version takes the library's key with it.
  EXPECT_EQ(text("TypeLib\\{1F2E3D40-0102-0304-0506-0708090A0B0C}", nullptr), "-");
  EXPECT_EQ(text(itf, nullptr), "-");
  EXPECT_EQ(UnRegisterTypeLib(libid, 1, 0, 0x409, SYS_WIN32), TYPE_E_LIBNOTREGISTERED);
}

}  // namespace
