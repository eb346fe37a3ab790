// V044_MDD over the bench: each call checks the library's start, the selected board, the
// V-44 in the slot and its board-side program, then the bench's faults for the call, and
// works on the master's volatile state.
#include "v044_mdd.h"

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>

#include "bench/bench.h"
#include "bench/dp_slave.h"
#include "bench/fieldbus.h"
#include "bench/wires.h"
#include "win32/atomic_file.h"
#include "win32/path.h"

// QVXW32 after windows.h' types, whose definitions it shares.
#include "qvxw32.h"

using namespace bench;

namespace {

std::atomic<bool> g_started{false};
std::atomic<int> g_task{-1};  // the task program 809 runs at (v044_set_tasknum); -1: the slot's

constexpr WORD kSlots = 11;

// Where a call found the master: its DP port, mode and the bench file's block, for its
// station in this process, which follows the mode after each call that succeeded.
struct Found {
  std::string port;
  uint8_t mode = 0;
  std::optional<DpMasterSpec> spec;
};

// The call's checks and body on the selected board's V-44 in `slot`; `change` says whether
// the body changes the master.
template <class F>
WORD OnMaster(const char* call, WORD slot, bool change, F body, Found* found = nullptr) {
  if (!g_started) return V044_ERR_NOT_STARTED;
  Bench* b = Bench::Current();
  const WORD card = qv8_get_selected_card();
  if (!b || card == 0xFFFF || !b->HasBoard(card)) return V044_ERR_NO_BOARD;
  if (slot >= kSlots) return V044_ERR_NO_MODULE;
  auto checks = [&](const Board& bd) -> Code {
    const Module* m = bd.ModuleAt(slot, 0);
    if (!m || !m->master) return V044_ERR_NO_MODULE;
    const int task = g_task.load() >= 0 ? g_task.load() : slot;
    auto t = bd.qvx.tasks.find(static_cast<uint16_t>(task));
    if (t == bd.qvx.tasks.end() || t->second.program != kV044Program) return V044_ERR_NO_PROGRAM;
    return b->Check(call, card, slot);
  };
  Found where;
  auto note = [&](const Board& bd) {
    const Module& m = *bd.ModuleAt(slot, 0);
    where = {PortAddress(bd, m, "DP"), m.master->mode, BenchDpMaster(m)};
  };
  Code code = 0;
  if (change) {
    code = b->ChangeVolatile(card, [&](Board& bd) -> Code {
      if (Code c = checks(bd)) return c;
      Code c = body(*bd.ModuleAt(slot, 0)->master, *b, card);
      note(bd);
      return c;
    });
  } else {
    code = b->View(card, [&](const Board* bd) -> Code {
      if (!bd) return V044_ERR_NO_BOARD;
      if (Code c = checks(*bd)) return c;
      FieldbusMaster copy = *bd->ModuleAt(slot, 0)->master;
      note(*bd);
      return body(copy, *b, card);
    });
  }
  // Outside the board's lock: the stations take their own.
  if (code == 0 && !where.port.empty()) FollowMasterMode(where.port, where.mode, where.spec);
  if (found) *found = where;
  return static_cast<WORD>(code);
}

// A call on the master's slave `address`: the master's checks, then `body` on its station
// (the slave's address as the bench file's block gives it).
template <class F>
WORD OnSlave(const char* call, WORD slot, BYTE address, F body) {
  Found where;
  if (WORD c = OnMaster(call, slot, false, [](const FieldbusMaster&, Bench&, WORD) -> Code { return 0; }, &where)) return c;
  if (!where.spec || where.spec->address != address) return V044_ERR_NO_SLAVE;
  return static_cast<WORD>(body(FieldbusStationName(where.port)));
}

// A reset stops the master unless the bench's fault "v044_stop" keeps it from stopping.
Code Reset(FieldbusMaster& m, Bench& b, WORD card, WORD slot) {
  ResetMaster(m, b.Check("v044_stop", card, slot) == 0);
  return 0;
}

}  // namespace

WORD WINAPI v044_set_tasknum(WORD task) {
  if (Bench* b = Bench::Current(); b && qv8_get_selected_card() != 0xFFFF)
    if (Code c = b->Check("v044_set_tasknum", qv8_get_selected_card())) return static_cast<WORD>(c);
  g_task = task;
  return 0;
}

WORD WINAPI v044_set_master_mode(WORD slot, BYTE mode) {
  if (mode != kMasterOperate && mode != kMasterStop) return V044_ERR_MODE;
  return OnMaster("v044_set_master_mode", slot, true, [&](FieldbusMaster& m, Bench& b, WORD card) -> Code {
    if (mode == kMasterStop) return Reset(m, b, card, slot);
    if (m.mode != kMasterStop) return V044_ERR_MODE;  // operate only from stop
    m.mode = kMasterOperate;
    return 0;
  });
}

