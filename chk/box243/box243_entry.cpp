// chk_box243: tests of the box units ORB-243 and ORB-244 (their own chip at slot 12,
// layer 0).
#include "boxes.h"
#include "chk/entry.h"

namespace {

// ORB-244-OEM runs BoxCardTest, unlike the other two 244 rows. In that test only variant 3 uses
// the adapter, so variant 4 of either box takes the digital module's path.
const chk::DispatchEntry kTable[] = {
    {243, 3, 3, "ORB-243-660:\n", nullptr, 0, &box243::BoxCardTest},
    {243, 4, 4, "ORB-243-COM:\n", nullptr, 0, &box243::BoxCardTest},
    {244, 1, 1, "ORB-244-1:\n", nullptr, 0, &box243::BoxRadioTest},
    {244, 2, 2, "ORB-244-2:\n", nullptr, 0, &box243::BoxRadioTest},
    {244, 4, 4, "ORB-244-OEM:\n", nullptr, 0, &box243::BoxCardTest},
};

// The row count is taken from kTable itself, so a further variant needs only a further row.
const chk::EntrySpec kSpec = {
    "1.A.009", "UT", chk::ItemPlace::BoxChip, chk::VariantSource::ModuleInfo,
    chk::kWriteVariant | chk::kWriteType | chk::kWriteVersion,
    chk::kNoBoardInfo | chk::kRuledItemVersion | chk::kClearArpEntries,
    kTable, chk::CountOf(kTable),
    "Unknown board type\n", "ORB-243 variant not supported in this library\n",
};

}  // namespace

CHK_TEST_FUNCTION(kSpec);
