// chk_ain: tests of the analog-input modules T-A01 to T-A07.
#include "chk/entry.h"
#include "procedures.h"

namespace {

// Indexed by variant number, so the order is fixed and the length must match the 8 given in the
// table row for variants 0 to 7.
const char* const kTa07[] = {"S", "T", "P", "I", "C", "V", "F", "R"};
// "R" stands at both index 2 and index 8, so the printed name alone doesn't tell those two
// variants apart; variant 3 prints "2R".
const char* const kTa06[] = {"S", "T", "R", "2R", "I", "C", "V", "F", "R", "4"};

// Type 36 has no row for variants 0 or 10 to 12. TestTA01Module would not refuse them itself:
// PlanOf's default gives any unlisted variant ta01.tst and eight ranges.
const chk::DispatchEntry kTable[] = {
    {20, 0, 7, "Module T-A07/%s:\n", kTa07, 8, &ain::TestTA07},
    {21, 0, 9, "Module T-A06/%s:\n", kTa06, 10, &ain::TestTA06},
    {32, 0, chk::kAnyVariant, "Module T-A05:\n", nullptr, 0, &ain::TestTA05Module},
    {36, 1, 1, "Module T-A01/F:\n", nullptr, 0, &ain::TestTA01Module},
    {36, 2, 2, "Module T-A01/M:\n", nullptr, 0, &ain::TestTA01Module},
    {36, 3, 3, "Module T-A01/S:\n", nullptr, 0, &ain::TestTA01Module},
    {36, 4, 4, "Module T-A04/M:\n", nullptr, 0, &ain::TestTA01Module},
    {36, 5, 5, "Module T-A03/F:\n", nullptr, 0, &ain::TestTA01Module},
    {36, 6, 6, "Module T-A03/S:\n", nullptr, 0, &ain::TestTA01Module},
    {36, 7, 7, "Module T-A02/L:\n", nullptr, 0, &ain::TestTA01Module},
    {36, 8, 8, "Module T-A02/5:\n", nullptr, 0, &ain::TestTA01Module},
    {36, 9, 9, "Module T-A01/F/i:\n", nullptr, 0, &ain::TestTA01Module},
    {36, 13, 13, "Module T-A01/F50:\n", nullptr, 0, &ain::TestTA01Module},
};

// TestTA01Module chooses its ranges by params->variant and descriptor words by the low byte of
// params->version, so both must be set before it runs.
const chk::EntrySpec kSpec = {
    "2.C.010", "RB", chk::ItemPlace::AboveAdapter, chk::VariantSource::EepromWord,
    chk::kWriteVariant | chk::kWriteType | chk::kWriteVersion, 0,
    kTable, chk::CountOf(kTable), "Unknown module\n", "Unknown module\n",
};

}  // namespace

// The host finds the plugin's entry by the name "TestFunction" after loading chk_ain.so.
CHK_TEST_FUNCTION(kSpec);
