// The system-driver table as the INS file CoreDrivers.ins, and the table rebuilt from the
// text that the flash installer stored for the module's system installation.
//
// In the installed text every line is upper-cased, trimmed and ended by a line feed, each
// ORBINST line is followed by a "'FLASH" line and each ORBLOADMDD line becomes three lines,
// so an entry's lines lie at fixed distances from its separator once empty lines are gone.
#include <afxwin.h>

#include <cctype>
#include <cstring>
#include <vector>

#include "cpu_module.h"
#include "flash_installer.h"
#include "tokenize_line.h"

namespace {

constexpr char kSeparator[] = "' #-#-#-#-#-#-#-#-#-#-#-#-#-#-#";
constexpr char kTitle[] = "QUORVA SYSTEM DRIVER INSTALLATION FILE";
constexpr char kEnd[] = "' QUORVA SYSTEM DRIVER INSTALLATION FILE END";
constexpr char kDescription[] = "' DESCRIPTION:";
constexpr DWORD kFlashUnit = 3;
constexpr DWORD kFirstBuffer = 10000;  // the first read's buffer, one byte kept free

const char* TaskType(WORD type) { return type == SystemDriverEntry::kTiTask ? "ORB_TI_TASK" : "ORB_NI_TASK"; }

CString ModuleLine(const SystemDriverEntry& e) {
  CString s;
  s.Format("' MODULETYPE:%.4hx MODULESLOT:%.4hx MODULELAYER:%.4hx\n", e.moduleType, e.slot, e.layer);
  return s;
}

// The four characters after key as a hexadecimal number; false when the key is missing or
// they are not four hexadecimal digits.
bool HexField(const CString& line, const char* key, WORD* out) {
  const int at = line.Find(key);
  if (at < 0) return false;
  const char* p = LPCTSTR(line) + at + std::strlen(key);
  WORD value = 0;
  for (int i = 0; i < 4; ++i) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    if (!std::isxdigit(c)) return false;
    value = WORD(value * 16 + (std::isdigit(c) ? c - '0' : std::toupper(c) - 'A' + 10));
  }
  *out = value;
  return true;
}

}  // namespace

int CCpuModule::WriteSystemDriverIns(CString& out) {
  SYSTEMTIME now = {};
  GetLocalTime(&now);
  insVersion = "VERSION:1";
  insDate.Format("%.4d-%.2d-%.2d", int(now.wYear), int(now.wMonth), int(now.wDay));
  out = "' QUORVA SYSTEM DRIVER INSTALLATION FILE\n";
  out += "' DO NOT EDIT MANUALLY\n";
  out += "' VERSION:1\n";
  out += "' DATE:" + insDate + "\n";
  out += "' DESCRIPTION:" + insDescription + "\n";
  out += "' USERNAME:" + insUserName + "\n";
  out += "\n";
  CString s;
  for (const SystemDriverEntry& e : systemDrivers) {
    if (!e.used || e.kind < 1 || e.kind > 6) continue;
    out += CString(kSeparator) + "\n";
    const CString description = CString(kDescription) + e.description + "\n";
    switch (e.kind) {
      case SystemDriverEntry::kEthernetHost:
      case SystemDriverEntry::kWlanHost: {
        // Installed tables and other readers know the WLAN host by its TYPE:1 block with
        // the P1WLAN.EXE program.
        out += "' TYPE:1\n" + ModuleLine(e) + "'\n'\n'\n'\n" + description;
        const bool wlan = e.kind == SystemDriverEntry::kWlanHost;
        s.Format("ORBINST file=\"%s\" NO=%s TASK=%.4hX TASKTYPE=%s DATASIZE=0 AUTOINIT\n",
                 wlan ? "P1WLAN.EXE" : "P1ETH.EXE", wlan ? "A011" : "A00B", e.task, TaskType(e.taskType));
        out += s;
        s.Format("ORBPAR TASK=%.4hX START=4 PARA=%hx %hx %hx %hx\n", e.task, WORD(e.slot & 0xFF), WORD(e.slot >> 8),
                 WORD(e.layer & 0xFF), WORD(e.layer >> 8));
        out += s;
        s.Format("ORBPROC TASK=%.4hX PROC=2\n\n", e.task);
        out += s;
        break;
      }
      case SystemDriverEntry::kEthernetMddHost:
        out += "' TYPE:5\n" + ModuleLine(e) + "'\n'\n'\n'\n" + description;
        s.Format("ORBLOADMDD\t\tslot=%hX layer=%hX progno=80%.2hX\n", e.slot, e.layer, e.moduleType);
        out += s;
        s.Format("ORBINST file=\"P1host.EXE\" NO=A013 TASK=%.4hX TASKTYPE=ORB_NI_TASK AUTOINIT\n", e.task);
        out += s;
        s.Format("ORBFUNC TASK=%.4hX FUNC=2 PARA=04 00 %.2x %.2x\n\n", e.task, unsigned(e.slot & 0xFF),
                 unsigned(e.layer & 0xFF));
        out += s;
        break;
      case SystemDriverEntry::kInterruptManager:
        out += "' TYPE:2\n'\n'\n'\n'\n'\n" + description;
        s.Format("ORBINST file=\"INTDISP.EXE\" NO=A00F TASK=%.4hX TASKTYPE=ORB_NI_TASK AUTOINIT\n\n", e.task);
        out += s;
        break;
      case SystemDriverEntry::kMessageMdd:
        out += "' TYPE:3\n'\n'\n'\n'\n'\n" + description + "ORBLOADMDD SLOT=0 LAYER=0 PROGNO=8FFF\n\n";
        break;
      case SystemDriverEntry::kUserCommands:
        out += "' TYPE:4\n'\n'\n'\n'\n'\n" + description + e.userCommands + "\n\n";
        break;
    }
  }
  out += CString(kSeparator) + "\n" + kEnd + "\n";
  return 0;
}

