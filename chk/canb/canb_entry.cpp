// chk_canb: test of the CAN module T-F04.
#include "chk/entry.h"
#include "tf04.h"

namespace {

// Registers a single dispatch entry, so that module type 58 of whichever variant runs
// canb::TestTF04Module under a heading whose letter comes from kVariants by variant number: 2
// gives "Module T-F04/F:".
const char* const kVariants[] = {"-", "H", "F", "M"};

const chk::DispatchEntry kTable[] = {
    {58, 0, chk::kAnyVariant, "Module T-F04/%c:\n", kVariants, 4, &canb::TestTF04Module},
};

const chk::EntrySpec kSpec = {
    "1.B.001", "GF", chk::ItemPlace::AboveAdapter, chk::VariantSource::ModuleInfo,
    chk::kWriteVariant | chk::kWriteType | chk::kWriteVersion, chk::kLateBanner | chk::kCanProductionClass,
    kTable, chk::CountOf(kTable),
    "Module type not supported in this library\n", "Module type not supported in this library\n",
};

}  // namespace

CHK_TEST_FUNCTION(kSpec);
