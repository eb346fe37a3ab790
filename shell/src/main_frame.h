// KRT32's main frame: the board bar, the board tree, the status bar, the settings, the
// module tables, the open plug-in windows and the message-filter chain.
#pragma once

#include <afxcmn.h>
#include <afxext.h>
#include <afxwin.h>

#include <cstdint>

#include "mfc/collections.h"

// Node code of a tree item: family or carrier nibble in bits 28 to 31, item in bits 0 to 15.
typedef uint32_t NodeCode;

constexpr NodeCode kNodeRoot = 0;
constexpr NodeCode kNodeLog = 1;
constexpr NodeCode kNodeIoPeek = 3;
constexpr NodeCode kNodeSerialChannel = 0xFFFF0000u;

struct TreeNodeEntry {
  HTREEITEM item = nullptr;
  NodeCode code = 0;
  int32_t slot = 0;
  int32_t subSlot = 0;
  int32_t expanded = 0;
};

// One entry of a module table (Tarbus positions, older-family module slots, link channels).
struct ModuleSlotEntry {
  int32_t present = 0;
  WORD moduleType = 0;
  WORD variant = 0;
  CString displayName;
  WORD revision = 0;
  CString revisionText;
  CString library;
  CString entry;
};

struct SerialInterfaceEntry {
  int32_t present = 0;
  CString displayName;
  WORD channels = 0;
};

// The entry forms a plug-in exports, and its message filter.
typedef HWND(WINAPI* ModulePluginEntry)(DWORD board, DWORD boardType, DWORD slot, DWORD subSlot, DWORD a, DWORD b);
typedef HWND(WINAPI* CarrierPluginEntry)(DWORD board, DWORD slot, DWORD subSlot, DWORD a, DWORD b, DWORD boardType);
typedef HWND(WINAPI* TablePluginEntry)(DWORD boardType, DWORD item, char* folder, DWORD a, DWORD b);
typedef BOOL(WINAPI* PluginFilterProc)(MSG* msg);

// Splits a line at runs of blanks into at most maxFields fields (all of them set, unused
// ones empty); the rest of the line after the last field is dropped. Returns the count.
WORD SplitFields(const CString& line, CString* fields, WORD maxFields);
// A number at the start of a table field, as "%hu" (base 10) or "%hx" (base 16) reads it;
// false when the field does not start with one (a sign counts as none).
bool ReadTableNumber(const CString& field, int base, WORD* value);
// The lines of a table file in the bin folder; false when it cannot be opened or read to
// its end (lines then holds nothing).
bool ReadTableLines(const CString& path, CStringArray& lines);

// A string of the program's string table.
CString LoadShellString(UINT id);

// The installation folder for the program's full Windows path: the path cut before its
// last backslash and, when one is left, before that one too.
CString BaseFolderFromProgramPath(const CString& programPath);

class CMainFrame : public CMDIFrameWnd {
  DECLARE_DYNAMIC(CMainFrame)

 public:
  CMainFrame();

  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void PostNcDestroy() override;

  // ---- board selection and start ----
  void StartCurrentBoard(int mode);  // 3 start, 2 reset
  int LoadSettings();
  int SaveSettings();
  void FillBoardList();

  // ---- tree ----
  void ClearTree();
  int FindNodeIndex(HTREEITEM item) const;
  // Inserts an item under parent (TVI_ROOT for the root) as the last child and records it.
  HTREEITEM AddTreeItem(HTREEITEM parent, const CString& text, int image, NodeCode code, int32_t slot = 0,
                        int32_t subSlot = 0, LPARAM lParam = -1);
  // Expands every item and marks every entry expanded.
  void ExpandAllItems();
  void SetPaneText(int pane, const CString& text);

  // ---- older-family trees ----
  void BuildQvx2Tree(int mode);
  void BuildQvx6Tree(int mode);
  void BuildQvx7Tree(int mode);
  void BuildQvx8Tree(int mode);
  void BuildMiniZoxTree();

  // ---- Tarbus tree ----
  void BuildTarbusTree(int mode, DWORD boardType);
  void ReadTarbusModuleTable();
  // Names entries first..last whose module type a line of the table file at path gives;
  // a missing file shows the box of errorString.
  void ReadQvxTableFile(const CString& path, UINT errorString, ModuleSlotEntry* entries, int first, int last);
  int LoadCpuModuleZox();
  WORD ShowOrbBoardError(WORD code);
  BYTE FindCpuModuleTypes() const;

  // ---- plug-in host ----
  void OpenTreeNode();
  HWND OpenTablePlugin(const char* library, const char* entry, DWORD item, char* folder, DWORD a, DWORD b);
  HWND OpenModulePlugin(const char* library, const char* entry, WORD board, WORD slot, WORD subSlot, DWORD boardType);
  void TrackPluginWindow(HWND hwnd);
  void CloseAllPluginWindows();

