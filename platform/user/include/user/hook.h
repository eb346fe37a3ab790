// Window hooks: thread hooks of the CBT kind (window creation) and the message-filter kind
// (messages of modal loops), which the class library needs to attach its window objects
// before a window's first message and to pre-translate messages of modal loops.
//
// Only hooks of one thread are supported (dwThreadId names a thread, 0 the calling one);
// of the CBT codes only HCBT_CREATEWND is called: before WM_GETMINMAXINFO and WM_NCCREATE,
// with the window handle in wParam; a non-zero result fails CreateWindowEx.
#pragma once

#include "winuser.h"

#define WH_MSGFILTER (-1)
#define WH_CBT 5

#define HCBT_CREATEWND 3

#ifndef ERROR_INVALID_HOOK_HANDLE
#define ERROR_INVALID_HOOK_HANDLE 1404L
#endif
#ifndef ERROR_INVALID_HOOK_FILTER
#define ERROR_INVALID_HOOK_FILTER 1426L
#endif

typedef LRESULT(CALLBACK* HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);

typedef struct tagCBT_CREATEWNDA {
  LPCREATESTRUCTA lpcs;
  HWND hwndInsertAfter;
} CBT_CREATEWNDA, *LPCBT_CREATEWNDA, CBT_CREATEWND, *LPCBT_CREATEWND;

KRT_BEGIN_EXPORTS
HHOOK WINAPI SetWindowsHookExA(int idHook, HOOKPROC lpfn, HINSTANCE hmod, DWORD dwThreadId);
BOOL WINAPI UnhookWindowsHookEx(HHOOK hhk);
LRESULT WINAPI CallNextHookEx(HHOOK hhk, int nCode, WPARAM wParam, LPARAM lParam);
// Gives msg to the calling thread's message-filter hooks (code: MSGF_DIALOGBOX, MSGF_MENU
// ...); TRUE when one of them processed it.
BOOL WINAPI CallMsgFilterA(LPMSG lpMsg, int nCode);

namespace user {
// Runs the calling thread's hooks of a kind, newest first (the window manager).
LRESULT CallHooks(int idHook, int code, WPARAM wParam, LPARAM lParam);
}  // namespace user
KRT_END_EXPORTS

#define SetWindowsHookEx SetWindowsHookExA
#define CallMsgFilter CallMsgFilterA
