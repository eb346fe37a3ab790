// Small modal editors of board memory and task bytes, and what the memory views of both
// families share: moving a view over an address range and reading typed bytes. Several
// libraries compile them in, each with the dialogs on its own resources, so the template
// id is given at construction.
#pragma once

#include <afxwin.h>

#include <cstdint>
#include <vector>

// Overwrites the bytes of one memory line: the start address (read-only) and the bytes
// as hexadecimal text separated by blanks.
class CMemoryEditDialog : public CDialog {
 public:
  enum : int { IDC_MEMORY = 1146, IDC_START = 1147 };

  explicit CMemoryEditDialog(UINT idd, CWnd* parent = nullptr) : CDialog(idd, parent) {}

  // Shows the line at `address` with its bytes: the address as "%lX", each byte as "%.2X ".
  void SetLine(DWORD address, const BYTE* bytes, int count);

  // Lets the user overwrite the line at `address`: true when OK ended the dialog and every
  // typed piece reads as a byte (those bytes in `typed`); a wrong piece is told in a box
  // ("Error! Wrong input.") and gives false, so nothing is written.
  static bool EditLine(UINT idd, CWnd* parent, DWORD address, const BYTE* bytes, int count,
                       std::vector<BYTE>& typed);

  CString memory;
  CString start;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};

// Asks for the range, line size and file of a memory dump.
class CSaveMemoryDialog : public CDialog {
 public:
  enum : int { IDC_START = 1152, IDC_STOP = 1153, IDC_FILE = 1154, IDC_LINE_SIZE = 1172, IDC_SAVE_ADDRESS = 1173,
               IDC_BROWSE = 1174 };

  explicit CSaveMemoryDialog(UINT idd, CWnd* parent = nullptr) : CDialog(idd, parent) {}

  CString startText, stopText, fileName;
  int lineSize = 1;
  int saveAddress = 0;
  // The range read from the texts when OK ended the dialog.
  DWORD start = 0, stop = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  afx_msg void OnBrowse();
  DECLARE_MESSAGE_MAP()
};

// Asks for a new value of one task byte as hexadecimal text. The value's edit and the
// most characters it takes (0: no limit) are those of the template.
class CTaskParamDialog : public CDialog {
 public:
  enum : int { IDC_VALUE = 1149 };

  explicit CTaskParamDialog(UINT idd, CWnd* parent = nullptr, int valueId = IDC_VALUE, int maxChars = 2)
      : CDialog(idd, parent), valueId_(valueId), maxChars_(maxChars) {}

  CString text;
  WORD value = 0;

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;

 private:
  int valueId_;
  int maxChars_;
};

// Reads text as one unsigned hexadecimal number (digits only, at most 8); false otherwise.
bool ParseHex(const CString& text, DWORD& value);
// Reads a number from the start of a piece as "%hx" does; false when it gives none.
bool ReadHex16(const CString& piece, WORD& value);
// The bytes of a typed line: the pieces between blanks, each read as ReadHex16 reads it,
// its low byte taken. Every piece is read before the caller writes anything: false (and
// no bytes) when one gives no number.
bool ParseHexBytes(const CString& text, std::vector<BYTE>& bytes);

// A memory view of kViewBytes bytes moving over the range [start, end]. Every sum and
// comparison is made in 64 bits, so that no move wraps past the top address.
namespace memory_view {

inline constexpr DWORD kViewBytes = 160;
inline constexpr int kScrollRange = 10000;  // the scroll bar's positions 0 .. kScrollRange

// The address as a view's start: not below start, and the last view that fits when the
// view would pass end (start when the range is shorter than a view).
DWORD Clamp(uint64_t address, DWORD start, DWORD end);
DWORD Up(DWORD view, DWORD step, DWORD start);
DWORD Down(DWORD view, DWORD step, DWORD start, DWORD end);
// The view at a thumb position: the last view at kScrollRange.
DWORD Thumb(int position, DWORD start, DWORD end);
// The scroll position of the view in the range; 0 for an empty range.
int ScrollPosition(DWORD view, DWORD start, DWORD end);

}  // namespace memory_view