  // Members in the order the frame keeps them.
  CStatusBar m_wndStatusBar;
  CTreeCtrl m_wndTree;
  CDialogBar m_wndDlgBar2;
  CArray<TreeNodeEntry, const TreeNodeEntry&> treeNodes;
  WORD selectedBoard = 0;
  WORD currentBoard = 0;
  CImageList imageList;
  CString baseFolder;
  CString jportTablePath;
  CString moduleTablePath7;
  CString moduleTablePath8;
  CString tarbusModuleTablePath;
  CString zoxImage[4];  // board types 2, 6, 7, 8
  CString zoxOrbP11 = "ROM";
  CString zoxOrbP12 = "ROM";
  CString zoxKindText = " ";
  CString zoxVersionText = " ";
  WORD timeout[5] = {50, 50, 50, 50, 50};  // board types 2, 6, 7, 8 and Tarbus, 0.1 s
  int32_t mddUsable = 0;
  int32_t installMdd[4] = {1, 1, 1, 1};
  int32_t mddInstalled = 0;
  WORD mddTask[4] = {11, 11, 11, 11};
  CString driverFolder;
  int32_t currentBoardType = 0;
  ModuleSlotEntry linkChannels[7];     // board type 6: entries 1 to 6
  ModuleSlotEntry moduleTable7[3];     // board type 7: entries 1 and 2
  ModuleSlotEntry moduleTable8[11];    // board type 8: entries 1 to 10
  ModuleSlotEntry tarbusModules[256];  // slot * 16 + sub-slot
  CArray<HWND, HWND> pluginWindows;
  int32_t moduleTestNode = -1;
  CArray<PluginFilterProc, PluginFilterProc> filterChain;
  SerialInterfaceEntry serialInterfaces[11];
  // Set once the creation has read the settings: a frame whose creation failed before
  // saves nothing, so that its defaults never replace the user's settings.
  bool settingsRead = false;
  // Finds an A_QVX item function by name for the tree's older-family items; null means
  // QvxItemProc (tests put a stand-in here while A_QVX lacks an item).
  FARPROC (*qvxItemLookup)(const char* name) = nullptr;

  // Reports the Windows version (platform id and minor version) to the board-type change;
  // null means this system's own (tests put a stand-in here).
  void (*windowsVersion)(DWORD* platform, DWORD* minor) = nullptr;

  // ---- settings and menu commands ----
  bool HasSettingsPages() const;
  // mode 2: module test, 1: MDD test, of the node the right click remembered.
  void RunModuleTest(WORD mode);

  // Index 0 to 3 of the per-type settings for board types 2, 6, 7, 8; -1 for other types.
  static int QvxTypeIndex(int boardType);

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnPaint();
  afx_msg void OnClose();
  afx_msg void OnSelchangeBoardList();
  afx_msg void OnReset();
  afx_msg void OnStart();
  afx_msg void OnHelpButton();
  afx_msg void OnBoardListKey();
  afx_msg void OnCloseAll();
  afx_msg void OnHelpdeskFile();
  afx_msg void OnTreeDblClk(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnSettings();
  afx_msg void OnUpdateSettings(CCmdUI* pCmdUI);
  afx_msg void OnInsEditor();
  afx_msg void OnInsExecute();
  afx_msg void OnChannelManager();
  afx_msg void OnShowVersions();
  afx_msg void OnOrbSwitch();
  afx_msg void OnUpdateWinCE();
  afx_msg void OnCleanBoot();
  afx_msg void OnTarbusErrorCodes();
  afx_msg void OnHelpChannelManager();
  afx_msg void OnUserMode();
  afx_msg void OnSupervisorMode();
  afx_msg void OnSuperSupervisorMode();
  afx_msg void OnChangeBoardType();
  afx_msg void OnTreeRightClick(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnModuleTest();
  afx_msg void OnMddTest();
  DECLARE_MESSAGE_MAP()

 private:
  // The common older-family builder of board types 2, 6, 7 and 8.
  void BuildQvxTree(int boardType, int mode);
  void RunSerialWizard(WORD(WINAPI* wizard)());
  void SwitchUserMode(WORD mode, const char* message, UINT titleString);
};

// The change of an older-family board's type: the number the driver is told.
class CBoardTypeDialog : public CDialog {
 public:
  enum { IDD = 202 };
  explicit CBoardTypeDialog(CWnd* parent = nullptr);
  int boardType = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};

// The running frame (the application's main window), or null.
CMainFrame* MainFrame();
