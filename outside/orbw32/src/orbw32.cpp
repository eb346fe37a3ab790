// ORBW32 over the bench: library, errors, boards and modules, EEPROM.
#include "orbw32.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bench/opto.h"
#include "bench/pins.h"
#include "bench/registers.h"
#include "driver.h"
#include "win32/module.h"

using namespace bench;

namespace orbw32 {

// Answers the library's calls on boards, module identities, ports and EEPROM out of the state a
// Bench holds. A call on a board goes through Run, which answers a missing bench first, then an
// injected fault, then the call's own body; Finish leaves a non-zero code pending in the bench,
// where orb_clear_error removes it. The body reaches the board through View to read it and through
// Change or ChangeVolatile to alter it, and BoardUsable and ModuleUsable decide whether the
// position answers. Init, exit, version and error text calls skip Run, so injected faults do not
// reach them.
DWORD Finish(Bench* b, Code code) {
  if (code && b) b->SetPending(Family::Orb, code);
  return code;
}

// Tells a board that is not there, or belongs to another family, from one that is there but
// silent. A restarting board counts as silent until NowMs() reaches the readyAt that
// orb_reset_board set.
Code BoardUsable(const Board* bd) {
  if (!bd || bd->family != Family::Orb) return orb::kBoardAbsent;
  if (!bd->reacting || NowMs() < bd->readyAt) return orb::kBoardNotReacting;
  return 0;
}

// A module that answers at (slot, layer): layers of a slot end at the first empty one.
Code ModuleUsable(const Board* bd, uint16_t slot, uint16_t layer, const Module** out) {
  // The order of the checks decides the code a caller sees: board, position limits, gaps, then the
  // module itself. `out` may be null and is written only on success.
  if (Code c = BoardUsable(bd)) return c;
  if (slot > 15 || layer > 15) return orb::kNoModule;
  // Layer 2 answers only if layers 0, 1 and 2 are all filled. The lower ones need to exist but not
  // to react, since `reacts` is tested for the addressed module alone.
  for (uint16_t l = 0; l <= layer; ++l)
    if (!bd->ModuleAt(slot, l)) return orb::kNoModule;
  const Module* m = bd->ModuleAt(slot, layer);
  if (!m->reacts) return orb::kModuleNotIdentified;
  if (out) *out = m;
  return 0;
}


}  // namespace orbw32

using namespace orbw32;

