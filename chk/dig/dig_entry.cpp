// chk_dig: tests of the digital I/O modules T-D01, T-D02 and T-D03.
#include "chk/entry.h"
#include "td.h"

namespace {

// Picks the test procedure from a module's type and variant range; T-D02 and T-D02/i share
// TestTD02Module, which tells them apart later by params->variant, while variant 2 of type 40 goes
// to TestTD03Module.
const chk::DispatchEntry kTable[] = {
    {40, 0, 0, "Module T-D02:\n", nullptr, 0, &dig::TestTD02Module},
    {40, 1, 1, "Module T-D02/i:\n", nullptr, 0, &dig::TestTD02Module},
    {40, 2, 2, "Module T-D03:\n", nullptr, 0, &dig::TestTD03Module},
    {43, 0, chk::kAnyVariant, "Module T-D01:\n", nullptr, 0, &dig::TestTD01Module},
};

const chk::EntrySpec kSpec = {
    "2.A.006", "HW", chk::ItemPlace::AboveAdapter, chk::VariantSource::EepromLowByte,
    chk::kWriteVariant | chk::kWriteType | chk::kWriteVersion, chk::kKeepPresetTd01,
    kTable, chk::CountOf(kTable),
    "Module type not supported in this library\n", "Module type not supported in this library\n",
};

}  // namespace

CHK_TEST_FUNCTION(kSpec);
