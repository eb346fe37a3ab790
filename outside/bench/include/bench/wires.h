// The bench's wires: serial lines, CAN buses and Ethernet segments between the ports of
// modules (and of older-family boards' links), the PC's serial ports and test ports.
//
// A module model declares its ports (AddPortModel): a name ("A", "CAN0", "ETH", "DP"), a
// kind and the connector pins of its signals. Ports meet
//  - through the test adapter under the module: while its closed relays join the signal
//    pins (TxD to RxD, RTS to CTS, DTR to DSR and DCD; both wires of an RS-422 or RS-485
//    pair; CAN-H and CAN-L; an Ethernet TX pair to an RX pair);
//  - through a cable of the bench file ("cables"), plugged or not (SetCablePlugged);
//  - through the module's wiring in the bench file where no adapter is below ("serial":
//    "crossed" to the module's other channel, "loopback", "open"; "can": a bus name;
//    "ethernet": a segment name);
//  - as a PC serial port: a cable end "COMn" is served on a pseudo-terminal registered as
//    COMn in each process, so the suite's serial code talks to the port;
//  - as a test port: a test joins a line, bus or segment (JoinTestPort) and uses the same
//    calls as a model.
//
// Everything that travels is "done at time T" on the bench clock, in nanoseconds: a
// character arrives when its last bit has passed, a frame when its last bit has. A receiver
// takes what has arrived at the moment it looks. The state of every port (settings, queues,
// what is on its way, flags, counters) and of the cables is shared by the processes on the
// bench, as the boards' volatile state is.
//
// A port is named by its address: "board/slot:layer/port" ("18/1:1/DP"), "board/slot/port"
// for an older-family module (layer 0), "board/L/port" for a link L of an older-family
// board ("3/A/CAN0"), "COMn" for the PC's port and "test/NAME" for a test port. A port of
// layer 0 answers to both "board/slot/port" and "board/slot:0/port".
//
// The calls take the adapters' boards' locks briefly before the wires' own lock, never
// while holding it; a model may call them from inside a change of its own board. Inside a
// change a call does not wait for a board that another process is changing: it sees that
// board's adapter as it last read it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "win32/export.h"

