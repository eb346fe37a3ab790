// The network modules' Ethernet controller (bench/eth_controller.h), their port on the wires
// and their pins on the test adapter: the transformer's windings A1-A2 and A3-A4 of 1 ohm,
// insulated from each other and from every other pin.
#include "bench/eth_controller.h"

#include <algorithm>

#include "bench/bench.h"
#include "bench/registers.h"
#include "model.h"

namespace bench {

namespace {

// Where the controller keeps its state among the module's ports.
constexpr uint32_t kIndexPorts = 0x2000;    // + index: the value written
constexpr uint32_t kTxLength = 0x2200, kTxWords = 0x2201, kTxArmed = 0x2202;
constexpr uint32_t kTxData = 0x2300;        // + word number
constexpr uint32_t kRxPosition = 0x2600;    // 0 nothing waits; 1 status next, 2 length next, 3 + k word k
constexpr uint32_t kRxLength = 0x2601;
constexpr uint32_t kRxData = 0x2700;
constexpr uint32_t kValuePorts = 0x2A00;    // + index: a fault's value | kForced
constexpr uint32_t kWindingPort = 0x2C00;
constexpr uint32_t kForced = 0x10000;
constexpr uint32_t kMaxWords = 750;         // 1500 bytes
constexpr uint16_t kRegData = 0, kRegIndex = 10, kRegIndexData = 12;

constexpr uint16_t kStatusReceived = 0x0104;
constexpr double kWindingOhms = 1.0;

uint32_t Get(const Module& m, uint32_t port) {
  auto it = m.ports.find(port);
  return it == m.ports.end() ? 0 : it->second;
}

std::string PortOf(const Board& board, const Module& m) { return PortAddress(board, m, "ETH"); }

// The low bits a configuration register reads with.
int RegisterId(uint16_t index) {
  switch (index) {
    case 0x0104: return 0x05;
    case 0x0112: return 0x13;
    case 0x0118: return 0x19;
    default: return -1;
  }
}

// A frame that waits at the port moves into the receive buffer when that is free.
void Fetch(const Board& board, Module& m) {
  if (Get(m, kRxPosition) != 0) return;
  std::optional<EthFrame> f = EthReceive(PortOf(board, m));
  if (!f) return;
  const size_t bytes = std::min<size_t>(f->payload.size(), 2 * kMaxWords);
  m.ports[kRxLength] = static_cast<uint32_t>(bytes);
  for (size_t k = 0; 2 * k < bytes; ++k) {
    const uint16_t hi = 2 * k + 1 < bytes ? f->payload[2 * k + 1] : 0;
    m.ports[kRxData + static_cast<uint32_t>(k)] = f->payload[2 * k] | hi << 8;
  }
  m.ports[kRxPosition] = 1;
}

uint16_t ReadData(const Board& board, Module& m) {
  Fetch(board, m);
  const uint32_t at = Get(m, kRxPosition);
  if (at == 0) return 0;
  const uint32_t length = Get(m, kRxLength), words = (length + 1) / 2;
  uint16_t value = 0;
  if (at == 1) value = kStatusReceived;
  else if (at == 2) value = static_cast<uint16_t>(length);
  else value = static_cast<uint16_t>(Get(m, kRxData + at - 3));
  m.ports[kRxPosition] = at >= 3 && at - 2 >= words ? 0 : at + 1;  // after the last word the buffer is free
  return value;
}

uint16_t ReadIndex(const Board& board, Module& m, uint16_t index) {
  if (uint32_t forced = Get(m, kValuePorts + index); forced & kForced) return static_cast<uint16_t>(forced);
  switch (index) {
    case 0x0020: return 0x0300;
    case 0x0124: Fetch(board, m); return Get(m, kRxPosition) ? 0x0104 : 0x0004;
    case 0x0134: return EthLinkUp(PortOf(board, m)) ? 0x1294 : 0x0014;
    case 0x0138: return Get(m, kTxArmed) ? 0x0118 : 0x0018;
    default: break;
  }
  const uint16_t written = static_cast<uint16_t>(Get(m, kIndexPorts + index));
  const int id = RegisterId(index);
  return id < 0 ? written : static_cast<uint16_t>((written & ~0x3Fu) | static_cast<uint16_t>(id));
}

void Send(const Board& board, Module& m) {
  const uint32_t length = Get(m, kTxLength);
  EthFrame f;
  f.destination.fill(0xFF);
  const uint8_t* mac = m.eeprom.image.size() >= kMacEepromOffset + 6 ? &m.eeprom.image[kMacEepromOffset] : nullptr;
  if (mac) std::copy(mac, mac + 6, f.source.begin());
  f.payload.resize(std::max<uint32_t>(length, 46), 0);
  for (uint32_t i = 0; i < length; ++i) {
    const uint32_t word = Get(m, kTxData + i / 2);
    f.payload[i] = static_cast<uint8_t>(i % 2 ? word >> 8 : word);
  }
  EthSend(PortOf(board, m), f);
  m.ports[kTxArmed] = 0;
}

void WriteIndex(Module& m, uint16_t index, uint16_t value) {
  m.ports[kIndexPorts + index] = value;
  if (index == 0x0146) {
    const uint32_t length = std::min<uint32_t>(value, 2 * kMaxWords);
    m.ports[kTxLength] = length;
    m.ports[kTxWords] = 0;
    m.ports[kTxArmed] = Get(m, kIndexPorts + 0x0144) == 0x00C0 && length > 0 ? 1 : 0;
  }
}

void WriteData(const Board& board, Module& m, uint16_t value) {
  if (!Get(m, kTxArmed)) return;
  const uint32_t n = Get(m, kTxWords);
  m.ports[kTxData + n] = value;
  m.ports[kTxWords] = n + 1;
  if (2 * (n + 1) >= Get(m, kTxLength)) Send(board, m);
}

bool Handles(const Module& m) { return !m.adapter && (m.type == 80 || m.type == 81); }

}  // namespace

void EthTransformerLoads(const Module& m, std::vector<PinLoad>& out) {
  const uint32_t open = OpenWindings(m);
  auto winding = [&](int a, int b) {
    PinLoad& l = out.emplace_back();
    l.a = PinName(a);
    l.b = PinName(b);
    l.ohms = kWindingOhms;
  };
  if (!(open & kOpenTxWinding)) winding(1, 2);
  if (!(open & kOpenRxWinding)) winding(3, 4);
}

PortSpec EthPortSpec() { return {"ETH", PortKind::Ethernet, {{"TX+", 1}, {"TX-", 2}, {"RX+", 3}, {"RX-", 4}}, 16}; }

bool IsEthController(const Module& m) { return Handles(m); }

uint16_t EthControllerRead(const Board& board, Module& m, uint16_t offset, int width) {
  uint16_t value = 0;
  if (offset == kRegData) value = ReadData(board, m);
  else if (offset == kRegIndexData) value = ReadIndex(board, m, StoredRegister(m, kRegIndex, 2));
  else value = StoredRegister(m, offset, 2);
  return width == 1 ? static_cast<uint16_t>(value & 0xFF) : value;
}

void EthControllerWrite(const Board& board, Module& m, uint16_t offset, int width, uint16_t value) {
  if (offset == kRegData) return WriteData(board, m, value);
  if (offset == kRegIndexData) return WriteIndex(m, StoredRegister(m, kRegIndex, 2), value);
  StoreRegister(m, offset, width, value);
}

void SetEthRegisterValue(Module& m, uint16_t index, uint16_t value) { m.ports[kValuePorts + index] = kForced | value; }
void SetOpenWindings(Module& m, uint32_t windings) { m.ports[kWindingPort] |= windings; }
uint32_t OpenWindings(const Module& m) { return Get(m, kWindingPort); }

bool HasMacChannel(const Module& m) { return Handles(m) || (m.IsCpu() && m.type == 12); }

void DeclareEthModulePorts(const Board&, const Module* module, std::vector<PortSpec>& out) {
  if (!module || !IsEthController(*module)) return;
  out.push_back(EthPortSpec());
}

// The window's registers through the port calls: plain stored words (the controller
// answers the CPU connection's I/O calls, which pass the board).
const ModuleModel kModelTN = {Handles, EthTransformerLoads, nullptr, nullptr, StoredRegister, StoreRegister};

}  // namespace bench
