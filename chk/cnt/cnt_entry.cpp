// chk_cnt: test of the counter module T-C01.
#include "chk/entry.h"
#include "cnt.h"

namespace {

// Routes module type 54 to cnt::TestCounterModule through a one-row table; the variant number
// indexes kVariants, whose name completes the heading, so variant 1 prints Module T-C01/P.
const char* const kVariants[] = {"L", "P", "T", "c1"};

const chk::DispatchEntry kTable[] = {
    {54, 0, chk::kAnyVariant, "Module T-C01/%s:\n", kVariants, 4, cnt::TestCounterModule},
};

const chk::EntrySpec kSpec = {
    "2.G.003", "MS", chk::ItemPlace::AboveAdapter, chk::VariantSource::EepromWord,
    chk::kWriteVariant | chk::kWriteType, 0,
    kTable, chk::CountOf(kTable),
    "Module type not supported in this library\n", "Module type not supported in this library\n",
};

}  // namespace

CHK_TEST_FUNCTION(kSpec);
