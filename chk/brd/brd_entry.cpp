// chk_brd: tests of the carrier boards ORB-238, ORB-240 and ORB-242 (their own chip at
// slot 9, layer 0).
#include "chk/entry.h"

namespace {

const char* const kLeds[] = {"Monochrome LEDs", "RGB LEDs"};

const chk::DispatchEntry kTable[] = {
    {238, 0, 1, "ORB-238 (with %s):\n", kLeds, 2},
    {240, 1, 1, "ORB-240/SST:\n"},
    {240, 3, 3, "ORB-240:\n"},
    {240, 4, 4, "ORB-240/SD:\n"},
    {240, 5, 5, "ORB-240/12:\n"},
    {240, 6, 6, "ORB-240/DSub:\n"},
    {242, 0, 0, "ORB-242/3:\n"},
    {242, 1, 1, "ORB-242/4:\n"},
    {242, 2, 2, "ORB-242/6:\n"},
    {242, 3, 3, "ORB-242/6/3:\n"},
    {242, 4, 4, "iORB-242/6:\n"},
    {242, 5, 5, "iORB-242/6/3:\n"},
};

const chk::VariantRejection kRejections[] = {
    {242, "ORB-242 type not supported in this library\n"},
};

const chk::EntrySpec kSpec = {
    "2.A.004", "UT", chk::ItemPlace::CarrierChip, chk::VariantSource::EepromWord,
    chk::kWriteVariant | chk::kWriteType | chk::kWriteVersion, chk::kBoardLineFromItem | chk::kRuledItemVersion,
    kTable, chk::CountOf(kTable),
    "ORB-S type not supported in this library\n", "ORB-S type not supported in this library\n",
    kRejections, 1,
};

}  // namespace

CHK_TEST_FUNCTION(kSpec);
