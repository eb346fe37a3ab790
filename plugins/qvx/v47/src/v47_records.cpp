// The counters' parameter sets and command bytes.
#include "v47_records.h"

namespace {

// Turns one counter's settings into what the module driver takes, the 14 words that open its
// channel and the byte of each command, and turns the bytes read back into a signed count. It is
// pure computation: nothing here calls the driver or keeps state.
constexpr WORD kCounter = 0x601;

}  // namespace

using namespace v47;

BYTE v47::CommandByte(const CounterRecord& record, WORD k, BYTE command) {
  // Start and Freeze address both counters of the pair, so counter 0's Start is 0x61, while its
  // Stop stays 0x22.
  if (EncoderPairForm(record) && (command == kStart || command == kFreeze)) return BYTE(0x60 | command);
  const BYTE select = k == 0 ? 0x20 : k == 1 ? 0x40 : k == 2 ? 0x80 : 0;
  return BYTE(select | command);
}

ParameterSet v47::CounterParameterSet(const CounterRecord& r, WORD k) {
  ParameterSet set;
  WORD* w = set.words;
  w[0] = kCounter;
  w[1] = k;
  w[2] = k;
  w[3] = 1;
  w[4] = r.readMode;
  w[5] = 1;
  w[6] = WORD(r.cascade | r.modeWord);
  w[7] = r.inputSelect;
  w[8] = r.outputSelect;
  w[9] = r.control;
  w[10] = r.interrupts;
  w[11] = r.timeBase;
  w[12] = r.auxWord;
  w[13] = 2;
  if (EncoderPairForm(r)) w[2] = 1, w[13] = 4;
  // Runs after the mode 7 line, so a cascade has the last word on last index and byte count, 2
  // bytes per chained counter.
  switch (r.cascade) {
    case 0x2000: w[2] = 1, w[13] = 4; break;
    case 0x4000: w[2] = 2, w[13] = 4; break;
    case 0x8000: w[2] = 2, w[13] = 6; break;
    default: break;
  }
  return set;
}

CounterAccess v47::CounterAccessOf(DWORD kind, DWORD length) {
  constexpr DWORD kKindWord = 5, kKindDword = 7, kKindBlock = 9, kLongest = 8;
  if (kind == kKindWord) return {CounterAccess::kWord, 2};
  if (kind == kKindDword) return {CounterAccess::kDword, 4};
  if (kind == kKindBlock && length <= kLongest) return {CounterAccess::kBlock, WORD(length)};
  return {};
}

int64_t v47::CounterValue(const CounterAccess& access, bool encoderPair, const BYTE (&bytes)[8]) {
  if (access.form == CounterAccess::kNone) return 0;
  if (access.form == CounterAccess::kBlock && encoderPair) {
    const int backward = bytes[0] | bytes[1] << 8, forward = bytes[2] | bytes[3] << 8;
    return int64_t(forward) - int64_t(backward);
  }
  uint64_t value = 0;
  for (int i = access.bytes - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return int64_t(value);
}
