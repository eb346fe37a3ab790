// The plug-in host: tree nodes opened in their libraries, the filter chain, the window list.
#include "drivers.h"
#include "krt32_app.h"
#include "main_frame.h"
#include "shell_resource.h"

#include <vector>

namespace {

// A_QVX's item functions. The board type is read as 16 bits by the callee; it is passed
// zero-extended in a 32-bit slot, as every 16-bit argument of the entry forms.
typedef HWND(WINAPI* QvxItemWindowProc)(DWORD boardType);
typedef DWORD(WINAPI* QvxItemResultProc)(DWORD boardType);
typedef void(WINAPI* QvxItemToolProc)(DWORD boardType);
typedef WORD(WINAPI* QvxSrqTestProc)(DWORD boardType, DWORD value);
// flash's assistant and A_PORTCFG's serial-interface sheet.
typedef DWORD(WINAPI* FlashProc)(DWORD boardType, DWORD board, char* zoxImage);
typedef HWND(WINAPI* PortCfgStartProc)(DWORD board, DWORD boardType, DWORD slot, DWORD subSlot);

constexpr DWORD kSlotNotGiven = 0xFFFFFFFFu;

// The host's boxes carry no icon.
void HostBox(CMainFrame& frame, const CString& text) { frame.MessageBox(text, nullptr, MB_OK); }

// A library the host loaded, with the filter it looked up for it (null: none), for the
// rest of the process: the host never frees a library.
struct HostLibrary {
  HMODULE module;
  PluginFilterProc filter;
};
std::vector<HostLibrary>& HostLibraries() {
  static std::vector<HostLibrary> libraries;
  return libraries;
}

bool InChain(const CMainFrame& frame, PluginFilterProc filter) {
  for (INT_PTR i = 0; i < frame.filterChain.GetSize(); ++i)
    if (frame.filterChain[i] == filter) return true;
  return false;
}

// The library of this name: the one already in the process, else loaded now. Only a
// library loaded here for the first time has its filter (name + "_filter_msg") looked up
// and appended to the chain; a library the process already holds keeps its own
// pre-translation (the shell's linked libraries, or one loaded by somebody else). A frame
// made after an earlier one closed in the same process chains the filters of the libraries
// the host loaded, at their first use, as the earlier frame did when it loaded them.
HMODULE FindOrLoadLibrary(CMainFrame& frame, const char* library, bool lookUpFilter) {
  if (HMODULE present = ::GetModuleHandleA(library)) {
    for (const HostLibrary& loaded : HostLibraries())
      if (loaded.module == present && loaded.filter && !InChain(frame, loaded.filter))
        frame.filterChain.Add(loaded.filter);
    return present;
  }
  HMODULE module = ::LoadLibraryA(library);
  if (!module) return nullptr;
  PluginFilterProc filter = nullptr;
  if (lookUpFilter) {
    CString filterName = CString(library) + "_filter_msg";
    filter = reinterpret_cast<PluginFilterProc>(::GetProcAddress(module, filterName));
    if (filter) frame.filterChain.Add(filter);
  }
  HostLibraries().push_back({module, filter});
  return module;
}

// A named tool's entry (flash, A_PORTCFG): the library found or loaded, then the entry; a
// failure shows the host's bare box and gives null.
FARPROC BindToolEntry(CMainFrame& frame, const char* library, bool lookUpFilter, const char* entry) {
  HMODULE module = FindOrLoadLibrary(frame, library, lookUpFilter);
  if (!module) {
    HostBox(frame, LoadShellString(IDS_DLL_NOT_LOADED));
    return nullptr;
  }
  FARPROC proc = ::GetProcAddress(module, entry);
  if (!proc) HostBox(frame, LoadShellString(IDS_FUNCTION_NOT_LOADED));
  return proc;
}

// The common steps of the two plug-in openers up to the entry: names given, library
// found or loaded, entry found. Each failure shows its box and gives null.
FARPROC BindPluginEntry(CMainFrame& frame, const char* library, const char* entry) {
  if (!library || !*library || !entry || !*entry) {
    HostBox(frame, LoadShellString(IDS_NOT_SUPPORTED));
    return nullptr;
  }
  HMODULE module = FindOrLoadLibrary(frame, library, true);
  if (!module) {
    HostBox(frame, LoadShellString(IDS_DLL_NOT_LOADED) + "\r\n" + library + ".dll");
    return nullptr;
  }
  FARPROC proc = ::GetProcAddress(module, entry);
  if (!proc) HostBox(frame, LoadShellString(IDS_FUNCTION_NOT_LOADED));
  return proc;
}

bool IsOlderFamily(DWORD nibble) { return nibble == 2 || nibble == 6 || nibble == 7 || nibble == 8; }
bool IsTarbusCarrier(DWORD nibble) { return nibble == 1 || nibble == 4 || nibble == 5 || nibble >= 9; }

// What a node code stands for.
enum class NodeAction {
  kNone, kNotSupported,
  kLog, kIoPeek,
  kQvxWindow,    // a modeless A_QVX item
  kQvxTask,      // the modeless task item, under the wait cursor
  kQvxEeprom,    // modal; Reset when it asks for it
  kQvxMacro,     // modal; Start afterwards
  kQvxDebugger,  // modal
  kQvxSrqTest,   // modal
  kFlash,        // modal; Start afterwards
  kQv2Io, kPcDebug, kLinkChannel, kModuleSlot, kSerialChannel,
  kCarrier, kTarbusModule,
};

struct NodeTarget {
  NodeAction action = NodeAction::kNotSupported;
  const char* name = nullptr;  // the A_QVX item or A_QV2 entry
  DWORD index = 0;             // link-channel or module-table entry
};

NodeTarget ClassifyNode(NodeCode code) {
  using A = NodeAction;
  switch (code) {
    case kNodeRoot: return {A::kNone};
    case kNodeLog: return {A::kLog};
    case kNodeIoPeek: return {A::kIoPeek};
    case kNodeSerialChannel: return {A::kSerialChannel};
    default: break;
  }
  const DWORD nibble = code >> 28;
  const DWORD item = code & 0xFFFFu;
  if ((code & 0x0FFF0000u) != 0) return {};
  if (IsOlderFamily(nibble)) {
    const bool qv2 = nibble == 2;
    switch (item) {
      case 0x0100: case 0x0200: case 0x0300: return {A::kNone};
      case 0x0101: return {A::kQvxWindow, "a_qvx_cpu"};
      case 0x0102: return {A::kQvxWindow, "a_qvx_timer"};
      case 0x0104: return {A::kQvxWindow, "a_qvx_led"};
      case 0x0105: return {A::kQvxWindow, "a_qvx_memory"};
      case 0x0201: return {A::kQvxTask, "a_qvx_task"};
      case 0x0301: return {A::kQvxSrqTest, "a_qvx_srq_test"};
      case 0x0302: return {A::kPcDebug};
      default: break;
    }
    if (qv2) {
      switch (item) {
        case 0x0107: return {A::kQvxEeprom, "a_qvx_eeprom"};
        case 0x0108: return {A::kQv2Io, "a_qv2_ain"};
        case 0x0109: return {A::kQv2Io, "a_qv2_aout"};
        case 0x010A: return {A::kQv2Io, "a_qv2_din"};
        case 0x010B: return {A::kQv2Io, "a_qv2_dout"};
        case 0x010C: return {A::kQvxWindow, "a_qvx_fpga"};
        case 0x010D: return {A::kQvxWindow, "a_qvx_serial_interface"};
        case 0x0203: return {A::kQvxMacro, "a_qvx_macro"};
        case 0x0204: return {A::kQvxDebugger, "a_qvx_debugger"};
        default: return {};
      }
    }
    switch (item) {
      case 0x0103: return {A::kQvxWindow, "a_qvx_time_date"};
      case 0x0106: return {A::kQvxWindow, "a_qvx_interrupt"};
      case 0x0107: return {A::kNone};  // J-Ports, LVB-Modules
      case 0x0108: return {A::kQvxEeprom, "a_qvx_eeprom"};
      case 0x0109: return {A::kQvxWindow, "a_qvx_serial_interface"};
      case 0x010A: return {A::kFlash};
      case 0x010B:
        if (nibble == 8) return {};
        return {A::kQvxWindow, "a_qvx_fpga"};
      case 0x0203: return {A::kNone};  // QVXCOM and its interfaces
      case 0x0204: return {A::kQvxMacro, "a_qvx_macro"};
      case 0x0205: return {A::kQvxDebugger, "a_qvx_debugger"};
      default: break;
    }
    if (nibble == 6 && item >= 0x0901 && item <= 0x0906) return {A::kLinkChannel, nullptr, item - 0x0900};
    if ((nibble == 7 && item >= 0x0901 && item <= 0x0902) || (nibble == 8 && item >= 0x0901 && item <= 0x090A))
      return {A::kModuleSlot, nullptr, item - 0x0900};
    return {};
  }
  if (IsTarbusCarrier(nibble)) {
    switch (item) {
      case 0x0101:
        // ORB-16's central chip carries code 0; nibble 1 has no carrier plug-in.
        if (nibble == 1) return {};
        return {A::kCarrier};
      case 0x0200: case 0x0201: case 0x0400: return {A::kNone};
      case 0x0202: return {A::kTarbusModule};
      default: return {};
    }
  }
  return {};
}

}  // namespace

