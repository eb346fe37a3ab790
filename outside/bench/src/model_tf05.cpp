// The T-F05 PROFIBUS DP slave module's SPC3 controllers and the DP master stations on the
// wires' serial lines (bench/dp_slave.h).
//
// Telegrams on the line: 0x68, L, L, 0x68, destination, source, function, data, check sum
// (of destination to data), 0x16, L counting destination to data. The first data byte is
// the service; a slave's answer carries the service and a status byte (0 done) before its
// data. Set parameters carries a flag byte (1: marked wrong) and the watchdog time (u16 ms);
// the configuration check the identifier bytes; data exchange the master's outputs, its
// answer the slave's inputs; global control (to 127, unanswered) the command bits; new
// address the address.
#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include <nlohmann/json.hpp>

#include "bench/bench.h"
#include "bench/dp_slave.h"
#include "fieldbus_internal.h"
#include "model.h"
#include "wires_internal.h"

namespace bench {

namespace {

// Where the bench file's master is kept with the module: module ports from 0x3000.
constexpr uint32_t kMasterPorts = 0x3000, kMasterConfig = 0x3100, kMasterOutputs = 0x3200;
constexpr uint8_t kStart = 0x68, kEnd = 0x16, kMasterAddress = 1;
enum Service : uint8_t { kSetParameters = 1, kCheckConfiguration = 2, kDataExchange = 3, kGlobalControl = 4, kNewAddress = 5 };
// kNotReady answers a step that comes too early for the station's state; kRefused answers content
// that is not accepted, or an unknown service.
enum Answer : uint8_t { kDone = 0, kRefused = 1, kNotReady = 2 };
// The values are visible outside: DpSlaveStatus puts them at bit 4, and event 4 carries them
// shifted alike (0, 16, 32). Renumbering them changes both.
enum class DpState : uint8_t { kWaitParameters = 0, kWaitConfiguration = 1, kNormal = 2 };
enum class Watchdog : uint8_t { kBaudSearch = 0, kBaudControl = 1, kDpControl = 2 };
constexpr uint64_t kMs = 1000000;
constexpr uint64_t kRetryNs = 200 * kMs;  // a master's pause after a refused step (shorter than the silence)
// Being the largest value, it drops out of the minimum in DpNextDueNs; in a master it means that
// no answer is awaited.
constexpr uint64_t kNever = UINT64_MAX;

// An unknown rate code gives a baud of 0, so callers that take a code from outside check it with
// DpBaud first.
SerialSettings LineAt(uint8_t code) {
  SerialSettings s;
  s.type = LineType::Rs485;
  s.baud = DpBaud(code);
  s.dataBits = 8;
  s.parity = Parity::Even;
  s.stopHalves = 2;
  return s;
}

// Data 03 10 from station 1 to station 3 becomes 68 05 05 68 03 01 08 03 10 1F 16, the sum being 3
// + 1 + 8 + 3 + 16 = 31. The length is one byte, so the data may have at most 252 bytes.
std::vector<uint8_t> Telegram(uint8_t destination, uint8_t source, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> t;
  const uint8_t length = uint8_t(3 + data.size());
  t = {kStart, length, length, kStart, destination, source, 0x08};
  t.insert(t.end(), data.begin(), data.end());
  uint8_t sum = 0;
  for (size_t i = 4; i < t.size(); ++i) sum = uint8_t(sum + t[i]);
  t.push_back(sum);
  t.push_back(kEnd);
  return t;
}

struct Frame {
  uint8_t destination = 0, source = 0;
  std::vector<uint8_t> data;
};

// Takes the whole telegrams out of what a port received; a garbled character drops what
// was gathered (and is reported through `garbled`).
struct Gatherer {
  // An unfinished telegram waits here between calls, so a telegram may arrive in several pieces.
  std::vector<uint8_t> bytes;
  // Examines the buffer after each character and hands out a telegram once its last byte is in. A
  // telegram with a wrong check sum or end byte is removed silently; `garbled` reports flagged
  // characters only.
  std::vector<Frame> Take(const std::vector<SerialChar>& chars, bool* garbled) {
    std::vector<Frame> out;
    for (const SerialChar& c : chars) {
      if (c.flags) {
        bytes.clear();
        if (garbled) *garbled = true;
        continue;
      }
      bytes.push_back(c.value);
      while (!bytes.empty() && bytes[0] != kStart) bytes.erase(bytes.begin());
      if (bytes.size() < 4) continue;
      const size_t length = bytes[1];
      // Only one byte goes, because the real start may lie inside what looked like a header. The
      // minimum of 3 covers destination, source and function, and keeps the data range below from
      // running backwards.
      if (bytes[2] != length || bytes[3] != kStart || length < 3) {
        bytes.erase(bytes.begin());
        continue;
      }
      // The six extra bytes are the four of the header, the check sum and the end: a length of 5
      // means 11 bytes in all.
      if (bytes.size() < length + 6) continue;
      uint8_t sum = 0;
      for (size_t i = 4; i < 4 + length; ++i) sum = uint8_t(sum + bytes[i]);
      if (sum == bytes[4 + length] && bytes[5 + length] == kEnd)
        out.push_back({bytes[4], bytes[5], std::vector<uint8_t>(bytes.begin() + 7, bytes.begin() + 4 + std::ptrdiff_t(length))});
      bytes.erase(bytes.begin(), bytes.begin() + std::ptrdiff_t(length + 6));
    }
    return out;
  }
};

// Sizes of the slots an identifier list gives, and their directions.
struct Slot {
  bool input = false;
  size_t size = 0;
};
// 0x10 is one input byte, 0x21 two output bytes, and 0x51 two input words, so 4 bytes. An
// identifier with both direction bits or neither counts as an output.
std::vector<Slot> SlotsOf(const std::vector<uint8_t>& ids) {
  std::vector<Slot> out;
  for (uint8_t id : ids) out.push_back({(id & 0x30) == 0x10, size_t((id & 0x0F) + 1) * ((id & 0x40) ? 2 : 1)});
  return out;
}

struct Station {
  uint8_t address = 0;
  bool heard = false;  // the rate is found
  uint64_t lastHeardNs = 0;
  DpState state = DpState::kWaitParameters;
  // Differs from `heard`: a newly opened station is online though nothing was heard yet. Silence
  // clears both, and the next telegram sets both.
  bool online = true;
  // Two steps: `written` is what was handed in, and StartDpConfiguration copies it to `config`.
  // The master's check and the data exchange use `config` alone.
  std::vector<uint8_t> written, config;
  // Taken from the master's parameters; 0 leaves the watchdog off.
  uint32_t watchdogMs = 0;
  uint64_t triggeredNs = 0;
  // Keyed by the position in `config`. Input slots are filled through WriteDpSlot, output slots by
  // the master's data exchange.
  std::map<uint16_t, std::vector<uint8_t>> slots;
  bool stopped = false;  // control 167: passive idle, deaf to the master until the next 166
};

// The stations of a port share one receiver, hence one rate search and one gatherer.
struct Line {
  std::map<int, Station> stations;  // by channel
  uint8_t rateCode = 0;
  Gatherer gathered;
  std::string master;  // the bench file's master of the line, once joined
};

enum class Phase { kParameters, kConfiguration, kExchange };
struct Master {
  std::string port;  // its port: its own test port, or the far end of the slave's cable
  bool testPort = true;
  DpMasterSpec spec;
  // Starts as the address in `spec` and moves once the slave has accepted a new one; `spec` keeps
  // the old address.
  uint8_t slave = 3;
  Phase phase = Phase::kParameters;
  bool wrong = false;
  // Sent one per telegram, oldest first, ahead of everything else.
  std::vector<uint8_t> controls;
  std::optional<uint8_t> newAddress;
  uint64_t nextNs = 0;          // its next telegram
  uint64_t sentNs = 0;          // its last one
  uint64_t answerByNs = kNever;  // while it waits for an answer
  uint8_t asked = 0;             // the service it waits for
  Gatherer gathered;
  std::vector<uint8_t> inputs;
  uint64_t answeredNs = 0;  // the slave's last answer to a data exchange (0: none since the last loss)
};

// Guards the arrivals, the lines and the masters. The helpers below that use them expect it held,
// and since it is not recursive, code holding it must not call a function that locks it. Test
// ports are joined and left outside it.
std::mutex g_mutex;
// When characters sent by a station or master have all arrived: the stations look then.
std::set<uint64_t>& Arrivals() {
  // Allocated once and not freed, so it stays usable while other statics are destroyed at program
  // end. The lines and masters are kept the same way.
  static auto* arrivals = new std::set<uint64_t>;
  return *arrivals;
}
std::map<std::string, Line>& Lines() {
  static auto* lines = new std::map<std::string, Line>;
  return *lines;
}
std::map<std::string, Master>& Masters() {
  static auto* masters = new std::map<std::string, Master>;
  return *masters;
}

// The pointer is good only while g_mutex stays held, as closing the station or resetting erases
// it.
Station* StationOf(const std::string& port, int channel) {
  auto line = Lines().find(port);
  if (line == Lines().end()) return nullptr;
  auto s = line->second.stations.find(channel);
  return s == line->second.stations.end() ? nullptr : &s->second;
}

// Collects events for RunDpStations to return. Codes used here: 1 parameters refused, 2
// configuration refused, 3 line silent, 4 state changed, 5 global control, 7 new address, 8 rate
// found, 9 watchdog run out.
void Event(std::vector<DpEvent>& out, const std::string& port, int channel, uint8_t code, uint8_t parameter = 0) {
  out.push_back({port, channel, code, parameter});
}

// Records when the last character arrives, so that DpNextDueNs asks for a run at that moment. A
// telegram that could not be sent leaves no such entry.
void Send(const std::string& port, const std::vector<uint8_t>& telegram, uint64_t* doneNs) {
  uint64_t done = 0;
  if (SerialSend(port, telegram.data(), telegram.size(), &done) == WireResult::kOk) Arrivals().insert(done);
  if (doneNs) *doneNs = done;
}

// A station's fall to wait for parametrization.
void FallBack(std::vector<DpEvent>& out, const std::string& port, int channel, Station& s) {
  // Configuration and slot data stay, so the master only has to repeat its handshake.
  s.state = DpState::kWaitParameters;
  Event(out, port, channel, 4, 0);
}

// A station's answer to a telegram for it; none for a global control.
std::optional<std::vector<uint8_t>> Serve(std::vector<DpEvent>& out, const std::string& port, int channel, Station& s,
                                          const Frame& f, uint64_t now) {
  if (f.data.empty()) return std::nullopt;
  const uint8_t service = f.data[0];
  // The echoed service byte is what the master compares with the service it asked for.
  auto answer = [&](uint8_t status, std::vector<uint8_t> data = {}) {
    std::vector<uint8_t> a = {service, status};
    a.insert(a.end(), data.begin(), data.end());
    return a;
  };
  switch (service) {
    case kSetParameters: {
      // Service, flag and two watchdog bytes make the minimum of 4. A refusal leaves the state and
      // the old watchdog time as they were.
      if (f.data.size() < 4 || f.data[1]) {
        Event(out, port, channel, 1);
        return answer(kRefused);
      }
      s.watchdogMs = uint32_t(f.data[2] | f.data[3] << 8);
      // Accepted from any state, so new parameters also take a station out of data exchange until
      // its configuration is checked again.
      s.state = DpState::kWaitConfiguration;
      Event(out, port, channel, 4, 16);
      return answer(kDone);
    }
    case kCheckConfiguration: {
      if (s.state == DpState::kWaitParameters) return answer(kNotReady);
      const std::vector<uint8_t> expected(f.data.begin() + 1, f.data.end());
      // The lengths must be compared first: std::mismatch below walks the station's list as far as
      // the master's reaches. The parameter 255 marks a difference in length.
      if (expected.size() != s.config.size()) {
        Event(out, port, channel, 2, 255);
        return answer(kRefused);
      }
      auto differ = std::mismatch(expected.begin(), expected.end(), s.config.begin());
      if (differ.first != expected.end()) {
        // Reports the place of the first difference: 10 20 from the master against 10 21 here
        // gives 1.
        Event(out, port, channel, 2, uint8_t(differ.first - expected.begin()));
        return answer(kRefused);
      }
      // A repeated check during data exchange is answered, but it neither reports the state again
      // nor restarts the watchdog.
      if (s.state != DpState::kNormal) {
        s.state = DpState::kNormal;
        s.triggeredNs = now;
        Event(out, port, channel, 4, 32);
      }
      return answer(kDone);
    }
    case kDataExchange: {
      if (s.state != DpState::kNormal) return answer(kNotReady);
      const std::vector<Slot> slots = SlotsOf(s.config);
      // Byte 0 is the service, so the outputs start at 1.
      size_t at = 1;
      std::vector<uint8_t> inputs;
      for (uint16_t i = 0; i < slots.size(); ++i) {
        std::vector<uint8_t>& data = s.slots[i];
        // Fits the stored data to the configured size: a slot nobody wrote reads as zeros, and a
        // longer one is cut.
        data.resize(slots[i].size);
        if (slots[i].input) {
          inputs.insert(inputs.end(), data.begin(), data.end());
        } else {
          // With the configuration 10 21, the telegram 03 AA BB puts AA BB into slot 1, and the
          // answer carries the byte of slot 0. A short telegram leaves the remaining output bytes
          // at their earlier values; surplus bytes are ignored.
          for (size_t k = 0; k < data.size() && at < f.data.size(); ++k) data[k] = f.data[at++];
        }
      }
      return answer(kDone, inputs);
    }
    case kGlobalControl:
      if (f.data.size() >= 2) Event(out, port, channel, 5, f.data[1]);
      return std::nullopt;
    case kNewAddress:
      if (f.data.size() < 2) return answer(kRefused);
      // Changed before the answer is built, so the answer already carries the new address as its
      // source. The master does not compare the source.
      s.address = f.data[1];
      Event(out, port, channel, 7, f.data[1]);
      return answer(kDone);
    default: return answer(kRefused);
  }
}

// A line's stations at `now`: what arrived, the rate search, the watchdogs and silence.
void RunLine(std::vector<DpEvent>& out, const std::string& port, Line& line, uint64_t now) {
  // Arrivals are handled before the watchdogs and the silence check, so a telegram taken in this
  // run still counts against the silence.
  bool garbled = false;
  std::vector<Frame> frames = line.gathered.Take(SerialReceive(port), &garbled);
  const bool anyHeard = std::any_of(line.stations.begin(), line.stations.end(), [](const auto& s) { return s.second.heard; });
  // The rate moves on only when characters came in garbled, no telegram was readable and no
  // station has found the rate. One disturbed character on a working line therefore does not
  // restart the search.
  if (garbled && frames.empty() && !anyHeard) {
    line.rateCode = uint8_t((line.rateCode + 1) % 10);  // the search tries the next rate
    // What is flagged or half gathered belongs to the old rate, so both are cleared after the
    // switch.
    SetSerialSettings(port, LineAt(line.rateCode));
    ClearSerialFlags(port, 0xFF);
    line.gathered.bytes.clear();
  }
  for (const Frame& f : frames) {
    // Each station takes note of each telegram, whoever it is addressed to: any readable one
    // proves the rate and puts off the silence.
    for (auto& [channel, s] : line.stations) {
      if (!s.heard) {
        s.heard = true;
        s.online = true;
        Event(out, port, channel, 8, line.rateCode);
      }
      s.lastHeardNs = now;
      // A stopped station still keeps track of the line, but serves neither its own address nor
      // broadcasts.
      if ((f.destination != s.address && f.destination != kDpBroadcast) || s.stopped) continue;
      if (std::optional<std::vector<uint8_t>> a = Serve(out, port, channel, s, f, now))
        Send(port, Telegram(f.source, s.address, *a), nullptr);
    }
  }
  for (auto& [channel, s] : line.stations) {
    // Runs only during data exchange, and strictly after the time is up; DpNextDueNs adds 1 ns to
    // match.
    if (s.state == DpState::kNormal && s.watchdogMs && now > s.triggeredNs + uint64_t(s.watchdogMs) * kMs) {
      Event(out, port, channel, 9);
      FallBack(out, port, channel, s);
    }
    // Sends the station back to the rate search. The line keeps its last rate code, and the search
    // goes on from there once garbled characters arrive.
    if (s.heard && now > s.lastHeardNs + uint64_t(kDpSilenceMs) * kMs) {
      s.heard = false;
      s.online = false;
      s.state = DpState::kWaitParameters;
      Event(out, port, channel, 3);
    }
  }
}

// A master at `now`: its slave's answer, else its next telegram when due.
void RunMaster(Master& m, uint64_t now) {
  // Takes answers first, then deals with a missed one, then sends at most one telegram.
  for (const Frame& f : m.gathered.Take(SerialReceive(m.port), nullptr)) {
    // Passes over telegrams for others, answers to another service and answers that come after the
    // wait has ended. Two bytes are needed for the service and the status.
    if (f.destination != kMasterAddress || f.data.size() < 2 || f.data[0] != m.asked || m.answerByNs == kNever) continue;
    m.answerByNs = kNever;
    // Sending had moved the next telegram to the end of the wait; an answer brings it back to one
    // cycle after the last sending, though not into the past. A cycle of 0 counts as 1 ms.
    m.nextNs = std::max(now, m.sentNs + uint64_t(std::max<uint32_t>(m.spec.cycleMs, 1)) * kMs);
    const bool done = f.data[1] == kDone;
    switch (f.data[0]) {
      case kSetParameters:
        m.phase = done ? Phase::kConfiguration : Phase::kParameters;
        if (!done) m.nextNs = now + kRetryNs;
        break;
      case kCheckConfiguration:
        m.phase = done ? Phase::kExchange : Phase::kParameters;
        if (!done) m.nextNs = now + kRetryNs;
        break;
      case kDataExchange:
        if (done) {
          // The inputs follow the service and status bytes.
          m.inputs.assign(f.data.begin() + 2, f.data.end());
          m.answeredNs = now;
        } else {
          m.phase = Phase::kParameters;
        }
        break;
      case kNewAddress:
        // The master follows the slave to its new address only if the slave accepted it; the
        // request is dropped either way.
        if (done && m.newAddress) m.slave = *m.newAddress;
        m.newAddress.reset();
        break;
    }
  }
  if (m.answerByNs != kNever) {
    if (now < m.answerByNs) return;
    m.answerByNs = kNever;  // no answer: the slave is parameterised again
    // A lost answer in the configuration phase repeats that check. A slave that has lost its
    // parameters meanwhile answers not ready, and that leads back to the parameters.
    if (m.phase == Phase::kExchange) m.phase = Phase::kParameters;
    m.inputs.clear();
    m.answeredNs = 0;
  }
  if (now < m.nextNs) return;
  std::vector<uint8_t> data;
  uint8_t destination = m.slave;
  // One telegram a turn: queued global controls first, then a new address, then whatever the phase
  // calls for.
  if (!m.controls.empty()) {
    data = {kGlobalControl, m.controls.front()};
    m.controls.erase(m.controls.begin());
    destination = kDpBroadcast;
  } else if (m.newAddress) {
    data = {kNewAddress, *m.newAddress};
  } else if (m.phase == Phase::kParameters) {
    data = {kSetParameters, uint8_t(m.wrong ? 1 : 0), uint8_t(m.spec.watchdogMs), uint8_t(m.spec.watchdogMs >> 8)};
  } else if (m.phase == Phase::kConfiguration) {
    data = {kCheckConfiguration};
    data.insert(data.end(), m.spec.config.begin(), m.spec.config.end());
  } else {
    data = {kDataExchange};
    data.insert(data.end(), m.spec.outputs.begin(), m.spec.outputs.end());
  }
  const std::vector<uint8_t> telegram = Telegram(destination, kMasterAddress, data);
  uint64_t done = now;
  Send(m.port, telegram, &done);
  m.sentNs = now;
  m.nextNs = now + uint64_t(std::max<uint32_t>(m.spec.cycleMs, 1)) * kMs;
  // A broadcast gets no answer, so the master just goes on after a cycle.
  if (destination != kDpBroadcast) {
    m.asked = data[0];
    // Time for the answer: the telegram, the slave's turn, an answer of the longest kind.
    const uint64_t charNs = SerialCharNs(LineAt(m.spec.baudCode));
    // At 1.5 Mbit/s and 11 bits a character, 300 characters take about 2.2 ms, so the wait ends
    // some 4.2 ms after the telegram is out.
    m.answerByNs = done + 2 * kMs + charNs * 300;
    // No second telegram goes out while an answer may still come, even if the cycle is shorter
    // than the wait.
    m.nextNs = std::max(m.nextNs, m.answerByNs);
  }
}

// The port a bench-file cable joins `port` to (plugged or not), "" for none.
std::string CableFarEnd(const std::string& port) {
  // Goes by the cables' addresses; the first cable that names the port decides.
  std::string out;
  WithWires([&](Wires& w) {
    const PortInfo* p = w.Find(port);
    if (!p) return;
    for (const CableSpec& c : w.Cache().cables) {
      if (c.a == p->address) out = c.b;
      else if (c.b == p->address) out = c.a;
      if (!out.empty()) return;
    }
  });
  return out;
}

// A master sending from `port` at its rate.
void StartMaster(const std::string& name, const std::string& port, bool testPort, const DpMasterSpec& spec) {
  // Replaces a master of the same name with a fresh one that starts at the parameters, its first
  // telegram due at once.
  SetSerialSettings(port, LineAt(spec.baudCode));
  std::lock_guard lock(g_mutex);
  Master& m = Masters()[name];
  m = Master{};
  m.port = port;
  m.testPort = testPort;
  m.spec = spec;
  m.slave = spec.address;
  m.nextNs = WireNowNs();
}

uint32_t PortValue(const Module& m, uint32_t port) {
  auto it = m.ports.find(port);
  return it == m.ports.end() ? 0 : it->second;
}

// Takes up to two digits at a time, spaces being optional: "1020" and "10 20" both give 10 20, and
// "2 F0" gives 02 F0. Empty text is an empty list; anything else that is not hex gives nothing.
std::optional<std::vector<uint8_t>> HexBytes(const std::string& text) {
  std::vector<uint8_t> out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    size_t used = 0;
    unsigned v = 0;
    try {
      v = unsigned(std::stoul(text.substr(i, 2), &used, 16));
    } catch (...) {
      return std::nullopt;
    }
    if (!used) return std::nullopt;
    out.push_back(uint8_t(v));
    i += used;
  }
  return out;
}

}  // namespace

