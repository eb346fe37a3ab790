// QVXW32: tasks and programs, parameter and data areas, parameter sets, macros.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "driver.h"

namespace fs = std::filesystem;
using namespace bench;
using namespace qvxw32;

namespace {

// Highest number Install accepts and the highest qv8_get_pgm_installed looks up. Installing starts
// at 1, so task 0 can't be created or replaced through Install.
constexpr uint16_t kMaxTask = 1023;
constexpr uint16_t kProcedures = 4;  // procedures (and functions) every program offers
constexpr uint32_t kParamSize = 256;

// Programs whose parameter areas the board's programs fill when installed.
void InitialParams(Task& t) {
  // This sets the size that bounds parameter access: ParamCall and the macro reads and writes
  // compare with params.size(), so offsets 0 to 255 are reachable. It must come first, since the
  // writes below index into the vector.
  t.params.assign(kParamSize, 0);
  if (t.program == 0xFF00) {          // debugger kernel: stopped, version 1
    t.params[6] = '1';
    // The dword starts at the odd offset 7 and fills bytes 7 to 10, directly after the version
    // character in byte 6.
    Put32(t.params.data(), 7, 9600);
  } else if (t.program == 0xFF01) {   // interface task: channel 1, 115200 Bd, 18.432 MHz quartz
    t.params[4] = 1;
    // Fills bytes 5 to 8, directly after the channel number in byte 4.
    Put32(t.params.data(), 5, 115200);
    // Holds whole MHz; the fraction of 18.432 is dropped.
    t.params[11] = 18;
  }
}

// Free board memory: from the first free address to the highest, less what programs hold.
uint32_t FreeRam(const Board& bd) {
  const QvxBoard& q = bd.qvx;
  // Summed in 64 bits so that many large tasks can't wrap the total. A task made by
  // qv8_install_task has fileSize 0, so a program shared by several tasks counts once while each
  // data area counts separately.
  uint64_t used = 0;
  for (const auto& [n, t] : q.tasks) used += t.fileSize + t.dataSize;
  // Both ends are usable addresses, hence the + 1: with memC 0x1000 and memB 0x1FFF the total is
  // 0x1000 bytes, and tasks holding 0x300 leave 0xD00.
  uint64_t total = static_cast<uint64_t>(q.memB) - q.memC + 1;
  // Programs holding as much as the board has, or more, give 0 instead of a wrapped difference.
  return used >= total ? 0 : static_cast<uint32_t>(total - used);
}


// Task information: the program description table (PDT) at 0 and the task description
// table (TDT) at 256; procedure addresses follow the PDT head.
constexpr uint32_t kPdtHead = 40, kTdtLength = 40;
// Computes one dword of the tables on demand from the Task; no table is stored. It returns false
// just for offsets above 1023. Offsets below that which have no case, such as 42, succeed with
// value 0, and *out is written only on success.
bool TaskInfo(const Board& bd, const Task& t, uint16_t offset, uint32_t* out) {
  uint32_t v = 0;
  // Start addresses lie 0x1000 apart by task number, counted from the first free address: with
  // memC 0x5000, task 2 starts at 0x7000.
  uint32_t dataStart = bd.qvx.memC + 0x1000u * t.number;
  switch (offset) {
    case 0:
      // Packs byte 0 = 1, byte 1 = head length and the upper word = procedure count: 1 | 40 << 8 |
      // 4 << 16 is 0x00042801. Task 0 answers a fixed value instead.
      v = t.number == 0 ? 0x00002001u : (1u | kPdtHead << 8 | static_cast<uint32_t>(kProcedures) << 16);
      break;
    // The version is kept as a number and turned back into a digit here. Program 1062 (0x0426),
    // version 1, revision 'A' gives 0x41310426. The uint8_t cast keeps a negative char from
    // sign-extending over the lower fields.
    case 4: v = t.program | static_cast<uint32_t>('0' + t.version) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(t.revision)) << 24; break;
    case 8: v = 4u | 4u << 8 | 1u << 16 | static_cast<uint32_t>(t.type) << 24; break;
    case 12: v = t.flags | static_cast<uint32_t>(t.irq & 0xFF) << 16; break;
    case 0x20: v = t.number == 0 ? (0xF000u << 16 | 0x0100u) : 0; break;  // free-flash-size record
    case 256: v = 2u | kTdtLength << 8 | static_cast<uint32_t>(t.number) << 16; break;
    case 260: v = static_cast<uint32_t>(t.type & 7) | static_cast<uint32_t>(t.irq & 0xFF) << 16; break;
    case 264: v = static_cast<uint32_t>(t.params.size() & 0xFFFF) | static_cast<uint32_t>(kProcedures) << 16; break;
    case 268: v = 0x10000u + t.program; break;  // the loaded program, for further tasks of it
    case 276: v = dataStart; break;
    // The last address, inclusive: a data size of 0x800 gives start + 0x7FF. An empty area answers
    // its start, so that 0 - 1 doesn't wrap.
    case 280: v = dataStart + (t.dataSize ? t.dataSize - 1 : 0); break;
    case 512 + kTdtLength: v = dataStart + 0x800; break;  // parameter area
    default:
      // Offsets 40, 44, 48 and 52 are the procedure addresses. Each entry is 4 bytes further on,
      // and the factor 4 turns that into steps of 0x10: for task 5, offset 44 gives 0x2005 in the
      // upper word and 0x100 + 4 * 4 in the lower, so 0x20050110.
      if (offset >= kPdtHead && offset < kPdtHead + 4 * kProcedures && (offset - kPdtHead) % 4 == 0)
        v = (0x2000u + t.number) << 16 | (0x100u + (offset - kPdtHead) * 4);
      else if (offset > 1023) return false;
  }
  *out = v;
  return true;
}

