// chk_fbus: test of the fieldbus slave module T-F05.
#include "chk/entry.h"
#include "tf05.h"

namespace {

// Indexed by the variant number to complete the heading: variant 0 gives "Module T-F05-1:",
// variant 2 "Module T-F05-:".
const char* const kVariants[] = {"-1", "-2", "-"};

// The 3 is the length of kVariants and has to change with it.
const chk::DispatchEntry kTable[] = {
    {91, 0, chk::kAnyVariant, "Module T-F05%s:\n", kVariants, 3, &fbus::TestFieldbusModule},
};

const chk::EntrySpec kSpec = {
    "1.A.005", "GF", chk::ItemPlace::AboveAdapter, chk::VariantSource::ModuleInfo,
    chk::kWriteVariant | chk::kWriteType, chk::kLateBanner,
    kTable, chk::CountOf(kTable),
    "Module type not supported in this library\n", "Module type not supported in this library\n",
};

}  // namespace

CHK_TEST_FUNCTION(kSpec);
