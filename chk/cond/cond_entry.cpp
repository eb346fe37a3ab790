// chk_cond: test of the signal-conditioning interface module T-X03.
#include "chk/entry.h"
#include "tx03.h"

namespace {

// Binds module type 46 to the T-X03 procedure: the one-row table goes into the entry
// specification, from which the macro at the end makes the library's test function.
const chk::DispatchEntry kTable[] = {
    {46, 0, chk::kAnyVariant, "Module T-X03:\n", nullptr, 0, &cond::TestTX03Module},
};

const chk::EntrySpec kSpec = {
    "1.A.008", "PL", chk::ItemPlace::AboveAdapter, chk::VariantSource::ModuleInfo,
    chk::kWriteVariant | chk::kWriteType, 0,
    kTable, chk::CountOf(kTable),
    "Module type not supported in this library\n", "Module type not supported in this library\n",
};

}  // namespace

CHK_TEST_FUNCTION(kSpec);
