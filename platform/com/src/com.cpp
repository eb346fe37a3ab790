// COM's apartments, class objects, activation and the IDispatch proxy over the machine's
// Unix-domain sockets.
#include "com/com.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "win32/local_socket.h"
#include "win32/process.h"
#include "win32/services.h"

const IID IID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

namespace {

namespace local = w32::local;

constexpr size_t kFrameLimit = 1 << 20;
constexpr UINT kCallMessage = WM_USER + 0x4C0;  // runs a request on the apartment's thread

// The requests of a connection.
enum Op : uint8_t { kCreate = 1, kAddRef, kRelease, kQuery, kNames, kInvoke };

// Both callers, registration and creation, take an empty result as a failure and answer
// E_ACCESSDENIED.
std::string ComFolder() { return local::PrivateFolder("com"); }

// The text form is 38 characters and a terminator, so 40 is enough and the terminator is left out
// of the name. Server and client must derive the same text: it names the socket, the activation
// lock file and the key below CLSID.
std::string SocketName(REFCLSID clsid) {
  OLECHAR text[40];
  StringFromGUID2(clsid, text, 40);
  return com::ToAnsi(text, 38);
}

// ---------------------------------------------------------------- the wire

void PutGuid(local::Writer& w, REFGUID g) {
  w.U32(g.Data1).U16(g.Data2).U16(g.Data3).Bytes(g.Data4, 8);
}
bool GetGuid(local::Reader& r, GUID& g) {
  return r.U32(g.Data1) && r.U16(g.Data2) && r.U16(g.Data3) && r.Bytes(g.Data4, 8);
}

// The length counts 16-bit units, not bytes, and no terminator is written, so a BSTR with embedded
// zeros crosses whole.
void PutString(local::Writer& w, const OLECHAR* s, UINT length) {
  w.U32(length);
  for (UINT i = 0; i < length; ++i) w.U16(s[i]);
}
bool GetString(local::Reader& r, std::u16string& s) {
  uint32_t n = 0;
  // The count is held against what the frame still contains before anything is allocated: 5
  // characters with 8 bytes left fail, as 5 > 4. Dividing the rest, instead of doubling n, cannot
  // overflow.
  if (!r.U32(n) || n > r.Left() / 2) return false;
  s.resize(n);
  for (uint32_t i = 0; i < n; ++i) {
    uint16_t c = 0;
    r.U16(c);
    s[i] = c;
  }
  return r.ok();
}

// The variants that cross: VT_EMPTY, VT_I4 and VT_BSTR (a null BSTR crosses as null).
bool Crosses(const VARIANT& v) { return v.vt == VT_EMPTY || v.vt == VT_I4 || v.vt == VT_BSTR; }
// Call it only for a variant that Crosses accepts: of any other type just the tag would be
// written, which GetVariant refuses. A BSTR has a presence byte after its tag, so that null and
// the empty string stay distinct.
void PutVariant(local::Writer& w, const VARIANT& v) {
  w.U16(v.vt);
  if (v.vt == VT_I4) w.U32(static_cast<uint32_t>(v.lVal));
  if (v.vt == VT_BSTR) {
    w.U8(v.bstrVal ? 1 : 0);
    if (v.bstrVal) PutString(w, v.bstrVal, SysStringLen(v.bstrVal));
  }
}
bool GetVariant(local::Reader& r, VARIANT& v) {
  VariantInit(&v);
  uint16_t vt = 0;
  if (!r.U16(vt)) return false;
  if (vt == VT_EMPTY) return true;
  if (vt == VT_I4) {
    uint32_t n = 0;
    if (!r.U32(n)) return false;
    v.vt = VT_I4;
    v.lVal = static_cast<LONG>(n);
    return true;
  }
  if (vt != VT_BSTR) return false;
  uint8_t present = 0;
  if (!r.U8(present) || present > 1) return false;
  v.vt = VT_BSTR;
  if (!present) return true;
  std::u16string s;
  if (!GetString(r, s)) return false;
  v.bstrVal = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
  return true;
}

// ---------------------------------------------------------------- the server's side

struct Connection {
  int fd = -1;
  DWORD cookie = 0;  // the class object it was made for
  struct Held {
    IUnknown* object;
    ULONG refs;  // the references the client holds
  };
  // Keyed by the id the client uses in its requests. For each entry the server owes the object
  // exactly refs calls of Release, which ReleaseAll makes when the connection ends early.
  std::map<uint32_t, Held> objects;
  // Ids start at 1 because a kCreate reply carries 0 when there is no object.
  uint32_t next = 1;
};

// Holds one reference on the factory and owns the listening socket. Revoking only sets the flag;
// the I/O thread closes, releases and erases, so a socket is not closed while that thread polls
// it.
struct Registration {
  DWORD cookie;
  CLSID clsid;
  IUnknown* factory;
  int fd;
  std::string name;
  bool revoked = false;
};

struct Apartment;
std::mutex g_cookieMutex;
// Shared by all apartments of the process, so that two threads do not hand out the same cookie. 0
// is what a failed registration stores.
DWORD g_nextCookie = 0x100;

// One request of a connection, run on the apartment's thread.
struct Call {
  Apartment* apartment;
  Connection* connection;
  const std::string* request;  // null: the connection ended, release what it held
  std::string reply;
  bool ok = false;
};

// One per thread that initialized COM. The window, wake and ioDone exist only once StartServing
// has run. From then on the I/O thread does the socket work and the apartment's own thread runs
// the objects; the mutex guards registrations between the two. A connection's objects are touched
// on the apartment's thread, but only while the I/O thread waits in Deliver, so they need no lock.
struct Apartment {
  DWORD thread = 0;
  int inits = 0;
  bool multithreaded = false;
  HWND window = nullptr;
  int wake = -1;
  HANDLE ioDone = nullptr;
  std::thread io;
  std::mutex mutex;
  std::vector<Registration> registrations;
  std::vector<std::unique_ptr<Connection>> connections;  // owned by the I/O thread
  std::atomic<bool> stopping{false};

