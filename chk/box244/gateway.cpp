// The gateway test of the box unit ORB-244 (see gateway.h).
#include "gateway.h"

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "chk/eeprom_records.h"
#include "chk/procedure.h"
#include "chk/report.h"
#include "orbw32.h"
#include "tcpu/ip_config_record.h"
#include "tcpu_firmware.h"
#include "win32/sync.h"

namespace box244 {
namespace {

// Only the low 16 bits decide: 0x00010000 counts as success, 0x0000A4E0 as a failure. Comparisons
// with kBusy and kBoardBusy need the same mask.
bool Failed(DWORD code) { return (code & 0xFFFF) != 0; }

constexpr WORD kCpuSlot = 1, kCanSlot = 2, kBoxSlot = 12;
// Returned when, after the reset in Flash, the CPU module cannot be connected or one of the three
// programs gives no version.
constexpr DWORD kResultNoCpu = 2;

// The radio module's firmware: one flash sector at 0xFC0000.
constexpr DWORD kFirmwareFirst = 0xFC0000, kFirmwareLast = 0xFDFFFF, kFirmwareSize = 0x20000;
// The erase call takes the first and last address, the write and read calls the first address and
// a size. The assertion keeps both forms on the same range.
static_assert(kFirmwareLast - kFirmwareFirst + 1 == kFirmwareSize);

// The programs whose versions tell whether the firmware is there.
constexpr WORD kCanProgram = 0x90, kLanProgram = 0x100, kWlanProgram = 0x102;

// The network record the box's CPU module gets: 192.168.0.240/24.
constexpr DWORD kBoxIp = 0xC0A800F0, kBoxMask = 0xFFFFFF00;
constexpr WORD kBoxOwner = 0x800C;

// The CAN module's driver, its channel kinds and commands.
constexpr WORD kCanDriver = 0x803A;
constexpr WORD kKindController = 1025, kKindTransmit = 3330, kKindReceive = 3329;
constexpr WORD kIdentifier = 66;
constexpr DWORD kCmdStart = 166, kCmdStop = 167;
// kBusy is the answer Can() waits out on the CAN module's channels; kBoardBusy is the one
// HostInterface treats differently from other failures of a board.
constexpr WORD kBusy = 0xA4E0, kBoardBusy = 0x501;
constexpr int kBusyRepetitions = 100;
constexpr BYTE kMessage[8] = {0xCB, 0x34, 0xCD, 0x32, 0xCF, 0x30, 0xD1, 0x2E};

// The major number is the top byte and the letter the byte below it: 0x02430000 prints as 2.C,
// since 0x43 is 'C'. The low 16 bits are not shown.
struct Version {
  DWORD word = 0;
  bool present = false;
  int major() const { return static_cast<int>(word >> 24); }
  char letter() const { return static_cast<char>((word >> 16) & 0xFF); }
};

struct GatewayState : chk::ProcedureState {
  explicit GatewayState(TestParams* p) : ProcedureState(p) {
    // The handles are registered by address while still 0, before any channel is opened, so this
    // object must stay where it is as long as the frame uses them.
    for (DWORD* h : {&hCHcanctrl[0], &hCHcanctrl[1], &hCHcan[0], &hCHcan[1]}) AddModuleChannel(h);
  }
  // Filled by FlashWanted and read anew by Flash after the reset; HardwareInformation prints
  // whichever was read last.
  Version can, lan, wlan;
  // HardwareInformation sets it and CanLoopBack takes the bus terminator from it, so the two must
  // run in that order.
  WORD canVariantWord = 0;  // the CAN module's variant (its EEPROM word at byte 14)
  DWORD hCHcanctrl[2] = {0, 0};
  DWORD hCHcan[2] = {0, 0};

  // Read through params at each call, so that code after the reconnection in Flash gets the new
  // handle.
  DWORD Handle() const { return params->cpuHandle; }

  // Ends the test at once with `result`: `format` names what failed and holds the "%s" of
  // the driver's text.
  [[noreturn]] void Fatal(DWORD code, const char* format, DWORD result) {
    // The throw skips all later sections; GatewayUnitTest catches it, ends the procedure and
    // returns `result`.
    Print(format, chk::DriverErrorText(code).c_str());
    ClearError();
    throw chk::ProcedureEnded{result};
  }

