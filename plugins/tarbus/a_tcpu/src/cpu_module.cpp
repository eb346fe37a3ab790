// The CPU-module object: connection, operating system, memory, tasks and task views.
#include "cpu_module.h"

#include <afxwin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "krt1.h"
#include "orb_calls.h"

namespace {

// ReadInstalledTasks treats this code as an answer rather than a failure: the task counts as not
// installed and the scan goes on.
constexpr WORD kTaskNotInstalled = 0x08E0;

struct InterruptName {
  int vector;
  const char* name;
};
// The vector of each entry is the index under which the constructor stores its name, so
// interruptNames must reach at least to 0x97.
const InterruptName kInterruptNames[] = {
    {0x02, "NMI (Interrupt 02h)"},          {0x78, "TIMER-A (Interrupt 78h)"},
    {0x79, "Keyboard (Interrupt 79h)"},     {0x7A, "Slave (Interrupt 7ah)"},
    {0x7B, "COM2 (Interrupt 7bh)"},         {0x7C, "Tarbus COM2 (Interrupt 7ch)"},
    {0x7D, "Tarbus EPP (Interrupt 7dh)"},   {0x7E, "Mailbox RBF (Interrupt 7eh)"},
    {0x7F, "EPP (Interrupt 7fh)"},          {0x90, "Clock (Interrupt 90h)"},
    {0x91, "Tarbus (Interrupt 91h)"},       {0x92, "Tarbus (Interrupt 92h)"},
    {0x93, "TIMER-C (Interrupt 93h)"},      {0x94, "Mouse (Interrupt 94h)"},
    {0x95, "PIRQ-0 (Interrupt 95h)"},       {0x96, "PIRQ-1 (Interrupt 96h)"},
    {0x97, "PC-Card (Interrupt 97h)"},
};

struct SystemDriver {
  WORD program;
  const char* description;
};
// SystemDriverDescription searches this table from the top and takes the first match, so a program
// number entered twice would show only its earlier text.
const SystemDriver kSystemDrivers[] = {
    {0xA000, "Driver flash-loader (tloader.bin)"},
    {0xA001, "Driver PID-controller"},
    {0xA002, "Driver keyboard-task ORB-G (zoxtxtkb.exe)"},
    {0xA003, "Driver touchscreen-task ORB-G (zoxtouch.exe)"},
    {0xA004, "Driver ORB-R7"},
    {0xA005, "Driver ORB-R7"},
    {0xA006, "Driver printer-task ORB-G (zoxprn.exe)"},
    {0xA007, "Driver T-S04 interrupt manager ORB-R7"},
    {0xA008, "Driver T-S04 communication task ORB-R7"},
    {0xA009, "IDE driver (inclusive PCMCIA enabler)"},
    {0xA00A, "FAT driver"},
    {0xA00B, "Ethernet driver without MDD"},
    {0xA00C, "Driver RTS/CTS protocol for ORBR7"},
    {0xA00D, "Driver 3964 protocol for ORBR7"},
    {0xA00E, "FAT16 and PCMCIA driver"},
    {0xA00F, "Driver interrupt-manager"},
    {0xA010, "Slip-driver"},
    {0xA011, "Driver WLAN-host-coupling"},
    {0xA012, "Virtual test-MDD (without module-access)"},
    {0xA013, "Ethernet driver with using of morbp12-MDD"},
};

// The OS information record of orb_get_os_version (14 bytes, packed).
struct OsInformation {
  // These members hold decoded values. The struct is not laid over the reply, where the first
  // DWORD starts at offset 2 and normal alignment would put it at 4.
  WORD type;
  DWORD version;
  DWORD word2;
  DWORD word3;
};

// Each byte is widened to DWORD before its shift, so a top byte of 0x80 or more does not run into
// the sign bit of an int.
DWORD Get32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }

