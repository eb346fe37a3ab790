// The settings of the counter modules' counters and what the module driver takes of them:
// the parameter set of a counter's channel and the command bytes.
#pragma once

#include <windows.h>

#include <cstdint>

namespace v47 {

constexpr int kCounters = 3;
constexpr WORD kV47 = 47, kV51 = 51;

// The settings of one counter; words 4 and 6 to 12 of its channel's parameter set.
struct CounterRecord {
  DWORD wanted = 0;   // 1: its channel is to be open
  DWORD changed = 0;  // 1: changed since the channel was last opened
  WORD readMode = 1;  // 1 "Direct", 2 "Latch"
  WORD cascade = 0;   // in the cascade's lowest counter: 0x2000 0-1, 0x4000 1-2, 0x8000 0-1-2
  WORD modeWord = 0;  // bits 0-3 the operating mode, above them its submode bits
  WORD inputSelect = 0;
  WORD outputSelect = 0;
  WORD control = 0;
  WORD interrupts = 0;
  WORD timeBase = 0;
  WORD auxWord = 0;
};

// The mode 7 form: counters 0 and 1 count an encoder of type B together.
constexpr bool EncoderPairForm(const CounterRecord& r) { return ((r.cascade | r.modeWord) & 7) == 7; }

// The command byte of counter k (bits 5-7 select it) with `command` in bits 0-4.
enum : BYTE { kStart = 0x01, kStop = 0x02, kLoad = 0x04, kFreeze = 0x08, kReset = 0x10 };
BYTE CommandByte(const CounterRecord& record, WORD k, BYTE command);

// The 14 words of counter k's channel parameter set.
struct ParameterSet {
  WORD words[14] = {};
};
ParameterSet CounterParameterSet(const CounterRecord& record, WORD k);

// How a counter's channel is read and written, by the kind the driver gives it (5 a word,
// 7 a dword, 9 a block of `length` bytes); a block longer than 8 bytes or another kind:
// nothing (it reads as 0).
struct CounterAccess {
  enum Form { kNone, kWord, kDword, kBlock } form = kNone;
  WORD bytes = 0;
};
CounterAccess CounterAccessOf(DWORD kind, DWORD length);
// The value of what was read (the bytes little-endian): a word or dword unsigned; a block
// as a little-endian number, or in the mode 7 form (4 bytes) the forward steps (bytes 2-3)
// less the backward steps (bytes 0-1).
int64_t CounterValue(const CounterAccess& access, bool encoderPair, const BYTE (&bytes)[8]);

}  // namespace v47
