// Threads, the application object, module starts, boxes and extension libraries.
#include "mfc/app.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "mfc/cmnctrls.h"
#include "mfc/dc.h"
#include "mfc/menu.h"
#include "mfc/exception.h"
#include "user/dialog_menus.h"
#include "user/hook.h"
#include "win32/module.h"
#include "win32/profile.h"
#include "win32/registry.h"
#include "win32/thread.h"

// Runs the threads and message loops of a program or library and holds its application object,
// settings, message boxes and start-up. Each lookup goes through the current module state, which
// names the application, while a per-thread map names the thread object of a started thread. The
// application's constructor must therefore run before AfxWinMain or ModuleAppEntry, which fill in
// its names and then call InitInstance. Run alternates idle work with message pumping until
// WM_QUIT, and ExitInstance supplies the exit code. Extension libraries link themselves into the
// state that is current when they are constructed.
IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)
IMPLEMENT_DYNAMIC(CDynLinkLibrary, CCmdTarget)

namespace {

// The CWinThread of each module state on this thread (set where a thread starts).
thread_local std::unordered_map<AFX_MODULE_STATE*, CWinThread*> t_threads;
// Non-null means that this thread has its hook installed; installing and removing both rely on
// that.
thread_local HHOOK t_filterHook = nullptr;
thread_local int t_waitCount = 0;  // the wait cursor of a module without an application
thread_local HCURSOR t_waitRestore = nullptr;

LPSTR Duplicate(LPCSTR s) { return s ? strdup(s) : nullptr; }
// Takes the pointer by reference and nulls it, so a freed field reads as unset and can be freed
// again without harm.
void Free(LPCTSTR& s) {
  std::free(const_cast<LPSTR>(s));
  s = nullptr;
}

LRESULT CALLBACK MessageFilterHook(int code, WPARAM wParam, LPARAM lParam) {
  // Negative codes must go straight to the next hook. Returning 1 tells the modal loop of a
  // dialog, box or menu that the message is already handled.
  if (code >= 0)
    if (CWinThread* thread = AfxGetThread())
      if (thread->ProcessMessageFilter(code, reinterpret_cast<LPMSG>(lParam))) return 1;
  return CallNextHookEx(t_filterHook, code, wParam, lParam);
}

void InstallMessageFilter() {
  if (!t_filterHook) t_filterHook = SetWindowsHookExA(WH_MSGFILTER, &MessageFilterHook, nullptr, GetCurrentThreadId());
}

void RemoveMessageFilter() {
  if (t_filterHook) UnhookWindowsHookEx(t_filterHook);
  t_filterHook = nullptr;
}

bool IsProgramState(AFX_MODULE_STATE* state) {
  // The address of the state object shows which module contains it, and the null module name
  // stands for the running executable.
  return w32::ModuleFromAddress(state) == GetModuleHandleA(nullptr);
}

// The module's file name without folder and extension.
std::string ModuleBaseName(HMODULE module) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(module, path, sizeof path);
  std::string name = path;
  // "C:\Apps\Tool.v2.exe" becomes "Tool.v2.exe" here and "Tool.v2" below, since only the part from
  // the last dot is cut.
  size_t slash = name.find_last_of("\\/");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

// nCode is 1 to begin, -1 to end and 0 to show the current state again. Two begins followed by one
// end leave count at 1 and the wait cursor up; the second end brings back the saved cursor.
void ShowWaitCursor(int nCode, int& count, HCURSOR& restore) {
  HCURSOR wait = LoadCursorA(nullptr, IDC_WAIT);
  count += nCode;
  if (count > 0) {
    HCURSOR previous = SetCursor(wait);
    // Only the step from 0 to 1 saves the cursor. A nested begin would otherwise save the wait
    // cursor itself, and the last end would restore that.
    if (nCode > 0 && count == 1) restore = previous;
  } else {
    // Surplus ends are clamped to zero so that the next begin counts from 1 again.
    count = 0;
    SetCursor(restore ? restore : LoadCursorA(nullptr, IDC_ARROW));
  }
}

// Exceptions reported by the classes without windows appear as boxes from now on.
int ReportAsBox(LPCSTR text, UINT type) { return AfxMessageBox(text, type ? type : MB_ICONEXCLAMATION); }
// The initializer installs the hook during static initialization; the comma expression merely
// gives the constant a value.
const bool g_reportHook = (mfc::SetReportErrorHook(&ReportAsBox), true);

}  // namespace

