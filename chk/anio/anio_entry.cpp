// chk_anio: tests of the analog I/O modules T-M02/u and T-M02/i.
#include "chk/entry.h"
#include "procedures.h"

namespace {

// Supplies the one test function of this library: CHK_TEST_FUNCTION takes kSpec, whose table leads
// type 44 to the T-M02/u procedure and 45 to the T-M02/i one, with the text for unsupported types.
const chk::DispatchEntry kTable[] = {
    {44, 0, chk::kAnyVariant, "Module T-M02/u:\n", nullptr, 0, &mixed::TestTM02uModule},
    {45, 0, chk::kAnyVariant, "Module T-M02/i:\n", nullptr, 0, &mixed::TestTM02iModule},
};

const chk::EntrySpec kSpec = {
    "1.A.007", "PL", chk::ItemPlace::AboveAdapter, chk::VariantSource::ModuleInfo,
    chk::kWriteVariant | chk::kWriteType | chk::kWriteVersion, 0,
    kTable, chk::CountOf(kTable),
    "Module type not supported in this library\n", "Module type not supported in this library\n",
};

}  // namespace

CHK_TEST_FUNCTION(kSpec);