namespace {

constexpr DWORD kLibVersion = 0x020A0011;  // 2.10.17
// Year in the high word, month in bits 8 to 15, day in the low byte: the packing that FormatDate
// takes apart.
constexpr DWORD kLibDate = (2024u << 16) | (5u << 8) | 14u;

// Guards g_initCount, and is held while the last exit closes the handles, so an init on another
// thread waits until they are gone.
std::mutex g_initMutex;
int g_initCount = 0;

// One line of the table that orb_get_error_message searches.
struct ErrorText {
  Code code;
  const char* text;
};
// Keep each code here once: the search runs to the end of the table, so a second entry for a code
// would win over the first. A code without an entry yields an empty text, not an error.
const ErrorText kErrorTexts[] = {
    {orb::kNotInitialised, "The driver library could not start its bench."},
    {orb::kBadParameter, "Invalid parameter."},
    {orb::kInvalidHandle, "Invalid handle."},
    {orb::kTimeout, "Timeout: the board did not answer in time."},
    {orb::kBoardAbsent, "Board not installed."},
    {orb::kBoardBusy, "Board is not reacting."},
    {orb::kNoModule, "No module at this position."},
    {orb::kNotCpu, "No CPU module at this position."},
    {orb::kBoardNotReacting, "Board does not react."},
    {orb::kModuleNotIdentified, "Module does not answer its identification."},
    {orb::kModuleUnknown, "Module could not be identified."},
    {orb::kFileNotFound, "File not found."},
    {orb::kZoxRefused, "The operating system image was refused."},
    {orb::kTaskNotInstalled, "Task or program not installed."},
    {orb::kNoMdd, "No module driver of this type for the module."},
    {orb::kMacroRefused, "Macro command refused."},
    {orb::kBlockTooLarge, "Data block too large."},
    {orb::kEepromRange, "EEPROM address out of range."},
    {orb::kEepromWordFailed, "EEPROM access failed."},
    {orb::kAreaMissing, "EEPROM area does not exist."},
    {orb::kAreaExists, "EEPROM area already exists."},
    {orb::kAreaNoSpace, "Not enough free space in the EEPROM."},
    {0xB0E0, "EEPROM area could not be created (checksum area)."},
    {0xB1E0, "EEPROM area could not be created (directory full)."},
    {0xB2E0, "EEPROM area could not be created (protected)."},
    {orb::kFlashUnit, "No such flash unit."},
    {orb::kFlashAddress, "Flash address out of range."},
    {orb::kFlashNotErased, "Flash not erased."},
    {orb::kChannelCommand, "Channel command not supported."},
    {orb::kChannelValue, "Value refused by the channel."},
    {orb::kChannelItem, "Channel information not available."},
    {orb::kNotCalibrated, "Channel is not calibrated."},
    {orb::kChannelKind, "The channel does not support this access."},
    {orb::kCalibrationOrder, "Calibration point out of order: start with the first reference value."},
    {orb::kNoMemory, "Memory address not available."},
    {orb::kNoRtc, "No real-time clock available."},
    {orb::kRtcValue, "Date or time out of range."},
    {orb::kPortAddress, "Invalid port address."},
    {kNotReady, "No new value yet: the conversion in progress has not ended."},
    {0xA4E0, "CAN bus busy."},
    {0xA5E0, "CAN controller is bus off."},
    {0xA6E0, "CAN controller not configured."},
};

// The top byte is the major number, the next byte the minor in at least two digits, the low word
// the build: 0x020A0011 gives "2.10.17".
void FormatVersion(DWORD v, char* out) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%u.%02u.%u", v >> 24, (v >> 16) & 0xFF, v & 0xFFFF);
  // Cuts the text to 11 characters, so a caller's buffer of 12 bytes holds any version. Shorter
  // texts already end before this position.
  buf[11] = 0;
  std::strcpy(out, buf);
}

void FormatDate(DWORD d, char* out) {
  // A date of 0 stands for no date and gives an empty string rather than "00.00.0000".
  if (!d) {
    out[0] = 0;
    return;
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02u.%02u.%04u", d & 0xFF, (d >> 8) & 0xFF, (d >> 16) & 0xFFFF);
  // The same limit of 11 characters as for the version; a day or month byte above 99 or a
  // five-digit year could otherwise run longer.
  buf[11] = 0;
  std::strcpy(out, buf);
}

// A module's identity, following its EEPROM header (type word @12, variant byte @14) when
// the header is valid, so that rewritten identities show at the next identification.
void Identity(const Module& m, uint16_t& type, uint16_t& variant) {
  type = m.type;
  variant = m.variant;
  const auto& e = m.eeprom.image;
  // A header counts as valid when the top four bits of its first word are 2, as in 0x2105. The
  // size test keeps the reads at bytes 12 and 14 inside the image, and a central module keeps its
  // configured identity whatever its EEPROM holds.
  if (!m.central && e.size() >= 16 && (Get16(&e[0]) >> 12) == 2) {
    type = Get16(&e[12]);
    variant = e[14];
  }
}

// The library starts only on a bench that loads; the bench prints why it did not.
BOOL Start(HINSTANCE, DWORD reason, LPVOID) {
  // Only the attach of the process matters; thread notifications and the detach pass without
  // touching the bench.
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  // FALSE at process attach makes Windows fail the load of the DLL.
  return Bench::Current() != nullptr;
}

}  // namespace

KRT_DLLMAIN(Start);

// Inits nest, and each one needs its own orb_exit_lib. The bench is checked before counting, so a
// failed init needs no exit.
KRT_API DWORD WINAPI orb_init_lib(DWORD) {
  Bench* b = Bench::Current();
  if (!b) return orb::kNotInitialised;
  std::lock_guard lock(g_initMutex);
  ++g_initCount;
  return 0;
}