// ---------------------------------------------------------------- state lookups

CWinApp* AFXAPI AfxGetApp() { return AfxGetModuleState()->m_pCurrentWinApp; }

LPCTSTR AFXAPI AfxGetAppName() {
  AFX_MODULE_STATE* state = AfxGetModuleState();
  // The application's own name comes first; the state's name serves modules without an application
  // or with one not yet named.
  if (state->m_pCurrentWinApp && state->m_pCurrentWinApp->m_pszAppName) return state->m_pCurrentWinApp->m_pszAppName;
  return state->m_lpszCurrentAppName;
}

CWinThread* AFXAPI AfxGetThread() {
  AFX_MODULE_STATE* state = AfxGetModuleState();
  auto it = t_threads.find(state);
  if (it != t_threads.end() && it->second) return it->second;
  CWinApp* app = state->m_pCurrentWinApp;
  // An application is not entered in t_threads, so it is found here instead, but only on the
  // thread that constructed it. Other threads without an entry get null.
  return app && app->m_nThreadID == GetCurrentThreadId() ? app : nullptr;
}

CWnd* AFXAPI AfxGetMainWnd() {
  CWinThread* thread = AfxGetThread();
  return thread ? thread->GetMainWnd() : nullptr;
}

void AFXAPI AfxPostQuitMessage(int nExitCode) { PostQuitMessage(nExitCode); }

BOOL AFXAPI AfxPreTranslateMessage(MSG* pMsg) {
  if (CWinThread* thread = AfxGetThread()) return thread->PreTranslateMessage(pMsg);
  return CWnd::WalkPreTranslateTree(nullptr, pMsg);
}

BOOL AFXAPI AfxPumpMessage() {
  if (CWinThread* thread = AfxGetThread()) return thread->PumpMessage();
  MSG msg;
  if (!GetMessageA(&msg, nullptr, 0, 0)) {
    PostQuitMessage(int(msg.wParam));  // the caller's loop sees the quit too
    return FALSE;
  }
  if (msg.message != WM_KICKIDLE && !AfxPreTranslateMessage(&msg)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return TRUE;
}

// ---------------------------------------------------------------- CWinThread

CWinThread::CWinThread() = default;

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam)
    : m_pfnThreadProc(pfnThreadProc), m_pThreadParams(pParam) {}

CWinThread::~CWinThread() {
  // This gives up the handle only; a thread that is still running is not stopped by it.
  if (m_hThread) CloseHandle(m_hThread);
  m_hThread = nullptr;
}

DWORD WINAPI AfxThreadEntry(LPVOID param) {
  auto* thread = static_cast<CWinThread*>(param);
  // The state and the map entry must be in place before user code runs, because AfxGetThread and
  // AfxGetApp depend on them.
  AfxSetModuleState(thread->m_pModuleState);
  t_threads[thread->m_pModuleState] = thread;
  UINT result;
  if (thread->m_pfnThreadProc) {
    result = thread->m_pfnThreadProc(thread->m_pThreadParams);
  } else {
    InstallMessageFilter();
    // When InitInstance returns FALSE the loop is skipped and ExitInstance gives the thread's exit
    // code.
    result = thread->InitInstance() ? UINT(thread->Run()) : UINT(thread->ExitInstance());
  }
  // The entry goes before Delete, which may free the object; after that call the thread pointer
  // must not be used.
  t_threads.erase(thread->m_pModuleState);
  thread->Delete();
  CWnd::DeleteTempMap();
  CDC::DeleteTempMap();
  CGdiObject::DeleteTempMap();
  CMenu::DeleteTempMap();
  RemoveMessageFilter();
  return result;
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize, LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  if (m_hThread) return FALSE;
  // The new thread inherits the creator's module state through this field, which AfxThreadEntry
  // reads first.
  m_pModuleState = AfxGetModuleState();
  DWORD id = 0;
  // The thread is created suspended in every case, so that m_hThread and m_nThreadID are stored
  // before it runs. Otherwise it could finish and delete this object while these fields are still
  // being written.
  m_hThread = ::CreateThread(lpSecurityAttrs, nStackSize, &AfxThreadEntry, this, dwCreateFlags | CREATE_SUSPENDED, &id);
  if (!m_hThread) return FALSE;
  m_nThreadID = id;
  // From here on an auto-deleting object may vanish at any moment, so nothing after this line
  // touches a member.
  if (!(dwCreateFlags & CREATE_SUSPENDED)) ::ResumeThread(m_hThread);
  return TRUE;
}

