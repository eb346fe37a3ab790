// The digital test module T-X05 (type 130): the carriers' slot tests drive and read its 40
// pins through its register block (bench/slots.h), whose window is closed after reset. On a
// T-X01 its outputs drive the adapter's nets; its inputs draw nothing.
#include "bench/slots.h"
#include "model.h"

namespace bench {

namespace {

bool Handles(const Module& m) { return !m.adapter && m.type == 130; }

}  // namespace

const ModuleModel kModelTX05 = {Handles, SlotRegisterLoads, nullptr, nullptr, SlotRegisterRead, SlotRegisterWrite};

}  // namespace bench
