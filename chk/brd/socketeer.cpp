// The ORB-238 socket carrier: its 12 V supply through the T-X01 in slot 5, its LEDs and dial
// switch through the board's controller (slot 9), then the slots 2 to 5.
#include "socketeer.h"

#include <cstdio>

#include "chk/procedure.h"
#include "chk/report.h"
#include "orbw32.h"
#include "slots.h"
#include "win32/sync.h"

namespace brd {
namespace {

constexpr WORD kControllerDriver = 0x80EE;
constexpr WORD kControllerSlot = 9;
constexpr WORD kAdapterSlot = 5;
constexpr DWORD kDialFailure = chk::kResultEeprom;  // 15: a dial-switch call failed
constexpr int kLeds = 16;
constexpr BYTE kRed = 1, kGreen = 2, kBlue = 4;
constexpr int kFlagged = 15;

// tolerance() reads this entry as tst[0], so its position counts, and the entry count passed to
// FrameSetup has to follow the table.
const chk::TstKey kKeys[] = {{"Tolerance", 0.01}};

// State and steps of one run. The supply, LED and dial sections count failures through CountError;
// SlotTests carries that total on in a local count and writes it back to ErrorCount when it ends
// or aborts. It gives up the CPU handle first, so the sections working through the board's
// controller have to come before it.
struct SocketeerState : chk::ProcedureState {
  explicit SocketeerState(TestParams* p) : ProcedureState(p) {
    adapterSlot = kAdapterSlot;
    adapterLayer = 0;
    errorTextRoom = 512;
    // Registered by address because both handles are still 0 here; LedTest and DialTest fill them
    // when they open their channels.
    AddModuleChannel(&hCHled);
    AddModuleChannel(&hCHdial);
  }
  DWORD hCHled = 0, hCHdial = 0;
  BYTE leds[kLeds] = {};
  double tolerance() const { return tst[0]; }

  // DAC1 at `microvolts`: three readings of its output, the third kept, less the offset.
  double Dac1Reading(INT32 microvolts) {
    // Needs ReadAdcOffset and OpenAdapterAdc to have run. The result is in microvolts, which is
    // why the messages scale it by 1e-6.
    SetAdapterDacs(microvolts, 0);
    INT32 value = 0;
    orb_read_channel_long(hCHadc, &value);
    orb_read_channel_long(hCHadc, &value);
    INT32 v = ReadAdc();
    CheckAbortRequest();
    return static_cast<double>(v) - AdcOffset;
  }

  void WriteLeds() {
    DWORD length = kLeds;
    DWORD code = orb_write_channel_block(hCHled, &length, leds);
    // Only the low 16 bits of a driver code decide between success and failure.
    if ((code & 0xFFFF) != 0) {
      // Seen on the station's console only; the run goes on as it was.
      std::string text = chk::DriverErrorText(code, errorTextRoom);
      std::printf("orb_write_channel_block(hCHled): %s\n", text.c_str());
      std::fflush(stdout);
      orb_clear_error();
    }
  }
  // One running light of `colour`; the last LED stays lit.
  void RunningLight(BYTE colour) {
    // Sixteen steps of 500 ms, about 8 seconds a pass. The whole array is written at each step, so
    // after an earlier pass LED 15 keeps its old colour until the last step overwrites it.
    for (int i = 0; i < kLeds; ++i) {
      CheckAbortRequest();
      leds[i] = colour;
      if (i > 0) leds[i - 1] = 0;
      WriteLeds();
      Sleep(500);
    }
  }
  void LedsOff() {
    for (BYTE& l : leds) l = 0;
    WriteLeds();
  }
  bool Yes(const char* question) { return Print(question) == 1; }
  // A failed check of a section: "FAILED\n" before its first reason.
  void SectionFails(int* flag, const char* reason) {
    // The caller's flag lasts for one section: "FAILED" appears once, while each reason still
    // counts as its own error.
    if (*flag == 0) Print("FAILED\n");
    *flag = kFlagged;
    Print(reason);
    CountError();
  }

