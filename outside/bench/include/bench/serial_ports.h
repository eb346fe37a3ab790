// The multi-channel serial modules whose every channel is a port of the wires (bench/wires.h)
// with its signals on the module's connector pins: the T-S04 (type 82, driver 0x8052; ports
// "A".."D"), the T-S10 (type 88, driver 0x8058; "A".."H") and the T-S01 (type 253, driver
// 0x81FD; "A".."H"). On a test adapter the adapter's relays decide which signals meet.
//
// Their drivers open a channel with a record of u16 and u32 fields, little-endian: the
// T-S04's and T-S10's 55 bytes (kind 0x0802 at 0, interface at 2: 1 RS-232, 2 RS-422, 4
// RS-485; the channel at 4; the baud rate (u32) at 18; data bits at 22), the T-S01's 57
// bytes (one u16 in front: kind at 2, interface at 4, taken as RS-232 whatever it says,
// channel at 6, baud rate at 20, data bits at 24). A port opened this way
//  - sends a block on its line; an RS-485 port only while its driver is enabled (control
//    171; 172 disables it, as it is after opening);
//  - gives what has arrived, short reads included;
//  - empties its receive queue on control 190 (191, the transmit queue, finds nothing
//    held: a block leaves at once);
//  - T-S01: drives its TxD only while bit 15 of the register word at offset 4 of the
//    module's window is set; control 122 switches its RTS output (8 off, 4 sinking).
// What a channel was opened with is kept with the module's volatile state, so every
// process on the bench sees the same channel.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/serial_module.h"
#include "bench/wires.h"
#include "win32/export.h"

KRT_BEGIN_EXPORTS
namespace bench {

struct Board;
struct Module;

constexpr uint16_t kTs04Type = 82, kTs10Type = 88, kTs01Type = 253;
constexpr uint32_t kTs04RecordSize = 55, kTs01RecordSize = 57;
// The T-S01's register word whose bit 15 switches its transmit drivers on.
constexpr uint16_t kTs01DriverRegister = 4, kTs01DriversOn = 0x8000;
// Control codes of the ports.
constexpr uint32_t kPortDriveOn = 171, kPortDriveOff = 172, kPortPurgeReceive = 190, kPortPurgeTransmit = 191,
                   kPortRts = 122;
constexpr uint32_t kRtsOff = 8, kRtsSinking = 4;

// A module of the three kinds (not the adapter); its channel count (0 for another).
bool IsPortSerialModule(const Module& m);
int PortSerialChannels(const Module& m);
// The port of a channel ("A".."H").
std::string PortSerialName(int channel);

// The channel a record opens on this module; nullopt for a record of another kind or size.
std::optional<int> PortSerialChannel(const Module& m, const uint8_t* record, uint32_t size);

SerialLineResult OpenPortSerial(const Board& board, Module& m, int channel, const uint8_t* record, uint32_t size);
// Closes it: the RS-485 driver off, RTS off, what has arrived dropped.
void ClosePortSerial(const Board& board, Module& m, int channel);
bool PortSerialOpen(const Module& m, int channel);
// The line type it was opened with.
std::optional<LineType> PortSerialType(const Module& m, int channel);

// Sends a block; `doneNs` gets when its last character has left (now when nothing left).
SerialLineResult WritePortSerial(const Board& board, const Module& m, int channel, const uint8_t* data, uint32_t size,
                                 uint64_t* doneNs);
// What has arrived, at most `max` bytes.
SerialLineResult ReadPortSerial(const Board& board, const Module& m, int channel, uint32_t max,
                                std::vector<uint8_t>* out);
// A control code with its u32 value (122); false for a code the port does not take.
bool PortSerialControl(const Board& board, Module& m, int channel, uint32_t code, uint32_t value);

// The T-S01's state on its pins: its transmit drivers on; channel `ch`'s RTS sinking.
bool Ts01DriversOn(const Module& m);
bool Ts01RtsSinking(const Module& m, int channel);

// Faults of the T-S01 (bench file, the module's "pins" block): a Vcc pin's voltage by
// channel ("vccVolts"), pins without their voltage limiter ("missingClamps"), RTS outputs
// that do not sink ("weakRts", by channel).
void SetTs01VccVolts(Module& m, int channel, double volts);
void SetTs01MissingClamp(Module& m, int pin);
void SetTs01WeakRts(Module& m, int channel);
std::optional<double> Ts01VccVolts(const Module& m, int channel);
bool Ts01ClampMissing(const Module& m, int pin);
bool Ts01RtsWeak(const Module& m, int channel);

}  // namespace bench
KRT_END_EXPORTS
