// QVXCHM's exports for user programs and the main program.
#pragma once

#include <windows.h>

// Replaces the configuration by the channel-configuration file at path; an empty path
// gives an empty, unnamed configuration. 0, or 7 when the file cannot be read.
KRT_API int WINAPI chm_init_config(const char* path);
// Writes the configuration to path. 0, or 7 when the file cannot be written.
KRT_API int WINAPI chm_save_config(const char* path);
// Closes the named channel when it is open (a channel that is not open is left alone).
// 0, 2 for an unknown name, 3 when its board is not configured, 9 for a board error.
KRT_API int WINAPI chm_close_channel(const char* name);
// The pending board error as class * 256 + code, 0 when none. Flags bit 0 leaves it
// pending; bit 1 shows no box.
KRT_API int WINAPI chm_get_error_handler(unsigned flags, const char* caption);
// Copies the text of a result code into buffer (1000 characters); for 9 the text of the
// last board error, which is then forgotten. 0.
KRT_API int WINAPI chm_get_error_string(int code, char* buffer);