int CWinThread::GetThreadPriority() { return ::GetThreadPriority(m_hThread); }
BOOL CWinThread::SetThreadPriority(int nPriority) { return ::SetThreadPriority(m_hThread, nPriority); }
DWORD CWinThread::SuspendThread() { return ::SuspendThread(m_hThread); }
DWORD CWinThread::ResumeThread() { return ::ResumeThread(m_hThread); }
BOOL CWinThread::PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::PostThreadMessageA(m_nThreadID, message, wParam, lParam);
}

CWnd* CWinThread::GetMainWnd() {
  if (m_pActiveWnd) return m_pActiveWnd;
  if (m_pMainWnd) return m_pMainWnd;
  // The last resort asks for the active window of the calling thread, which need not be the thread
  // this object stands for.
  return CWnd::GetActiveWindow();
}

// A thread class that does not override this ends without ever entering its message loop.
BOOL CWinThread::InitInstance() { return FALSE; }

// Alternates two phases. While the queue is empty, OnIdle is called with 0, 1, 2 and so on until
// it returns FALSE; then PumpMessage blocks until a message arrives. With the base OnIdle that
// makes two idle steps, counts 0 and 1.
int CWinThread::Run() {
  bool idle = true;
  LONG idleCount = 0;
  for (;;) {
    while (idle && !PeekMessageA(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE))
      if (!OnIdle(idleCount++)) idle = false;
    do {
      if (!PumpMessage()) return ExitInstance();
      // Checks the message that PumpMessage has just left in m_msgCur. One that may have changed
      // something restarts the idle count at 0.
      if (IsIdleMessage(&m_msgCur)) {
        idle = true;
        idleCount = 0;
      }
    } while (PeekMessageA(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE));
  }
}

BOOL CWinThread::PumpMessage() {
  if (!GetMessageA(&m_msgCur, nullptr, 0, 0)) return FALSE;
  // WM_KICKIDLE is taken from the queue but not dispatched. It stays in m_msgCur, where Run counts
  // it as a reason to do idle work.
  if (m_msgCur.message != WM_KICKIDLE && !PreTranslateMessage(&m_msgCur)) {
    TranslateMessage(&m_msgCur);
    DispatchMessageA(&m_msgCur);
  }
  return TRUE;
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg) {
  // Messages without a window were posted to the thread itself, and DispatchMessage would have no
  // window procedure for them, so the thread's message map gets them first.
  if (!pMsg->hwnd && DispatchThreadMessageEx(pMsg)) return TRUE;
  CWnd* main = AfxGetMainWnd();
  HWND mainHwnd = main ? main->m_hWnd : nullptr;
  if (CWnd::WalkPreTranslateTree(mainHwnd, pMsg)) return TRUE;
  // A modeless window outside the main window still gets the main window's keys, and so
  // does a thread message that the thread's own map left alone.
  if (mainHwnd) {
    if (!pMsg->hwnd || !::IsWindow(pMsg->hwnd)) return main->PreTranslateMessage(pMsg);
    CWnd* top = CWnd::FromHandle(pMsg->hwnd)->GetTopLevelParent();
    if (!top || top->m_hWnd != mainHwnd) return main->PreTranslateMessage(pMsg);
  }
  return FALSE;
}

BOOL CWinThread::DispatchThreadMessageEx(MSG* msg) {
  const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(msg->message);
  if (!entry) return FALSE;
  AFX_MSGCALL call;
  call.message = msg->message;
  call.wParam = msg->wParam;
  call.lParam = msg->lParam;
  // The value returned here decides whether PreTranslateMessage treats the message as finished or
  // goes on to the windows.
  return entry->pfn(this, call);
}

