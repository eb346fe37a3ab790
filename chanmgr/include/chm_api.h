// QVXCHM's exports for user programs and the main program.
#pragma once

#include <windows.h>

// Replaces the configuration by the channel-configuration file at path; an empty path
// gives an empty, unnamed configuration. 0, or 7 when the file cannot be read.
KRT_API int WINAPI chm_init_config(const char* path);
// Writes the configuration to path. 0, or 7 when the file cannot be written.
KRT_API int WINAPI chm_save_config(const char* path);
