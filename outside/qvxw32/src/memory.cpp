// QVXW32: EEPROM copy and direct access, board memory, 8-bit ports, flash.
#include <cstring>

#include "driver.h"

using namespace bench;
using namespace qvxw32;

namespace {

// Board RAM is held as sparse pages of this size, keyed by address / kPage: address 0x2005 is byte
// 5 of page 2.
constexpr uint32_t kPage = 4096;
// The same flash is readable through either base. BoardMemoryByte tries kFlashWindow first, so the
// older base serves addresses that the first window does not cover.
constexpr uint32_t kFlashWindow = 0xFFF80000u, kFlashWindowOld = 0xFFF00000u;


// FPGA version ports answer their version bits; a bench file may give any port's value.
bool FpgaPort(const Board& bd, uint16_t port, uint8_t* out) {
  const QvxBoard& q = bd.qvx;
  // This lookup comes before the built-in answers, so a value set here wins on every board type.
  if (auto it = q.fpga.find(port); it != q.fpga.end()) {
    *out = it->second;
    return true;
  }
  // Type 2 has its own three version ports. Returning here keeps it out of the one-bit-per-port
  // scheme below.
  if (bd.type == 2) {
    if (port == 66) { *out = 0x03; return true; }
    if (port == 139) { *out = 0x12; return true; }
    if (port == 3) { *out = 0x05; return true; }
    return false;
  }
  static const uint8_t versions[3] = {0x21, 0x13, 0x05};
  // Each group of eight ports spells out one version byte, one bit per port. On type 6, port 0xC1
  // is bit 1 of 0x13 and reads 1. Type 7 has two groups, so its ports from 0xD0 are not answered
  // here.
  for (int g = 0; g < (bd.type == 7 ? 2 : 3); ++g) {
    uint16_t base = static_cast<uint16_t>(0xB0 + 0x10 * g);
    if ((bd.type == 6 || bd.type == 7) && port >= base && port < base + 8) {
      *out = static_cast<uint8_t>((versions[g] >> (port - base)) & 1);
      return true;
    }
  }
  return false;
}

// The ports that set the edge of the board's interrupt inputs: 0 positive, 1 negative, -1
// another port.
int EdgePort(uint16_t port) {
  // The row index is the edge that is returned. Port 78 also appears in SerialPort's table, so the
  // caller has to check the board type before it asks either function.
  static const uint16_t sets[2][8] = {{104, 106, 108, 110, 78, 76, 72, 74}, {105, 107, 109, 111, 79, 77, 73, 75}};
  for (int edge = 0; edge < 2; ++edge)
    for (uint16_t p : sets[edge])
      if (p == port) return edge;
  return -1;
}

// The lab board's two serial ports: data out, data in, status.
int SerialPort(uint16_t port, int role) {  // role 0 data out, 1 receive, 2 status; -1: not this role
  // One row per serial port, one column per role. The row that is found indexes the board's serial
  // and serialRx entries.
  static const uint16_t ports[2][3] = {{15, 6, 7}, {78, 68, 69}};
  for (int i = 0; i < 2; ++i)
    if (ports[i][role] == port) return i;
  return -1;
}

// Common frame of the calls in this file: Run finds the selected board and reports a failure, then
// f gets the board once Usable accepts it. With write set, f may modify the board through Change;
// otherwise it sees a const board through View. Results other than the error code leave f through
// captured variables, which keep their initial value when f is not reached.
template <bool write, class F>
WORD BoardCall(const char* call, std::optional<uint16_t> task, F f) {
  return Run(call, task, [&](Bench& b, uint16_t card) -> Code {
    if constexpr (write) {
      return b.Change(card, [&](Board& bd) -> Code {
        if (Code c = Usable(&bd)) return c;
        return f(bd);
      });
    } else {
      return b.View(card, [&](const Board* bd) -> Code {
        if (Code c = Usable(bd)) return c;
        return f(*bd);
      });
    }
  });
}

// The board's flash answers to selector 0 and its type's id.
Code FlashUsable(const Board& bd, WORD sel, WORD id) {
  // A missing flash is reported before a wrong selector or id, so a caller can tell the two cases
  // apart.
  if (!bd.qvx.flash.present) return QVX_ERR_FLASH_NONE;
  const WORD own = bd.type == 8 ? 0x11 : 6;
  if (sel != 0 || id != own) return QVX_ERR_FLASH_IC;
  return 0;
}

}  // namespace

