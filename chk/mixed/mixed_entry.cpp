// chk_mixed: test of the mixed-signal module T-M01.
#include "chk/entry.h"
#include "tm01.h"

namespace {

const char* const kVariants[] = {"B10"};

// The single row is type 112, variant 0; "B10" fills the %s, which makes the heading "Module
// T-M01/B10:".
const chk::DispatchEntry kTable[] = {
    {112, 0, 0, "Module T-M01/%s:\n", kVariants, 1, &mixed::TestTM01Module},
};

// Type and sub-type have separate refusal texts here, because the row names a variant.
const chk::EntrySpec kSpec = {
    "1.A.002", "PL", chk::ItemPlace::AboveAdapter, chk::VariantSource::ModuleInfo,
    chk::kWriteVariant | chk::kWriteType | chk::kWriteVersion, 0,
    kTable, chk::CountOf(kTable),
    "Module type not supported in this library\n", "Module sub-type not supported in this library\n",
};

}  // namespace

CHK_TEST_FUNCTION(kSpec);