  // Gets the I/O thread out of its endless poll so that it rebuilds its list from the
  // registrations and looks at stopping. Several wakes before it runs add up in the eventfd and
  // cost one pass.
  void Wake() {
    const uint64_t one = 1;
    (void)!write(wake, &one, sizeof one);
  }
  // The pointer outlives the lock. That holds because Execute uses it while the I/O thread, which
  // drops the registration's reference, is waiting for that very request.
  IUnknown* Factory(DWORD cookie) {
    std::lock_guard lock(mutex);
    for (const Registration& r : registrations)
      if (r.cookie == cookie && !r.revoked) return r.factory;
    return nullptr;
  }
  void IoLoop();
  // SendMessageA returns only after ApartmentProc has run on the window's thread, so the Call and
  // all it points to may live on the I/O thread's stack. The 1 is ApartmentProc's mark that it
  // handled the message; any other value means that the request did not run.
  bool Deliver(Call& call) {
    return SendMessageA(window, kCallMessage, 0, reinterpret_cast<LPARAM>(&call)) == 1;
  }
};

thread_local Apartment* t_apartment = nullptr;

void ReleaseAll(Connection& c) {
  for (auto& [id, held] : c.objects)
    for (ULONG i = 0; i < held.refs; ++i) held.object->Release();
  c.objects.clear();
}

// Runs one request; false when it is malformed (the connection is then closed).
bool Execute(Apartment& a, Connection& c, const std::string& frame, std::string& reply) {
  local::Reader in(frame);
  local::Writer out;
  uint8_t op = 0;
  if (!in.U8(op)) return false;
  if (op == kCreate) {
    IID iid;
    if (!GetGuid(in, iid) || !in.AtEnd()) return false;
    // Stays the answer when the class object has been revoked since the client connected.
    // CoCreateInstance takes this very code as the sign to try once more.
    HRESULT hr = CO_E_SERVER_EXEC_FAILURE;
    IUnknown* object = nullptr;
    IClassFactory* factory = nullptr;
    if (IUnknown* f = a.Factory(c.cookie);
        f && SUCCEEDED(f->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&factory)))) {
      hr = factory->CreateInstance(nullptr, iid, reinterpret_cast<void**>(&object));
      factory->Release();
    }
    uint32_t id = 0;
    // The reference that CreateInstance returned becomes the client's first one, matching the
    // count of 1 a new Proxy starts with.
    if (SUCCEEDED(hr) && object) {
      id = c.next++;
      c.objects[id] = {object, 1};
    }
    reply = out.U32(static_cast<uint32_t>(hr)).U32(id).data();
    return true;
  }
  uint32_t id = 0;
  if (!in.U32(id)) return false;
  auto it = c.objects.find(id);
  // An id the connection does not hold is treated as malformed, so a client cannot reach objects
  // of other connections or ones it has released.
  if (it == c.objects.end()) return false;
  IUnknown* object = it->second.object;
  switch (op) {
    case kAddRef:
      if (!in.AtEnd()) return false;
      ++it->second.refs;
      reply = out.U32(object->AddRef()).data();
      return true;
    case kRelease: {
      if (!in.AtEnd()) return false;
      // The entry goes before the object's Release, which may destroy the object; the pointer was
      // copied out above, so the call does not depend on the entry.
      if (--it->second.refs == 0) c.objects.erase(it);
      reply = out.U32(object->Release()).data();
      return true;
    }
    case kQuery: {
      IID iid;
      if (!GetGuid(in, iid) || !in.AtEnd()) return false;
      IUnknown* asked = nullptr;
      HRESULT hr = object->QueryInterface(iid, reinterpret_cast<void**>(&asked));
      // Only the answer crosses, not a new id: the client keeps using the one it has and counts
      // its own reference with kAddRef. The reference taken by the question is therefore given
      // back at once.
      if (SUCCEEDED(hr) && asked) asked->Release();
      reply = out.U32(static_cast<uint32_t>(hr)).data();
      return true;
    }
    case kNames: {
      uint32_t lcid = 0, count = 0;
      // The limit of 64 bounds the vectors sized from the count, and the proxy checks the same
      // limit before it sends.
      if (!in.U32(lcid) || !in.U32(count) || count == 0 || count > 64) return false;
      std::vector<std::u16string> names(count);
      for (auto& n : names)
        if (!GetString(in, n)) return false;
      if (!in.AtEnd()) return false;
      std::vector<LPOLESTR> pointers;
      for (auto& n : names) pointers.push_back(n.data());
      // Preset so that the reply carries count ids even if the object has no IDispatch; the proxy
      // reads that many whatever the result says.
      std::vector<DISPID> ids(count, DISPID_UNKNOWN);
      IDispatch* d = nullptr;
      HRESULT hr = object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d));
      if (SUCCEEDED(hr)) {
        hr = d->GetIDsOfNames(IID_NULL, pointers.data(), count, lcid, ids.data());
        d->Release();
      }
      out.U32(static_cast<uint32_t>(hr));
      for (DISPID i : ids) out.U32(static_cast<uint32_t>(i));
      reply = out.data();
      return true;
    }
    case kInvoke: {
      uint32_t member = 0, lcid = 0, count = 0;
      uint16_t flags = 0;
      uint8_t wantResult = 0;
      if (!in.U32(member) || !in.U32(lcid) || !in.U16(flags) || !in.U8(wantResult) || !in.U32(count) ||
          count > 64 || wantResult > 1)
        return false;
      // Every element is initialized even after one fails to decode, because the loop at the end
      // clears them all, on the good path and the bad one.
      std::vector<VARIANT> args(count);
      bool good = true;
      for (VARIANT& v : args) {
        VariantInit(&v);
        if (good) good = GetVariant(in, v);
      }
      if (good) good = in.AtEnd();
      if (good) {
        DISPPARAMS params{args.empty() ? nullptr : args.data(), nullptr, count, 0};
        VARIANT result;
        VariantInit(&result);
        EXCEPINFO info{};
        UINT argErr = 0;
        IDispatch* d = nullptr;
        HRESULT hr = object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d));
        if (SUCCEEDED(hr)) {
          hr = d->Invoke(static_cast<DISPID>(member), IID_NULL, lcid, flags, &params, wantResult ? &result : nullptr,
                         &info, &argErr);
          d->Release();
        }
        // By IDispatch's rules the caller owns these strings. They do not cross to the client: of
        // the exception only scode is sent.
        SysFreeString(info.bstrSource);
        SysFreeString(info.bstrDescription);
        SysFreeString(info.bstrHelpFile);
        // A result of a type that cannot cross is emptied, and a call that succeeded then reports
        // a type mismatch. An error the object itself gave is kept.
        if (!Crosses(result)) {
          VariantClear(&result);
          if (SUCCEEDED(hr)) hr = DISP_E_TYPEMISMATCH;
        }
        out.U32(static_cast<uint32_t>(hr)).U32(argErr).U32(static_cast<uint32_t>(info.scode));
        PutVariant(out, result);
        VariantClear(&result);
        reply = out.data();
      }
      for (VARIANT& v : args) VariantClear(&v);
      return good;
    }
    default: return false;
  }
}