OsInformation DecodeOsInformation(const BYTE* r) {
  return {WORD(r[0] | r[1] << 8), Get32(r + 2), Get32(r + 6), Get32(r + 10)};
}

// Null means an unknown type; ReadOsInfo relies on it to drop the version values along with the
// name.
const char* OsTypeName(DWORD type) {
  switch (type) {
    case CCpuModule::kMiniZox: return "Mini-Zox";
    case CCpuModule::kRomZox: return "ROM-Zox";
    case CCpuModule::kRamZox: return "RAM-Zox";
    case CCpuModule::kWindowsCe: return "Windows CE";
    case CCpuModule::kCezox: return "Cezox";
    default: return nullptr;
  }
}

// The array reference admits only buffers of exactly 1000 characters. strncpy leaves no terminator
// when the source fills its limit, hence the explicit zero at the end.
void CopyText(char (&to)[1000], const char* from) {
  std::strncpy(to, from, sizeof to - 1);
  to[sizeof to - 1] = 0;
}

// Callers pass the low three bits of a flags word, so 4 to 7 can occur and must not index the four
// names.
const char* TaskTypeText(DWORD bits) {
  static const char* const kTypes[] = {"NI", "II", "DI", "TI"};
  return bits < 4 ? kTypes[bits] : "Unknown";
}

}  // namespace

CCpuModule::CCpuModule() {
  for (const InterruptName& n : kInterruptNames) interruptNames[n.vector] = n.name;
}

// A zero handle means that no connection was made, and then there is nothing to release.
CCpuModule::~CCpuModule() {
  if (cpuHandle != 0) orbcall::Call(orbcall::orb_exit_cpu, &cpuHandle);
}

const char* CCpuModule::SystemDriverDescription(WORD program) {
  for (const SystemDriver& d : kSystemDrivers)
    if (d.program == program) return d.description;
  return nullptr;
}

// The CPU is asked whether it reacts only after the connection succeeded. The handle stays set
// when that second call fails, so the destructor still releases it.
WORD CCpuModule::Connect() {
  BYTE information[16] = {};
  WORD code = orbcall::Call(orbcall::orb_connect_cpu, WORD(board), WORD(slot), WORD(layer), information, &cpuHandle);
  if (code == 0) code = orbcall::Call(orbcall::orb_reacting, cpuHandle);
  return code;
}

// Sets osType, on which ReadRamInfo depends, so this has to run first. The result is that of the
// version query alone; a failure to read the date suffix is not reported.
WORD CCpuModule::ReadOsInfo() {
  BYTE record[14] = {};
  const WORD code = orbcall::Call(orbcall::orb_get_os_version, cpuHandle, record);
  const OsInformation info = DecodeOsInformation(record);
  osType = info.type;
  osVersionCode = info.version;
  osInfo2 = info.word2;
  osInfo3 = info.word3;
  osVersionText[0] = osDateText[0] = 0;
  // The library entry may be absent, in which case the pointer is null and both texts stay empty,
  // as the line before left them.
  if (orbcall::orb_get_version_string) orbcall::orb_get_version_string(osVersionCode, osInfo3, osVersionText, osDateText);
  if (const char* name = OsTypeName(osType)) {
    CopyText(osTypeText, name);
  } else {
    CopyText(osTypeText, "Unknown OS");
    // The version call may already have filled in texts for a type that has no name here, so
    // numbers and texts are cleared together. osType itself keeps the value read.
    osVersionCode = osInfo2 = osInfo3 = 0;
    osVersionText[0] = osDateText[0] = 0;
  }
  std::memset(osDateSuffix, 0, sizeof osDateSuffix);
  if (osType == kRomZox || osType == kRamZox || osType == kCezox) {
    // Eight bytes are requested from offset 30 of task 0's parameter area; index 8 then holds the
    // terminator.
    DWORD length = 8;
    orbcall::Call(orbcall::orb_read_par_block, cpuHandle, WORD(0), DWORD(30), &length, osDateSuffix);
    osDateSuffix[8] = 0;
  }
  return code;
}

