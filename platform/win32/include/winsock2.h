// Windows Sockets over BSD sockets: the calls of a TCP client and server, with Winsock's
// structures, constants and error codes (WSAGetLastError gives WSAE... codes, mapped from
// errno). Connections go through the address map (win32/address_map.h).
//
// As on Windows, sockets block until ioctlsocket(FIONBIO) (or an asynchronous selection)
// makes them non-blocking; a blocking receive or send waits on the one clock, for at most
// SO_RCVTIMEO / SO_SNDTIMEO milliseconds when set (WSAETIMEDOUT then), so that it runs on
// the virtual clock in tests. A bind to the wildcard address on a port that is taken
// succeeds, and the connect then fails with WSAEADDRINUSE, as Windows does.
//
// The calls whose names POSIX also has are C++ functions, so that they never stand in for
// the C library's calls that other code (libcurl, the bench) makes. Do not include this
// header together with the host's socket headers.
#pragma once

#include <cstdint>

#include "win32/types.h"

typedef UINT_PTR SOCKET;
typedef unsigned char u_char;
typedef unsigned short u_short;
typedef unsigned int u_int;

#define INVALID_SOCKET ((SOCKET)(~0))
#define SOCKET_ERROR (-1)

#define AF_UNSPEC 0
#define AF_INET 2
#define PF_INET AF_INET
#define SOCK_STREAM 1
#define SOCK_DGRAM 2
#define IPPROTO_IP 0
#define IPPROTO_TCP 6
#define IPPROTO_UDP 17

#define INADDR_ANY ((ULONG)0x00000000)
#define INADDR_LOOPBACK ((ULONG)0x7f000001)
#define INADDR_BROADCAST ((ULONG)0xffffffff)
#define INADDR_NONE 0xffffffff

#define SOL_SOCKET 0xffff
#define SO_DEBUG 0x0001
#define SO_ACCEPTCONN 0x0002
#define SO_REUSEADDR 0x0004
#define SO_KEEPALIVE 0x0008
#define SO_DONTROUTE 0x0010
#define SO_BROADCAST 0x0020
#define SO_LINGER 0x0080
#define SO_OOBINLINE 0x0100
#define SO_DONTLINGER ((int)(~SO_LINGER))
#define SO_SNDBUF 0x1001
#define SO_RCVBUF 0x1002
#define SO_SNDTIMEO 0x1005
#define SO_RCVTIMEO 0x1006
#define SO_ERROR 0x1007
#define SO_TYPE 0x1008
#define TCP_NODELAY 0x0001

#define FIONREAD 0x4004667f
#define FIONBIO ((int32_t)0x8004667e)

#define SD_RECEIVE 0x00
#define SD_SEND 0x01
#define SD_BOTH 0x02

#define MSG_OOB 0x1
#define MSG_PEEK 0x2
#define SOMAXCONN 0x7fffffff

// The network events of an asynchronous selection.
#define FD_READ 0x01
#define FD_WRITE 0x02
#define FD_OOB 0x04
#define FD_ACCEPT 0x08
#define FD_CONNECT 0x10
#define FD_CLOSE 0x20

#define WSABASEERR 10000
#define WSAEINTR 10004
#define WSAEBADF 10009
#define WSAEACCES 10013
#define WSAEFAULT 10014
#define WSAEINVAL 10022
#define WSAEMFILE 10024
#define WSAEWOULDBLOCK 10035
#define WSAEINPROGRESS 10036
#define WSAEALREADY 10037
#define WSAENOTSOCK 10038
#define WSAEDESTADDRREQ 10039
#define WSAEMSGSIZE 10040
#define WSAEPROTOTYPE 10041
#define WSAENOPROTOOPT 10042
#define WSAEPROTONOSUPPORT 10043
#define WSAESOCKTNOSUPPORT 10044
#define WSAEOPNOTSUPP 10045
#define WSAEPFNOSUPPORT 10046
#define WSAEAFNOSUPPORT 10047
#define WSAEADDRINUSE 10048
#define WSAEADDRNOTAVAIL 10049
#define WSAENETDOWN 10050
#define WSAENETUNREACH 10051
#define WSAENETRESET 10052
#define WSAECONNABORTED 10053
#define WSAECONNRESET 10054
#define WSAENOBUFS 10055
#define WSAEISCONN 10056
#define WSAENOTCONN 10057
#define WSAESHUTDOWN 10058
#define WSAETOOMANYREFS 10059
#define WSAETIMEDOUT 10060
#define WSAECONNREFUSED 10061
#define WSAELOOP 10062
#define WSAENAMETOOLONG 10063
#define WSAEHOSTDOWN 10064
#define WSAEHOSTUNREACH 10065
#define WSASYSNOTREADY 10091
#define WSAVERNOTSUPPORTED 10092
#define WSANOTINITIALISED 10093
#define WSAHOST_NOT_FOUND 11001
#define WSATRY_AGAIN 11002
#define WSANO_RECOVERY 11003
#define WSANO_DATA 11004

