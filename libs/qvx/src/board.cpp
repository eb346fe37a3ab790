// The operations every older-family board object shares, and the choice of the object.
#include "board.h"

#include <afxwin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "board_procs.h"
#include "krt1_calls.h"
#include "qvx_error_text.h"
#include "qvx_resource.h"

using namespace board_procs;

// Runs the board objects' operations, from start and reset through memory, tasks, channels and
// debugger to EEPROM and interrupt controller, mostly by calls through the driver's function
// pointers. ChooseBoard picks one of four static objects, stamps it with the type and makes it
// current. These objects outlive a call, so fields such as mddTask, kernelTask and the channel
// handles carry over to later ones. Readers leave their results in fields or in the details rows
// for the caller to pick up. Order matters: a channel is opened before it is used, and
// DebuggerState finds the tasks that the debugger's other operations address.
CBoard* CurrentBoard = nullptr;

namespace {

// Takes bits first to last, both included, shifted down to bit 0: Bits(0x00031C05, 8, 15) gives
// 0x1C. A width of 32 skips the mask, because shifting a 32-bit one by 32 is undefined in C++.
DWORD Bits(DWORD value, int first, int last) {
  const int width = last - first + 1;
  return width >= 32 ? value >> first : (value >> first) & ((1u << width) - 1);
}

// Reads one dword of a task's description. In the callers here, offsets below 256 reach the PDT
// and offsets from 256 on the TDT. Without the driver function the result is 0, the same as a
// stored 0.
DWORD TaskInfo(WORD task, WORD offset) {
  DWORD value = 0;
  if (qv8_get_task_info_) qv8_get_task_info_(task, offset, &value);
  return value;
}

DWORD ParDword(WORD task, WORD offset) {
  DWORD value = 0;
  if (qv8_read_par_dword_) qv8_read_par_dword_(task, offset, &value);
  return value;
}

// The callers pass a three-bit field, so 4 to 7 can arrive as well; they give an empty text
// instead of reading past the table.
CString TaskTypeText(DWORD type) {
  static const char* const kTypes[] = {"NI", "II", "DI", "TI"};
  return type < 4 ? CString(kTypes[type]) : CString();
}

const char* Pick(const char* const* names, size_t count, DWORD index, const char* other) {
  return index < count ? names[index] : other;
}

// Segment:offset as a linear address.
DWORD Linear(DWORD segmentOffset) { return (segmentOffset >> 16) * 16 + (segmentOffset & 0xFFFF); }

}  // namespace

CBoard::CBoard() = default;
CBoard::~CBoard() = default;

// ---- choice of the object ----------------------------------------------------------------

namespace {

// One object per family for the life of the module. Types 7 and 8 share g_qv8, so whatever differs
// between them has to be decided from boardType at the time of the call.
CBoardQV2 g_qv2;
CBoardQV6 g_qv6;
CBoardQV8 g_qv8;
CBoardTarbus g_tarbus;

}  // namespace

// Returns null for a type without an object, and then leaves CurrentBoard and its type as they
// were, so a refused request does not disturb the board in use. Types 16 and 1536 count only when
// the caller passes tarbus.
CBoard* ChooseBoard(WORD type, bool tarbus) {
  CBoard* board = nullptr;
  switch (type) {
    case 2: board = &g_qv2; break;
    case 6: board = &g_qv6; break;
    case 7:
    case 8: board = &g_qv8; break;
    case 16:
    case 1536:
      if (tarbus) board = &g_tarbus;
      break;
    default: break;
  }
  if (board) {
    // Set together: the shared operations branch on boardType, so a pointer taken earlier to the
    // same object sees the new type as well. Choosing 7 after 8, for example, turns the one g_qv8
    // object into a type 7 board.
    CurrentBoard = board;
    board->boardType = type;
  }
  return board;
}

bool TarbusDriverLoaded();  // board_tarbus.cpp

bool CBoard::DriverLoaded() const {
  // The Tarbus types have a driver of their own. For the others one resolved function,
  // qv8_read_par_byte_, stands for the whole driver library, so boardType must be set before this
  // is asked.
  return boardType == 16 || boardType == 1536 ? TarbusDriverLoaded() : static_cast<bool>(qv8_read_par_byte_);
}

// ---- boxes -------------------------------------------------------------------------------

CString CBoard::ErrorTitle() const {
  switch (boardType) {
    case 2: return "Error Handler - QVX-2 (A_QVX.DLL)";
    case 6: return "Error Handler - QVX-6 (A_QVX.DLL)";
    case 7:
    case 8: return "Error Handler - QVX-8 (A_QVX.DLL)";
    default: return "Error Handler - (A_QVX.DLL)";
  }
}

int CBoard::ShowBoardErrors() {
  // The title is copied with its terminating zero into the member buffer, because the handler is
  // given that buffer and later message boxes of this class use it as their caption too. The
  // result is narrowed to 1 when the handler returns exactly 1, and 0 for anything else.
  const CString title = ErrorTitle();
  std::memcpy(errorTitle, title.GetString(), size_t(title.GetLength()) + 1);  // every title fits
  return krt1::ErrorHandler(errorTitle) == 1 ? 1 : 0;
}

void CBoard::NotImplemented() {
  CString text;
  text.LoadString(IDS_NOT_IMPLEMENTED);
  MessageBoxA(nullptr, text, errorTitle, MB_TASKMODAL | MB_ICONSTOP);
}

// ---- start, reset, module driver ---------------------------------------------------------

SHORT CBoard::StartOrResetWith() {
  // Start and Reset are the family's own and return 0 on success. A reset is tried only after a
  // failed start and the user's consent. The result is 1 only when that reset fails too; a
  // declined question returns 0 just as a successful start does.
  if (Start() == 0) return 0;
  CString question;
  question.Format("Can't start board no. %lu.\nDo you want to reset board?", DWORD(boardNumber));
  if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES) return 0;
  if (Reset() == 0) return 0;
  CString failure;
  failure.Format("Can't reset board no. %lu.\nCan't get board information.", DWORD(boardNumber));
  AfxMessageBox(failure, MB_OK | MB_ICONSTOP);
  return 1;
}

