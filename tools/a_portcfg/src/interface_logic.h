// What the assistant derives from an interface's hardware and record without any window:
// the detection of the interface from its configuration words, and the texts and choices of
// the General page.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "port_registry.h"

namespace portcfg {

// One configuration word of the current board: slot 0 the board, 1 and above a module.
using WordReader = std::function<uint16_t(uint16_t slot, uint16_t word)>;

// Fills the record's SCC type, clock word, module id, revision, physical-interface name and
// kind from the board's or module's words. False when the slot holds no serial module or
// the interface index is out of range.
bool DetectInterface(PortInterface& ifc, const WordReader& read);

// The name and kind of a J-Port type code, and of a K-line type code.
struct InterfaceType {
  const char* name;
  uint32_t kind;
};
InterfaceType JPortType(uint16_t code);
InterfaceType KLineType(uint16_t code);

// The General page's texts.
std::string ClockText(uint32_t clockWord);
std::string ModuleTypeText(const PortInterface& ifc);
std::string SccTypeText(uint32_t sccType);
std::string RevisionText(uint32_t revision);
std::string TaskStatusText(uint32_t state);
std::string DriverVersionText(const PortInterface& ifc);
std::string DriverStatusText(uint32_t state);

// The COM numbers the General page offers, ascending, and the index of the one it selects.
struct ComChoices {
  std::vector<int> numbers;
  int selected = 0;
};
ComChoices ComList(const PortInterface& ifc, const uint32_t used[4], uint32_t highest);
// The number behind "COM" of a COM name, 0 when it has none.
int ComNumber(const char* comName);

// The user's choices copied into the record; each that differs marks it changed (0x0400).
// comNumber < 0: no COM entry chosen.
void ApplyGeneralChoices(PortInterface& ifc, int comNumber, const std::string& configuration, uint32_t task);

}  // namespace portcfg