bool IsDpSlaveModule(const Module& m) { return m.type == kDpSlaveModuleType && !m.adapter; }

// The index is the code shown in the status word and in event 8. The rate search steps through
// these ten entries, so its modulus goes with the table; 0 marks an unknown code.
uint32_t DpBaud(uint8_t code) {
  static const uint32_t rates[] = {12000000, 6000000, 3000000, 1500000, 500000, 187500, 93750, 45450, 19200, 9600};
  return code < 10 ? rates[code] : 0;
}

// ---- The T-F05 on the test adapter's nets ----
// Each fieldbus channel has a ground plane of its own (isolated group GND1 for channel 0,
// GND2 for channel 1): ground pins A1 and A9 (A11 and A19) joined inside by 1 ohm, and its
// 5 V supply at A2 over A1 (A12 over A11) behind 10 ohms. A T-F05-1 has channel 0 only.
namespace {

// Two ground pins of 0.5 ohm each to the channel's net make the 1 ohm between them.
constexpr double kTf05GroundOhms = 0.5, kTf05FiveVoltOhms = 10;

void Tf05Loads(const Module& m, std::vector<PinLoad>& out) {
  for (int c = 0; c < DpSlaveChannels(m); ++c) {
    const std::string ground = "GND" + std::to_string(c + 1);
    const int base = 10 * c;
    for (int pin : {base + 1, base + 9})
      if (!m.pins.openGround.count(pin)) out.push_back({PinName(pin), ground, m.pins.groundOhms.value_or(kTf05GroundOhms), {}, {}});
    // The supply is referred to the ground pin beside it, not to the net, so its voltage over that
    // pin stays even when the pin's own joint is open.
    out.push_back({PinName(base + 2), PinName(base + 1), kTf05FiveVoltOhms, FiveVoltsFault(m, base + 2).value_or(5.0), {}});
  }
}

}  // namespace