// Parameter-area access of a task; `write` decides the error code.
template <bool write, class F>
WORD ParamCall(const char* call, uint16_t task, uint32_t offset, uint32_t count, F f) {
  // f gets a pointer to the first byte and runs only after the board, task and range checks pass,
  // so a caller's result variable keeps its initial value on failure. f must stay within count
  // bytes, because that is the range checked here.
  return Run(call, task, [&](Bench& b, uint16_t card) -> Code {
    // The pointer is auto so that one body serves both a const Board for reads and a mutable one
    // for writes; f then receives a matching const or mutable byte pointer.
    auto body = [&](auto* bd) -> Code {
      if (Code c = Usable(bd)) return c;
      auto* t = FindTask(*bd, task);
      if (!t) return QVX_ERR_PARAM1;
      // The sum is taken in 64 bits so it can't wrap. With 256 parameter bytes, offset 254 with
      // count 2 just fits, while offset 255 with count 2 reaches 257 and is refused.
      if (static_cast<uint64_t>(offset) + count > t->params.size()) return write ? QVX_ERR_PAR_WRITE : QVX_ERR_PAR_READ;
      f(t->params.data() + offset);
      return 0;
    };
    // Reads go through View and writes through Change. The constexpr choice matters: a write
    // lambda would not compile against the const board.
    if constexpr (write) return b.Change(card, [&](Board& bd) { return body(&bd); });
    else return b.View(card, [&](const Board* bd) { return body(bd); });
  });
}

// Answer bytes of a macro command by its format: bits 0-3 parameter kind L, 4-7 answer kind H.
int MacroAnswerLength(unsigned format, unsigned answerWord) {
  // Format 0x42 gives L = 2 and H = 4, so 4 answer bytes. Format 0xD3 with answerWord 10 gives 10
  // + 4 = 14, and 0xDD with the same word gives 16. The result -1 marks answer kinds 12 and 14,
  // which qv8_send_macro refuses. The caller limits format to one byte, so H never exceeds 15.
  unsigned L = format & 15, H = format >> 4;
  bool none = L == 12 || L == 14;
  switch (H) {
    case 0: return L == 13 ? 4 : 0;
    case 1: return L == 13 ? 4 : none ? 0 : 2;
    case 13: return none ? 0 : static_cast<int>(answerWord) + (L == 13 ? 6 : 4);
    case 15: return none ? 0 : static_cast<int>(answerWord) + (L == 13 ? 6 : 1);
    case 12: case 14: return -1;
    default: return none ? 0 : static_cast<int>(H);
  }
}

}  // namespace