// Runs on the thread that registered the class object, whenever that thread handles messages. The
// return value says only that the request was delivered; whether it was well formed is in call.ok,
// and the I/O thread needs both to keep the connection.
LRESULT CALLBACK ApartmentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != kCallMessage) return DefWindowProcA(hwnd, msg, wParam, lParam);
  Call& call = *reinterpret_cast<Call*>(lParam);
  if (!call.request) {
    ReleaseAll(*call.connection);
    return 1;
  }
  call.ok = Execute(*call.apartment, *call.connection, *call.request, call.reply);
  return 1;
}

// Each pass first clears out revoked registrations, then builds the poll list anew: the wake
// descriptor, the listeners, then the connections from index first on. With two listeners and
// three connections, first is 3 and fds[4] belongs to connections[1]. Requests are handled one at
// a time, so a slow call holds up the apartment's other clients.
void Apartment::IoLoop() {
  auto drop = [&](size_t i) {
    // The null request makes the apartment's thread release the objects; this must come before the
    // erase, which frees the connection that the call points to.
    Call call{this, connections[i].get(), nullptr, {}, false};
    Deliver(call);
    close(connections[i]->fd);
    connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(i));
  };
  for (;;) {
    std::vector<pollfd> fds{{wake, POLLIN, 0}};
    std::vector<DWORD> listeners;
    {
      // Held for this sweep only. Keeping it during a delivery would deadlock, since Factory takes
      // the same mutex on the apartment's thread while this thread waits.
      std::lock_guard lock(mutex);
      for (auto it = registrations.begin(); it != registrations.end();) {
        if (it->revoked || stopping) {
          close(it->fd);
          it->factory->Release();
          it = registrations.erase(it);
          continue;
        }
        fds.push_back({it->fd, POLLIN, 0});
        listeners.push_back(it->cookie);
        ++it;
      }
    }
    // The sweep above has already closed all listeners, so no new client can arrive while the
    // remaining connections are dropped.
    if (stopping) {
      while (!connections.empty()) drop(0);
      break;
    }
    const size_t first = fds.size();
    for (auto& c : connections) fds.push_back({c->fd, POLLIN, 0});
    // A failed poll, such as one interrupted by a signal, just starts a new pass.
    if (poll(fds.data(), fds.size(), -1) < 0) continue;
    if (fds[0].revents) {
      // Reading sets the eventfd's counter back to 0; otherwise it would stay readable and poll
      // would return at once on every pass.
      uint64_t n;
      (void)!read(wake, &n, sizeof n);
    }
    for (size_t i = 1; i < first; ++i) {
      if (!(fds[i].revents & POLLIN)) continue;
      const int fd = local::Accept(fds[i].fd);
      if (fd < 0) continue;
      timeval t{5, 0};  // a request that stalls mid-frame closes its connection
      setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
      auto c = std::make_unique<Connection>();
      c->fd = fd;
      // Listener i stands at i - 1 in listeners because fds[0] is the wake descriptor. The new
      // connection is appended behind those already in fds, so their indices hold, and it is first
      // polled in the next pass.
      c->cookie = listeners[i - 1];
      connections.push_back(std::move(c));
    }
    // Connections in reverse, so that dropping one leaves the others' indices.
    for (size_t i = fds.size(); i-- > first;) {
      // Not only POLLIN counts: a hang-up or an error also goes on to ReadFrame, whose failure
      // drops the connection.
      if (!fds[i].revents) continue;
      const size_t index = i - first;
      std::string frame;
      if (!local::ReadFrame(connections[index]->fd, frame, kFrameLimit)) {
        drop(index);
        continue;
      }
      Call call{this, connections[index].get(), &frame, {}, false};
      if (!Deliver(call) || !call.ok || !local::SendFrame(connections[index]->fd, call.reply)) drop(index);
    }
  }
  SetEvent(ioDone);
}

