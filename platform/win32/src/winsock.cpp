// Windows Sockets: Winsock's structures and calls over the host side (socket_host.h).
#include <winsock2.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "socket_host.h"
#include "win32/error.h"

namespace {

using w32::sock::Endpoint;
using w32::sock::Option;

// Successful WSAStartup calls not yet matched by WSACleanup. Those two calls alone use it: the
// socket calls below work without looking at it.
std::atomic<int> g_started{0};

// Sets the last error and gives SOCKET_ERROR, or 0 for success.
int Result(int error) {
  // Success leaves the last error as it was. Callers also use the nonzero return as a test, so one
  // expression records the failure and takes the early exit.
  if (error == 0) return 0;
  SetLastError(DWORD(error));
  return SOCKET_ERROR;
}

// Values above the int range, INVALID_SOCKET among them, become -1. A plain cast could cut such a
// value down to the number of some other open descriptor.
int Fd(SOCKET s) { return s > SOCKET(0x7FFFFFFF) ? -1 : int(s); }

// Turns a caller's address into an Endpoint, whose fields are in host byte order. A longer buffer
// is accepted, a shorter one or another family is not, and then *e is left unset.
bool ReadAddress(const sockaddr* name, int length, Endpoint* e) {
  if (!name || length < int(sizeof(sockaddr_in))) return false;
  const auto* in = reinterpret_cast<const sockaddr_in*>(name);
  if (in->sin_family != AF_INET) return false;
  e->address = ntohl(in->sin_addr.s_addr);
  e->port = ntohs(in->sin_port);
  return true;
}

// The reverse of ReadAddress. It returns the error code instead of setting it, so the caller
// decides whether to pass it to Result. When the buffer is null or too small, neither it nor
// *length is changed.
int WriteAddress(Endpoint e, sockaddr* name, int* length) {
  if (!name || !length || *length < int(sizeof(sockaddr_in))) return WSAEFAULT;
  // Zeroed first, so the padding bytes copied out below hold no leftover stack contents.
  sockaddr_in in{};
  in.sin_family = AF_INET;
  in.sin_port = htons(e.port);
  in.sin_addr.s_addr = htonl(e.address);
  std::memcpy(name, &in, sizeof in);
  *length = sizeof in;
  return 0;
}

// Matches level and name together, because option numbers are reused between levels. On false
// *option is not set, so callers must return before using it.
bool OptionOf(int level, int name, Option* option) {
  struct Row {
    int level, name;
    Option option;
  };
  static const Row rows[] = {
      {SOL_SOCKET, SO_REUSEADDR, Option::kReuseAddress}, {SOL_SOCKET, SO_KEEPALIVE, Option::kKeepAlive},
      {SOL_SOCKET, SO_BROADCAST, Option::kBroadcast},    {SOL_SOCKET, SO_LINGER, Option::kLinger},
      {SOL_SOCKET, SO_SNDBUF, Option::kSendBuffer},      {SOL_SOCKET, SO_RCVBUF, Option::kReceiveBuffer},
      {SOL_SOCKET, SO_SNDTIMEO, Option::kSendTimeout},   {SOL_SOCKET, SO_RCVTIMEO, Option::kReceiveTimeout},
      {SOL_SOCKET, SO_ERROR, Option::kError},            {SOL_SOCKET, SO_TYPE, Option::kType},
      {SOL_SOCKET, SO_ACCEPTCONN, Option::kAcceptConnections}, {IPPROTO_TCP, TCP_NODELAY, Option::kNoDelay},
  };
  for (const Row& r : rows)
    if (r.level == level && r.name == name) {
      *option = r.option;
      return true;
    }
  return false;
}

}  // namespace

int WINAPI WSAStartup(WORD versionRequested, LPWSADATA data) {
  // The major version is the low byte: 0x0101 asks for 1.1 and gets 1.1 back, while a major
  // version of 2 or more is answered with 2.2. The error is returned directly and the last error
  // is not touched.
  if (LOBYTE(versionRequested) < 1) return WSAVERNOTSUPPORTED;
  if (data) {
    std::memset(data, 0, sizeof *data);
    data->wVersion = LOBYTE(versionRequested) >= 2 ? MAKEWORD(2, 2) : versionRequested;
    data->wHighVersion = MAKEWORD(2, 2);
    data->iMaxSockets = 0;
    data->iMaxUdpDg = 0;
    std::strcpy(data->szDescription, "WinSock 2.0");
    std::strcpy(data->szSystemStatus, "Running");
  }
  ++g_started;
  return 0;
}

int WINAPI WSACleanup() {
  int n = g_started.load();
  // A failed exchange reloads n, so the loop tests the fresh count each time. A plain decrement
  // could take the count below zero when two threads clean up at once.
  while (n > 0 && !g_started.compare_exchange_weak(n, n - 1)) {
  }
  return n > 0 ? 0 : Result(WSANOTINITIALISED);
}

