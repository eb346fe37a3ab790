// The Ethernet port's access and tests (see eth.h).
#include "eth.h"

#include <cstdlib>

#include "chk/report.h"
#include "orbw32.h"
#include "win32/sync.h"

namespace eth {

// Reaches two Ethernet chips through I/O windows and tests the port's wiring, its data path and
// its MAC address. EthBase is the shared state: index 0 belongs to the module under test, index 1
// to its partner, and register accesses add their offset to it, so the windows must be attached
// before the loop-back or packet test. EthAttachPartner fills index 1 only, EthAttachModules both.
// The EthVariant passed to a test supplies texts and decides whether a failed check ends it.
WORD EthBase[2] = {0, 0};

// The current through a winding returns to DAC2, which TransformerTest holds at 0 V; the other
// variant returns it to RGND.
const EthVariant kCpuVariant = {
    "DAC2",
    "TX pins of transformer are not OK (resistance to high)\n",
    "RX pins of transformer are not OK (resistance to high)\n",
    true, false, "ETH packet test...", 0x800C, false,
};
const EthVariant kLanVariant = {
    "RGND", "TX pins of transformer are not OK\n", "RX pins of transformer are not OK\n",
    false, true, "Packet test...", 0x8051, true,
};

namespace {

// Only the low 16 bits decide: 0x00010000 counts as success, 0x00010005 as a failure.
bool Failed(DWORD code) { return (code & 0xFFFF) != 0; }

constexpr WORD kMaxDirectReg = 16;
constexpr WORD kRegData = 0, kRegIndex = 10, kRegIndexData = 12, kRegAttach = 16;
constexpr DWORD kPortEnable = 0x40, kPortWindow = 0x42;
constexpr WORD kFrameBytes = 200, kFrameWords = kFrameBytes / 2;
constexpr int kPrintedErrors = 20;
// The insulation test's pairs: each transmit pin against the receive pins and A5, each
// receive pin against the transmit pins and A5.
constexpr int kPairs[4][4] = {{1, 3, 4, 5}, {2, 3, 4, 5}, {3, 1, 2, 5}, {4, 1, 2, 5}};

// Reads a word at `address` of the board handle's I/O space.
bool ReadWord(TestParams* p, DWORD address, WORD* value) {
  *value = 0;
  // A failed read is printed and cleared here, and the value becomes 0xFFFF. Callers that ignore
  // the result, such as EthReadReg, then fail their comparison with the expected word.
  if (!Failed(orb_read_io_word(p->cpuHandle, address, value))) return true;
  chk::Print(p, "orb_read_io_word failed\n");
  orb_clear_error();
  *value = 0xFFFF;
  return false;
}
bool WriteWord(TestParams* p, DWORD address, WORD value) {
  if (!Failed(orb_write_io_word(p->cpuHandle, address, value))) return true;
  chk::Print(p, "orb_write_io_word failed\n");
  orb_clear_error();
  return false;
}

// One module's window: the one it has, or ((slot x 16) OR (slot + layer)) x 256 assigned;
// then the attach register. 0, or `failure` after a failed port call.
int AttachOne(TestParams* p, WORD slot, WORD layer, BYTE chip, int failure, bool reportEnableRead) {
  DWORD enable = 0, address = 0;
  // A nonzero enable word means that the module already has a window, which is then taken over and
  // not moved.
  DWORD code = orb_read_port(p->board, slot, layer, kPortEnable, 4, 2, &enable);
  if (Failed(code)) {
    // A failed first read is reported only for the module under test; for the partner the error is
    // just cleared.
    if (reportEnableRead) chk::ReportDriverFailure(p, "orb_read_port(): %s\n", code);
    else orb_clear_error();
    return failure;
  }
  if (enable == 0) {
    // Slot 4, layer 1 gives (0x40 | 0x05) x 256 = 0x4500; slot 5, layer 0 gives 0x5500. The result
    // fits the WORD for slots up to 15.
    address = static_cast<WORD>(((slot * 16u) | (slot + layer)) * 256u);
    code = orb_write_port(p->board, slot, layer, kPortWindow, 4, 2, &address);
    if (!Failed(code)) {
      const DWORD on = 1;
      // Enabled only after the address has been written, so the window never opens at an address
      // that was not assigned.
      code = orb_write_port(p->board, slot, layer, kPortEnable, 4, 2, &on);
    }
    if (Failed(code)) {
      chk::ReportDriverFailure(p, "orb_write_port(): %s\n", code);
      return failure;
    }
  } else {
    code = orb_read_port(p->board, slot, layer, kPortWindow, 4, 2, &address);
    if (Failed(code)) {
      chk::ReportDriverFailure(p, "orb_read_port(): %s\n", code);
      return failure;
    }
  }
  EthBase[chip] = static_cast<WORD>(address);
  orb_write_io_word(p->cpuHandle, EthBase[chip] + kRegAttach, 13);
  orb_write_io_word(p->cpuHandle, EthBase[chip] + kRegAttach, 4);
  return 0;
}

// Whether an Ethernet module (type 81 or 80) sits at (slot, 0); the error is cleared.
bool PartnerAt(TestParams* p, int slot) {
  BYTE info[12] = {};
  // The test for a negative slot comes first because the cast would turn -1 into 65535.
  if (slot < 0 || Failed(orb_get_module_info(p->board, static_cast<WORD>(slot), 0, info))) {
    orb_clear_error();
    return false;
  }
  // The type is stored low byte first: 0x51, 0x00 is 81.
  const WORD type = static_cast<WORD>(info[0] | info[1] << 8);
  return type == 81 || type == 80;
}

// A failed check of the loop-back or packet test. True when the test ends here.
bool Check(EthState& s, const EthVariant& v, bool ok, const char* text) {
  // The result says whether to stop, not whether the check passed: with endAtFirstFailure off, a
  // failed check is counted and still returns false, so the callers' || chains go on. When the
  // test stops, the separator is printed here because the caller skips its normal end.
  if (ok) return false;
  s.Fail("%s", text);
  if (!v.endAtFirstFailure) return false;
  chk::PrintSeparator(s.params);
  return true;
}

// The 100 words of a received frame against first, first + 1, ...; a wrong word is printed
// while at most 20 errors are counted. True when the test ends here.
bool CompareWords(EthState& s, const EthVariant& v, BYTE chip, WORD first, const char* text) {
  // Each read of the data register takes the next word of the frame, so the loop must read it
  // exactly once per word. With first = 100 the expected words are 100 to 199.
  for (WORD k = 0; k < kFrameWords; ++k) {
    if (EthReadReg(s.params, kRegData, chip) == first + k) continue;
    // The count is compared before this error is added: starting from no errors, the first 21
    // wrong words are printed and later ones only counted.
    if (s.ErrorCount <= kPrintedErrors) {
      if (!s.TestFailed) s.Print("FAILED\n");
      s.Print("%s", text);
    }
    s.CountError();
    // Without compareAllWords the first wrong word ends the comparison, and endAtFirstFailure
    // decides whether it also ends the test.
    if (!v.compareAllWords) {
      if (!v.endAtFirstFailure) return false;
      chk::PrintSeparator(s.params);
      return true;
    }
  }
  return false;
}

// The transmit command and length, the bus state after 25 ms, then the words.
bool SendFrame(EthState& s, const EthVariant& v, BYTE chip, WORD first, const char* busText) {
  // The command and the length in bytes go in first; the 100 data words follow only after the bus
  // state has been checked.
  EthWriteIndirect(s.params, 0x0144, 0x00C0, chip);
  EthWriteIndirect(s.params, 0x0146, kFrameBytes, chip);
  Sleep(25);
  if (Check(s, v, EthReadIndirect(s.params, 0x0138, chip) == 0x0118, busText)) return true;
  for (WORD k = 0; k < kFrameWords; ++k) EthWriteReg(s.params, kRegData, static_cast<WORD>(first + k), chip);
  return false;
}

// Sets an index register and expects it to read `expected`. True when the test ends here.
bool SetIndex(EthState& s, const EthVariant& v, BYTE chip, WORD index, WORD value, WORD expected, const char* text) {
  // Written and expected values differ because the register reads back with fixed low bits added:
  // 0x0180 at index 0x0104 returns 0x0185, and 0x00C0 at index 0x0112 returns 0x00D3.
  EthWriteIndirect(s.params, index, value, chip);
  return Check(s, v, EthReadIndirect(s.params, index, chip) == expected, text);
}

}  // namespace

WORD EthReadReg(TestParams* p, WORD reg, BYTE chip) {
  // An offset above 16 is not accessed and gives 0xFFFF, the same value as a failed read.
  if (reg > kMaxDirectReg) return 0xFFFF;
  WORD value = 0;
  ReadWord(p, EthBase[chip] + reg, &value);
  return value;
}

void EthWriteReg(TestParams* p, WORD reg, WORD value, BYTE chip) {
  if (reg > kMaxDirectReg) return;
  WriteWord(p, EthBase[chip] + reg, value);
}

WORD EthReadIndirect(TestParams* p, WORD index, BYTE chip) {
  // Index and data are two separate accesses to the same chip, so nothing else may set its index
  // between them. If the index write fails, the data register is not read, as it would belong to
  // an older index.
  if (!WriteWord(p, EthBase[chip] + kRegIndex, index)) return 0xFFFF;
  WORD value = 0;
  ReadWord(p, EthBase[chip] + kRegIndexData, &value);
  return value;
}

void EthWriteIndirect(TestParams* p, WORD index, WORD value, BYTE chip) {
  // The data is written only after the index was accepted; otherwise it would land in the register
  // selected before.
  if (WriteWord(p, EthBase[chip] + kRegIndex, index)) WriteWord(p, EthBase[chip] + kRegIndexData, value);
}

int EthAttachPartner(TestParams* p) {
  // The slot after the adapter is tried first, then the one before it. For an adapter in slot 0
  // the second try is -1, which PartnerAt rejects. No partner and a failed attachment both give 2.
  int slot = p->adapterSlot + 1;
  if (!PartnerAt(p, slot)) {
    slot = p->adapterSlot - 1;
    if (!PartnerAt(p, slot)) return 2;
  }
  return AttachOne(p, static_cast<WORD>(slot), 0, 1, 2, false) ? 2 : 0;
}

int EthAttachModules(TestParams* p) {
  // The module under test sits one layer above the adapter and becomes chip 0. A result of 1 means
  // that it failed, 2 that the partner is absent or failed; only the next slot is searched for the
  // partner.
  if (AttachOne(p, p->adapterSlot, static_cast<WORD>(p->adapterLayer + 1), 0, 1, true)) return 1;
  const int slot = p->adapterSlot + 1;
  if (!PartnerAt(p, slot)) return 2;
  return AttachOne(p, static_cast<WORD>(slot), 0, 1, 2, false) ? 2 : 0;
}

void TransformerTest(EthState& s, const EthVariant& v, WORD conversion) {
  s.OpenAdapterAdc(9, conversion);
  s.SetAdapterDacs(0, 0);
  const struct {
    const char *a, *b, *text;
  } windings[] = {{"A1", "A2", v.txMessage}, {"A3", "A4", v.rxMessage}};
  for (const auto& w : windings) {
    s.WriteRelays(s.RouteSet({{w.a, "DAC1"}, {w.b, v.returnNode}}));
    s.SetAdapterDacs(1000000, 0);
    // An intact winding conducts at 1 V, so too little current is the fault here; InsulationTest
    // uses the same limit the other way round.
    if (s.Milliamps(s.ReadAdc(), true) < s.leak()) s.Fail("%s", w.text);
  }
}

void InsulationTest(EthState& s) {
  bool at5V = false;
  // Opens no ADC itself and reads through the one left open by an earlier step, such as
  // TransformerTest. The first row checks A1 against A3, A4 and A5; the four rows make 12
  // measurements.
  for (const auto& row : kPairs)
    for (int i = 1; i < 4; ++i) {
      s.CheckAbortRequest();
      s.WriteRelays(s.RouteSet({{chk::PinName(row[0]), "DAC1"}, {chk::PinName(row[i]), "DAC2"}}));
      // The 5 V are applied once, after the first route is set, and then stay on for the remaining
      // pairs.
      if (!at5V) s.SetAdapterDacs(5000000, 0);
      at5V = true;
      if (s.Milliamps(s.ReadAdc(), true) > s.leak()) s.Fail("detected current flow between A%d and A%d\n", row[0], row[i]);
    }
}

bool LoopBackTest(EthState& s, const EthVariant& v) {
  s.Print("##oPlease disconnect all cables from module");
  // Joins A1 to A3 and A2 to A4, so that the module receives its own frame without a cable.
  s.WriteRelays(s.RouteSet({{"A2", "K2_2"}, {"K2_2", "A4"}, {"A1", "K2_1"}, {"K2_1", "A3"}}));
  s.CheckAbortRequest();
  Sleep(1000);
  if (SetIndex(s, v, 0, 0x0104, 0x0180, 0x0185, "got wrong value from index register 0x0104\n") ||
      SetIndex(s, v, 0, 0x0118, 0x4080, 0x4099, "got wrong value from index register 0x0118\n") ||
      SetIndex(s, v, 0, 0x0112, 0x40C0, 0x40D3, "got wrong value from index register 0x0112\n") ||
      SendFrame(s, v, 0, 0, "got wrong value from index register 0x0138\n"))
    return true;
  Sleep(25);
  if (Check(s, v, EthReadIndirect(s.params, 0x0124, 0) == 0x0104, "got wrong value from index register 0x0124\n"))
    return true;
  // The frame starts with its status word, then its length in bytes, then the data. The three come
  // from the same register, so these reads must stay in this order and ahead of CompareWords.
  const WORD status = EthReadReg(s.params, kRegData, 0);
  const WORD length = EthReadReg(s.params, kRegData, 0);
  if (Check(s, v, status == 0x0104 && length == kFrameBytes, "got wrong value from register 0x0000\n") ||
      CompareWords(s, v, 0, 0, "received data not correct\n"))
    return true;
  s.WriteRelays({});
  return false;
}

void PacketTest(EthState& s, const EthVariant& v) {
  s.BeginSection(v.packetHeading);
  s.Print("##oPlease connect the ETH modules");
  auto run = [&] {
    // The partner's response and both links are checked before any register is set, so a missing
    // partner or cable gets its own message and not a later data error.
    if (Check(s, v, EthReadIndirect(s.params, 0x0020, 1) == 0x0300, "Second module does not react\n") ||
        Check(s, v, EthReadIndirect(s.params, 0x0134, 0) == 0x1294, "RX and TX of tested module are not connected\n") ||
        Check(s, v, EthReadIndirect(s.params, 0x0134, 1) == 0x1294, "RX and TX of module 2 are not connected\n") ||
        SetIndex(s, v, 0, 0x0104, 0x0180, 0x0185, "could not set promiscious mode for tested module\n") ||
        SetIndex(s, v, 1, 0x0104, 0x0180, 0x0185, "could not set promiscious mode for module 2\n") ||
        SetIndex(s, v, 1, 0x0112, 0x00C0, 0x00D3, "could not set register 0x0112 on module 2\n") ||
        SetIndex(s, v, 0, 0x0112, 0x00C0, 0x00D3, "could not set register 0x0112 on tested module\n"))
      return false;
    // Module 2 sends, the item under test receives; then the other way.
    const struct {
      BYTE from, to;
      const char *bus, *event, *status, *length, *data;
    } ways[] = {
        {1, 0, "wrong bus state on module 2\n", "incorrect value in register 0x0124 of tested module\n",
         "incorrect value in register 0x0000 of tested module\n", "tested module received an incorrect number of bytes\n",
         "data received by tested module not correct\n"},
        {0, 1, "wrong bus state on tested module\n", "incorrect value in register 0x0124 of  module 2\n",
         "incorrect value in register 0x0000 of module 2\n", "module 2 received an incorrect number of bytes\n",
         "data received by module 2 not correct\n"},
    };
    for (const auto& w : ways) {
      // The words start at 100 here, while the loop-back frame starts at 0.
      if (SendFrame(s, v, w.from, 100, w.bus)) return false;
      Sleep(25);
      if (Check(s, v, EthReadIndirect(s.params, 0x0124, w.to) == 0x0104, w.event) ||
          Check(s, v, EthReadReg(s.params, kRegData, w.to) == 0x0104, w.status) ||
          Check(s, v, EthReadReg(s.params, kRegData, w.to) == kFrameBytes, w.length) ||
          CompareWords(s, v, w.to, 100, w.data))
        return false;
    }
    return true;
  };
  // False means that Check or CompareWords has already printed the separator, so the section is
  // not closed a second time.
  if (run()) s.EndSection();
}

void MacAddressCheck(EthState& s, const EthVariant& v) {
  TestParams* p = s.params;
  s.Print("Checking MAC address...");
  auto fail = [&](DWORD code, const char* format, auto... args) {
    s.Print("FAILED\n");
    s.ReportDriverError(code, format, args...);
    chk::PrintSeparator(p);
  };
  const WORD layer = s.ModuleLayer();
  DWORD code = orb_load_mdd(s.boardHandle, s.adapterSlot, layer, 0, v.macDriver, nullptr, &s.hMDDeth);
  if (Failed(code))
    return fail(code, "orb_load_mdd(...,%d,%d,...): %s\n", static_cast<int>(s.adapterSlot), static_cast<int>(layer));
  const WORD words[12] = {0, 1025, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0};
  code = chk::ProcedureState::OpenWords(s.hMDDeth, words, 12, &s.hCHeth);
  if (Failed(code)) return fail(code, "orb_open_channel(hMDDeth,...,&hCHeth): %s\n");
  BYTE mac[6] = {};
  DWORD length = sizeof mac;
  code = orb_read_channel_block(s.hCHeth, &length, mac);
  if (Failed(code)) return fail(code, "orb_read_channel_block(...,MAC_Adress): %s\n");
  // Only the first byte is looked at: an address that starts with 0x40 is kept as it is, any other
  // is replaced by one built from module type and serial number.
  if (mac[0] != 0x40) {
    // Text that does not start with a number gives serial 0.
    const DWORD serial = static_cast<DWORD>(std::strtoul(p->serialNumber, nullptr, 10));
    mac[0] = 0x40, mac[1] = 0x4B, mac[2] = 0x52;
    mac[3] = static_cast<BYTE>(p->moduleType & 0xFF);
    if (v.macSerialHighFirst) {
      // Serial 1234 (0x04D2) gives 04, D2; bits above the low 16 are dropped.
      mac[4] = static_cast<BYTE>(serial >> 8);
      mac[5] = static_cast<BYTE>(serial);
    } else {
      // The upper half is folded into the lower, so large serials still differ: 70000 (0x00011170)
      // becomes 0x1171, stored low byte first as 71, 11.
      const WORD folded = static_cast<WORD>(serial ^ (serial >> 16));
      mac[4] = static_cast<BYTE>(folded);
      mac[5] = static_cast<BYTE>(folded >> 8);
    }
    // The read above received length by pointer and may have changed it, so it is set again for
    // the write.
    length = sizeof mac;
    code = orb_write_channel_block(s.hCHeth, &length, mac);
    if (Failed(code)) return fail(code, "orb_write_channel_block(...,MAC_Adress): %s\n");
  }
  s.Print("OK\n");
  s.Print("MAC address is: %x:%x:%x:%x:%x:%x\n", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  chk::PrintSeparator(p);
}

}  // namespace eth
