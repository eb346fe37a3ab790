// Registries for the loader's tests: the serial driver's device subkeys with the five
// programs of an interface as the assistant writes them, the program folder the
// installation's driver folder.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "testing/home.h"
#include "win32/atomic_file.h"
#include "win32/path.h"

namespace qvxcomld::testing {

// The board's tasks but the operating system's, with their programs.
inline std::map<uint16_t, uint16_t> BoardTasks(uint16_t board = 1) {
  // The entries are copied inside the View callback, so the result stays usable after the call and
  // does not follow later changes of the board.
  std::map<uint16_t, uint16_t> out;
  bench::Bench::Current()->View(board, [&](const bench::Board* b) {
    for (const auto& [n, t] : b->qvx.tasks)
      if (n) out[n] = t.program;
    return 0;
  });
  return out;
}

// A value line of a hive text: name and its REGEDIT4 form ("dword:00000001", "\"COM5\"").
struct Value {
  // The data goes into the hive text exactly as given, so a string must bring its own quotes and
  // escapes, which Quote supplies.
  std::string name, data;
};

// One configured interface.
struct DeviceSpec {
  std::string key = "Device0";
  std::string com = "COM5";
  // The slot must be 0 to 10, as it indexes kIrq in DeviceText, and interfaceIndex below 8, or its
  // library task number runs into those of the next slot.
  int card = 1, type = 6, slot = 0, interfaceIndex = 0;
  // Written both as the device's QvxSerLoop and as the task of QvxProg0, so two devices on one
  // card need different numbers, such as 0x20 and 0x21.
  int serloop = 0x20;
  int autoload = 1;
  int setParIfLoaded0 = 1;  // SERLOOP's
  std::string target;       // where `drop` and `extra` apply: "" the device key, else a program key
  std::vector<std::string> drop;
  std::vector<Value> extra;
  std::vector<Value> extraProg;  // more values of QvxProg0
};

// The installation's driver folder in Windows form, with its trailing backslash.
inline std::string ProgramFolder() { return w32::HostToWindows(::krt::testing::BuildDir() + "/driver") + "\\"; }

// Backslashes and quotes are escaped as the hive text needs them: C:\driver becomes "C:\\driver",
// quotes included.
inline std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

inline std::string Dword(unsigned v) {
  char b[32];
  std::snprintf(b, sizeof b, "dword:%08x", v);
  return b;
}

// Only the low byte of each number is kept: {0x02, 0x00, 0x11, 0x03} gives hex:02,00,11,03, and an
// empty list gives hex: alone.
inline std::string Hex(const std::vector<int>& bytes) {
  std::string out = "hex:";
  char b[8];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(b, sizeof b, i ? ",%02x" : "%02x", bytes[i] & 0xFF);
    out += b;
  }
  return out;
}

inline std::string Section(const std::string& path, std::vector<Value> values, const DeviceSpec& d,
                           const std::string& which) {
  if (d.target == which) {
    // Removal comes before the additions, so a value named in both drop and extra is replaced; in
    // the other order the new line would be removed too.
    for (const auto& name : d.drop)
      for (auto it = values.begin(); it != values.end();)
        it = it->name == name ? values.erase(it) : it + 1;
    values.insert(values.end(), d.extra.begin(), d.extra.end());
  }
  std::string out = "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\QvxCom\\" + path + "]\n";
  for (const auto& v : values) out += Quote(v.name) + "=" + v.data + "\n";
  return out + "\n";
}

inline std::vector<Value> Program(const std::string& name, int prog, int task, int flags, int irq, int setPar,
                                  int share) {
  return {{"ProgName", Quote(name)}, {"ProgNr", Dword(prog)},          {"TaskNr", Dword(task)},
          {"DataSize", Dword(0)},    {"Flags", Dword(flags)},          {"IntNr", Dword(irq)},
          {"SetParIfLoaded", Dword(setPar)}, {"ShareTask", Dword(share)}};
}