// Only ROM-Zox and RAM-Zox are asked for their memory limits. For other systems the whole 32-bit
// address space counts as free, and no call is made, so the result is 0. The selected range is
// reset to everything in both cases.
WORD CCpuModule::ReadRamInfo() {
  WORD code = 0;
  if (osType == kRomZox || osType == kRamZox) {
    DWORD info[4] = {};
    code = orbcall::Call(orbcall::orb_get_ram_info, cpuHandle, info);
    memorySize = info[1];
    freeStart = info[2];
    freeEnd = info[3];
  } else {
    memorySize = 0xFFFFFFFFu;
    freeStart = 0;
    freeEnd = 0xFFFFFFFFu;
  }
  rangeStart = 0;
  rangeEnd = 0xFFFFFFFFu;
  return code;
}

WORD CCpuModule::ReadMemoryWindow() {
  DWORD length = kWindowSize;
  return orbcall::Call(orbcall::orb_read_memory, cpuHandle, currentAddress, &length, window);
}

// Reads start to end, both inclusive, in pieces of at most kMaxPiece bytes; out must hold end -
// start + 1 bytes. A failed piece does not stop the loop, and the first error is returned. A start
// above the end reads nothing and gives 0.
WORD CCpuModule::ReadMemoryRange(DWORD start, DWORD end, BYTE* out) {
  // Counted in 64 bits, so that a range ending at 0xFFFFFFFF ends.
  WORD first = 0;
  uint64_t at = start;
  size_t done = 0;
  while (at <= end) {
    // With start 0xFFFFFFF0 and end 0xFFFFFFFF, 16 bytes remain; if one piece takes them, at
    // becomes 0x100000000, which is above end. A 32-bit counter would wrap to 0 and go on.
    const DWORD piece = DWORD(std::min<uint64_t>(uint64_t(end) - at + 1, kMaxPiece));
    DWORD length = piece;
    const WORD code = orbcall::Call(orbcall::orb_read_memory, cpuHandle, DWORD(at), &length, out + done);
    if (code && !first) first = code;
    // Both positions advance by the size requested, not the length returned, so the bytes after a
    // short or failed piece still land at their own offset in out.
    done += piece;
    at += piece;
  }
  return first;
}

// Each byte goes out in a call of its own with length 1. A count of 0 makes no call and returns 0.
WORD CCpuModule::WriteMemory(DWORD address, DWORD count, const BYTE* data) {
  WORD code = 0;
  for (DWORD i = 0; i < count; ++i) {
    DWORD length = 1;
    code = orbcall::Call(orbcall::orb_write_memory, cpuHandle, address + i, &length, data + i);
  }
  return code;
}