// The thread's apartment with its window and I/O thread, made at the first registration.
bool StartServing(Apartment& a) {
  // The window doubles as the mark that the apartment is serving, so later registrations reuse its
  // window and thread.
  if (a.window) return true;
  // A window class belongs to the whole process, while this function runs once for each serving
  // apartment.
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ApartmentProc;
    wc.lpszClassName = "KrtComApartment";
    RegisterClassA(&wc);
  });
  a.window = CreateWindowExA(0, "KrtComApartment", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (!a.window) return false;
  a.wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  a.ioDone = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // Started last: the loop reads window, wake and ioDone without a lock, so they must be in place
  // before the thread exists.
  a.io = std::thread([&a] { a.IoLoop(); });
  return true;
}

void StopServing(Apartment& a) {
  if (!a.window) return;
  // Set before the wake, so that the pass it triggers already sees it.
  a.stopping = true;
  a.Wake();
  // The I/O thread's last deliveries run here while we wait.
  while (MsgWaitForMultipleObjects(1, &a.ioDone, FALSE, INFINITE, 0) != WAIT_OBJECT_0) {
  }
  // Joining first, without the wait above, would deadlock: the I/O thread's last deliveries need
  // this thread to handle messages. Only after the join may the event, the eventfd and the window
  // go, as the loop uses all three.
  a.io.join();
  CloseHandle(a.ioDone);
  close(a.wake);
  DestroyWindow(a.window);
  a.window = nullptr;
}

