// The C runtime's file functions as the Windows suite knows them: Windows paths and
// Windows text mode.
//
// fopen opens a Windows path and returns an ordinary host FILE*, so every stdio function
// (fgets, fputs, fread, fwrite, fgetc, fputc, ungetc, feof, ferror, fseek, ftell, fflush,
// rewind, fclose) and the formatter's fprintf work on it unchanged. Without "b" the stream
// is in text mode: "\n" is written as "\r\n"; on reading "\r\n" becomes "\n", a lone "\r"
// stays, and Ctrl-Z (0x1A) ends the file; ftell and fseek use positions in the file's bytes.
// CStdioFile opens its streams the same way.
//
// The streams are buffered as the runtime's are, the buffer holding translated text, so
// the positioning functions (fseek, ftell, rewind, fgetpos, fsetpos) must count the file's
// bytes themselves: they are macros naming w32_ versions, which serve any other stream
// with the host's functions.
//
// fopen and the positioning functions are macros naming w32_fopen and the rest (also
// visible in std), as the formatter's header does for its names; code that wants the
// host's functions defines KRT32_HOST_CRT before including windows.h. remove and rename are redirected only where KRT32_SUITE_CRT is defined: as
// macros they would also rename std::remove, list::remove and std::filesystem's functions
// in the platform's own code. The functions that only Windows has (_access, _stat,
// _findfirst ...) are plain functions.
#pragma once

#include <sys/stat.h>  // its st_mtime-style macros must be seen before struct _stat

#include <cstdint>
#include <cstdio>

#include "win32/types.h"

#define _A_NORMAL 0x00
#define _A_RDONLY 0x01
#define _A_HIDDEN 0x02
#define _A_SYSTEM 0x04
#define _A_SUBDIR 0x10
#define _A_ARCH 0x20

#define _S_IFMT 0xF000
#define _S_IFDIR 0x4000
#define _S_IFCHR 0x2000
#define _S_IFREG 0x8000
#define _S_IREAD 0x0100
#define _S_IWRITE 0x0080
#define _S_IEXEC 0x0040

// The runtime's 32-bit file status. The times are reached as st_atime, st_mtime and
// st_ctime, which the host's <sys/stat.h> defines as st_atim.tv_sec and so on.
struct _stat {
  uint32_t st_dev;  // drive number: 2 for C:, 25 for Z:
  uint16_t st_ino;
  uint16_t st_mode;
  int16_t st_nlink;
  int16_t st_uid;
  int16_t st_gid;
  uint32_t st_rdev;
  int32_t st_size;
  struct {
    int32_t tv_sec;
  } st_atim, st_mtim, st_ctim;
};

struct _finddata_t {
  unsigned attrib;
  int32_t time_create;
  int32_t time_access;
  int32_t time_write;
  uint32_t size;
  char name[MAX_PATH];
};

KRT_BEGIN_EXPORTS
// Opens a Windows path with the runtime's modes ("r", "w", "a", "+", "b", "t").
FILE* w32_fopen(const char* path, const char* mode);
// A stream over a host descriptor that it takes over (closing it with the stream), with
// the same modes and text mode; the CStdioFile of a CFile handle uses it.
FILE* w32_fdopen(int fd, const char* mode);
int w32_fseek(FILE* f, long offset, int whence);
long w32_ftell(FILE* f);
void w32_rewind(FILE* f);
int w32_fgetpos(FILE* f, fpos_t* pos);
int w32_fsetpos(FILE* f, const fpos_t* pos);
int w32_remove(const char* path);
int w32_rename(const char* from, const char* to);

int _access(const char* path, int mode);
int _stat(const char* path, struct _stat* st);
intptr_t _findfirst(const char* pattern, struct _finddata_t* data);
int _findnext(intptr_t handle, struct _finddata_t* data);
int _findclose(intptr_t handle);
int _mkdir(const char* path);
int _rmdir(const char* path);
int _unlink(const char* path);
char* _getcwd(char* buffer, int size);
int _chdir(const char* path);
// The current drive: 1 = A: ... 26 = Z:. _chdrive makes a mapped drive current (at its
// root, unless the current folder already lies on it): 0, or -1 for an unmapped drive.
int _chdrive(int drive);
int _getdrive();
char* _fullpath(char* buffer, const char* path, size_t size);
KRT_END_EXPORTS

#define _MAX_PATH 260

#ifndef KRT32_HOST_CRT
namespace std {
using ::w32_fgetpos;
using ::w32_fopen;
using ::w32_fseek;
using ::w32_fsetpos;
using ::w32_ftell;
using ::w32_rewind;
}
#define fopen w32_fopen
#define fseek w32_fseek
#define ftell w32_ftell
#define rewind w32_rewind
#define fgetpos w32_fgetpos
#define fsetpos w32_fsetpos
#endif

#ifdef KRT32_SUITE_CRT
namespace std {
using ::w32_remove;
using ::w32_rename;
}
#define remove w32_remove
#define rename w32_rename
#endif