// Resolves one board address, RAM before flash, and returns false without touching out when
// neither covers it. A RAM page that was never written is absent from the map and reads as 0. In
// the flash windows the offset is a - base: 0xFFF80010 is flash byte 0x10. The a >= base test must
// come first, because the unsigned subtraction would wrap below the base.
bool qvxw32::BoardMemoryByte(const QvxBoard& q, uint32_t a, uint8_t* out) {
  if (a >= q.memA && a <= q.memB) {
    auto it = q.ram.find(a / kPage);
    *out = it == q.ram.end() ? 0 : it->second[a % kPage];
    return true;
  }
  for (uint32_t base : {kFlashWindow, kFlashWindowOld})
    if (q.flash.present && a >= base && a - base < q.flash.Size()) {
      *out = q.flash.ByteAt(a - base);
      return true;
    }
  return false;
}

// ---- EEPROM -------------------------------------------------------------------------------

WORD WINAPI qv8_read_eeprom_copy(WORD slot, WORD word) {
  WORD v = 0;
  // The error code of BoardCall is dropped because the return value carries the data. A failure
  // therefore reads as 0, and the caller learns of it from the pending error or the error
  // callback.
  BoardCall<false>("qv8_read_eeprom_copy", slot, [&](const Board& bd) -> Code {
    auto it = bd.qvx.copy.find(slot);
    if (it == bd.qvx.copy.end() || word >= it->second.size()) return QVX_ERR_EEPROM_PARAMETER;
    v = it->second[word];
    return 0;
  });
  return v;
}

WORD WINAPI qv8_write_eeprom_copy(WORD slot, WORD word, WORD value) {
  return BoardCall<true>("qv8_write_eeprom_copy", slot, [&](Board& bd) -> Code {
    auto it = bd.qvx.copy.find(slot);
    // The copy is never grown by a write: the slot must exist and the word must lie inside it, as
    // for reading.
    if (it == bd.qvx.copy.end() || word >= it->second.size()) return QVX_ERR_EEPROM_PARAMETER;
    it->second[word] = value;
    return 0;
  });
}

WORD WINAPI qv8_read_eeprom_direct(WORD area, WORD word) {
  WORD v = 0;
  BoardCall<false>("qv8_read_eeprom_direct", area, [&](const Board& bd) -> Code {
    uint16_t w = 0;
    // As with the copy, a refused area or word gives 0 here and leaves its error pending.
    if (!QvxReadDirect(bd, area, word, &w)) return QVX_ERR_EEPROM_PARAMETER;
    v = w;
    return 0;
  });
  return v;
}

WORD WINAPI qv8_write_eeprom_direct(WORD area, WORD word, WORD value) {
  return BoardCall<true>("qv8_write_eeprom_direct", area, [&](Board& bd) -> Code {
    return QvxWriteDirect(bd, area, word, value) ? 0 : QVX_ERR_EEPROM_PARAMETER;
  });
}

// ---- board memory -------------------------------------------------------------------------

WORD WINAPI qv8_set_ram_pointer(DWORD address) {
  return BoardCall<false>("qv8_set_ram_pointer", std::nullopt, [&](const Board& bd) -> Code {
    uint8_t dummy;
    // Only the first byte is checked, in RAM or flash; the length is checked by the read or write
    // that follows. The pointer belongs to the process and not to a board, so selecting another
    // board leaves it as it is.
    if (!BoardMemoryByte(bd.qvx, address, &dummy)) return QVX_ERR_PARAM1;
    std::lock_guard lock(Proc().mutex);
    Proc().ramPointer = address;
    return 0;
  });
}

WORD WINAPI qv8_read_ram(WORD count, void* buffer) {
  return BoardCall<false>("qv8_read_ram", std::nullopt, [&](const Board& bd) -> Code {
    if (!buffer && count) return QVX_ERR_PARAM2;
    std::lock_guard lock(Proc().mutex);
    uint32_t a = Proc().ramPointer;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    // A read that runs out of mapped memory fails with the pointer unmoved, although the bytes
    // before the gap are already in the buffer. A successful read advances the pointer, so
    // consecutive reads continue where the last one ended.
    for (uint32_t i = 0; i < count; ++i)
      if (!BoardMemoryByte(bd.qvx, a + i, out + i)) return QVX_ERR_RECEIVE_LENGTH;
    Proc().ramPointer = a + count;
    return 0;
  });
}