WORD WINAPI v044_refresh_slave_datastruct(WORD slot) {
  return OnMaster("v044_refresh_slave_datastruct", slot, false, [](const FieldbusMaster&, Bench&, WORD) -> Code { return 0; });
}

WORD WINAPI v044_check_slave_active(WORD slot, BYTE address, BYTE* active) {
  if (!active) return V044_ERR_PARAMETER;
  *active = 0;
  return OnSlave("v044_check_slave_active", slot, address, [&](const std::string& station) -> Code {
    *active = DpMasterSlaveAnswered(station) ? 1 : 0;
    return 0;
  });
}

WORD WINAPI v044_get_slave_byte(WORD slot, BYTE address, WORD offset, BYTE* bytes, WORD count) {
  if (!bytes) return V044_ERR_PARAMETER;
  return OnSlave("v044_get_slave_byte", slot, address, [&](const std::string& station) -> Code {
    const std::vector<uint8_t> inputs = DpMasterInputs(station);
    for (WORD i = 0; i < count; ++i) bytes[i] = size_t(offset) + i < inputs.size() ? inputs[size_t(offset) + i] : 0;
    return 0;
  });
}

WORD WINAPI v044_set_slave_byte(WORD slot, BYTE address, WORD offset, BYTE value, WORD count) {
  if (count != 1) return V044_ERR_PARAMETER;
  return OnSlave("v044_set_slave_byte", slot, address, [&](const std::string& station) -> Code {
    return DpMasterSetOutput(station, offset, value) ? 0 : V044_ERR_NOT_OPERATING;
  });
}

WORD WINAPI v044_bib_startup() {
  Bench* b = Bench::Current();
  if (!b || qv8_get_selected_card() == 0xFFFF) {
    g_started = false;
    return V044_ERR_NO_BOARD;
  }
  if (Code c = b->Check("v044_bib_startup", qv8_get_selected_card())) return static_cast<WORD>(c);
  g_started = true;
  return 0;
}

WORD WINAPI v044_configure(WORD slot) {
  return OnMaster("v044_configure", slot, false, [](const FieldbusMaster&, Bench&, WORD) -> Code { return 0; });
}

BYTE WINAPI v044_get_fpga_version(WORD slot) {
  BYTE version = 0;
  OnMaster("v044_get_fpga_version", slot, false, [&](const FieldbusMaster& m, Bench&, WORD) -> Code {
    version = m.fpgaVersion;
    return 0;
  });
  return version;
}

WORD WINAPI v044_get_master_status_struct(WORD slot, BYTE* record) {
  if (!record) return V044_ERR_PARAMETER;
  return OnMaster("v044_get_master_status_struct", slot, false, [&](const FieldbusMaster& m, Bench&, WORD) -> Code {
    for (int i = 0; i < 8; ++i) record[i] = 0;
    record[0] = m.mode;
    record[4] = m.firmware;
    return 0;
  });
}

WORD WINAPI v044_hard_reset(WORD slot) {
  return OnMaster("v044_hard_reset", slot, true,
                  [&](FieldbusMaster& m, Bench& b, WORD card) { return Reset(m, b, card, slot); });
}

WORD WINAPI v044_get_master_mode(WORD slot, BYTE* mode) {
  if (!mode) return V044_ERR_PARAMETER;
  return OnMaster("v044_get_master_mode", slot, false, [&](const FieldbusMaster& m, Bench&, WORD) -> Code {
    *mode = m.mode;
    return 0;
  });
}

WORD WINAPI v044_download_file(WORD slot, const char* path, BYTE* result) {
  if (!path || !result) return V044_ERR_PARAMETER;
  // The file is read before the master is touched: a file that does not open (a folder or
  // anything else that is not a file) or holds nothing leaves the previous configuration.
  std::optional<std::string> bytes;
  const std::string host = w32::WindowsToHost(path);
  std::error_code ec;
  std::string data;
  if (!host.empty() && std::filesystem::is_regular_file(host, ec) && w32::ReadWholeFile(host, data))
    bytes = std::move(data);
  return OnMaster("v044_download_file", slot, true, [&](FieldbusMaster& m, Bench&, WORD) -> Code {
    if (!bytes || !TakeConfiguration(m, path, *bytes)) return V044_ERR_FILE;
    *result = 0;
    return 0;
  });
}

WORD WINAPI v044_reset_master(WORD slot) {
  return OnMaster("v044_reset_master", slot, true,
                  [&](FieldbusMaster& m, Bench& b, WORD card) { return Reset(m, b, card, slot); });
}
