// The kernel-side API, area by area.
#pragma once

#include "win32/types.h"
#include "win32/error.h"
#include "win32/handle.h"
#include "win32/path.h"
#if __has_include("win32/format.h")
#include "win32/format.h"
#endif
#if __has_include("win32/crt.h")
#include "win32/crt.h"
#endif
#if __has_include("win32/codepage.h")
#include "win32/codepage.h"
#endif
#if __has_include("win32/file.h")
#include "win32/file.h"
#endif
#if __has_include("win32/atomic_file.h")
#include "win32/atomic_file.h"
#endif
#if __has_include("win32/registry.h")
#include "win32/registry.h"
#endif
#if __has_include("win32/profile.h")
#include "win32/profile.h"
#endif
#if __has_include("win32/module.h")
#include "win32/module.h"
#endif
#if __has_include("win32/process.h")
#include "win32/process.h"
#endif
#if __has_include("win32/env.h")
#include "win32/env.h"
#endif
#if __has_include("win32/sync.h")
#include "win32/sync.h"
#endif
#if __has_include("win32/thread.h")
#include "win32/thread.h"
#endif
#if __has_include("win32/clock.h")
#include "win32/clock.h"
#endif
#if __has_include("win32/time.h")
#include "win32/time.h"
#endif
#if __has_include("win32/memory.h")
#include "win32/memory.h"
#endif
#if __has_include("win32/serial.h")
#include "win32/serial.h"
#endif
#if __has_include("win32/msgbox.h")
#include "win32/msgbox.h"
#endif
#if __has_include("win32/version.h")
#include "win32/version.h"
#endif
#if __has_include("win32/sysinfo.h")
#include "win32/sysinfo.h"
#endif
