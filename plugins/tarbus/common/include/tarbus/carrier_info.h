// CCarrierInfo: the module information of a newer-family carrier's central chip (of a
// carrier board, box unit or kit board), which answers on the Tarbus like a module at a
// fixed slot in layer 0. The carrier type gives the chip's slot, the carrier's name and
// the chip's module id; the chip's identity is then read as a module's.
//
// Every deliverable that shows carriers (a_tboard, a_helpdesk) compiles its own hidden copy
// of this class, as of CModuleInfo.
#pragma once

#include <afx.h>

#include "module_info.h"
#include "win32/types.h"

class CCarrierInfo final : public CModuleInfo {
 public:
  // The answer for a carrier type that is not served.
  static constexpr WORD kUnknownCarrier = 514;
  // The slot preset that leaves the choice to the carrier type.
  static constexpr WORD kNoSlot = 0xFFFF;

  // `presetSlot` presets the central chip's slot; the kit boards (ORB-768, ORB-1024) have two
  // chips and take a preset other than kNoSlot, every other carrier type sets its own. The
  // preset holds for every later SetCarrierType, whatever slot an earlier carrier left.
  explicit CCarrierInfo(WORD presetSlot = kNoSlot);

  // For a served carrier type: sets the carrier's name, the chip's slot and module id,
  // layer 0 and both board numbers, then identifies the chip; answers the identification's
  // code (0, or the driver's code when an ORB-1536's board information fails). Any other
  // type answers kUnknownCarrier and changes nothing.
  WORD SetCarrierType(WORD board, WORD carrierType);

  DWORD boardNumber = 0;  // the board number again, as the carrier pages read it
  CString carrierName;    // "ORB-238", "ORB-242/x" ...; empty before a served type was set
  WORD chipId = 0;        // the central chip's module id; 0 where the carrier has none

 private:
  WORD presetSlot_;
};
