// The T-O05 test of variants 4 and 5: the ground pins, then each buffered output in the
// ±10 V and 0..10 V ranges driving a current into the adapter. The outputs' driver keeps a
// buffer per output, which EnduranceCallback refills on the driver's thread each time the
// driver asks; the procedure hands it each new value and waits for the refill.
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "orbw32.h"
#include "to05.h"
#include "win32/sync.h"

namespace aout {
namespace {

constexpr chk::TstKey kKeys[] = {{"Leak", 0.1}, {"MaxTestVoltage", 1}, {"MinTestVoltage", 1}, {"TestCurrent", 1}};
constexpr WORD kModuleDriver = 0x8132;
constexpr WORD kConversion = 300;
constexpr int kBufferValues = 160;
constexpr DWORD kBufferBytes = kBufferValues * 4;
constexpr int kPreloadBlocks = 10 + 2;  // the record's word 8, and two more
constexpr int kRefillBlocks = 15;
constexpr DWORD kRefillEvent = 3, kStopOutput = 167;
constexpr int kRefillWaitMs = 1000;

using Record = std::array<WORD, 17>;

constexpr Record kControlChannel = {0, 1025, 4, 4, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
Record OutputChannel(int ch, WORD range) {
  const WORD c = static_cast<WORD>(ch);
  return {0, 515, c, c, 5, 0, 4, range, 10, 1, 0, 0, 0, 160, 0, 60000, 0};
}

// Shared with the driver's thread: the output value, the refill-pending flag and the result
// of the callback's last block write.
struct AoutRefillState {
  std::atomic<INT32> value{0};
  std::atomic<INT32> pending{0};
  std::atomic<DWORD> lastWrite{0};
};
AoutRefillState g_refill;

void FillBuffer(std::array<DWORD, kBufferValues>& buffer, INT32 value) { buffer.fill(static_cast<DWORD>(value)); }

// The driver's call for more samples: the buffer refilled with the value asked for, on the
// driver's event 3 the output started again, then the request marked done.
void CALLBACK EnduranceCallback(DWORD channel, void* user, DWORD, void* data) {
  std::array<DWORD, kBufferValues> buffer;
  FillBuffer(buffer, g_refill.value.load());
  for (int i = 0; i < kRefillBlocks; ++i) {
    DWORD length = kBufferBytes;
    g_refill.lastWrite.store(orb_write_channel_block(channel, &length, buffer.data()));
  }
  DWORD event = 0;
  if (data) std::memcpy(&event, data, sizeof event);
  if (event == kRefillEvent) {
    DWORD length = 0;
    g_refill.lastWrite.store(
        orb_write_channel_block(static_cast<DWORD>(reinterpret_cast<uintptr_t>(user)), &length, nullptr));
  }
  g_refill.pending.store(0);
}

struct To05FState : AoutState {
  explicit To05FState(TestParams* p) : AoutState(p) { AddModuleChannel(&hCHctrl); }
  DWORD hCHctrl = 0;
  std::array<DWORD, kBufferValues> buffer{};

  double leak() const { return tst[0]; }  // milliamperes
  INT32 maxTestVoltage() const { return tstRaw[1]; }
  INT32 minTestVoltage() const { return tstRaw[2]; }
  double testCurrent() const { return tstRaw[3]; }  // milliamperes

  DWORD WriteBuffer() {
    DWORD length = kBufferBytes;
    return orb_write_channel_block(hCHda, &length, buffer.data());
  }
  DWORD StartOutput() {
    DWORD length = 0;
    return orb_write_channel_block(hCHctrl, &length, nullptr);
  }
  // A failure that reports, counts and clears (ReportDriverError clears).
  template <class... A>
  void CountedFailureOf(DWORD code, const char* format, A... args) {
    ReportDriverError(code, format, args...);
    CountError();
  }
};

// The value handed to the callback, and the wait for its refill; after a second without
// one, "T2" and the refill made here.
bool HandOver(To05FState& s, INT32 value) {
  FillBuffer(s.buffer, value);
  g_refill.value.store(value);
  g_refill.pending.store(1);
  int waited = 0;
  while (g_refill.pending.load() == 1 && waited < kRefillWaitMs &&
         chk::ReadTestStatus(s.params) != chk::kStatusAbortRequested) {
    Sleep(1);
    ++waited;
  }
  if (waited < kRefillWaitMs) return true;
  s.Print("T2");
  s.WriteBuffer();
  DWORD code = s.WriteBuffer();
  if (Failed(code)) {
    s.CountedFailureOf(code, "orb_write_channel_block(hCHda): %s\n");
    return false;
  }
  code = s.StartOutput();
  if (Failed(code)) {
    s.CountedFailureOf(code, "orb_write_channel_block(hCHctrl): %s\n");
    return false;
  }
  g_refill.pending.store(0);
  return true;
}

// One output in one range: preloaded, started, ramped up until it drives the target
// current, judged, set to 0 and stopped. Returns false when the range ends here; *stop gets
// the stop control's result.
bool DriveChannel(To05FState& s, int ch, const AoutRange& r, DWORD* stop) {
  s.CheckAbortRequest();
  s.CloseQuietly(&s.hCHda);
  const Record record = OutputChannel(ch, r.code);
  std::array<BYTE, 34> bytes;
  for (size_t i = 0; i < record.size(); ++i) {
    bytes[2 * i] = static_cast<BYTE>(record[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<BYTE>(record[i] >> 8);
  }
  DWORD code = orb_open_channel(s.moduleDevice, static_cast<DWORD>(bytes.size()), bytes.data(), &EnduranceCallback,
                                reinterpret_cast<void*>(static_cast<uintptr_t>(s.hCHctrl)), &s.hCHda);
  if (Failed(code)) {
    s.hCHda = 0;
    s.CountedFailureOf(code, "[Ch. %d]orb_open_channel(hCHda): %s\n", ch);
    return false;
  }
  if (!s.WriteRelays(s.RouteSet({{chk::PinName(VoltagePin(ch, r)), "DAC1"}, {chk::PinName(ReturnPin(ch)), "DAC2"}}))) {
    s.CloseQuietly(&s.hCHda);
    return false;
  }
  FillBuffer(s.buffer, 0);
  g_refill.value.store(0);
  for (int i = 1; i <= kPreloadBlocks; ++i) {
    code = s.WriteBuffer();
    if (Failed(code)) {
      s.ReportDriverError(code, "[1..%d]orb_write_channel_block(hCHda, %d, %p[0]=%d): %s\n", i,
                          static_cast<int>(kBufferBytes), static_cast<void*>(s.buffer.data()),
                          static_cast<int>(s.buffer[0]));
      s.CloseQuietly(&s.hCHda);
      s.CountError();
      return false;
    }
  }
  code = s.StartOutput();
  if (Failed(code)) {
    s.ReportDriverError(code, "[1.1]orb_write_channel_block(hCHctrl...): %s\n");
    s.CloseQuietly(&s.hCHda);
    return false;
  }
  const double target = s.testCurrent() / RangeFactor(r);
  INT32 value = 0;
  double current = 0;
  DWORD led = 0;
  if (r.highest >= 0) {
    for (bool first = true;; first = false) {
      s.CheckAbortRequest();
      if (!HandOver(s, value)) break;
      INT32 reading = 0;
      code = orb_read_channel_long(s.hCHadc, &reading);
      if (Failed(code)) {
        s.CountedFailureOf(code, "orb_read_channel_long(hCHadc): %s\n");
        break;
      }
      led = first ? 0 : ~led;
      orb_set_board_led(s.board, 0, led);
      current = std::fabs(static_cast<double>(reading)) * 1e-6 / s.GroundResistance * 1000;
      if (current > target) break;
      value += 50000;
      if (value > r.highest) break;
    }
  }
  JudgeDrive(s, ch, r, current, value, target, s.maxTestVoltage(), s.minTestVoltage());
  FillBuffer(s.buffer, 0);
  g_refill.value.store(0);
  s.WriteBuffer();
  code = s.WriteBuffer();
  if (Failed(code))
    s.ReportDriverError(code, "[3]orb_write_channel_block(hCHda, %d, %p[0]=%d): %s\n", static_cast<int>(kBufferBytes),
                        static_cast<void*>(s.buffer.data()), static_cast<int>(s.buffer[0]));
  *stop = orb_channel_control(s.hCHctrl, kStopOutput, 0, nullptr);
  s.CloseQuietly(&s.hCHda);
  return true;
}

void BufferedDrive(To05FState& s) {
  s.BeginSection("testing UNIOUT/BIPOUT channels (current)...");
  s.SetAdapterDacs(0, 0);
  s.WriteRelays({});
  if (!s.SelectAdc(9, kConversion)) s.CountError();
  DWORD code = chk::ProcedureState::OpenWords(s.moduleDevice, kControlChannel.data(), kControlChannel.size(), &s.hCHctrl);
  if (Failed(code)) {
    s.CountedFailureOf(code, "orb_open_channel(hCHctrl): %s\n");
    s.ClearError();
    s.CountError();
  } else {
    for (int range = 0; range < 2; ++range) {
      const AoutRange& r = AoutRanges[range];
      DWORD stop = 0;
      for (int ch = 0; ch < 4; ++ch) {
        if (Failed(stop)) {
          s.CloseQuietly(&s.hCHda);
          s.CountError();
          break;
        }
        if (!DriveChannel(s, ch, r, &stop)) break;
      }
    }
  }
  s.CloseOutputAndAdc();
  s.CloseQuietly(&s.hCHctrl);
  s.SetAdapterDacs(0, 0);
  s.EndSection();
}

}  // namespace

DWORD TestTO05FModule(TestParams* p) {
  FillAoutRanges();
  To05FState s(p);
  chk::FrameSetup setup;
  setup.tstFile = "to05.tst";
  setup.keys = kKeys;
  setup.keyCount = std::size(kKeys);
  setup.moduleMdd = kModuleDriver;
  setup.moduleVersionLine = "T-O05 MDD: version %s; built %s\n";
  return chk::RunProcedure(s, setup, [&] {
    s.OpenAdapterAdc(9, kConversion);
    s.SetAdapterDacs(5000000, 0);
    GroundPins(s, s.leak(), false);
    BufferedDrive(s);
  });
}

}  // namespace aout
