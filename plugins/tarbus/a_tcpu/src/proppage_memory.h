// The "Memory" tab of the CPU module's sheet: the RAM size and free range, a dump of a
// 160-byte window that scrolls over the address range, a jump to an address, editing of a
// dump line, saving a range as a dump file, and KRT1's address converter.
#pragma once

#include <afxdlgs.h>
#include <afxwin.h>

#include <cstdint>

class CCpuModule;

class CProppageMemory : public CPropertyPage {
  DECLARE_DYNCREATE(CProppageMemory)

 public:
  static constexpr int kLines = 20;  // window lines of 8 bytes, between two empty lines

  CProppageMemory();
  ~CProppageMemory() override;

  BOOL PreTranslateMessage(MSG* msg) override;

  // Reads the RAM information and the window at the current address and shows them.
  void RefreshDump();
  // The scroll box where the window stands in the range.
  void SyncScrollBar();

  CStatic sizeStatic;
  CStatic freeSizeStatic;
  CStatic freeRangeStatic;
  CScrollBar scrollBar;
  CListBox dumpList;
  CEdit addressEdit;
  CString addressText;
  CCpuModule* cpuModule = nullptr;
  CFont* listFont = nullptr;  // owned; deleted with the window

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void PostNcDestroy() override;
  afx_msg void OnGoto();
  afx_msg void OnUpdate();
  afx_msg void OnSave();
  afx_msg void OnVScroll(UINT code, UINT position, CScrollBar* bar);
  afx_msg void OnSelchangeList();
  afx_msg void OnEditLine();
  afx_msg void OnAddressConverter();
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  // Moves the window up or down by a step, then the scroll box and the dump follow.
  void MoveUp(DWORD step);
  void MoveDown(DWORD step);
  void MoveTo(DWORD address);
  // Writes the dump file of start..stop, read in pieces; the code of the first failed
  // piece (the file then ends with the bytes read before it), or 0.
  WORD WriteDump(FILE* file, DWORD start, DWORD stop, int lineSize, bool withAddress);
};