const ModuleModel kModelTF05 = {&IsDpSlaveModule, &Tf05Loads, nullptr, nullptr};

void DeclareDpSlavePorts(const Board&, const Module* module, std::vector<PortSpec>& out) {
  if (!module || !IsDpSlaveModule(*module)) return;
  out.push_back({"DP", PortKind::Serial, {{"D+", 3}, {"D-", 8}}, 1024});
}

namespace {

// A master's keys of one bench-file object into `spec`.
void ReadDpKeys(const nlohmann::json& o, const std::string& at, const AdapterFail& fail, DpMasterSpec& spec) {
  // A missing key leaves the field at what it held. The limit is checked before the conversion to
  // the field's type, so nothing is cut off.
  auto number = [&](const char* key, uint32_t max, auto& out) {
    auto v = o.find(key);
    if (v == o.end()) return;
    if (!v->is_number_unsigned() || v->get<uint64_t>() > max) return fail(at + "/" + key, "a number up to " + std::to_string(max) + " is expected");
    out = static_cast<std::remove_reference_t<decltype(out)>>(v->get<uint64_t>());
  };
  auto bytes = [&](const char* key, std::vector<uint8_t>& out) {
    auto v = o.find(key);
    if (v == o.end()) return;
    // At 244 bytes a telegram's length is 3 + 1 + 244 = 248, which still fits its single byte.
    std::optional<std::vector<uint8_t>> b = v->is_string() ? HexBytes(v->get<std::string>()) : std::nullopt;
    if (!b || b->size() > 244) return fail(at + "/" + key, "hex bytes such as \"10 20\" are expected");
    out = *b;
  };
  // Stops at 126 because 127 is the broadcast address.
  number("address", 126, spec.address);
  number("baud", 9, spec.baudCode);
  number("watchdogMs", 65535, spec.watchdogMs);
  number("cycleMs", 10000, spec.cycleMs);
  bytes("config", spec.config);
  bytes("outputs", spec.outputs);
}

// The first port marks that a master exists. Each list has its length first and its bytes after
// it: 244 bytes end at 0x31F4, short of the outputs at 0x3200.
void StoreDpMaster(const DpMasterSpec& spec, Module& m) {
  m.ports[kMasterPorts] = 1;
  m.ports[kMasterPorts + 1] = spec.address;
  m.ports[kMasterPorts + 2] = spec.baudCode;
  m.ports[kMasterPorts + 3] = spec.watchdogMs;
  m.ports[kMasterPorts + 4] = spec.cycleMs;
  m.ports[kMasterConfig] = uint32_t(spec.config.size());
  for (size_t i = 0; i < spec.config.size(); ++i) m.ports[kMasterConfig + 1 + uint32_t(i)] = spec.config[i];
  m.ports[kMasterOutputs] = uint32_t(spec.outputs.size());
  for (size_t i = 0; i < spec.outputs.size(); ++i) m.ports[kMasterOutputs + 1 + uint32_t(i)] = spec.outputs[i];
}

}  // namespace