int CCpuModule::ReadSystemDriverIns(WORD* driverCode) {
  if (driverCode) *driverCode = 0;
  for (SystemDriverEntry& e : systemDrivers) e.used = 0;
  insDescription.Empty();
  insUserName.Empty();
  insDate.Empty();
  insVersion.Empty();
  std::vector<char> buffer(kFirstBuffer);
  DWORD length = kFirstBuffer - 1;
  WORD code = a_get_system_ins(cpuHandle, board, slot, layer, kFlashUnit, &length, buffer.data());
  if (code != 0 && length > kFirstBuffer - 1) {
    // A longer text (user commands may be long): asked again with the length reported.
    buffer.assign(size_t(length) + 1, '\0');
    code = a_get_system_ins(cpuHandle, board, slot, layer, kFlashUnit, &length, buffer.data());
  }
  // Result 1 is the getter's "buffer too small"; any other is the driver's failure.
  if (code > 1 && driverCode) *driverCode = code;
  if (code != 0 || length > buffer.size()) return 1;
  if (length == 0) return 0;
  return ParseSystemDriverIns(buffer.data(), length);
}

int CCpuModule::ParseSystemDriverIns(const char* text, size_t length) {
  for (SystemDriverEntry& e : systemDrivers) e.used = 0;
  insDescription.Empty();
  insUserName.Empty();
  insDate.Empty();
  insVersion.Empty();
  CStringArray lines;
  TokenizeLine(CString(text, int(length)), "\r\n", &lines);
  const int count = int(lines.GetSize());
  if (count < 6) return 1;
  if (lines[0].Find(kTitle) < 0 || lines[1].Find("DO NOT EDIT MANUALLY") < 0 ||
      (lines[2].Find("VERSION:0") < 0 && lines[2].Find("VERSION:1") < 0) || lines[3].Find("DATE:") < 0 ||
      lines[4].Find("DESCRIPTION:") < 0 || lines[5].Find("USERNAME:") < 0)
    return 1;
  insVersion = lines[2].Mid(2);
  insDate = lines[3].Mid(7);
  insDescription = lines[4].Mid(14);
  insUserName = lines[5].Mid(11);

  int n = 0;
  for (int i = 6; i < count; ++i) {
    if (lines[i] != kSeparator) continue;
    if (i + 1 >= count) return 1;
    const CString& type = lines[i + 1];
    int kind = 0;
    if (type == "' TYPE:1") kind = 1;
    else if (type == "' TYPE:2") kind = 2;
    else if (type == "' TYPE:3") kind = 3;
    else if (type == "' TYPE:4") kind = 4;
    else if (type == "' TYPE:5") kind = 5;
    if (kind == 0) continue;  // a separator before anything else: the trailer, or unknown
    if (n >= kSystemDriverCount || i + 7 >= count) return 1;
    SystemDriverEntry& e = systemDrivers[n];
    e.moduleType = e.task = e.slot = e.layer = 0;
    e.taskType = SystemDriverEntry::kTiTask;
    if (kind == 1 || kind == 5) {
      int taskLine = i + 8;
      if (kind == 5) {
        // The installer puts the MDD programs in place of the ORBLOADMDD line, each as three
        // lines, the programs it depends on first: the ORBINST line follows the last of them.
        taskLine = i + 11;
        while (taskLine < count && lines[taskLine].Find("ORBINST") != 0 && lines[taskLine] != kSeparator) ++taskLine;
      }
      if (taskLine >= count) return 1;
      const CString& module = lines[i + 2];
      if (!HexField(module, "MODULETYPE:", &e.moduleType) || !HexField(module, "MODULESLOT:", &e.slot) ||
          !HexField(module, "MODULELAYER:", &e.layer) || !HexField(lines[taskLine], "TASK=", &e.task))
        return 1;
      e.taskType = lines[taskLine].Find("TASKTYPE=ORB_TI_TASK") >= 0 ? SystemDriverEntry::kTiTask : 0;
      // A WLAN host is written as a TYPE:1 block that installs the WLAN host's program.
      if (kind == 1 && lines[taskLine].Find("\"P1WLAN.EXE\"") >= 0) kind = SystemDriverEntry::kWlanHost;
    } else if (kind == 2) {
      if (i + 8 >= count || !HexField(lines[i + 8], "TASK=", &e.task)) return 1;
      e.taskType = lines[i + 8].Find("TASKTYPE=ORB_TI_TASK") >= 0 ? SystemDriverEntry::kTiTask : 0;
    }
    e.kind = kind;
    e.used = 1;
    e.description = lines[i + 7].Mid(14);
    if (kind == 4) {
      e.userCommands.Empty();
      for (int j = i + 8; j < count && lines[j] != kSeparator && lines[j] != kEnd; ++j) e.userCommands += lines[j] + "\n";
    }
    ++n;
  }
  return 0;
}