void CMainFrame::OnTreeDblClk(NMHDR*, LRESULT* pResult) {
  OpenTreeNode();
  *pResult = 0;
}

void CMainFrame::OnCloseAll() { CloseAllPluginWindows(); }

void CMainFrame::OpenTreeNode() {
  POINT point;
  ::GetCursorPos(&point);
  m_wndTree.ScreenToClient(&point);
  UINT flags = 0;
  HTREEITEM item = m_wndTree.HitTest(point, &flags);
  const int index = FindNodeIndex(item);
  if (index < 0) return;
  const TreeNodeEntry node = treeNodes[index];

  const WORD board = currentBoard;
  const DWORD boardType = DWORD(currentBoardType);
  const DWORD boardType16 = boardType & 0xFFFFu;
  CString folderArg = driverFolder + "\\";
  const NodeTarget target = ClassifyNode(node.code);
  FARPROC (*itemLookup)(const char*) = qvxItemLookup ? qvxItemLookup : QvxItemProc;

  // An A_QVX item function, or the host's box when A_QVX does not export it.
  auto qvxItem = [&](const char* name) -> FARPROC {
    FARPROC proc = itemLookup(name);
    if (!proc) HostBox(*this, LoadShellString(IDS_FUNCTION_NOT_LOADED));
    return proc;
  };

  HWND opened = nullptr;
  using A = NodeAction;
  switch (target.action) {
    case A::kNone:
      return;
    case A::kNotSupported:
      HostBox(*this, LoadShellString(IDS_NOT_SUPPORTED));
      return;
    case A::kLog:
      opened = OpenTablePlugin("a_journal", "a_journal_start", board, nullptr, 0, 0);
      break;
    case A::kIoPeek:
      opened = OpenModulePlugin("a_iopeek", "a_iopeek", board, 0, 0, boardType);
      break;
    case A::kQvxWindow:
      if (FARPROC proc = qvxItem(target.name)) opened = reinterpret_cast<QvxItemWindowProc>(proc)(boardType16);
      break;
    case A::kQvxTask:
      if (FARPROC proc = qvxItem(target.name)) {
        CWaitCursor wait;
        opened = reinterpret_cast<QvxItemWindowProc>(proc)(boardType16);
      }
      break;
    case A::kQvxEeprom:
      CloseAllPluginWindows();
      if (FARPROC proc = qvxItem(target.name)) {
        if (reinterpret_cast<QvxItemResultProc>(proc)(boardType16) == 1) PostMessage(WM_COMMAND, IDC_RESET);
      }
      return;
    case A::kQvxMacro:
      CloseAllPluginWindows();
      if (FARPROC proc = qvxItem(target.name)) {
        reinterpret_cast<QvxItemToolProc>(proc)(boardType16);
        PostMessage(WM_COMMAND, IDC_START);
      }
      return;
    case A::kQvxDebugger:
      CloseAllPluginWindows();
      if (FARPROC proc = qvxItem(target.name)) reinterpret_cast<QvxItemToolProc>(proc)(boardType16);
      return;
    case A::kQvxSrqTest:
      CloseAllPluginWindows();
      if (FARPROC proc = qvxItem(target.name)) reinterpret_cast<QvxSrqTestProc>(proc)(boardType16, 0);
      return;
    case A::kFlash: {
      CloseAllPluginWindows();
      auto proc = reinterpret_cast<FlashProc>(BindToolEntry(*this, "flash", false, "a_flash"));
      if (!proc) return;
      const int typeIndex = QvxTypeIndex(currentBoardType);
      CString zox = typeIndex >= 1 ? zoxImage[typeIndex] : CString("ROM");
      proc(boardType16, board, zox.GetBuffer(zox.GetLength()));
      zox.ReleaseBuffer();
      PostMessage(WM_COMMAND, IDC_START);
      return;
    }
    case A::kQv2Io: {
      const int task = mddTask[QvxTypeIndex(kBoardQvx2)];
      opened = OpenTablePlugin("a_qv2", target.name, DWORD(task), folderArg.GetBuffer(folderArg.GetLength()), 0, 0);
      folderArg.ReleaseBuffer();
      break;
    }
    case A::kPcDebug: {
      char empty[1] = "";
      opened = OpenTablePlugin("a_inspect", "pc_debug", board, empty, 0, 0);
      break;
    }
    case A::kLinkChannel:
    case A::kModuleSlot: {
      const ModuleSlotEntry& entry = target.action == A::kLinkChannel ? linkChannels[target.index]
                                     : (node.code >> 28) == 7         ? moduleTable7[target.index]
                                                                      : moduleTable8[target.index];
      const DWORD tableItem = target.action == A::kLinkChannel ? target.index - 1 : target.index;
      opened = OpenTablePlugin(entry.library, entry.entry, tableItem,
                               folderArg.GetBuffer(folderArg.GetLength()), 0, 0);
      folderArg.ReleaseBuffer();
      break;
    }
    case A::kSerialChannel: {
      auto proc = reinterpret_cast<PortCfgStartProc>(BindToolEntry(*this, "a_portcfg", true, "a_portcfg_start"));
      if (!proc) return;
      opened = proc(board, boardType16, DWORD(WORD(node.slot)), DWORD(WORD(node.subSlot)));
      break;
    }
    case A::kCarrier:
      opened = OpenModulePlugin("a_tboard", "a_tboard", board, WORD(node.slot), WORD(node.subSlot), boardType);
      break;
    case A::kTarbusModule: {
      // A position outside the table has no plug-in: the fallback shows the module.
      const bool inTable = node.slot >= 0 && node.slot < 16 && node.subSlot >= 0 && node.subSlot < 16;
      const ModuleSlotEntry empty;
      const ModuleSlotEntry& entry = inTable ? tarbusModules[node.slot * 16 + node.subSlot] : empty;
      opened = OpenModulePlugin(entry.library, entry.entry, board, WORD(node.slot), WORD(node.subSlot), boardType);
      if (!opened)
        opened = OpenModulePlugin("a_tdefault", "a_tdefault", board, WORD(node.slot), WORD(node.subSlot), boardType);
      break;
    }
  }
  TrackPluginWindow(opened);
}

