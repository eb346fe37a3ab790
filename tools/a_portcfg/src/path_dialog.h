// The chooser for files whose names are fixed (the kernel driver, a program, the folder of
// the board-side programs): an open-file dialog that accepts only the expected names and
// beeps at any other; and the search for a program file of the installation.
#pragma once

#include <afxdlgs.h>

#include <cstddef>

namespace portcfg {

class CPathDialog : public CFileDialog {
 public:
  CPathDialog();

  // Names beginning with a double quote start a multiple selection; either way they become
  // the accepted names, in upper case.
  void SetFileName(const char* names);
  void SetInitialFolder(const char* folder);
  void SetTitle(const char* title);
  // Appends a description and pattern pair; reset empties the filter first. False when the
  // 1024-byte buffer would overflow.
  bool AddFilter(const char* description, const char* pattern, int reset);
  // The first selected path without its last component.
  void GetFolder(CString& out) const;
  // Upper-cases text in place; true when it is empty or all its names are accepted.
  bool IsAccepted(char* text) const;

  INT_PTR DoModal() override;

 private:
  static UINT_PTR CALLBACK Hook(HWND hook, UINT message, WPARAM wParam, LPARAM lParam);
  void OnInit(HWND dialog);
  void OnSelectionChange(HWND dialog);
  bool OnFileOk(HWND dialog);  // true: keep the dialog open

  CString m_accepted;
  bool m_firstChangePending = false;
  HWND m_nameEdit = nullptr;
  char m_filter[1024] = {};
  size_t m_filterLength = 0;
  CString m_folder;
  CString m_title;
};

// Finds `name` beside the library (in "drivers" beside "bin") or through the chooser; a
// file not on a local hard disk is used from a copy in the system folder.
bool FindProgramFile(const char* name, CString& path);
// Where the search starts for a library in `libraryFolder`: that folder, or the "drivers"
// folder beside it when it is an installation's "bin".
CString ProgramSearchStart(const CString& libraryFolder);
bool IsOnLocalHardDisk(const char* path);
// Copies path to the Windows folder's SYSTEM32 as `name`; path becomes the copy on success.
bool CopyToSystemFolder(const char* name, CString& path);
// The installation's base folder ("...\bin" of the library's own folder cut off).
CString InstallationFolder();

}  // namespace portcfg
