// The MFC-shaped classes without windows: objects and run-time classes, strings,
// collections, files, time and archives.
#pragma once

#include <windows.h>
#if __has_include("mfc/object.h")
#include "mfc/object.h"
#endif
#if __has_include("mfc/string.h")
#include "mfc/string.h"
#endif
#if __has_include("mfc/time.h")
#include "mfc/time.h"
#endif
#if __has_include("mfc/exception.h")
#include "mfc/exception.h"
#endif
#if __has_include("mfc/file.h")
#include "mfc/file.h"
#endif
#if __has_include("mfc/archive.h")
#include "mfc/archive.h"
#endif
#if __has_include("mfc/resource.h")
#include "mfc/resource.h"
#endif
#if __has_include("mfc/collections.h")
#include "mfc/collections.h"
#endif
