// What the flash installer and the flash page ask of ORBW32, KRT1 and A_QVX, bound by name
// at first use.
#pragma once

#include "orbw32.h"
#include "win32/module.h"

namespace flashcall {

#define FLASH_ORB_PROC(name) inline const w32::LazyProc<decltype(::name)> name("orbw32.dll", #name)
FLASH_ORB_PROC(orb_get_flash_info);
FLASH_ORB_PROC(orb_read_flash);
FLASH_ORB_PROC(orb_write_flash);
FLASH_ORB_PROC(orb_erase_flash);
FLASH_ORB_PROC(orb_set_timeout);
FLASH_ORB_PROC(orb_get_mdd_path);
FLASH_ORB_PROC(orb_read_eeprom);
FLASH_ORB_PROC(orb_get_module_info);
FLASH_ORB_PROC(orb_task_info);
FLASH_ORB_PROC(orb_clear_error);
#undef FLASH_ORB_PROC

inline const w32::LazyProc<WORD(char*)> GetMddPath("krt1.dll", "GetMddPath");
inline const w32::LazyProc<WORD(char*)> GetInsPath("krt1.dll", "GetInsPath");
inline const w32::LazyProc<WORD()> GetUserMode("krt1.dll", "GetUserMode");
inline const w32::LazyProc<WORD(double, char*)> GetDataSizeUnit("krt1.dll", "GetDataSizeUnit");
inline const w32::LazyProc<WORD(const char*, const char*, DWORD)> ShowHelpFile("krt1.dll", "ShowHelpFile");
inline const w32::LazyProc<DWORD(const char*, DWORD)> a_qvx_install("A_QVX.dll", "a_qvx_install");

}  // namespace flashcall
