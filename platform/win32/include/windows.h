// The Win32 API of the platform: kernel side. The window manager and drawing have
// headers of their own in platform/user and platform/gdi, included here when present.
#pragma once

#include "win32/types.h"
#include "win32/error.h"
#if __has_include("win32/api.h")
#include "win32/api.h"
#endif
#if __has_include(<winuser.h>)
#include <winuser.h>
#endif
#if __has_include(<wingdi.h>)
#include <wingdi.h>
#endif
#if __has_include(<user/controls.h>)
#include <user/controls.h>
#endif
