// The T-F05 test: the ground pins of both fieldbus channels and the insulation between their
// ground planes, the 5 V pins, then a data exchange on each fieldbus channel with a V-44
// master on a QVX-8 board of the test computer, which a worker thread drives through QVXW32
// and V044_MDD while the procedure drives the slave through ORBW32.
#include "tf05.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "chk/matrix.h"
#include "chk/procedure.h"
#include "orbw32.h"
#include "qvxw32.h"
#include "v044_mdd.h"
#include "win32/error.h"
#include "win32/module.h"
#include "win32/thread.h"

namespace fbus {
namespace {

bool Failed(DWORD code) { return (code & 0xFFFF) != 0; }

constexpr chk::TstKey kKeys[] = {{"Leak", 0.1}, {"VTolerance", 0.01}};
constexpr WORD kModuleDriver = 0x805B;
constexpr DWORD kCmdStart = 166, kCmdStop = 167;
constexpr WORD kSlaveAddress = 3;
constexpr BYTE kSlaveConfig[2] = {0x10, 0x20};  // one input byte, one output byte
constexpr WORD kQuorRecordSize = 250;
constexpr DWORD kQv8BoardType = 8;
constexpr int kBoards = 20;
constexpr int kBytes = 10;
constexpr BYTE kFirstByte = 42;

// ---- The master ---------------------------------------------------------------------

constexpr WORD kProgram = 809;
constexpr BYTE kModeStop = 0x40, kModeOperate = 0xC0;
constexpr DWORD kSliceMs = 10;
constexpr int kModePolls = 100;

// One slice of the thread's waits: a timed wait on an event that nobody sets, which ends
// when the clock passes its deadline, however the procedure's own waits move it.
void Slice(ULONGLONG ms) {
  thread_local struct Never {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ~Never() { CloseHandle(event); }
  } never;
  WaitForSingleObject(never.event, static_cast<DWORD>(ms));
}

// A wait of the thread in slices that look at the state; false when the procedure asked
// it to stop meanwhile.
bool MasterWait(MasterBlock& b, DWORD ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  for (;;) {
    if (b.state == kMasterStopRequested) return false;
    const ULONGLONG now = GetTickCount64();
    if (now >= end) return true;
    Slice(std::min<ULONGLONG>(kSliceMs, end - now));
  }
}

// The thread's end: ended (3) or failed (4), after the library's end.
DWORD EndMaster(MasterBlock& b, bool failed) {
  b.state = failed ? kMasterFailed : kMasterEnded;
  qv8_exit();
  return 0;
}

// ---- The procedure --------------------------------------------------------------------

// The 16-byte channel records of the module's driver.
constexpr WORD kKindSlave = 0x0401, kKindInputSlot = 0x0D01, kKindOutputSlot = 0x0D02, kKindWatchdog = 0x0503;

using QuorGetDriverType = DWORD(WINAPI*)(DWORD board, WORD* type);
using QuorGetBoardParameters = DWORD(WINAPI*)(DWORD board, void* record);

struct Tf05State : chk::ProcedureState {
  explicit Tf05State(TestParams* p) : ProcedureState(p), variant(p->variant) {
    for (DWORD* h : {&hCHctrl, &hCHdps[0], &hCHdps[1], &hCHwd}) AddModuleChannel(h);
  }
  ~Tf05State() override { StopMaster(); }

  WORD variant;
  DWORD hCHctrl = 0, hCHdps[2] = {0, 0}, hCHwd = 0;
  MasterBlock block;
  HANDLE thread = nullptr;

  double leak() const { return tst[0]; }       // milliamperes
  double tolerance() const { return tst[1]; }  // a fraction

  // The current of the DAC1 path in milliamperes.
  double Current(INT32 reading) const { return Milliamps(reading, true); }

  // Opens one of the module's records; a failure is reported with `name`.
  bool OpenRecord(DWORD* handle, WORD kind, int ch, WORD first, const char* name, bool callback = false) {
    const WORD words[8] = {kind, static_cast<WORD>(ch), first, first, kSlaveAddress, static_cast<WORD>(callback ? 1 : 0), 0,
                           10000};
    BYTE record[16];
    for (int i = 0; i < 8; ++i) {
      record[2 * i] = static_cast<BYTE>(words[i] & 0xFF);
      record[2 * i + 1] = static_cast<BYTE>(words[i] >> 8);
    }
    DWORD code = callback ? orb_open_channel(moduleDevice, sizeof record, record, &FieldbusErrorCallback, params, handle)
                          : orb_open_channel(moduleDevice, sizeof record, record, nullptr, nullptr, handle);
    if (!Failed(code)) return true;
    *handle = 0;
    ReportDriverError(code, name);
    return false;
  }