KRT_API DWORD WINAPI orb_exit_lib() {
  std::lock_guard lock(g_initMutex);
  // The count stops at 0, so a surplus exit cannot cancel a later init.
  if (g_initCount > 0) --g_initCount;
  // After two inits the first exit leaves the handles open and the second closes them. The mutex
  // is not recursive and is still held here, so nothing CloseAllHandles runs may call orb_init_lib
  // or orb_exit_lib on this thread.
  if (g_initCount == 0) CloseAllHandles();
  return 0;
}

// Either pointer may be null, and the call works without a bench.
KRT_API DWORD WINAPI orb_get_lib_version(DWORD* version, DWORD* date) {
  if (version) *version = kLibVersion;
  if (date) *date = kLibDate;
  return 0;
}

// The driver reports the same version and date as the library.
KRT_API DWORD WINAPI orb_get_drv_version(DWORD* version, DWORD* date) {
  if (version) *version = kLibVersion;
  if (date) *date = kLibDate;
  return 0;
}

KRT_API DWORD WINAPI orb_get_version_string(DWORD version, DWORD date, char* versionText, char* dateText) {
  if (versionText) FormatVersion(version, versionText);
  if (dateText) FormatDate(date, dateText);
  return 0;
}

// `length` carries 16 bits both ways: in, the size of `text` with its terminator; out, the
// characters written without it. With 8 for "Invalid handle." the caller gets "Invalid" and 7.
KRT_API DWORD WINAPI orb_get_error_message(WORD code, void* length, char* text) {
  if (!length) return Finish(Bench::Current(), orb::kBadParameter);
  uint16_t capacity = Get16(length);
  const char* found = "";
  for (const auto& e : kErrorTexts)
    if (e.code == code) found = e.text;
  // One place is kept for the terminator; a capacity of 0 is tested first because subtracting 1
  // from it would wrap to a huge limit.
  size_t n = capacity ? std::min<size_t>(std::strlen(found), capacity - 1u) : 0;
  if (text && capacity) {
    std::memcpy(text, found, n);
    text[n] = 0;
  }
  // Without a text buffer the length comes back as 0, so it cannot be used to ask for the size
  // needed.
  Put16(length, 0, static_cast<uint16_t>(text ? n : 0));
  return 0;
}

KRT_API DWORD WINAPI orb_clear_error() {
  if (Bench* b = Bench::Current()) b->ClearPending(Family::Orb);
  return 0;
}

// Fills a 10-byte record: type at 0, a zero word at 2, version at 4 and the 32-bit serial number
// at 6. It is left untouched when the call fails.
KRT_API DWORD WINAPI orb_get_board_info(WORD board, void* record) {
  return Run("orb_get_board_info", board, {}, {}, [&](Bench& b) -> Code {
    if (!record) return orb::kBadParameter;
    return b.View(board, [&](const Board* bd) -> Code {
      if (Code c = BoardUsable(bd)) return c;
      uint16_t type = bd->type, version = bd->version;
      uint32_t serial = bd->serial;
      // With nothing at slot 0 the carrier's own type, version and serial number stay in place.
      if (bd->type == 1536) {  // the identity of this carrier is its chip's at slot 0
        if (const Module* chip = bd->ModuleAt(0, 0)) {
          type = chip->type;
          version = chip->version;
          serial = chip->serial;
        }
      }
      Put16(record, 0, type);
      Put16(record, 2, 0);
      Put16(record, 4, version);
      Put32(record, 6, serial);
      return 0;
    });
  });
}

KRT_API DWORD WINAPI orb_board_reacting(WORD board) {
  return Run("orb_board_reacting", board, {}, {}, [&](Bench& b) -> Code {
    return b.View(board, [&](const Board* bd) -> Code {
      if (!bd || bd->family != Family::Orb) return orb::kBoardAbsent;
      // Any failure left at this point means a silent or restarting board, which this call reports
      // as kBoardBusy where other calls answer kBoardNotReacting.
      return BoardUsable(bd) ? orb::kBoardBusy : 0;
    });
  });
}