// ---------------------------------------------------------------- the client's side

// An object of another process, reached over its own connection.
class Proxy final : public IDispatch {
 public:
  // Takes over the socket, which the destructor closes.
  Proxy(int fd, uint32_t id) : fd_(fd), id_(id) {}

  HRESULT WINAPI QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown) {
      AddRef();
      *ppv = static_cast<IUnknown*>(this);
      return S_OK;
    }
    // Interfaces other than the two a proxy can stand for are refused without asking the server.
    if (riid != IID_IDispatch) return E_NOINTERFACE;
    local::Writer w;
    w.U8(kQuery).U32(id_);
    PutGuid(w, riid);
    std::string reply;
    HRESULT hr = Exchange(w, reply);
    if (FAILED(hr)) return hr;
    local::Reader r(reply);
    uint32_t answer = 0;
    if (!r.U32(answer)) return Disconnect();
    if (FAILED(static_cast<HRESULT>(answer))) return E_NOINTERFACE;
    AddRef();
    *ppv = static_cast<IDispatch*>(this);
    return S_OK;
  }

  // The local count decides how long the proxy lives and is what the caller gets back. The server
  // is told as well, so that its count for this client stays equal.
  ULONG WINAPI AddRef() override {
    const ULONG n = ++refs_;
    Count(kAddRef);
    return n;
  }

  ULONG WINAPI Release() override {
    const ULONG n = --refs_;
    Count(kRelease);
    if (n == 0) delete this;  // the connection's end releases whatever it still held
    return n;
  }

  HRESULT WINAPI GetTypeInfoCount(UINT* pctinfo) override {
    if (!pctinfo) return E_POINTER;
    *pctinfo = 0;
    return S_OK;
  }
  HRESULT WINAPI GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override {
    if (ppTInfo) *ppTInfo = nullptr;
    return DISP_E_BADINDEX;
  }

  HRESULT WINAPI GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override {
    if (!names || !ids || count == 0) return E_INVALIDARG;
    // Refused here because the server treats more than 64 as malformed and would close the
    // connection, ending the object for its other users too.
    if (count > 64) return DISP_E_UNKNOWNNAME;
    local::Writer w;
    w.U8(kNames).U32(id_).U32(lcid).U32(count);
    for (UINT i = 0; i < count; ++i) {
      // A null name has length 0 and crosses as an empty string.
      UINT n = 0;
      while (names[i] && names[i][n]) ++n;
      PutString(w, names[i], n);
    }
    std::string reply;
    HRESULT hr = Exchange(w, reply);
    if (FAILED(hr)) return hr;
    local::Reader r(reply);
    uint32_t result = 0;
    r.U32(result);
    for (UINT i = 0; i < count; ++i) {
      uint32_t v = 0;
      r.U32(v);
      ids[i] = static_cast<DISPID>(v);
    }
    return r.AtEnd() ? static_cast<HRESULT>(result) : Disconnect();
  }

  HRESULT WINAPI Invoke(DISPID member, REFIID, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* info, UINT* argErr) override {
    if (!params) return E_INVALIDARG;
    // The request has no place for named arguments. A property put, which passes its value as one,
    // therefore cannot go through the proxy.
    if (params->cNamedArgs) return DISP_E_NONAMEDARGS;
    if (params->cArgs > 64) return DISP_E_BADPARAMCOUNT;
    local::Writer w;
    w.U8(kInvoke).U32(id_).U32(static_cast<uint32_t>(member)).U32(lcid).U16(flags).U8(result ? 1 : 0).U32(params->cArgs);
    for (UINT i = 0; i < params->cArgs; ++i) {
      // Nothing has been sent yet, so this refusal leaves the connection usable. argErr gets the
      // index within rgvarg, where the last argument comes first.
      if (!Crosses(params->rgvarg[i])) {
        if (argErr) *argErr = i;
        return DISP_E_BADVARTYPE;
      }
      PutVariant(w, params->rgvarg[i]);
    }
    std::string reply;
    HRESULT hr = Exchange(w, reply);
    if (FAILED(hr)) return hr;
    local::Reader r(reply);
    uint32_t answer = 0, err = 0, scode = 0;
    VARIANT v;
    if (!r.U32(answer) || !r.U32(err) || !r.U32(scode) || !GetVariant(r, v) || !r.AtEnd()) {
      VariantClear(&v);
      return Disconnect();
    }
    if (argErr) *argErr = err;
    // The strings stay null, since the server sends only the scode.
    if (info) {
      std::memset(info, 0, sizeof *info);
      info->scode = static_cast<SCODE>(scode);
    }
    // The plain copy hands v's BSTR to the caller, so v is cleared only when no result was asked
    // for. The caller's variant is cleared first and must hold a valid value on entry.
    if (result) {
      VariantClear(result);
      *result = v;
    } else {
      VariantClear(&v);
    }
    return static_cast<HRESULT>(answer);
  }

  // Sends a request and reads its reply; RPC_E_DISCONNECTED once the server has gone.
  HRESULT Exchange(const local::Writer& request, std::string& reply) {
    // Held over both the sending and the reading: replies carry no number, so two threads using
    // the proxy at once could otherwise take each other's reply.
    std::lock_guard lock(mutex_);
    if (fd_ < 0) return RPC_E_DISCONNECTED;
    if (local::SendFrame(fd_, request.data()) && local::ReadFrame(fd_, reply, kFrameLimit)) return S_OK;
    // After half an exchange the position in the stream is unknown, so the connection is given up
    // for good, and later calls end at the test above.
    close(fd_);
    fd_ = -1;
    return RPC_E_DISCONNECTED;
  }

 private:
  ~Proxy() {
    if (fd_ >= 0) close(fd_);
  }
  // For a reply that arrived but does not parse. It takes mutex_ itself, so it must be called
  // after Exchange has returned, not from within it.
  HRESULT Disconnect() {
    std::lock_guard lock(mutex_);
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    return RPC_E_DISCONNECTED;
  }
  // The outcome is ignored because AddRef and Release cannot report an error; once the server has
  // gone, only the local count goes on.
  void Count(Op op) {
    local::Writer w;
    w.U8(op).U32(id_);
    std::string reply;
    Exchange(w, reply);
  }

  std::mutex mutex_;
  int fd_;
  uint32_t id_;
  std::atomic<ULONG> refs_{1};
};

