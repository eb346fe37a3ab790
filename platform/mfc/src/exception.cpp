/*
 * Provides the exception base class and a replaceable outlet for error text. ReportError asks
 * GetErrorMessage, which derived classes override, for the text and hands it to the current hook;
 * until one is set, the text goes to stderr.
 */
#include "mfc/exception.h"

#include <atomic>
#include <cstdio>
#include <cstring>

IMPLEMENT_DYNAMIC(CException, CObject)

namespace mfc {
namespace {
int DefaultReport(LPCSTR text, UINT) {
  std::fprintf(stderr, "%s\n", text);
  return 1;  // IDOK
}
std::atomic<ReportErrorHook> g_hook{DefaultReport};
}  // namespace

// Null restores the default, so the hook is never null when called. The previous hook is returned
// so that it can be put back.
ReportErrorHook SetReportErrorHook(ReportErrorHook hook) { return g_hook.exchange(hook ? hook : DefaultReport); }

int ReportErrorText(LPCSTR text, UINT type) { return g_hook.load()(text, type); }
}  // namespace mfc

CException::CException() : m_bAutoDelete(TRUE) {}
CException::CException(BOOL bAutoDelete) : m_bAutoDelete(bAutoDelete) {}
CException::~CException() = default;

void CException::Delete() {
  // The object may be gone after this call, so callers must not touch it again.
  if (m_bAutoDelete) delete this;
}

BOOL CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) {
  if (pnHelpContext) *pnHelpContext = 0;
  if (lpszError && nMaxError) *lpszError = '\0';
  return FALSE;
}

int CException::ReportError(UINT nType, UINT) {
  char text[512];
  if (!GetErrorMessage(text, sizeof text)) std::strcpy(text, "An unsupported operation was attempted.");
  return mfc::ReportErrorText(text, nType);
}

IMPLEMENT_DYNAMIC(CUserException, CException)

CUserException::CUserException() = default;
CUserException::~CUserException() = default;

void AFXAPI AfxThrowUserException() { throw new CUserException; }
