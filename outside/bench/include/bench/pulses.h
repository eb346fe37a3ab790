// Pulse sources on digital input lines and the counters that count them.
//
// A module's bench-file key `pulses` ({"16": 1000}: line -> frequency in Hz) puts a square
// wave of 50 % duty on a line, on the bench clock: high during the first half of each period,
// the periods counted from bench time 0. A negative frequency drives the line and the next
// one in quadrature, the next line leading by a quarter period (a T-C01 input pair's
// incremental direction). A digital input reads a pulsing line's level at the time of the
// reading; counters count its edges.
//
// The T-C01 counter module (type 54) has three counters fed by its input pairs (DIN-0/1 ..
// DIN-10/11) or by a reference clock (bench/pulses.h keeps its model, model_tc01.cpp):
// Timer, Up, Down, Frequency, Period, Pulsewidth and Incremental counters, as its driver's
// 24-byte channel records set them up.
#pragma once

#include <cstdint>
#include <vector>

#include "win32/export.h"

KRT_BEGIN_EXPORTS
namespace bench {

struct Module;

// The lines a module's pulses drive (bit n = line n).
uint64_t PulsedLines(const Module& m);
// The levels of the module's lines at bench time `us` (microseconds): `levels` with every
// pulsing line replaced by its wave's level then.
uint64_t LinesAt(const Module& m, uint64_t levels, uint64_t us);
// Rising edges of a line in the time (fromUs, toUs]; 0 for a line that does not pulse.
uint64_t RisingEdges(const Module& m, uint16_t line, uint64_t fromUs, uint64_t toUs);
// The frequency of a pulsing line in Hz (its pair's for the partner of a quadrature pair),
// 0 for one that does not pulse.
double LineFrequency(const Module& m, uint16_t line);

// The T-C01 and its counter channels.
bool IsCounterModule(const Module& m);
// Whether a channel record of the module is one of its counters (kinds 0x0501 to 0x0609).
bool IsCounterRecord(const Module& m, const std::vector<uint16_t>& words);

// A counter's reading: its 16-bit count, and how often its count has passed 65535 upwards
// (wraps > 0) or 0 downwards (wraps < 0) since it started. A measuring counter (Frequency,
// Period, Pulsewidth) gives its last measure, one wrap when that exceeded 16 bits.
struct CounterReading {
  uint16_t count = 0;
  int64_t wraps = 0;
  bool measure = false;
};
// The counter of `words` (its channel record) started at bench time `startUs` with the
// value `loaded` (a Timer's written count), read at bench time `nowUs`; `stationEdges`:
// the edges its first input line saw on a test adapter since it started (Up and Down).
CounterReading ReadCounter(const Module& m, const std::vector<uint16_t>& words, uint64_t startUs, uint32_t loaded,
                           uint64_t nowUs, uint64_t stationEdges = 0);
// The codes a counter read answers for a count that passed 65535 upwards or 0 downwards.
constexpr uint16_t kCounterOverflow = 0xAAE0, kCounterUnderflow = 0xABE0;
// What a read of the counter answers: the first read after its count passed an end since
// the read before (`reported`: the wraps seen by then, brought up to date) answers that
// end's code; a measure that does not fit answers kCounterOverflow at every read; else 0.
uint16_t CounterAnswer(const CounterReading& reading, int64_t* reported);
// The reference clock of a clock code (1 = 20 MHz in steps of 1, 2 and 5 down to 20 = 10
// Hz) in Hz; 0 for code 0 (the pair's pulses) or an unknown code.
double ReferenceHz(uint16_t code);

// The T-D02's timers (kind 0x0501 on type 40; an 8254's three counters). Wiring word: bit
// 1 the clock from line 16 (timer 0) or 36 (timer 1), bit 2 the 1 MHz clock, bit 3 the
// software gate, bit 4 the gate from timer 2's output, bit 5 the gate from line 17 or 37.
// Mode word: bits 0-2 the counter mode, bit 4 BCD counting (four decimal digits). A timer
// runs from the bench time its count was loaded (`timerAt`; with a software gate, from when
// the gate opened) down from its count (`counters`); modes 2 and 3 reload it at 0, the
// others wrap (below 0 to 65535, in BCD to 9999). It counts only while its gate is high: a
// gate line's level (its pulses' high phases), or timer 2's output, high during the first
// half of its period in mode 3, high but for one clock at terminal count in mode 2.
struct TimerSetup {
  uint16_t index = 0;
  uint16_t wiring = 0, mode = 0;
};
// The count of timer `t` at bench time `nowUs`, `extraTicks` clock ticks further on (bus
// time of its readings); `timer2` is timer 2's setup when it gates `t`.
uint32_t TimerCount(const Module& m, const TimerSetup& t, uint64_t nowUs, uint64_t extraTicks,
                    const TimerSetup* timer2);

}  // namespace bench
KRT_END_EXPORTS
