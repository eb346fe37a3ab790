// What a serial port (win32/serial.h) offers beyond reads, writes and its line settings:
// overlapped requests, the events of its lines, breaks and its properties, and the modem
// lines that a port's peer carries for a device without them.
//
// A port opened with FILE_FLAG_OVERLAPPED takes overlapped reads, writes and event waits
// (WaitCommEvent): each completes when its bytes or events are there, or is aborted by
// PurgeComm (reads and writes) or SetCommMask (the event wait, which then reports 0); closing
// the handle aborts what is pending. Such a port keeps flow control itself: a write waits
// while RTS/CTS flow finds CTS low, or while XON/XOFF flow has received XOFF (until XON). A
// read with an interval time-out completes with the bytes there once at least one has
// arrived.
#pragma once

#include <memory>
#include <string>

#include "win32/overlapped.h"
#include "win32/serial.h"
#include "win32/types.h"

#define SETXOFF 1
#define SETXON 2
#define SETBREAK 8
#define CLRBREAK 9

#define EV_RXCHAR 0x0001
#define EV_RXFLAG 0x0002
#define EV_TXEMPTY 0x0004
#define EV_CTS 0x0008
#define EV_DSR 0x0010
#define EV_RLSD 0x0020
#define EV_BREAK 0x0040
#define EV_ERR 0x0080
#define EV_RING 0x0100

// The serial driver's device-control requests that the suite sends to a port.
#define IOCTL_SERIAL_SET_RTS 0x001B0030
#define IOCTL_SERIAL_CLR_RTS 0x001B0034

#define SP_SERIALCOMM 0x00000001
#define PST_RS232 0x00000001
#define BAUD_115200 0x00020000
#define PCF_DTRDSR 0x0001
#define PCF_RTSCTS 0x0002
#define PCF_RLSD 0x0004
#define PCF_PARITY_CHECK 0x0008
#define PCF_XONXOFF 0x0010
#define PCF_SETXCHAR 0x0020
#define PCF_TOTALTIMEOUTS 0x0040
#define PCF_INTTIMEOUTS 0x0080

typedef struct _COMMPROP {
  WORD wPacketLength;
  WORD wPacketVersion;
  DWORD dwServiceMask;
  DWORD dwReserved1;
  DWORD dwMaxTxQueue;
  DWORD dwMaxRxQueue;
  DWORD dwMaxBaud;
  DWORD dwProvSubType;
  DWORD dwProvCapabilities;
  DWORD dwSettableParams;
  DWORD dwSettableBaud;
  WORD wSettableData;
  WORD wSettableStopParity;
  DWORD dwCurrentTxQueue;
  DWORD dwCurrentRxQueue;
  DWORD dwProvSpec1;
  DWORD dwProvSpec2;
  WCHAR wcProvChar[1];
} COMMPROP, *LPCOMMPROP;

KRT_BEGIN_EXPORTS
BOOL WINAPI GetCommProperties(HANDLE h, LPCOMMPROP properties);
BOOL WINAPI SetCommMask(HANDLE h, DWORD mask);
BOOL WINAPI GetCommMask(HANDLE h, LPDWORD mask);
// On a port opened without FILE_FLAG_OVERLAPPED (or without a record) the wait blocks.
BOOL WINAPI WaitCommEvent(HANDLE h, LPDWORD mask, LPOVERLAPPED overlapped);
BOOL WINAPI SetCommBreak(HANDLE h);
BOOL WINAPI ClearCommBreak(HANDLE h);

namespace w32 {

// The peer of a port whose device has no modem lines (a pseudo-terminal): the outputs set
// on the port (RTS, DTR, break) reach it; the inputs (MS_CTS_ON, MS_DSR_ON, MS_RING_ON,
// MS_RLSD_ON) and the count of breaks received so far come from it, and raise the port's
// events as they change.
class SerialLinesPeer : public SerialPortPeer {
 public:
  virtual void SetOutputs(bool rts, bool dtr, bool breakOn) = 0;
  virtual void Inputs(DWORD* status, DWORD* breaks) = 0;
};

// The server of a port tells the port that bytes, lines or breaks came, so that its
// pending overlapped requests complete now, on the calling thread (call it without the
// server's own locks held).
void NotifySerialPort(const SerialPortPeer* peer);

// OpenSerialPort with CreateFile's flags (FILE_FLAG_OVERLAPPED).
HANDLE OpenSerialPort(unsigned number, DWORD access, DWORD flags);
// Opens a host terminal as a serial port with its peer (a driver's device that is a line).
HANDLE OpenSerialDevice(const std::string& hostDevice, std::shared_ptr<SerialPortPeer> peer, DWORD access,
                        DWORD flags);

}  // namespace w32
KRT_END_EXPORTS
