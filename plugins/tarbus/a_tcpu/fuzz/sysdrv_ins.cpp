// Feeds the system-driver reader with installed texts: any bytes either rebuild the table
// or are refused, and a rebuilt table is written again.
#include <cstddef>
#include <cstdint>

#include "cpu_module.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CCpuModule* module = new CCpuModule;  // the table is large; one object serves every input
  if (module->ParseSystemDriverIns(reinterpret_cast<const char*>(data), size) == 0) {
    CString text;
    module->WriteSystemDriverIns(text);
  }
  return 0;
}
