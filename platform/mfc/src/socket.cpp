// CAsyncSocket over the platform's Winsock.
#include <afxsock.h>

// Wraps one Winsock handle per object, with INVALID_SOCKET in m_hSocket marking an object that has
// none. Create runs Socket, AsyncSelect and Bind in turn, so the socket is already non-blocking
// when it is bound. The text forms of Bind and Connect build an IPv4 address and hand it to the
// raw overloads. Failures mostly come back as FALSE, with the reason left in Winsock's last error.
// Winsock has to be started, as AfxSocketInit does, before a socket can be made.
IMPLEMENT_DYNAMIC(CAsyncSocket, CObject)

BOOL AFXAPI AfxSocketInit(WSADATA* data) {
  // WSAStartup needs somewhere to write its details even when the caller passes null.
  WSADATA local;
  return WSAStartup(MAKEWORD(1, 1), data ? data : &local) == 0;
}

CAsyncSocket::CAsyncSocket() : m_hSocket(INVALID_SOCKET) {}

CAsyncSocket::~CAsyncSocket() {
  if (m_hSocket != INVALID_SOCKET) Close();
}

BOOL CAsyncSocket::Create(UINT nSocketPort, int nSocketType, int32_t lEvent, LPCTSTR lpszSocketAddress) {
  if (!Socket(nSocketType, lEvent)) return FALSE;
  if (Bind(nSocketPort, lpszSocketAddress)) return TRUE;
  // Close may change the last error, so the code from Bind is saved and put back for the caller.
  int error = GetLastError();
  Close();
  WSASetLastError(error);
  return FALSE;
}

BOOL CAsyncSocket::Socket(int nSocketType, int32_t lEvent, int nProtocolType, int nAddressFormat) {
  m_hSocket = socket(nAddressFormat, nSocketType, nProtocolType);
  if (m_hSocket == INVALID_SOCKET) return FALSE;
  return AsyncSelect(lEvent);
}

BOOL CAsyncSocket::Bind(UINT nSocketPort, LPCTSTR lpszSocketAddress) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(u_short(nSocketPort));
  // A null or empty address binds to all local interfaces.
  if (!lpszSocketAddress || !*lpszSocketAddress) {
    a.sin_addr.s_addr = htonl(INADDR_ANY);
  } else {
    a.sin_addr.s_addr = inet_addr(lpszSocketAddress);
    if (a.sin_addr.s_addr == INADDR_NONE) {
      WSASetLastError(WSAEINVAL);
      return FALSE;
    }
  }
  return Bind(reinterpret_cast<const SOCKADDR*>(&a), sizeof a);
}

BOOL CAsyncSocket::Bind(const SOCKADDR* lpSockAddr, int nSockAddrLen) {
  return bind(m_hSocket, lpSockAddr, nSockAddrLen) != SOCKET_ERROR;
}

BOOL CAsyncSocket::AsyncSelect(int32_t lEvent) {
  if (m_hSocket == INVALID_SOCKET) {
    WSASetLastError(WSAENOTSOCK);
    return FALSE;
  }
  // An asynchronous selection makes the socket non-blocking, even for no events.
  ULONG on = 1;
  if (ioctlsocket(m_hSocket, FIONBIO, &on) == SOCKET_ERROR) return FALSE;
  // Recorded only once the mode change has succeeded, so a failure keeps the earlier mask.
  selectedEvents_ = lEvent;
  return TRUE;
}

BOOL CAsyncSocket::IOCtl(int32_t lCommand, DWORD* lpArgument) {
  return ioctlsocket(m_hSocket, lCommand, lpArgument) != SOCKET_ERROR;
}

