// Threads, the application object and module states.
//
// Each library (and the program) has its own module state (AfxGetStaticModuleState); a
// library's CWinApp registers with it when it is constructed, while the library loads.
// The library's start hook (krt_app_entry, defined by afxwin.h in every module that
// includes it) then runs the application's InitInstance under that state, after the
// library's own start hook; a FALSE result fails the LoadLibrary as a DLL's refusal does.
// ExitInstance runs when the library is unloaded. The program's application runs through
// AfxWinMain.
//
// AFX_MANAGE_STATE(p) makes p the calling thread's current module state until the end of
// the enclosing scope. AfxGetApp, AfxGetThread, AfxGetMainWnd, AfxGetResourceHandle and
// the lookups of strings, templates and run-time classes all follow the current state.
#pragma once

#include <windows.h>

#include "mfc/cmdtarget.h"
#include "mfc/resource.h"
#include "mfc/string.h"
#include "mfc/wnd.h"

#define AFX_IDS_APP_TITLE 0xE000

typedef UINT(AFX_CDECL* AFX_THREADPROC)(LPVOID);

KRT_BEGIN_EXPORTS

class CException;

class CWinThread : public CCmdTarget {
  DECLARE_DYNAMIC(CWinThread)

 public:
  CWinThread();
  CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
  ~CWinThread() override;

  // Starts the thread (CREATE_SUSPENDED keeps it waiting for ResumeThread).
  BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);

  CWnd* m_pMainWnd = nullptr;
  CWnd* m_pActiveWnd = nullptr;
  BOOL m_bAutoDelete = TRUE;  // deleted when its thread ends
  HANDLE m_hThread = nullptr;
  DWORD m_nThreadID = 0;
  operator HANDLE() const { return m_hThread; }

  int GetThreadPriority();
  BOOL SetThreadPriority(int nPriority);
  DWORD SuspendThread();
  DWORD ResumeThread();
  BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam);

  // The main window; else the thread's active window (a temporary object).
  virtual CWnd* GetMainWnd();
  virtual BOOL InitInstance();
  // The message loop: idle processing while the queue is empty, then messages until
  // WM_QUIT; returns ExitInstance's result.
  virtual int Run();
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  virtual BOOL PumpMessage();
  // lCount 0: command-UI updates of the main window and its descendants; 1: temporary
  // objects freed. TRUE while more idle work is wanted.
  virtual BOOL OnIdle(LONG lCount);
  virtual BOOL IsIdleMessage(MSG* pMsg);
  virtual int ExitInstance();
  virtual LRESULT ProcessWndProcException(CException* e, const MSG* pMsg);
  // Called for messages of modal loops that are not the class library's own (message
  // boxes, menus, dialogs of the dialog manager); TRUE when it handled the message.
  virtual BOOL ProcessMessageFilter(int code, LPMSG lpMsg);
  virtual void Delete();

  // Thread messages (hwnd NULL) through the thread's message map.
  BOOL DispatchThreadMessageEx(MSG* msg);

  MSG m_msgCur{};
  AFX_THREADPROC m_pfnThreadProc = nullptr;
  LPVOID m_pThreadParams = nullptr;

 protected:
  AFX_MODULE_STATE* m_pModuleState = nullptr;  // current on the thread it runs
  friend DWORD WINAPI AfxThreadEntry(LPVOID);
  DECLARE_MESSAGE_MAP()
};

class CWinApp : public CWinThread {
  DECLARE_DYNAMIC(CWinApp)

 public:
  // Registers with the module state of the library (or program) that constructs it.
  __attribute__((visibility("hidden"))) explicit CWinApp(LPCTSTR lpszAppName = nullptr)
      : CWinApp(lpszAppName, AfxGetStaticModuleState()) {}
  ~CWinApp() override;

  LPCTSTR m_pszAppName = nullptr;    // the box caption; string AFX_IDS_APP_TITLE or the module name
  LPCTSTR m_pszRegistryKey = nullptr;
  LPCTSTR m_pszProfileName = nullptr;
  LPCTSTR m_pszExeName = nullptr;
  LPCTSTR m_pszHelpFilePath = nullptr;
  HINSTANCE m_hInstance = nullptr;
  HINSTANCE m_hPrevInstance = nullptr;
  LPTSTR m_lpCmdLine = nullptr;
  int m_nCmdShow = SW_SHOWNORMAL;
  UINT m_nNumPreviewPages = 0;

  virtual BOOL InitApplication();
  BOOL InitInstance() override;
  int ExitInstance() override;
  int Run() override;
  BOOL OnIdle(LONG lCount) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  virtual int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt);

  // Profile settings: under HKEY_CURRENT_USER\Software\<registry key>\<profile name> once
  // SetRegistryKey was called, else in the INI file m_pszProfileName.
  void SetRegistryKey(LPCTSTR lpszRegistryKey);
  void SetRegistryKey(UINT nIDRegistryKey);
  HKEY GetAppRegistryKey();
  HKEY GetSectionKey(LPCTSTR lpszSection);
  UINT GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault);
  BOOL WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue);
  CString GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault = nullptr);
  // A NULL entry removes the section, a NULL value the entry.
  BOOL WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue);
  // Reads the print-preview setting; recent-file lists are not kept (nMaxMRU is ignored).
  void LoadStdProfileSettings(UINT nMaxMRU = 4);

  HICON LoadIcon(LPCTSTR lpszResourceName) const;
  HICON LoadIcon(UINT nIDResource) const;
  HICON LoadStandardIcon(LPCTSTR lpszIconName) const;
  HCURSOR LoadCursor(LPCTSTR lpszResourceName) const;
  HCURSOR LoadCursor(UINT nIDResource) const;
  HCURSOR LoadStandardCursor(LPCTSTR lpszCursorName) const;
  // Three-dimensional controls are the only look here: both succeed and do nothing.
  BOOL Enable3dControls();
  BOOL Enable3dControlsStatic();

  // The wait cursor's count (CCmdTarget::BeginWaitCursor and CWaitCursor).
  virtual void DoWaitCursor(int nCode);
  int m_nWaitCursorCount = 0;
  HCURSOR m_hcurWaitCursorRestore = nullptr;

 protected:
  CWinApp(LPCTSTR lpszAppName, AFX_MODULE_STATE* pModuleState);
};