// Takes the bitmap of installed tasks first, then queries each task whose bit is set. An error
// other than kTaskNotInstalled ends the scan: the count then covers the tasks found so far, and
// later entries keep their earlier contents.
WORD CCpuModule::ReadInstalledTasks() {
  installedTaskCount = 0;
  BYTE bits[128] = {};
  if (WORD code = orbcall::Call(orbcall::orb_get_installed_tasks, cpuHandle, bits)) return code;
  for (int t = 0; t < kTasks; ++t) {
    CpuTaskEntry& e = tasks[t];
    // Program 0 marks an entry as not installed; its other members are not cleared and mean
    // nothing then.
    e.program = 0;
    // The highest bit of a byte is its lowest task: task 10 is byte 1, mask 0x80 >> 2 = 0x20. The
    // 128 bytes cover 1024 tasks, so kTasks must not exceed that.
    if (!(bits[t / 8] & (0x80 >> (t % 8)))) continue;
    DWORD value = 0;
    if (WORD code = TaskInfo(WORD(t), 4, &value)) {
      if (code != kTaskNotInstalled) return code;
      // The error is cleared before the scan continues, since this outcome is expected and is not
      // passed on to the caller.
      orbcall::Call(orbcall::orb_clear_error);
      continue;
    }
    ++installedTaskCount;
    e.program = WORD(value & 0xFFFF);
    DWORD tdt = 0;
    TaskInfo(WORD(t), 0x104, &tdt);
    // The low three bits give the type and, for types 1 and 2, the high word gives the interrupt:
    // 0x00780001 is type "II" on interrupt 0x78.
    const DWORD type = tdt & 7;
    e.type = WORD(type);
    if (type > 3) continue;  // a type without a name: text and interrupt stay as they were
    e.typeText = TaskTypeText(type);
    if (type == 0) {
      e.interrupt = 0;
    } else if (type == 3) {
      BYTE vector = 0;
      // The vector of a "TI" task is not taken from its own flags word but from byte 0x139 of task
      // 0's parameter area.
      orbcall::Call(orbcall::orb_read_par_uchar, cpuHandle, WORD(0), DWORD(0x139), &vector);
      e.interrupt = vector;
    } else {
      e.interrupt = WORD(tdt >> 16);
    }
  }
  return 0;
}

// The value is zeroed before the call because many callers ignore the result and reuse one
// variable; a query that fails without writing then shows 0 instead of the previous answer.
WORD CCpuModule::TaskInfo(WORD task, DWORD code, DWORD* value) {
  *value = 0;
  return orbcall::Call(orbcall::orb_task_info, cpuHandle, task, code, value);
}

void CCpuModule::AddLine(const CString& text, DWORD kind) {
  TaskInfoLine line;
  line.text = text;
  line.kind = kind;
  taskLines.push_back(line);
}

// Offset 16 with value 0x41 gives "0016 0010h", a tab and "065 41h 'A'". Values outside 0x15 to
// 0x7D show a blank between the quotes. The text has only the low 16 bits of the offset, while the
// line keeps it whole, counted from the start of the area as WriteTaskParameter and WriteTaskData
// expect.
void CCpuModule::AddByteLine(DWORD kind, DWORD offset, BYTE value) {
  CString text;
  const WORD i = WORD(offset), b = value;
  if (value >= 0x15 && value <= 0x7D)
    text.Format("%.4hu %.4hxh\t%.3hu %.2hxh '%c'", i, i, b, b, char(value));
  else
    text.Format("%.4hu %.4hxh\t%.3hu %.2hxh ' '", i, i, b, b);
  TaskInfoLine line;
  line.text = text;
  line.kind = kind;
  line.offset = offset;
  line.value = value;
  taskLines.push_back(line);
}

// out must hold kMddTextSize bytes. A reply may fill them all without a terminating zero, so the
// caller has to add one.
WORD CCpuModule::ReadMddInfo(char* out, BYTE item, BYTE sub, WORD task) {
  const BYTE input[2] = {item, sub};
  DWORD inputLength = 2, outputLength = kMddTextSize;
  return orbcall::Call(orbcall::orb_call_func, cpuHandle, task, WORD(9), &inputLength, input, &outputLength, out);
}

