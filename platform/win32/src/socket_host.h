// The host side of Windows Sockets: BSD sockets with Winsock's semantics, behind an
// interface free of both APIs' names, so that winsock.cpp (Winsock's structures) and
// socket_host.cpp (the host's) never meet in one translation unit. Every call returns 0
// or a WSAE... code.
#pragma once

#include <cstdint>

#include "win32/types.h"

namespace w32::sock {

// An IPv4 address and port in host order.
struct Endpoint {
  uint32_t address = 0;
  uint16_t port = 0;
};

enum class Option {
  kReuseAddress,
  kKeepAlive,
  kBroadcast,
  kLinger,  // value: on (0 or 1) << 16 | seconds
  kSendBuffer,
  kReceiveBuffer,
  kSendTimeout,     // milliseconds, 0 for none
  kReceiveTimeout,  // milliseconds, 0 for none
  kError,           // read only: the pending error as a WSAE... code, cleared by reading
  kType,            // read only
  kNoDelay,
  kAcceptConnections,  // read only
};

enum Shutdown { kReceive = 0, kSend = 1, kBoth = 2 };

int Open(int type, int protocol, int* fd);
int Close(int fd);
int Bind(int fd, Endpoint local);
int Connect(int fd, Endpoint remote);
int Listen(int fd, int backlog);
int Accept(int fd, int* connected, Endpoint* peer);
int Send(int fd, const char* data, int length, int flags, int* sent);
int Receive(int fd, char* data, int length, int flags, int* received);
int ShutDown(int fd, int how);
int SetBlocking(int fd, bool blocking);
int Readable(int fd, uint32_t* bytes);
int SetOption(int fd, Option option, int value);
int GetOption(int fd, Option option, int* value);
int LocalEndpoint(int fd, Endpoint* local);
int PeerEndpoint(int fd, Endpoint* peer);
// The first IPv4 address of a host name.
int Resolve(const char* name, uint32_t* address);
int HostName(char* name, int length);

}  // namespace w32::sock
