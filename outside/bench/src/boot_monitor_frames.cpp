// The framing of what a boot monitor receives: handshake tokens and the three macros.
#include <algorithm>
#include <cstring>

#include "bench/boot_monitor.h"
#include "boot_monitor_internal.h"

namespace bench {

// Decides from the first bytes what stands at the front of a monitor's input; the caller removes
// that many bytes and asks again, so bytes that start nothing go one at a time.
MonitorFrame NextMonitorFrame(const uint8_t* in, size_t size) {
  const size_t tokenSize = std::strlen(kBootMonitorToken);
  MonitorFrame f;
  if (size == 0) return f;
  if (size >= tokenSize && std::memcmp(in, kBootMonitorToken, tokenSize) == 0) return {MonitorFrame::kToken, tokenSize};
  if (in[0] == 0x2D || in[0] == 0x2C || in[0] == 0x2B) {
    if (size < 2) return f;
    if (in[0] == 0x2D && in[1] == 0xF8) f = {MonitorFrame::kRead, 10};
    if (in[0] == 0x2C && in[1] == 0x0F) {
      if (size < 4) return {};
      const uint16_t length = uint16_t(in[2] | in[3] << 8);
      // The length field counts 8 bytes besides the data: 12 means 4 data bytes and a 14-byte
      // frame, and less than 8 means no data.
      f = {MonitorFrame::kWrite, 10 + (length >= 8 ? length - 8u : 0u)};
    }
    if (in[0] == 0x2B && in[1] == 0x2A) f = {MonitorFrame::kCommand, 12};
    if (f.kind != MonitorFrame::kIncomplete) return size < f.size ? MonitorFrame{} : f;
  }
  if (std::memcmp(in, kBootMonitorToken, std::min(size, tokenSize)) == 0) return {};  // a token begins
  return {MonitorFrame::kNoise, 1};
}

}  // namespace bench
