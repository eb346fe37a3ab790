// chk_box244: the gateway test of the box unit ORB-244 (its own chip at slot 12, layer 0).
#include "chk/entry.h"
#include "gateway.h"

namespace {

const chk::DispatchEntry kTable[] = {
    {244, 1, 1, "ORB-244-1:\n", nullptr, 0, &box244::GatewayUnitTest},
    {244, 2, 2, "ORB-244-2:\n", nullptr, 0, &box244::GatewayUnitTest},
    {244, 4, 4, "ORB-244-OEM:\n", nullptr, 0, &box244::GatewayUnitTest},
};

const chk::EntrySpec kSpec = {
    "1.A.007", "UT", chk::ItemPlace::BoxChip, chk::VariantSource::ModuleInfo,
    chk::kWriteVariant | chk::kWriteType | chk::kWriteVersion, chk::kNoBoardInfo | chk::kSerialLineOnly,
    kTable, chk::CountOf(kTable),
    "Unknown board type\n", "ORB-243 variant not supported in this library\n",
};

}  // namespace

CHK_TEST_FUNCTION(kSpec);
