// The T-F04 CAN module (type 58): two CAN controllers, each a node of a bus of the wires
// (bench/wires.h) on its port "CAN0" or "CAN1".
//
// A controller takes its configuration as seven words: time quantum in nanoseconds, time
// segments 1 and 2 and the jump width in quanta, a fixed word, the terminator (1 on) and
// the identifier size (11 or 29 bits). Its node runs at 1e9 / (quantum x (segment 1 +
// segment 2 + 1)) bit/s and takes part in the bus from its first configuration; a stopped
// controller stays off the bus (a configuration keeps it stopped) until it is started
// again. What it was given is kept with the module's volatile state, so every process on
// the bench sees the same controller.
//
// Its 256 register bytes (what the driver's diagnosis channel reads):
//   0x00..0x0D  the configuration as written (seven little-endian words)
//   0x10, 0x12  transmit and receive error counter (u16)
//   0x14        status: bit 0 on the bus (configured and started), bit 1 an error counter
//               at 96 or more, bit 2 error passive, bit 3 bus off
//   0x15        the last error: 0 none, 1 stuff, 3 acknowledgement
//   the rest 0.
//
// On a test adapter (its model, kModelTF04): connector groups of ten pins at 1 and 21
// (channel 0) and 11 and 31 (channel 1), base b: grounds b+1 and b+4, CAN-L b+2, CAN-H b+3
// (the CAN port's pins are those of the channel's first group), 5 V b+7 behind 10 ohms. Each
// channel is an isolated pin group; its two groups' data pins are joined on the module. By
// variant a channel has a high-speed transceiver (idle 2.5 V on both lines through 20 kohm;
// its terminator 120 ohms behind 47 ohms in each line) or a fault-tolerant one (CAN-L 5 V,
// CAN-H 0 V through 1 kohm each; its terminator between the lines brings them 1.2 V closer,
// 0.5 V up to version B4): variant 2 fault-tolerant on both, 3 on channel 1, the others
// high-speed on both.
//
// Besides, the wires report each frame that a process sends (or that a node answers a
// remote frame with) to the listeners of that process, at the moment it was sent, so that
// a driver can deliver what its nodes received when the frame has arrived.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/wires.h"
#include "win32/export.h"

KRT_BEGIN_EXPORTS
namespace bench {

struct Board;
struct Module;

constexpr uint16_t kCanModuleType = 58;

// Whether the module is a T-F04 (and not a test adapter).
bool IsCanModule(const Module& m);
// The port of controller `channel` (0 or 1), "" for another channel.
std::string CanControllerPort(int channel);

struct CanTiming {
  uint16_t quantumNs = 500, segment1 = 13, segment2 = 2, jumpWidth = 1, fixed = 1, terminator = 1, idBits = 11;
  bool operator==(const CanTiming&) const = default;
};
// The bit rate of a timing in bit/s, 0 when it gives none.
uint32_t CanTimingBitRate(const CanTiming& t);
std::array<uint8_t, 14> EncodeCanTiming(const CanTiming& t);
CanTiming DecodeCanTiming(const uint8_t* bytes);

// A controller's configuration (inside a change of the module's board): kept, the
// terminator switched, the node initialised at its rate (counters 0, error active), started
// unless the controller was stopped. kBadFrame for a timing without a rate or an identifier
// size other than 11 or 29 (nothing changes).
WireResult ConfigureCanController(const Board& board, Module& m, int channel, const CanTiming& t);
// The configuration kept, none before the first.
std::optional<CanTiming> CanControllerTiming(const Module& m, int channel);
// Stops the controller (off the bus) or starts it again with its configuration (counters 0);
// kNotStarted when it was never configured.
WireResult StopCanController(const Board& board, Module& m, int channel);
WireResult StartCanController(const Board& board, Module& m, int channel);
bool CanControllerStopped(const Module& m, int channel);
// Its 256 register bytes, as laid out above.
std::array<uint8_t, 256> CanControllerRegisters(const Board& board, const Module& m, int channel);

// The transceiver line of controller `channel` (the driver's record of kind 0): the level
// driven last (low before), read back as driven unless the bench file holds it stuck.
void DriveCanTransceiver(Module& m, int channel, bool level);
bool CanTransceiverLevel(const Module& m, int channel);

// Faults of the T-F04 on a test adapter (bench file, the module's "pins" block; kept with
// the module): a 5 V pin's voltage ("fiveVolts"), the idle level of the data line a pin is
// on ("idleVolts"), a transceiver line that reads one level ("stuckTransceiver"), a
// channel's terminator that never switches on ("fixedTermination").
void SetCanFiveVolts(Module& m, int pin, double volts);
void SetCanIdleVolts(Module& m, int pin, double volts);
void SetCanStuckTransceiver(Module& m, int channel, bool level);
void SetCanFixedTermination(Module& m, int channel);

// One frame that went out on a bus: the sender's address, the frame, when its last bit has
// passed, whether a node acknowledged it, and the nodes that saw a stuff error (another
// rate).
struct CanTransmitNote {
  std::string sender;
  CanFrame frame;
  uint64_t endNs = 0;
  bool acknowledged = false;
  std::vector<std::string> stuffErrors;
};
// Called after each CanSend of this process (outside the wires' lock), once for the frame
// and once for a remote frame's answer.
using CanTransmitListener = void (*)(const CanTransmitNote& note);
void AddCanTransmitListener(CanTransmitListener listener);
void RemoveCanTransmitListener(CanTransmitListener listener);

}  // namespace bench
KRT_END_EXPORTS
