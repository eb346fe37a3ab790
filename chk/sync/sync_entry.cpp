// chk_sync: test of the synchronous serial module T-S03.
#include "chk/entry.h"
#include "ts03.h"

namespace {

// Routes module type 84 to ts03::TestTS03Module through a one-row dispatch table; the variant
// number indexes these names, so their order must match the numbers tested there (1 U, 2 R, 3 C).
const char* const kVariants[] = {"-", "U", "R", "C"};

const chk::DispatchEntry kTable[] = {
    {84, 0, 3, "Module T-S03/%s:\n", kVariants, 4, &ts03::TestTS03Module},
};

const chk::EntrySpec kSpec = {
    "1.A.008", "GF", chk::ItemPlace::AboveAdapter, chk::VariantSource::EepromWord,
    chk::kWriteVariant | chk::kWriteType, chk::kLateBanner,
    kTable, chk::CountOf(kTable),
    "Module type not supported in this library\n", "Module variant not supported in this library\n",
};

}  // namespace

CHK_TEST_FUNCTION(kSpec);