// Runs inside a Change callback of the two install calls. Every check precedes the first write to
// the board, so a refusal leaves the task table as it was.
Code qvxw32::Install(Board& bd, uint16_t task, uint16_t program, uint16_t irq, uint16_t flags, uint32_t dataSize,
             const std::string& file, uint32_t fileSize) {
  if (task < 1 || task > kMaxTask) return QVX_ERR_PARAM3;
  if (Code c = Usable(&bd)) return c;
  QvxBoard& q = bd.qvx;
  if (Task* old = FindTask(bd, task)) {
    // The new irq, flags, data size and file are ignored in this case, although the caller sees
    // success.
    if (old->program == program) return 0;  // installed already: nothing changes
    return QVX_ERR_PARAM3;
  }
  // Only tasks of an interrupt-driven type (flags bits 0-2) claim their interrupt; a normal
  // task's interrupt field is no claim.
  if (irq && irq <= 0xFF && (flags & 0x0007) != 0)
    for (const auto& [n, t] : q.tasks)
      if (n != 0 && t.type != 0 && t.irq == irq) return QVX_ERR_INTERRUPT;
  // Widened so that a large dataSize can't wrap past the limit. An exact fit is accepted.
  if (static_cast<uint64_t>(fileSize) + dataSize > FreeRam(bd)) return QVX_ERR_NO_BOARD_MEMORY;
  Task t;
  t.number = task;
  t.program = program;
  t.irq = irq;
  t.flags = flags;
  t.type = flags & 0x0007;
  t.dataSize = dataSize;
  t.file = file;
  t.fileSize = fileSize;
  // The vector's size is the limit that data reads, writes and appends check against, and a
  // dataSize of 0 leaves no byte to access.
  t.data.assign(dataSize, 0);
  // Must follow the assignment of t.program, which selects the initial values.
  InitialParams(t);
  q.tasks[task] = std::move(t);
  return 0;
}

// ---- tasks and programs -------------------------------------------------------------------

WORD WINAPI qv8_transfer_and_install(const char* file, WORD, WORD task, WORD program, WORD irq, WORD flags,
                                     DWORD dataSize) {
  return Run("qv8_transfer_and_install", task, [&](Bench& b, uint16_t card) -> Code {
    std::string host = ResolveFile(file);
    if (host.empty()) return QVX_ERR_PROGRAM_NOT_FOUND;
    std::error_code ec;
    // The error_code overload doesn't throw. On failure it returns all ones, cut here to
    // 0xFFFFFFFF, a size that Install's memory check refuses on any board with less free.
    uint32_t size = static_cast<uint32_t>(fs::file_size(host, ec));
    // A program file whose bytes 4-5 hold its program number carries its version and
    // revision characters in bytes 6 and 7; other files keep '1' and 'A'.
    unsigned char head[8] = {};
    std::ifstream in(host, std::ios::binary);
    // A file shorter than 8 bytes fails the read, and the && then keeps its partial header from
    // being compared. The number is stored low byte first: program 1062 appears as 0x26, 0x04.
    const bool stamped = in.read(reinterpret_cast<char*>(head), sizeof head) && (head[4] | head[5] << 8) == program;
    return b.Change(card, [&](Board& bd) {
      Code c = Install(bd, task, program, irq, flags, dataSize, file, size);
      Task* t = FindTask(bd, task);
      // Install also returns 0 when the program was there already, perhaps loaded from another
      // file. Comparing the file name, as the caller wrote it, keeps that task's version from
      // being overwritten with this file's.
      if (c == 0 && stamped && t && t->program == program && t->file == file) {
        // Stored as a number, '2' becoming 2, because TaskInfo adds '0' again.
        t->version = static_cast<uint8_t>(head[6] - '0');
        t->revision = static_cast<char>(head[7]);
      }
      return c;
    });
  });
}

WORD WINAPI qv8_install_task(WORD task, WORD program, WORD irq, WORD flags, DWORD dataSize, DWORD) {
  return Run("qv8_install_task", task, [&](Bench& b, uint16_t card) -> Code {
    return b.Change(card, [&](Board& bd) -> Code {
      // The program must already run under some task other than 0. With several matches the last
      // one visited supplies the file name.
      const Task* loaded = nullptr;
      for (const auto& [n, t] : bd.qvx.tasks)
        if (n != 0 && t.program == program) loaded = &t;
      if (!loaded) return QVX_ERR_PROGRAM_NOT_FOUND;
      // A copy, so the name passed on doesn't refer into the task table that Install is about to
      // change.
      std::string file = loaded->file;
      // The file size is 0 because the task that loaded the program already accounts for its code
      // in FreeRam.
      return Install(bd, task, program, irq, flags, dataSize, file, 0);
    });
  });
}