// ---- Module states ----

// Makes a module state current for a scope.
class AFX_MAINTAIN_STATE2 {
 public:
  explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* pModuleState) : m_pPrevState(AfxSetModuleState(pModuleState)) {}
  ~AFX_MAINTAIN_STATE2() { AfxSetModuleState(m_pPrevState); }
  AFX_MAINTAIN_STATE2(const AFX_MAINTAIN_STATE2&) = delete;
  AFX_MAINTAIN_STATE2& operator=(const AFX_MAINTAIN_STATE2&) = delete;

 private:
  AFX_MODULE_STATE* m_pPrevState;
};
typedef AFX_MAINTAIN_STATE2 AFX_MAINTAIN_STATE;

CWinApp* AFXAPI AfxGetApp();
LPCTSTR AFXAPI AfxGetAppName();
CWinThread* AFXAPI AfxGetThread();
CWnd* AFXAPI AfxGetMainWnd();
BOOL AFXAPI AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow);
int AFXAPI AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow);
void AFXAPI AfxPostQuitMessage(int nExitCode);
// One message of the calling thread's loop through its CWinThread (or the plain walk);
// FALSE at WM_QUIT.
BOOL AFXAPI AfxPumpMessage();
BOOL AFXAPI AfxPreTranslateMessage(MSG* pMsg);

// ---- Threads ----
CWinThread* AFXAPI AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam,
                                  int nPriority = THREAD_PRIORITY_NORMAL, UINT nStackSize = 0,
                                  DWORD dwCreateFlags = 0, LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
CWinThread* AFXAPI AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority = THREAD_PRIORITY_NORMAL,
                                  UINT nStackSize = 0, DWORD dwCreateFlags = 0,
                                  LPSECURITY_ATTRIBUTES lpSecurityAttrs = nullptr);
// Ends the calling thread's CWinThread (deleted when it auto-deletes) and the thread.
[[noreturn]] void AFXAPI AfxEndThread(UINT nExitCode, BOOL bDelete = TRUE);

// ---- Pointer checks ----
// Only a null pointer (or a null string) is invalid here: nothing else can be known.
inline BOOL AFXAPI AfxIsValidAddress(const void* p, UINT_PTR nBytes = 1, BOOL bReadWrite = TRUE) {
  return p != nullptr || nBytes == 0;
}
inline BOOL AFXAPI AfxIsValidString(LPCSTR lpsz, int nLength = -1) { return lpsz != nullptr || nLength == 0; }

// ---- Boxes ----
// Through MessageBox with the application's name as the caption; a box without an icon
// gets the exclamation mark (OK, OK/Cancel) or the question mark (Yes/No, Yes/No/Cancel).
int AFXAPI AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = (UINT)-1);

// ---- Extension libraries ----
// What an extension library keeps: its module (resources) and its module state
// (classes); AfxInitExtensionModule fills it at start.
struct AFX_EXTENSION_MODULE {
  BOOL bInitialized = FALSE;
  HMODULE hModule = nullptr;
  HMODULE hResource = nullptr;
  AFX_MODULE_STATE* pModuleState = nullptr;
};
void AFXAPI AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL bAll = FALSE);
namespace mfc {
BOOL InitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE hModule, AFX_MODULE_STATE* pModuleState);
}  // namespace mfc

// Links an extension library into the module state that is current when it is made, so
// that the resources and run-time classes of the library are found from there; deleting
// it unlinks it.
class CDynLinkLibrary : public CCmdTarget {
  DECLARE_DYNAMIC(CDynLinkLibrary)

 public:
  CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL bSystem = FALSE);
  CDynLinkLibrary(HINSTANCE hModule, HINSTANCE hResource);
  ~CDynLinkLibrary() override;

  HMODULE m_hModule = nullptr;
  HMODULE m_hResource = nullptr;
  BOOL m_bSystem = FALSE;

 private:
  AFX_EXTENSION_LINK m_link;
  AFX_MODULE_STATE* m_pLinkedInto = nullptr;
};

// ---- Wait cursor ----
class CWaitCursor {
 public:
  CWaitCursor();
  ~CWaitCursor();
  void Restore();
};

namespace mfc {
// The start hook of a module's application (see krt_app_entry in afxwin.h).
BOOL ModuleAppEntry(AFX_MODULE_STATE* pState, HINSTANCE hInstance, DWORD dwReason);
}  // namespace mfc

KRT_END_EXPORTS

#define AFX_MANAGE_STATE(p) AFX_MAINTAIN_STATE2 _ctlState(p)

// Called from the extension library's start hook with its module handle; the library's
// own module state holds its run-time classes.
__attribute__((visibility("hidden"))) inline BOOL AFXAPI AfxInitExtensionModule(AFX_EXTENSION_MODULE& state,
                                                                                HMODULE hModule) {
  return mfc::InitExtensionModule(state, hModule, AfxGetStaticModuleState());
}