  void SupplyTest() {
    SetAdapterDacs(0, 0);
    // The offset is taken with both DACs at 0, before any test voltage is set, as Dac1Reading
    // subtracts it from each reading.
    ReadAdcOffset();
    Print("testing 12V supply...");
    OpenAdapterAdc(7, 100);
    const double t = tolerance();
    int flag = 0;
    double d = Dac1Reading(8000000);
    // With a tolerance of 0.01 the reading must lie between 7.92 V and 8.08 V; a supply that lets
    // DAC1 reach only 7.5 V fails here and again at -8 V, giving two errors.
    if (!(8000000 * (1 - t) <= d && d <= 8000000 * (1 + t))) {
      Print("FAILED\n");
      Print("DAC1 did not reach 8V (%0.2fV) -> 12V supply is not OK\n", d * 1e-6);
      CountError();
      flag = kFlagged;
    }
    d = Dac1Reading(-8000000);
    // For the negative voltage the factors change sides, since -8.08 V is the lower bound and
    // -7.92 V the upper.
    if (!(-8000000 * (1 + t) <= d && d <= -8000000 * (1 - t))) {
      if (!flag) Print("FAILED\n");
      Print("DAC1 did not reach -8V (%0.2fV) -> 12V supply is not OK\n", d * 1e-6);
      CountError();
      flag = kFlagged;
    }
    if (!flag) Print("OK\n");
    chk::PrintSeparator(params);
    SetAdapterDacs(0, 0);
  }

  void LedTest() {
    int flag = 0;
    Print("testing LEDs...");
    const WORD words[6] = {1026, 0, 15, 0, 0, 0};
    DWORD code = OpenWords(moduleDevice, words, 6, &hCHled);
    if ((code & 0xFFFF) != 0) ReportDriverError(code, "orb_open_channel(hCHled): %s\n");
    Print("##oPlease watch LEDs");
    // Variant 0 gets one pass, and the question about switching off follows only a yes. Other
    // variants get three passes and are asked everything even after a no, so one run can count up
    // to four LED errors.
    if (params->variant == 0) {
      RunningLight(kGreen);
      if (!Yes("##yWere all LEDs on once?")) {
        SectionFails(&flag, "LEDs did not switch on\n");
      } else {
        CheckAbortRequest();
        LedsOff();
        if (Yes("##yAre all LEDs off?")) Print("OK\n");
        else SectionFails(&flag, "LEDs did not switch off\n");
      }
    } else {
      RunningLight(kGreen);
      // \xFC is the single Latin-1 byte of the u umlaut; the escape ends there because the n after
      // it is no hex digit.
      if (!Yes("##yWaren alle LEDs einmal gr\xFCn?")) SectionFails(&flag, "LEDs did not switch on green\n");
      CheckAbortRequest();
      RunningLight(kRed);
      if (!Yes("##yWaren alle LEDs einmal rot?")) SectionFails(&flag, "LEDs did not switch on red\n");
      CheckAbortRequest();
      RunningLight(kBlue);
      if (!Yes("##yWaren alle LEDs einmal blau?")) SectionFails(&flag, "LEDs did not switch on blue\n");
      LedsOff();
      if (!Yes("##ySind alle LEDs aus?")) SectionFails(&flag, "LEDs did not switch off\n");
      else if (!flag) Print("OK\n");
    }
    chk::PrintSeparator(params);
  }

  // A dial-switch call that failed: its message, result 15.
  void DialFailure(DWORD code, const char* format) {
    ReportDriverError(code, format);
    // Set after the report, so 15 stands whatever result the report may have left.
    RunningResult = kDialFailure;
  }
  bool ReadDial(BYTE* value) {
    DWORD code = orb_read_channel_uchar(hCHdial, value);
    if ((code & 0xFFFF) == 0) return true;
    DialFailure(code, "orb_read_channel_uchar(hCHdial): %s\n");
    return false;
  }