// Socket errors share the Win32 last error, so a Win32 call made in between can replace the code.
int WINAPI WSAGetLastError() { return int(GetLastError()); }
void WINAPI WSASetLastError(int error) { SetLastError(DWORD(error)); }

SOCKET WINAPI socket(int af, int type, int protocol) {
  if (af != AF_INET) {
    Result(WSAEAFNOSUPPORT);
    return INVALID_SOCKET;
  }
  int fd = -1;
  if (Result(w32::sock::Open(type, protocol, &fd))) return INVALID_SOCKET;
  return SOCKET(fd);
}

int WINAPI bind(SOCKET s, const sockaddr* name, int nameLength) {
  Endpoint e;
  if (!ReadAddress(name, nameLength, &e)) return Result(WSAEFAULT);
  return Result(w32::sock::Bind(Fd(s), e));
}

int WINAPI connect(SOCKET s, const sockaddr* name, int nameLength) {
  Endpoint e;
  if (!ReadAddress(name, nameLength, &e)) return Result(WSAEFAULT);
  return Result(w32::sock::Connect(Fd(s), e));
}

int WINAPI listen(SOCKET s, int backlog) { return Result(w32::sock::Listen(Fd(s), backlog)); }

SOCKET WINAPI accept(SOCKET s, sockaddr* address, int* addressLength) {
  int fd = -1;
  Endpoint peer;
  if (Result(w32::sock::Accept(Fd(s), &fd, &peer))) return INVALID_SOCKET;
  if (address && addressLength) WriteAddress(peer, address, addressLength);
  return SOCKET(fd);
}

int WINAPI send(SOCKET s, const char* buffer, int length, int flags) {
  int sent = 0;
  if (Result(w32::sock::Send(Fd(s), buffer, length, flags, &sent))) return SOCKET_ERROR;
  return sent;
}

int WINAPI recv(SOCKET s, char* buffer, int length, int flags) {
  int received = 0;
  if (Result(w32::sock::Receive(Fd(s), buffer, length, flags, &received))) return SOCKET_ERROR;
  return received;
}

int WINAPI shutdown(SOCKET s, int how) { return Result(w32::sock::ShutDown(Fd(s), how)); }
int WINAPI closesocket(SOCKET s) { return Result(w32::sock::Close(Fd(s))); }

int WINAPI ioctlsocket(SOCKET s, int32_t command, ULONG* argument) {
  if (!argument) return Result(WSAEFAULT);
  // The argument asks for nonblocking mode, while SetBlocking takes the opposite sense: 1 becomes
  // false, 0 becomes true.
  if (command == FIONBIO) return Result(w32::sock::SetBlocking(Fd(s), *argument == 0));
  if (command == int32_t(FIONREAD)) {
    uint32_t n = 0;
    int rc = w32::sock::Readable(Fd(s), &n);
    *argument = n;
    return Result(rc);
  }
  return Result(WSAEINVAL);
}

int WINAPI setsockopt(SOCKET s, int level, int name, const char* value, int length) {
  Option option;
  if (!OptionOf(level, name, &option)) return Result(WSAENOPROTOOPT);
  if (!value) return Result(WSAEFAULT);
  int v = 0;
  if (option == Option::kLinger) {
    if (length < int(sizeof(linger))) return Result(WSAEFAULT);
    linger l;
    std::memcpy(&l, value, sizeof l);
    // Linger travels as one int, the switch in bit 16 and the seconds below it: on with 5 seconds
    // is 0x10005. getsockopt unpacks the same layout, so the two must change together.
    v = (l.l_onoff ? 1 << 16 : 0) | l.l_linger;
  } else if (length >= 4) {
    std::memcpy(&v, value, 4);
  } else if (length == 1) {
    // Some callers pass a one-byte boolean. Going through unsigned char keeps 0xFF at 255 instead
    // of -1. Lengths of 2 or 3, zero and negative ones are refused below.
    v = static_cast<unsigned char>(value[0]);
  } else {
    return Result(WSAEFAULT);
  }
  return Result(w32::sock::SetOption(Fd(s), option, v));
}

int WINAPI getsockopt(SOCKET s, int level, int name, char* value, int* length) {
  Option option;
  if (!OptionOf(level, name, &option)) return Result(WSAENOPROTOOPT);
  if (!value || !length) return Result(WSAEFAULT);
  int v = 0;
  if (int rc = w32::sock::GetOption(Fd(s), option, &v)) return Result(rc);
  if (option == Option::kLinger) {
    if (*length < int(sizeof(linger))) return Result(WSAEFAULT);
    // Undoes the packing in setsockopt: 0x10005 gives on = 1 and 5 seconds.
    linger l{u_short((v >> 16) & 1), u_short(v & 0xFFFF)};
    std::memcpy(value, &l, sizeof l);
    *length = sizeof l;
    return 0;
  }
  if (*length < 4) return Result(WSAEFAULT);
  std::memcpy(value, &v, 4);
  *length = 4;
  return 0;
}

