// The tests of the digital I/O module family T-D01, T-D02 (and /i) and T-D03: one set of
// sections, with the members' differences in a table.
#pragma once

#include <atomic>
#include <vector>

#include "chk/procedure.h"
#include "orbw32.h"

namespace dig {

enum class Member { TD02, TD01, TD03 };

// What the members do differently.
struct MemberTraits {
  Member member;
  int lastLowChannel;     // 18 (lines 0..18, 20..38) or 15 (0..15, 20..35)
  DWORD descriptorSize;   // of the module's channel descriptors
  bool pinTestsInMddRun;
  int selftestAttempts;
  bool stopOnChannelFailure;  // a channel that does not open or switch ends the section
  bool stopLedOnFailure;
  // Interrupt, timer and watchdog sections.
  bool timerSections;
  int interruptWrites, interruptPauseMs, interruptWaitMs, interruptsRequired;
  int timerReads;
  bool timerGraph;
  DWORD watchdogWords9;
  int watchdogWaitMs;
};

struct DigState : chk::ProcedureState {
  DigState(TestParams* p, const MemberTraits& t) : ProcedureState(p), traits(t) {
    AddModuleChannel(&hCHdio);
    AddModuleChannel(&hCHwd);
  }
  const MemberTraits& traits;
  DWORD hCHdio = 0, hCHwd = 0;
  double leak() const { return tst[0]; }         // milliamperes
  double levelTrue() const { return tst[1]; }    // microvolts
  double levelFalse() const { return tst[2]; }
  WORD flagsWord() const { return static_cast<WORD>(params->flags | params->reserved3 << 8); }

  // Opens a module channel with the member's descriptor size.
  DWORD OpenModule(DWORD* handle, std::initializer_list<WORD> words, OrbChannelCallback callback = nullptr);
};

// The interrupt, timer and watchdog sections (T-D02 family and T-D01).
void InterruptTimerWatchdogSections(DigState& s, std::atomic<DWORD>& interruptCount, OrbChannelCallback interruptForm,
                                    OrbChannelCallback watchdogForm);

DWORD TestTD02Module(TestParams* p);
DWORD TestTD01Module(TestParams* p);
DWORD TestTD03Module(TestParams* p);

}  // namespace dig
