// Serial ports. CreateFile("COMn") opens COMn's host device through termios: the device
// that HKEY_LOCAL_MACHINE\Software\KRT32\Ports names in its value COMn, else the device a
// library of the process registered for the port (RegisterSerialPort), else
// /dev/ttyS<n-1>. The open is exclusive within the process and, through a lock on the
// device, across processes. Line settings, time-outs and modem lines map onto termios
// and ioctl; ReadFile and WriteFile follow Windows' time-out rules on the one clock.
#pragma once

#include <memory>
#include <string>

#include "win32/types.h"

#ifndef MAXDWORD
#define MAXDWORD 0xFFFFFFFFu
#endif

#define NOPARITY 0
#define ODDPARITY 1
#define EVENPARITY 2
#define MARKPARITY 3
#define SPACEPARITY 4
#define ONESTOPBIT 0
#define ONE5STOPBITS 1
#define TWOSTOPBITS 2

#define DTR_CONTROL_DISABLE 0x00
#define DTR_CONTROL_ENABLE 0x01
#define DTR_CONTROL_HANDSHAKE 0x02
#define RTS_CONTROL_DISABLE 0x00
#define RTS_CONTROL_ENABLE 0x01
#define RTS_CONTROL_HANDSHAKE 0x02
#define RTS_CONTROL_TOGGLE 0x03

#define CBR_9600 9600
#define CBR_19200 19200
#define CBR_38400 38400
#define CBR_57600 57600
#define CBR_115200 115200

#define PURGE_TXABORT 0x0001
#define PURGE_RXABORT 0x0002
#define PURGE_TXCLEAR 0x0004
#define PURGE_RXCLEAR 0x0008

#define SETRTS 3
#define CLRRTS 4
#define SETDTR 5
#define CLRDTR 6

#define MS_CTS_ON 0x0010
#define MS_DSR_ON 0x0020
#define MS_RING_ON 0x0040
#define MS_RLSD_ON 0x0080

typedef struct _DCB {
  DWORD DCBlength;
  DWORD BaudRate;
  DWORD fBinary : 1;
  DWORD fParity : 1;
  DWORD fOutxCtsFlow : 1;
  DWORD fOutxDsrFlow : 1;
  DWORD fDtrControl : 2;
  DWORD fDsrSensitivity : 1;
  DWORD fTXContinueOnXoff : 1;
  DWORD fOutX : 1;
  DWORD fInX : 1;
  DWORD fErrorChar : 1;
  DWORD fNull : 1;
  DWORD fRtsControl : 2;
  DWORD fAbortOnError : 1;
  DWORD fDummy2 : 17;
  WORD wReserved;
  WORD XonLim;
  WORD XoffLim;
  BYTE ByteSize;
  BYTE Parity;
  BYTE StopBits;
  char XonChar;
  char XoffChar;
  char ErrorChar;
  char EofChar;
  char EvtChar;
  WORD wReserved1;
} DCB, *LPDCB;
static_assert(sizeof(DCB) == 28, "DCB keeps its Win32 layout");

typedef struct _COMMTIMEOUTS {
  DWORD ReadIntervalTimeout;
  DWORD ReadTotalTimeoutMultiplier;
  DWORD ReadTotalTimeoutConstant;
  DWORD WriteTotalTimeoutMultiplier;
  DWORD WriteTotalTimeoutConstant;
} COMMTIMEOUTS, *LPCOMMTIMEOUTS;

KRT_BEGIN_EXPORTS
BOOL WINAPI GetCommState(HANDLE h, LPDCB dcb);
BOOL WINAPI SetCommState(HANDLE h, LPDCB dcb);
BOOL WINAPI GetCommTimeouts(HANDLE h, LPCOMMTIMEOUTS timeouts);
BOOL WINAPI SetCommTimeouts(HANDLE h, LPCOMMTIMEOUTS timeouts);
BOOL WINAPI PurgeComm(HANDLE h, DWORD flags);
BOOL WINAPI EscapeCommFunction(HANDLE h, DWORD function);
BOOL WINAPI GetCommModemStatus(HANDLE h, LPDWORD status);
BOOL WINAPI SetupComm(HANDLE h, DWORD inQueue, DWORD outQueue);

namespace w32 {

// What the server of a registered port learns of the traffic: bytes written to the port
// (called by WriteFile before it returns, so the server counts as running from then on
// under the virtual clock) and bytes taken from it (read, or dropped by PurgeComm).
class SerialPortPeer {
 public:
  virtual ~SerialPortPeer() = default;
  virtual void Written(DWORD bytes) = 0;
  virtual void Read(DWORD bytes) = 0;
  // Under the virtual clock, before a read waits for time to pass or a purge drops what
  // came: returns once the server has done what it does now with everything written (a
  // simulated device has answered), so that the outcome does not depend on real timing.
  virtual void AwaitIdle() {}
};

// Registers, for this process only, the host device of COM<number> (1 to 255) and its
// peer; an empty device forgets the mapping.
void RegisterSerialPort(unsigned number, const std::string& hostDevice, std::shared_ptr<SerialPortPeer> peer);
// The port number of a device name ("COM3", "\\.\COM12"), 0 when it is none.
unsigned SerialPortNumber(const char* name);
// Opens a serial port by its device name (CreateFile's part for "COMn").
HANDLE OpenSerialPort(unsigned number, DWORD access);

}  // namespace w32
KRT_END_EXPORTS