BOOL CWinThread::IsIdleMessage(MSG* pMsg) {
  // Frequent messages that change nothing on screen do not start idle processing again.
  static thread_local POINT lastPoint{-1, -1};
  // These are kept per thread, so the message loops of different threads do not disturb each
  // other's comparison.
  static thread_local UINT lastMessage = 0;
  if (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_NCMOUSEMOVE) {
    // Two WM_MOUSEMOVE messages in a row at (10,20) give TRUE for the first and FALSE for the
    // second; the system can post such moves without any real movement.
    bool same = pMsg->message == lastMessage && pMsg->pt.x == lastPoint.x && pMsg->pt.y == lastPoint.y;
    lastPoint = pMsg->pt;
    lastMessage = pMsg->message;
    return !same;
  }
  return pMsg->message != WM_PAINT && pMsg->message != 0x0118;  // WM_SYSTIMER (caret blinks)
}

// Count 0 updates the command state of the windows and returns TRUE to ask for another step; count
// 1 frees the temporary objects and returns FALSE, which ends the idle phase.
BOOL CWinThread::OnIdle(LONG lCount) {
  if (lCount <= 0) {
    CWnd* main = m_pMainWnd;
    if (main && main->m_hWnd && main->IsWindowVisible()) {
      AfxCallWndProc(main, main->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
      // The last two arguments reach nested children too, but only windows with permanent objects,
      // so the walk creates no temporary ones.
      main->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    }
  } else {
    // Pointers obtained from calls such as FromHandle may die here, so they must not be kept
    // across a return to the message loop.
    CWnd::DeleteTempMap();
    CDC::DeleteTempMap();
    CGdiObject::DeleteTempMap();
    CMenu::DeleteTempMap();
    CImageList::DeleteTempMap();
  }
  return lCount < 1;
}

int CWinThread::ExitInstance() {
  CWnd::DeleteTempMap();
  CDC::DeleteTempMap();
  CGdiObject::DeleteTempMap();
  CMenu::DeleteTempMap();
  // After Run, m_msgCur holds the WM_QUIT message, so PostQuitMessage(3) makes the exit code 3.
  return int(m_msgCur.wParam);
}

LRESULT CWinThread::ProcessWndProcException(CException* e, const MSG*) {
  // The exception is shown but not deleted; its ownership stays with the caller.
  if (e) e->ReportError();
  return 0;
}

BOOL CWinThread::ProcessMessageFilter(int, LPMSG) { return FALSE; }

void CWinThread::Delete() {
  // With the flag off, whoever created the object must delete it.
  if (m_bAutoDelete) delete this;
}

BEGIN_MESSAGE_MAP(CWinThread, CCmdTarget)
END_MESSAGE_MAP()

// ---------------------------------------------------------------- threads

namespace {

// Starts a thread object's thread suspended, sets its priority and lets it run unless the
// caller asked for it suspended; a thread that cannot start is deleted.
CWinThread* StartThread(CWinThread* thread, int nPriority, UINT nStackSize, DWORD dwCreateFlags,
                        LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  // Forcing the suspended flag keeps CreateThread from resuming the thread, so it cannot run a
  // single instruction at the wrong priority.
  if (!thread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
    thread->Delete();
    return nullptr;
  }
  thread->SetThreadPriority(nPriority);
  // Once resumed, an auto-deleting thread may end before the caller uses the returned pointer. A
  // caller that needs the object longer should start it suspended and clear m_bAutoDelete first.
  if (!(dwCreateFlags & CREATE_SUSPENDED)) thread->ResumeThread();
  return thread;
}

}  // namespace

CWinThread* AFXAPI AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT nStackSize,
                                  DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  return StartThread(new CWinThread(pfnThreadProc, pParam), nPriority, nStackSize, dwCreateFlags, lpSecurityAttrs);
}

CWinThread* AFXAPI AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority, UINT nStackSize, DWORD dwCreateFlags,
                                  LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
  // The derivation check makes the static_cast below valid, since CreateObject returns only a
  // CObject pointer.
  if (!pThreadClass || !pThreadClass->IsDerivedFrom(RUNTIME_CLASS(CWinThread))) return nullptr;
  auto* thread = static_cast<CWinThread*>(pThreadClass->CreateObject());
  return thread ? StartThread(thread, nPriority, nStackSize, dwCreateFlags, lpSecurityAttrs) : nullptr;
}

