// The test adapter's self-test, the scan of the bus for a duplicate of the item under test
// and the dump of an item's EEPROM.
//
// A procedure loads the adapter's driver (orb_load_mdd with 0x8080 at adapterSlot,
// adapterLayer) and calls AdapterSelftest with the device; a nonzero result is retried
// once unless `status` is 2 by then; a second failure ends the procedure with
// "Test aborted!\n" and that result.
#pragma once

#include "chk/contract.h"

namespace chk {

// A channel of the adapter's driver: ten u16 words, word 0 the channel kind; channels open
// with orb_open_channel(device, 20, &desc, no callback, 0, &handle).
struct AdapterChannelDesc {
  WORD words[10];
};
static_assert(sizeof(AdapterChannelDesc) == 20);

// TX01_CTRL_EEPROM_DATA: the 80-byte calibration block.
constexpr AdapterChannelDesc kAdapterCalibrationChannel = {{1025, 1, 1, 0, 1, 1, 0, 0, 0, 0}};
// hCHdac: a block of i32 DAC1 and i32 DAC2 in microvolts.
constexpr AdapterChannelDesc kAdapterDacChannel = {{515, 0, 1, 0, 4, 1, 102, 0, 0, 0}};
// Kind 1283: opened (and waited for) before relays are switched, kept open meanwhile.
constexpr AdapterChannelDesc kAdapterWatchdogChannel = {{1283, 0, 0, 0, 0, 1, 0, 0, 0, 0}};
// hCHcpsa: relay lists (chk/matrix.h).
constexpr AdapterChannelDesc kAdapterRelayChannel = {{258, 0, 511, 0, 4, 4, 0, 0, 0, 0}};
// hCHadc for raw samples of INA.
constexpr AdapterChannelDesc kAdapterStatisticsChannel = {{514, 0, 0, 6, 1, 0, 102, 12, 0, 1}};
// hCHadc: one voltage in microvolts per reading at an input selector.
constexpr AdapterChannelDesc AdapterAdcChannel(WORD selector) { return {{514, 0, 0, 0, 1, 0, 102, selector, 0, 300}}; }

// ADC input selectors.
constexpr WORD kSelAgnd = 1;                  // TX01_AIN_AGND_AGND: the zero reference
constexpr WORD kSelCurrent3v3 = 2;            // TX01_AIN_IP3_AGND
constexpr WORD kSelCurrentP12 = 3;            // TX01_AIN_IP12_AGND
constexpr WORD kSelCurrentM12 = 4;            // TX01_AIN_IM12_AGND
constexpr WORD kSelSupply3v3 = 5, kSelSupply5v = 6;  // with inverted sign
constexpr WORD kSelDac1 = 7, kSelDac2 = 8;
constexpr WORD kSelSense1 = 9, kSelSense2 = 10;      // across the DACs' sense resistors
constexpr WORD kSelIna1MinusInb1 = 11, kSelIna1 = 12, kSelIna2MinusInb2 = 13, kSelIna2 = 14;

constexpr WORD kAdapterDriver = 0x8080;

// The adapter's calibration block (80 bytes), the fields used, with the defaults taken
// when it cannot be read.
struct AdapterCalibration {
  INT32 gain[3] = {200, 400, 400};           // current readings of 3.3 V, +12 V, -12 V
  DWORD senseMicroOhm[2] = {10000000, 10000000};  // RS1, RS2
  INT32 offset[3] = {-3000000, -3000000, -3000000};
};

// Supplies, DAC voltages and DAC output currents, then (with bit 0 of `flags`) the
// statistics of the adapter's ADC and, when all passed, DumpModuleEeprom. Returns 0, 1 (a
// voltage out of its window), 6 (a driver call failed), 8 (a DAC current out of its
// window), or the dump's 5 or 15. Leaves every relay open.
DWORD AdapterSelftest(DWORD device, TestParams* params);

// Warns of a module of the same type and variant as the item under test elsewhere on the
// bus; 0 or 17.
DWORD ScanTarbusDuplicates(TestParams* params);

// 64 bytes of the item's EEPROM, 16 a line (80 bytes of the board's own with auxiliary
// 8); 0, 5 (no module there) or 15 (unreadable).
DWORD DumpModuleEeprom(TestParams* params);

}  // namespace chk