// The names are copied first: they may point into the module tables, which a library's
// start hook can have rebuilt (a board restart) by the time the filter is looked up.
HWND CMainFrame::OpenTablePlugin(const char* library, const char* entry, DWORD item, char* folder, DWORD a, DWORD b) {
  const CString libraryName(library), entryName(entry);
  FARPROC proc = BindPluginEntry(*this, libraryName, entryName);
  if (!proc) return nullptr;
  HWND hwnd = reinterpret_cast<TablePluginEntry>(proc)(DWORD(currentBoardType) & 0xFFFFu, item, folder, a, b);
  ::SetForegroundWindow(hwnd);
  return hwnd;
}

HWND CMainFrame::OpenModulePlugin(const char* library, const char* entry, WORD board, WORD slot, WORD subSlot,
                                  DWORD boardType) {
  const CString libraryName(library), entryName(entry);
  FARPROC proc = BindPluginEntry(*this, libraryName, entryName);
  if (!proc) return nullptr;
  HWND hwnd = entryName == "a_tboard"
                  ? reinterpret_cast<CarrierPluginEntry>(proc)(board, slot, subSlot, kSlotNotGiven, 0, boardType)
                  : reinterpret_cast<ModulePluginEntry>(proc)(board, boardType, slot, subSlot, kSlotNotGiven, 0);
  ::SetForegroundWindow(hwnd);
  return hwnd;
}