// Returns the program number and drops the code from Run, so 0 can mean no such task, task 0 or a
// failed call.
WORD WINAPI qv8_get_pgm_installed(WORD task) {
  WORD program = 0;
  Run("qv8_get_pgm_installed", task, [&](Bench& b, uint16_t card) -> Code {
    return b.View(card, [&](const Board* bd) -> Code {
      if (Code c = Usable(bd)) return c;
      if (task > kMaxTask) return QVX_ERR_PARAM1;
      const Task* t = task ? FindTask(*bd, task) : nullptr;
      program = t ? t->program : 0;
      return 0;
    });
  });
  return program;
}

WORD WINAPI qv8_get_task_number(WORD program, WORD* found) {
  WORD task = 0;
  // Cleared before Run, so a failed call also reports not found. Callers need this flag to tell
  // failure from success, as the return value is then 0.
  if (found) *found = 0;
  Run("qv8_get_task_number", std::nullopt, [&](Bench& b, uint16_t card) -> Code {
    return b.View(card, [&](const Board* bd) -> Code {
      if (Code c = Usable(bd)) return c;
      for (const auto& [n, t] : bd->qvx.tasks)
        if (n != 0 && t.program == program) {
          task = n;
          if (found) *found = 1;
          break;
        }
      return 0;
    });
  });
  return task;
}

WORD WINAPI qv8_get_task_info(WORD task, WORD offset, DWORD* value) {
  // Cleared up front so that every failure leaves 0 in the caller's variable.
  if (value) *value = 0;
  return Run("qv8_get_task_info", task, [&](Bench& b, uint16_t card) -> Code {
    if (!value) return QVX_ERR_PARAM3;
    return b.View(card, [&](const Board* bd) -> Code {
      if (Code c = Usable(bd)) return c;
      const Task* t = FindTask(*bd, task);
      if (!t) return QVX_ERR_PARAM1;
      uint32_t v = 0;
      if (!TaskInfo(*bd, *t, offset, &v)) return QVX_ERR_PARAM2;
      *value = v;
      return 0;
    });
  });
}

WORD WINAPI qv8_get_int_task(WORD irq, WORD* task, BYTE* level) {
  // These defaults are also the answer when no task matches, because the call still returns 0
  // then.
  if (task) *task = 0xFFFF;
  if (level) *level = 0;
  return Run("qv8_get_int_task", std::nullopt, [&](Bench& b, uint16_t card) -> Code {
    return b.View(card, [&](const Board* bd) -> Code {
      if (Code c = Usable(bd)) return c;
      for (const auto& [n, t] : bd->qvx.tasks) {
        if (n == 0) continue;
        // The argument has two meanings: above 0xFF it is a program number, so 1062 finds the task
        // running that program; from 1 to 0xFF it is an interrupt. The irq test keeps 0 from
        // matching tasks that have no interrupt.
        bool match = irq > 0xFF ? t.program == irq : (irq && t.irq == irq);
        if (match) {
          if (task) *task = n;
          if (level) *level = static_cast<BYTE>(t.level);
          break;
        }
      }
      return 0;
    });
  });
}

// Procedures 2 and 3 of the debugger kernel start and stop it (state byte 0): started, it
// waits for the PC's debugger (2) and its interface program runs (2); stopped, both are
// ready (0). Procedure 0 of the flash loader (task 0x3FF) runs the INF text that its
// parameter dwords 0 and 4 enclose in board RAM.
WORD WINAPI qv8_call_proc(WORD task, WORD proc) {
  return Run("qv8_call_proc", task, [&](Bench& b, uint16_t card) -> Code {
    return b.Change(card, [&](Board& bd) -> Code {
      if (Code c = Usable(&bd)) return c;
      Task* t = FindTask(bd, task);
      // Procedure numbers run from 0 to 3. A valid number without special handling below succeeds
      // and changes nothing.
      if (!t || task == 0 || proc >= kProcedures) return QVX_ERR_NO_FUNCTION;
      if (t->program == 0xFF00 && (proc == 2 || proc == 3)) {
        const uint8_t state = proc == 2 ? 2 : 0;
        t->params[0] = state;
        // The state goes to each interface task as well, so its byte 0 follows the debugger
        // kernel's.
        for (auto& [n, other] : bd.qvx.tasks)
          if (n != 0 && other.program == 0xFF01 && !other.params.empty()) other.params[0] = state;
      }
      // Both the task number and the program must match, and 8 bytes are needed for the two dwords
      // read from offsets 0 and 4.
      if (task == 0x3FF && t->program == 0xFF00 && proc == 0 && t->params.size() >= 8)
        RunRamInstallation(bd, Get32(t->params.data()), Get32(t->params.data() + 4));
      return 0;
    });
  });
}

