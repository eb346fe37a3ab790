// ZIP32: packs one file into a ZIP archive.
#pragma once

#include "win32/types.h"

// The only flags value: create or replace the archive holding the one file, deflated.
#define ZIP32_REPLACE_DEFLATED 2

// Creates or replaces `archive` with one entry: `file` under its own name (without its
// folder), deflated at level 6. 0 on success; otherwise the archive that was there is left
// as it was (the new one is written to a temporary file and renamed over it). Flags other
// than ZIP32_REPLACE_DEFLATED fail.
KRT_API DWORD WINAPI ZipFile(const char* archive, const char* file, DWORD flags);
