// The box-unit tests of chk_box243 (see boxes.h).
#include "boxes.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "chk/procedure.h"
#include "chk/report.h"
#include "chk/tstfile.h"
#include "orbw32.h"
#include "slots.h"
#include "win32/sync.h"

namespace box243 {
namespace {

bool Failed(DWORD code) { return (code & 0xFFFF) != 0; }

constexpr WORD kIoSlot = 2, kBoxSlot = 12;
constexpr DWORD kPortEnable = 0x40, kPortBase = 0x42, kBoxBase = 0x4000;
constexpr size_t kErrorTextRoom = 512;
constexpr const char kTstFile[] = "orb243.tst";
constexpr chk::TstKey kKeys[] = {{"Leak", 0.1}};

// What one box test keeps: the leak limit L (mA), the box controller's base, the error
// count and running result of the frame.
struct BoxState : chk::ProcedureState {
  explicit BoxState(TestParams* p) : ProcedureState(p) {
    errorTextRoom = kErrorTextRoom;
    AddAdcChannel(&hCHadc2);
  }
  double leak = 0;
  DWORD boxBase = 0;
  DWORD hCHadc2 = 0;  // the DAC2 current (selector 10) beside hCHadc (selector 9)

  char Letter() const { return static_cast<char>(params->version & 0xFF); }
  bool VersionB() const { return static_cast<BYTE>(Letter()) >= 'B'; }

