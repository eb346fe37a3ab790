// Files and folders through Windows paths (see win32/path.h for the drive map). Handles
// live in the kernel-object table of win32/handle.h; sharing modes are enforced between
// the process's own handles.
#pragma once

#include <memory>

#include "win32/error.h"
#include "win32/handle.h"
#include "win32/types.h"

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define GENERIC_EXECUTE 0x20000000u
#define GENERIC_ALL 0x10000000u
#define FILE_READ_DATA 0x0001
#define FILE_WRITE_DATA 0x0002
#define FILE_APPEND_DATA 0x0004
#define FILE_READ_ATTRIBUTES 0x0080
#define FILE_WRITE_ATTRIBUTES 0x0100
#define DELETE 0x00010000

#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004

#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

// The READONLY, HIDDEN, SYSTEM, DIRECTORY and ARCHIVE bits have the values of _A_RDONLY and its
// neighbours in crt_file.h, but NORMAL is 0x80 here and _A_NORMAL is 0, so converting between the
// two sets needs a case for a plain file.
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400
// With all bits set, a failed query also tests true for FILE_ATTRIBUTE_DIRECTORY; compare with
// this value before testing a bit.
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)
#define INVALID_SET_FILE_POINTER ((DWORD)-1)

// These bits lie above the FILE_ATTRIBUTE_ values, so both kinds can be combined in CreateFileA's
// one flags argument.
#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_OVERLAPPED 0x40000000
#define FILE_FLAG_NO_BUFFERING 0x20000000
#define FILE_FLAG_RANDOM_ACCESS 0x10000000
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_COPY_ALLOWED 0x00000002
#define MOVEFILE_DELAY_UNTIL_REBOOT 0x00000004
#define MOVEFILE_WRITE_THROUGH 0x00000008

#define DRIVE_UNKNOWN 0
#define DRIVE_NO_ROOT_DIR 1
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4
#define DRIVE_CDROM 5
#define DRIVE_RAMDISK 6

#define FILE_CASE_SENSITIVE_SEARCH 0x00000001
#define FILE_CASE_PRESERVED_NAMES 0x00000002
#define FILE_UNICODE_ON_DISK 0x00000004
#define FILE_PERSISTENT_ACLS 0x00000008

// Declared without its members: enough for the pointers below, while code that fills one in needs
// the full definition.
typedef struct _OVERLAPPED OVERLAPPED, *LPOVERLAPPED;

// The size is (nFileSizeHigh << 32) | nFileSizeLow, to be widened to 64 bits before the shift: 5
// GiB is high 1, low 0x40000000.
typedef struct _WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  // An 8.3 name takes at most 12 characters and a terminator, 13 of these 14.
  CHAR cAlternateFileName[14];
} WIN32_FIND_DATAA, *PWIN32_FIND_DATAA, *LPWIN32_FIND_DATAA;
typedef WIN32_FIND_DATAA WIN32_FIND_DATA;
typedef LPWIN32_FIND_DATAA LPWIN32_FIND_DATA;

typedef enum _GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard, GetFileExMaxInfoLevel } GET_FILEEX_INFO_LEVELS;

// Same order as the first six members of WIN32_FIND_DATAA.
typedef struct _WIN32_FILE_ATTRIBUTE_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
} WIN32_FILE_ATTRIBUTE_DATA, *LPWIN32_FILE_ATTRIBUTE_DATA;

KRT_BEGIN_EXPORTS
namespace w32 {

// The FILETIME (100 ns units since 1601-01-01 UTC) of a host time, and back.
FILETIME FileTimeFromUnix(int64_t seconds, int64_t nanoseconds);
// Unix time 0 is 116444736000000000 ticks, the 11644473600 seconds from 1601 to 1970 times ten
// million. A tick is 100 ns, so finer parts of a host time do not survive the round trip.
void UnixFromFileTime(const FILETIME& ft, int64_t* seconds, int64_t* nanoseconds);

// An object that ReadFile/WriteFile/FlushFileBuffers reach through its handle (files;
// later serial ports and pipes). Each returns a Win32 error code, ERROR_SUCCESS on success.
class IoObject : public KernelObject {
 public:
  // The outcome and the byte count travel separately: the error code is the return value, the
  // count goes through done.
  virtual DWORD Read(void* buffer, DWORD count, DWORD* done) = 0;
  virtual DWORD Write(const void* buffer, DWORD count, DWORD* done) = 0;
  // A class that holds back written data must override this, or a flush reports success with the
  // data still pending.
  virtual DWORD Flush() { return ERROR_SUCCESS; }
};

// The host file descriptor of an open file handle, -1 if the handle is not a file.
int FileDescriptor(HANDLE h);

}  // namespace w32

// Failure is INVALID_HANDLE_VALUE, not NULL, so a plain null test misses it.
HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD disposition,
                          DWORD flags, HANDLE templateFile);
