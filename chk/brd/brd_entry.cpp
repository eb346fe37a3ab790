// chk_brd: tests of the carrier boards ORB-238, ORB-240 and ORB-242 (their own chip at
// slot 9, layer 0).
#include "chk/entry.h"
#include "slots.h"
#include "socketeer.h"

namespace {

// These texts fill the %s of the ORB-238 line; that row spans variants 0 to 1, so its label count
// of 2 has to match this array.
const char* const kLeds[] = {"Monochrome LEDs", "RGB LEDs"};

// Rows read as board type, lowest and highest variant, board line, labels and procedure. ORB-240
// has no row for variants 0 and 2; ORB-242 covers 0 to 5 without a gap, and its variants 2 to 5
// share the six-slot procedure.
const chk::DispatchEntry kTable[] = {
    {238, 0, 1, "ORB-238 (with %s):\n", kLeds, 2, brd::SocketeerUnitTest},
    {240, 1, 1, "ORB-240/SST:\n", nullptr, 0, brd::TestOrb240Slots},
    {240, 3, 3, "ORB-240:\n", nullptr, 0, brd::TestOrb240Slots},
    {240, 4, 4, "ORB-240/SD:\n", nullptr, 0, brd::TestOrb240Slots},
    {240, 5, 5, "ORB-240/12:\n", nullptr, 0, brd::TestOrb240Slots},
    {240, 6, 6, "ORB-240/DSub:\n", nullptr, 0, brd::TestOrb240Slots},
    {242, 0, 0, "ORB-242/3:\n", nullptr, 0, brd::TestOrb2423Slots},
    {242, 1, 1, "ORB-242/4:\n", nullptr, 0, brd::TestOrb2424Slots},
    {242, 2, 2, "ORB-242/6:\n", nullptr, 0, brd::TestOrb2426Slots},
    {242, 3, 3, "ORB-242/6/3:\n", nullptr, 0, brd::TestOrb2426Slots},
    {242, 4, 4, "iORB-242/6:\n", nullptr, 0, brd::TestOrb2426Slots},
    {242, 5, 5, "iORB-242/6/3:\n", nullptr, 0, brd::TestOrb2426Slots},
};

const chk::VariantRejection kRejections[] = {
    {242, "ORB-242 type not supported in this library\n"},
};

// The table's length follows the array through CountOf, but the closing 1 is the length of
// kRejections written by hand and must grow with it.
const chk::EntrySpec kSpec = {
    "2.A.004", "UT", chk::ItemPlace::CarrierChip, chk::VariantSource::EepromWord,
    chk::kWriteVariant | chk::kWriteType | chk::kWriteVersion, chk::kBoardLineFromItem | chk::kRuledItemVersion,
    kTable, chk::CountOf(kTable),
    "ORB-S type not supported in this library\n", "ORB-S type not supported in this library\n",
    kRejections, 1,
};

}  // namespace

CHK_TEST_FUNCTION(kSpec);
