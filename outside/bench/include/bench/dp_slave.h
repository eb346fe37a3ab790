// The T-F05 PROFIBUS DP slave module (type 91) and the DP master stations of the bench.
//
// The module has one DP port, "DP" (serial, RS-485): both of its slave channels are
// stations on that line, each with the address its driver channel gives. Each channel is an
// SPC3 controller:
//  - opened, it leaves offline for passive idle and searches the rate of the traffic on its
//    line: its receiver tries the rates 12 M to 9600 in turn (8 data bits, even parity, one
//    stop bit) until a telegram arrives whole, then reports the rate (event 8 with the rate
//    code) and keeps it (watchdog state baud control);
//  - a master's parameters take it to wait for configuration (event 4 with 16; parameters
//    marked wrong: event 1); the master's check of the configuration against the identifier
//    bytes the driver wrote (taken at control 166) gives data exchange (event 4 with 32,
//    watchdog state DP control) when they are equal, else event 2 with the offset of the
//    first differing byte (255 for a different length);
//  - in data exchange each master cycle puts the master's output bytes into the output
//    slots in slot order and takes the input slots' data in slot order;
//  - in data exchange a watchdog not triggered within the master's watchdog time gives
//    event 9 and wait for parametrization (event 4 with 0);
//  - a global control gives event 5 with its command bits, a new address event 7 with it;
//  - a line silent for kDpSilenceMs after traffic gives event 3: offline, rate search again.
//
// A master station is a test port of the wires ("test/NAME") joined to a port's line: the
// bench file's "dpMaster" of the module joins the module's own DP line when its driver
// opens a slave channel, unless a cable of the bench file joins the DP port elsewhere: the
// master then sends from the cable's far end, so that an unplugged cable leaves the slaves
// without it. A test joins one through JoinDpMaster. Every cycleMs it sends one
// telegram to its slave's address at its rate and waits for the answer: parameters, then
// the configuration check, then data exchange (a slave that fell back is parameterised
// again); each telegram and answer is characters on the line (11 bits each), so an
// exchange takes its time on the bench clock and a station the line does not reach hears
// nothing. The stations and masters run in the process whose driver opened them: the
// driver calls RunDpStations when DpNextDueNs says.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/wires.h"
#include "win32/export.h"

KRT_BEGIN_EXPORTS
namespace bench {

struct Module;

constexpr uint16_t kDpSlaveModuleType = 91;
constexpr uint32_t kDpSilenceMs = 500;
constexpr uint8_t kDpBroadcast = 127;

// Whether the module is a T-F05 (and not a test adapter).
bool IsDpSlaveModule(const Module& m);

// The rate of a rate code (0 12 M .. 9 9600), 0 for another code.
uint32_t DpBaud(uint8_t code);

// A master station's settings (the bench file's "dpMaster": "address" of its slave,
// "baud" rate code, "config" the identifier bytes it expects as hex text, "watchdogMs",
// "cycleMs", "outputs" its output bytes as hex text).
struct DpMasterSpec {
  uint8_t address = 3;
  uint8_t baudCode = 4;
  std::vector<uint8_t> config;
  uint32_t watchdogMs = 200;
  uint32_t cycleMs = 10;
  std::vector<uint8_t> outputs;
};
// The master the bench file gives the module, if any.
std::optional<DpMasterSpec> BenchDpMaster(const Module& m);

// ---- Master stations (tests) ----
// Joins master NAME to the line of `target` (a port's address); a master of that name is
// replaced.
WireResult JoinDpMaster(const std::string& name, const std::string& target, const DpMasterSpec& spec);
// Takes the master away (its test port leaves the line).
void LeaveDpMaster(const std::string& name);
bool DpMasterPresent(const std::string& name);
// Sends a global control with these command bits at its next cycle.
bool DpMasterControl(const std::string& name, uint8_t command);
// Gives its slave a new address at its next cycle; the master then addresses that one.
bool DpMasterSetSlaveAddress(const std::string& name, uint8_t address);
// Its parameters from now on marked wrong (or right again); the master parameterises again.
bool DpMasterMarkParametersWrong(const std::string& name, bool wrong);
// What it received from its slave in the last data exchange.
std::vector<uint8_t> DpMasterInputs(const std::string& name);
// Whether it is in data exchange with its slave.
bool DpMasterExchanging(const std::string& name);
// A master that sends from a module's own port (a V-44's "DP"), not from a test port; a
// master of that name is replaced. LeaveDpMaster takes it away.
void StartDpMasterAt(const std::string& name, const std::string& port, const DpMasterSpec& spec);
// Sets output byte `offset` that it sends its slave in the next data exchanges.
bool DpMasterSetOutput(const std::string& name, size_t offset, uint8_t value);
// Whether its slave answered in the last bus cycle (data exchange; the stations ran since).
bool DpMasterSlaveAnswered(const std::string& name);
// The name of the master the bench file gives the module at `port` (its DP port's address).
std::string BenchDpMasterName(const std::string& port);

// ---- Slave stations (the driver) ----
struct DpEvent {
  std::string port;  // the module's DP port
  int channel = 0;
  uint8_t code = 0, parameter = 0;
};
// Opens channel 0 or 1 of the module's DP port at `address` (passive idle, rate search);
// `master`, when given, is the bench file's master of the line, joined unless there.
WireResult OpenDpSlave(const std::string& port, int channel, uint8_t address,
                       const std::optional<DpMasterSpec>& master = std::nullopt);
void CloseDpSlave(const std::string& port, int channel);
// Control 167: the slave goes back to passive idle (waits for parameters and answers no
// telegram) until the next control 166.
void StopDpSlave(const std::string& port, int channel);
// How many slave channels the module has: a T-F05-1 (variant 0) channel 0 only, else two.
int DpSlaveChannels(const Module& m);
bool DpSlaveOpen(const std::string& port, int channel);
// The identifier bytes the driver wrote (244 at most); control 166 makes them the
// configuration a master's check is compared with.
void WriteDpConfiguration(const std::string& port, int channel, const std::vector<uint8_t>& bytes);
void StartDpConfiguration(const std::string& port, int channel);
// The configuration taken at the last control 166 (what a master's check is compared with).
std::vector<uint8_t> DpSlaveConfiguration(const std::string& port, int channel);
void TriggerDpWatchdog(const std::string& port, int channel);
// A slot's data: an input slot's bytes for the master, an output slot's from it.
void WriteDpSlot(const std::string& port, int channel, uint16_t slot, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadDpSlot(const std::string& port, int channel, uint16_t slot);
// The SPC3 status word: bit 0 passive idle, DP state in bits 4-5, watchdog state in 6-7,
// rate code in 8-11 (found, or being tried while the search goes on), the controller's
// version in 12-15.
uint16_t DpSlaveStatus(const std::string& port, int channel);
constexpr uint16_t kSpc3Version = 3;

// Runs the stations and masters of this process up to now on the bench clock; the events
// of the slaves, in order.
std::vector<DpEvent> RunDpStations();
// When they next have something to do (bench nanoseconds), UINT64_MAX for nothing.
uint64_t DpNextDueNs();
// Whether a station or master is there at all.
bool DpStationsActive();
// Forgets every station and master of this process (a test's end).
void ResetDpStations();

}  // namespace bench
KRT_END_EXPORTS