// The board restarts: its CPU modules come up with their ROM Zox (or the Mini-Zox) and
// lose their installed programs. It reacts again `resetMs` later.
KRT_API DWORD WINAPI orb_reset_board(WORD board, WORD timeout) {
  return Run("orb_reset_board", board, {}, {}, [&](Bench& b) -> Code {
    return b.Change(board, [&](Board& bd) -> Code {
      if (bd.family != Family::Orb) return orb::kBoardAbsent;
      // Tests `reacting` alone and not BoardUsable, so a board still restarting can be reset
      // again, which moves its readyAt further out.
      if (!bd.reacting) return orb::kTimeout;
      uint64_t now = NowMs();
      // Set before the loop, as RestartCpu takes this moment as the one from which each CPU's
      // system runs.
      bd.readyAt = now + bd.resetMs;
      bench::EndConfigurationTime(bd);
      for (auto& m : bd.modules) {
        // Carries out what orb_write_eeprom noted: a calibration erased by a write lasts until
        // this reset.
        DropErasedCalibration(m);
        if (m.cpu) RestartCpu(*m.cpu, bd.readyAt);
      }
      // `timeout` counts steps of 100 ms: 20 allows 2000 ms, so a board with a resetMs of 2500
      // answers kTimeout. The call does not wait for the board; until readyAt, BoardUsable turns
      // other calls away.
      return bd.resetMs > static_cast<uint32_t>(timeout) * 100u ? orb::kTimeout : 0;
    });
  });
}

KRT_API DWORD WINAPI orb_set_timeout(WORD board, DWORD timeout) {
  return Run("orb_set_timeout", board, {}, {}, [&](Bench& b) -> Code {
    return b.ChangeVolatile(board, [&](Board& bd) -> Code {
      // Only the family is checked, so the timeout can also be set while the board restarts.
      if (bd.family != Family::Orb) return orb::kBoardAbsent;
      bd.timeout = static_cast<uint16_t>(timeout);
      return 0;
    });
  });
}

KRT_API DWORD WINAPI orb_set_board_led(WORD board, DWORD led, DWORD on) {
  return Run("orb_set_board_led", board, {}, {}, [&](Bench& b) -> Code {
    return b.ChangeVolatile(board, [&](Board& bd) -> Code {
      if (Code c = BoardUsable(&bd)) return c;
      // `led` is a bit number in a 32-bit mask; shifting by 32 or more would be undefined. LED 3
      // is the mask 0x8.
      if (led > 31) return orb::kBadParameter;
      bd.led = on ? (bd.led | (1u << led)) : (bd.led & ~(1u << led));
      return 0;
    });
  });
}

KRT_API DWORD WINAPI orb_get_module_info(WORD board, WORD slot, WORD layer, void* record) {
  return Run("orb_get_module_info", board, slot, layer, [&](Bench& b) -> Code {
    if (!record) return orb::kBadParameter;
    return b.View(board, [&](const Board* bd) -> Code {
      const Module* m = nullptr;
      if (Code c = ModuleUsable(bd, slot, layer, &m)) return c;
      // A module can be set up to fail its identification with a code of its own, which is
      // answered before the record is touched.
      if (m->identifyError) return m->identifyError;
      uint16_t type, variant;
      Identity(*m, type, variant);
      // Clears all 12 bytes, since nothing below sets byte 3 or the word at 4.
      std::memset(record, 0, 12);
      Put16(record, 0, type);
      Put16(record, 2, static_cast<uint8_t>(variant));  // the sub type byte; byte 3 stays 0
      Put16(record, 6, m->version);
      Put16(record, 8, m->info1);
      Put16(record, 10, m->info2);
      return 0;
    });
  });
}

namespace {
// Port 66 (0x42) is the base of the module's register window (bench/registers.h): by
// default where the slot's window lies, else what was written; 0x40 enables the window.
// Addresses up to 0xFF are the module's own ports; those of its window reach its registers.
constexpr DWORD kPortChipVersion = 8;
constexpr DWORD kLastOwnPort = 0xFF;
}  // namespace