WORD WINAPI qv8_write_ram(WORD count, const void* data) {
  return BoardCall<true>("qv8_write_ram", std::nullopt, [&](Board& bd) -> Code {
    if (!data && count) return QVX_ERR_PARAM2;
    std::lock_guard lock(Proc().mutex);
    QvxBoard& q = bd.qvx;
    uint32_t a = Proc().ramPointer;
    // The whole range must lie in RAM before a byte is written, so a refused write changes
    // nothing. The sum is 64-bit because a + count could wrap in 32 bits. The end is exclusive:
    // with memB 0xFFFF, a write of 16 bytes at 0xFFF0 just fits. A pointer into the flash fails
    // here.
    if (a < q.memA || static_cast<uint64_t>(a) + count > static_cast<uint64_t>(q.memB) + 1) return QVX_ERR_SEND_LENGTH;
    const uint8_t* in = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < count; ++i) {
      auto& page = q.ram[(a + i) / kPage];
      // A page comes into being on its first write and is zero-filled, which matches what
      // BoardMemoryByte returns for an absent page.
      if (page.empty()) page.assign(kPage, 0);
      page[(a + i) % kPage] = in[i];
    }
    Proc().ramPointer = a + count;
    return 0;
  });
}

WORD WINAPI qv8_get_free_ram_size(WORD, DWORD* size) {
  // Cleared first, so that the caller reads 0 when the call fails before the calculation.
  if (size) *size = 0;
  return BoardCall<false>("qv8_get_free_ram_size", std::nullopt, [&](const Board& bd) -> Code {
    if (!size) return QVX_ERR_PARAM2;
    uint64_t used = 0;
    for (const auto& [n, t] : bd.qvx.tasks) used += t.fileSize + t.dataSize;
    // memB is the last address and counts too, hence the + 1. If the tasks' file and data sizes
    // reach the total, the result is 0, as the unsigned difference would wrap.
    uint64_t total = static_cast<uint64_t>(bd.qvx.memB) - bd.qvx.memC + 1;
    *size = used >= total ? 0 : static_cast<DWORD>(total - used);
    return 0;
  });
}

// ---- ports --------------------------------------------------------------------------------

BYTE WINAPI qv8_in8_port(WORD port) {
  BYTE v = 0xFF;
  // Change is needed although this is a read, because reading a serial receive port removes a byte
  // from its queue. If the call fails, v stays 0xFF.
  BoardCall<true>("qv8_in8_port", std::nullopt, [&](Board& bd) -> Code {
    QvxBoard& q = bd.qvx;
    uint8_t f = 0;
    int serial = -1;
    if (FpgaPort(bd, port, &f)) {
      v = f;
    } else if (port == 0 || port == 8) {  // 8259 request register after OCW3 0x0A; nothing in service
      v = q.picRead[port == 8] == 0x0A ? q.picRequest[port == 8] : 0;
    } else if (port == 1 || port == 9) {  // 8259 interrupt mask
      auto it = q.ports.find(port);
      // qv8_out8_port stores a written mask in ports, so that value comes before the board's
      // initial picMask.
      v = it != q.ports.end() ? it->second : q.picMask[port == 9];
    } else if (bd.type == 2 && (serial = SerialPort(port, 1)) >= 0) {
      auto& rx = q.serialRx[serial];
      // An empty queue reads as 0, the same as a received zero byte; the status port tells them
      // apart.
      v = rx.empty() ? 0 : rx.front();
      if (!rx.empty()) rx.erase(rx.begin());
    } else if (bd.type == 2 && (serial = SerialPort(port, 2)) >= 0) {
      const bool ready = NowMs() >= q.serial[serial].busyUntilMs;
      // Bit 0x08 is set once the port's busy time is over, bit 0x04 while nothing has been
      // received: an idle port with an empty queue reads 0x0C.
      v = static_cast<BYTE>((ready ? 0x08 : 0x00) | (q.serialRx[serial].empty() ? 0x04 : 0x00));
    } else {
      auto it = q.ports.find(port);
      v = it != q.ports.end() ? it->second : 0xFF;
    }
    return 0;
  });
  return v;
}

