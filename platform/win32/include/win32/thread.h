// Threads over pthreads, and thread-local storage slots.
//
// A thread handle is waitable and signalled when the thread has ended. Thread ids are our
// own (multiples of 4, never 0, not reused), given to every thread that asks, including
// threads we did not create. A thread that ends while owning mutexes abandons them.
//
// What pthreads cannot do safely is not pretended: SuspendThread works only on a thread
// that has not started yet (CREATE_SUSPENDED); on a running thread it fails with
// ERROR_NOT_SUPPORTED. TerminateThread ends a thread that has not started, or the calling
// thread (as ExitThread does); another running thread is not killed: the call fails with
// ERROR_NOT_SUPPORTED and the thread runs on. ExitThread unwinds the thread's stack
// (running destructors) before the thread ends.
#pragma once

#include "win32/sync.h"

#define CREATE_SUSPENDED 0x00000004
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000u
#define STILL_ACTIVE 259

#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

#define TLS_MINIMUM_AVAILABLE 64
#define TLS_OUT_OF_INDEXES 0xFFFFFFFFu

typedef DWORD(WINAPI* PTHREAD_START_ROUTINE)(LPVOID parameter);
typedef PTHREAD_START_ROUTINE LPTHREAD_START_ROUTINE;

KRT_BEGIN_EXPORTS
// The stack size is a minimum: a thread gets at least the host's default stack.
HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                           LPVOID parameter, DWORD flags, LPDWORD threadId);
[[noreturn]] void WINAPI ExitThread(DWORD exitCode);
DWORD WINAPI GetCurrentThreadId();
// The pseudo-handle (HANDLE)-2 that every thread-handle function takes as "this thread".
HANDLE WINAPI GetCurrentThread();
BOOL WINAPI GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
// Stored and reported back; the host's scheduling is not changed.
BOOL WINAPI SetThreadPriority(HANDLE thread, int priority);
int WINAPI GetThreadPriority(HANDLE thread);
DWORD WINAPI SuspendThread(HANDLE thread);
DWORD WINAPI ResumeThread(HANDLE thread);
BOOL WINAPI TerminateThread(HANDLE thread, DWORD exitCode);

// The runtime's thread functions: a handle as uintptr_t, 0 and errno on failure.
uintptr_t _beginthreadex(void* security, unsigned stackSize, unsigned(__stdcall* start)(void*), void* argument,
                         unsigned flags, unsigned* threadId);
[[noreturn]] void _endthreadex(unsigned exitCode);

DWORD WINAPI TlsAlloc();
BOOL WINAPI TlsFree(DWORD index);
LPVOID WINAPI TlsGetValue(DWORD index);
BOOL WINAPI TlsSetValue(DWORD index, LPVOID value);
KRT_END_EXPORTS