void ReadDpMaster(const nlohmann::json& j, const std::string& ptr, const AdapterFail& fail, Module& m) {
  auto it = j.find("dpMaster");
  if (it == j.end()) return;
  const std::string at = ptr + "/dpMaster";
  if (m.type != kDpSlaveModuleType) return fail(at, "only a T-F05 has a DP master on its line");
  if (!it->is_object()) return fail(at, "an object is expected");
  DpMasterSpec spec;
  ReadDpKeys(*it, at, fail, spec);
  StoreDpMaster(spec, m);
}

void ReadFieldbusMasterDp(const nlohmann::json& j, const std::string& ptr, const AdapterFail& fail, Module& m) {
  auto it = j.find("dp");
  if (it == j.end()) return;
  const std::string at = ptr + "/dp";
  if (!it->is_object()) return fail(at, "an object is expected");
  DpMasterSpec spec;
  ReadDpKeys(*it, at, fail, spec);
  // ReadDpKeys accepts every key in either object, so keys in the wrong one are caught here for
  // the master and below for the slave.
  for (const char* key : {"address", "config", "watchdogMs", "outputs"})
    if (it->contains(key)) return fail(at + "/" + key, "a key of a slave (\"slaves\") is expected");
  auto slaves = it->find("slaves");
  if (slaves != it->end()) {
    // The master's station serves one slave.
    if (!slaves->is_array() || slaves->size() != 1 || !(*slaves)[0].is_object())
      return fail(at + "/slaves", "a list of one slave is expected");
    ReadDpKeys((*slaves)[0], at + "/slaves/0", fail, spec);
    for (const char* key : {"baud", "cycleMs"})
      if ((*slaves)[0].contains(key)) return fail(at + "/slaves/0/" + key, "a key of the master is expected");
  }
  StoreDpMaster(spec, m);
}