WORD WINAPI qv8_call_func(WORD task, WORD func, WORD count, const void* params, WORD maxAnswer, WORD* answerLength,
                          void* answer, BYTE* status) {
  if (answerLength) *answerLength = 0;
  if (status) *status = 0;
  return Run("qv8_call_func", task, [&](Bench& b, uint16_t card) -> Code {
    if (count && !params) return QVX_ERR_PARAM3;
    if (count > 256) return QVX_ERR_SEND_LENGTH;
    return b.View(card, [&](const Board* bd) -> Code {
      if (Code c = Usable(bd)) return c;
      const Task* t = FindTask(*bd, task);
      if (!t || task == 0 || func >= kProcedures) {
        // An unknown task or function is reported through status while the call itself returns 0,
        // so callers must look at both.
        if (status) *status = 24;
        return 0;
      }
      // The function echoes its parameters, cut to the room offered: count 10 with maxAnswer 4
      // copies 4 bytes and reports 4. The length is reported even when answer is null.
      WORD n = std::min<WORD>(count, maxAnswer);
      if (n && answer) std::memcpy(answer, params, n);
      if (answerLength) *answerLength = n;
      return 0;
    });
  });
}

WORD WINAPI qv8_allocate_ram(WORD task, WORD, WORD, WORD, DWORD* size, DWORD* address) {
  return Run("qv8_allocate_ram", task, [&](Bench& b, uint16_t card) -> Code {
    if (!size || !address) return QVX_ERR_PARAM1;
    return b.Change(card, [&](Board& bd) -> Code {
      if (Code c = Usable(&bd)) return c;
      if (*size > FreeRam(bd)) return QVX_ERR_NO_BOARD_MEMORY;
      *address = bd.qvx.memC;
      bd.qvx.memC += *size;
      QvxFillTaskZero(bd);
      return 0;
    });
  });
}

// ---- parameter areas ----------------------------------------------------------------------

BYTE WINAPI qv8_read_par_byte(WORD task, WORD offset) {
  BYTE v = 0;
  // The code from ParamCall is dropped, so a returned 0 is either the stored byte or a failed
  // read.
  ParamCall<false>("qv8_read_par_byte", task, offset, 1, [&](const uint8_t* p) { v = p[0]; });
  return v;
}

WORD WINAPI qv8_read_par_word(WORD task, WORD offset) {
  WORD v = 0;
  ParamCall<false>("qv8_read_par_word", task, offset, 2, [&](const uint8_t* p) { v = Get16(p); });
  return v;
}

WORD WINAPI qv8_read_par_dword(WORD task, WORD offset, DWORD* value) {
  DWORD v = 0;
  WORD r = ParamCall<false>("qv8_read_par_dword", task, offset, 4, [&](const uint8_t* p) { v = Get32(p); });
  // Written on failure too, as 0. A null value pointer just skips the store.
  if (value) *value = v;
  return r;
}

WORD WINAPI qv8_read_par_block(WORD task, WORD offset, WORD count, void* buffer) {
  // Checked before ParamCall because the lambda copies unconditionally. The copy is all or
  // nothing: a range that runs past the area leaves the buffer untouched.
  if (!buffer) return Fail(QVX_ERR_PARAM3);
  return ParamCall<false>("qv8_read_par_block", task, offset, count,
                   [&](const uint8_t* p) { std::memcpy(buffer, p, count); });
}

WORD WINAPI qv8_write_par_byte(WORD task, WORD offset, BYTE value) {
  return ParamCall<true>("qv8_write_par_byte", task, offset, 1, [&](uint8_t* p) { p[0] = value; });
}

