// chk_opto: tests of the opto-isolated I/O modules T-D04 to T-D09.
#include "chk/entry.h"
#include "opto.h"

namespace {

// The position is the variant number, so 0 prints as T-D07/L and 3 as LX; reordering the names
// would mislabel the headings.
const char* const kVariants[] = {"L", "P", "H", "LX", "PX"};
const char* const kTd04[] = {"P", "X", "LX", "PX"};  // variants 1 on

// Type 29 takes two rows because its variant 0 has no suffix: that heading has no %s and so no
// name list. The counts 5 and 4 are written by hand and must follow the lengths of kVariants and
// kTd04.
const chk::DispatchEntry kTable[] = {
    {24, 0, chk::kAnyVariant, "Module T-D09/%s:\n", kVariants, 5, opto::TestOptoModule},
    {25, 0, chk::kAnyVariant, "Module T-D08/%s:\n", kVariants, 5, opto::TestOptoModule},
    {26, 0, chk::kAnyVariant, "Module T-D07/%s:\n", kVariants, 5, opto::TestOptoModule},
    {27, 0, chk::kAnyVariant, "Module T-D06/%s:\n", kVariants, 5, opto::TestOptoModule},
    {28, 0, chk::kAnyVariant, "Module T-D05/%s:\n", kVariants, 5, opto::TestOptoModule},
    {29, 0, 0, "Module T-D04:\n", nullptr, 0, opto::TestOptoModule},
    {29, 1, chk::kAnyVariant, "Module T-D04/%s:\n", kTd04, 4, opto::TestOptoModule},
};

// The row count is taken from kTable itself, so a new module row needs no change here.
const chk::EntrySpec kSpec = {
    "2.G.004", "MS, TR", chk::ItemPlace::AboveAdapter, chk::VariantSource::ModuleInfo,
    chk::kWriteVariant | chk::kWriteType | chk::kWriteVersion, chk::kOptoRevisionClass,
    kTable, chk::CountOf(kTable),
    "Module type not supported in this library\n", "Module type not supported in this library\n",
};

}  // namespace

CHK_TEST_FUNCTION(kSpec);