void AFXAPI AfxEndThread(UINT nExitCode, BOOL bDelete) {
  // The application object is left alone here: it is not in the map and outlives its thread.
  if (CWinThread* thread = AfxGetThread(); thread && static_cast<CWinThread*>(AfxGetApp()) != thread) {
    t_threads.erase(AfxGetModuleState());
    if (bDelete) thread->Delete();
  }
  // ExitThread does not return to AfxThreadEntry, so the cleanup at that function's end has to be
  // done here. Destructors of objects still on the stack do not run either.
  CWnd::DeleteTempMap();
  CDC::DeleteTempMap();
  CGdiObject::DeleteTempMap();
  CMenu::DeleteTempMap();
  RemoveMessageFilter();
  ExitThread(nExitCode);
}

// ---------------------------------------------------------------- CWinApp

CWinApp::CWinApp(LPCTSTR lpszAppName, AFX_MODULE_STATE* pModuleState) {
  m_pModuleState = pModuleState;
  m_pszAppName = Duplicate(lpszAppName);
  // AfxGetThread compares against this ID, so the object must be constructed on the thread that
  // will run it.
  m_nThreadID = GetCurrentThreadId();
  // The application is usually a global object, so Delete must not free it.
  m_bAutoDelete = FALSE;
  pModuleState->m_pCurrentWinApp = this;
  // Only an application within the executable supplies the process-wide state; one inside a
  // library leaves it alone.
  if (IsProgramState(pModuleState)) mfc::SetProcessModuleState(pModuleState);
}

CWinApp::~CWinApp() {
  // A later application may have taken over the state, and its registration must survive.
  if (m_pModuleState->m_pCurrentWinApp == this) m_pModuleState->m_pCurrentWinApp = nullptr;
  if (IsProgramState(m_pModuleState)) mfc::SetProcessModuleState(nullptr);
  Free(m_pszAppName);
  Free(m_pszRegistryKey);
  Free(m_pszProfileName);
  Free(m_pszExeName);
  Free(m_pszHelpFilePath);
}

BOOL CWinApp::InitApplication() { return TRUE; }
BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return CWinThread::ExitInstance(); }
int CWinApp::Run() { return CWinThread::Run(); }
BOOL CWinApp::OnIdle(LONG lCount) { return CWinThread::OnIdle(lCount); }
BOOL CWinApp::PreTranslateMessage(MSG* pMsg) { return CWinThread::PreTranslateMessage(pMsg); }

namespace {

// The icon an application box gets when its type names none.
UINT WithDefaultIcon(UINT nType) {
  // Type 0 is MB_OK and gets the exclamation icon, MB_YESNO gets the question mark, and
  // MB_RETRYCANCEL stays without one. A type that already names an icon is returned unchanged.
  if ((nType & MB_ICONMASK) == 0) {
    switch (nType & MB_TYPEMASK) {
      case MB_OK:
      case MB_OKCANCEL:
        nType |= MB_ICONEXCLAMATION;
        break;
      case MB_YESNO:
      case MB_YESNOCANCEL:
        nType |= MB_ICONQUESTION;
        break;
      default:
        break;
    }
  }
  return nType;
}

int ShowAppBox(LPCTSTR text, UINT nType, LPCTSTR caption) {
  CWnd* owner = CWnd::GetSafeOwner(nullptr, nullptr);
  return ::MessageBoxA(owner ? owner->m_hWnd : nullptr, text, caption, WithDefaultIcon(nType));
}

}  // namespace

int CWinApp::DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT) {
  return ShowAppBox(lpszPrompt, nType, m_pszAppName);
}

int AFXAPI AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT nIDHelp) {
  if (CWinApp* app = AfxGetApp()) return app->DoMessageBox(lpszText, nType, nIDHelp);
  // Without an application object the box still gets the default icon, as an
  // application's would.
  return ShowAppBox(lpszText, nType, AfxGetAppName());
}

int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
  CString text;
  text.LoadString(nIDPrompt);
  // UINT(-1) means that no help ID was given, so the prompt's ID serves as one.
  if (nIDHelp == UINT(-1)) nIDHelp = nIDPrompt;
  return AfxMessageBox(text, nType, nIDHelp);
}

// ---- profile ----