namespace {

constexpr UINT kMddBox = MB_OK | MB_ICONSTOP | MB_TASKMODAL;
constexpr char kMddFailed[] = "Module Device Driver could not be installed!";

// The base library's installation under task: with the interrupt and flags of the family.
int InstallMddLibrary(CBoard& board, const CString& name, bool labBoard) {
  // Installs the library only into a free task. kMddProgram already under the task counts as
  // success, so calling again is harmless; a different program there is never replaced. The caller
  // must have set mddTask and mddFolder before.
  const WORD task = board.mddTask;
  const WORD program = qv8_get_pgm_installed_ ? qv8_get_pgm_installed_(task) : 0;
  // Asked before program is judged, since a driver error during the query would make its value
  // meaningless.
  if (board.ShowBoardErrors() == 1) return 1;
  if (program == CBoard::kMddProgram) return 0;
  if (program != 0) {
    AfxMessageBox(CString(kMddFailed) +
                      "\r\nThere is already a programm installed under the default tasknumber of the MDD.",
                  kMddBox);
    return 1;
  }
  WORD result = 0;
  if (labBoard) {
    result = qv8_transfer_and_install_(name, 0, task, CBoard::kMddProgram, 0, 0x800, 0);
  } else {
    // Outside the lab board the installation goes on only if the driver answers 0xFFFF for the
    // program's task. Because where starts at 0, a call that leaves it untouched also ends in the
    // refusal.
    WORD where = 0;
    BYTE level = 0;
    qv8_get_int_task_(CBoard::kMddProgram, &where, &level);
    if (where != 0xFFFF) {
      AfxMessageBox(kMddFailed, kMddBox);
      return 1;
    }
    // This call differs from the lab board's in two arguments: interrupt 0x90 instead of 0, and
    // flags 0x802 instead of 0x800, which adds bit 1.
    result = qv8_transfer_and_install_(name, 0, task, CBoard::kMddProgram, 0x90, 0x802, 0);
  }
  if (result != 0) {
    AfxMessageBox(CString(kMddFailed) + "\r\nPlease check your path settings.", kMddBox);
    return 1;
  }
  return 0;
}

}  // namespace

int CBoardQV2::InstallMdd() { return InstallMddLibrary(*this, MddName("QV2D0000.LIB"), true); }
int CBoardQV6::InstallMdd() { return InstallMddLibrary(*this, MddName("QV6D0000.LIB"), false); }
int CBoardQV8::InstallMdd() { return InstallMddLibrary(*this, MddName("QV8D0000.LIB"), false); }

// ---- CPU and FPGA ------------------------------------------------------------------------

void CBoard::ReadCpu(const char* const* makers, int makerCount, bool withClock) {
  // Reads a byte of task 0's parameter area, or 0 when the driver function is absent. The CPU
  // description is thus built from fixed offsets: 38 type, 39 revision, 41 maker, 46 coprocessor
  // and 148 clock. Codes not listed below leave an empty text.
  auto par = [](WORD offset) { return qv8_read_par_byte_ ? qv8_read_par_byte_(0, offset) : BYTE(0); };
  const BYTE type = par(38);
  cpuType = type == 1 ? "V20" : type == 4 ? "486" : type == 5 ? "Pentium" : "";
  cpuRevision.Format("%u", unsigned(par(39)));
  const BYTE maker = par(41);
  // Maker codes count from 1, so code 2 picks makers[1]. Code 0 and codes beyond makerCount give
  // an empty text, which makes it essential that makerCount matches the table passed in.
  cpuManufacturer = maker >= 1 && maker <= makerCount ? makers[maker - 1] : "";
  const BYTE coprocessor = par(46);
  cpuCoprocessor = coprocessor == 0 ? "No" : coprocessor == 4 ? "487" : coprocessor == 5 ? "Pentium" : "";
  if (withClock)
    cpuClock.Format("%u", unsigned(par(148)));
  else
    cpuClock.Empty();
}

void CBoard::ReadFpgaBits(const WORD* bases, int count) {
  fpgaText.Empty();
  for (int ic = 0; ic < count; ++ic) {
    WORD version = 0;
    // Each of eight consecutive ports supplies one version bit in its bit 0, the lowest port
    // first. If only the ports at base and base + 2 read odd, the version is 1 + 4 = 5. The other
    // seven bits of a port are masked off.
    for (int i = 0; i < 8; ++i) version |= WORD((qv8_in8_port_(WORD(bases[ic] + i)) & 1) << i);
    CString line;
    // The chip label comes from the position in bases, the first being IC3, so the order of the
    // caller's table decides which version is shown under which name.
    line.Format("IC%d: Version %hu", ic + 3, version);
    if (!fpgaText.IsEmpty()) fpgaText += "\r\n";
    fpgaText += line;
  }
}

// ---- memory ------------------------------------------------------------------------------

int CBoard::MemorySizes() {
  // When the low byte of the type check is 0, the fields get the widest limits and -1 is returned,
  // which sets this case apart from the 0 or 1 of ShowBoardErrors. Type 2 skips the check.
  if (boardType != 2 && (qv8_type_check_() & 0xFF) == 0) {
    lowestAddress = 0;
    highestAddress = 0xFFFFFFFF;
    memorySize = 0xFFFFFFFF;
    freeStart = 0;
    freeEnd = 0xFFFFFFFF;
    return -1;
  }
  // Three dwords of task 0's parameters give the layout: a is the start of the memory, b its end
  // and c the start of the free part. With a = 0x10000 and b = 0x90000, memorySize becomes
  // 0x80000.
  const DWORD a = ParDword(0, 64), b = ParDword(0, 68), c = ParDword(0, 72);
  DWORD free = 0;
  qv8_get_free_ram_size_(0, &free);
  // User mode 0 narrows the address limits to 0x10000 up to b. Other modes start at a and may go
  // to the top of the address space, or to 0x7FFFF on type 2. The sizes below do not depend on the
  // mode.
  if (krt1::UserMode() == 0) {
    lowestAddress = 0x10000;
    highestAddress = b;
  } else {
    lowestAddress = a;
    highestAddress = boardType == 2 ? 0x7FFFF : 0xFFFFFFFF;
  }
  memorySize = b - a;
  freeStart = c;
  freeEnd = c + free;
  return ShowBoardErrors();
}