  // Asks the master thread to stop and waits for its end; the thread ends by itself
  // within a few of its 10 ms slices.
  void StopMaster() {
    if (!thread) return;
    BYTE state = block.state;
    while ((state == kMasterStarting || state == kMasterReady) &&
           !block.state.compare_exchange_weak(state, kMasterStopRequested)) {
    }
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    thread = nullptr;
  }
};

void GroundPins(Tf05State& s) {
  s.BeginSection("testing connection of GND pins (at 5V)...");
  s.OpenAdapterAdc(9, 300);
  s.SetAdapterDacs(5000000, 0);
  const double leak = s.leak();
  struct Pair {
    int first, second;
  };
  constexpr Pair kPairs[] = {{1, 9}, {11, 19}};
  for (const Pair& pair : kPairs) {
    if (pair.first == 11 && s.variant == 0) break;
    s.CheckAbortRequest();
    const double i = s.Current(s.MeasureConnection({{chk::PinName(pair.first), "DAC1"}, {chk::PinName(pair.second), "DAC2"}}));
    if (i < 10 * leak) s.Fail("GND pins A%d and A%d do not seem to be connected\n", pair.first, pair.second);
  }
  const double i = s.Current(s.MeasureConnection({{"A1", "DAC1"}, {"A11", "DAC2"}}));
  if (i > leak) s.Fail("GND pins A1 and A11 do seem to be connected (%0.2fmA @5V)\n", i);
  s.CloseAdc();
  s.SetAdapterDacs(0, 0);
  s.EndSection();
}

void FiveVoltPins(Tf05State& s) {
  s.BeginSection("testing 5V pins...");
  const double t = s.tolerance();
  for (int ground : {1, 11}) {
    if (ground == 11 && s.variant == 0) break;
    s.CheckAbortRequest();
    const std::vector<WORD> relays = s.RouteSet({{chk::PinName(ground), "INB"}, {chk::PinName(ground + 1), "INA"}});
    s.WriteRelays(relays);
    s.OpenAdapterAdc(s.RoutedInaSide() == 0 ? 11 : 13, 300);
    const double u = static_cast<double>(s.ReadAdc()) - s.AdcOffset;
    if (u > (1 + t) * 5000000 || u < (1 - t) * 5000000) s.Fail("Pin A%d does not deliver 5V (%0.2fV)\n", ground, u * 1e-6);
    s.CloseAdc();
  }
  s.WriteRelays({});
  s.EndSection();
}

// Looks for the first QVX-8 among the boards of the board list; false (with the reason
// printed) when QUORINFO or the board is missing.
bool FindMaster(Tf05State& s) {
  HMODULE quorinfo = LoadLibraryA("quorinfo.dll");
  if (!quorinfo) {
    s.Print("Could not open quorinfo.dll\n");
    s.RunningResult = chk::kResultChecksFailed;
    return false;
  }
  auto driverType = reinterpret_cast<QuorGetDriverType>(GetProcAddress(quorinfo, "quor_get_driver_type"));
  if (!driverType) {
    s.Print("Could not access function quor_get_driver_type in quorinfo.dll\n");
    s.RunningResult = chk::kResultChecksFailed;
  }
  auto boardParameters = reinterpret_cast<QuorGetBoardParameters>(GetProcAddress(quorinfo, "quor_get_board_parameters"));
  if (!boardParameters) {
    s.Print("Could not access function quor_get_board_parameters in quorinfo.dll\n");
    s.RunningResult = chk::kResultChecksFailed;
  }
  bool found = false;
  if (driverType && boardParameters) {
    for (int board = 0; board < kBoards && !found; ++board) {
      s.CheckAbortRequest();
      WORD type = 0xFFFF;  // read whatever the call answered
      driverType(static_cast<DWORD>(board), &type);
      if (type > 5 || type == 4) continue;
      s.block.board = static_cast<WORD>(board);
      BYTE record[kQuorRecordSize] = {};
      record[0] = kQuorRecordSize & 0xFF;
      boardParameters(static_cast<DWORD>(board), record);
      const DWORD boardType = record[12] | record[13] << 8 | record[14] << 16 | static_cast<DWORD>(record[15]) << 24;
      s.Print("##pFound QVX board %d of type %d\n", board, static_cast<int>(boardType));
      found = boardType == kQv8BoardType;
    }
    if (!found) {
      s.Print("No QV8 board found\n");
      s.RunningResult = chk::kResultChecksFailed;
    }
  }
  FreeLibrary(quorinfo);
  return found;
}

// Ten bytes on fieldbus channel `ch`, each to be answered with the byte plus one.
void Exchange(Tf05State& s, int ch) {
  DWORD length = sizeof kSlaveConfig;
  s.OpenRecord(&s.hCHctrl, kKindSlave, ch, 0, "orb_open_channel(...hCHctrl): %s\n", true);
  BYTE config[2] = {kSlaveConfig[0], kSlaveConfig[1]};
  if (DWORD code = orb_write_channel_block(s.hCHctrl, &length, config); Failed(code))
    s.ReportDriverError(code, "orb_write_channel_block(hCHctrl...): %s\n");
  if (DWORD code = orb_channel_control(s.hCHctrl, kCmdStart, 0, nullptr); Failed(code))
    s.ReportDriverError(code, "orb_channel_control(hCHctrl...): %s\n");
  s.OpenRecord(&s.hCHdps[0], kKindInputSlot, ch, 0, "orb_open_channel(...hCHdps[0]): %s\n");
  s.OpenRecord(&s.hCHdps[1], kKindOutputSlot, ch, 1, "orb_open_channel(...hCHdps[1]): %s\n");
  s.OpenRecord(&s.hCHwd, kKindWatchdog, ch, 0, "orb_open_channel(...hCHwd): %s\n");

  orb_trigger_channel(s.hCHwd);
  BYTE first = 0xCB;
  length = 1;
  orb_write_channel_block(s.hCHdps[0], &length, &first);
  orb_clear_error();
  Sleep(100);
  for (int i = 0; i < kBytes; ++i) {
    if (s.block.state != kMasterReady) {
      s.Print("Error in master thread at line %d\n", static_cast<int>(s.block.progress.load()));
      ++s.ErrorCount;
      s.TestFailed = true;
      break;
    }
    s.CheckAbortRequest();
    BYTE b = static_cast<BYTE>(kFirstByte + i), r = 0;
    length = 1;
    if (DWORD code = orb_write_channel_block(s.hCHdps[0], &length, &b); Failed(code))
      s.ReportDriverError(code, "orb_write_channel_block(hCHdps[0]): %s\n");
    Sleep(300);
    length = 1;
    if (DWORD code = orb_read_channel_block(s.hCHdps[1], &length, &r); Failed(code))
      s.ReportDriverError(code, "orb_read_channel_block(hCHdps[1]): %s\n");
    if (r != static_cast<BYTE>(b + 1))
      s.Fail(ch == 0 ? "communication error channel 0 (TMT=%xh/RCV=%xh)\n" : "communication error channel 1(TMT=%xh/RCV=%xh)\n",
             static_cast<unsigned>(b), static_cast<unsigned>(r));
    Sleep(100);
    orb_trigger_channel(s.hCHwd);
  }
  orb_channel_control(s.hCHctrl, kCmdStop, 0, nullptr);
  for (DWORD* h : {&s.hCHdps[0], &s.hCHdps[1], &s.hCHwd, &s.hCHctrl}) s.CloseQuietly(h);
}

void Communication(Tf05State& s) {
  if (FILE* task = std::fopen("V044TASK.EXE", "r")) {
    std::fclose(task);
  } else {
    s.Print("No communication test\n");
    return;
  }
  s.CheckAbortRequest();
  s.Print("##oPlease connect cable to master");
  s.block.state = kMasterStarting;
  s.block.position = 2;
  s.block.progress = 0;
  if (!FindMaster(s)) return;

  s.Print("##pUsing board %d as master\n", static_cast<int>(s.block.board));
  s.BeginSection("Testing communication with master...");
  s.thread = CreateThread(nullptr, 0, &MasterThread, &s.block, 0, nullptr);
  if (!s.thread) {
    s.block.state = kMasterFailed;  // no thread: as a master that failed at once
  }
  int waits = 0;
  for (; waits < 100 && s.block.state == kMasterStarting; ++waits) {
    s.CheckAbortRequest();
    Sleep(100);
  }
  if (waits == 100) {  // also when the master became ready during the last wait
    if (!s.TestFailed) s.Print("FAILED\n");
    s.Print("Master timeout\n");
    s.TestFailed = true;
    s.RunningResult = chk::kResultChecksFailed;
  } else {
    for (int ch = 0; ch < (s.variant == 1 ? 2 : 1); ++ch) Exchange(s, ch);
  }

  if (s.block.state == kMasterStarting) {
    if (!s.TestFailed) s.Print("FAILED\n");
    s.Print("Error accessing slave via master\n");
    s.TestFailed = true;
    s.RunningResult = chk::kResultChecksFailed;
  }
  // The stop request; the thread ends by itself (its polls and waits look at the state),
  // so the procedure waits for it, looking for the operator's abort meanwhile.
  BYTE state = s.block.state;
  while ((state == kMasterStarting || state == kMasterReady) &&
         !s.block.state.compare_exchange_weak(state, kMasterStopRequested)) {
  }
  while (s.thread && WaitForSingleObject(s.thread, 100) == WAIT_TIMEOUT) s.CheckAbortRequest();
  s.StopMaster();
  if (s.block.state == kMasterFailed) {
    if (!s.TestFailed) s.Print("FAILED\n");
    s.Print("Error accessing master\n");
    s.RunningResult = chk::kResultChecksFailed;
  } else if (!s.TestFailed) {
    s.Print("OK\n");
  }
  chk::PrintSeparator(s.params);
}

const chk::FrameSetup kSetup = [] {
  chk::FrameSetup f{"tf05.tst", kKeys, std::size(kKeys), kModuleDriver, "T-F02  MDD: version %s; built %s\n"};
  f.readAdcOffset = true;
  return f;
}();

}  // namespace

DWORD WINAPI MasterThread(LPVOID parameter) {
  MasterBlock& b = *static_cast<MasterBlock*>(parameter);
  const WORD p = b.position;
  qv8_bib_startup(512);
  if (qv8_reset(b.board, 0x380, 0, 7, 1, nullptr, "ROM", 20)) return EndMaster(b, true);
  b.progress = 48;
  if (!MasterWait(b, 2000)) return EndMaster(b, true);
  if (qv8_transfer_and_install("V044task.exe", 0, 42, kProgram, 0, 384, 0)) return EndMaster(b, true);
  b.progress = 58;
  if (!MasterWait(b, 100)) return EndMaster(b, true);
  WORD flag = 1;
  const WORD task = qv8_get_task_number(kProgram, &flag);
  if (flag == 1) v044_set_tasknum(task);
  v044_bib_startup();
  b.progress = 64;
  const bool configured = v044_configure(p) == 0;
  b.progress = 71;
  WORD last = 0;
  if (configured) {
    if (!MasterWait(b, 20)) return EndMaster(b, true);
    if (v044_reset_master(p)) return EndMaster(b, true);
    if (!MasterWait(b, 20)) return EndMaster(b, true);
    b.progress = 75;
    // Until the master reports stop mode: 100 reads 10 ms apart at most, and not beyond
    // the procedure's stop request. A master that never stops is a failed step.
    BYTE mode = 0;
    bool stopped = false;
    for (int i = 0; i < kModePolls && !stopped; ++i) {
      if (i && !MasterWait(b, kSliceMs)) break;
      if (v044_get_master_mode(p, &mode)) break;
      stopped = mode == kModeStop;
    }
    b.progress = 87;
    if (!stopped) return EndMaster(b, true);
    if (!MasterWait(b, 10)) return EndMaster(b, true);
    last = v044_set_master_mode(p, kModeOperate);
    b.progress = 93;
    if (!last) {
      last = v044_get_master_mode(p, &mode);
      b.progress = 98;
    }
    if (last || mode != kModeOperate) return EndMaster(b, last != 0);
  }
  last = v044_refresh_slave_datastruct(p);
  b.progress = 104;
  BYTE starting = kMasterStarting;
  if (!last) b.state.compare_exchange_strong(starting, kMasterReady);
  // The echo: the slave's input byte, plus one, as its output byte. One pass a slice, so
  // that the library is not asked faster than the bus cycles.
  while (b.state == kMasterReady) {
    if (last) return EndMaster(b, true);
    BYTE active = 0;
    v044_check_slave_active(p, kSlaveAddress, &active);
    b.progress = 111;
    if (active) {
      BYTE byte = 0;
      last = v044_get_slave_byte(p, kSlaveAddress, 0, &byte, 1);
      b.progress = 114;
      if (!last && byte != 0) {
        last = v044_set_slave_byte(p, kSlaveAddress, 0, static_cast<BYTE>(byte + 1), 1);
        b.progress = 117;
      }
    }
    Slice(kSliceMs);
  }
  return EndMaster(b, last != 0);
}

void CALLBACK FieldbusErrorCallback(DWORD, void* user, DWORD, void* data) {
  auto* p = static_cast<TestParams*>(user);
  if (!p || !data) return;
  const auto* bytes = static_cast<const BYTE*>(data);
  const unsigned code = bytes[0], high = bytes[1];
  switch (code) {
    case 1: chk::Print(p, "TF05_PARAM_ERROR\n"); break;
    case 2:
      if (high == 0xFE || high == 0xFF) chk::Print(p, "TF05_CFG_ERROR: Wrong configuration length (%xh)\n", high);
      else chk::Print(p, "TF05_CFG_ERROR: Error at offset %xh\n", high);
      break;
    case 9: chk::Print(p, "TF05_WATCHDOG_TIMEOUT\n"); break;
    default: break;
  }
}

DWORD TestFieldbusModule(TestParams* p) {
  Tf05State s(p);
  return chk::RunProcedure(s, kSetup, [&] {
    GroundPins(s);
    FiveVoltPins(s);
    try {
      Communication(s);
    } catch (const chk::ProcedureAborted&) {
      s.StopMaster();  // before the frame closes the channels
      throw;
    }
  });
}

}  // namespace fbus
