// The V-44's fieldbus master: its bench-file keys and what it does (bench/fieldbus.h).
#include "bench/fieldbus.h"

#include "bench/dp_slave.h"
#include "fieldbus_internal.h"
#include "model.h"

namespace bench {

// Keeps the master's state of a fieldbus module and brings the DP master station on its port in
// line with that state. Reading the bench file creates the master; after that a reset, a new
// configuration or a stop changes only its mode and configuration fields. A station exists on the
// wires only while FollowMasterMode has seen operate mode together with a bus specification. The
// configuration itself is kept as name, size and this FNV-1a sum, not as bytes.
uint64_t ConfigurationHash(std::string_view bytes) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001B3ull;
  }
  return h;
}

void ResetMaster(FieldbusMaster& master, bool stops) {
  if (stops) master.mode = kMasterStop;
}

// An empty configuration is refused and leaves the master as it was; an accepted one takes it
// offline from whatever mode it was in.
bool TakeConfiguration(FieldbusMaster& master, std::string_view name, std::string_view bytes) {
  if (bytes.empty()) return false;
  master.configName = std::string(name);
  master.configSize = static_cast<uint32_t>(bytes.size());
  master.configHash = ConfigurationHash(bytes);
  master.mode = kMasterOffline;
  return true;
}

void ReadFieldbusMaster(const nlohmann::json& j, const std::string& ptr, const AdapterFail& fail, Module& m) {
  if (m.family != Family::Qvx || m.type != kFieldbusMasterType) return;
  FieldbusMaster& master = m.master.emplace();
  // A missing key keeps the field's default. Each unusable form becomes 0x100, so that the one
  // range check below reports it.
  auto byte = [&](const char* key, uint8_t& out) {
    auto it = j.find(key);
    if (it == j.end()) return;
    uint64_t v = 0;
    if (it->is_number_unsigned()) {
      v = it->get<uint64_t>();
    } else if (it->is_string()) {
      const std::string& text = it->get_ref<const std::string&>();
      size_t used = 0;
      try {
        // Base 0 follows the prefix: "0x12" gives 18, "12" gives 12 and "012" gives 10.
        v = std::stoull(text, &used, 0);
      } catch (...) {
        used = 0;
      }
      // The whole text must be the number: "12ab" converts 2 of its 4 characters and is refused.
      if (used == 0 || used != text.size()) v = 0x100;
    } else {
      v = 0x100;
    }
    if (v > 0xFF) fail(ptr + "/" + key, "a byte (0 to 0xFF) is expected");
    out = static_cast<uint8_t>(v);
  };
  byte("fpgaVersion", master.fpgaVersion);
  byte("firmware", master.firmware);
  byte("startMode", master.startMode);
  master.mode = master.startMode;
  ReadFieldbusMasterDp(j, ptr, fail, m);
}

bool IsFieldbusMaster(const Module& m) { return m.family == Family::Qvx && m.type == kFieldbusMasterType && m.master; }

void DeclareFieldbusMasterPorts(const Board&, const Module* module, std::vector<PortSpec>& out) {
  if (module && IsFieldbusMaster(*module)) out.push_back({"DP", PortKind::Serial, {}, 1024});
}

std::string FieldbusStationName(const std::string& port) { return "v44-" + BenchDpMasterName(port); }

void FollowMasterMode(const std::string& port, uint8_t mode, const std::optional<DpMasterSpec>& spec) {
  const std::string name = FieldbusStationName(port);
  const bool operate = mode == kMasterOperate && spec;
  // Nothing happens when the station already is as the mode wants it, so repeated calls do not
  // restart it.
  if (operate == DpMasterPresent(name)) return;
  if (operate) StartDpMasterAt(name, port, *spec);
  else LeaveDpMaster(name);
}

void StopFieldbusMasters(Bench& b, uint16_t board) {
  std::vector<std::string> ports;
  b.ChangeVolatile(board, [&](Board& bd) -> Code {
    for (Module& m : bd.modules)
      if (IsFieldbusMaster(m) && m.master->mode == kMasterOperate) {
        m.master->mode = kMasterStop;
        ports.push_back(PortAddress(bd, m, "DP"));
      }
    return 0;
  });
  // The stations leave only after the board's change has ended; the change itself just collects
  // their addresses.
  for (const std::string& port : ports) LeaveDpMaster(FieldbusStationName(port));
}

}  // namespace bench
