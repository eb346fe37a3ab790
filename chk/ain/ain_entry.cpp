// chk_ain: tests of the analog-input modules T-A01 to T-A07.
#include "chk/entry.h"

namespace {

const char* const kTa07[] = {"S", "T", "P", "I", "C", "V", "F", "R"};
const char* const kTa06[] = {"S", "T", "R", "2R", "I", "C", "V", "F", "R", "4"};

// The procedures are added with their tests; until then the types are answered as not
// tested.
const chk::DispatchEntry kTable[] = {
    {20, 0, 7, "Module T-A07/%s:\n", kTa07, 8},
    {21, 0, 9, "Module T-A06/%s:\n", kTa06, 10},
    {32, 0, chk::kAnyVariant, "Module T-A05:\n"},
    {36, 1, 1, "Module T-A01/F:\n"},
    {36, 2, 2, "Module T-A01/M:\n"},
    {36, 3, 3, "Module T-A01/S:\n"},
    {36, 4, 4, "Module T-A04/M:\n"},
    {36, 5, 5, "Module T-A03/F:\n"},
    {36, 6, 6, "Module T-A03/S:\n"},
    {36, 7, 7, "Module T-A02/L:\n"},
    {36, 8, 8, "Module T-A02/5:\n"},
    {36, 9, 9, "Module T-A01/F/i:\n"},
    {36, 13, 13, "Module T-A01/F50:\n"},
};

const chk::EntrySpec kSpec = {
    "2.C.010", "RB", chk::ItemPlace::AboveAdapter, chk::VariantSource::EepromWord,
    chk::kWriteVariant | chk::kWriteType | chk::kWriteVersion, 0,
    kTable, chk::CountOf(kTable), "Unknown module\n", "Unknown module\n",
};

}  // namespace

CHK_TEST_FUNCTION(kSpec);
