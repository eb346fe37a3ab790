// The internet classes over the internet core.
#include <afxinet.h>

#include <cstring>

// Wraps WinINet session and FTP connection handles in objects that close them on destruction. A
// session opens the root handle, and the connections it creates open their own handles beneath it
// and take over its context value. A handle that cannot be opened is reported by a thrown
// exception, while the later FTP calls just return FALSE.
IMPLEMENT_DYNAMIC(CInternetException, CException)
IMPLEMENT_DYNAMIC(CInternetSession, CObject)
IMPLEMENT_DYNAMIC(CInternetConnection, CObject)
IMPLEMENT_DYNAMIC(CFtpConnection, CInternetConnection)

CInternetException::CInternetException(DWORD dwError) : m_dwError(dwError), m_dwContext(0) {
  // With this code the explanation is the server's own reply. It is copied now because a later
  // WinINet call on the thread can replace it. A reply too long for the buffer makes the call fail
  // and leaves response_ empty.
  if (dwError == ERROR_INTERNET_EXTENDED_ERROR) {
    char text[4096] = {};
    DWORD error = 0, length = sizeof text;
    if (InternetGetLastResponseInfoA(&error, text, &length)) response_ = text;
  }
}

CInternetException::~CInternetException() = default;

BOOL CInternetException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
  if (pnHelpContext) *pnHelpContext = 0;
  if (!lpszError || nMaxError == 0) return FALSE;
  std::string text = m_dwError == ERROR_INTERNET_EXTENDED_ERROR ? std::string(response_.GetString())
                                                                 : w32::InternetErrorText(m_dwError);
  if (text.empty()) {
    *lpszError = '\0';
    return FALSE;
  }
  // nMaxError is at least 1 here, so the subtraction cannot wrap. With nMaxError 10 and a text of
  // 25 characters, nine are copied and the terminator goes to index 9.
  size_t n = std::min<size_t>(text.size(), nMaxError - 1);
  std::memcpy(lpszError, text.data(), n);
  lpszError[n] = '\0';
  return TRUE;
}

void AFXAPI AfxThrowInternetException(DWORD_PTR dwContext, DWORD dwError) {
  // Zero means the calling thread's last error, so no other API call may come between the failure
  // and this function.
  if (dwError == 0) dwError = GetLastError();
  auto* e = new CInternetException(dwError);
  e->m_dwContext = dwContext;
  throw e;
}

CInternetSession::CInternetSession(LPCTSTR pstrAgent, DWORD_PTR dwContext, DWORD dwAccessType,
                                   LPCTSTR pstrProxyName, LPCTSTR pstrProxyBypass, DWORD dwFlags)
    : m_dwContext(dwContext) {
  m_hSession = InternetOpenA(pstrAgent ? pstrAgent : "KRT32", dwAccessType, pstrProxyName, pstrProxyBypass, dwFlags);
  if (!m_hSession) AfxThrowInternetException(dwContext);
}

CInternetSession::~CInternetSession() { Close(); }

void CInternetSession::Close() {
  // Clearing the handle afterwards lets an explicit Close be followed by the destructor without
  // closing twice.
  if (m_hSession) InternetCloseHandle(m_hSession);
  m_hSession = nullptr;
}

CFtpConnection* CInternetSession::GetFtpConnection(LPCTSTR pstrServer, LPCTSTR pstrUserName, LPCTSTR pstrPassword,
                                                   INTERNET_PORT nPort, BOOL bPassive) {
  // The caller owns the returned object. If the connection fails, the constructor throws and
  // nothing is returned.
  return new CFtpConnection(this, pstrServer, pstrUserName, pstrPassword, m_dwContext, nPort, bPassive);
}

CInternetConnection::CInternetConnection(CInternetSession* pSession, LPCTSTR pstrServer, INTERNET_PORT nPort,
                                         DWORD_PTR dwContext)
    : m_pSession(pSession), m_strServerName(pstrServer), m_nPort(nPort), m_dwContext(dwContext) {}

CInternetConnection::~CInternetConnection() { Close(); }

void CInternetConnection::Close() {
  if (m_hConnection) InternetCloseHandle(m_hConnection);
  m_hConnection = nullptr;
}

CFtpConnection::CFtpConnection(CInternetSession* pSession, LPCTSTR pstrServer, LPCTSTR pstrUserName,
                               LPCTSTR pstrPassword, DWORD_PTR dwContext, INTERNET_PORT nPort, BOOL bPassive)
    : CInternetConnection(pSession, pstrServer, nPort, dwContext) {
  // If this fails, the base destructor still runs during the throw and finds a null handle, so it
  // closes nothing.
  m_hConnection = InternetConnectA(pSession ? HINTERNET(*pSession) : nullptr, pstrServer, nPort, pstrUserName,
                                   pstrPassword, INTERNET_SERVICE_FTP, bPassive ? INTERNET_FLAG_PASSIVE : 0, dwContext);
  if (!m_hConnection) AfxThrowInternetException(dwContext);
}

CFtpConnection::~CFtpConnection() = default;

BOOL CFtpConnection::SetCurrentDirectory(LPCTSTR pstrDirName) { return FtpSetCurrentDirectoryA(m_hConnection, pstrDirName); }

BOOL CFtpConnection::GetCurrentDirectory(CString& strDirName) const {
  char folder[MAX_PATH + 1] = {};
  DWORD length = sizeof folder;
  // strDirName keeps its old value when the query fails.
  if (!FtpGetCurrentDirectoryA(m_hConnection, folder, &length)) return FALSE;
  strDirName = folder;
  return TRUE;
}

BOOL CFtpConnection::PutFile(LPCTSTR pstrLocalFile, LPCTSTR pstrRemoteFile, DWORD dwFlags, DWORD_PTR dwContext) {
  return FtpPutFileA(m_hConnection, pstrLocalFile, pstrRemoteFile, dwFlags, dwContext);
}
