// chk_aout: tests of the analog-output modules T-O01 and T-O02 (type 50; type 60 is an
// outdated numbering of the same modules).
#include "chk/entry.h"
#include "to05.h"

namespace {

const char* const kVoltage[] = {"iT-O02/Ui", "T-O02/U", "T-O01/Ui", "T-O01/U"};
const char* const kBuffered[] = {"iT-O02/F", "iT-O02/Fb"};

const chk::DispatchEntry kTable[] = {
    {50, 0, 3, "Module %s:\n", kVoltage, 4, &aout::TestTO05Module},
    {50, 4, 5, "Module %s:\n", kBuffered, 2, &aout::TestTO05FModule},
};

const chk::EntrySpec kSpec = {
    "1.B.001", "PL", chk::ItemPlace::AboveAdapter, chk::VariantSource::ModuleInfo,
    chk::kWriteVariant | chk::kWriteType | chk::kWriteVersion, chk::kAoutType60,
    kTable, chk::CountOf(kTable),
    "Module type not supported in this library\n", "Module variant not supported in this library\n",
};

}  // namespace

CHK_TEST_FUNCTION(kSpec);