WORD CCpuModule::ReadTaskInfo(WORD task) {
  taskLines.clear();
  CString s;
  s.Format("Number of task:    %hd", task);
  AddLine(s);
  DWORD value = 0;
  TaskInfo(task, 0xC, &value);
  AddLine(CString("Type of task:      ") + TaskTypeText(value & 7));
  WORD code = TaskInfo(task, 4, &value);
  const DWORD program = value & 0xFFFF;
  s.Format("Number of program: %lxh", program);
  AddLine(s);
  // Programs 0x8000 to 0x8FFF are asked for their own texts, while those from 0xA000 to 0xAFFF are
  // looked up in the local table. Any other program gets just the three general lines.
  if (program >= 0x8000 && program <= 0x8FFF) {
    static const char* const kLabels[] = {"MDD Module:        %s", "MDD Revision:      %s", "MDD Company:       %s",
                                          "MDD Author:        %s"};
    static const BYTE kItems[][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    // kLabels and kItems run in parallel: entry i of one names the reply to entry i of the other.
    for (int i = 0; i < 4; ++i) {
      // One byte more than the reply may fill, and always 0: a full reply stays a text.
      char text[kMddTextSize + 1] = {};
      code = ReadMddInfo(text, kItems[i][0], kItems[i][1], task);
      text[kMddTextSize] = 0;
      s.Format(kLabels[i], text);
      AddLine(s);
    }
  } else if (program >= 0xA000 && program <= 0xAFFF) {
    if (const char* description = SystemDriverDescription(WORD(program))) {
      s.Format("Description:       %s", description);
      AddLine(s);
    }
  }
  return code;
}

// Fetches four packed words first and unpacks them into lines. The results of these queries are
// not checked; the code returned comes from the procedure list at the end.
WORD CCpuModule::ReadPdtInfo(WORD task) {
  taskLines.clear();
  CString s;
  DWORD head = 0, ident = 0, cpu = 0, flags = 0, value = 0;
  TaskInfo(task, 0, &head);
  TaskInfo(task, 4, &ident);
  TaskInfo(task, 8, &cpu);
  TaskInfo(task, 0xC, &flags);
  AddLine("PDT");
  s.Format("Type of PDT: \t%lu", DWORD(head & 0xFF));
  AddLine(s);
  // The head word packs type, head size and procedure count from the low end: 0x00051C01 is type
  // 1, a head of 28 bytes and 5 procedures.
  const WORD headSize = WORD((head >> 8) & 0xFF);
  s.Format("Size of PDT head: \t%hu bytes", headSize);
  AddLine(s);
  const WORD procedures = WORD(head >> 16);
  s.Format("Number of procedures: \t%hu", procedures);
  AddLine(s);
  s.Format("Number of program: \t%hxh", WORD(ident & 0xFFFF));
  AddLine(s);
  // The version is stored as an ASCII digit, so 0x33 shows as 3; the revision in the top byte is a
  // character and is shown as it is.
  s.Format("Version of program: \t%lu", DWORD(((ident >> 16) & 0xFF) - 0x30));
  AddLine(s);
  s.Format("Revision of program: \t%hc", char(ident >> 24));
  AddLine(s);

  static const char* const kProcessors[] = {"8086/8088", "80186/V20", "80286", "80486 SX", "80486 DX", "80586", "ARMV4I"};
  const DWORD processor = cpu & 0xFF;
  const bool arm = processor == 6;
  AddLine(CString("Type of processor: \t") + (processor < 7 ? kProcessors[processor] : "Unknown"));
  static const char* const kCoprocessors[] = {"No", "8087", "80287", "80487 SX", "80487 DX", "80587"};
  const DWORD coprocessor = (cpu >> 8) & 0xFF;
  AddLine(CString("Type of co. processor: \t") + (coprocessor < 6 ? kCoprocessors[coprocessor] : "Unknown"));
  switch ((cpu >> 16) & 0xFF) {
    case 1: AddLine("Programming language: \tAssembler"); break;
    case 7: AddLine("Programming language: \tPascal"); break;
    case 10: AddLine("Programming language: \tC"); break;
    default: AddLine("Programming language:: \tUnknown");
  }
  static const char* const kProgramTypes[] = {"System", "User", "Soft-Interrupt", "Interrupt", "Task-Manager", "Errorhandler"};
  const DWORD programType = cpu >> 24;
  AddLine(CString("Type of program: \t") + (programType < 6 ? kProgramTypes[programType] : "Unknown"));
  s.Format("Flags: \t%lxh", DWORD(flags & 0xFFFF));
  AddLine(s);
  s.Format("Interrupt: \t%lxh", DWORD(flags >> 16));
  AddLine(s);
  TaskInfo(task, 0x114, &value);
  s.Format("Start address of data area: \t%lxh", value);
  AddLine(s);
  TaskInfo(task, 0x118, &value);
  s.Format("End address of data area: \t%lxh", value);
  AddLine(s);
  TaskInfo(task, 0x108, &value);
  s.Format("Size of parameter area: \t%lu bytes", DWORD(value & 0xFFFF));
  AddLine(s);
  TaskInfo(task, 0x110, &value);
  s.Format("Start address of hypertext area: \t%lxh", value);
  AddLine(s);

  WORD code = 0;
  // Procedures 0 (main) and 1 (auto init) are listed even when the head counts fewer.
  const DWORD listed = std::max<DWORD>(procedures, 2);
  for (DWORD p = 0; p < listed; ++p) {
    DWORD raw = 0;
    // The query code doubles as a byte offset: the 4-byte addresses follow the head, so with a
    // head of 28 bytes procedure 2 is at 36.
    code = TaskInfo(task, headSize + 4 * p, &raw);
    // An error on the first two entries still gives a line and the list goes on; from the third on
    // it ends the list, and the lines already added stay.
    if (code && p >= 2) {
      orbcall::Call(orbcall::orb_clear_error);
      return code;
    }
    // Processors other than ARM store segment and offset: 0x12340010 becomes 0x1234 * 16 + 0x10 =
    // 0x12350. ARM addresses are already linear.
    const DWORD address = arm ? raw : ulBITxy(raw, 16, 31) * 16 + ulBITxy(raw, 0, 15);
    if (p == 0)
      s.Format("Address of procedure 0 (main): \t%lxh", address);
    else if (p == 1)
      s.Format("Address of procedure 1 (auto init): \t%lxh", address);
    else
      s.Format("Address of procedure %hu (user): \t%lxh", WORD(p), address);
    AddLine(s);
  }
  return code;
}

// Only the result of the last query, the end of the data area, is returned. Each line is added
// whatever its query answered.
WORD CCpuModule::ReadTdtInfo(WORD task) {
  CWaitCursor wait;
  taskLines.clear();
  CString s;
  DWORD tdt = 0, flags = 0, sizes = 0, value = 0;
  TaskInfo(task, 0x104, &flags);
  TaskInfo(task, 0x100, &tdt);
  TaskInfo(task, 0x108, &sizes);
  AddLine("TDT");
  s.Format("Type of TDT: \t%lu", DWORD(tdt & 0xFF));
  AddLine(s);
  s.Format("Length of TDT: \t%lu bytes", DWORD((tdt >> 8) & 0xFF));
  AddLine(s);
  s.Format("Number of task: \t%lu", DWORD(tdt >> 16));
  AddLine(s);
  s.Format("Flags: \t%lxh", DWORD(flags & 0xFFFF));
  AddLine(s);
  // The high word has two meanings: for type 0 ("NI") it counts activations, for the other types
  // it is the interrupt number.
  if ((flags & 7) == 0)
    s.Format("Number of activations: \t%lu", DWORD(flags >> 16));
  else
    s.Format("Number of interrupt: \t%lxh", DWORD(flags >> 16));
  AddLine(s);
  s.Format("Number of parameter: \t%lu bytes", DWORD(sizes & 0xFFFF));
  AddLine(s);
  s.Format("Number of procedures: \t%lu", DWORD(sizes >> 16));
  AddLine(s);
  TaskInfo(task, 0x10C, &value);
  s.Format("Address of PDT: \t%lxh", value);
  AddLine(s);
  TaskInfo(task, 0x110, &value);
  s.Format("Address of hypertext: \t%lxh", value);
  AddLine(s);
  TaskInfo(task, 0x114, &value);
  s.Format("Start address of data area: \t%lxh", value);
  AddLine(s);
  const WORD code = TaskInfo(task, 0x118, &value);
  s.Format("End address of data area: \t%lxh", value);
  AddLine(s);
  return code;
}

WORD CCpuModule::ReadParameterArea(WORD task) {
  CWaitCursor wait;
  taskLines.clear();
  constexpr DWORD kind = TaskInfoLine::kParameter;
  CString s;
  DWORD base = 0, tdt = 0, sizes = 0;
  AddLine("Parameter", kind);
  TaskInfo(task, 0x200, &base);
  TaskInfo(task, 0x100, &tdt);
  // The parameters lie directly behind the TDT, whose length is the second byte of its first word:
  // base 0x20000 and length 0x3C give 0x2003C.
  s.Format("Start address of parameter area: \t%lxh", DWORD(base + ((tdt >> 8) & 0xFF)));
  AddLine(s, kind);
  WORD code = TaskInfo(task, 0x108, &sizes);
  const DWORD n = sizes & 0xFFFF;
  s.Format("Number of parameter: \t%lu bytes", n);
  AddLine(s, kind);
  AddLine("Parameter:\tValue:", kind);
  AddLine("dec  hex\tdec hex ASCII", kind);
  // A larger area is not read at all; the list then ends with a pointer to the memory page, and
  // the result is that of the size query.
  if (n > kMaxListedBytes) {
    AddLine("See Memory Page", kind);
    return code;
  }
  std::vector<BYTE> bytes(n);
  DWORD length = n;
  code = orbcall::Call(orbcall::orb_read_par_block, cpuHandle, task, DWORD(0), &length, bytes.data());
  length = std::min(length & 0xFFFF, n);  // never more than the buffer holds
  for (DWORD i = 0; i < length; ++i) AddByteLine(kind, i, bytes[i]);
  return code;
}

WORD CCpuModule::ReadDataArea(WORD task) {
  CWaitCursor wait;
  taskLines.clear();
  constexpr DWORD kind = TaskInfoLine::kData;
  CString s;
  DWORD start = 0, end = 0;
  AddLine("Data", kind);
  TaskInfo(task, 0x114, &start);
  WORD code = TaskInfo(task, 0x118, &end);
  s.Format("Start address of data area: \t%lxh", start);
  AddLine(s, kind);
  s.Format("End address of data area: \t%lxh", end);
  AddLine(s, kind);
  // The end address is exclusive: 0x1000 to 0x1040 is 64 bytes.
  const DWORD n = end - start;  // an end below the start gives a huge count
  s.Format("Number of data: \t%lu bytes", n);
  AddLine(s, kind);
  AddLine("Data:\tValue:", kind);
  AddLine("dec  hex\tdec hex ASCII", kind);
  if (n > kMaxListedBytes) {
    AddLine("See Memory Page", kind);
    return code;
  }
  std::vector<BYTE> bytes(n);
  DWORD length = 0;
  // An empty area makes no read call, and the result stays that of the end address query.
  if (n > 0) {
    length = n;
    code = orbcall::Call(orbcall::orb_get_data, cpuHandle, task, DWORD(0), &length, bytes.data());
    // Only the low 16 bits of the returned length count, and they are capped at n so that the loop
    // stays within the buffer.
    length = std::min(length & 0xFFFF, n);
  }
  for (DWORD i = 0; i < length; ++i) AddByteLine(kind, i, bytes[i]);
  return code;
}

WORD CCpuModule::WriteTaskParameter(WORD task, DWORD offset, BYTE value) {
  return orbcall::Call(orbcall::orb_write_par_uchar, cpuHandle, task, offset, value);
}

// The offset counts from the start of the task's data area and must lie below 0x10000, as only its
// low 16 bits are passed on.
WORD CCpuModule::WriteTaskData(WORD task, DWORD offset, BYTE value) {
  DWORD length = 1;
  return orbcall::Call(orbcall::orb_set_data, cpuHandle, task, WORD(offset), &length, &value);
}