// Reads back the layout of StoreDpMaster. The lengths are capped again, so a port value changed
// from elsewhere cannot make the lists longer than a telegram carries.
std::optional<DpMasterSpec> BenchDpMaster(const Module& m) {
  if (!PortValue(m, kMasterPorts)) return std::nullopt;
  DpMasterSpec spec;
  spec.address = uint8_t(PortValue(m, kMasterPorts + 1));
  spec.baudCode = uint8_t(PortValue(m, kMasterPorts + 2));
  spec.watchdogMs = PortValue(m, kMasterPorts + 3);
  spec.cycleMs = PortValue(m, kMasterPorts + 4);
  for (uint32_t i = 0; i < std::min<uint32_t>(PortValue(m, kMasterConfig), 244); ++i)
    spec.config.push_back(uint8_t(PortValue(m, kMasterConfig + 1 + i)));
  for (uint32_t i = 0; i < std::min<uint32_t>(PortValue(m, kMasterOutputs), 244); ++i)
    spec.outputs.push_back(uint8_t(PortValue(m, kMasterOutputs + 1 + i)));
  return spec;
}

// Derived from the port alone, so the same port always leads to the same master: "M1/X:DP" gives
// "dpmaster-M1-X-DP".
std::string BenchDpMasterName(const std::string& port) {
  std::string name = "dpmaster-" + port;
  std::replace_if(name.begin(), name.end(), [](char c) { return c == '/' || c == ':'; }, '-');
  return name;
}