void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey) {
  Free(m_pszRegistryKey);
  m_pszRegistryKey = Duplicate(lpszRegistryKey);
  Free(m_pszProfileName);
  m_pszProfileName = Duplicate(m_pszAppName);
}

void CWinApp::SetRegistryKey(UINT nIDRegistryKey) {
  CString key;
  key.LoadString(nIDRegistryKey);
  SetRegistryKey(key);
}

// Opens Software, the registry key name and the profile name below HKEY_CURRENT_USER, creating
// missing levels on the way. The caller must close the returned key; null means a name is unset or
// a level failed.
HKEY CWinApp::GetAppRegistryKey() {
  if (!m_pszRegistryKey || !m_pszProfileName) return nullptr;
  HKEY software = nullptr, company = nullptr, app = nullptr;
  DWORD disposition;
  // (A fresh user profile may not have its Software key yet.)
  if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE | KEY_READ,
                      nullptr, &software, &disposition) != ERROR_SUCCESS)
    return nullptr;
  if (RegCreateKeyExA(software, m_pszRegistryKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE | KEY_READ, nullptr,
                      &company, &disposition) == ERROR_SUCCESS) {
    // The result needs no check: on failure app stays null, and that is what gets returned.
    RegCreateKeyExA(company, m_pszProfileName, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE | KEY_READ, nullptr,
                    &app, &disposition);
    RegCloseKey(company);
  }
  RegCloseKey(software);
  return app;
}

HKEY CWinApp::GetSectionKey(LPCTSTR lpszSection) {
  HKEY app = GetAppRegistryKey();
  if (!app) return nullptr;
  HKEY section = nullptr;
  DWORD disposition;
  RegCreateKeyExA(app, lpszSection, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE | KEY_READ, nullptr, &section,
                  &disposition);
  // A subkey handle stays valid after its parent is closed, so the caller has only the section key
  // to close.
  RegCloseKey(app);
  return section;
}

