// The root of the class library's exceptions. They are thrown as pointers,
// `throw new CFileException(...)`, and caught as `catch (CFileException* e) { ...; e->Delete(); }`.
#pragma once

#include <windows.h>

#include "mfc/object.h"

KRT_BEGIN_EXPORTS

class CException : public CObject {
  DECLARE_DYNAMIC(CException)
 public:
  CException();
  explicit CException(BOOL bAutoDelete);
  ~CException() override;

  // Frees an exception that was thrown with new; one that lives elsewhere stays.
  void Delete();
  // The text that describes the error (truncated to nMaxError - 1 characters).
  virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr);
  // Shows the error text to the user; returns the button that was chosen (IDOK).
  virtual int ReportError(UINT nType = 0, UINT nMessageID = 0);

  BOOL m_bAutoDelete;
};

// Thrown when an operation stops after the user has been told why (data exchange).
class CUserException : public CException {
  DECLARE_DYNAMIC(CUserException)
 public:
  CUserException();
  ~CUserException() override;
};
[[noreturn]] void AFXAPI AfxThrowUserException();

namespace mfc {
// Where ReportError sends its text, until message boxes exist. The default writes it to
// standard error and answers IDOK (1). Returns the previous hook.
using ReportErrorHook = int (*)(LPCSTR text, UINT type);
ReportErrorHook SetReportErrorHook(ReportErrorHook hook);
int ReportErrorText(LPCSTR text, UINT type);
}  // namespace mfc

KRT_END_EXPORTS