  DWORD ReadVersion(WORD program, Version& v) {
    // Emptied first, so that a failed read after flashing cannot leave the old version standing. A
    // version word of 0 counts as not present even when the call succeeds.
    v = {};
    char text[80] = {};
    DWORD code = orb_get_prog_version(Handle(), program, &v.word, text);
    v.present = !Failed(code) && v.word != 0;
    return code;
  }

  // A call on the CAN module's channels, repeated every 10 ms while the module answers
  // busy (at most 100 times); a failure is reported with its line and sets result 6.
  template <class F>
  bool Can(F call, const char* format) {
    // `call` may run up to 101 times, the first try and 100 repetitions with about 1 s of waiting
    // in all, so it must be repeatable and set up its own in/out arguments each time.
    DWORD code = call();
    for (int i = 0; i < kBusyRepetitions && (code & 0xFFFF) == kBusy; ++i) {
      ClearError();
      Sleep(10);
      code = call();
    }
    // A module still busy at the end gets two lines, this one and the caller's, because kBusy is
    // also a failure for the check below.
    if ((code & 0xFFFF) == kBusy) Print("timeout accessing module\n");
    if (!Failed(code)) return true;
    ReportDriverError(code, format);  // the driver's error cleared
    return false;
  }
};

// Whether all three programs answer a version; the question then decides.
bool FlashWanted(GatewayState& s) {
  // A missing CAN program settles the matter, and the other two are then not asked. Missing
  // programs are expected on a module not yet flashed, so their errors are cleared and not
  // counted.
  s.ReadVersion(kCanProgram, s.can);
  if (!s.can.present) {
    s.ClearError();
    return true;
  }
  s.ReadVersion(kLanProgram, s.lan);
  if (!s.lan.present) s.ClearError();
  s.ReadVersion(kWlanProgram, s.wlan);
  if (!s.wlan.present) s.ClearError();
  if (!s.lan.present || !s.wlan.present) return true;
  // Answer 0 leaves the flash alone, and the versions read here are then the ones reported later.
  return s.Print("##yFirmware exists:\nCAN: %d.%c\nLAN: %d.%c\nWLAN: %d.%c\nFlash anyway?", s.can.major(),
                 s.can.letter(), s.lan.major(), s.lan.letter(), s.wlan.major(), s.wlan.letter()) != 0;
}

// The CPU module's network record: rewritten when it does not hold the box's address.
void NetworkRecord(GatewayState& s) {
  const tcpu::IpConfigLayout& layout = tcpu::kIpConfigP12;
  BYTE bytes[tcpu::IpConfigRecord::kMaxSize] = {};
  chk::NetworkArea area(s.board, kCpuSlot, 0, static_cast<DWORD>(layout.size));
  area.Open();
  area.Read(bytes);
  // The address alone decides. If it matches, nothing is written and the area is just closed
  // again.
  if (tcpu::IpConfigRecord::Read(layout, bytes).ip != kBoxIp) {
    BYTE production[chk::kProductionRecordSize] = {};
    chk::ReadProductionRecord(s.board, kCpuSlot, 0, production);
    BYTE info[12] = {};
    orb_get_module_info(s.board, kCpuSlot, 0, info);
    const WORD zero = 0;
    orb_write_eeprom(s.board, kCpuSlot, 0, 82, 2, &zero);
    if (DWORD code = orb_write_eeprom(s.board, kCpuSlot, 0, 22, 2, &zero); Failed(code))
      s.Fatal(code, "Error writing TCP/IP settings: %s\n", chk::kResultChecksFailed);
    const DWORD serial = chk::ProductionSerial(production);
    // The suffix is the low 16 bits of the serial number: 70000 (0x11170) gives 0x1170, which is
    // 4464. A module without a serial number gets a random suffix.
    const WORD suffix = static_cast<WORD>(serial ? serial : static_cast<DWORD>(std::rand()));
    tcpu::IpConfigRecord r = tcpu::IpConfigRecord::Created(info[0], suffix, kBoxOwner);
    r.ip = kBoxIp;
    r.mask = kBoxMask;
    r.Write(layout, bytes);
    area.Write(bytes, false);
  }
  area.Close();
}

// Each step relies on the one before it, and a failed one ends the whole test by a throw. The dots
// printed in between show the operator how far it has come.
void Flash(GatewayState& s) {
  chk::PrintSeparator(s.params);
  s.Print("Writing firmware to FLASH");
  NetworkRecord(s);
  const DWORD h = s.Handle();
  // Flash has to be erased before it can be programmed. From here until the write is complete the
  // module holds no usable firmware.
  if (DWORD code = orb_erase_flash(h, kCpuSlot, 0, 3, kFirmwareFirst, kFirmwareLast); Failed(code))
    s.Fatal(code, "Error erasing FLASH sector 126: %s\n", chk::kResultChecksFailed);
  s.Print(".");
  // The linked image must hold at least kFirmwareSize (131072) bytes, as both this call and the
  // comparison below read that many from it.
  if (DWORD code = orb_write_flash(h, kCpuSlot, 0, 3, kFirmwareFirst, kFirmwareSize, tcpu_firmware_wlan_firmware_bin);
      Failed(code))
    s.Fatal(code, "Error writing FLASH sector 126: %s\n", chk::kResultChecksFailed);
  s.Print(".");
  // The sector is read back and compared whole, so a write that reported success but left wrong
  // bytes is found before the module is restarted.
  std::vector<BYTE> back(kFirmwareSize);
  if (DWORD code = orb_read_flash(h, kCpuSlot, 0, 3, kFirmwareFirst, kFirmwareSize, back.data()); Failed(code))
    s.Fatal(code, "Error reading FLASH sector 126: %s\n", chk::kResultChecksFailed);
  if (std::memcmp(back.data(), tcpu_firmware_wlan_firmware_bin, kFirmwareSize) != 0) {
    s.Print("Error: firmware in flash has errors\n");
    throw chk::ProcedureEnded{chk::kResultChecksFailed};
  }
  s.Print(".");
  if (DWORD code = orb_write_ins_file_to_flash(h, kCpuSlot, 0, 3, kSystemInsPath, 2); Failed(code))
    s.Fatal(code, "Error writing system INS to flash: %s\n", chk::kResultChecksFailed);
  s.Print(".");
  // The handle is given up before the reset, so that a failed reconnection leaves no
  // closed handle in the block.
  orb_exit_cpu(&s.params->cpuHandle);
  s.params->cpuHandle = 0;
  orb_reset_board(s.board, 500);
  BYTE info[16] = {};
  DWORD handle = 0;
  if (DWORD code = orb_connect_cpu(s.board, kCpuSlot, 0, info, &handle); Failed(code)) {
    s.Print("orb_connect_cpu(%d,1,0 ...): %s\n", s.board, chk::DriverErrorText(code).c_str());
    s.ClearError();
    throw chk::ProcedureEnded{kResultNoCpu};
  }
  s.Print(".");
  // The handle is kept in two places, the parameter block and the frame's boardHandle. Both must
  // change together, or later calls would use the handle given up above.
  s.params->cpuHandle = handle;
  s.boardHandle = handle;
  // The reset has restarted the module, so this shows that all three programs came up. One that
  // fails to answer ends the test with kResultNoCpu.
  const std::pair<WORD, Version*> versions[] = {{kCanProgram, &s.can}, {kLanProgram, &s.lan}, {kWlanProgram, &s.wlan}};
  for (auto [program, version] : versions) {
    if (DWORD code = s.ReadVersion(program, *version); Failed(code)) {
      s.Print("orb_get_prog_version(...,%x,...): %s\n", program, chk::DriverErrorText(code).c_str());
      s.ClearError();
      throw chk::ProcedureEnded{kResultNoCpu};
    }
  }
  s.Print("OK\n");
}

// Leaves the EEPROM open, so each call needs a CloseEeprom for the same slot. The record starts as
// zeros and a number is returned even after a failed read; `code` tells the caller whether to rely
// on it.
DWORD SerialOf(GatewayState& s, WORD slot, DWORD* code) {
  BYTE record[chk::kProductionRecordSize] = {};
  orb_open_eeprom(s.board, slot, 0, 0);
  *code = chk::ReadProductionRecord(s.board, slot, 0, record);
  return chk::ProductionSerial(record);
}

// A failed close does not count against the box; its error is cleared so that it does not stay
// pending for later calls.
void CloseEeprom(GatewayState& s, WORD slot) {
  if (Failed(orb_close_eeprom(s.board, slot, 0, 0))) s.ClearError();
}

void HardwareInformation(GatewayState& s) {
  chk::PrintSeparator(s.params);
  s.CheckAbortRequest();
  s.Print("Gathering information about hardware:\n");
  DWORD design = 0;
  if (DWORD code = orb_read_config_reg(s.board, kBoxSlot, 0, 8, &design); Failed(code))
    s.Fatal(code, "Error fetching version of board chip-design: %s\n", chk::kResultChecksFailed);
  // The shift binds tighter than the mask, so this tests bits 8 to 15: 0x1200 gives 0x12.
  if ((design >> 8 & 0xFF) == 0) {
    s.Print("FAILED\n");
    s.Print("Chip design has no valid version\n");
  }
  BYTE wlanMac[6] = {}, lanMac[6] = {};
  WORD size = 6;
  if (DWORD code = orb_read_par_block(s.Handle(), kWlanProgram, 12, &size, wlanMac); Failed(code))
    s.Fatal(code, "Error fetching WLAN MAC address: %s\n", chk::kResultChecksFailed);
  // The size is passed by address and the first call may have changed it, so it is set again.
  size = 6;
  if (DWORD code = orb_read_par_block(s.Handle(), kLanProgram, 12, &size, lanMac); Failed(code))
    s.Fatal(code, "Error fetching LAN MAC address: %s\n", chk::kResultChecksFailed);
  DWORD code = 0;
  // An unreadable serial number of the CPU or CAN module is tolerated and its error cleared; only
  // the box's own, read further down, ends the test.
  const DWORD cpuSerial = SerialOf(s, kCpuSlot, &code);
  CloseEeprom(s, kCpuSlot);
  if (Failed(code)) s.ClearError();
  const DWORD canSerial = SerialOf(s, kCanSlot, &code);
  if (Failed(code)) s.ClearError();
  WORD canVariant = 0;
  // Read between SerialOf and CloseEeprom, while the slot's EEPROM is still open. The close comes
  // before the check so that both outcomes pass through it.
  code = orb_read_eeprom(s.board, kCanSlot, 0, 14, 2, &canVariant);
  CloseEeprom(s, kCanSlot);
  if (Failed(code)) {
    s.Print("Error fetching CAN module variant\n");
    s.ClearError();
    throw chk::ProcedureEnded{chk::kResultChecksFailed};
  }
  const DWORD boardSerial = SerialOf(s, kBoxSlot, &code);
  if (Failed(code)) {
    // Fatal does not return, so the failure path needs a close of its own.
    CloseEeprom(s, kBoxSlot);
    s.Fatal(code, "Error fetching board S/N: %s\n", chk::kResultChecksFailed);
  }
  CloseEeprom(s, kBoxSlot);
  s.Print("CPU-Module: S/N: %lu\n", cpuSerial);
  s.Print("CAN-Module: S/N: %lu\n", canSerial);
  s.Print("Board:      S/N: %lu\n", boardSerial);
  const std::pair<const char*, const BYTE*> macs[] = {{"WLAN: MAC: ", wlanMac}, {"LAN:  MAC: ", lanMac}};
  for (auto [heading, mac] : macs) {
    s.Print("%s", heading);
    for (int i = 0; i < 5; ++i) s.Print("%0.2x:", mac[i]);
    s.Print("%0.2x\n", mac[5]);
  }
  s.Print("Firmware versions:\n");
  s.Print("CAN: %d.%c\n", s.can.major(), s.can.letter());
  s.Print("LAN: %d.%c\n", s.lan.major(), s.lan.letter());
  s.Print("WLAN: %d.%c\n", s.wlan.major(), s.wlan.letter());
  s.canVariantWord = canVariant;
}

// One host interface of the box (board 10 or 11): it reacts and takes a CPU connection;
// the abort request is polled after every call.
void HostInterface(GatewayState& s, WORD b, const char* failure) {
  // Passes the code through unchanged. An abort request leaves HostInterface by an exception from
  // CheckAbortRequest, so no call after it is made.
  auto polled = [&](DWORD code) {
    s.CheckAbortRequest();
    return code;
  };
  auto fail = [&](DWORD code) { s.Fail(failure, chk::DriverErrorText(code).c_str()); };
  s.ClearError();
  // The first try uses a timeout of 100, so that a silent board is noticed early; only after a
  // reset is it raised to 500.
  polled(orb_set_timeout(b, 100));
  DWORD r = polled(orb_board_reacting(b));
  if (Failed(r)) {
    s.ClearError();
    // A busy board is asked four more times instead of being reset. The loop does not stop early
    // and only its last answer counts; if that is good, the common check below asks once more.
    if ((r & 0xFFFF) == kBoardBusy) {
      for (int i = 0; i < 4; ++i) {
        r = polled(orb_board_reacting(b));
        s.ClearError();
      }
    } else {
      // Each step runs only if the one before succeeded, so `r` keeps the first failure and that
      // is the one reported.
      r = polled(orb_reset_board(b, 50));
      if (!Failed(r)) r = polled(orb_set_timeout(b, 500));
    }
    if (!Failed(r)) r = polled(orb_board_reacting(b));
    if (Failed(r)) {
      // A board that does not react counts one error, and no connection is tried.
      fail(r);
      s.ClearError();
      return;
    }
  }
  DWORD handle = 0;
  r = polled(orb_connect_cpu(b, kCpuSlot, 0, nullptr, &handle));
  if (Failed(r)) {
    s.ClearError();
    // Here a busy board gets one immediate second try, while other failures go through the reset
    // and the longer timeout.
    if ((r & 0xFFFF) == kBoardBusy) {
      r = polled(orb_connect_cpu(b, kCpuSlot, 0, nullptr, &handle));
    } else {
      r = polled(orb_reset_board(b, 50));
      if (!Failed(r)) r = polled(orb_set_timeout(b, 500));
      if (!Failed(r)) r = polled(orb_connect_cpu(b, kCpuSlot, 0, nullptr, &handle));
    }
    if (Failed(r)) fail(r);
  }
  // Errors are cleared on both sides of the disconnection, so that nothing from this board is
  // pending when the next one is tested.
  s.ClearError();
  polled(orb_exit_cpu(&handle));
  s.ClearError();
}

void HostInterfaces(GatewayState& s) {
  s.CheckAbortRequest();
  chk::PrintSeparator(s.params);
  s.BeginSection("Testing host interfaces (WLAN/LAN)...");
  // A failure on board 10 is counted but does not throw, so board 11 is still tested.
  HostInterface(s, 10, "Ethernet connection via board 10 not working: %s\n");
  HostInterface(s, 11, "Ethernet connection via board 11 not working: %s\n");
  s.EndSection();
}

// The CAN module's two channels on one bus: a message from channel 0 arrives at channel 1.
void CanLoopBack(GatewayState& s) {
  // Variant 1 is tested without asking. For the others the operator is asked, and answer 0 skips
  // the section.
  if (s.params->variant != 1 && !s.Print("##yTest CAN interface (suitable connectors needed)?")) return;
  s.BeginSection("Testing CAN interfaces...");
  s.CheckAbortRequest();
  // All four channels are opened on this device, so without the driver nothing below could work
  // and the test ends here.
  if (DWORD code = orb_load_mdd(s.Handle(), kCanSlot, 0, 0, kCanDriver, nullptr, &s.moduleDevice); Failed(code))
    s.Fatal(code, "orb_load_mdd(... 2,0,0,0x803a,NULL ...): %s\n", chk::kResultDriverNotLoaded);
  s.CheckAbortRequest();
  const WORD terminator = s.canVariantWord == 1 || s.canVariantWord == 2 ? 1 : 0;
  const WORD config[7] = {5000, 16, 3, 2, 1, terminator, 11};
  BYTE block[14];
  // The seven words are laid out as 14 bytes, low byte first: 5000 (0x1388) becomes 0x88, 0x13.
  for (int i = 0; i < 7; ++i) {
    block[2 * i] = static_cast<BYTE>(config[i] & 0xFF);
    block[2 * i + 1] = static_cast<BYTE>(config[i] >> 8);
  }
  // A controller channel gets 100 in words 1 and 2 and zeros after the channel number. A message
  // channel gets zeros there, the identifier in word 4 and 1000 in the last word.
  auto open = [&](DWORD* handle, WORD kind, WORD channel, const char* format) {
    const bool controller = kind == kKindController;
    const WORD words[8] = {kind,
                           static_cast<WORD>(controller ? 100 : 0),
                           static_cast<WORD>(controller ? 100 : 0),
                           channel,
                           static_cast<WORD>(controller ? 0 : kIdentifier),
                           0,
                           0,
                           static_cast<WORD>(controller ? 0 : 1000)};
    return s.Can([&] { return chk::ProcedureState::OpenWords(s.moduleDevice, words, 8, handle); }, format);
  };
  auto configure = [&](int ch, const char* format) {
    return s.Can(
        [&] {
          // Set inside the lambda, so that each repetition after a busy answer starts with the
          // full 14 bytes again.
          DWORD length = sizeof block;
          return orb_write_channel_block(s.hCHcanctrl[ch], &length, block);
        },
        format);
  };
  auto control = [&](int ch, DWORD command, const char* format) {
    return s.Can([&] { return orb_channel_control(s.hCHcanctrl[ch], command, 0, nullptr); }, format);
  };
  // The configuration is sent only to a controller that opened. A failure is reported by Can() and
  // the section goes on.
  if (open(&s.hCHcanctrl[0], kKindController, 0, "orb_open_channel(hCHcanctrl[0]): %s\n"))
    configure(0, "orb_write_channel_block(hCHcanctrl[0]): %s\n");
  if (open(&s.hCHcanctrl[1], kKindController, 1, "orb_open_channel(hCHcanctrl[1]): %s\n"))
    configure(1, "orb_write_channel_block(hCHcanctrl[1]): %s\n");
  // An abort seen here returns the running result, while one raised by CheckAbortRequest makes
  // GatewayUnitTest return kResultAborted.
  if (chk::ReadTestStatus(s.params) == chk::kStatusAbortRequested) {
    s.AbortProcedure();
    throw chk::ProcedureEnded{s.RunningResult};
  }
  open(&s.hCHcan[0], kKindTransmit, 0, "orb_open_channel(hCHcan[0]): %s\n");
  control(0, kCmdStart, "orb_channel_control(hCHcanctrl[0],CMD_START,0,NULL): %s\n");
  Sleep(100);
  BYTE message[8];
  std::memcpy(message, kMessage, sizeof message);
  Sleep(100);
  // The receiving side is opened and started before anything is sent. A CAN frame needs the
  // acknowledgement of another node, and a controller not yet started would miss it.
  open(&s.hCHcan[1], kKindReceive, 1, "orb_open_channel(hCHcan[1]): %s\n");
  control(1, kCmdStart, "orb_channel_control(hCHcanctrl[1],CMD_START,0,NULL): %s\n");
  Sleep(100);
  s.Can(
      [&] {
        DWORD length = sizeof message;
        return orb_write_channel_block(s.hCHcan[0], &length, message);
      },
      "orb_write_channel_block(hCHcan[0]): %s\n");
  // Gives the message time to cross the bus before the single read below.
  Sleep(500);
  // No byte of kMessage is 0, so if nothing arrives and the buffer stays zero, the comparison
  // counts all eight bytes as errors.
  BYTE received[8] = {};
  s.Can(
      [&] {
        DWORD length = sizeof received;
        return orb_read_channel_block(s.hCHcan[1], &length, received);
      },
      "orb_read_channel_block(hCHcan[1]): %s\n");
  for (size_t k = 0; k < sizeof message; ++k)
    if (message[k] != received[k]) s.Fail("communication error (TMT=%x/RCV=%x)\n", message[k], received[k]);
  // The controllers are stopped even after errors above, since none of the channel calls throws on
  // a driver failure.
  control(0, kCmdStop, "orb_channel_control(hCHcanctrl[0],CMD_STOP,0,NULL): %s\n");
  Sleep(100);
  control(1, kCmdStop, "orb_channel_control(hCHcanctrl[1],CMD_STOP,0,NULL): %s\n");
  Sleep(100);
  s.EndSection();
}

}  // namespace

DWORD GatewayUnitTest(TestParams* p) {
  GatewayState s(p);
  try {
    // arp -d drops the host's cached hardware address for an IP address; the first command names
    // the one that NetworkRecord gives the box.
    chk::RecordHostCommand("arp -d 192.168.0.240");
    chk::RecordHostCommand("arp -d 192.168.0.250");
    s.CheckAbortRequest();
    // FlashWanted has to run even if the answer is no, because it reads the versions that
    // HardwareInformation prints.
    if (FlashWanted(s)) Flash(s);
    HardwareInformation(s);
    HostInterfaces(s);
    s.CheckAbortRequest();
    CanLoopBack(s);
  } catch (const chk::ProcedureAborted&) {
    s.AbortProcedure();
    return chk::kResultAborted;
  } catch (const chk::ProcedureEnded& e) {
    s.EndProcedure();
    return e.result;
  }
  // Reached when no section threw. Errors counted on the way do not prevent this; the frame turns
  // them into the result.
  return s.FinishProcedure();
}

}  // namespace box244
