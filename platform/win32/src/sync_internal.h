// Between the synchronisation objects and the threads: what a thread's end must do.
#pragma once

#include "win32/types.h"

namespace w32 {

// The calling thread's id (allocated on first use).
DWORD CurrentThreadId();

// Called when a thread ends: the mutexes it owns become abandoned.
void AbandonMutexes(DWORD threadId);

}  // namespace w32