WORD WINAPI qv8_write_par_word(WORD task, WORD offset, WORD value) {
  return ParamCall<true>("qv8_write_par_word", task, offset, 2, [&](uint8_t* p) { Put16(p, 0, value); });
}

WORD WINAPI qv8_write_par_dword(WORD task, WORD offset, DWORD value) {
  return ParamCall<true>("qv8_write_par_dword", task, offset, 4, [&](uint8_t* p) { Put32(p, 0, value); });
}

WORD WINAPI qv8_write_par_block(WORD task, WORD offset, WORD count, const void* data) {
  if (!data) return Fail(QVX_ERR_PARAM3);
  return ParamCall<true>("qv8_write_par_block", task, offset, count,
                   [&](uint8_t* p) { std::memcpy(p, data, count); });
}

WORD WINAPI qv8_parameter_control(WORD set, WORD mode, void* block) {
  return Run("qv8_parameter_control", std::nullopt, [&](Bench& b, uint16_t card) -> Code {
    if (!block) return QVX_ERR_PARAM3;
    if (mode != 1 && mode != 2) return QVX_ERR_PARAM2;
    if (set != 4 && set != 6) return QVX_ERR_PAR_RW;
    // Instantiated for a const and a mutable board. The is_const tests drop the mode 2 writes from
    // the const version, which otherwise wouldn't compile. The caller's block must hold
    // set4.size() bytes for set 4 and 28 for reading set 6.
    auto body = [&](auto* bd) -> Code {
      if (!bd) return QVX_ERR_CARD_INVALID;
      auto& q = bd->qvx;
      if (set == 4) {
        if (mode == 1) std::memcpy(block, q.set4.data(), q.set4.size());
        else if constexpr (!std::is_const_v<std::remove_pointer_t<decltype(bd)>>) std::memcpy(q.set4.data(), block, q.set4.size());
      } else {
        if (mode == 1) {
          std::memset(block, 0, 28);
          // Only the dword at offset 12 carries a value; the other bytes read as 0, and mode 2
          // takes nothing but this dword.
          Put32(block, 12, q.srqCount);
        } else if constexpr (!std::is_const_v<std::remove_pointer_t<decltype(bd)>>) {
          q.srqCount = Get32(block, 12);
        }
      }
      return 0;
    };
    if (mode == 2) return b.Change(card, [&](Board& bd) { return body(&bd); });
    return b.View(card, [&](const Board* bd) { return body(bd); });
  });
}

// ---- task data areas ----------------------------------------------------------------------

namespace {
// Like ParamCall, but it refuses task 0 and hands f the whole data vector plus the card number.
// Range checks are left to f, whose code becomes the result.
template <bool write, class F>
WORD DataCall(const char* call, uint16_t task, F f) {
  return Run(call, task, [&](Bench& b, uint16_t card) -> Code {
    auto body = [&](auto* bd) -> Code {
      if (Code c = Usable(bd)) return c;
      auto* t = FindTask(*bd, task);
      if (!t || task == 0) return QVX_ERR_PARAM1;
      return f(card, t->data);
    };
    if constexpr (write) return b.Change(card, [&](Board& bd) { return body(&bd); });
    else return b.View(card, [&](const Board* bd) { return body(bd); });
  });
}
// Card in the upper half, task in the lower: card 1, task 5 gives 0x00010005, so equal task
// numbers on different cards keep separate pointers.
uint32_t Key(uint16_t card, uint16_t task) { return static_cast<uint32_t>(card) << 16 | task; }
}  // namespace

WORD WINAPI qv8_read_data(WORD task, WORD offset, WORD count, void* buffer) {
  return DataCall<false>("qv8_read_data", task, [&](uint16_t, const std::vector<uint8_t>& d) -> Code {
    if (!buffer) return QVX_ERR_PARAM3;
    // Addresses the area directly and neither uses nor moves the read pointer of
    // qv8_read_data_block.
    if (static_cast<uint32_t>(offset) + count > d.size()) return QVX_ERR_RECEIVE_LENGTH;
    std::memcpy(buffer, d.data() + offset, count);
    return 0;
  });
}

