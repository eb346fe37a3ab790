// chk_enc: test of the SSI encoder module T-S09.
#include "chk/entry.h"
#include "ts07.h"

namespace {

const char* const kVariants[] = {"-2", "-M", "??", "??", "-2/M"};

// The literal 5 is the length of kVariants and must change with it; kTable's own length is
// computed below.
const chk::DispatchEntry kTable[] = {
    {68, 0, chk::kAnyVariant, "Module T-S09%s:\n", kVariants, 5, &enc::TestTS07Module},
};

const chk::EntrySpec kSpec = {
    "1.A.006", "GF", chk::ItemPlace::AboveAdapter, chk::VariantSource::ModuleInfo,
    chk::kWriteVariant | chk::kWriteType | chk::kWriteVersion, 0,
    kTable, chk::CountOf(kTable),
    "Module type not supported in this library\n", "Module type not supported in this library\n",
};

}  // namespace

CHK_TEST_FUNCTION(kSpec);