UINT CWinApp::GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault) {
  // Without a registry key the settings live in the private profile file named by
  // m_pszProfileName. The other profile methods choose between the two stores in the same way.
  if (!m_pszRegistryKey) return GetPrivateProfileIntA(lpszSection, lpszEntry, nDefault, m_pszProfileName);
  HKEY key = GetSectionKey(lpszSection);
  if (!key) return UINT(nDefault);
  DWORD value = 0, type = 0, size = sizeof value;
  LONG r = RegQueryValueExA(key, lpszEntry, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
  RegCloseKey(key);
  // A value of another type or size counts as missing and gives the default.
  return r == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value ? UINT(value) : UINT(nDefault);
}

BOOL CWinApp::WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue) {
  if (!m_pszRegistryKey) {
    // The longest value, -2147483648, needs 12 bytes with its terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", nValue);
    return WritePrivateProfileStringA(lpszSection, lpszEntry, text, m_pszProfileName);
  }
  HKEY key = GetSectionKey(lpszSection);
  if (!key) return FALSE;
  DWORD value = DWORD(nValue);
  LONG r = RegSetValueExA(key, lpszEntry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

CString CWinApp::GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault) {
  if (!lpszDefault) lpszDefault = "";
  if (!m_pszRegistryKey) {
    char text[4096];
    GetPrivateProfileStringA(lpszSection, lpszEntry, lpszDefault, text, sizeof text, m_pszProfileName);
    return CString(text);
  }
  HKEY key = GetSectionKey(lpszSection);
  if (!key) return CString(lpszDefault);
  DWORD type = 0, size = 0;
  CString value(lpszDefault);
  // The first query fetches only type and size, the second the data. For "abc" as written by
  // WriteProfileString, size is 4 with the terminator. Until the second query succeeds, value
  // keeps the default.
  if (RegQueryValueExA(key, lpszEntry, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
    CString read;
    LPSTR buf = read.GetBuffer(int(size));
    if (RegQueryValueExA(key, lpszEntry, nullptr, &type, reinterpret_cast<LPBYTE>(buf), &size) == ERROR_SUCCESS) {
      read.ReleaseBuffer();
      value = read;
    }
  }
  RegCloseKey(key);
  return value;
}

BOOL CWinApp::WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue) {
  if (!m_pszRegistryKey) return WritePrivateProfileStringA(lpszSection, lpszEntry, lpszValue, m_pszProfileName);
  // A null entry removes the whole section, as it does for a profile file. RegDeleteKeyA fails if
  // the section has subkeys.
  if (!lpszEntry) {
    HKEY app = GetAppRegistryKey();
    if (!app) return FALSE;
    LONG r = RegDeleteKeyA(app, lpszSection);
    RegCloseKey(app);
    return r == ERROR_SUCCESS;
  }
  HKEY key = GetSectionKey(lpszSection);
  if (!key) return FALSE;
  // A null value deletes the entry. A string is stored with its terminator, hence the extra byte.
  LONG r = lpszValue ? RegSetValueExA(key, lpszEntry, 0, REG_SZ, reinterpret_cast<const BYTE*>(lpszValue),
                                      DWORD(std::strlen(lpszValue) + 1))
                     : RegDeleteValueA(key, lpszEntry);
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

void CWinApp::LoadStdProfileSettings(UINT) { m_nNumPreviewPages = GetProfileInt("Settings", "PreviewPages", 0); }

// ---- resources ----

HICON CWinApp::LoadIcon(LPCTSTR lpszResourceName) const {
  // The search covers the group type because an icon's name belongs to the group, from which
  // LoadIconA picks a fitting image.
  return ::LoadIconA(AfxFindResourceHandle(lpszResourceName, RT_GROUP_ICON), lpszResourceName);
}
HICON CWinApp::LoadIcon(UINT nIDResource) const { return LoadIcon(MAKEINTRESOURCE(nIDResource)); }
HICON CWinApp::LoadStandardIcon(LPCTSTR lpszIconName) const { return ::LoadIconA(nullptr, lpszIconName); }
HCURSOR CWinApp::LoadCursor(LPCTSTR lpszResourceName) const {
  return ::LoadCursorA(AfxFindResourceHandle(lpszResourceName, RT_GROUP_CURSOR), lpszResourceName);
}
HCURSOR CWinApp::LoadCursor(UINT nIDResource) const { return LoadCursor(MAKEINTRESOURCE(nIDResource)); }
HCURSOR CWinApp::LoadStandardCursor(LPCTSTR lpszCursorName) const { return ::LoadCursorA(nullptr, lpszCursorName); }
BOOL CWinApp::Enable3dControls() { return TRUE; }
BOOL CWinApp::Enable3dControlsStatic() { return TRUE; }

void CWinApp::DoWaitCursor(int nCode) { ShowWaitCursor(nCode, m_nWaitCursorCount, m_hcurWaitCursorRestore); }

// The three methods choose the counter in the same way, so the begin here and the end in the
// destructor balance as long as the application exists throughout or not at all.
CWaitCursor::CWaitCursor() {
  if (CWinApp* app = AfxGetApp()) app->DoWaitCursor(1);
  else ShowWaitCursor(1, t_waitCount, t_waitRestore);
}
CWaitCursor::~CWaitCursor() {
  if (CWinApp* app = AfxGetApp()) app->DoWaitCursor(-1);
  else ShowWaitCursor(-1, t_waitCount, t_waitRestore);
}
// Passes 0, which leaves the count alone and sets the cursor again, for instance after a message
// box has changed it.
void CWaitCursor::Restore() {
  if (CWinApp* app = AfxGetApp()) app->DoWaitCursor(0);
  else ShowWaitCursor(0, t_waitCount, t_waitRestore);
}

// ---------------------------------------------------------------- starts

BOOL AFXAPI AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow) {
  AFX_MODULE_STATE* state = AfxGetModuleState();
  if (hInstance) state->m_hCurrentInstanceHandle = hInstance;
  InstallMessageFilter();
  CWinApp* app = state->m_pCurrentWinApp;
  if (!app) return TRUE;
  // Without an instance handle, the module that contains the state object is used.
  HMODULE module = hInstance ? hInstance : w32::ModuleFromAddress(state);
  app->m_hInstance = module;
  app->m_hPrevInstance = hPrevInstance;
  app->m_lpCmdLine = lpCmdLine;
  app->m_nCmdShow = nCmdShow;
  std::string exe = ModuleBaseName(module);
  // This and the tests below fill only unset names, so what the constructor or SetRegistryKey has
  // set is kept.
  if (!app->m_pszExeName) app->m_pszExeName = Duplicate(exe.c_str());
  if (!app->m_pszAppName) {
    CString title;
    if (title.LoadString(AFX_IDS_APP_TITLE)) app->m_pszAppName = Duplicate(title);
    else app->m_pszAppName = Duplicate(exe.c_str());
  }
  // The state borrows the application's string; it does not get a copy of its own.
  state->m_lpszCurrentAppName = app->m_pszAppName;
  // For Tool.exe the defaults are Tool.INI and Tool.HLP.
  if (!app->m_pszProfileName) app->m_pszProfileName = Duplicate((exe + ".INI").c_str());
  if (!app->m_pszHelpFilePath) app->m_pszHelpFilePath = Duplicate((exe + ".HLP").c_str());
  return TRUE;
}

int AFXAPI AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow) {
  // On the program's main thread this is normally the application object itself, so the calls
  // through thread reach the application's overrides.
  CWinThread* thread = AfxGetThread();
  CWinApp* app = AfxGetApp();
  if (!thread || !app) return -1;
  if (!AfxWinInit(hInstance, hPrevInstance, lpCmdLine, nCmdShow) || !app->InitApplication()) return -1;
  if (!thread->InitInstance()) {
    // InitInstance may have created the main window before it gave up, so the window is destroyed
    // before ExitInstance runs.
    if (thread->m_pMainWnd) thread->m_pMainWnd->DestroyWindow();
    return thread->ExitInstance();
  }
  return thread->Run();
}