// At the end of a file this succeeds with a count of 0; loops must check the count as well as the
// result.
BOOL WINAPI ReadFile(HANDLE h, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED overlapped);
BOOL WINAPI WriteFile(HANDLE h, LPCVOID buffer, DWORD count, LPDWORD written, LPOVERLAPPED overlapped);
// Without distanceHigh, distance is signed: -1 moves back one byte. With it, distance is the low
// half of a 64-bit value: -1 with a high half of 0 moves forward 4294967295 bytes. The low half
// returned may then equal INVALID_SET_FILE_POINTER on success, and the last error decides.
DWORD WINAPI SetFilePointer(HANDLE h, LONG distance, PLONG distanceHigh, DWORD method);
BOOL WINAPI SetFilePointerEx(HANDLE h, LARGE_INTEGER distance, PLARGE_INTEGER newPosition, DWORD method);
// Cuts or extends the file at the current position, so move the pointer first.
BOOL WINAPI SetEndOfFile(HANDLE h);
DWORD WINAPI GetFileSize(HANDLE h, LPDWORD sizeHigh);
BOOL WINAPI GetFileSizeEx(HANDLE h, PLARGE_INTEGER size);
BOOL WINAPI FlushFileBuffers(HANDLE h);
BOOL WINAPI GetFileTime(HANDLE h, LPFILETIME creation, LPFILETIME access, LPFILETIME write);
BOOL WINAPI SetFileTime(HANDLE h, const FILETIME* creation, const FILETIME* access, const FILETIME* write);

// The first match is already in data on return, so use it before calling FindNextFileA. The search
// handle is closed with FindClose.
HANDLE WINAPI FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);
BOOL WINAPI FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data);
BOOL WINAPI FindClose(HANDLE find);

// Returns the length without the terminator when it fits, else the size needed with it: for
// C:\WORK, size 8 gives 7 and size 7 gives 8.
DWORD WINAPI GetCurrentDirectoryA(DWORD size, LPSTR buffer);
BOOL WINAPI SetCurrentDirectoryA(LPCSTR path);
// filePart points into buffer and is valid no longer than it.
DWORD WINAPI GetFullPathNameA(LPCSTR name, DWORD size, LPSTR buffer, LPSTR* filePart);
BOOL WINAPI CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES sa);
BOOL WINAPI RemoveDirectoryA(LPCSTR path);
BOOL WINAPI DeleteFileA(LPCSTR name);
BOOL WINAPI MoveFileA(LPCSTR from, LPCSTR to);
BOOL WINAPI MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags);
BOOL WINAPI CopyFileA(LPCSTR from, LPCSTR to, BOOL failIfExists);
DWORD WINAPI GetFileAttributesA(LPCSTR name);
// For GetFileExInfoStandard, info must point to a WIN32_FILE_ATTRIBUTE_DATA; the void pointer
// hides a mismatch from the compiler.
BOOL WINAPI GetFileAttributesExA(LPCSTR name, GET_FILEEX_INFO_LEVELS level, LPVOID info);
BOOL WINAPI SetFileAttributesA(LPCSTR name, DWORD attributes);

DWORD WINAPI GetTempPathA(DWORD size, LPSTR buffer);
// With unique 0 a free name is chosen and its file created; otherwise the name is just built from
// the number, with no check that it is free.
UINT WINAPI GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR buffer);
// Bit 0 is A:, so C: and Z: together give 0x02000004. _getdrive counts from 1 instead.
DWORD WINAPI GetLogicalDrives();
DWORD WINAPI GetLogicalDriveStringsA(DWORD size, LPSTR buffer);
UINT WINAPI GetDriveTypeA(LPCSTR root);
// Free bytes are the product of three results, which can pass 32 bits: 8 sectors of 512 bytes and
// 1000 clusters make 4096000.
BOOL WINAPI GetDiskFreeSpaceA(LPCSTR root, LPDWORD sectorsPerCluster, LPDWORD bytesPerSector,
                              LPDWORD freeClusters, LPDWORD totalClusters);
BOOL WINAPI GetDiskFreeSpaceExA(LPCSTR dir, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total,
                                PULARGE_INTEGER totalFree);
BOOL WINAPI GetVolumeInformationA(LPCSTR root, LPSTR volumeName, DWORD volumeNameSize, LPDWORD serial,
                                  LPDWORD maxComponentLength, LPDWORD fsFlags, LPSTR fsName, DWORD fsNameSize);
// Buffer comes before size here, the reverse of GetCurrentDirectoryA and GetTempPathA.
UINT WINAPI GetWindowsDirectoryA(LPSTR buffer, UINT size);
UINT WINAPI GetSystemDirectoryA(LPSTR buffer, UINT size);
DWORD WINAPI SearchPathA(LPCSTR path, LPCSTR file, LPCSTR extension, DWORD size, LPSTR buffer, LPSTR* filePart);
KRT_END_EXPORTS

#define CreateFile CreateFileA
#define FindFirstFile FindFirstFileA
#define FindNextFile FindNextFileA
#define GetCurrentDirectory GetCurrentDirectoryA
#define SetCurrentDirectory SetCurrentDirectoryA
#define GetFullPathName GetFullPathNameA
#define CreateDirectory CreateDirectoryA
#define RemoveDirectory RemoveDirectoryA
#define DeleteFile DeleteFileA
#define MoveFile MoveFileA
#define MoveFileEx MoveFileExA
#define CopyFile CopyFileA
#define GetFileAttributes GetFileAttributesA
#define GetFileAttributesEx GetFileAttributesExA
#define SetFileAttributes SetFileAttributesA
#define GetTempPath GetTempPathA
#define GetTempFileName GetTempFileNameA
#define GetLogicalDriveStrings GetLogicalDriveStringsA
#define GetDriveType GetDriveTypeA
#define GetDiskFreeSpace GetDiskFreeSpaceA
#define GetDiskFreeSpaceEx GetDiskFreeSpaceExA
#define GetVolumeInformation GetVolumeInformationA
#define GetWindowsDirectory GetWindowsDirectoryA
#define GetSystemDirectory GetSystemDirectoryA
#define SearchPath SearchPathA

#include "win32/crt_file.h"
