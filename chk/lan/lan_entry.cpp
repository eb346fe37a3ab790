// chk_lan: tests of the Ethernet modules T-N02 and T-N03.
#include "chk/entry.h"
#include "tn.h"

namespace {

// Both rows take any variant, so the module type alone picks the procedure: 80 runs
// TestTN03Module, 81 runs TestTN02Module.
const chk::DispatchEntry kTable[] = {
    {80, 0, chk::kAnyVariant, "Module T-N03:\n", nullptr, 0, &lan::TestTN03Module},
    {81, 0, chk::kAnyVariant, "Module T-N02:\n", nullptr, 0, &lan::TestTN02Module},
};

// The two refusal texts are the same, as no row of kTable asks for a particular variant.
const chk::EntrySpec kSpec = {
    "1.A.003", "UT", chk::ItemPlace::AboveAdapter, chk::VariantSource::ModuleInfo,
    chk::kWriteVariant | chk::kWriteType, 0,
    kTable, chk::CountOf(kTable),
    "Module type not supported in this library\n", "Module type not supported in this library\n",
};

}  // namespace

CHK_TEST_FUNCTION(kSpec);
