// The board-side programs of an interface as the Tasklist page chooses them, and the two
// forms the assistant writes them in: the five program subkeys of the interface's device
// and the installation (INS) file for the board tools and the flash.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port_registry.h"

namespace portcfg {

inline constexpr uint32_t kSerLoopProgram = 0x600;
inline constexpr uint32_t kSvcReqProgram = 0x601;
inline constexpr uint32_t kTickGenProgram = 0x602;
inline constexpr uint32_t kInterruptLibrary = 0x500;
inline constexpr uint32_t kInterfaceLibrary = 0x520;

// The interface's libraries' tasks and files, and the board's interrupt library's interrupt.
struct TaskList {
  uint32_t p0500Task = 0;
  uint32_t interruptNumber = 0;
  uint32_t p0520Task = 0;
  std::string p0500File;  // "QV%dP0500.LIB"
  std::string p0520File;  // "QV%dP0520.LIB"
};

// The standard set by the interface's slot, index and board type.
TaskList DefaultTaskList(const PortInterface& ifc);
// The standard set, with the tasks (and interrupt) of the device's existing "QvxProg1" and
// "QvxProg2" where they hold the libraries.
TaskList ReadTaskList(const PortInterface& ifc);

// The five program files in the order the INS file's check takes them.
std::vector<std::string> ProgramFiles(const TaskList& tasks);

// Writes the five program subkeys ("QvxProg0" to "QvxProg4"); false when any write failed.
bool WriteProgramKeys(const PortInterface& ifc, const TaskList& tasks);

// The thirteen lines of the INS file, without their line ends; `reset` adds " RESET" to the
// board line (the flash's file has none).
std::vector<std::string> InsFileLines(const PortInterface& ifc, const TaskList& tasks, bool reset);

// A folder as the page shows it: a non-empty folder gains a final "\".
std::string WithFinalBackslash(const std::string& folder);
// Whether folder + name opens for reading (an empty folder holds nothing).
bool ProgramFilePresent(const std::string& folder, const std::string& name);

}  // namespace portcfg
