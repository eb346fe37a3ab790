// A limit of a tolerance file that a procedure's sweeps step by: with it at 0 or below a
// sweep would never reach its end, so the procedure refuses the file before any driver is
// loaded (FrameSetup::acceptTst).
#pragma once

#include <cstddef>
#include <functional>

#include "chk/procedure.h"

namespace chk {

// Accepts the file when its key number `key` (in the FrameSetup's order) is above 0;
// otherwise prints "Tolerance in <file> must be above 0! Test aborted!".
inline std::function<bool(ProcedureState&)> ToleranceAboveZero(size_t key, const char* tstFile) {
  return [key, tstFile](ProcedureState& st) {
    if (st.tstRaw[key] > 0) return true;
    st.Print("Tolerance in %s must be above 0! Test aborted!\n", tstFile);
    return false;
  };
}

}  // namespace chk