WORD WINAPI qv8_write_data(WORD task, WORD offset, WORD count, const void* data) {
  return DataCall<true>("qv8_write_data", task, [&](uint16_t, std::vector<uint8_t>& d) -> Code {
    if (!data) return QVX_ERR_PARAM3;
    if (static_cast<uint32_t>(offset) + count > d.size()) return QVX_ERR_SEND_LENGTH;
    std::memcpy(d.data() + offset, data, count);
    return 0;
  });
}

WORD WINAPI qv8_reset_r_pointer(WORD task) {
  // View is enough, since the pointer lives in Proc() and not on the board. Proc().mutex is taken
  // inside the board callback, as in the other pointer code; keep that order.
  return DataCall<false>("qv8_reset_r_pointer", task, [&](uint16_t card, const std::vector<uint8_t>&) -> Code {
    std::lock_guard lock(Proc().mutex);
    Proc().readPointers[Key(card, task)] = 0;
    return 0;
  });
}

WORD WINAPI qv8_read_data_block(WORD task, WORD count, void* buffer) {
  return DataCall<false>("qv8_read_data_block", task, [&](uint16_t card, const std::vector<uint8_t>& d) -> Code {
    if (!buffer) return QVX_ERR_PARAM3;
    std::lock_guard lock(Proc().mutex);
    uint32_t& rp = Proc().readPointers[Key(card, task)];
    // A block is read whole or not at all. With 0x800 data bytes and the pointer at 0x7F0, a count
    // of 0x20 is refused and the pointer stays, while 0x10 reads the end. After that, nonzero
    // counts fail until qv8_reset_r_pointer.
    if (static_cast<uint64_t>(rp) + count > d.size()) return QVX_ERR_RECEIVE_LENGTH;
    std::memcpy(buffer, d.data() + rp, count);
    rp += count;
    return 0;
  });
}

// ---- macros -------------------------------------------------------------------------------

// Every command code below 0x80 is a command of the operating system. Two act on a task's
// data area (the channel manager's board-side records): 0x48 (task word) resets the write
// pointer; 0x4B, a length-format command whose parameters begin with the task word,
// appends the bytes after that word.
namespace {

// The macro commands the boards' operating systems know (their code bytes); others are
// refused as unknown.
bool KnownMacro(unsigned code) {
  static const uint8_t kCodes[] = {
      0x00, 0x01, 0x12, 0x1B, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2E, 0x2F,
      0x30, 0x31, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x40, 0x41, 0x42, 0x43, 0x44,
      0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x50, 0x51, 0x52, 0x54, 0x55, 0x56,
      0x58, 0x59, 0x5A, 0x5C, 0x5D, 0x5E, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69,
      0x6A, 0x6B, 0x6C};
  // A listed code is merely accepted: those without a branch in qv8_send_macro succeed with an
  // answer of zeros.
  return std::find(std::begin(kCodes), std::end(kCodes), code) != std::end(kCodes);
}

}  // namespace

