// What the serial module tests share: the serial channel record of the T-S04's and T-S10's
// drivers, the control codes and their failure lines, and the transfer loop of every
// block test.
#pragma once

#include <array>
#include <vector>

#include "chk/procedure.h"

namespace ser {

constexpr DWORD kDriveOn = 171, kDriveOff = 172, kPurgeReceive = 190, kPurgeTransmit = 191;

// The 55-byte channel record of the T-S04's and T-S10's drivers, written field by field at
// its offsets (several odd), little-endian.
constexpr size_t kRecordSize = 55;
using ChannelRecord = std::array<BYTE, kRecordSize>;

// The fields a communication test sets.
struct RecordColumn {
  WORD interface;  // 1 RS232, 2 RS422, 4 RS485
  WORD field16;
  DWORD baud;
  DWORD field28, field32;
  BYTE xon, xoff, field38;
  DWORD field39, field43;
};
constexpr RecordColumn kTs04Rs232 = {1, 4, 9600, 10, 60, 0x11, 0x13, 0x2A, 1024, 1024};
constexpr RecordColumn kTs04Rs422 = {2, 1, 9600, 10, 60, 0x11, 0x13, 0x2A, 1024, 1024};
constexpr RecordColumn kTs04Rs485 = {4, 1, 14400, 10, 60, 0x11, 0x13, 0x2A, 1024, 1024};
constexpr RecordColumn kTs10Rs232 = {1, 4, 9600, 0, 0, 0, 0, 0, 100, 100};
constexpr RecordColumn kTs10Rs422 = {2, 1, 9600, 0, 0, 0, 0, 0, 100, 100};
constexpr RecordColumn kTs10Rs485 = {4, 1, 14400, 0, 0, 0, 0, 0, 100, 100};

// Writes every field of the record: the column's, the fixed ones and zeros (the channel
// fields stay).
void FillRecord(ChannelRecord& r, const RecordColumn& c);
void SetRecordChannel(ChannelRecord& r, int channel);  // both channel-number fields
DWORD OpenRecord(const chk::ProcedureState& s, const ChannelRecord& r, DWORD* handle);

// How a test's block transfer completes and goes on.
struct TransferParams {
  DWORD waitMs;             // W: after the write
  bool collect;             // read until the block is whole (else: until anything arrived)
  DWORD retryMs;            // R: between further reads
  int retries;              // N: further reads before a receive timeout
  bool allEqual;            // the next block all one byte (else only its first changes)
  bool pairLetters;         // the lines name sender and receiver ("ch. %c->%c")
  bool keepResult;          // driver failures are reported and cleared without result 6
  bool clearAfterFailure;   // a timeout or wrong byte is followed by orb_clear_error
};
constexpr TransferParams kTs04Rs232Passes = {50, true, 10, 100, true, false, false, false};
constexpr TransferParams kTs04Rs422Passes = {20, true, 10, 100, true, false, false, false};
constexpr TransferParams kTs04Rs485Passes = {50, true, 50, 99, true, false, true, false};
constexpr TransferParams kTs10Rs232Passes = {50, false, 10, 100, false, false, false, false};
constexpr TransferParams kTs10Rs422Passes = {20, false, 10, 100, false, false, false, false};
constexpr TransferParams kTs10Rs485Passes = {5, false, 10, 199, false, true, true, true};

// A control code on channel `ch`; a failure prints "orb_channel_control(hCHcom...[%d]): "
// with the channel, clears the error and, when counted, sets the running result to 6 and
// adds one to the error count (no "FAILED", the section's verdict untouched).
void Control(chk::ProcedureState& s, DWORD handle, DWORD code, int ch, bool counted);
// The same with the line's second number ("(l:%d)").
void ControlAt(chk::ProcedureState& s, DWORD handle, DWORD code, int ch, int line, bool counted);

// 50 passes of a 10-byte block from `sender` (channel letter index `from`) to `receiver`
// (`to`), the first block all `first`. `eachPass` issues 190 on the receiver and 191 on the
// sender before every pass.
void RunTransferPasses(chk::ProcedureState& s, DWORD sender, DWORD receiver, BYTE first, const TransferParams& t,
                       int from, int to, bool eachPass = false);

// A test of every channel looped back to itself by its relay list: the heading, then channel
// after channel the list written, the channel opened, the passes run and the channel closed;
// the caller ends the section.
struct LoopTest {
  const char* heading;
  const RecordColumn* column;
  const std::vector<WORD>* relays;  // by channel
  int channels;
  const TransferParams* passes;
  bool purgeBefore;   // 190, 191 after opening
  bool purgeAfter;    // 191, 190 before closing
  bool reportClose;   // false: the close's result is not examined (nor cleared)
};
void RunLoopTest(chk::ProcedureState& s, ChannelRecord& record, DWORD* handles, const LoopTest& t);

}  // namespace ser
