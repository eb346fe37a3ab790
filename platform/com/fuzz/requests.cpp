// Feeds a COM server's request reader: any bytes as the frames of one client's connection
// to a class object whose objects answer IDispatch through a type table.
#include <cstdint>

#include "../tests/echo.h"
#include "com/com.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static com::testing::EchoFactory factory;
  com::ServeRequestsForFuzzing(&factory, data, size);
  return 0;
}
