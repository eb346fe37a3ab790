// The modal editor of INS files: a text area of the editing component loaded by name, a live
// check of the caret's line, a syntax check of the whole text, execution of one line or all
// on the board, the flags word of an MxINST line, and loading and saving *.ins files.
#pragma once

#include <afxwin.h>

#include "ins_interpreter.h"

class CInsEditorDialog : public CDialog {
 public:
  static constexpr UINT IDD = 144;
  enum : int {
    IDC_TEXT_FRAME = 1186,
    IDC_EXIT = 1027,
    IDC_SYNTAX_CHECK = 1024,
    IDC_EXECUTE_LINE = 1019,
    IDC_EXECUTE_ALL = 1018,
    IDC_INSERT_FLAGS = 1030,
    IDC_SYNTAX = 1016,
    IDC_HELP_TEXT = 1017,
    IDC_POSITION = 1022,
    IDC_MESSAGES = 1176,
  };
  enum : UINT {
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 32776,
    ID_FILE_EXIT = 32774,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_PASTE = 57637,
    ID_TOOLS_SYNTAX_CHECK = 32780,
    ID_TOOLS_INSERT_FLAGS = 32784,
    ID_TOOLS_EXECUTE_LINE = 32782,
    ID_TOOLS_EXECUTE_ALL = 32783,
  };
  static constexpr UINT kMenu = 175;

  explicit CInsEditorDialog(CWnd* parent = nullptr);

  CInsInterpreter interpreter;
  CString fileName;
  char savedDirectory[300] = {};
  HMODULE scintillaLibrary = nullptr;
  HWND editorWindow = nullptr;
  int modified = 0;
  // The file last opened when it held characters that text mode cuts (NUL, Ctrl+Z): what
  // the editor shows is shorter than the file, so a save over it asks first.
  CString cutFile;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  void PostNcDestroy() override;
  afx_msg void OnClose();
  afx_msg void OnExit();
  afx_msg void OnSyntaxCheck();
  afx_msg void OnExecuteLine();
  afx_msg void OnExecuteAll();
  afx_msg void OnInsertFlags();
  afx_msg void OnFileNew();
  afx_msg void OnFileOpen();
  afx_msg void OnFileSave();
  afx_msg void OnFileSaveAs();
  afx_msg void OnEditCopy();
  afx_msg void OnEditCut();
  afx_msg void OnEditPaste();
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  // A message to the editing window; -1 while there is none.
  LRESULT Sci(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
  int LineCount();
  CString LineText(int line);
  CString WholeText();
  void AddText(const CString& text);
  void ClearText();
  void SetTitle(const CString& path, bool hasFile);
  void SetUp();

  int RunLine(int line, BOOL execute);
  void Append(const CString& text);
  void SetOutput(const CString& text);
  void LiveCheck();

  bool AskToSave();
  bool Save();
  bool SaveAs();
  bool WriteText(const CString& path);
  bool MayReplace(const CString& path);
  void ShowLoadError();
};