  template <class... A>
  [[noreturn]] void SetUpFailed(DWORD code, const char* format, A... args) {
    Print(format, args..., chk::DriverErrorText(code, kErrorTextRoom).c_str());
    ClearError();
    throw chk::ProcedureEnded{chk::kResultDriverNotLoaded};
  }
};

// The tolerance file: L from its key Leak. False (after the message) when it is missing.
bool ReadLeak(BoxState& s) {
  FILE* file = std::fopen(kTstFile, "r");
  if (!file) {
    s.Print("Could not open the configuration file! Test aborted!\n");
    return false;
  }
  s.leak = chk::ReadTstValue(file, "Leak") * 0.1;
  std::fclose(file);
  return true;
}

// The base of a register block (ports 0x40 and 0x42 of the module): the one its port 0x42
// holds when the block is mapped, else 0x4000, mapped there.
DWORD MapBlock(BoxState& s, WORD slot, const char* readFailure, int messageSlot) {
  DWORD enable = 0;
  if (DWORD code = orb_read_port(s.board, slot, 0, kPortEnable, 4, 2, &enable); Failed(code)) {
    if (messageSlot < 0) s.SetUpFailed(code, readFailure, static_cast<int>(s.board));
    s.SetUpFailed(code, readFailure, static_cast<int>(s.board), messageSlot);
  }
  if ((enable & 0xFFFF) == 1) {
    DWORD base = 0;
    orb_read_port(s.board, slot, 0, kPortBase, 4, 2, &base);
    return base & 0xFFFF;
  }
  DWORD base = kBoxBase, one = 1;
  orb_write_port(s.board, slot, 0, kPortBase, 4, 2, &base);
  orb_write_port(s.board, slot, 0, kPortEnable, 4, 2, &one);
  return kBoxBase;
}

void BoxControllerSetUp(BoxState& s) {
  s.boxBase = MapBlock(s, kBoxSlot, "orb_read_port(%d,12,0,0x40...): %s\n", -1);
  orb_write_io_word(s.boardHandle, s.boxBase + 0x1C, 0x0F);
}

// ---- The I/O slot with the test adapter -------------------------------------------------

// The adapter in the I/O slot through the frame, with both current channels. Every ordered
// pair of pins: DAC1's current above L and DAC2's below -L (both offset-corrected) is a short.
void AdapterConnectionTest(BoxState& s) {
  s.adapterSlot = kIoSlot;
  s.adapterLayer = 0;
  chk::FrameSetup setup{kTstFile, kKeys, 1};
  setup.groundResistance2 = true;
  setup.readAdcOffset = true;
  DWORD result = 0;
  if (s.SetUp(setup, &result)) throw chk::ProcedureEnded{result};
  s.OpenAdapterAdc(9, 100);
  const WORD words[10] = {514, 0, 0, 0, 1, 0, 102, 10, 0, 100};
  if (DWORD code = chk::ProcedureState::OpenWords(s.adapterDevice, words, 10, &s.hCHadc2); Failed(code))
    s.ReportDriverError(code, "orb_open_channel(hCHadc1): %s\n");
  s.BeginSection("Testing I/O pins (analog)...");
  s.SetAdapterDacs(5000000, 0);
  for (int i = 1; i <= 40; ++i)
    for (int j = 1; j <= 40; ++j) {
      if (i == j) continue;
      s.CheckAbortRequest();
      s.WriteRelays(s.RouteSet({{chk::PinName(i), "DAC1"}, {chk::PinName(j), "DAC2"}}));
      if (s.Milliamps(s.ReadAdc(), true) <= s.leak) continue;
      INT32 reading = 0;
      if (DWORD code = orb_read_channel_long(s.hCHadc2, &reading); Failed(code)) {
        s.ReportDriverError(code, "orb_read_channel_long(hCHadc): %s\n");
        continue;
      }
      const double second = s.Milliamps(reading, true, true);
      if (second < -s.leak) s.Fail("detected current flow between A%d and A%d of %0.3f mA\n", i, j, second);
    }
  s.WriteRelays({});
}

// The T-X01's pin walk in the I/O slot (ORB-243-660).
void AdapterPinLevelTest(BoxState& s) {
  s.Print("##oPlease set each pin to Hi");
  s.EndProcedure();  // the walk works the adapter with channels of its own
  const DWORD walk = brd::AdapterSlotPinLevelTest(s.params, kIoSlot, 0, 0, 0, 0);
  if (walk == chk::kResultAborted) {
    s.CountError();
  } else if (walk != 0) {
    s.RunningResult = walk;
  }
  if (!s.TestFailed) s.Print("OK\n");
  chk::PrintSeparator(s.params);
}

// ---- The I/O slot with a digital test module ---------------------------------------------

void DigitalTests(BoxState& s, const char* portFailure, bool radio) {
  chk::PrintSeparator(s.params);
  s.BeginSection("Testing I/O pins (digital)...");
  if (radio) MapBlock(s, kIoSlot, portFailure, kIoSlot);
  else MapBlock(s, kIoSlot, portFailure, -1);
  int errors = 0;
  DWORD r = brd::DigitalSlotConnectionTest(s.params, kIoSlot, 0, 0, &errors);
  for (int i = 0; i < errors; ++i) s.CountError();
  if (chk::ReadTestStatus(s.params) == chk::kStatusAborted) throw chk::ProcedureEnded{chk::kResultPassed};
  if (r) s.RunningResult = r;
  s.Print("##oPlease set each pin to Hi");
  const DWORD walk = brd::DigitalSlotPinLevelTest(s.params, kIoSlot, 0, 0, 0, 0);
  if (walk == chk::kResultAborted) {
    s.CountError();  // a stopped walk without restart
    chk::PrintSeparator(s.params);
    return;
  }
  if (walk) s.RunningResult = walk;
  if (!s.TestFailed) s.Print("OK\n");
  chk::PrintSeparator(s.params);
}

// ---- The PC Card -------------------------------------------------------------------------

BYTE CardStatus(BoxState& s) {
  BYTE status = 0;
  orb_read_io_indexed(s.boardHandle, 0x3E0, 1, &status);
  return status;
}

void CardDetectTest(BoxState& s) {
  s.Print("Testing presence of CF (Test 1)\n");
  s.Print("##oPlease remove the CF-card");
  s.BeginSection("Detecting the absence of the CF-card...");
  if (CardStatus(s) & 0x0C) s.Fail("CF-card detected\n");
  else s.Print("OK\n");
  s.Print("##oPlease insert the CF-card");
  s.BeginSection("Detecting the presence of the CF-card...");
  if ((CardStatus(s) & 0x0C) == 0x0C) s.Print("OK\n");
  else s.Fail("No CF-card detected\n");
  chk::PrintSeparator(s.params);
}

// The card's CIS through memory window 0 onto a host block: the text at every second byte
// from `from` (`length` characters, zero bytes as blanks) must contain `expected`.
void CisTest(BoxState& s, const char* heading, size_t from, size_t length, const char* expected, bool radio) {
  s.BeginSection(heading);
  const DWORD h = s.boardHandle;
  orb_write_io_indexed(h, 0x22, 0xF1, 0x0C, 0);
  orb_write_io_indexed(h, 0x22, 0xD0, 0xFF, 2);
  orb_write_io_indexed(h, 0x3E0, 3, 0, 0x60);
  orb_write_io_indexed(h, 0x3E0, 6, 0, 0);
  const WORD spec[4] = {3, 12, 0, 0};
  WORD size = 4096;
  DWORD a = 0;
  if (DWORD code = orb_allocate_ram(h, spec, &size, &a); Failed(code)) s.SetUpFailed(code, "orb_allocate_ram(...): %s\n");
  const DWORD page = a >> 12, offset = (0u - a) >> 12;
  const DWORD high = ((page >> 8) & 0x3F) + 0x80;
  const DWORD window[][2] = {{0x10, page & 0xFF}, {0x11, high},         {0x12, page & 0xFF},
                             {0x13, high},        {0x14, offset & 0xFF}, {0x15, ((offset >> 8) & 0x3F) + 0x40},
                             {6, 1}};
  for (const auto& r : window) orb_write_io_indexed(h, 0x3E0, r[0], 0, r[1] & 0xFF);
  std::vector<BYTE> block(4096, 0);
  WORD n = 4096;
  orb_read_memory(h, a, &n, block.data());
  std::string text;
  for (size_t i = 0; i < length && from + 2 * i < block.size(); ++i) {
    const char c = static_cast<char>(block[from + 2 * i]);
    text += c ? c : ' ';
  }
  if (text.find(expected) != std::string::npos) {
    s.Print("OK\n");
    s.Print("%s found\n", text.c_str());
  } else {
    s.Fail("Could not find CF card\n");
    if (radio) s.Print("CIS starts at 0x%lX\n", a);
  }
  chk::PrintSeparator(s.params);
}

// ---- LEDs and LAN ------------------------------------------------------------------------

void LedTest(BoxState& s) {
  s.BeginSection("Testing LEDs...");
  s.Print("##oPlease watch LEDs");
  for (int i = 0; i < 25; ++i) {
    orb_write_io_word(s.boardHandle, s.boxBase, 2);
    Sleep(100);
    orb_write_io_word(s.boardHandle, s.boxBase, 4);
    Sleep(100);
  }
  if (s.Print("##yDid both LEDs blink?") == 1) s.Print("OK\n");
  else s.Fail("LEDs did not blink\n");
  chk::PrintSeparator(s.params);
}

void LanTest(BoxState& s) {
  constexpr WORD kLan = 10;
  s.BeginSection("Testing LAN...");
  auto fail = [&](DWORD r) {
    s.Fail("Ethernet connection via board 10 not working: %s\n", chk::DriverErrorText(r, kErrorTextRoom).c_str());
    s.ClearError();
  };
  s.ClearError();
  orb_set_timeout(kLan, 100);
  DWORD r = orb_board_reacting(kLan);
  if (Failed(r)) {
    s.ClearError();
    r = orb_reset_board(kLan, 50);
    if (!Failed(r)) r = orb_set_timeout(kLan, 500);
    if (!Failed(r)) r = orb_board_reacting(kLan);
  }
  if (Failed(r)) {
    fail(r);
  } else {
    BYTE info[12] = {};
    r = orb_get_module_info(kLan, 1, 0, info);
    if (Failed(r)) {
      s.ClearError();
      r = orb_reset_board(kLan, 50);
      if (!Failed(r)) r = orb_set_timeout(kLan, 500);
      if (!Failed(r)) r = orb_get_module_info(kLan, 1, 0, info);
    }
    if (Failed(r)) fail(r);
    else s.Print("OK\n");
  }
  chk::PrintSeparator(s.params);
}

// Runs a box test's sections: an abort ends with the result so far, a failed set-up with
// its result, the rest with the end text.
template <class F>
DWORD RunBox(BoxState& s, F sections) {
  try {
    sections();
  } catch (const chk::ProcedureAborted&) {
    return s.AbortProcedure();
  } catch (const chk::ProcedureEnded& e) {
    s.EndProcedure();
    return e.result;
  }
  return s.FinishProcedure();
}

bool AbortedAtStart(BoxState& s) {
  if (chk::ReadTestStatus(s.params) != chk::kStatusAbortRequested) return false;
  chk::WriteTestStatus(s.params, chk::kStatusAborted);
  s.Print("Test aborted on user request!\n");
  return true;
}

}  // namespace

DWORD BoxRadioTest(TestParams* p) {
  BoxState s(p);
  if (AbortedAtStart(s)) return chk::kResultPassed;
  if (!ReadLeak(s)) return chk::kResultAborted;
  return RunBox(s, [&] {
    if (s.VersionB()) BoxControllerSetUp(s);
    if (!s.VersionB()) {
      AdapterConnectionTest(s);
      if (!s.TestFailed) s.Print("OK\n");
      chk::PrintSeparator(s.params);
      s.EndProcedure();
    } else {
      DigitalTests(s, "orb_read_port(%d,%d,0,0x40...): %s\n", true);
    }
    CisTest(s, "Testing presence of WLAN...", 56, 51, "Agere", true);
    if (p->variant != 2 && s.VersionB()) LedTest(s);
  });
}

DWORD BoxCardTest(TestParams* p) {
  BoxState s(p);
  if (!ReadLeak(s)) return chk::kResultAborted;
  if (AbortedAtStart(s)) return chk::kResultPassed;
  const bool variant3 = p->variant == 3;
  return RunBox(s, [&] {
    if (variant3 && s.VersionB()) BoxControllerSetUp(s);
    if (variant3) {
      AdapterConnectionTest(s);
      AdapterPinLevelTest(s);
    } else {
      DigitalTests(s, "orb_read_port(%d,2,1,0x40...): %s\n", false);
    }
    CardDetectTest(s);
    CisTest(s, "Testing presence of CF (Test 2)...", 50, 19, "CF032", false);
    if (variant3 && s.VersionB()) LedTest(s);
    LanTest(s);
  });
}

}  // namespace box243
