// The Ethernet port of an item under test (the ORB-P12's own controller, a T-N02's or a
// T-N03's): the register access of its controller and of a partner module's, the
// assignment of a module's register window, and the tests of the port: its transformer and
// the insulation of its pins through the adapter, the controller's loop-back, a frame
// exchange with the partner and the MAC address. chk_cpu and chk_lan each compile this
// source; where their tests differ, an EthVariant says how.
#pragma once

#include "chk/procedure.h"

namespace eth {

// The controller table: the I/O base of the item's controller (chip 0) and of the
// partner's (chip 1). It lives as long as the plug-in is loaded.
extern WORD EthBase[2];

// Registers of a controller at a byte offset of its base (offsets above 16 are refused:
// a read gives 0xFFFF); index registers through offsets 10 and 12. A failed access prints
// its line, clears the driver's error and reads 0xFFFF.
WORD EthReadReg(TestParams* p, WORD reg, BYTE chip);
void EthWriteReg(TestParams* p, WORD reg, WORD value, BYTE chip);
WORD EthReadIndirect(TestParams* p, WORD index, BYTE chip);
void EthWriteIndirect(TestParams* p, WORD index, WORD value, BYTE chip);

// A partner at adapter slot + 1 or - 1 (layer 0) as chip 1: 0 attached, 2 none (chk_cpu).
int EthAttachPartner(TestParams* p);
// The module under test as chip 0, then a partner at adapter slot + 1 as chip 1: 0 both, 1
// the module under test not set up, 2 no partner (chk_lan).
int EthAttachModules(TestParams* p);

// How the two plug-ins' tests differ.
struct EthVariant {
  const char* returnNode;        // of the transformer test: "DAC2" or "RGND"
  const char* txMessage;         // a winding that carries no current
  const char* rxMessage;
  bool endAtFirstFailure;        // a failed check ends the loop-back and the packet test
  bool compareAllWords;          // every wrong word counts (else the first ends the compare)
  const char* packetHeading;
  WORD macDriver;                // driver of the MAC address channel
  bool macSerialHighFirst;       // bytes 4, 5: bits 8-15 and 0-7 of s (else s ^ s >> 16, low first)
};
extern const EthVariant kCpuVariant;  // chk_cpu (ORB-P12)
extern const EthVariant kLanVariant;  // chk_lan (T-N02, T-N03)

// A procedure's state with the port's: whether the packet test can run, the MAC channel.
struct EthState : chk::ProcedureState {
  explicit EthState(TestParams* p) : ProcedureState(p) { AddModuleChannel(&hCHeth); }
  double leak() const { return tst[0]; }  // milliamperes, the first key of the tolerance file
  bool PacketTestPossible = true;
  DWORD hMDDeth = 0, hCHeth = 0;
};

// The tests, in the sections the procedure gives them (the transformer and insulation
// tests, the loop-back test inside one; the packet test and the MAC check as their own).
void TransformerTest(EthState& s, const EthVariant& v, WORD conversion);
void InsulationTest(EthState& s);
// True when a failure ended it and its section (chk_cpu: the separator is printed).
bool LoopBackTest(EthState& s, const EthVariant& v);
void PacketTest(EthState& s, const EthVariant& v);
void MacAddressCheck(EthState& s, const EthVariant& v);

}  // namespace eth