// The rate is checked before joining, so an unknown one leaves no test port behind.
WireResult JoinDpMaster(const std::string& name, const std::string& target, const DpMasterSpec& spec) {
  if (!DpBaud(spec.baudCode)) return WireResult::kBadFrame;
  const WireResult r = JoinTestPort(name, PortKind::Serial, target);
  if (r != WireResult::kOk) return r;
  StartMaster(name, TestPort(name), true, spec);
  return WireResult::kOk;
}

void LeaveDpMaster(const std::string& name) {
  // Stays true for an unknown name, so a test port without a master is left as well. A master at a
  // cable's far end has none to leave.
  bool testPort = true;
  {
    std::lock_guard lock(g_mutex);
    auto it = Masters().find(name);
    if (it != Masters().end()) testPort = it->second.testPort;
    Masters().erase(name);
  }
  if (testPort) LeaveTestPort(name);
}

namespace {
// Runs `f` with g_mutex held, so `f` must not call anything that locks it. A false result means
// there is no such master.
template <class F>
bool OnMaster(const std::string& name, F f) {
  std::lock_guard lock(g_mutex);
  auto it = Masters().find(name);
  if (it == Masters().end()) return false;
  f(it->second);
  return true;
}
}  // namespace

bool DpMasterPresent(const std::string& name) {
  return OnMaster(name, [](Master&) {});
}
bool DpMasterControl(const std::string& name, uint8_t command) {
  return OnMaster(name, [&](Master& m) { m.controls.push_back(command); });
}
// Takes effect when the slave accepts it. Until then a later call replaces the address, and a lost
// answer makes the master ask again.
bool DpMasterSetSlaveAddress(const std::string& name, uint8_t address) {
  return OnMaster(name, [&](Master& m) { m.newAddress = address; });
}
// Starts the handshake again. While the mark stays, the slave refuses the parameters and the
// master repeats them after each 200 ms pause.
bool DpMasterMarkParametersWrong(const std::string& name, bool wrong) {
  return OnMaster(name, [&](Master& m) {
    m.wrong = wrong;
    m.phase = Phase::kParameters;
  });
}
std::vector<uint8_t> DpMasterInputs(const std::string& name) {
  std::vector<uint8_t> out;
  OnMaster(name, [&](Master& m) { out = m.inputs; });
  return out;
}
void StartDpMasterAt(const std::string& name, const std::string& port, const DpMasterSpec& spec) {
  if (DpBaud(spec.baudCode)) StartMaster(name, port, false, spec);
}
// Bytes between the old end and `offset` become 0.
bool DpMasterSetOutput(const std::string& name, size_t offset, uint8_t value) {
  return OnMaster(name, [&](Master& m) {
    if (m.spec.outputs.size() <= offset) m.spec.outputs.resize(offset + 1);
    m.spec.outputs[offset] = value;
  });
}
bool DpMasterSlaveAnswered(const std::string& name) {
  bool out = false;
  const uint64_t now = WireNowNs();
  OnMaster(name, [&](Master& m) {
    // The last cycle: one cycle and the time an answer may take, from the last answer on.
    const uint64_t cycleNs = uint64_t(std::max<uint32_t>(m.spec.cycleMs, 1)) * kMs;
    // With a 10 ms cycle at 1.5 Mbit/s the last answer stays good for about 10 + 2 + 2.2 = 14.2
    // ms.
    const uint64_t answerNs = 2 * kMs + SerialCharNs(LineAt(m.spec.baudCode)) * 300;
    out = m.phase == Phase::kExchange && m.answeredNs && now <= m.answeredNs + cycleNs + answerNs;
  });
  return out;
}
// Looks at the phase alone, so it stays true after the slave falls silent until the wait for an
// answer runs out; DpMasterSlaveAnswered also looks at the time.
bool DpMasterExchanging(const std::string& name) {
  bool out = false;
  OnMaster(name, [&](Master& m) { out = m.phase == Phase::kExchange; });
  return out;
}

