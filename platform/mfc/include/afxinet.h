// Internet classes: CInternetSession, CFtpConnection and CInternetException over the
// platform's internet core (wininet.h). Library plat_mfc_inet; only its users link it.
#pragma once

#include <windows.h>
#include <wininet.h>

#include "mfc/exception.h"
#include "mfc/object.h"
#include "mfc/string.h"

KRT_BEGIN_EXPORTS

class CInternetException : public CException {
  DECLARE_DYNAMIC(CInternetException)
 public:
  explicit CInternetException(DWORD dwError);
  ~CInternetException() override;
  // The server's reply for ERROR_INTERNET_EXTENDED_ERROR (taken when the exception was
  // made), WinInet's or the system's text for other codes; FALSE when there is none.
  BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) override;

  DWORD m_dwError;
  DWORD_PTR m_dwContext;

 private:
  CString response_;
};

// Throws a new CInternetException with the code (0: the calling thread's last error).
[[noreturn]] void AFXAPI AfxThrowInternetException(DWORD_PTR dwContext, DWORD dwError = 0);

class CFtpConnection;

class CInternetSession : public CObject {
  DECLARE_DYNAMIC(CInternetSession)
 public:
  explicit CInternetSession(LPCTSTR pstrAgent = nullptr, DWORD_PTR dwContext = 1,
                            DWORD dwAccessType = PRE_CONFIG_INTERNET_ACCESS, LPCTSTR pstrProxyName = nullptr,
                            LPCTSTR pstrProxyBypass = nullptr, DWORD dwFlags = 0);
  ~CInternetSession() override;
  virtual void Close();
  // A new connection (the caller deletes it); throws CInternetException when it fails.
  CFtpConnection* GetFtpConnection(LPCTSTR pstrServer, LPCTSTR pstrUserName = nullptr,
                                   LPCTSTR pstrPassword = nullptr, INTERNET_PORT nPort = INTERNET_INVALID_PORT_NUMBER,
                                   BOOL bPassive = FALSE);
  DWORD_PTR GetContext() const { return m_dwContext; }
  operator HINTERNET() const { return m_hSession; }

 private:
  HINTERNET m_hSession = nullptr;
  DWORD_PTR m_dwContext;
};

class CInternetConnection : public CObject {
  DECLARE_DYNAMIC(CInternetConnection)
 public:
  CInternetConnection(CInternetSession* pSession, LPCTSTR pstrServer, INTERNET_PORT nPort, DWORD_PTR dwContext);
  ~CInternetConnection() override;
  virtual void Close();
  CInternetSession* GetSession() const { return m_pSession; }
  CString GetServerName() const { return m_strServerName; }
  DWORD_PTR GetContext() const { return m_dwContext; }
  operator HINTERNET() const { return m_hConnection; }

 protected:
  HINTERNET m_hConnection = nullptr;
  CInternetSession* m_pSession;
  CString m_strServerName;
  INTERNET_PORT m_nPort;
  DWORD_PTR m_dwContext;
};

class CFtpConnection : public CInternetConnection {
  DECLARE_DYNAMIC(CFtpConnection)
 public:
  // Connects and logs in (anonymous without a user name); throws CInternetException when
  // that fails.
  CFtpConnection(CInternetSession* pSession, LPCTSTR pstrServer, LPCTSTR pstrUserName = nullptr,
                 LPCTSTR pstrPassword = nullptr, DWORD_PTR dwContext = 0,
                 INTERNET_PORT nPort = INTERNET_INVALID_PORT_NUMBER, BOOL bPassive = FALSE);
  ~CFtpConnection() override;
  // These return FALSE with the WinInet code as the last error.
  BOOL SetCurrentDirectory(LPCTSTR pstrDirName);
  BOOL GetCurrentDirectory(CString& strDirName) const;
  BOOL PutFile(LPCTSTR pstrLocalFile, LPCTSTR pstrRemoteFile, DWORD dwFlags = FTP_TRANSFER_TYPE_BINARY,
               DWORD_PTR dwContext = 1);
};

KRT_END_EXPORTS
