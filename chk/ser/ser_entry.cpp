// chk_ser: tests of the serial modules T-S01, T-S04 and T-S10.
#include "chk/entry.h"
#include "procedures.h"

namespace {

// Connects module types 82, 88 and 253 to their test procedures for the plug-in's entry point.
// Only type 88 has a list of names; its variant selects one, 0 giving "232" and 1 "4xx", so their
// order matters.
const char* const kTs10[] = {"232", "4xx"};

const chk::DispatchEntry kTable[] = {
    {82, 0, chk::kAnyVariant, "Module T-S04:\n", nullptr, 0, &ser::TestTS04Module},
    {88, 0, chk::kAnyVariant, "Module T-S10/%s:\n", kTs10, 2, &ser::TestTS10Module},
    {253, 0, chk::kAnyVariant, "Module T-S01:\n", nullptr, 0, &ser::TestTS01Module},
};

const chk::EntrySpec kSpec = {
    "1.A.007", "GF", chk::ItemPlace::AboveAdapter, chk::VariantSource::ModuleInfo,
    chk::kWriteVariant | chk::kWriteType, chk::kLateBanner,
    kTable, chk::CountOf(kTable),
    "Module type not supported in this library\n", "Module type not supported in this library\n",
};

}  // namespace

CHK_TEST_FUNCTION(kSpec);