void CBoard::ReadRamAt(DWORD first, DWORD last, BYTE* buffer) {
  if (last < first) return;  // an empty range reads nothing rather than 64 KiB
  // The range includes last: read on until it is in, in 64 bits so that a range ending at
  // the top of the address space neither wraps nor asks for 0 bytes.
  uint64_t position = first;
  size_t offset = 0;
  do {
    // The driver's count is a WORD, so a piece holds at most 65535 bytes. Reading 0 to 65535 takes
    // two rounds: 65535 bytes at position 0, then 1 byte at position 65535. The buffer must hold
    // last - first + 1 bytes.
    const WORD count = WORD(std::min<uint64_t>(uint64_t(last) - position + 1, 65535));
    qv8_set_ram_pointer_(DWORD(position));
    qv8_read_ram_(count, buffer + offset);
    position += count;
    offset += count;
  } while (position <= last);
}

// Fills ramBuffer from ramAddress and leaves the address unchanged, so moving on to the next block
// is up to the caller.
void CBoard::ReadRamNext() {
  qv8_set_ram_pointer_(ramAddress);
  qv8_read_ram_(sizeof ramBuffer, ramBuffer);
}

// ---- tasks -------------------------------------------------------------------------------

void CBoard::FillTaskTable() {
  taskCount = 0;
  // In user mode 0 the scan starts at task 1, leaving the entry of task 0 untouched and uncounted.
  // In other modes task 0 is counted even without a program, while further tasks count only when
  // one is installed.
  for (int task = krt1::UserMode() == 0 ? 1 : 0; task < kTasks; ++task) {
    const WORD program = qv8_get_pgm_installed_(WORD(task));
    tasks[task].program = program;
    if (program != 0 || task == 0) {
      ++taskCount;
      const DWORD type = Bits(TaskInfo(WORD(task), 260), 0, 2);
      // The type text is written only for the four known types and only for counted tasks. An
      // entry that is now empty keeps its former text, so program has to be looked at first.
      if (type < 4) tasks[task].type = TaskTypeText(type);
    }
  }
}

namespace {

// Appends one row to the board's details. The defaults make a plain information row with index -1;
// the byte rows pass their offset and value, so that the row can be traced back to the byte it
// shows.
void AddRow(CBoard& board, const CString& text, int kind = DetailRow::kInformation, int index = -1,
            DWORD value = 0) {
  DetailRow row;
  row.text = text;
  row.kind = kind;
  row.index = index;
  row.value = value;
  board.details.Add(row);
}

template <typename... Args>
void AddFormatted(CBoard& board, const char* format, Args... args) {
  CString text;
  text.Format(format, args...);
  AddRow(board, text);
}

// One row "%hu\t%.2hx" per byte, of the given kind.
void AddByteRows(CBoard& board, const std::vector<BYTE>& bytes, int kind) {
  // The offset is given twice, as text for display and as the row's index. Byte 0x3C at offset 5
  // becomes the text "5", a tab and "3c", with index 5 and value 0x3C.
  for (size_t i = 0; i < bytes.size(); ++i) {
    CString text;
    text.Format("%hu\t%.2hx", WORD(i), WORD(bytes[i]));
    AddRow(board, text, kind, int(i), bytes[i]);
  }
}

}  // namespace

void CBoard::TaskSummaryRows(WORD task) {
  details.RemoveAll();
  AddFormatted(*this, "Number of task: \t%hd", SHORT(task));
  AddRow(*this, "Type of task: \t" + TaskTypeText(Bits(TaskInfo(task, 260), 0, 2)));
  AddFormatted(*this, "Number of program: \t%hx hex", qv8_get_pgm_installed_(task));
}

void CBoard::PdtRows(WORD task) {
  // The row builders that follow start by clearing details, so the rows always describe one view
  // of one task and two views cannot be combined by calling both.
  details.RemoveAll();
  static const char* const kProcessors[] = {"8086/8088", "80186/V20", "80286", "80486 SX", "80486 DX", "80586"};
  static const char* const kCoprocessors[] = {"No", "8087", "80287", "80487 SX", "80487 DX", "80587"};
  // Entry 0 is a filler that lets the language code serve directly as index. The range test
  // further down keeps 0 and anything above 8 away from the table.
  static const char* const kLanguages[] = {"",
                                           "Assembler",
                                           "Turbo-Pascal 5.0",
                                           "Turbo-Pascal 5.5",
                                           "Turbo-Pascal 6.0",
                                           "Borland C 3.0",
                                           "Borland C 3.1",
                                           "Turbo-Pascal 7.0",
                                           "Borland C 4.0/4.5"};
  static const char* const kProgramTypes[] = {"System",    "User",         "Soft-Interrupt",
                                              "Interrupt", "Task-Manager", "Errorhandler"};
  // The first four dwords pack several fields each. A head of 0x00053C01, for example, means PDT
  // type 1, a head size of 0x3C = 60 bytes and 5 procedures.
  const DWORD head = TaskInfo(task, 0), program = TaskInfo(task, 4), cpu = TaskInfo(task, 8),
              flags = TaskInfo(task, 12);
  const WORD headSize = WORD(Bits(head, 8, 15)), procedures = WORD(Bits(head, 16, 31));
  AddRow(*this, "PDT");
  AddFormatted(*this, "Type of PDT: \t%lu", Bits(head, 0, 7));
  AddFormatted(*this, "Size of PDT head: \t%hu bytes", headSize);
  AddFormatted(*this, "Number of procedures: \t%hu", procedures);
  AddFormatted(*this, "Number of program: \t%hx hex", WORD(Bits(program, 0, 15)));
  // The version is stored as an ASCII digit, so 48 is taken off: 0x33 is shown as 3. The revision
  // in the next byte is a character too and is printed as one.
  AddFormatted(*this, "Version of program: \t%lu", Bits(program, 16, 23) - 48);
  AddFormatted(*this, "Revision of program: \t%hc", WORD(Bits(program, 24, 31)));
  AddRow(*this, CString("Type of processor: \t") + Pick(kProcessors, 6, Bits(cpu, 0, 7), "Unknown"));
  AddRow(*this, CString("Type of co. processor: \t") + Pick(kCoprocessors, 6, Bits(cpu, 8, 15), "Unknown"));
  const DWORD language = Bits(cpu, 16, 23);
  if (language >= 1 && language <= 8)
    AddRow(*this, CString("Programming language: \t") + kLanguages[language]);
  else
    AddRow(*this, "Programming language:: \tUnknown");
  AddRow(*this, CString("Type of program: \t") + Pick(kProgramTypes, 6, Bits(cpu, 24, 31), "Unknown"));
  AddFormatted(*this, "Flags: \t%lx hex", Bits(flags, 0, 15));
  AddFormatted(*this, "Interrupt: \t%lx hex", Bits(flags, 16, 31));
  AddFormatted(*this, "Address of data area: \t%lx hex", TaskInfo(task, 16));
  AddFormatted(*this, "Minimum size of data area: \t%lu bytes", TaskInfo(task, 24));
  AddFormatted(*this, "Maximum size of data area: \t%lu bytes", TaskInfo(task, 28));
  AddFormatted(*this, "Size of parameter area: \t%lu bytes", Bits(TaskInfo(task, 36), 0, 15));
  AddFormatted(*this, "Address of hypertext area: \t%lx hex", TaskInfo(task, 38));
  // The procedure table starts right behind the PDT head, four bytes per entry, as segment:offset.
  // With a head of 60 bytes procedure 2 is read at offset 68. An entry 0x12340010 is shown as
  // 0x12340 + 0x10 = 0x12350.
  AddFormatted(*this, "Address of procedure 0 (main): \t%lx hex", Linear(TaskInfo(task, headSize)));
  AddFormatted(*this, "Address of procedure 1 (auto init): \t%lx hex", Linear(TaskInfo(task, WORD(headSize + 4))));
  for (WORD k = 2; k < procedures; ++k)
    AddFormatted(*this, "Address of procedure %hu (user): \t%lx hex", k,
                 Linear(TaskInfo(task, WORD(headSize + 4 * k))));
}

