// The internet core: WinInet's FTP calls over libcurl (library plat_wininet; only its users
// link it). One curl handle per FTP connection; InternetConnect logs in (anonymous when no
// user is given) and the connection uses active mode unless INTERNET_FLAG_PASSIVE. The core
// keeps the current folder and checks every change at the server; FtpPutFile reads a
// Windows path through the platform's files and sends its bytes unchanged in TYPE A and
// TYPE I. Failures set WinInet's codes as the last error (12029 no connection, 12015 login
// refused, 12002 time-out; 12003 a refusing reply, kept for InternetGetLastResponseInfo).
// WinInet's time-outs of 60 s run on the real clock inside libcurl. Connections to mapped
// addresses (win32/address_map.h) reach their loopback ports.
//
// What a server sees: USER, PASS, PWD at the login; "CWD /abs/folder" for each change (not
// repeated for the folder already current); for an upload EPRT (PORT when EPRT is
// refused; EPSV or PASV in passive mode), "TYPE I" once per login, then "TYPE A" or
// "TYPE I" and "STOR name" in the current folder; QUIT at the close. A refused change
// makes the next call log in again.
#pragma once

#include <string>

#include "win32/types.h"

typedef void* HINTERNET;
typedef HINTERNET* LPHINTERNET;
typedef WORD INTERNET_PORT;

#define INTERNET_INVALID_PORT_NUMBER 0
#define INTERNET_DEFAULT_FTP_PORT 21

#define INTERNET_OPEN_TYPE_PRECONFIG 0
#define INTERNET_OPEN_TYPE_DIRECT 1
#define INTERNET_OPEN_TYPE_PROXY 3
#define PRE_CONFIG_INTERNET_ACCESS INTERNET_OPEN_TYPE_PRECONFIG

#define INTERNET_SERVICE_FTP 1
#define INTERNET_SERVICE_GOPHER 2
#define INTERNET_SERVICE_HTTP 3

#define INTERNET_FLAG_PASSIVE 0x08000000

#define FTP_TRANSFER_TYPE_UNKNOWN 0x00000000
#define FTP_TRANSFER_TYPE_ASCII 0x00000001
#define FTP_TRANSFER_TYPE_BINARY 0x00000002

#define INTERNET_ERROR_BASE 12000
#define ERROR_INTERNET_OUT_OF_HANDLES 12001
#define ERROR_INTERNET_TIMEOUT 12002
#define ERROR_INTERNET_EXTENDED_ERROR 12003
#define ERROR_INTERNET_INTERNAL_ERROR 12004
#define ERROR_INTERNET_INVALID_URL 12005
#define ERROR_INTERNET_NAME_NOT_RESOLVED 12007
#define ERROR_INTERNET_PROTOCOL_NOT_FOUND 12008
#define ERROR_INTERNET_LOGIN_FAILURE 12015
#define ERROR_INTERNET_OPERATION_CANCELLED 12017
#define ERROR_INTERNET_INCORRECT_HANDLE_TYPE 12018
#define ERROR_INTERNET_CANNOT_CONNECT 12029
#define ERROR_INTERNET_CONNECTION_ABORTED 12030
#define ERROR_INTERNET_CONNECTION_RESET 12031
#define ERROR_FTP_TRANSFER_IN_PROGRESS 12110
#define ERROR_FTP_DROPPED 12111

KRT_BEGIN_EXPORTS
extern "C" {
HINTERNET WINAPI InternetOpenA(LPCSTR agent, DWORD accessType, LPCSTR proxy, LPCSTR proxyBypass, DWORD flags);
// INTERNET_SERVICE_FTP only; port 0 is 21. Connects and logs in before it returns.
HINTERNET WINAPI InternetConnectA(HINTERNET session, LPCSTR server, INTERNET_PORT port, LPCSTR user,
                                  LPCSTR password, DWORD service, DWORD flags, DWORD_PTR context);
BOOL WINAPI InternetCloseHandle(HINTERNET handle);
// The server's reply that ended the calling thread's last failed FTP call ("550 ...\r\n"),
// with *error 0. The length without the terminator is returned in *length; when the text
// does not fit, FALSE with ERROR_INSUFFICIENT_BUFFER and the length needed.
BOOL WINAPI InternetGetLastResponseInfoA(LPDWORD error, LPSTR buffer, LPDWORD length);
// "/OnboardFlash", "QUORVA", ".." (backslashes count as slashes): the folder becomes current
// only when the server accepts it.
BOOL WINAPI FtpSetCurrentDirectoryA(HINTERNET connection, LPCSTR folder);
BOOL WINAPI FtpGetCurrentDirectoryA(HINTERNET connection, LPSTR folder, LPDWORD length);
BOOL WINAPI FtpPutFileA(HINTERNET connection, LPCSTR localFile, LPCSTR remoteFile, DWORD flags, DWORD_PTR context);
}

namespace w32 {
// WinInet's text of one of its codes ("A connection with the server could not be
// established\r\n"), else the system's text of the code (FormatMessage); "" when neither.
std::string InternetErrorText(DWORD code);
}  // namespace w32
KRT_END_EXPORTS

#define InternetOpen InternetOpenA
#define InternetConnect InternetConnectA
#define InternetGetLastResponseInfo InternetGetLastResponseInfoA
#define FtpSetCurrentDirectory FtpSetCurrentDirectoryA
#define FtpGetCurrentDirectory FtpGetCurrentDirectoryA
#define FtpPutFile FtpPutFileA
