// The models of module families on the test adapter's nets (bench/pins.h). One source file
// per family defines its model; pins.cpp lists them.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "bench/bench.h"
#include "bench/wires.h"

namespace bench {

extern const ModuleModel kModelTA01;  // T-A01 family (type 36)
extern const ModuleModel kModelTA05;  // T-A05 (type 32), four isolated inputs
extern const ModuleModel kModelTD;    // digital I/O T-D01, T-D02, T-D03 (types 43, 40)
extern const ModuleModel kModelTX03;  // signal-conditioning interface T-X03 (type 46)
extern const ModuleModel kModelTD10;  // relay module T-D10 (type 16)
extern const ModuleModel kModelTC01;  // counter module T-C01 (type 54): its inputs and outputs
extern const ModuleModel kModelTO05;  // analog-output module T-O05 (type 50), four isolated outputs
extern const ModuleModel kModelTA06;  // analog-input module T-A06 (type 21), four isolated inputs with 5 V and DIN pins
extern const ModuleModel kModelTA07;  // analog-input module T-A07 (type 20), four isolated inputs with reference and DIN
extern const ModuleModel kModelTF04;  // CAN module T-F04 (type 58), two isolated channels
extern const ModuleModel kModelTF05;  // PROFIBUS DP slave module T-F05 (type 91), two isolated planes
extern const ModuleModel kModelTS07;  // SSI encoder modules T-S07, T-S08, T-S07/M (type 68)
extern const ModuleModel kModelTS03;  // synchronous-serial module T-S03 (type 84), two ESCC channels
extern const ModuleModel kModelTS04;  // serial module T-S04 (type 82), four channels
extern const ModuleModel kModelTS10;  // serial module T-S10 (type 88), eight isolated channels
extern const ModuleModel kModelTS01;  // serial module T-S01 (type 253), eight channels with Vcc
extern const ModuleModel kModelMixed;  // mixed modules T-M02/u, T-M02/i (types 44, 45) and T-M01 (type 112)
extern const ModuleModel kModelTN;    // network modules T-N02, T-N03 (types 81, 80): the transformer
extern const ModuleModel kModelOrbP1x;  // CPU modules ORB-P11, ORB-P12 (types 11, 12)
extern const ModuleModel kModelOrbP14;  // CPU module ORB-P14 (type 14)
extern const ModuleModel kModelBox;     // the box units' controller (ORB-243/244 at slot 12)
extern const ModuleModel kModelTD12;  // opto I/O modules T-D09 .. T-D04 (types 24 to 29)
extern const ModuleModel kModelTX05;  // digital test module T-X05 (type 130): the slots' register block

// The board of the register read in progress (ReadRegisterOnBoard), nullptr for none.
const Board* RegisterBoard();
// The slots' register block (bench/slots.h) of a digital module: a read (its data words the
// pins' levels) and a write.
uint16_t SlotRegisterRead(const Module& m, uint16_t offset, int width);
void SlotRegisterWrite(Module& m, uint16_t offset, int width, uint16_t value);
// What the block's outputs hang on the pins of a T-X01 below the module.
void SlotRegisterLoads(const Module& m, std::vector<PinLoad>& out);

// Outputs that follow voltages of the module's own pins (the T-O05's reference mode): the
// station's loads with those outputs' sources set from a first solution `s`; false when
// none follows (the first solution then stands).
bool FollowReferences(const Module& m, const AdapterSolution& s, std::vector<PinLoad>& loads);

// The model of a module's family (a test's own first), nullptr when it has none.
const ModuleModel* ModelOf(const Module& m);

// The terminators a module's CAN ports have switched on, 120 ohms across CAN-H and CAN-L
// (the T-F04's model hangs its own).
void TerminatorLoads(const Module& m, std::vector<PinLoad>& out);

// The T-F04's ports "CAN0" and "CAN1" (a shipped declarer of the wires), and the report of
// a send's frames to the process's listeners (bench/can_controller.h).
void DeclareCanModulePorts(const Board& board, const Module* module, std::vector<PortSpec>& out);
// The T-F05's port "DP" (bench/dp_slave.h).
void DeclareDpSlavePorts(const Board& board, const Module* module, std::vector<PortSpec>& out);
// A V-44's port "DP" (bench/fieldbus.h).
void DeclareFieldbusMasterPorts(const Board& board, const Module* module, std::vector<PortSpec>& out);
// The SSI module's register bits that read 0 (the bench file's "stuckInputs").
void SetStuckInputs(Module& m, uint16_t bits);
// The voltage the bench file's "fiveVolts" gives a module's 5 V pin, if it gives one.
std::optional<double> FiveVoltsFault(const Module& m, int pin);
// The network modules' port "ETH" (bench/eth_controller.h).
void DeclareEthModulePorts(const Board& board, const Module* module, std::vector<PortSpec>& out);
// An Ethernet port "ETH" on A1-A4 and the windings of its transformer (1 ohm each).
PortSpec EthPortSpec();
void EthTransformerLoads(const Module& m, std::vector<PinLoad>& out);
// The ORB-P11's and ORB-P12's serial port "COM" (bench/cpu_io.h), the ORB-P12's "ETH".
void DeclareCpuModulePorts(const Board& board, const Module* module, std::vector<PortSpec>& out);
void DeclareCpuP14Ports(const Board& board, const Module* module, std::vector<PortSpec>& out);  // its "COM"
struct CanTransmitNote;
bool CanTransmitsListened();
// The T-S03's ports "A" and "B" (bench/serial_module.h).
void DeclareSerialModulePorts(const Board& board, const Module* module, std::vector<PortSpec>& out);
// The T-S04's, T-S10's and T-S01's channel ports "A".. (bench/serial_ports.h).
void DeclarePortSerialModulePorts(const Board& board, const Module* module, std::vector<PortSpec>& out);
// The older family's serial interfaces' lines (bench/interface_lines.h).
void DeclareInterfaceLinePorts(const Board& board, const Module* module, std::vector<PortSpec>& out);
void NotifyCanTransmits(const std::vector<CanTransmitNote>& notes);

// Full scale of a mixed module's input range (millionths of the unit; *unipolar set for
// the ranges from 0), 0 for a code its inputs lack.
double MixedFullScale(uint16_t range, bool* unipolar);
// A CPU module's 16550-style serial port (registers 0..7; its state in the module's ports
// from `keys`, the divisor at keys + 8 and + 9), its line the module's port "COM" at clock /
// divisor baud; modem status bits 4..7 from the voltages at four pins (0: none; null: none).
struct UartSpec {
  uint32_t keys;
  uint32_t clock;
};
uint8_t UartRead(const Board& board, Module& m, const UartSpec& u, uint32_t reg, const int* modemStatusPins);
void UartWrite(const Board& board, Module& m, const UartSpec& u, uint32_t reg, uint8_t value);
constexpr double kModemThreshold = 1.5;  // volts: a modem status input reads 1 above

// Changes the module on the adapter at (board, slot, adapterLayer) in its volatile state;
// the station's digital inputs then switch on the new pin voltages. False, with *error
// set, when there is no bench, no such board or no module on an adapter there.
bool ChangeStationModule(uint16_t board, uint16_t slot, uint16_t adapterLayer,
                         const std::function<void(Module&)>& change, std::string* error);

// Helpers of the models.
// The voltage at a pin of a module on its adapter (0 V off an adapter).
double PinVolts(const Board& board, const Module& m, int pin);
const std::string& PinName(int pin);  // "A1".. "A40"
// A resistor from a pin to the bus ground, made in place (the loads a solve asks for most).
inline void PinToGround(std::vector<PinLoad>& out, int pin, double ohms) {
  PinLoad& load = out.emplace_back();
  load.a = PinName(pin);
  load.ohms = ohms;
}
// A ground pin: to the module's ground unless the bench file opened it.
void GroundPin(const Module& m, int pin, double defaultOhms, std::vector<PinLoad>& out);
// A converter's noise for one reading of a channel, in codes.
double ConverterNoise(const Module& m, uint16_t channel, double defaultCodes);
// A bench file's value for channel or line c, `otherwise` where it gives none.
template <class T>
T ValueOf(const std::map<uint16_t, T>& values, int c, T otherwise) {
  auto it = values.find(static_cast<uint16_t>(c));
  return it == values.end() ? otherwise : it->second;
}
// A converter's reading of `codes`, rounded and clamped to the two's-complement range of
// `bits`; its value is the code times `lsb`.
void ConverterReading(double codes, double lsb, int bits, AnalogReading* out);
// Digital input c's latched comparator at `volts` against its ground: on from its on level
// rising, on above its off level while it was on (`lineOnVolts`, `onVolts`, `onDefault`;
// the same for off).
bool ComparatorOn(const Module& m, int c, double volts, double onDefault, double offDefault);

}  // namespace bench