  void DialTest() {
    Print("testing dial switch...");
    const WORD words[6] = {257, 0, 0, 0, 0, 0};
    DWORD code = OpenWords(moduleDevice, words, 6, &hCHdial);
    if ((code & 0xFFFF) != 0) {
      DialFailure(code, "orb_open_channel(hCHdial): %s\n");
    } else {
      BYTE value = 0;
      // This first reading only decides whether the operator is prompted; the verdict comes from
      // the second.
      ReadDial(&value);
      if (value != 42) Print("##oDen Wahlschalter auf 42 einstellen");
      CheckAbortRequest();
      // Cleared so that a 42 from the first reading cannot pass for a second reading that delivers
      // nothing.
      value = 0;
      ReadDial(&value);
      if (value == 42) {
        Print("OK\n");
      } else {
        Print("FAILED\n");
        Print("got wrong number from dial switch\n");
        CountError();
      }
    }
    chk::PrintSeparator(params);
  }

  void SlotTests() {
    Print("Testing I/O pins...");
    if ((orb_exit_cpu(&params->cpuHandle) & 0xFFFF) != 0) orb_clear_error();
    params->cpuHandle = 0;
    // Starts from the errors of the earlier sections, so writing it back to ErrorCount keeps them.
    int errors = ErrorCount;
    DWORD lastPinLevel = 0;
    // On slot 5 the walk starts with mask word 0xFE4F, whose clear bits 4, 5, 7 and 8 are pins A5,
    // A6, A8 and A9; the other pins count as seen already.
    for (WORD slot = 2; slot <= 5; ++slot) {
      if (chk::ReadTestStatus(params) == chk::kStatusAbortRequested) {
        Print("Test aborted on user request!\n");
        chk::WriteTestStatus(params, chk::kStatusAborted);
        ErrorCount = errors;
        throw chk::ProcedureEnded{RunningResult};
      }
      // The previous slot's walk result serves as failureShown: nonzero suppresses another
      // "FAILED" before this slot's findings.
      DWORD connection = SlotConnectionTest(params, slot, 0, static_cast<int>(lastPinLevel), &errors);
      // Slot 5 holds the adapter: only A5, A6, A8 and A9 are walked there.
      lastPinLevel = slot == 5 ? SlotPinLevelTest(params, slot, 0, 0xFE4F, 0xFFFF, 0xFF)
                               : SlotPinLevelTest(params, slot, 0, 0, 0, 0);
      CountSlotResults(connection, lastPinLevel, &errors, &RunningResult);
      if ((orb_exit_cpu(&params->cpuHandle) & 0xFFFF) != 0) orb_clear_error();
      params->cpuHandle = 0;
      // A walk stopped and not restarted adds one error and leaves the remaining slots untested.
      if (lastPinLevel == chk::kResultAborted) {
        ++errors;
        RunningResult = chk::kResultAborted;
        break;
      }
    }
    if (lastPinLevel == 0) Print("OK\n");
    ErrorCount = errors;
    chk::PrintSeparator(params);
  }
};

// Boards of version A/2 and older have the dial switch; the word is compared as the block
// holds it, so that a plain revision number in the letter byte passes.
bool HasDialSwitch(WORD version) { return (version & 0xFF) <= 'A' && (version >> 8) <= 2; }

}  // namespace

DWORD SocketeerUnitTest(TestParams* p) {
  SocketeerState s(p);
  chk::FrameSetup setup{"socketeer.tst", kKeys, 1};
  setup.moduleMdd = kControllerDriver;
  setup.moduleSlot = kControllerSlot;
  setup.moduleLayer = 0;
  // The text repeats layer 0 and driver 0x80EE literally, so it has to be changed together with
  // those settings.
  setup.moduleLoadMessage = "orb_load_mdd(... %d,%d,0,0x80EE,NULL ...): %s\n";
  setup.moduleVersionLine = "Socketeer MDD: version %s; built %s\n";
  setup.afterTstRead = [](chk::ProcedureState& st) { st.params->adapterSlot = kAdapterSlot; };
  return chk::RunProcedure(s, setup, [&] {
    // From here the parameters name the controller's slot, and still do after the run; the state's
    // own adapterSlot stays 5.
    p->adapterSlot = kControllerSlot;
    s.SupplyTest();
    s.LedTest();
    // The low byte of the version is the letter, the high byte the number: 0x0241 (A/2) runs the
    // dial test, 0x0341 (A/3) skips it.
    if (HasDialSwitch(p->version)) s.DialTest();
    s.EndProcedure();
    s.SlotTests();
  });
}

}  // namespace brd