struct in_addr {
  union {
    struct {
      u_char s_b1, s_b2, s_b3, s_b4;
    } S_un_b;
    struct {
      u_short s_w1, s_w2;
    } S_un_w;
    ULONG S_addr;
  } S_un;
};
#define s_addr S_un.S_addr
typedef struct in_addr IN_ADDR;

struct sockaddr {
  u_short sa_family;
  char sa_data[14];
};
typedef struct sockaddr SOCKADDR, *PSOCKADDR, *LPSOCKADDR;

struct sockaddr_in {
  short sin_family;
  u_short sin_port;
  struct in_addr sin_addr;
  char sin_zero[8];
};
typedef struct sockaddr_in SOCKADDR_IN, *PSOCKADDR_IN, *LPSOCKADDR_IN;
static_assert(sizeof(sockaddr_in) == 16 && sizeof(sockaddr) == 16, "socket addresses keep their Winsock layout");

struct hostent {
  char* h_name;
  char** h_aliases;
  short h_addrtype;
  short h_length;
  char** h_addr_list;
};
#define h_addr h_addr_list[0]
typedef struct hostent HOSTENT, *LPHOSTENT;

struct linger {
  u_short l_onoff;
  u_short l_linger;
};
typedef struct linger LINGER;

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128
typedef struct WSAData {
  WORD wVersion;
  WORD wHighVersion;
  unsigned short iMaxSockets;
  unsigned short iMaxUdpDg;
  char* lpVendorInfo;
  char szDescription[WSADESCRIPTION_LEN + 1];
  char szSystemStatus[WSASYS_STATUS_LEN + 1];
} WSADATA, *LPWSADATA;

KRT_BEGIN_EXPORTS
extern "C" {
int WINAPI WSAStartup(WORD versionRequested, LPWSADATA data);
int WINAPI WSACleanup();
int WINAPI WSAGetLastError();
void WINAPI WSASetLastError(int error);
}

SOCKET WINAPI socket(int af, int type, int protocol);
int WINAPI bind(SOCKET s, const struct sockaddr* name, int nameLength);
int WINAPI connect(SOCKET s, const struct sockaddr* name, int nameLength);
int WINAPI listen(SOCKET s, int backlog);
SOCKET WINAPI accept(SOCKET s, struct sockaddr* address, int* addressLength);
int WINAPI send(SOCKET s, const char* buffer, int length, int flags);
int WINAPI recv(SOCKET s, char* buffer, int length, int flags);
int WINAPI shutdown(SOCKET s, int how);
int WINAPI closesocket(SOCKET s);
// Windows' command and argument are 32 bits wide (long, u_long).
int WINAPI ioctlsocket(SOCKET s, int32_t command, ULONG* argument);
int WINAPI setsockopt(SOCKET s, int level, int name, const char* value, int length);
int WINAPI getsockopt(SOCKET s, int level, int name, char* value, int* length);
int WINAPI getsockname(SOCKET s, struct sockaddr* name, int* nameLength);
int WINAPI getpeername(SOCKET s, struct sockaddr* name, int* nameLength);
u_short WINAPI htons(u_short v);
u_short WINAPI ntohs(u_short v);
ULONG WINAPI htonl(ULONG v);
ULONG WINAPI ntohl(ULONG v);
// INADDR_NONE for text that is no dotted address.
ULONG WINAPI inet_addr(const char* text);
// The dotted text, in a buffer of the calling thread that the next call overwrites.
char* WINAPI inet_ntoa(struct in_addr address);
// IPv4 only; the result lives in a buffer of the calling thread.
struct hostent* WINAPI gethostbyname(const char* name);
int WINAPI gethostname(char* name, int length);

namespace w32 {
// The Winsock error (WSAE...) of an errno value, as Winsock reports the same failure
// (EWOULDBLOCK 10035, EADDRINUSE 10048, ECONNRESET 10054, ETIMEDOUT 10060, ECONNREFUSED
// 10061 ...); an errno without a counterpart gives WSAEINVAL.
int WsaErrorFromErrno(int err);
}  // namespace w32
KRT_END_EXPORTS