BOOL CAsyncSocket::Connect(LPCTSTR lpszHostAddress, UINT nHostPort) {
  if (!lpszHostAddress) {
    WSASetLastError(WSAEINVAL);
    return FALSE;
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(u_short(nHostPort));
  a.sin_addr.s_addr = inet_addr(lpszHostAddress);
  // Text that is not a dotted address is tried as a host name. The lookup blocks the caller even
  // though the socket itself does not.
  if (a.sin_addr.s_addr == INADDR_NONE) {
    hostent* host = gethostbyname(lpszHostAddress);
    if (!host) {
      WSASetLastError(WSAEINVAL);
      return FALSE;
    }
    // The hostent belongs to Winsock and later calls may reuse it, so the first address is copied
    // out at once.
    a.sin_addr.s_addr = reinterpret_cast<in_addr*>(host->h_addr)->s_addr;
  }
  return Connect(reinterpret_cast<const SOCKADDR*>(&a), sizeof a);
}

// On a non-blocking socket FALSE with WSAEWOULDBLOCK means that the connection is still being
// made.
BOOL CAsyncSocket::Connect(const SOCKADDR* lpSockAddr, int nSockAddrLen) {
  return connect(m_hSocket, lpSockAddr, nSockAddrLen) != SOCKET_ERROR;
}

BOOL CAsyncSocket::Listen(int nConnectionBacklog) { return listen(m_hSocket, nConnectionBacklog) != SOCKET_ERROR; }

BOOL CAsyncSocket::Accept(CAsyncSocket& rConnectedSocket, SOCKADDR* lpSockAddr, int* lpSockAddrLen) {
  // The target must hold no socket, since its handle is about to be overwritten.
  if (rConnectedSocket.m_hSocket != INVALID_SOCKET) {
    WSASetLastError(WSAEINVAL);
    return FALSE;
  }
  SOCKET s = accept(m_hSocket, lpSockAddr, lpSockAddrLen);
  if (s == INVALID_SOCKET) return FALSE;
  rConnectedSocket.m_hSocket = s;
  rConnectedSocket.selectedEvents_ = selectedEvents_;
  return TRUE;
}

// Returns the number of bytes taken, which can be less than nBufLen, or SOCKET_ERROR.
int CAsyncSocket::Send(const void* lpBuf, int nBufLen, int nFlags) {
  return send(m_hSocket, static_cast<const char*>(lpBuf), nBufLen, nFlags);
}

// On a stream socket 0 means that the peer has closed its side; SOCKET_ERROR with WSAEWOULDBLOCK
// means that nothing has arrived yet.
int CAsyncSocket::Receive(void* lpBuf, int nBufLen, int nFlags) {
  return recv(m_hSocket, static_cast<char*>(lpBuf), nBufLen, nFlags);
}

// Ends traffic in the chosen direction but keeps the handle, which still needs Close.
BOOL CAsyncSocket::ShutDown(int nHow) { return shutdown(m_hSocket, nHow) != SOCKET_ERROR; }

void CAsyncSocket::Close() {
  if (m_hSocket == INVALID_SOCKET) return;
  closesocket(m_hSocket);
  m_hSocket = INVALID_SOCKET;
  selectedEvents_ = 0;
}

BOOL CAsyncSocket::SetSockOpt(int nOptionName, const void* lpOptionValue, int nOptionLen, int nLevel) {
  return setsockopt(m_hSocket, nLevel, nOptionName, static_cast<const char*>(lpOptionValue), nOptionLen) !=
         SOCKET_ERROR;
}

BOOL CAsyncSocket::GetSockOpt(int nOptionName, void* lpOptionValue, int* lpOptionLen, int nLevel) {
  return getsockopt(m_hSocket, nLevel, nOptionName, static_cast<char*>(lpOptionValue), lpOptionLen) !=
         SOCKET_ERROR;
}

namespace {
// Shared by both name queries, whose Winsock functions have the same signature. The outputs are
// written only on success.
BOOL Name(int (*get)(SOCKET, sockaddr*, int*), SOCKET s, CString& address, UINT& port) {
  sockaddr_in a{};
  int length = sizeof a;
  if (get(s, reinterpret_cast<sockaddr*>(&a), &length) == SOCKET_ERROR) return FALSE;
  address = inet_ntoa(a.sin_addr);
  port = ntohs(a.sin_port);
  return TRUE;
}
}  // namespace

BOOL CAsyncSocket::GetSockName(CString& rSocketAddress, UINT& rSocketPort) {
  return Name(getsockname, m_hSocket, rSocketAddress, rSocketPort);
}

BOOL CAsyncSocket::GetPeerName(CString& rPeerAddress, UINT& rPeerPort) {
  return Name(getpeername, m_hSocket, rPeerAddress, rPeerPort);
}

BOOL CAsyncSocket::Attach(SOCKET hSocket, int32_t lEvent) {
  if (hSocket == INVALID_SOCKET) return FALSE;
  // The object now owns the handle, and its destructor will close it.
  m_hSocket = hSocket;
  return AsyncSelect(lEvent);
}

SOCKET CAsyncSocket::Detach() {
  SOCKET s = m_hSocket;
  // Clearing the member passes ownership to the caller, because the destructor skips
  // INVALID_SOCKET.
  m_hSocket = INVALID_SOCKET;
  return s;
}

int PASCAL CAsyncSocket::GetLastError() { return WSAGetLastError(); }

// The default handlers ignore their notification; a derived class overrides those it needs.
void CAsyncSocket::OnReceive(int) {}
void CAsyncSocket::OnSend(int) {}
void CAsyncSocket::OnOutOfBandData(int) {}
void CAsyncSocket::OnAccept(int) {}
void CAsyncSocket::OnConnect(int) {}
void CAsyncSocket::OnClose(int) {}
