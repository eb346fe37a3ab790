/*
 * Runs the system's open or save box and gives back the path chosen in it. The constructor fills
 * an OPENFILENAME structure whose pointers lead into the object's own buffers and strings. DoModal
 * hands that structure to the system, which writes the choice into the same buffers, and the
 * getters cut name, title and extension out of the path as plain text. Before DoModal they work on
 * the initial file name.
 */
#include "mfc/filedlg.h"

#include <cstring>

#include "mfc/wnd.h"

IMPLEMENT_DYNAMIC(CFileDialog, CDialog)

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd* pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog) {
  std::memset(&m_ofn, 0, sizeof m_ofn);
  m_szFileName[0] = '\0';
  m_szFileTitle[0] = '\0';
  m_pParentWnd = pParentWnd;
  m_ofn.lStructSize = sizeof m_ofn;
  m_ofn.lpstrFile = m_szFileName;
  m_ofn.nMaxFile = sizeof m_szFileName;
  m_ofn.lpstrFileTitle = m_szFileTitle;
  m_ofn.nMaxFileTitle = sizeof m_szFileTitle;
  m_ofn.Flags = dwFlags | OFN_EXPLORER;
  if (lpszDefExt) {
    // The structure keeps a bare pointer, so the text must live in a member as long as the dialog
    // does.
    m_strDefExt = lpszDefExt;
    m_ofn.lpstrDefExt = m_strDefExt;
  }
  if (lpszFileName) {
    // strncpy adds no terminator when the name fills the space, hence the next line.
    std::strncpy(m_szFileName, lpszFileName, sizeof m_szFileName - 1);
    m_szFileName[sizeof m_szFileName - 1] = '\0';
  }
  if (lpszFilter) {
    // "a|*.a|b|*.b||" becomes "a\0*.a\0b\0*.b\0\0".
    m_strFilter = lpszFilter;
    for (char& c : m_strFilter)
      if (c == '|') c = '\0';
    // A list passed without its closing bars still gets the double NUL that ends it: this one and
    // the one c_str adds.
    m_strFilter.push_back('\0');
    m_ofn.lpstrFilter = m_strFilter.c_str();
  }
}

CFileDialog::~CFileDialog() = default;

INT_PTR CFileDialog::DoModal() {
  HWND owner = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
  if (!owner) {
    CWnd* active = CWnd::GetActiveWindow();
    owner = active ? active->GetSafeHwnd() : nullptr;
  }
  m_ofn.hwndOwner = owner;
  const BOOL ok = m_bOpenFileDialog ? ::GetOpenFileNameA(&m_ofn) : ::GetSaveFileNameA(&m_ofn);
  return ok ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const { return CString(m_ofn.lpstrFile); }

CString CFileDialog::GetFileName() const {
  const CString path = GetPathName();
  const int slash = path.ReverseFind('\\');
  return slash < 0 ? path : path.Mid(slash + 1);
}

CString CFileDialog::GetFileTitle() const {
  const CString name = GetFileName();
  const int dot = name.ReverseFind('.');
  // "a.tar.gz" gives "a.tar".
  return dot < 0 ? name : name.Left(dot);
}

CString CFileDialog::GetFileExt() const {
  const CString name = GetFileName();
  const int dot = name.ReverseFind('.');
  return dot < 0 ? CString() : name.Mid(dot + 1);
}