WireResult OpenDpSlave(const std::string& port, int channel, uint8_t address, const std::optional<DpMasterSpec>& master) {
  if (channel != 0 && channel != 1) return WireResult::kNoPort;
  std::optional<SerialSettings> settings = GetSerialSettings(port);
  if (!settings) return WireResult::kNoPort;
  bool first = false;
  std::string join;
  {
    std::lock_guard lock(g_mutex);
    // Must be asked before the next statement, which creates the line.
    first = !Lines().count(port);
    Line& line = Lines()[port];
    Station& s = line.stations[channel];
    // Opening an open station again starts it over: configuration, slots and state are gone.
    s = Station{};
    s.address = address;
    s.triggeredNs = WireNowNs();
    // The first station to bring a master gives the line its name; CloseDpSlave uses that name to
    // take the master away.
    if (master && line.master.empty()) join = line.master = BenchDpMasterName(port);
  }
  if (first) {
    // A controller that starts anew has nothing received: what reached the port before
    // (at the rate of an earlier search) is gone.
    SetSerialSettings(port, LineAt(0));
    SerialReceive(port);
    ClearSerialFlags(port, 0xFF);
  }
  if (!join.empty() && !DpMasterPresent(join)) {
    // On the module's own line, or at the far end of a cable that joins the port elsewhere.
    const std::string far = CableFarEnd(port);
    if (far.empty()) JoinDpMaster(join, port, *master);
    else StartMaster(join, far, false, *master);
  }
  return WireResult::kOk;
}

void CloseDpSlave(const std::string& port, int channel) {
  std::string master;
  {
    std::lock_guard lock(g_mutex);
    auto line = Lines().find(port);
    if (line == Lines().end()) return;
    // The line and its master stay as long as another channel still has a station on the port.
    line->second.stations.erase(channel);
    if (!line->second.stations.empty()) return;
    master = line->second.master;
    Lines().erase(line);
  }
  if (!master.empty()) LeaveDpMaster(master);
}

bool DpSlaveOpen(const std::string& port, int channel) {
  std::lock_guard lock(g_mutex);
  return StationOf(port, channel) != nullptr;
}