void CMainFrame::TrackPluginWindow(HWND hwnd) {
  if (!::IsWindow(hwnd)) return;
  for (INT_PTR i = pluginWindows.GetSize() - 1; i >= 0; --i)
    if (!::IsWindow(pluginWindows[i])) pluginWindows.RemoveAt(i);
  for (INT_PTR i = 0; i < pluginWindows.GetSize(); ++i) {
    if (pluginWindows[i] == hwnd) {
      ::BringWindowToTop(hwnd);
      ::PostMessageA(hwnd, WM_SETFOCUS, 0, 0);
      return;
    }
  }
  pluginWindows.Add(hwnd);
  ::PostMessageA(hwnd, WM_SETFOCUS, 0, 0);
}

void CMainFrame::CloseAllPluginWindows() {
  // Taken out first: a plug-in may open or record another window while its own goes.
  CArray<HWND, HWND> windows;
  windows.Copy(pluginWindows);
  pluginWindows.RemoveAll();
  for (INT_PTR i = 0; i < windows.GetSize(); ++i)
    if (::IsWindow(windows[i])) ::DestroyWindow(windows[i]);
}

BOOL CMainFrame::PreTranslateMessage(MSG* pMsg) {
  if (CMDIFrameWnd::PreTranslateMessage(pMsg)) return TRUE;
  // Indexed at each step: a filter may open a plug-in that appends its own.
  for (INT_PTR i = 0; i < filterChain.GetSize(); ++i)
    if (filterChain[i] && filterChain[i](pMsg)) return TRUE;
  return FALSE;
}