KRT_BEGIN_EXPORTS
namespace bench {

struct Board;
struct Module;

enum class PortKind : uint8_t { Serial, Can, Ethernet };

// A port as its module's model declares it. Signal names: serial RS-232 "TxD", "RxD",
// "RTS", "CTS", "DTR", "DSR", "DCD"; RS-422 "TX+", "TX-", "RX+", "RX-"; RS-485 the pair
// "D+", "D-"; CAN "CAN-H", "CAN-L"; Ethernet "TX+", "TX-", "RX+", "RX-". A signal without a
// pin is not on the connector (the adapter cannot reach it).
struct PortSpec {
  std::string name;
  PortKind kind = PortKind::Serial;
  std::map<std::string, int> pins;  // signal -> connector pin, 1..40
  uint32_t queueSize = 16;          // the receiver's queue: characters or frames
  char link = 0;                    // older family: the board's link letter ('A'..), 0 for a module's port
};

// Faults of a port (bench file: the module's "wireFaults" by port).
struct PortFaults {
  uint32_t lostEvery = 0;     // every n-th character or frame the port sends is lost
  uint32_t lostNext = 0;      // the next n it sends are lost
  bool garbledFirst = false;  // the first byte of every send arrives garbled
  bool deadDriver = false;    // the port sends nothing
  std::map<std::string, bool> stuckModem;  // modem lines stuck at a level: "RTS", "DTR", "CTS", "DSR", "DCD"
  uint32_t busyCalls = 0;     // the first n sends find the line or bus busy
  bool operator==(const PortFaults&) const = default;
};

// A module model's declaration of ports: `module` is null for the ports of the board's own
// links. A module's ports follow from the module alone (its type, variant); of the board a
// declarer may use the family and, for links, the kind. The first model that declares
// ports for a place is its model.
using PortDeclarer = void (*)(const Board& board, const Module* module, std::vector<PortSpec>& out);
void AddPortModel(PortDeclarer declarer);
void RemovePortModel(PortDeclarer declarer);

// The ports declared for a board's module (or, with module null, its links).
std::vector<PortSpec> DeclaredPorts(const Board& board, const Module* module);
// The address of a module's port, as the wires name it ("b/s/P" for an older-family module,
// "b/s:l/P" otherwise).
std::string PortAddress(const Board& board, const Module& module, const std::string& port);

// Results of the wires' calls.
enum class WireResult : uint8_t {
  kOk,
  kNoPort,       // no port of that address (or no bench)
  kWrongKind,    // the port is of another kind
  kBusy,         // the bus or line stays busy (a fault of the bench file)
  kBusOff,       // a CAN node that is bus off
  kNotStarted,   // a CAN node not started
  kBadFrame,     // a frame the medium cannot carry (length)
};

// Cables of the bench file, by name: plugged or not, for every process on the bench.
bool SetCablePlugged(const std::string& name, bool plugged, std::string* error);
std::optional<bool> CablePlugged(const std::string& name);

// A test port of the given kind that joins `target`: a port's address (serial: as a
// crossed cable to it; CAN, Ethernet: the bus or segment that port is on) or, for CAN and
// Ethernet, a bus or segment name of the bench file. A test port stays until
// LeaveTestPort; it is shared by the processes on the bench.
WireResult JoinTestPort(const std::string& name, PortKind kind, const std::string& target);
void LeaveTestPort(const std::string& name);
inline std::string TestPort(const std::string& name) { return "test/" + name; }

// The bench clock in nanoseconds (NowMs() scaled).
uint64_t WireNowNs();

// ---- Serial lines ----
enum class LineType : uint8_t { Rs232, Rs422, Rs485 };
enum class Parity : uint8_t { None, Odd, Even, Mark, Space };
struct SerialSettings {
  LineType type = LineType::Rs232;
  uint32_t baud = 9600;
  uint8_t dataBits = 8;       // 5 to 8
  Parity parity = Parity::None;
  uint8_t stopHalves = 2;     // stop bits in halves: 2 = 1, 3 = 1.5, 4 = 2
  bool receiverOn = true;
  bool driverOn = true;       // RS-485: the driver drives the pair
  bool operator==(const SerialSettings&) const = default;
};
// The receiver's flags: sticky until the model clears them; a character also carries those
// that it arrived with.
namespace serial_flag {
constexpr uint8_t kOverflow = 1;  // a character found the queue full and was dropped
constexpr uint8_t kFraming = 2;   // rate, size or stop bits disagree: garbled
constexpr uint8_t kParity = 4;    // parity disagrees
constexpr uint8_t kBreak = 8;     // a break arrived (as a 0 character)
}  // namespace serial_flag
struct SerialChar {
  uint8_t value = 0;
  uint8_t flags = 0;
  uint64_t atNs = 0;  // when its last bit had passed
};
struct ModemInputs {
  bool cts = false, dsr = false, dcd = false;
};

WireResult SetSerialSettings(const std::string& port, const SerialSettings& settings);
std::optional<SerialSettings> GetSerialSettings(const std::string& port);
// How long one character takes with these settings, in nanoseconds.
uint64_t SerialCharNs(const SerialSettings& s);
// Sends characters back to back, from when the transmitter is free; `doneNs` (optional)
// gets the time the last one has left.
WireResult SerialSend(const std::string& port, const uint8_t* data, size_t size, uint64_t* doneNs = nullptr);
// A break of one character's time.
WireResult SerialSendBreak(const std::string& port);
// Takes up to `max` characters that have arrived.
std::vector<SerialChar> SerialReceive(const std::string& port, size_t max = SIZE_MAX);
size_t SerialPending(const std::string& port);  // arrived and not taken
uint8_t SerialFlags(const std::string& port);
void ClearSerialFlags(const std::string& port, uint8_t mask);
WireResult SetModemOutputs(const std::string& port, bool rts, bool dtr);
ModemInputs GetModemInputs(const std::string& port);

// ---- CAN buses ----
struct CanFrame {
  uint32_t id = 0;
  bool extended = false;  // 29-bit identifier
  bool remote = false;
  uint8_t length = 0;     // 0 to 8
  std::array<uint8_t, 8> data{};
  uint64_t atNs = 0;      // arrival (received frames)
};
enum class CanState : uint8_t { Active, Passive, BusOff };
enum class CanError : uint8_t { None, Ack, Stuff };
struct CanStatus {
  uint16_t tec = 0, rec = 0;
  CanState state = CanState::Active;
  CanError lastError = CanError::None;
  bool overflow = false;   // a frame found the queue full and was dropped
  bool started = false;
  uint32_t bitRate = 0;
};
// Bits of a frame on the bus: 47 + 8 x length (29-bit: 67 + 8 x length, a remote frame
// without its data) plus the stuff bits its contents need.
uint32_t CanFrameBits(const CanFrame& f);

// (Re-)initialises the node: its bit rate, counters 0, error active, started or not. A
// bus-off node comes back only through this call.
WireResult CanInit(const std::string& port, uint32_t bitRate, bool started = true);
// Sends a frame at the bus's next free moment: every other started node at the same rate
// receives (and acknowledges) it; without one the sender gets an acknowledgement error;
// nodes at other rates see a stuff error. `doneNs` gets the end of the frame.
WireResult CanSend(const std::string& port, const CanFrame& frame, uint64_t* doneNs = nullptr);
std::optional<CanFrame> CanReceive(const std::string& port);
CanStatus GetCanStatus(const std::string& port);
void ClearCanErrors(const std::string& port);  // last error and overflow (counters stay)
// A transmit object that answers a remote frame of its identifier (length 0 .. 8); remove
// it with `remove`.
WireResult CanSetTransmitObject(const std::string& port, const CanFrame& frame, bool remove = false);
// The node's terminator: 120 ohms across its CAN-H and CAN-L pins while on, a load on the
// adapter's nets (module state: set it inside a change of the module's board).
void SwitchCanTerminator(Module& module, const std::string& port, bool on);
constexpr double kCanTerminatorOhms = 120;

// ---- Ethernet segments ----
using MacAddress = std::array<uint8_t, 6>;
struct EthFrame {
  MacAddress destination{}, source{};
  uint16_t type = 0;
  std::vector<uint8_t> payload;  // 46 to 1500 bytes
  uint64_t atNs = 0;
};
// Ports' time per frame: preamble, header, payload, check sequence and gap (8 + 14 + n + 4
// + 12 bytes) at 10 or 100 Mbit/s.
uint64_t EthFrameNs(size_t payload, uint32_t megabits);
WireResult EthConfigure(const std::string& port, const MacAddress& mac, uint32_t megabits, bool promiscuous);
// Sends to every port on the segment whose address the frame names (all on broadcast,
// every promiscuous one); nothing leaves while the link is down.
WireResult EthSend(const std::string& port, const EthFrame& frame, uint64_t* doneNs = nullptr);
std::optional<EthFrame> EthReceive(const std::string& port);
// Link: a cable or the adapter's nets (or the bench file's segment) join the port to another.
bool EthLinkUp(const std::string& port);

// What the PC's port COM<n> is served on in this process (empty: not a cable end).
std::string PcPortDevice(uint16_t com);

}  // namespace bench
KRT_END_EXPORTS