int WINAPI getsockname(SOCKET s, sockaddr* name, int* nameLength) {
  Endpoint e;
  // The socket is asked before the buffer is checked, so a bad socket is reported ahead of a bad
  // buffer.
  if (int rc = w32::sock::LocalEndpoint(Fd(s), &e)) return Result(rc);
  return Result(WriteAddress(e, name, nameLength));
}

int WINAPI getpeername(SOCKET s, sockaddr* name, int* nameLength) {
  Endpoint e;
  if (int rc = w32::sock::PeerEndpoint(Fd(s), &e)) return Result(rc);
  return Result(WriteAddress(e, name, nameLength));
}

// The swap is unconditional, which fits a little-endian host. Swapping twice restores the value,
// so each pair shares one body.
u_short WINAPI htons(u_short v) { return __builtin_bswap16(v); }
u_short WINAPI ntohs(u_short v) { return __builtin_bswap16(v); }
ULONG WINAPI htonl(ULONG v) { return __builtin_bswap32(v); }
ULONG WINAPI ntohl(ULONG v) { return __builtin_bswap32(v); }

ULONG WINAPI inet_addr(const char* text) {
  if (!text) return INADDR_NONE;
  // Dotted decimal, one to four parts as Winsock reads them ("1.2.3.4"); the last part
  // fills the remaining bytes.
  uint32_t parts[4] = {};
  int count = 0;
  const char* p = text;
  while (*p == ' ') ++p;
  if (!*p) return INADDR_NONE;
  for (;;) {
    // Each part must start with a digit, which refuses "1..2", a trailing dot and a fifth part.
    if (count == 4 || *p < '0' || *p > '9') return INADDR_NONE;
    uint64_t v = 0;
    while (*p >= '0' && *p <= '9') {
      v = v * 10 + uint64_t(*p++ - '0');
      // Checked after each digit, so v is at most 0xFFFFFFFF before the next multiplication and
      // cannot overflow 64 bits.
      if (v > 0xFFFFFFFFu) return INADDR_NONE;
    }
    parts[count++] = uint32_t(v);
    if (*p == '.') {
      ++p;
      continue;
    }
    // A space ends the address, and text after it is ignored.
    if (*p && *p != ' ') return INADDR_NONE;
    break;
  }
  uint32_t a = 0;
  for (int i = 0; i < count - 1; ++i) {
    if (parts[i] > 255) return INADDR_NONE;
    a |= parts[i] << (24 - 8 * i);
  }
  uint32_t last = parts[count - 1];
  // With count parts the last one has 8 * (5 - count) bits: "10.1.2" leaves it 16, giving
  // 10.1.0.2. A single part may use all 32 bits and must skip this test, since shifting a 32-bit
  // value by 32 is undefined.
  if (count > 1 && last >> (8 * (5 - count)) != 0) return INADDR_NONE;
  a |= last;
  return htonl(a);
}

char* WINAPI inet_ntoa(in_addr address) {
  static thread_local char text[16];
  uint32_t a = ntohl(address.s_addr);
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", a >> 24, (a >> 16) & 255, (a >> 8) & 255, a & 255);
  return text;
}

hostent* WINAPI gethostbyname(const char* name) {
  // The result points into these per-thread objects, so the caller must not free it, and the next
  // call on the thread replaces it.
  static thread_local ULONG address;
  static thread_local char* addresses[2];
  static thread_local char* aliases[1];
  static thread_local char hostName[256];
  static thread_local hostent entry;
  if (!name) {
    Result(WSAEFAULT);
    return nullptr;
  }
  uint32_t a = 0;
  ULONG dotted = inet_addr(name);
  // The broadcast address has the same value as INADDR_NONE, so only its text tells it from a
  // failed parse. Without the comparison it would be sent to Resolve as a host name.
  if (dotted != INADDR_NONE || std::strcmp(name, "255.255.255.255") == 0) {
    a = ntohl(dotted);
  } else if (Result(w32::sock::Resolve(name, &a))) {
    return nullptr;
  }
  // The address list holds network byte order, while Resolve and the dotted branch give host
  // order.
  address = htonl(a);
  std::snprintf(hostName, sizeof hostName, "%s", name);
  addresses[0] = reinterpret_cast<char*>(&address);
  addresses[1] = nullptr;
  aliases[0] = nullptr;
  entry = hostent{hostName, aliases, AF_INET, 4, addresses};
  return &entry;
}

int WINAPI gethostname(char* name, int length) { return Result(w32::sock::HostName(name, length)); }