void CBoard::TdtRows(WORD task) {
  CWaitCursor wait;
  details.RemoveAll();
  const DWORD head = TaskInfo(task, 256), flags = TaskInfo(task, 260), counts = TaskInfo(task, 264);
  AddRow(*this, "TDT");
  AddFormatted(*this, "Type of TDT: \t%lu", Bits(head, 0, 7));
  AddFormatted(*this, "Length of TDT: \t%lu bytes", Bits(head, 8, 15));
  AddFormatted(*this, "Number of task: \t%lu", Bits(head, 16, 31));
  AddFormatted(*this, "Flags: \t%lx hex", Bits(flags, 0, 15));
  // The upper half of this dword has two meanings. A task type of 0 in the low three bits makes it
  // a count of activations; any other type makes it an interrupt number.
  if (Bits(flags, 0, 2) != 0)
    AddFormatted(*this, "Number of interrupt: \t%lx hex", Bits(flags, 16, 31));
  else
    AddFormatted(*this, "Number of activations: \t%lu", Bits(flags, 16, 31));
  AddFormatted(*this, "Number of parameter: \t%lu bytes", Bits(counts, 0, 15));
  AddFormatted(*this, "Number of procedures: \t%lu", Bits(counts, 16, 31));
  AddFormatted(*this, "Address of PDT: \t%lx hex", TaskInfo(task, 268));
  AddFormatted(*this, "Address of hypertext: \t%lx hex", TaskInfo(task, 272));
  AddFormatted(*this, "Start address of data area: \t%lx hex", TaskInfo(task, 276));
  AddFormatted(*this, "End address of data area: \t%lx hex", TaskInfo(task, 280));
  AddFormatted(*this, "Data read pointer: \t%lx hex", TaskInfo(task, 284));
  AddFormatted(*this, "Data write pointer: \t%lx hex", TaskInfo(task, 288));
}

CString CBoard::ParameterText(WORD task) {
  CWaitCursor wait;
  details.RemoveAll();
  // The size is the low half of the TDT's dword at 264, hence at most 65535. Above 10000 a single
  // notice row replaces the byte rows. The text returned is always empty, as the result lies in
  // details.
  const DWORD size = Bits(TaskInfo(task, 264), 0, 15);
  AddRow(*this, "Parameter");
  // The TDT's parameter-area address sits right behind the TDT.
  AddFormatted(*this, "Start address of parameter area: \t%lx hex",
               TaskInfo(task, WORD(512 + Bits(TaskInfo(task, 256), 8, 15))));
  AddFormatted(*this, "Number of parameter: \t%lu bytes", size);
  AddRow(*this, "Parameter:\tValue (hex):");
  if (size > 10000) {
    AddRow(*this, "Too many parameters");
  } else {
    std::vector<BYTE> bytes(size);
    // Skipped for a task without parameters, so the driver is never asked for a block of 0 bytes.
    if (size > 0) qv8_read_par_block_(task, 0, WORD(size), bytes.data());
    AddByteRows(*this, bytes, DetailRow::kParameter);
  }
  return CString();
}

CString CBoard::DataTextWithLimit(WORD task, DWORD limit, bool blockRead) {
  CWaitCursor wait;
  details.RemoveAll();
  const DWORD start = TaskInfo(task, 276), end = TaskInfo(task, 280);
  // Unsigned subtraction: an end below the start wraps to a huge value, which the limit then
  // catches before anything is allocated. Keep limit below 65536, because the size is cut to a
  // WORD for the driver calls.
  const DWORD size = end - start;
  AddRow(*this, "Data");
  AddFormatted(*this, "Start address of data area: \t%lx hex", start);
  AddFormatted(*this, "End address of data area: \t%lx hex", end);
  AddFormatted(*this, "Number of data: \t%lu bytes", size);
  AddRow(*this, "Data:\tValue (hex):");
  if (size > limit) {
    AddRow(*this, "Too many parameters");
    return CString();
  }
  std::vector<BYTE> bytes(size);
  if (size > 0) {
    if (blockRead) {
      // The block read takes no offset, so the read pointer is reset first to begin at the start
      // of the data area. The other branch names offset 0 in the call instead.
      qv8_reset_r_pointer_(task);
      qv8_read_data_block_(task, WORD(size), bytes.data());
    } else {
      qv8_read_data_(task, 0, WORD(size), bytes.data());
    }
  }
  AddByteRows(*this, bytes, DetailRow::kData);
  return CString();
}

CString CBoard::DataText(WORD task) { return DataTextWithLimit(task, 10000, false); }
// The lab board uses the block read and shows at most 3000 bytes, against 10000 for the others.
CString CBoardQV2::DataText(WORD task) { return DataTextWithLimit(task, 3000, true); }

void CBoard::WriteParameterByte(WORD task, WORD offset, BYTE value) { qv8_write_par_byte_(task, offset, value); }
void CBoard::WriteDataByte(WORD task, WORD offset, BYTE value) { qv8_write_data_(task, offset, 1, &value); }

