/*
 * Writes the report piece by piece into an already open text file. BoardBlock only formats bytes
 * it is given, while the section writers gather their data themselves and close each part with
 * Separator. The system and file version sections use the same list of names, one below the
 * Windows folder, the other over the drives. A cancelled writer may leave its part incomplete,
 * which does no harm because the worker checks the flag after each section and deletes the file.
 */
#include "helpdesk_sections.h"

#include <windows.h>

#include <cstring>
#include <memory>

#include "a_qvx.h"
#include "file_version_search.h"
#include "helpdesk_state.h"
#include "registry_dump.h"
#include "tarbus/carrier_info.h"

namespace helpdesk {
namespace {

// Builds the value byte by byte, lowest first, so p needs no alignment: 10 27 00 00 gives 0x2710 =
// 10000.
DWORD U32(const BYTE* p) { return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24; }

// The files of the suite, its drivers and its module drivers.
const char* const kFileList[] = {
    "qvxw32.dll",   "nqvxbib.dll",  "fqvxbib.dll",  "qv2deb.dll",   "qvxdrv.sys",   "qvxdrv.vxd",   "qvxwdm.sys",
    "qvxvdd.dll",   "qvxcom.sys",   "krt32.exe",    "sidecar.exe",  "qvxserv.exe",  "qvxcomld.exe", "qvxservp.dll",
    "qvxcl.dll",    "orbins98.dll", "orbnt4.sys",   "orbsetup.dll", "orbw32.dll",   "orbwdm.sys",   "quorinfo.dll",
    "quorva.cpl",   "quormdd.inf",  "quormdd.pnf",  "orbwdm.inf",   "orbwdm.pnf",   "mta01.sys",    "mtd10.sys",
    "mto05.sys",    "mta05.sys",    "mtm02u.sys",   "mtm02i.sys",   "mts07.sys",    "mtd02.sys",    "mtd09.sys",
    "mtd08.sys",    "mtd07.sys",    "mtd06.sys",    "mtd05.sys",    "mtd04.sys",    "mtc01.sys",    "mtx04.sys",
};
// Stops the build when a name is added or lost without the count being changed too.
static_assert(std::size(kFileList) == 42);

struct RegistryKey {
  HKEY root;
  const char* path;
};
// Dumped in this order. Keys of different Windows generations can stand side by side, because one
// that does not open is passed over.
const RegistryKey kRegistryKeys[] = {
    {HKEY_CURRENT_USER, "Software\\QUORVA"},
    {HKEY_LOCAL_MACHINE, "SOFTWARE\\QUORVA"},
    {HKEY_CLASSES_ROOT, "CLSID\\{B96419E9-3450-11D3-AB7D-00500437F65B}"},
    {HKEY_CLASSES_ROOT, "CLSID\\{B96419E8-3450-11D3-AB7D-00500437F65B}"},
    {HKEY_CLASSES_ROOT, "CLSID\\{98B8F0DD-5A1F-11D3-AC3E-00500437F65B}"},
    {HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\QvxServ"},
    {HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Enum\\Root\\LEGACY_QVXSERV"},
    {HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\QvxDrv"},
    {HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Enum\\Root\\LEGACY_QVXDRV"},
    {HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\VirtualDeviceDrivers"},
    {HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\EventLog\\System\\qvxdrv"},
    {HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\QvxCom"},
    {HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\QvxComLd"},
    {HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Enum\\Root\\LEGACY_QVXCOM"},
    {HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Enum\\Root\\LEGACY_QVXCOMLD"},
    {HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\DeviceClasses\\{AF770710-230C-11D2-98ED-0080489ED788}"},
    {HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Class\\{AF770710-230C-11D2-98ED-0080489ED788}"},
    {HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Enum\\Root\\LEGACY_QVXWDM"},
    {HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Enum\\Root\\QVX"},
    {HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\qvxwdm"},
    {HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\EventLog\\System\\qvxwdm"},
    {HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\VirtualDeviceDrivers"},
    {HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Services\\VxD\\NTKern"},
    {HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Services\\Class\\{AF770710-230C-11d2-98ed-0080489ed788}"},
    {HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Services\\Class\\Qvx"},
    {HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Services\\EventLog\\System\\qvxwdm"},
    {HKEY_LOCAL_MACHINE, "Enum\\Root\\Qvx"},
    {HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\VXD\\QVXDRV"},
    {HKEY_LOCAL_MACHINE, "HARDWARE"},
    {HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\ORBWDM"},
};
static_assert(std::size(kRegistryKeys) == 30);

void Put(CStdioFile& file, const CString& text) { file.WriteString(text); }

// The returned search knows the names but has visited no folder yet; the caller chooses where it
// looks.
CFileVersionSearch SearchOfTheSuitesFiles(bool network) {
  CFileVersionSearch search(network);
  for (const char* name : kFileList) search.AddName(name);
  return search;
}

void PutResults(CStdioFile& file, const CFileVersionSearch& search) {
  for (const CString& line : search.Results()) Put(file, line + "\n");
}

}  // namespace

CString Separator() { return CString('=', 106) + "\n\n\n"; }

// The star lines take their length from the title, so a changed title keeps a fitting frame.
CString FramedTitle(const CString& title) {
  CString stars('*', title.GetLength());
  return stars + "\n" + title + "\n" + stars + "\n";
}

void WriteHeader(CStdioFile& file, const CTime& start) {
  Put(file, CString('=', 36) + "\n");
  Put(file, "== QUORVA HELPDESK FILE " + start.Format("%Y-%m-%d") + " ==\n");
  Put(file, CString('=', 36) + "\n\n");
  Put(file, "Start Time: " + start.Format("%H:%M:%S") + "\n\n\n");
  Put(file, Separator());
}

void WriteEndLines(CStdioFile& file, const CTime& end) {
  Put(file, "FILE CREATION FINISHED\n");
  Put(file, "End Time: " + end.Format("%H:%M:%S") + "\n\n");
}

CString BoardBlock(DWORD n, WORD carrierType, const CarrierFacts& facts, const BYTE* record) {
  const DWORD kind = U32(record + 8);
  // The value is unsigned, so this one test also catches 0xFFFFFFFF. An empty string tells the
  // caller to leave the board out.
  if (kind > 6) return {};
  CString block, line;
  line.Format("BOARD NO. %.03lu (%s):\n-------------\n", n, facts.name);
  block += line;
  line.Format("Board Number:     %lu\n", n);
  block += line;
  line.Format("Board Type:       0x%lu\n", DWORD(carrierType));
  block += line;
  line.Format("Serial Number:    %lu\n", facts.serialNumber);
  block += line;
  line.Format("Board Version:    %s\n", facts.version);
  block += line;
  line.Format("Production State: %s\n", facts.productionState);
  block += line;
  line.Format("Production Date:  %s\n", facts.productionDate);
  block += line;
  // What an offset holds depends on the kind: offset 20 is the interrupt for a local board and the
  // speed for a serial one.
  auto field = [&](DWORD offset) { return U32(record + offset); };
  switch (kind) {
    case 0:
    case 3:
      line.Format(
          "Connection Type:  local\nBoard Address:    0x%lX\nBoard Interrupt:  %lu\nBoard DMA:        %lu\n"
          "Poll Count:       0x%lX\nBus Type:         %lu\nControl Address:  0x%lX\nIdentifier:       %lu\n",
          field(16), field(20), field(24), field(28), field(32), field(36), field(40));
      break;
    case 1:
    case 5:
      line.Format(
          "Connection Type:  serial\nSerial Port:      %lu\nSerial Speed:     %lu\nSerial PC-Param:  %lu\n"
          "Serial RT-Param:  %lu\nSerial Blocksize: %lu\n",
          field(16), field(20), field(24), field(28), field(32));
      break;
    case 2:
    case 4: {
      // The server name ends at its zero or at the end of its 200 bytes.
      const char* server = reinterpret_cast<const char*>(record + 16);
      // The 200 bytes run from 16 to 215, right up to the connection number at 216. The bounded
      // length keeps a name without a zero from running into it.
      CString name(server, int(strnlen(server, 200)));
      line.Format("Connection Type:  remote\nServer Name:      %s\nConnection No.:   %lu\n", name, field(216));
      break;
    }
    // Only kind 6 gets here: 0 to 5 have their cases and anything higher has returned above.
    default:
      line = "Connection Type:  TCP/IP\n";
      break;
  }
  block += line;
  return block + "\n";
}

// Works in two passes. The first writes the block of each board that answers and notes it in
// entries; the second goes through the noted boards again and writes their modules. This keeps all
// board blocks together ahead of the module lists.
void WriteBoardSection(CStdioFile& file) {
  SetStatus("Gathering board information...");
  struct BoardReportEntry {
    bool present = false;
    CString carrierName;
    WORD boardType = 0;
  };
  auto entries = std::make_unique<BoardReportEntry[]>(100);
  BYTE record[kBoardRecordSize] = {};
  // The record carries its own size in its first byte; 250 fits, but a record of more than 255
  // bytes would not.
  record[0] = BYTE(kBoardRecordSize);
  Put(file, "***********************\n***** B O A R D S *****\n***********************\n\n");
  auto quor_get_board_parameters_ = Bind<DWORD(WINAPI*)(DWORD, void*)>("quorinfo.dll", "quor_get_board_parameters");
  auto orb_get_board_info_ = Bind<DWORD(WINAPI*)(WORD, void*)>("orbw32.dll", "orb_get_board_info");
  for (DWORD n = 0; n < 100; ++n) {
    // Without quorinfo.dll no number gets past this line, and the section consists of its title
    // and separators.
    if (!quor_get_board_parameters_ || quor_get_board_parameters_(n, record) != 0) continue;
    // Kept for the second pass. This type comes from the board record and is separate from
    // carrierType, which orbw32.dll supplies.
    entries[n].boardType = WORD(U32(record + 12));
    BYTE info[64] = {};
    WORD carrierType = 0xFFFF;
    // The first two bytes form the type, low byte first: EE 00 gives 238. If the library is
    // missing or the call fails, 0xFFFF stays.
    if (orb_get_board_info_ && orb_get_board_info_(WORD(n), info) == 0) carrierType = WORD(info[0] | info[1] << 8);
    // A fresh object per board: a type it does not serve keeps no earlier board's values.
    CCarrierInfo carrier(CCarrierInfo::kNoSlot);
    CarrierFacts facts;
    // For an unknown carrier the facts keep their defaults, and the board still gets a block, with
    // an empty name and serial number 0.
    if (carrier.SetCarrierType(WORD(n), carrierType) != CCarrierInfo::kUnknownCarrier) {
      facts.name = carrier.carrierName;
      facts.serialNumber = DWORD(carrier.serialNumber);
      facts.version = carrier.GetVersionText();
      facts.productionState = carrier.GetProductionState();
      facts.productionDate = carrier.GetProductionDate();
    }
    CString block = BoardBlock(n, carrierType, facts, record);
    // Leaves present false, so the board gets no modules part either.
    if (block.IsEmpty()) continue;
    entries[n].carrierName = facts.name;
    entries[n].present = true;
    Put(file, block);
  }
  Put(file, "\n" + Separator());
  for (DWORD n = 0; n < 100; ++n) {
    if (!entries[n].present) continue;
    CString text;
    DWORD size = 0;
    // The first call, without a buffer, asks for the size; the second fills the buffer. The extra
    // zero byte ends the text in any case. If either call yields nothing, the heading is still
    // written, with no text below it.
    a_qvx_get_board_info_string(WORD(n), entries[n].boardType, &size, nullptr);
    if (size > 0) {
      std::vector<char> buffer(size + 1, '\0');
      if (a_qvx_get_board_info_string(WORD(n), entries[n].boardType, &size, buffer.data()) == 0) text = buffer.data();
    }
    CString heading;
    // Three digits make the heading exactly 36 characters, the length of the star lines around it;
    // n stays below 100, so the width holds.
    heading.Format("***** MODULES ON BOARD NO. %.03lu *****\n", n);
    Put(file, CString('*', 36) + "\n" + heading + CString('*', 36) + "\n");
    // A_QVX ends some of its lines (the FPGA's) in CR LF already; the file adds the CR.
    text.Replace("\r\n", "\n");
    Put(file, "(" + entries[n].carrierName + ")\n\n" + text + "\n");
  }
  Put(file, Separator());
}

void WriteSystemSection(CStdioFile& file) {
  SetStatus("System information ...");
  OSVERSIONINFOA version{};
  // GetVersionExA fails unless the structure's size is filled in first.
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExA(&version);
  CString text;
  text.Format("Major:       %lu\nMinor:       %lu\nBuild:       %lu\nPlattformID: %lu\n", version.dwMajorVersion,
              version.dwMinorVersion, version.dwBuildNumber, version.dwPlatformId);
  // The service pack text, empty when none is installed.
  text += version.szCSDVersion;
  Put(file, FramedTitle("***** W I N D O W S   V E R S I O N *****") + text + "\n\n\n" + Separator());

  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  text.Format(
      "Processor Architecture: %hu\nNumber Of Processors:   %lu\nProcessor Type:         %lu\n"
      "Processor Level:        %hu\nProcessor Revision:     %hu",
      info.wProcessorArchitecture, info.dwNumberOfProcessors, info.dwProcessorType, info.wProcessorLevel,
      info.wProcessorRevision);
  Put(file, FramedTitle("***** S Y S T E M   I N F O R M A T I O N *****") + text + "\n\n\n" + Separator());

  Put(file, FramedTitle("***** Q U O R V A   S Y S T E M   F I L E S *****"));
  CFileVersionSearch search = SearchOfTheSuitesFiles(false);
  char windows[MAX_PATH + 1] = {};
  GetWindowsDirectoryA(windows, MAX_PATH);
  // The result is not needed: after a cancellation the lines found so far are still written, and
  // the worker then deletes the file.
  search.SearchFolder(windows);
  PutResults(file, search);
  Put(file, "\n\n" + Separator());
}

void WriteFileVersionSection(CStdioFile& file, DWORD options) {
  const bool network = (options & kHelpdeskNetworkDrives) != 0;
  CFileVersionSearch search = SearchOfTheSuitesFiles(network);
  char saved[MAX_PATH + 1] = {};
  // _chdrive below changes the current drive of the whole process, so the directory is kept here
  // and restored before either way out.
  GetCurrentDirectoryA(sizeof saved, saved);
  bool cancelled = false;
  for (int drive = 1; drive <= 26 && !cancelled; ++drive) {
    // Doubles as the test whether the drive exists. Drives count from 1 for A, so 3 gives char(64
    // + 3) = 'C'.
    if (_chdrive(drive) != 0) continue;
    const char letter = char(64 + drive);
    // GetDriveTypeA wants the root with its backslash, while SearchFolder takes "C:" without one
    // because it adds its own.
    const char root[] = {letter, ':', '\\', '\0'};
    UINT kind = GetDriveTypeA(root);
    if (kind == DRIVE_UNKNOWN || (kind == DRIVE_REMOTE && !network)) continue;
    search.SearchFolder(CString(letter) + ":");
    cancelled = CancelRequested != 0;
  }
  SetCurrentDirectoryA(saved);
  // Nothing has been written up to here, so a cancelled search leaves not even a title.
  if (cancelled) return;
  Put(file, FramedTitle("***** F I L E   V E R S I O N *****"));
  PutResults(file, search);
  Put(file, "\n" + Separator());
}

void WriteRegistrySection(CStdioFile& file) {
  CRegistryDump dump;
  if (CancelRequested) return;
  SetStatus("Gathering registry information...");
  // One dump object collects the lines of all keys; they are written together after the loop,
  // under a single title.
  for (const RegistryKey& key : kRegistryKeys)
    if (dump.Open(key.root, key.path)) dump.Dump();
  Put(file, FramedTitle("***** R E G I S T R Y *****"));
  for (const CString& line : dump.Lines()) Put(file, line + "\n");
  Put(file, "\n\n" + Separator());
}

}  // namespace helpdesk