// Reads a port of the module or, above 0xFF, a register in its window. One of its own ports that
// nothing describes reads as 0 with success.
KRT_API DWORD WINAPI orb_read_port(WORD board, WORD slot, WORD layer, DWORD port, DWORD count, DWORD width,
                                   void* value) {
  return Run("orb_read_port", board, slot, layer, [&](Bench& b) -> Code {
    if (!value || (width != 1 && width != 2 && width != 4)) return orb::kBadParameter;
    return b.View(board, [&](const Board* bd) -> Code {
      const Module* m = nullptr;
      if (Code c = ModuleUsable(bd, slot, layer, &m)) return c;
      uint32_t v = 0;
      uint16_t offset = 0;
      if (port > kLastOwnPort) {
        // InWindow also turns the port into the offset within the window, which the register calls
        // take.
        if (!bench::InWindow(*m, port, &offset)) return orb::kPortAddress;
        // A long is two words, the lower first.
        for (DWORD i = 0; i < (width == 4 ? 2u : 1u); ++i) {
          uint16_t part = 0;
          if (!bench::ReadRegisterOnBoard(*bd, *m, static_cast<uint16_t>(offset + 2 * i), width == 1 ? 1 : 2, &part))
            return orb::kPortAddress;
          // Words 0x5678 at the offset and 0x1234 two bytes on give 0x12345678.
          v |= static_cast<uint32_t>(part) << (16 * i);
        }
      } else if (port == kPortChipVersion) {
        v = m->chipVersion;
      } else if (auto it = m->ports.find(port); it != m->ports.end()) {
        v = it->second;
      } else if (port == bench::kPortWindowBase) {
        v = bench::WindowBase(*m);
      } else if (port == bench::kPortWindowEnable) {
        v = bench::WindowEnable(*m);
      }
      // Clears the bits listed for this port whatever the source of the value, window registers
      // included: with 0x01 listed, 0xFF reads as 0xFE.
      if (auto stuck = m->stuckBits.find(port); stuck != m->stuckBits.end()) v &= ~stuck->second;
      // One value of `width` bytes: callers pass a single variable of that width.
      uint8_t* out = static_cast<uint8_t*>(value);
      for (DWORD i = 0; i < width; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
      return 0;
    });
  });
}

KRT_API DWORD WINAPI orb_write_port(WORD board, WORD slot, WORD layer, DWORD port, DWORD count, DWORD width,
                                    const void* value) {
  return Run("orb_write_port", board, slot, layer, [&](Bench& b) -> Code {
    if (!value || (width != 1 && width != 2 && width != 4)) return orb::kBadParameter;
    // Refused before the position is looked at, so the answer is the same for an empty slot.
    if (port == kPortChipVersion) return orb::kPortAddress;  // read-only
    return b.ChangeVolatile(board, [&](Board& bd) -> Code {
      if (Code c = ModuleUsable(&bd, slot, layer, nullptr)) return c;
      const uint8_t* in = static_cast<const uint8_t*>(value);
      uint32_t v = 0;
      // Puts the value together lowest byte first, the reverse of the loop that ends
      // orb_read_port.
      for (DWORD i = 0; i < width; ++i) v |= static_cast<uint32_t>(in[i]) << (8 * i);
      Module& m = *bd.ModuleAt(slot, layer);
      if (port <= kLastOwnPort) {
        // Keeps the value for later reads, which find it in this map.
        m.ports[port] = v;
        return 0;
      }
      uint16_t offset = 0;
      if (!bench::InWindow(m, port, &offset)) return orb::kPortAddress;
      for (DWORD i = 0; i < (width == 4 ? 2u : 1u); ++i)
        if (!bench::WriteRegister(m, static_cast<uint16_t>(offset + 2 * i), width == 1 ? 1 : 2,
                                  static_cast<uint16_t>(v >> (16 * i))))
          return orb::kPortAddress;
      bench::SettleStations(bd);  // the registers may drive the module's pins
      return 0;
    });
  });
}

// Register numbers are not checked: one other than 8 succeeds and reads 0.
KRT_API DWORD WINAPI orb_read_config_reg(WORD board, WORD slot, WORD layer, DWORD reg, DWORD* value) {
  return Run("orb_read_config_reg", board, slot, layer, [&](Bench& b) -> Code {
    if (!value) return orb::kBadParameter;
    return b.View(board, [&](const Board* bd) -> Code {
      const Module* m = nullptr;
      if (Code c = ModuleUsable(bd, slot, layer, &m)) return c;
      *value = reg == kPortChipVersion ? m->chipVersion : 0;
      return 0;
    });
  });
}

// ---- EEPROM -----------------------------------------------------------------------------

namespace {

// Runs `f` on the module at a position, for reading. `f` is reached only after the bench, the
// injected faults and the position have passed, so its own parameter errors come last.
template <class F>
DWORD ViewModule(const char* call, WORD board, WORD slot, WORD layer, F f) {
  return Run(call, board, slot, layer, [&](Bench& b) -> Code {
    return b.View(board, [&](const Board* bd) -> Code {
      const Module* m = nullptr;
      if (Code c = ModuleUsable(bd, slot, layer, &m)) return c;
      return f(*m);
    });
  });
}

// The same for calls that alter the module. It takes b.Change, where ports, LEDs and the timeout
// take b.ChangeVolatile, so volatile state does not belong here.
template <class F>
DWORD ChangeModule(const char* call, WORD board, WORD slot, WORD layer, F f) {
  return Run(call, board, slot, layer, [&](Bench& b) -> Code {
    return b.Change(board, [&](Board& bd) -> Code {
      if (Code c = ModuleUsable(&bd, slot, layer, nullptr)) return c;
      return f(*bd.ModuleAt(slot, layer));
    });
  });
}

}  // namespace

// Opening and closing keep no state: both only check that the module answers, and the EEPROM calls
// below work without them.
KRT_API DWORD WINAPI orb_open_eeprom(WORD board, WORD slot, WORD layer, DWORD) {
  return ViewModule("orb_open_eeprom", board, slot, layer, [](const Module&) -> Code { return 0; });
}

KRT_API DWORD WINAPI orb_close_eeprom(WORD board, WORD slot, WORD layer, DWORD) {
  return ViewModule("orb_close_eeprom", board, slot, layer, [](const Module&) -> Code { return 0; });
}

KRT_API DWORD WINAPI orb_read_eeprom(WORD board, WORD slot, WORD layer, DWORD offset, DWORD count, void* buffer) {
  return ViewModule("orb_read_eeprom", board, slot, layer, [&](const Module& m) -> Code {
    // A null buffer is accepted for a count of 0.
    if (!buffer && count) return orb::kBadParameter;
    return m.eeprom.Read(offset, count, static_cast<uint8_t*>(buffer));
  });
}

KRT_API DWORD WINAPI orb_write_eeprom(WORD board, WORD slot, WORD layer, DWORD offset, DWORD count,
                                      const void* data) {
  return ChangeModule("orb_write_eeprom", board, slot, layer, [&](Module& m) -> Code {
    if (!data && count) return orb::kBadParameter;
    Code c = m.eeprom.Write(offset, count, static_cast<const uint8_t*>(data));
    // Only a write that succeeded is noted, so a refused one leaves the calibration alone.
    if (!c) NoteEepromWrite(m, offset, count);  // word 40 = 0: the calibration goes at the next reset
    return c;
  });
}

KRT_API DWORD WINAPI orb_read_eeprom_area(WORD board, WORD slot, WORD layer, WORD area, DWORD offset, DWORD length,
                                          void* buffer, DWORD) {
  return ViewModule("orb_read_eeprom_area", board, slot, layer, [&](const Module& m) -> Code {
    auto it = m.eeprom.areas.find(area);
    if (it == m.eeprom.areas.end()) return orb::kAreaMissing;
    // Added in 64 bits because the sum can wrap in 32: offset 0xFFFFFFF0 with length 0x20 would
    // come out as 0x10 and pass. An offset equal to the size is accepted with length 0.
    if (static_cast<uint64_t>(offset) + length > it->second.size()) return orb::kEepromRange;
    if (!buffer && length) return orb::kBadParameter;
    if (length) std::memcpy(buffer, it->second.data() + offset, length);
    return 0;
  });
}

// An area never grows by a write; its size is fixed when it is created. Its entry in `checksums`
// is not touched here, and orb_checksum_eeprom_area computes it anew.
KRT_API DWORD WINAPI orb_write_eeprom_area(WORD board, WORD slot, WORD layer, WORD area, DWORD offset,
                                           DWORD length, const void* data, DWORD) {
  return ChangeModule("orb_write_eeprom_area", board, slot, layer, [&](Module& m) -> Code {
    auto it = m.eeprom.areas.find(area);
    if (it == m.eeprom.areas.end()) return orb::kAreaMissing;
    if (static_cast<uint64_t>(offset) + length > it->second.size()) return orb::kEepromRange;
    if (!data && length) return orb::kBadParameter;
    if (length) std::memcpy(it->second.data() + offset, data, length);
    return 0;
  });
}

KRT_API DWORD WINAPI orb_get_eeprom_area_size(WORD board, WORD slot, WORD layer, WORD area, DWORD* size) {
  // Cleared before any check, so the caller reads 0 after every kind of failure.
  if (size) *size = 0;
  return ViewModule("orb_get_eeprom_area_size", board, slot, layer, [&](const Module& m) -> Code {
    auto it = m.eeprom.areas.find(area);
    if (it == m.eeprom.areas.end()) return orb::kAreaMissing;
    if (size) *size = static_cast<DWORD>(it->second.size());
    return 0;
  });
}

KRT_API DWORD WINAPI orb_create_eeprom_area(WORD board, WORD slot, WORD layer, WORD area, DWORD bytes, DWORD flag) {
  return ChangeModule("orb_create_eeprom_area", board, slot, layer, [&](Module& m) -> Code {
    // An existing area is reported before the flag or the size is looked at, and its contents stay
    // as they are.
    if (m.eeprom.areas.count(area)) return orb::kAreaExists;
    // Lets a module be set up to refuse creation with flag 1 while other flag values still work.
    if (flag == 1 && m.eeprom.createFlagOneError) return m.eeprom.createFlagOneError;
    if (bytes == 0 || bytes > m.eeprom.FreeBytes()) return orb::kAreaNoSpace;
    // A new area reads as 0xFF throughout until it is written.
    m.eeprom.areas[area].assign(bytes, 0xFF);
    return 0;
  });
}

KRT_API DWORD WINAPI orb_delete_eeprom_area(WORD board, WORD slot, WORD layer, WORD area, DWORD) {
  return ChangeModule("orb_delete_eeprom_area", board, slot, layer, [&](Module& m) -> Code {
    if (!m.eeprom.areas.erase(area)) return orb::kAreaMissing;
    // Dropped with the area, so that a new one under the same number does not inherit the old sum.
    m.eeprom.checksums.erase(area);
    return 0;
  });
}

KRT_API DWORD WINAPI orb_get_free_eeprom_block(WORD board, WORD slot, WORD layer, DWORD* freeBytes) {
  return ViewModule("orb_get_free_eeprom_block", board, slot, layer, [&](const Module& m) -> Code {
    if (freeBytes) *freeBytes = m.eeprom.FreeBytes();
    return 0;
  });
}

KRT_API DWORD WINAPI orb_checksum_eeprom_area(WORD board, WORD slot, WORD layer, WORD area) {
  return ChangeModule("orb_checksum_eeprom_area", board, slot, layer, [&](Module& m) -> Code {
    auto it = m.eeprom.areas.find(area);
    if (it == m.eeprom.areas.end()) return orb::kAreaMissing;
    uint16_t sum = 0;
    // The sum is kept modulo 65536: 300 bytes of 0xFF add up to 76500 and are stored as 10964.
    for (uint8_t byte : it->second) sum = static_cast<uint16_t>(sum + byte);
    m.eeprom.checksums[area] = sum;
    return 0;
  });
}
