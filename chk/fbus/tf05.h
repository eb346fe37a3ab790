// The procedure of chk_fbus.
#pragma once

#include <atomic>

#include "chk/contract.h"

namespace fbus {

// The fieldbus slave module T-F05 (type 91) above the test adapter: its ground and 5 V
// pins, then ten bytes on each of its fieldbus channels, each answered with the byte plus
// one by the V-44 master of a QVX-8 board that MasterThread drives.
DWORD TestFieldbusModule(TestParams* p);

// What the procedure and MasterThread share. The procedure owns it and outlives the thread.
struct MasterBlock {
  WORD board = 0;     // the QVX board used as master (its number in the board list)
  BYTE position = 2;  // the V-44's slot on it
  std::atomic<BYTE> state{0};
  std::atomic<WORD> progress{0};  // the last master step reached
};
// MasterBlock::state
constexpr BYTE kMasterStarting = 0, kMasterReady = 1, kMasterStopRequested = 2, kMasterEnded = 3,
               kMasterFailed = 4;

// Drives the master: resets the board, loads the master task, stops and starts the master
// and then answers every byte the slave sends with that byte plus one until the procedure
// asks it to stop. Every wait looks at the state every 10 ms; the thread always ends by
// itself, after qv8_exit.
DWORD WINAPI MasterThread(LPVOID block);

// The slave driver's events: parameter and configuration errors and the watchdog's
// time-out, printed for the operator.
void CALLBACK FieldbusErrorCallback(DWORD device, void* user, DWORD code, void* data);

}  // namespace fbus
