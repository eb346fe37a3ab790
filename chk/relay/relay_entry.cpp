// chk_relay: test of the relay module T-D10.
#include "chk/entry.h"
#include "relay.h"

namespace {

// Connects module type 16 to its test procedure for the plug-in's entry point. The variant selects
// the contact name, so variant 1 prints "Module T-D10/NC:" and the strings must stay in variant
// order.
const char* const kContacts[] = {"NO", "NC"};

const chk::DispatchEntry kTable[] = {
    {16, 0, 1, "Module T-D10/%s:\n", kContacts, 2, relay::TestRelayModule},
};

const chk::EntrySpec kSpec = {
    "1.A.005", "JK", chk::ItemPlace::AboveAdapter, chk::VariantSource::ModuleInfo,
    chk::kWriteVariant | chk::kWriteType, 0,
    kTable, chk::CountOf(kTable), "Module type not yet supported\n", "Module type not yet supported\n",
};

}  // namespace

CHK_TEST_FUNCTION(kSpec);