// A missing key or value, a type other than text, and text too long for the buffer all give an
// empty string, which the callers read as "not set". A null name reads the key's default value.
// Variables in a REG_EXPAND_SZ are not expanded.
std::string RegText(HKEY root, const std::string& key, const char* name) {
  HKEY h = nullptr;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return {};
  char data[1024] = {};
  DWORD cb = sizeof data - 1, type = 0;
  const LONG rc = RegQueryValueExA(h, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &cb);
  RegCloseKey(h);
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
  return std::string(data, strnlen(data, cb));
}

bool KeyExists(const std::string& key) {
  HKEY h = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

// Waits in real time for the class object; `gone` tells that the server has ended.
template <class Gone>
int AwaitClassObject(const std::string& name, Gone gone) {
  // The deadline is fixed once, before the loop. Each round tries to connect before it looks at
  // gone or the clock, so at least one attempt is made even with a timeout of 0.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(w32::StartTimeoutMs());
  for (;;) {
    const int fd = local::Connect(ComFolder(), name);
    if (fd >= 0) return fd;
    if (gone() || std::chrono::steady_clock::now() >= until) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Starts the class's server as the registry says and connects to its class object.
HRESULT Activate(const std::string& name, int& fd) {
  const std::string classKey = "CLSID\\" + name;
  if (!KeyExists(classKey)) return REGDB_E_CLASSNOTREG;
  w32::BootIfNeeded();
  const std::string appId = RegText(HKEY_CLASSES_ROOT, classKey, "AppID");
  // A LocalService takes precedence: if it is named but cannot be opened or started, the function
  // fails and does not turn to LocalServer32.
  const std::string service = appId.empty() ? "" : RegText(HKEY_CLASSES_ROOT, "AppID\\" + appId, "LocalService");
  if (!service.empty()) {
    SC_HANDLE scm = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE s = scm ? OpenServiceA(scm, service.c_str(), SERVICE_START | SERVICE_QUERY_STATUS) : nullptr;
    HRESULT hr = s ? S_OK : REGDB_E_CLASSNOTREG;
    if (s) {
      std::vector<std::string> words;
      const std::string parameters = RegText(HKEY_CLASSES_ROOT, "AppID\\" + appId, "ServiceParameters");
      // The leading x takes the place of the program name that a command line begins with, and the
      // loop below skips it: "-a 5" splits into x, -a and 5, and the service gets -a and 5.
      if (!parameters.empty()) words = w32::SplitCommandLine(("x " + parameters).c_str());
      std::vector<LPCSTR> args;
      // These pointers refer into words, which must stay unchanged until StartServiceA has
      // returned.
      for (size_t i = 1; i < words.size(); ++i) args.push_back(words[i].c_str());
      // A service that is already running is no failure: it may still be on its way to registering
      // the class object, so the wait goes on.
      if (!StartServiceA(s, static_cast<DWORD>(args.size()), args.data()) &&
          GetLastError() != ERROR_SERVICE_ALREADY_RUNNING)
        hr = CO_E_SERVER_EXEC_FAILURE;
      if (SUCCEEDED(hr)) {
        fd = AwaitClassObject(name, [&] {
          SERVICE_STATUS st{};
          return !QueryServiceStatus(s, &st) || st.dwCurrentState == SERVICE_STOPPED;
        });
        if (fd < 0) hr = CO_E_SERVER_EXEC_FAILURE;
      }
      CloseServiceHandle(s);
    }
    CloseServiceHandle(scm);
    return hr;
  }
  const std::string server = RegText(HKEY_CLASSES_ROOT, classKey + "\\LocalServer32", nullptr);
  if (server.empty()) return REGDB_E_CLASSNOTREG;
  // A string of its own, because CreateProcessA takes the command line as a writable buffer.
  std::string line = server + " -Embedding";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr, nullptr, &si, &pi))
    return CO_E_SERVER_EXEC_FAILURE;
  w32::RecordMachineProcess(pi.dwProcessId);
  // A wait of 0 ms only asks whether the process has ended. The handle must stay open until the
  // wait is over; closing it afterwards does not end the server.
  fd = AwaitClassObject(name, [&] { return WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0; });
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return fd >= 0 ? S_OK : CO_E_SERVER_EXEC_FAILURE;
}

std::mutex g_securityMutex;
com::SecuritySettings g_security;

}  // namespace