// ---- MDD channels: LEDs, clock, timers, serial interfaces --------------------------------

namespace {
constexpr WORD kLedDevice = 0x402, kTimerDevice = 0x501, kTimeDevice = 0x701, kDateDevice = 0x702,
               kSerialDevice = 0x801;
}  // namespace

DWORD CBoard::OpenChannel(WORD device, WORD unit, int size, WORD settings) {
  // The record holds its words low byte first: device 0x501 is stored as 01 05. The unit goes in
  // twice, at bytes 2 and 4, and the settings sit in bytes 16 and 17, so a size of 16 ends before
  // them and 18 includes them.
  BYTE set[18] = {};
  set[0] = BYTE(device);
  set[1] = BYTE(device >> 8);
  set[2] = set[4] = BYTE(unit);
  set[3] = set[5] = BYTE(unit >> 8);
  set[16] = BYTE(settings);
  set[17] = BYTE(settings >> 8);
  // The channel is opened through the module driver installed under mddTask, so that field must
  // name its task beforehand. The returned handle is what the channel reads, writes and the close
  // need.
  return mdd8_open_channel_(mddTask, WORD(size), set);
}

void CBoard::CloseChannel(DWORD& handle) { mdd8_close_channel_(&handle); }

void CBoardQV2::OpenLed() { ledChannels[0] = OpenChannel(kLedDevice, 0, 16); }
void CBoardQV2::CloseLed() { CloseChannel(ledChannels[0]); }
void CBoardQV2::WriteLed(SHORT selector, BYTE value) {
  if (selector == 0) mdd8_write_channel_byte_(ledChannels[0], value);
}

void CBoardQV6::OpenLed() {
  // The units are crossed: entry 0 holds unit 1 and entry 1 holds unit 0. WriteLed relies on this,
  // sending selector 0 to entry 0 and any other selector to entry 1.
  ledChannels[0] = OpenChannel(kLedDevice, 1, 18);
  ledChannels[1] = OpenChannel(kLedDevice, 0, 18);
}
void CBoardQV6::CloseLed() {
  CloseChannel(ledChannels[0]);
  CloseChannel(ledChannels[1]);
}
void CBoardQV6::WriteLed(SHORT selector, BYTE value) {
  mdd8_write_channel_byte_(ledChannels[selector == 0 ? 0 : 1], value);
}

void CBoard::OpenClock() {
  timeChannel = OpenChannel(kTimeDevice, 0, 18);
  dateChannel = OpenChannel(kDateDevice, 0, 18);
}
void CBoard::CloseClock() {
  CloseChannel(timeChannel);
  CloseChannel(dateChannel);
}
void CBoard::ReadTime(int* hours, int* minutes, int* seconds) {
  const DWORD value = mdd8_read_channel_dword_(timeChannel);
  *hours = int(Bits(value, 24, 31));
  *minutes = int(Bits(value, 16, 23));
  *seconds = int(Bits(value, 8, 15));
}
void CBoard::WriteTime(int hours, int minutes, int seconds) {
  // Time is packed into the upper three bytes with the lowest left 0: 13:45:30 becomes 0x0D2D1E00.
  // ReadTime takes it apart at the same positions, so the two must change together.
  const DWORD value = DWORD(hours & 0xFF) << 24 | DWORD(minutes & 0xFF) << 16 | DWORD(seconds & 0xFF) << 8;
  mdd8_write_channel_dword_(timeChannel, value);
}
void CBoard::ReadDate(int* day, int* month, int* year, int* weekday) {
  const DWORD value = mdd8_read_channel_dword_(dateChannel);
  *year = int(Bits(value, 24, 31));
  *month = int(Bits(value, 16, 23));
  *day = int(Bits(value, 8, 15));
  *weekday = int(Bits(value, 0, 7));
}
void CBoard::WriteDate(int day, int month, int year, int weekday) {
  // Year, month, day and weekday take one byte each from the top: year 24, month 5, day 17 and
  // weekday 5 give 0x18051105. Only the low eight bits of the year are kept.
  const DWORD value = DWORD(year & 0xFF) << 24 | DWORD(month & 0xFF) << 16 | DWORD(day & 0xFF) << 8 |
                      DWORD(weekday & 0xFF);
  mdd8_write_channel_dword_(dateChannel, value);
}

void CBoardQV2::OpenClock() { NotImplemented(); }
void CBoardQV2::ReadTime(int* hours, int* minutes, int* seconds) { *hours = *minutes = *seconds = 0; }
void CBoardQV2::ReadDate(int* day, int* month, int* year, int* weekday) { *day = *month = *year = *weekday = 0; }
void CBoardTarbus::ReadTime(int* hours, int* minutes, int* seconds) { *hours = *minutes = *seconds = 0; }
void CBoardTarbus::ReadDate(int* day, int* month, int* year, int* weekday) {
  *day = *month = *year = *weekday = 0;
}

void CBoard::ComputedTimerRange() {
  // The field keeps 16 bits of the clock; the maxima come from the whole clock, so that a
  // clock above 65535 kHz does not give maxima far too large.
  const DWORD clock = DWORD(qv8_read_par_word_(0, 150)) * 10;
  timerClock = WORD(clock);
  // Without a timer clock no interval can be computed: the maxima are unknown.
  timerMaxKnown = clock != 0;
  // For a parameter word of 7000 the clock is 70000; the field keeps 4464, but the maximum is
  // 65535000 / 70000 = 936. The 64-bit product avoids overflow, and the test for a known clock
  // prevents a division by 0.
  for (DWORD& max : timerMax) max = timerMaxKnown ? DWORD(65535ull * 1000 / clock) : 0;
}

void CBoard::TimerRange() { ComputedTimerRange(); }

void CBoardQV2::TimerRange() {
  timerClock = WORD(qv8_read_par_word_(0, 150) * 10);
  timerMaxKnown = true;
  // The lab board has fixed maxima for its two timers. The third is 0, in line with OpenTimer,
  // which opens only channels 0 and 1 there.
  timerMax[0] = 8191;
  timerMax[1] = 131071;
  timerMax[2] = 0;
}

