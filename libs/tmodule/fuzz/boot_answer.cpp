// Fuzz target: boot-monitor answers as the macros read them. The first byte picks the
// macro (read, write, command), the second the read's length; the rest is what the
// monitor's end of a pseudo-terminal sends before the request goes out.
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "wince_link.h"
#include "win32/clock.h"
#include "win32/msgbox.h"

namespace {

struct Silent final : w32::MessageBoxResponder {
  int Respond(const w32::MessageBoxRequest&) override { return IDOK; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 4096) return 0;
  static Silent silent;
  w32::SetMessageBoxResponder(&silent);
  const bool wasVirtual = w32::clock::UseVirtual(true);  // time-outs pass at once
  int master = -1, slave = -1;
  char name[256] = {};
  if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return 0;
  w32::RegisterSerialPort(9, name, nullptr);
  {
    CWinceUpdateContext context;
    if (bootlink::OpenPort("COM9", bootlink::kWinceBaud, &context.port, &context.timeouts, &context.lineSettings)) {
      const std::vector<uint8_t> answer(data + 2, data + size);
      (void)!write(master, answer.data(), answer.size());
      // Let the terminal carry the answer across before the macro reads.
      for (int i = 0; i < 1000; ++i) {
        int queued = 0;
        ioctl(slave, FIONREAD, &queued);
        if (size_t(queued) >= answer.size()) break;
        usleep(20);
      }
      uint8_t out[64] = {};
      uint8_t block[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
      const uint32_t length = data[1] % 17;
      uint32_t result = 0;
      switch (data[0] % 3) {
        case 0:
          result = context.ReadMemory(0x20000, length, out);
          // Success needs the whole answer: its data bytes are what was sent behind the head.
          if (result == 0 && (answer.size() < length + 4 || std::memcmp(out, answer.data() + 4, length) != 0))
            __builtin_trap();
          break;
        case 1:
          result = context.WriteMemory(0x40000, sizeof block, block);
          if (result == 0 && answer.size() < 2) __builtin_trap();
          break;
        default:
          result = context.MonitorCommand(0x40000, 0x50000);
          if (result == 0 && (answer.size() < 4 || answer[1] == 0)) __builtin_trap();
          break;
      }
      if (result > 1) __builtin_trap();
    }
  }
  w32::RegisterSerialPort(9, "", nullptr);
  close(master);
  close(slave);
  w32::clock::UseVirtual(wasVirtual);
  w32::SetMessageBoxResponder(nullptr);
  return 0;
}
