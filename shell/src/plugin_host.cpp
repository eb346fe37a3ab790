// The plug-in host: tree nodes opened in their libraries, the filter chain, the window list.
#include "krt32_app.h"
#include "main_frame.h"
#include "shell_resource.h"

void CMainFrame::OnTreeDblClk(NMHDR*, LRESULT* pResult) {
  OpenTreeNode();
  *pResult = 0;
}

void CMainFrame::OnCloseAll() { CloseAllPluginWindows(); }

void CMainFrame::OpenTreeNode() {}

HWND CMainFrame::OpenTablePlugin(const char* library, const char* entry, DWORD item, char* folder, DWORD a, DWORD b) {
  return nullptr;
}

HWND CMainFrame::OpenModulePlugin(const char* library, const char* entry, WORD board, WORD slot, WORD subSlot,
                                  DWORD boardType) {
  return nullptr;
}

void CMainFrame::TrackPluginWindow(HWND hwnd) {}

void CMainFrame::CloseAllPluginWindows() {}

BOOL CMainFrame::PreTranslateMessage(MSG* pMsg) { return CMDIFrameWnd::PreTranslateMessage(pMsg); }
