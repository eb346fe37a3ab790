// Windows Sockets classes: CAsyncSocket over the platform's Winsock (winsock2.h).
// There is no socket notification window: AsyncSelect records the events asked for and,
// as WSAAsyncSelect does, makes the socket non-blocking; no OnReceive/OnSend/... call is
// ever made. Users that want to block switch the mode back with IOCtl(FIONBIO, 0).
#pragma once

#include <windows.h>
#include <winsock2.h>

#include "mfc/object.h"
#include "mfc/string.h"

KRT_BEGIN_EXPORTS

// Starts Windows Sockets for the process (WSAStartup, version 1.1); TRUE when it started.
BOOL AFXAPI AfxSocketInit(WSADATA* data = nullptr);

class CAsyncSocket : public CObject {
  DECLARE_DYNAMIC(CAsyncSocket)
 public:
  enum { receives = 0, sends = 1, both = 2 };
  static constexpr int32_t kAllEvents = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE;

  CAsyncSocket();
  ~CAsyncSocket() override;  // closes the socket if it is open

  // Socket + Bind(port, address); on failure the socket is closed again and FALSE returned,
  // with the bind's error in GetLastError.
  BOOL Create(UINT nSocketPort = 0, int nSocketType = SOCK_STREAM, int32_t lEvent = kAllEvents,
              LPCTSTR lpszSocketAddress = nullptr);
  BOOL Socket(int nSocketType = SOCK_STREAM, int32_t lEvent = kAllEvents, int nProtocolType = 0,
              int nAddressFormat = PF_INET);
  // A null or empty address binds the wildcard address; text that is no dotted address fails
  // with WSAEINVAL.
  BOOL Bind(UINT nSocketPort, LPCTSTR lpszSocketAddress = nullptr);
  BOOL Bind(const SOCKADDR* lpSockAddr, int nSockAddrLen);
  BOOL AsyncSelect(int32_t lEvent = kAllEvents);
  BOOL IOCtl(int32_t lCommand, DWORD* lpArgument);
  // A dotted address, else a host name.
  BOOL Connect(LPCTSTR lpszHostAddress, UINT nHostPort);
  BOOL Connect(const SOCKADDR* lpSockAddr, int nSockAddrLen);
  BOOL Listen(int nConnectionBacklog = 5);
  virtual BOOL Accept(CAsyncSocket& rConnectedSocket, SOCKADDR* lpSockAddr = nullptr, int* lpSockAddrLen = nullptr);
  virtual int Send(const void* lpBuf, int nBufLen, int nFlags = 0);
  virtual int Receive(void* lpBuf, int nBufLen, int nFlags = 0);
  BOOL ShutDown(int nHow = sends);
  virtual void Close();
  BOOL SetSockOpt(int nOptionName, const void* lpOptionValue, int nOptionLen, int nLevel = SOL_SOCKET);
  BOOL GetSockOpt(int nOptionName, void* lpOptionValue, int* lpOptionLen, int nLevel = SOL_SOCKET);
  BOOL GetSockName(CString& rSocketAddress, UINT& rSocketPort);
  BOOL GetPeerName(CString& rPeerAddress, UINT& rPeerPort);
  BOOL Attach(SOCKET hSocket, int32_t lEvent = kAllEvents);
  SOCKET Detach();
  static int PASCAL GetLastError();
  operator SOCKET() const { return m_hSocket; }

  // The notifications, kept for derived classes' overrides; never called (see above).
  virtual void OnReceive(int nErrorCode);
  virtual void OnSend(int nErrorCode);
  virtual void OnOutOfBandData(int nErrorCode);
  virtual void OnAccept(int nErrorCode);
  virtual void OnConnect(int nErrorCode);
  virtual void OnClose(int nErrorCode);

  SOCKET m_hSocket;

 private:
  int32_t selectedEvents_ = 0;
};

KRT_END_EXPORTS