// Writes: the 8259s' OCW3 selects their read register, a mask write sets the mask, the
// edge ports choose the interrupt inputs' edge; the
// SRQ trigger sequence (QVX-2: 0x60|i then 0x40|i to port 133; others: 0 to 0x55 then 0 to
// 0x54) raises a service request and counts it in parameter set 6; the lab board's serial
// data ports echo what they send into their own receive port.
WORD WINAPI qv8_out8_port(WORD port, BYTE value) {
  bool request = false;
  WORD r = BoardCall<true>("qv8_out8_port", std::nullopt, [&](Board& bd) -> Code {
    QvxBoard& q = bd.qvx;
    int serial = -1;
    // These two values select a register and are not stored in ports.
    if ((port == 0 || port == 8) && (value == 0x0A || value == 0x0B)) {
      q.picRead[port == 8] = value;
      return 0;
    }
    q.ports[port] = value;
    if (bd.type != 2) {
      if (int edge = EdgePort(port); edge >= 0) q.interruptEdge = static_cast<int8_t>(edge);
    }
    if (bd.type == 2 && port == 133) {
      if ((value & 0xF0) == 0x60) {
        // The armed value keeps i, so the second write must name the same one: 0x63 then 0x43
        // raises a request, 0x63 then 0x42 does not and leaves 0x63 armed.
        q.srqArmed = value;
      } else if ((value & 0xF0) == 0x40 && q.srqArmed == (0x60 | (value & 0x0F))) {
        q.srqArmed = 0;
        // With srqBroken set the sequence is still consumed, but nothing is counted or delivered.
        request = !q.srqBroken;
      }
    } else if (bd.type != 2 && port == 0x55 && value == 0) {
      q.srqArmed = 1;
    } else if (bd.type != 2 && port == 0x54 && value == 0 && q.srqArmed == 1) {
      q.srqArmed = 0;
      request = !q.srqBroken;
    } else if (bd.type == 2 && (serial = SerialPort(port, 0)) >= 0) {
      q.serialRx[serial].push_back(value);
    }
    if (request) ++q.srqCount;
    return 0;
  });
  // The callback runs after Change has returned, so it does not run in the middle of this
  // modification of the board.
  if (!r && request) DeliverServiceRequest(0);
  return r;
}

// ---- flash --------------------------------------------------------------------------------

WORD WINAPI qv8_get_flash_info(WORD sel, WORD id, WORD item, WORD param) {
  WORD v = 0;
  BoardCall<false>("qv8_get_flash_info", std::nullopt, [&](const Board& bd) -> Code {
    if (Code c = FlashUsable(bd, sel, id)) return c;
    const QvxFlash& f = bd.qvx.flash;
    switch (item) {
      case 0: v = f.maker; break;
      case 1: v = f.device; break;
      // The two exponents share a word, the sector's in the high byte: 19 and 16 give 0x1013.
      case 2: v = static_cast<WORD>(f.sizeExp | f.sectorExp << 8); break;
      case 3: v = f.organisation; break;
      case 4:
        // The difference of the exponents gives the sector count: 19 and 16 make 8 sectors, so
        // param may be 0 to 7.
        if (param >= (1u << (f.sizeExp - f.sectorExp))) return QVX_ERR_FLASH_ADDRESS;
        v = f.protectedSectors.count(param) ? 1 : 0;
        break;
      case 5: {  // busy until the job's time has come
        auto it = f.jobs.find(static_cast<uint8_t>(param));
        // An unknown job reads 0, the same as one that has finished.
        v = it != f.jobs.end() && NowMs() < it->second ? 1 : 0;
        break;
      }
      case 10: v = f.softState; break;
      default: return QVX_ERR_FLASH_SERVICE;
    }
    return 0;
  });
  return v;
}