void CBoard::OpenTimer() {
  for (WORD t = 0; t < 3; ++t) timerChannels[t] = OpenChannel(kTimerDevice, t, 18);
}
void CBoard::CloseTimer() {
  for (DWORD& handle : timerChannels) CloseChannel(handle);
}
void CBoardQV2::OpenTimer() {
  for (WORD t = 0; t < 2; ++t) timerChannels[t] = OpenChannel(kTimerDevice, t, 16);
}
void CBoardQV2::CloseTimer() {
  CloseChannel(timerChannels[0]);
  CloseChannel(timerChannels[1]);
}
void CBoard::StartTimer(WORD timer, DWORD interval) {
  if (timer > 2) return;
  // The interval is written before command 166 starts the timer, so that it does not begin with
  // the former value. StopTimer sends 167 on the same channel.
  mdd8_write_channel_dword_(timerChannels[timer], interval);
  mdd8_send_channel_command_(timerChannels[timer], 166);
}
void CBoard::StopTimer(WORD timer) {
  if (timer <= 2) mdd8_send_channel_command_(timerChannels[timer], 167);
}

namespace {
bool SerialIndex(WORD channel) { return channel == 1 || channel == 2; }
}  // namespace

void CBoard::OpenSerial(WORD channel) {
  if (!SerialIndex(channel)) return;
  // Serial channels are numbered 1 and 2 and index the array directly, while the device unit
  // counts from 0. Channel 2 therefore uses entry 2 and unit 1.
  DWORD& handle = serialChannels[channel];
  // Opening again first closes a handle that is still valid, since overwriting it would lose the
  // only reference to the open channel. New settings thus take effect by calling OpenSerial once
  // more.
  if (handle != 0 && mdd8_check_handle_valid_(handle) == 1) CloseChannel(handle);
  WORD settings = 0;
  // Each settings group contributes its code for this channel and the codes are merged by OR,
  // which works as long as the groups use separate bits.
  for (const auto& codes : serialSettings) settings |= codes[channel];
  handle = OpenChannel(kSerialDevice, WORD(channel - 1), 18, settings);
}
void CBoard::CloseSerial(WORD channel) {
  if (SerialIndex(channel) && mdd8_check_handle_valid_(serialChannels[channel]) == 1)
    CloseChannel(serialChannels[channel]);
}
void CBoard::WriteSerialByte(WORD channel, BYTE value) {
  if (SerialIndex(channel)) mdd8_write_channel_byte_(serialChannels[channel], value);
}
BYTE CBoard::ReadSerialByte(WORD channel) {
  return SerialIndex(channel) ? mdd8_read_channel_byte_(serialChannels[channel]) : BYTE(0);
}
int CBoard::TransmitStatus(WORD channel) {
  // Transmit and receive status are two bits of the same info dword at 72: bit 1 for transmit
  // here, bit 0 for receive below.
  return SerialIndex(channel) ? int(Bits(mdd8_get_channel_info_(serialChannels[channel], 72), 1, 1)) : 0;
}
int CBoard::ReceiveStatus(WORD channel) {
  return SerialIndex(channel) ? int(Bits(mdd8_get_channel_info_(serialChannels[channel], 72), 0, 0)) : 0;
}

void CBoardQV2::OpenSerial(WORD channel) {
  // The lab board drives its serial port directly instead of through a module channel. The card's
  // revision decides the port numbers, so this must run before bytes or status are read or
  // written. The ports are set even when the channel number is refused.
  BYTE present = 0, kind = 0, revision = 0;
  qv2_card_check_(&present, &kind, &revision);
  if (revision == 1) {
    dataPort = 15, receivePort = 6, statusPort = 7;
  } else {
    dataPort = 78, receivePort = 68, statusPort = 69;
  }
  controlPort = 14;
  if (SerialIndex(channel)) qv8_out8_port_(WORD(controlPort), BYTE(serialSettings[0][channel]));
}
void CBoardQV2::WriteSerialByte(WORD, BYTE value) { qv8_out8_port_(WORD(dataPort), value); }
BYTE CBoardQV2::ReadSerialByte(WORD channel) { return channel == 1 ? qv8_in8_port_(WORD(receivePort)) : BYTE(0); }
int CBoardQV2::TransmitStatus(WORD) { return (qv8_in8_port_(WORD(statusPort)) >> 3) & 1; }
// Bit 2 of the status port is active low: a cleared bit is reported as 1. The transmit bit 3 above
// is passed on as it stands.
int CBoardQV2::ReceiveStatus(WORD) { return (qv8_in8_port_(WORD(statusPort)) & 4) == 0 ? 1 : 0; }

// ---- interrupt-channel test --------------------------------------------------------------

namespace {

DWORD SrqCount() {
  BYTE record[28] = {};
  qv8_parameter_control_(6, 1, record);
  // The counter lies in bytes 12 to 15 of the record, low byte first, and is put together by hand
  // so that it depends neither on alignment nor on a structure's layout.
  return DWORD(record[12]) | DWORD(record[13]) << 8 | DWORD(record[14]) << 16 | DWORD(record[15]) << 24;
}

}  // namespace

bool CBoard::SrqTestWrites(bool labBoard) {
  BYTE settings[104] = {};
  qv8_parameter_control_(4, 1, settings);
  const DWORD irq = DWORD(settings[24]) | DWORD(settings[25]) << 8 | DWORD(settings[26]) << 16 |
                    DWORD(settings[27]) << 24;
  // The count is taken before the five rounds of port writes and compared afterwards. The test
  // passes only on a rise of exactly 5, so a lost interrupt and an additional one both fail it.
  // The comparison still holds if the counter wraps.
  const DWORD before = SrqCount();
  for (int i = 0; i < 5; ++i) {
    if (labBoard) {
      qv8_out8_port_(133, BYTE(0x60 | irq));
      qv8_out8_port_(133, BYTE(0x40 | irq));
    } else {
      qv8_out8_port_(0x55, 0);
      qv8_out8_port_(0x54, 0);
    }
  }
  const bool passed = SrqCount() == before + 5;
  CString text;
  text.Format("IRQ %lu\r\n", irq);
  text += passed ? "Interrupt-channel test was successful!\r\nYour interrupt settings are correct!"
                 : "Interrupt-channel test has failed!\r\nPlease check your interrupt-channel settings!";
  MessageBoxA(nullptr, text, "Interrupt-channel test",
              MB_TASKMODAL | (passed ? MB_ICONINFORMATION : MB_ICONSTOP));
  return passed;
}

