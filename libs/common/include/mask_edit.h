// CMaskEdit: an edit control for short fixed-format entries. The mask holds one character
// per position: '#' a decimal digit, '?' a letter, 'h' a hexadecimal digit, anything else a
// literal that stays in place. The user types in overwrite mode; a position without an
// entry shows the prompt '0'. A dialog subclasses one of its edit controls with it during
// its initialisation, then sets the mask and the data.
#pragma once

#include <afxwin.h>

class CMaskEdit : public CEdit {
 public:
  CMaskEdit();

  // Stores the mask and shows it with literals in place and the prompt elsewhere. The
  // second argument is accepted for the callers' sake; the prompt stays '0'.
  void SetMask(LPCTSTR newMask, char promptArgument = '0');
  // The mask, as last set.
  CString GetMask() const { return mask; }
  // Shows text at the input positions, in order; the rest get the prompt.
  void SetData(LPCTSTR text);
  // The characters at the input positions, in order.
  CString GetData() const;

  // 1 when the mask character at pos is a literal.
  int IsLiteralPos(int pos) const;
  // 1 when ch may stand at pos (out then receives it; at a literal, the literal); 0 when
  // not, or at or past the mask's end.
  int CheckMaskChar(int pos, char ch, char& out) const;
  // After Backspace: left past literals before pos; otherwise right past literals at pos.
  int SkipLiterals(int pos) const;
  static int is_hex_digit(char ch);

  char prompt;
  CString mask;
  CString shownText;
  BOOL deletePressed;
  BOOL backspacePressed;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnUpdate();
  DECLARE_MESSAGE_MAP()

 private:
  bool IsInputPos(int pos) const;
  char Blank(int pos) const;
  int SkipRight(int pos) const;
  int SkipLeft(int pos) const;
  void Show(int caret);

  int editFrom_ = -1;  // where the selection started before the edit under way, or -1
};