// Commands with a model on the bench (parameters little-endian, a task word first):
//  01 the board type and operating system (answer bytes 0 and 1); 22 the free memory
//  (u32); 43 whether task t is installed (1/0); 4E the task that runs program p (0xFFFF
//  none); 58/59/5A read a parameter byte/word/dword of task t at offset o; 5C/5D/5E write
//  one; 48 resets task t's data write pointer; 4B appends the bytes after its task word to
//  that task's data area. The answer is as long as the format says; bytes a command
//  does not fill are 0.
WORD WINAPI qv8_send_macro(WORD code, WORD format, WORD length, WORD answerWord, const void* params, void* answer) {
  return Run("qv8_send_macro", std::nullopt, [&](Bench& b, uint16_t card) -> Code {
    if (code > 0xFF || format > 0xFF) return QVX_ERR_PARAM1;
    int A = MacroAnswerLength(format, answerWord);
    if (A < 0) return QVX_ERR_PARAM2;
    if (!KnownMacro(code)) return QVX_ERR_UNKNOWN_MACRO;
    unsigned L = format & 15;
    // Kinds 1 to 11 are the byte count itself, 13 and 15 take it from length, and 0, 12 and 14
    // send nothing. Format 0x44 therefore means 4 parameter bytes and 4 answer bytes, whatever
    // length says.
    uint32_t n = L >= 1 && L <= 11 ? L : (L == 13 || L == 15) ? length : 0;
    if (n > 1024) return QVX_ERR_SEND_LENGTH;
    if (n && !params) return QVX_ERR_PARAM3;
    if (A > 1024) return QVX_ERR_RECEIVE_LENGTH;
    const uint8_t* p = static_cast<const uint8_t*>(params);
    std::vector<uint8_t> reply;
    // Appends the low bytes of v, lowest first: put(0x1234, 2) adds 0x34, 0x12.
    auto put = [&](uint32_t v, int bytes) {
      for (int i = 0; i < bytes; ++i) reply.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    Code c = b.Change(card, [&](Board& bd) -> Code {
      if (Code u = Usable(&bd)) return u;
      if (code == 0x01) {
        put(bd.type, 1);
        put(bd.qvx.os, 1);
      } else if (code == 0x22 && A >= 4) {
        put(FreeRam(bd), 4);
      } else if (code == 0x43 && n >= 2) {
        const Task* t = FindTask(bd, Get16(p));
        put(t && t->program ? 1 : 0, 1);
      } else if (code == 0x4E && n >= 2) {
        // There is no break, so among several tasks running the program the last one visited is
        // answered, whereas qv8_get_task_number stops at the first.
        uint32_t task = 0xFFFF;
        for (const auto& [number, t] : bd.qvx.tasks)
          if (number && t.program == Get16(p)) task = number;
        put(task, 2);
      } else if ((code == 0x58 || code == 0x59 || code == 0x5A) && n >= 4) {
        const Task* t = FindTask(bd, Get16(p));
        if (!t) return QVX_ERR_PAR_READ;
        int bytes = code == 0x58 ? 1 : code == 0x59 ? 2 : 4;
        uint32_t off = Get16(p, 2);
        if (off + bytes > t->params.size()) return QVX_ERR_PAR_READ;
        for (int i = 0; i < bytes; ++i) reply.push_back(t->params[off + i]);
      } else if ((code == 0x5C || code == 0x5D || code == 0x5E) && n >= 5) {
        Task* t = FindTask(bd, Get16(p));
        uint32_t bytes = code == 0x5C ? 1 : code == 0x5D ? 2 : 4;
        uint32_t off = Get16(p, 2);
        // The branch admits n from 5, enough for a byte after the task and offset words. This test
        // asks for the rest: 6 for a word, 8 for a dword.
        if (!t || n < 4 + bytes || off + bytes > t->params.size()) return QVX_ERR_PAR_WRITE;
        std::memcpy(t->params.data() + off, p + 4, bytes);
      } else if (code == 0x48 && n >= 2) {
        std::lock_guard lock(Proc().mutex);
        Proc().writePointers[Key(card, Get16(p))] = 0;
      } else if (code == 0x4B && n >= 2) {
        Task* t = FindTask(bd, Get16(p));
        if (!t) return QVX_ERR_PARAM3;
        std::lock_guard lock(Proc().mutex);
        uint32_t& wp = Proc().writePointers[Key(card, t->number)];
        const uint32_t bytes = n - 2;  // what follows the task word
        // Appending is all or nothing, and a refusal leaves the write pointer in place. With n =
        // 18, 16 bytes are stored and the pointer advances by 16.
        if (static_cast<uint64_t>(wp) + bytes > t->data.size()) return QVX_ERR_SEND_LENGTH;
        std::memcpy(t->data.data() + wp, p + 2, bytes);
        wp += bytes;
      }
      // Also reached by a modelled command whose parameters or answer are too short for its
      // branch; it then succeeds with nothing filled in.
      return 0;
    });
    // On an error the caller's answer buffer stays untouched.
    if (c) return c;
    if (A && answer) {
      // Exactly A bytes are written. The two-byte reply of command 01 with A = 4 is followed by
      // two zeros, and with A = 1 it is cut to its first byte.
      std::memset(answer, 0, static_cast<size_t>(A));
      if (!reply.empty()) std::memcpy(answer, reply.data(), std::min<size_t>(reply.size(), static_cast<size_t>(A)));
    }
    return 0;
  });
}

// Accepts any setting and keeps nothing; it doesn't go through Run, so no board is needed.
WORD WINAPI qv8_set_macro_interruptible(WORD) { return 0; }