SHORT CBoard::SrqTest(DWORD) {
  return SrqTestWrites(false) ? 0 : 1;
}
SHORT CBoardQV2::SrqTest(DWORD) {
  return SrqTestWrites(true) ? 0 : 1;
}

// ---- debugger ----------------------------------------------------------------------------

namespace {

BYTE ParByte(WORD task, WORD offset) { return qv8_read_par_byte_(task, offset); }
WORD ParWord(WORD task, WORD offset) { return qv8_read_par_word_(task, offset); }

}  // namespace

void CBoard::DebuggerStateBoth() {
  WORD kernelHere = 0, interfaceHere = 0;
  // The task numbers are looked up afresh by program number, and the found flags come from the
  // second result. Unless both programs are there, the function returns early and the state fields
  // keep their former values.
  kernelTask = qv8_get_task_number_(kernelProgram, &kernelHere);
  interfaceTask = qv8_get_task_number_(interfaceProgram, &interfaceHere);
  kernelFound = kernelHere;
  interfaceFound = interfaceHere;
  if (!kernelHere || !interfaceHere) return;
  kernelState = ParByte(kernelTask, 0);
  kernelError = ParByte(kernelTask, 1);
  stack = ParWord(kernelTask, 2);
  kernelWord4 = ParWord(kernelTask, 4);
  debuggerVersion = ParByte(kernelTask, 6);
  interfaceState = ParByte(interfaceTask, 0);
  interfaceError = ParByte(interfaceTask, 1);
  interfaceByte2 = ParByte(interfaceTask, 2);
  interfaceByte3 = ParByte(interfaceTask, 3);
  interfaceChannel = ParByte(interfaceTask, 4);
  baudRate = ParDword(interfaceTask, 5);
  quartzClock = ParByte(interfaceTask, 11);
}

void CBoard::DebuggerState() { DebuggerStateBoth(); }

void CBoardQV2::DebuggerState() {
  interfaceFound = 1;
  kernelFound = 0;
  // The task remembered from the last call is tried first, which saves the scan while the kernel
  // stays where it was. The scan does not stop at a match, so with several matches the highest
  // task number wins.
  if (kernelTask >= 1 && kernelTask < kTasks && qv8_get_pgm_installed_(kernelTask) == kernelProgram) {
    kernelFound = 1;
  } else {
    for (WORD task = 1; task < kTasks; ++task)
      if (qv8_get_pgm_installed_(task) == kernelProgram) {
        kernelTask = task;
        kernelFound = 1;
      }
  }
  if (!kernelFound) return;
  // The lab board has no separate interface program: interfaceFound is always 1, the kernel's
  // state serves for both, and the baud rate is read from the kernel's own parameters at offset 7.
  kernelState = interfaceState = ParByte(kernelTask, 0);
  kernelError = ParByte(kernelTask, 1);
  stack = ParWord(kernelTask, 2);
  debuggerVersion = ParByte(kernelTask, 6);
  baudRate = ParDword(kernelTask, 7);
}

void CBoard::WriteDebuggerParams() {
  // Above user mode 0 a word of 1 is written over bytes 0 and 1, which DebuggerState reads as
  // state and error. The task numbers used here come from that method, so it must have found both
  // programs first.
  if (krt1::UserMode() > 0) qv8_write_par_word_(kernelTask, 0, 1);
  qv8_write_par_word_(kernelTask, 2, stack);
  qv8_write_par_byte_(kernelTask, 6, BYTE(debuggerVersion));
  qv8_write_par_byte_(interfaceTask, 4, BYTE(interfaceChannel));
  qv8_write_par_dword_(interfaceTask, 5, baudRate);
  qv8_write_par_byte_(interfaceTask, 11, BYTE(quartzClock));
}

void CBoardQV2::WriteDebuggerParams() {
  if (krt1::UserMode() > 0) qv8_write_par_word_(kernelTask, 0, 1);
  qv8_write_par_word_(kernelTask, 2, stack);
  qv8_write_par_byte_(kernelTask, 6, BYTE(debuggerVersion));
  qv8_write_par_dword_(kernelTask, 7, baudRate);
}

CString CBoard::KernelErrorText(WORD code) {
  // The result carries the class in its high byte and the code in its low byte: 0x0203 gives class
  // 2 and code 3. Both stay in fields for later use, and the numbers follow the text in
  // hexadecimal.
  kernelErrorClass = BYTE(code >> 8);
  kernelErrorCode = BYTE(code);
  char buffer[kQvxErrorTextSize + 1] = {};
  qvx_error_text(buffer, kernelErrorClass, kernelErrorCode);
  CString text = buffer;
  CString numbers;
  numbers.Format("Error Class: %hX hex\r\nError Code: %hX hex", WORD(kernelErrorClass), WORD(kernelErrorCode));
  return text + "\r\n" + numbers;
}

SHORT CBoard::InstallKernelAndInterface(WORD kernelInterrupt, WORD kernelFlags, bool withInterface) {
  // The kernel goes under task 255 and the interface under 254. The two parts are joined as they
  // are, so debuggerFolder has to end with a separator. If the interface fails, the kernel already
  // installed stays in place.
  WORD result = qv8_transfer_and_install_(debuggerFolder + kernelProgramName, 0, 255, kernelProgram,
                                          kernelInterrupt, kernelFlags, 0);
  if (result != 0) {
    MessageBoxA(nullptr, "Kernel error: " + KernelErrorText(result), errorTitle, MB_OK | MB_ICONSTOP);
    return 1;
  }
  if (!withInterface) return 0;
  result = qv8_transfer_and_install_(debuggerFolder + interfaceProgramName, 0, 254, interfaceProgram, 1, 0x980, 0);
  if (result != 0) {
    MessageBoxA(nullptr, "Interface error: " + KernelErrorText(result), errorTitle, MB_OK | MB_ICONSTOP);
    return 1;
  }
  return 0;
}

SHORT CBoard::InstallDebuggerKernel() { return InstallKernelAndInterface(1, 0x980, true); }
// The lab board passes its own interrupt and flags and leaves out the interface, matching the
// empty interface program name that is set for type 2.
SHORT CBoardQV2::InstallDebuggerKernel() { return InstallKernelAndInterface(134, 0x982, false); }

// Starting and stopping are procedures 2 and 3 of the kernel task, so kernelTask must have been
// found by DebuggerState.
void CBoard::StartDebugger() { qv8_call_proc_(kernelTask, 2); }
void CBoard::StopDebugger() { qv8_call_proc_(kernelTask, 3); }