// The device subkey of one interface and its five program subkeys.
inline std::string DeviceText(const DeviceSpec& d) {
  static const int kIrq[] = {0x90, 0x7E, 0x7D, 0x7C, 0x7B, 0x7F, 0x7E, 0x7D, 0x7C, 0x7B, 0x7F};
  // Slot 1 with interface 0 gives tasks 0x301 and 0x318. The first is common to the interfaces of
  // a slot, the second belongs to one interface.
  const int p0500 = 0x300 + d.slot, lib = 0x310 + d.slot * 8 + d.interfaceIndex;
  // Card 2, slot 1, interface 0 gives 0x20100.
  const unsigned ifcKey = static_cast<unsigned>(d.card) * 0x10000u + static_cast<unsigned>(d.slot) * 0x100u +
                          static_cast<unsigned>(d.interfaceIndex);
  std::string out = Section(d.key,
                            {{"QvxCardNumber", Dword(d.card)},
                             {"QvxComLd", Dword(d.autoload)},
                             {"QvxSerLoop", Dword(d.serloop)},
                             {"Config", Quote("Quorva")},
                             {"ConfigVersion", Dword(1)},
                             {"DosDevices", Quote(d.com)},
                             {"IfcKey", Dword(ifcKey)}},
                            d, "");
  char lib0500[16], lib0520[16];
  std::snprintf(lib0500, sizeof lib0500, "QV%dP0500.LIB", d.type);
  std::snprintf(lib0520, sizeof lib0520, "QV%dP0520.LIB", d.type);
  auto prog0 = Program("SERLOOP.EXE", 0x600, d.serloop, 0x908, 0, d.setParIfLoaded0, 0);
  // A block begins with its offset in the task's parameters, low byte first, and the rest is data:
  // with lib 0x311 the bytes 11 03 go to offset 2.
  prog0.push_back({"ParBlock0", Hex({0x02, 0x00, lib & 0xFF, lib >> 8})});
  prog0.push_back({"ParBlock1", Hex({0x12, 0x00, 0x31, 0x00})});
  // These join the list before Section runs, so a drop aimed at QvxProg0 reaches them too.
  // ParBlock0 and ParBlock1 are already taken.
  prog0.insert(prog0.end(), d.extraProg.begin(), d.extraProg.end());
  out += Section(d.key + "\\QvxProg0", prog0, d, "QvxProg0");
  out += Section(d.key + "\\QvxProg1", Program(lib0500, 0x500, p0500, 0x809, kIrq[d.slot], 0, 1), d, "QvxProg1");
  auto prog2 = Program(lib0520, 0x520, lib, 0x808, 0, 0, 0);
  // The data for offset 4 starts with program 0x0500 and the task it runs under, both low byte
  // first, so this block must follow p0500.
  prog2.push_back({"ParBlock0", Hex({0x04, 0x00, 0x00, 0x05, p0500 & 0xFF, p0500 >> 8, d.slot, d.interfaceIndex, 1, 2})});
  prog2.push_back({"ParBlock1", Hex({0x10, 0x00, 1, 1, 1, 1, 0x00, 0x10})});
  prog2.push_back({"ParBlock2", Hex({0x18, 0x00, 0x80, 0x25, 0, 0, 0x08, 0x01, 0, 0, 0, 0})});
  prog2.push_back({"ParBlock3", Hex({0x22, 0x00, 0x80, 0x25, 0, 0, 0x08, 0, 0, 0x80, 0, 0, 0x80, 0, 0, 0, 0, 0x80, 0, 0})});
  prog2.push_back({"ParBlock4", Hex({0x34, 0x00, 0xFF, 0, 0, 0, 0, 0, 0, 0})});
  out += Section(d.key + "\\QvxProg2", prog2, d, "QvxProg2");
  // This program and the next have fixed task numbers, so devices on one card describe the same
  // two tasks.
  out += Section(d.key + "\\QvxProg3", Program("TICKGEN.EXE", 0x602, 0x31, 0x903, 0x93, 0, 1), d, "QvxProg3");
  out += Section(d.key + "\\QvxProg4", Program("SVCREQ.EXE", 0x601, 0x30, 0x900, 0, 0, 1), d, "QvxProg4");
  return out;
}

// The machine's registry: the devices and, unless told otherwise, the program folder.
inline void Hive(const std::vector<DeviceSpec>& devices, bool folder = true, const std::string& more = "") {
  std::string text = "REGEDIT4\n\n";
  if (folder)
    text += "[HKEY_LOCAL_MACHINE\\Software\\Quorva\\KRT32\\COMCONF]\n\"SERLOOPPATH\"=" +
            Quote(ProgramFolder().substr(0, ProgramFolder().size() - 1)) + "\n\n";
  for (const auto& d : devices) text += DeviceText(d);
  // The write replaces the whole registry file, so a second call drops the devices of the first. A
  // failed write ends this helper but not the test that called it.
  ASSERT_TRUE(w32::AtomicWrite(::krt::testing::HomeDir() + "/system.reg", text + more));
}

}  // namespace qvxcomld::testing
