// The slot tests of the carrier boards: for a module placed in one slot, the connection
// test looks for shorts between the slot's 40 connector pins and the pin-level test proves
// that each pin reaches the module while the operator raises the pins one after the other.
// A T-X01 in the slot is worked through its relay matrix, DACs and ADC; any other module as
// a digital test module through its register block. The slot-loop drivers run both tests
// over the slots of one carrier family; chk_box243 runs the same tests on its boxes' slot.
//
// A pin mask holds the 40 pins as three words: word 0 bits 0..15 A1..A16, word 1 bits
// 0..15 A17..A32, word 2 bits 0..7 A33..A40.
#pragma once

#include "chk/contract.h"

namespace brd {

// The pin map sent to the host: four groups of ten '0'/'1' a blank apart (43 characters).
constexpr int kPinMapLength = 43;
// The missing-pin text: one character a pin (40).
constexpr int kPinCount = 40;

// Appends "A%d " to `text` for every pin of the mask in ascending order but pin index
// `skip`; returns how many it appended.
WORD FormatPinList(WORD word0, WORD word1, WORD word2, WORD skip, char* text);
// '1' at the map position of every pin of the mask; terminates the map after 43 characters.
void MarkPinMap(WORD word0, WORD word1, WORD word2, char* map);
// 'M' at index i for every pin index i not in the mask; terminates the text after 40.
void MarkMissingPins(WORD word0, WORD word1, WORD word2, char* text);

// Shorts between the pins of the module at (slot, layer): 0, 3 (set-up failed) or 6 (a
// driver call failed). Every finding adds one to *errors; "FAILED\n" precedes the first
// finding unless failureShown is nonzero.
DWORD SlotConnectionTest(TestParams* p, WORD slot, WORD layer, int failureShown, int* errors);
// The operator's pin walk: 0 (every pin seen), 1 (stopped and not restarted), 3 or 6. The
// mask (seen0, seen1, seen2) counts as seen from the start.
DWORD SlotPinLevelTest(TestParams* p, WORD slot, WORD layer, WORD seen0, WORD seen1, WORD seen2);

// The slot loops of ORB-242/3, ORB-242/4, the ORB-242/6 family and the ORB-240 family.
DWORD TestOrb2423Slots(TestParams* p);
DWORD TestOrb2424Slots(TestParams* p);
DWORD TestOrb2426Slots(TestParams* p);
DWORD TestOrb240Slots(TestParams* p);

// The board's part of one slot's two results: a slot whose tests could not run (3) is one
// error of the board; a driver call that failed (6) makes 6 the board's result (*result),
// which stands where no error was counted.
void CountSlotResults(DWORD connection, DWORD pinLevel, int* errors, DWORD* result);

// The branches of the two slot tests without their prompt and module information, for a
// test that set up the slot itself (chk_box243): the digital module's (its register block
// at the base its port 0x42 holds once its port 0x40 reads 1) and the T-X01's pin walk.
DWORD DigitalSlotConnectionTest(TestParams* p, WORD slot, WORD layer, int failureShown, int* errors);
DWORD DigitalSlotPinLevelTest(TestParams* p, WORD slot, WORD layer, WORD seen0, WORD seen1, WORD seen2);
DWORD AdapterSlotPinLevelTest(TestParams* p, WORD slot, WORD layer, WORD seen0, WORD seen1, WORD seen2);

}  // namespace brd