WORD WINAPI qv8_set_flash_mode(WORD sel, WORD id, WORD mode, WORD) {
  return BoardCall<true>("qv8_set_flash_mode", std::nullopt, [&](Board& bd) -> Code {
    if (Code c = FlashUsable(bd, sel, id)) return c;
    // State 0 is neutral, 1 is what qv8_erase_flash_sector requires and 3 what qv8_program_flash
    // requires. Modes 11 and 13 enter them from 0, so erasing has to be left before programming
    // begins. Mode 12 is accepted in any state but only ends state 1, while mode 14 fails unless
    // the state is 3.
    uint8_t& s = bd.qvx.flash.softState;
    switch (mode) {
      case 11: if (s != 0) return QVX_ERR_FLASH_SOFT_STATE; s = 1; return 0;
      case 12: if (s == 1) s = 0; return 0;
      case 13: if (s != 0) return QVX_ERR_FLASH_SOFT_STATE; s = 3; return 0;
      case 14: if (s != 3) return QVX_ERR_FLASH_SOFT_STATE; s = 0; return 0;
      default: return QVX_ERR_FLASH_SERVICE;
    }
  });
}

// Erases every sector that the flash offsets first..last touch; the result is the job
// whose state item 5 reports.
WORD WINAPI qv8_erase_flash_sector(WORD sel, WORD id, DWORD first, DWORD last) {
  WORD job = 0;
  WORD r = BoardCall<true>("qv8_erase_flash_sector", std::nullopt, [&](Board& bd) -> Code {
    if (Code c = FlashUsable(bd, sel, id)) return c;
    QvxFlash& f = bd.qvx.flash;
    if (f.softState != 1) return QVX_ERR_FLASH_SOFT_STATE;
    if (first > last || last >= f.Size()) return QVX_ERR_FLASH_ADDRESS;
    // Both ends round down to their sector: with 0x10000-byte sectors, 0xFFFF to 0x10000 covers
    // sectors 0 and 1.
    const uint32_t from = first / f.SectorSize(), to = last / f.SectorSize();
    // Protection is checked for the whole range first, so one protected sector leaves the others
    // unerased.
    for (uint32_t s = from; s <= to; ++s)
      if (f.protectedSectors.count(static_cast<uint16_t>(s))) return QVX_ERR_FLASH_PROTECTED;
    for (uint32_t s = from; s <= to; ++s) f.EraseSector(s);
    // Job numbers run from 1 to 255 and then start at 1 again; 0 is not used as a job.
    f.lastJob = static_cast<uint8_t>(f.lastJob == 255 ? 1 : f.lastJob + 1);
    // The contents are erased at once; only the reported state lags behind. A negative eraseMs
    // gives a job that stays busy.
    f.jobs[f.lastJob] = f.eraseMs < 0 ? UINT64_MAX : NowMs() + static_cast<uint64_t>(f.eraseMs);
    job = f.lastJob;
    return 0;
  });
  return r ? r : job;
}

WORD WINAPI qv8_program_flash(WORD sel, WORD id, DWORD address, WORD count, const void* data) {
  return BoardCall<true>("qv8_program_flash", std::nullopt, [&](Board& bd) -> Code {
    if (Code c = FlashUsable(bd, sel, id)) return c;
    QvxFlash& f = bd.qvx.flash;
    if (f.softState != 3) return QVX_ERR_FLASH_SOFT_STATE;
    if (!data || static_cast<uint64_t>(address) + count > f.Size()) return QVX_ERR_FLASH_ADDRESS;
    const uint8_t* in = static_cast<const uint8_t*>(data);
    // Programming can clear bits but not set them. Over 0xF0, the byte 0x30 is accepted, while
    // 0x31 fails because bit 0 would have to go from 0 to 1. The whole block is checked before the
    // first byte is written.
    for (uint32_t i = 0; i < count; ++i)
      if ((in[i] & ~f.ByteAt(address + i)) != 0) return QVX_ERR_FLASH_NOT_ERASED;
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t a = address + i;
      f.Writable(a / f.SectorSize())[a % f.SectorSize()] &= in[i];
    }
    return 0;
  });
}

WORD WINAPI qv8_read_flash(WORD sel, WORD id, DWORD offset, WORD count, void* buffer) {
  return BoardCall<false>("qv8_read_flash", std::nullopt, [&](const Board& bd) -> Code {
    if (Code c = FlashUsable(bd, sel, id)) return c;
    const QvxFlash& f = bd.qvx.flash;
    // The sum is 64-bit, so a large offset cannot wrap round and pass the check. Reading needs no
    // particular soft state.
    if (!buffer || static_cast<uint64_t>(offset) + count > f.Size()) return QVX_ERR_FLASH_ADDRESS;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    for (uint32_t i = 0; i < count; ++i) out[i] = f.ByteAt(offset + i);
    return 0;
  });
}