// ---- EEPROM and interrupt controller -----------------------------------------------------

void CBoard::ModuleEepromText(WORD modules) {
  // The text is built anew, with 32 words for each module from 0 to modules - 1. Every word costs
  // one driver read: 4 modules take 128 reads, 11 modules 352.
  eepromInfo.Empty();
  for (WORD module = 0; module < modules; ++module) {
    CString line;
    line.Format("Module Number: %hu\n", module);
    eepromInfo += line;
    for (WORD word = 0; word < 32; ++word) {
      line.Format("EEPROM Word %.2hu: %.4hx hex\n", word, qv8_read_eeprom_direct_(module, word));
      eepromInfo += line;
    }
  }
}

void CBoardQV2::EepromInfoText() {
  eepromInfo = "Base Board\n";
  for (WORD word = 0; word < 62; ++word) {
    CString line;
    line.Format("EEPROM Word %.2hu: %.4hx hex\n", word, qv8_read_eeprom_direct_(0, word));
    eepromInfo += line;
  }
}
void CBoardQV6::EepromInfoText() { ModuleEepromText(4); }
void CBoardQV8::EepromInfoText() { ModuleEepromText(11); }

void CBoard::ReadEepromArea(WORD area) {
  if (area >= kEepromAreas) return;
  // eepromWordsPerArea must be filled for the board type first. An area number out of range leaves
  // eepromCopy untouched, and a shorter area leaves the words behind its end from the area read
  // before.
  const WORD words = std::min<WORD>(eepromWordsPerArea[area], kEepromAreas);
  for (WORD word = 0; word < words; ++word) eepromCopy[word] = qv8_read_eeprom_direct_(area, word);
}

void CBoard::WriteEepromWord(WORD area, WORD word, WORD value) { qv8_write_eeprom_direct_(area, word, value); }

BYTE CBoard::ReadMasterIrr() {
  // On an 8259 interrupt controller, writing 0x0A to the command port selects the request register
  // for the next read there. The mask register needs no such step and is read straight from the
  // port above, 1 or 9.
  qv8_out8_port_(0, 0x0A);
  return qv8_in8_port_(0);
}
BYTE CBoard::ReadSlaveIrr() {
  qv8_out8_port_(8, 0x0A);
  return qv8_in8_port_(8);
}
BYTE CBoard::ReadMasterImr() { return qv8_in8_port_(1); }
BYTE CBoard::ReadSlaveImr() { return qv8_in8_port_(9); }

void CBoard::SetInterruptEdge(BOOL negative) {
  // The port address alone makes the choice, as the value written is 0 in both cases. Each
  // negative port is its positive partner plus 1, for example 105 and 104. Both tables must keep
  // the same length, or the conditional in the loop no longer yields an array.
  static const WORD kNegative[] = {105, 107, 109, 111, 79, 77, 73, 75};
  static const WORD kPositive[] = {104, 106, 108, 110, 78, 76, 72, 74};
  for (WORD port : negative ? kNegative : kPositive) qv8_out8_port_(port, 0);
}

// ---- per family: start, CPU, FPGA --------------------------------------------------------

namespace {

// Gives a wildcard pattern in the zox folder rather than one file name; the family's reset
// receives it as it is.
CString ZoxPattern(const char* name) { return krt1::Krt32Path() + "\\zox\\" + name; }

}  // namespace

SHORT CBoardQV2::StartOrReset() { return StartOrResetWith(); }
WORD CBoardQV2::Start() { return qv2_start_(boardNumber, 0, 0, 0, 0, nullptr, 30); }
WORD CBoardQV2::Reset() { return qv2_reset_(boardNumber, 0, 0, 0, 0, nullptr, ZoxPattern("qv2-*.??r"), 30); }

SHORT CBoardQV6::StartOrReset() { return StartOrResetWith(); }
WORD CBoardQV6::Start() { return qv6_start_(boardNumber, 0, 0, 0, 0, nullptr, 30); }
WORD CBoardQV6::Reset() { return qv6_reset_(boardNumber, 0, 0, 0, 0, nullptr, ZoxPattern("qv6-*.??r"), 30); }

WORD CBoardQV8::Start() {
  // Types 7 and 8 share this class but not their driver functions, so boardType selects the call
  // here and, in Reset, the file pattern as well.
  return boardType == 7 ? qv7_start_(boardNumber, 0, 0, 0, 0, nullptr, 30)
                        : qv8_start_(boardNumber, 0, 0, 0, 0, nullptr, 30);
}
WORD CBoardQV8::Reset() {
  return boardType == 7 ? qv7_reset_(boardNumber, 0, 0, 0, 0, nullptr, ZoxPattern("qv7-*.??r"), 30)
                        : qv8_reset_(boardNumber, 0, 0, 0, 0, nullptr, ZoxPattern("qv8-*.??r"), 30);
}

namespace {
const char* const kQvxMakers[] = {"Intel", "AMD", "UMC", "TI", "Cyrix", "IBM", "STM", "NexGen"};
const char* const kLabMakers[] = {"Intel", "NEC"};
}  // namespace

void CBoardQV2::CpuInfo() { ReadCpu(kLabMakers, 2, false); }
void CBoardQV6::CpuInfo() { ReadCpu(kQvxMakers, 8, true); }
void CBoardTarbus::CpuInfo() { ReadCpu(kQvxMakers, 8, true); }

void CBoardQV2::FpgaInfo() {
  // Three ports hold the versions directly. The masks keep the low four bits for IC14 and the low
  // six for IC21, while IC16 uses the whole byte.
  fpgaText.Format("IC14: Version %hu\r\nIC16: Version %hu\r\nIC21: Version %hu", WORD(qv8_in8_port_(66) & 0x0F),
                  WORD(qv8_in8_port_(139)), WORD(qv8_in8_port_(3) & 0x3F));
}

void CBoardQV6::FpgaInfo() {
  static const WORD kBases[] = {0xB0, 0xC0, 0xD0};
  ReadFpgaBits(kBases, 3);
}

void CBoardQV8::FpgaInfo() {
  static const WORD kBases[] = {0xB0, 0xC0};
  // Only type 7 has versions read here. For type 8 the text is emptied, since the shared object
  // could still hold the one from a type 7 board.
  if (boardType == 7)
    ReadFpgaBits(kBases, 2);
  else
    fpgaText.Empty();
}
