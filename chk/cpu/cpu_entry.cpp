// chk_cpu: tests of the CPU modules ORB-P11, ORB-P12 and ORB-P14.
#include "chk/entry.h"
#include "orbp14.h"
#include "orbp1x.h"

namespace {

// Routes module types 11, 12 and 14 to their procedures through the table in the entry
// specification. The suffixes fill the %s of the ORB-P12 heading; only index 3 prints one.
const char* const kP12[] = {"", "", "", "/U"};

// The 4 in the ORB-P12 row is the length of kP12 and must change with it.
const chk::DispatchEntry kTable[] = {
    {11, 0, chk::kAnyVariant, "Module ORB-P11:\n", nullptr, 0, &cpu::TestOrbP11Module},
    {12, 0, chk::kAnyVariant, "Module ORB-P12%s:\n", kP12, 4, &cpu::TestOrbP12Module},
    {14, 0, chk::kAnyVariant, "Module ORB-P14:\n", nullptr, 0, &cpu::TestOrbP14Module},
};

const chk::EntrySpec kSpec = {
    "1.A.008", "UT", chk::ItemPlace::AboveAdapter, chk::VariantSource::ModuleInfo,
    chk::kWriteVariant | chk::kWriteType, chk::kNoMddBanner | chk::kCpuIdentity,
    kTable, chk::CountOf(kTable),
    "Module type not supported in this library\n", "Module type not supported in this library\n",
};

}  // namespace

CHK_TEST_FUNCTION(kSpec);
