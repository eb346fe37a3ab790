// CCpuModule: one CPU module (ORB-P11, ORB-P12, ORB-P14) at a Tarbus position, through
// its CPU connection: the operating system, memory sizes and contents, the installed
// tasks and the text lines of the task views. Every operation returns ORBW32's 16-bit
// code (0 = success) and shows nothing; the calling page shows a failure.
#pragma once

#include <afx.h>

#include <vector>

#include "module_info.h"
#include "tcpu/ip_config_record.h"
#include "win32/types.h"

// One task number of the module.
struct CpuTaskEntry {
  WORD program = 0;    // 0: no program runs under this number
  WORD type = 0;       // 0 NI, 1 II, 2 DI, 3 TI; 4 to 7 have no name
  WORD interrupt = 0;  // the vector that activates the task (0 for NI tasks)
  CString typeText;    // "NI", "II", "DI", "TI"
};

// One system driver of the module's installation (see WriteSystemDriverIns for its kinds).
struct SystemDriverEntry {
  enum : int { kEthernetHost = 1, kInterruptManager = 2, kMessageMdd = 3, kUserCommands = 4, kEthernetMddHost = 5,
               kWlanHost = 6 };
  static constexpr WORD kTiTask = 3;

  int kind = 0;
  DWORD used = 0;  // 0: a free slot
  CString description;
  WORD moduleType = 0;  // the network module that a host driver serves
  WORD task = 0;
  WORD taskType = kTiTask;  // 3 TI, any other value NI
  WORD slot = 0;
  WORD layer = 0;
  CString userCommands;
};

// One line of a task view.
struct TaskInfoLine {
  static constexpr DWORD kNoByte = 0xFFFFFFFFu;
  enum : DWORD { kGeneral = 2, kParameter = 4, kData = 8 };

  CString text;
  DWORD kind = kGeneral;
  DWORD offset = kNoByte;  // the byte the line shows in its area; only such lines are editable
  DWORD value = 0;         // that byte's value
};

class CCpuModule final : public CModuleInfo {
 public:
  static constexpr int kTasks = 1024;
  static constexpr int kInterrupts = 200;
  static constexpr DWORD kWindowSize = 160;
  static constexpr DWORD kMaxPiece = 65535;       // bytes per memory read
  static constexpr DWORD kMaxListedBytes = 10000;  // larger areas: "See Memory Page"
  static constexpr DWORD kMddTextSize = 80;        // what an MDD's identity reply may fill

  // OS types.
  enum : DWORD { kMiniZox = 0, kRomZox = 1, kRamZox = 2, kWindowsCe = 5, kCezox = 6 };

  CCpuModule();
  // Ends the CPU connection when there is one.
  ~CCpuModule();

  WORD Connect();
  WORD ReadOsInfo();
  CString GetOsTypeText() const { return osTypeText; }
  CString GetOsVersionText() const { return osVersionText; }
  CString GetOsDateText() const { return osDateText; }
  CString GetOsDateSuffix() const { return osDateSuffix; }

  WORD ReadRamInfo();
  WORD ReadMemoryWindow();
  // The bytes start..end inclusive into out (end - start + 1 bytes), in reads of at most
  // 65535 bytes; a failing read does not stop the rest. The code of the first failing
  // read (a later success does not hide it), or 0.
  WORD ReadMemoryRange(DWORD start, DWORD end, BYTE* out);
  WORD WriteMemory(DWORD address, DWORD count, const BYTE* data);

  WORD ReadInstalledTasks();
  // The task views, each rebuilt into taskLines.
  WORD ReadTaskInfo(WORD task);
  WORD ReadPdtInfo(WORD task);
  WORD ReadTdtInfo(WORD task);
  WORD ReadParameterArea(WORD task);
  WORD ReadDataArea(WORD task);
  WORD WriteTaskParameter(WORD task, DWORD offset, BYTE value);
  WORD WriteTaskData(WORD task, DWORD offset, BYTE value);
  // Asks an MDD task for one identity text; writes at most kMddTextSize bytes to out.
  WORD ReadMddInfo(char* out, BYTE item, BYTE sub, WORD task);

  // The IP configuration record (EEPROM area 40) of the module's type: read into its
  // cached record (the area created with the default record when it cannot be read), and
  // written back whole with a new address and mask. 0, or 1 when an error was shown. A
  // module of another type reads and writes nothing and gives 0 and 0.
  int ReadIpConfig(DWORD* ip, DWORD* mask);
  int WriteIpConfig(DWORD ip, DWORD mask);
  tcpu::IpConfigRecord ipConfigP12;  // the 30-byte record of an ORB-P12
  tcpu::IpConfigRecord ipConfigP14;  // the 36-byte record of an ORB-P14

  // Reads the clock's status into rtcStatus and writes it as the mode with bit 7 cleared and
  // bit 2 set (the status held from before when the read fails); the write's code.
  WORD SetRtcMode();
  WORD rtcStatus = 0;

  // The description of a system-driver program, or null.
  static const char* SystemDriverDescription(WORD program);

  DWORD cpuHandle = 0;
  DWORD osType = 0;
  char osTypeText[1000] = {};
  DWORD osVersionCode = 0;
  char osVersionText[1000] = {};
  DWORD osInfo2 = 0;
  DWORD osInfo3 = 0;
  char osDateText[1000] = {};
  char osDateSuffix[1000] = {};
  BYTE window[kWindowSize] = {};
  DWORD currentAddress = 0;
  DWORD rangeStart = 0;
  DWORD rangeEnd = 0xFFFFFFFFu;
  DWORD memorySize = 0;
  DWORD freeStart = 0;
  DWORD freeEnd = 0;
  WORD installedTaskCount = 0;
  CpuTaskEntry tasks[kTasks];
  std::vector<TaskInfoLine> taskLines;
  CString interruptNames[kInterrupts];

  // The system-driver table: kSystemDriverCount entries in file order, and the header texts.
  static constexpr int kSystemDriverCount = 100;
  SystemDriverEntry systemDrivers[kSystemDriverCount];
  CString insDescription;
  CString insUserName;
  CString insDate;
  CString insVersion;
  // The table as the text of CoreDrivers.ins, each line ended by a line feed; sets the
  // version and date header texts. Always 0.
  int WriteSystemDriverIns(CString& out);
  // Rebuilds the table from the system installation in the module's flash: 0 (also when
  // there is none), 1 when its text cannot be read or is not of that file's syntax. A read
  // that the driver failed puts its code into *driverCode (else 0 there).
  int ReadSystemDriverIns(WORD* driverCode = nullptr);
  // The same from an installed text (upper case, lines ended by line feeds).
  int ParseSystemDriverIns(const char* text, size_t length);

 private:
  WORD TaskInfo(WORD task, DWORD code, DWORD* value);
  void AddLine(const CString& text, DWORD kind = TaskInfoLine::kGeneral);
  void AddByteLine(DWORD kind, DWORD offset, BYTE value);
};
