// The T-S03 synchronous-serial module (type 84): two channels of an ESCC, each on its port
// "A" or "B" of the wires (bench/wires.h), a serial line of RS-232, RS-422 or RS-485.
//
// Its driver opens a channel's line with a 68-byte record (little-endian): u16 channel at 2
// (0 A, 1 B), u16 kind at 4, line type at 16 (1 RS-232, 2 RS-422, 4 RS-485), flow control
// at 30 (1 none, 2 XON/XOFF, 4 RTS/CTS), character size at 34 (1, 2, 4, 8: five to eight
// bits), stop bits at 36 (1 one, 2 one and a half, 4 two), parity at 38 (1 none, 2 even,
// 4 odd, 8 space, 16 mark) and the baud rate (u32) at 44. Opening sets the port's line from
// these codes; a baud rate of 0 sets only the line type and leaves rate and format as the
// ESCC's registers have them. An open channel raises RTS; with RTS/CTS flow control what it
// sends waits in its transmit buffer while its CTS is low. An RS-485 channel drives its pair
// only while switched to transmitting.
//
// On a test adapter its connector pins (channel B ten above channel A): inputs DCD 1, DSR 2,
// RxD 3, CTS 6, Ri 8, CLKio 10 (receivers of 5 kohm), outputs RTS 4, TxD 5, DTR 7 (drivers
// of +-6 V behind 300 ohms), ground 9 (1 ohm); in RS-422 mode TX+ 7, TX- 5, RX+ 3, RX- 1.
// The T-S03/C (variant 3) has current sources of 4 mA at A25, A35, A29 and A39. Its
// register window (bench/registers.h, disabled after reset) holds by channel (B 0x40
// above A) the control word at 2, the status word at 4 (bit 0 the inverse of DSR; bits 1
// and 2 CLKio and Ri, both CTS while the control word has bits 5 and 6 set; bits 1 and 2
// inverted on a module whose production state is "A3xooo"), the ESCC's read register at
// 0x20 that the register pointer at 0x3E selects (RR0: bit 3 DCD) and the modem output word
// at 0x2A (bit 1 RTS, bit 7 DTR).
//
// What a channel was opened with, its state and its held bytes are kept with the module's
// volatile state, so every process on the bench sees the same channel.
#pragma once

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

constexpr uint16_t kSerialModuleType = 84;
constexpr uint32_t kSerialRecordSize = 68;
// What the transmit buffer holds while CTS is low, and the receive queue (the record's
// sizes at 48 and 52).
constexpr uint32_t kSerialBufferBytes = 512;

// The driver's error flags of a channel (its channel information 74).
namespace serial_error {
constexpr uint32_t kOverrun = 1u << 8;
constexpr uint32_t kFraming = 1u << 9;
constexpr uint32_t kBreak = 1u << 10;
constexpr uint32_t kOverflow = 1u << 11;
constexpr uint32_t kParity = 1u << 12;
}  // namespace serial_error

bool IsSerialModule(const Module& m);
// The port of channel 0 or 1 ("A", "B"); "" for another.
std::string SerialModulePort(int channel);

// The channel whose line a record opens (0 or 1); nullopt for a record of another kind.
std::optional<int> SerialLineChannel(const uint8_t* record, uint32_t size);

enum class SerialLineResult : uint8_t {
  kOk,
  kBadRecord,   // a code the line does not take
  kNotOpen,     // the channel's line is not open
  kLineErrors,  // the receiver's error flags are set
  kBufferFull,  // the transmit buffer cannot take the bytes
  kNoPort,      // no such port on the wires
};

// Opens (or opens again) channel `channel`'s line with `record` (kSerialRecordSize bytes).
SerialLineResult OpenSerialLine(const Board& board, Module& m, int channel, const uint8_t* record);
// Closes it: RTS low, the RS-485 driver off, held bytes dropped.
void CloseSerialLine(const Board& board, Module& m, int channel);
bool SerialLineOpen(const Module& m, int channel);
// The record it was opened with (empty while closed).
std::vector<uint8_t> SerialLineRecord(const Module& m, int channel);

// Sends on the line: nothing while the receiver's error flags are set; held in the
// transmit buffer while RTS/CTS flow control finds CTS low.
SerialLineResult WriteSerialLine(const Board& board, Module& m, int channel, const uint8_t* data, uint32_t size);
// What has arrived, at most `max` bytes; nothing taken while the error flags are set.
SerialLineResult ReadSerialLine(const Board& board, const Module& m, int channel, uint32_t max,
                                std::vector<uint8_t>* out);
// The error flags (serial_error); `clear` clears them as the driver's read does.
uint32_t SerialLineErrors(const Board& board, const Module& m, int channel, bool clear);
// RS-485: the channel drives its pair (transmitting) or leaves it (receiving).
SerialLineResult DriveSerialLine(const Board& board, const Module& m, int channel, bool transmitting);
// Sends what the transmit buffer holds once CTS is up; the bytes still held.
uint32_t ReleaseSerialLine(const Board& board, Module& m, int channel);
uint32_t HeldSerialBytes(const Module& m, int channel);

// The ESCC's registers of a channel, one byte each. Write register 8 sends the byte on the
// channel's line; WR4 (clock mode, stop bits, parity), WR3 and WR5 (character size) and
// WR11 to WR14 (the baud rate generator: PCLK / (2 x clock mode x (time constant + 2))
// while WR14 bit 0 enables it) set the line's rate and format. Read register 8 takes the
// next character that has arrived (0 when none); RR0 bit 0 says one has, bit 2 that the
// transmitter is empty. `sentNs` (optional) gets when a byte WR8 sent has left.
constexpr uint32_t kEsccClockHz = 7372800;
SerialLineResult WriteEsccRegister(const Board& board, Module& m, int channel, int reg, uint8_t value,
                                   uint64_t* sentNs = nullptr);
uint8_t ReadEsccRegister(const Board& board, const Module& m, int channel, int reg);
// A receive interrupt is pending: WR1 asks for one on received characters, WR9 enables
// the interrupts, and a character waits in the channel's receiver.
bool EsccReceiveInterrupt(const Board& board, const Module& m, int channel);

// Faults of the bench file's "pins" block on a test adapter: the status bit of an input pin
// that holds its level whatever the pin's voltage, and a current source's value.
void SetSerialStuckStatus(Module& m, int pin, bool level);
void SetSerialSourceMilliamps(Module& m, int pin, double milliamps);

}  // namespace bench
KRT_END_EXPORTS