HRESULT WINAPI CoInitialize(LPVOID pvReserved) { return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED); }

HRESULT WINAPI CoInitializeEx(LPVOID, DWORD dwCoInit) {
  const bool multithreaded = (dwCoInit & COINIT_APARTMENTTHREADED) == 0;
  // A repeated call on the same thread is only counted, and each one needs its own CoUninitialize.
  // A call refused for the other mode is not counted.
  if (Apartment* a = t_apartment) {
    if (a->multithreaded != multithreaded) return RPC_E_CHANGED_MODE;
    ++a->inits;
    return S_FALSE;
  }
  auto* a = new Apartment;
  a->thread = GetCurrentThreadId();
  a->multithreaded = multithreaded;
  a->inits = 1;
  t_apartment = a;
  return S_OK;
}

void WINAPI CoUninitialize() {
  Apartment* a = t_apartment;
  if (!a || --a->inits > 0) return;
  // t_apartment stays set until this returns, because objects may still be released on this thread
  // during it and may call COM themselves.
  StopServing(*a);
  t_apartment = nullptr;
  delete a;
}

HRESULT WINAPI CoInitializeSecurity(PSECURITY_DESCRIPTOR pSecDesc, LONG, SOLE_AUTHENTICATION_SERVICE*, void*,
                                    DWORD dwAuthnLevel, DWORD dwImpLevel, void*, DWORD dwCapabilities, void*) {
  if (!t_apartment) return CO_E_NOTINITIALIZED;
  std::lock_guard lock(g_securityMutex);
  if (g_security.initialized) return RPC_E_TOO_LATE;
  g_security = {true, pSecDesc != nullptr, dwAuthnLevel, dwImpLevel, dwCapabilities};
  return S_OK;
}

com::SecuritySettings com::Security() {
  std::lock_guard lock(g_securityMutex);
  return g_security;
}

HRESULT WINAPI CoRegisterClassObject(REFCLSID rclsid, IUnknown* pUnk, DWORD dwClsContext, DWORD flags,
                                     LPDWORD lpdwRegister) {
  if (!lpdwRegister || !pUnk) return E_INVALIDARG;
  *lpdwRegister = 0;
  Apartment* a = t_apartment;
  if (!a) return CO_E_NOTINITIALIZED;
  if (a->multithreaded) return E_NOTIMPL;  // calls are delivered to an apartment's thread
  if (!(dwClsContext & CLSCTX_LOCAL_SERVER) || flags != REGCLS_MULTIPLEUSE) return E_INVALIDARG;
  const std::string folder = ComFolder();
  if (folder.empty() || !StartServing(*a)) return E_ACCESSDENIED;
  const std::string name = SocketName(rclsid);
  // Clients can connect from here on, before the registration is in the list; they wait in the
  // socket's queue until the I/O thread polls it.
  const int fd = local::Listen(folder, name);
  if (fd < 0) return E_ACCESSDENIED;
  DWORD cookie;
  {
    std::lock_guard lock(g_cookieMutex);
    cookie = g_nextCookie++;
  }
  // The registration's own reference, given back when the I/O thread erases the entry.
  pUnk->AddRef();
  {
    std::lock_guard lock(a->mutex);
    a->registrations.push_back({cookie, rclsid, pUnk, fd, name});
  }
  a->Wake();
  *lpdwRegister = cookie;
  return S_OK;
}