BOOL mfc::ModuleAppEntry(AFX_MODULE_STATE* pState, HINSTANCE hInstance, DWORD dwReason) {
  // The application keeps this pointer in m_lpCmdLine, so the empty command line must be writable
  // and outlive the call.
  static char noCommandLine[1] = "";
  CWinApp* app = pState->m_pCurrentWinApp;
  if (!app) return TRUE;
  // Makes the library's state current until the function returns. AfxWinInit and the application's
  // overrides would otherwise look up the caller's module.
  AFX_MAINTAIN_STATE2 state(pState);
  if (dwReason == DLL_PROCESS_ATTACH) {
    // The flag pairs the calls: a repeated attach does not initialize again, and a detach calls
    // ExitInstance only after a successful start. When InitInstance fails, ExitInstance has
    // already run and the flag stays unset.
    if (pState->m_bAppStarted) return TRUE;
    AfxWinInit(hInstance, nullptr, noCommandLine, SW_SHOWNORMAL);
    if (!app->InitInstance()) {
      app->ExitInstance();
      return FALSE;
    }
    pState->m_bAppStarted = TRUE;
  } else if (dwReason == DLL_PROCESS_DETACH && pState->m_bAppStarted) {
    pState->m_bAppStarted = FALSE;
    app->ExitInstance();
  }
  return TRUE;
}

// ---------------------------------------------------------------- extension libraries

BOOL mfc::InitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE hModule, AFX_MODULE_STATE* pModuleState) {
  state.hModule = hModule;
  state.hResource = hModule;
  state.pModuleState = pModuleState;
  pModuleState->m_hCurrentInstanceHandle = hModule;
  state.bInitialized = TRUE;
  return TRUE;
}

void AFXAPI AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL) { state.bInitialized = FALSE; }

CDynLinkLibrary::CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL bSystem)
    : m_hModule(state.hModule), m_hResource(state.hResource), m_bSystem(bSystem) {
  m_link.m_pModuleState = state.pModuleState;
  m_link.m_hResource = state.hResource;
  // The current state is remembered because another one may be current when the destructor has to
  // unlink. The link is a member of this object, so the object must stay in place while it is in
  // the chain.
  m_pLinkedInto = AfxGetModuleState();
  m_pLinkedInto->AddExtension(&m_link);
}

CDynLinkLibrary::CDynLinkLibrary(HINSTANCE hModule, HINSTANCE hResource) : m_hModule(hModule), m_hResource(hResource) {
  // This form sets no module state on the link, only the handle for finding resources.
  m_link.m_hResource = hResource;
  m_pLinkedInto = AfxGetModuleState();
  m_pLinkedInto->AddExtension(&m_link);
}

CDynLinkLibrary::~CDynLinkLibrary() {
  if (m_pLinkedInto) m_pLinkedInto->RemoveExtension(&m_link);
}