// Has no effect on the running station until StartDpConfiguration takes it over.
void WriteDpConfiguration(const std::string& port, int channel, const std::vector<uint8_t>& bytes) {
  std::lock_guard lock(g_mutex);
  if (Station* s = StationOf(port, channel)) s->written.assign(bytes.begin(), bytes.begin() + std::ptrdiff_t(std::min<size_t>(bytes.size(), 244)));
}

// Also ends a stop: the station serves the master again, but needs new parameters first, since
// stopping reset its state.
void StartDpConfiguration(const std::string& port, int channel) {
  std::lock_guard lock(g_mutex);
  if (Station* s = StationOf(port, channel)) {
    s->config = s->written;
    s->stopped = false;
  }
}

void StopDpSlave(const std::string& port, int channel) {
  std::lock_guard lock(g_mutex);
  if (Station* s = StationOf(port, channel)) {
    s->stopped = true;
    s->state = DpState::kWaitParameters;
  }
}

int DpSlaveChannels(const Module& m) { return m.variant == 0 ? 1 : 2; }

std::vector<uint8_t> DpSlaveConfiguration(const std::string& port, int channel) {
  std::lock_guard lock(g_mutex);
  Station* s = StationOf(port, channel);
  return s ? s->config : std::vector<uint8_t>{};
}

// Has to come again within the watchdog time during data exchange; the master's telegrams do not
// restart it.
void TriggerDpWatchdog(const std::string& port, int channel) {
  std::lock_guard lock(g_mutex);
  if (Station* s = StationOf(port, channel)) s->triggeredNs = WireNowNs();
}

void WriteDpSlot(const std::string& port, int channel, uint16_t slot, const std::vector<uint8_t>& bytes) {
  std::lock_guard lock(g_mutex);
  if (Station* s = StationOf(port, channel)) s->slots[slot] = bytes;
}

std::vector<uint8_t> ReadDpSlot(const std::string& port, int channel, uint16_t slot) {
  std::lock_guard lock(g_mutex);
  Station* s = StationOf(port, channel);
  if (!s) return {};
  auto it = s->slots.find(slot);
  return it == s->slots.end() ? std::vector<uint8_t>{} : it->second;
}

// A station online in data exchange at rate code 3 gives 1 + 0x20 + 0x80 + 0x300 = 0x3A1 below the
// version in the top four bits. Without a station only the version remains.
uint16_t DpSlaveStatus(const std::string& port, int channel) {
  std::lock_guard lock(g_mutex);
  auto line = Lines().find(port);
  Station* s = StationOf(port, channel);
  if (!s) return uint16_t(kSpc3Version << 12);
  // Follows from the rate search and the state, so it does not show whether a watchdog time is
  // set.
  const Watchdog w = !s->heard ? Watchdog::kBaudSearch : s->state == DpState::kNormal ? Watchdog::kDpControl : Watchdog::kBaudControl;
  uint16_t status = uint16_t(kSpc3Version << 12);
  if (s->online) status |= 1;
  status |= uint16_t(uint16_t(s->state) << 4);
  status |= uint16_t(uint16_t(w) << 6);
  status |= uint16_t((line->second.rateCode & 0x0F) << 8);  // found, or being tried
  return status;
}

std::vector<DpEvent> RunDpStations() {
  std::vector<DpEvent> out;
  std::lock_guard lock(g_mutex);
  const uint64_t now = WireNowNs();
  // Past arrivals have to go, or DpNextDueNs would keep asking for a run at a time already over.
  Arrivals().erase(Arrivals().begin(), Arrivals().upper_bound(now));
  // The slaves take what arrived before the masters look for their answers.
  for (auto& [port, line] : Lines()) RunLine(out, port, line, now);
  for (auto& [name, m] : Masters()) RunMaster(m, now);
  return out;
}

uint64_t DpNextDueNs() {
  std::lock_guard lock(g_mutex);
  uint64_t next = kNever;
  for (auto& [name, m] : Masters()) next = std::min({next, m.nextNs, m.answerByNs});
  for (auto& [port, line] : Lines()) {
    for (auto& [channel, s] : line.stations) {
      // RunLine compares with "later than", so a run at the exact limit would do nothing; the
      // extra nanosecond lets it act.
      if (s.state == DpState::kNormal && s.watchdogMs) next = std::min(next, s.triggeredNs + uint64_t(s.watchdogMs) * kMs + 1);
      if (s.heard) next = std::min(next, s.lastHeardNs + uint64_t(kDpSilenceMs) * kMs + 1);
    }
  }
  if (!Arrivals().empty()) next = std::min(next, *Arrivals().begin());
  return next;
}

bool DpStationsActive() {
  std::lock_guard lock(g_mutex);
  return !Lines().empty() || !Masters().empty();
}

// The names are gathered before the maps are emptied, and the test ports are left once the lock is
// released. Masters at a cable's far end need no leaving.
void ResetDpStations() {
  std::vector<std::string> masters;
  {
    std::lock_guard lock(g_mutex);
    for (auto& [name, m] : Masters())
      if (m.testPort) masters.push_back(name);
    Masters().clear();
    Lines().clear();
    Arrivals().clear();
  }
  for (const std::string& name : masters) LeaveTestPort(name);
}

}  // namespace bench