HRESULT WINAPI CoRevokeClassObject(DWORD dwRegister) {
  Apartment* a = t_apartment;
  if (!a) return CO_E_NOTINITIALIZED;
  {
    std::lock_guard lock(a->mutex);
    auto it = std::find_if(a->registrations.begin(), a->registrations.end(),
                           [&](const Registration& r) { return r.cookie == dwRegister && !r.revoked; });
    if (it == a->registrations.end()) return CO_E_OBJNOTREG;
    // Only the registering thread's own list is searched, so a cookie from another apartment gives
    // CO_E_OBJNOTREG. Unlinking the name keeps new clients away at once, while objects already
    // handed out go on working over their connections.
    it->revoked = true;
    local::Unlink(ComFolder(), it->name);
  }
  a->Wake();
  return S_OK;
}

HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!t_apartment) return CO_E_NOTINITIALIZED;
  if (pUnkOuter) return CLASS_E_NOAGGREGATION;
  if (!(dwClsContext & CLSCTX_LOCAL_SERVER)) return REGDB_E_CLASSNOTREG;  // no in-process servers here
  // The proxy answers only these two, so anything else is refused before a server is started in
  // vain.
  if (riid != IID_IUnknown && riid != IID_IDispatch) return E_NOINTERFACE;
  const std::string name = SocketName(rclsid);
  const std::string folder = ComFolder();
  if (folder.empty()) return E_ACCESSDENIED;
  // A server that is just ending may take a connection and close it: activate once more.
  HRESULT hr = CO_E_SERVER_EXEC_FAILURE;
  for (int attempt = 0; attempt < 2; ++attempt) {
    int fd = local::Connect(folder, name);
    if (fd < 0) {
      // One activation of a class at a time on the machine: a second client waits for the
      // server the first one starts.
      const int lock = open((folder + "/" + name + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      if (lock >= 0) flock(lock, LOCK_EX);
      // Tried again under the lock: the client that held it before may have started the server in
      // the meantime, and a second start must be avoided.
      fd = local::Connect(folder, name);
      hr = fd >= 0 ? S_OK : Activate(name, fd);
      // Closing the file gives up the lock. Activate has by then either connected or failed, so
      // the next client finds a listening server or makes its own attempt.
      if (lock >= 0) close(lock);
      if (FAILED(hr)) return hr;
    }
    local::Writer w;
    w.U8(kCreate);
    PutGuid(w, riid);
    std::string reply;
    if (!local::SendFrame(fd, w.data()) || !local::ReadFrame(fd, reply, kFrameLimit)) {
      close(fd);
      hr = CO_E_SERVER_EXEC_FAILURE;
      continue;
    }
    local::Reader r(reply);
    uint32_t result = 0, id = 0;
    if (!r.U32(result) || !r.U32(id) || !r.AtEnd()) {
      close(fd);
      return CO_E_SERVER_EXEC_FAILURE;
    }
    if (FAILED(static_cast<HRESULT>(result))) {
      close(fd);
      hr = static_cast<HRESULT>(result);
      if (hr == CO_E_SERVER_EXEC_FAILURE) continue;  // its class object was just revoked
      return hr;
    }
    auto* proxy = new Proxy(fd, id);
    *ppv = riid == IID_IDispatch ? static_cast<void*>(static_cast<IDispatch*>(proxy))
                                 : static_cast<void*>(static_cast<IUnknown*>(proxy));
    return S_OK;
  }
  return hr;
}

void WINAPI CoFreeUnusedLibraries() {}

void com::ServeRequestsForFuzzing(IUnknown* factory, const uint8_t* data, size_t size) {
  Apartment a;
  // The apartment has no window or thread here: Execute is called directly and needs only the
  // cookie, 1 on both sides, to find the factory. No reference is taken on it, and no loop runs
  // that would release one.
  a.registrations.push_back({1, IID_NULL, factory, -1, {}});
  Connection c;
  c.cookie = 1;
  local::Reader in(std::string_view(reinterpret_cast<const char*>(data), size));
  uint32_t length = 0;
  std::string frame, reply;
  // The length is compared with the bytes left before the frame is resized, so it cannot ask for
  // more memory than the input holds; a last frame cut short ends the loop.
  while (in.U32(length) && length <= in.Left()) {
    frame.resize(length);
    in.Bytes(frame.data(), length);
    if (!Execute(a, c, frame, reply)) break;
  }
  ReleaseAll(c);
}
