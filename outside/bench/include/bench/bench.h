// The bench: a simulated machine of boards and modules of both families, shared by every
// outside library of the process and, through its state on disk, by every process that
// runs on the same bench file.
//
// The outside libraries reach the hardware through Bench::Current(); tests build a bench
// from a JSON text (UseBenchJson), inject faults and inspect the state.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bench/adapter.h"
#include "bench/display_panel.h"
#include "bench/pins.h"
#include "bench/qvx_lab_io.h"
#include "bench/wires.h"
#include "win32/export.h"

KRT_BEGIN_EXPORTS
namespace bench {

using Code = uint16_t;

// Result codes of the newer family's driver (low 16 bits of every ORBW32 result).
namespace orb {
constexpr Code kOk = 0;
constexpr Code kNotInitialised = 0x0101;
constexpr Code kBadParameter = 0x0104;
constexpr Code kInvalidHandle = 0x0106;
constexpr Code kTimeout = 0x0109;
constexpr Code kBoardAbsent = 513;          // no such board configured, or not of this family
constexpr Code kBoardBusy = 0x0501;         // board does not react yet (try again)
constexpr Code kNoModule = 0x0502;          // nothing at that position
constexpr Code kNotCpu = 0x0503;            // the position holds no CPU module
constexpr Code kBoardNotReacting = 1800;    // board configured but not reacting
constexpr Code kModuleNotIdentified = 0x0C02;
constexpr Code kModuleUnknown = 0x85E1;
constexpr Code kFileNotFound = 0x0207;
constexpr Code kZoxRefused = 0x0208;
constexpr Code kTaskNotInstalled = 0x08E0;
constexpr Code kNoMdd = 0x0F02;             // no driver of that program type for the module
constexpr Code kMacroRefused = 0x0A10;
constexpr Code kBlockTooLarge = 0x0A11;
constexpr Code kEepromRange = 0x1B03;
constexpr Code kEepromWordFailed = 0x1C03;
constexpr Code kAreaMissing = 0x1D03;
constexpr Code kAreaExists = 7683;          // 0x1E03
constexpr Code kAreaNoSpace = 0x1F03;
constexpr Code kFlashUnit = 0x0D01;
constexpr Code kFlashAddress = 0x0D02;
constexpr Code kFlashNotErased = 0x0D03;
constexpr Code kChannelCommand = 0x1401;
constexpr Code kChannelValue = 0x1402;
constexpr Code kChannelItem = 0x1403;
constexpr Code kNotCalibrated = 0x1404;     // a corrected channel opened where no calibration exists
constexpr Code kChannelKind = 0x1405;       // the channel does not take this access
constexpr Code kCalibrationOrder = 0x1406;  // a calibration point before the points it follows
constexpr Code kNoMemory = 0x0A20;          // CPU memory address not mapped
constexpr Code kNoRtc = 0x0A30;             // no real-time clock (OS not running it)
constexpr Code kRtcValue = 0x0A31;          // date or time out of range
constexpr Code kPortAddress = 0x0A40;       // no such module port
}  // namespace orb

enum class Family { Orb, Qvx };

// Area 27 of a newer-family module: its production record (22 bytes on the EEPROM).
struct ProductionRecord {
  bool blank = false;  // never written: 22 bytes of 0xFF
  uint16_t version = 4;
  uint32_t serial = 0;
  uint8_t day = 1, month = 1;
  uint16_t year = 2020;
  std::string state;  // up to 11 bytes, kept as written (may lack a terminator)
  uint8_t extra = 0;
  std::vector<uint8_t> Bytes() const;
};

// A module's (or board's) EEPROM: a byte image plus the newer family's numbered areas.
struct Eeprom {
  std::vector<uint8_t> image;
  std::map<uint16_t, std::vector<uint8_t>> areas;
  std::map<uint16_t, uint16_t> checksums;  // area -> checksum written for it (sum of its bytes)
  uint32_t areaSpace = 3022;        // bytes available to all areas together
  Code createFlagOneError = 0;      // answer to a create with flag 1 (0xB0E0, 0xB1E0, 0xB2E0) or 0
  std::set<uint32_t> failingWords;  // word indexes whose reads and writes fail

  uint32_t FreeBytes() const;
  Code Read(uint32_t offset, uint32_t count, uint8_t* out) const;
  Code Write(uint32_t offset, uint32_t count, const uint8_t* data);
  uint16_t Word(uint32_t index) const;
};

// Flash of a CPU module (unit 3). Erased bytes read 0xFF; a write can only clear bits.
struct Flash {
  uint16_t manufacturer = 0x89;
  uint32_t size = 0x100000;
  uint32_t sectorSize = 0x10000;
  std::map<uint32_t, std::vector<uint8_t>> sectors;  // sector index -> contents; absent = erased
  std::set<uint32_t> badSectors;  // sectors whose cells do not take a program (read back 0xFF)

  Code Read(uint32_t address, uint32_t length, uint8_t* out) const;
  Code Write(uint32_t address, uint32_t length, const uint8_t* data);
  Code Erase(uint32_t first, uint32_t lastWord);
};

// A program installed on a CPU module.
// What a task's program and task descriptors hold beyond the task's own fields, as
// orb_task_info answers it (newer family; bench file and durable state).
struct TaskDescriptor {
  uint8_t pdtType = 1;
  uint8_t headSize = 0x20;              // procedure p's address is information headSize + 4p
  std::vector<uint32_t> procedures;     // raw: real-mode segment << 16 | offset, or linear (ARM)
  uint8_t processor = 0, coprocessor = 0, language = 0, programType = 0;
  uint32_t pdtAddress = 0, hypertextAddress = 0;
  uint8_t tdtType = 1, tdtLength = 0x20;
  uint32_t parameterBase = 0;           // the parameter area starts at parameterBase + tdtLength
  uint32_t dataStart = 0x10000;
  std::optional<uint32_t> dataEnd;      // else dataStart + dataSize
  uint16_t infoError = 0;               // a code every orb_task_info of the task answers
  std::vector<std::string> driverTexts; // a driver's function-9 texts (module, revision, company, author)

  bool operator==(const TaskDescriptor&) const = default;
};

struct Task {
  uint16_t number = 0;
  uint16_t program = 0;
  uint16_t type = 0;  // 0 NI, 1 II, 2 DI, 3 TI
  uint16_t level = 0, irq = 0, flags = 0;
  uint32_t dataSize = 0;
  uint8_t version = 1;
  char revision = 'A';
  std::string file;
  std::vector<uint8_t> params;
  std::vector<uint8_t> data;  // the task's data area (dataSize bytes)
  uint8_t state = 0;          // newer family: 0 running, 1 asleep
  uint32_t wakeups = 0;       // newer family: wake-ups received
  // Newer family: the timing a TI task's last wake-up gave it (timer ticks).
  struct TiWakeup {
    uint32_t holdOff = 0, interval = 0, calls = 0;
    uint16_t priority = 0;
  };
  std::optional<TiWakeup> tiWakeup;
  uint32_t fileSize = 0;      // older family: bytes the program occupies in board memory
  TaskDescriptor descriptor;  // newer family
};

struct Cpu {
  uint16_t os = 1;                 // 0 Mini-Zox, 1 ROM-Zox, 2 RAM-Zox, 5 CE, 6 Cezox
  uint32_t osVersion = 0x03020001;
  uint32_t osDate = (2021u << 16) | (6u << 8) | 15u;
  bool romZox = true;              // a ROM Zox is present and can be started
  std::string zox;                 // last image loaded ("ROM" or a path)
  uint64_t runningAt = 0;          // the OS runs from this time on (ms on the bench clock)
  uint32_t zoxStartMs = 0;         // how long a Zox load takes before the OS runs
  uint32_t mddLoadMs = 0;          // how long installing a module driver on it takes
  bool zoxLoadReportsError = false;  // the load answers an error, yet the OS runs later
  std::string loader = "1A";       // version characters of the loader task (0x20); empty = none
  uint16_t maxParams = 1024, maxAnswer = 1024;
  Flash flash;
  bool hasFlash = true;
  std::map<uint16_t, Task> tasks;
  std::map<uint16_t, Task> resident;  // programs the module starts with (bench file), again after a reset
  std::map<uint32_t, uint8_t> indexed;  // (port << 8 | register) -> value
  // CPU-side spaces: memory (4 KiB pages; absent = 0), I/O words and bytes, host blocks.
  uint32_t ramSize = 0x100000, ramFreeStart = 0x40000, ramFreeEnd = 0xFFFFF;
  std::map<uint32_t, std::vector<uint8_t>> memory;
  std::map<uint32_t, uint16_t> io;    // I/O address -> last value (words and bytes)
  uint32_t nextHostBlock = 0x00D00000;  // where orb_allocate_ram places the next block
  std::map<uint16_t, uint32_t> progVersions;  // code (0x90, 0x100, 0x102) -> version word
  // Real-time clock: seconds from 2000-01-01 at `rtcAt` (bench ms), status and mode word.
  uint32_t rtcSeconds = 0;
  uint64_t rtcAt = 0;
  uint16_t rtcStatus = 0x0004;  // bit 7 halts the clock's updates (SET), bit 2 binary mode
  std::vector<uint16_t> rtcOverride;  // 7 words answered as they are (out-of-range tests)
  std::vector<uint16_t> rtcWritten;   // the last 7 words a set gave, weekday included
  DisplayPanel panel;                 // the kit board's LCD panel (bench/display_panel.h)
  // Task 0, the OS's own parameter area: the date suffix (bytes 30-37) and the interrupt of
  // the TI tasks (byte 0x139).
  std::string osSuffix = "Rel.3.02";
  uint8_t tiInterrupt = 0x1C;
  std::string systemIns;  // path of the INS file last installed into the flash
  uint8_t led = 0;        // the on-board LED (macros 30, 31, 33)
  // The address of the boot monitor's last start command (macro 24 06 with an address).
  std::optional<uint32_t> programStart;
  // What the loader made of the flash's installations when the OS last started: empty
  // before any start, "accepted", or the first check that failed.
  std::string installCheck;
};

// A channel's calibration as the module keeps it, per channel index and kind.
// Inputs: the raw readings taken at the two reference values (raw1, raw2) correct linearly
// between them. Outputs: the codes driven for the two reference values (raw1, raw2) and
// the values measured there (act1, act2) give the inverse that makes the output hit its
// value.
struct Calibration {
  int32_t ref1 = 0, ref2 = 0, act1 = 0, act2 = 0;
  uint8_t have = 0;  // bits 0..3: ref1, ref2, act1, act2 received
  int32_t raw1 = 0, raw2 = 0;
};

// A boot monitor that a board or module serves on a serial port of the PC (bench file key
// "bootMonitor"; see bench/boot_monitor.h).
struct BootMonitorSpec {
  uint16_t com = 0;               // the PC's port, COM<com>
  uint32_t onAfterTokens = 0;     // switches itself on after this many tokens (0: only by SwitchBootMonitor)
  uint32_t headerVersion = 2;     // the ORB-P14's info header at 0x20000 as delivered
  uint32_t imageStart = 0x40000;
  uint32_t pieceBytes = 0;        // answers in pieces of this many bytes (0: whole) ...
  uint32_t pieceMs = 0;           // ... this long apart on the bench clock
};

// A V-44's PROFIBUS DP master (bench/fieldbus.h). The bench file fixes its versions and the
// mode it powers up in; its mode and configuration are volatile hardware state.
struct FieldbusMaster {
  uint8_t fpgaVersion = 0x12;  // bench file "fpgaVersion"
  uint8_t firmware = 0x21;     // bench file "firmware": byte 4 of its status record
  uint8_t startMode = 0x40;    // bench file "startMode": its mode at power-up
  uint8_t mode = 0x40;         // 0x40 stop; 0x00 offline (a new configuration waits for a reset)
  std::string configName;      // the configuration downloaded last (its path as given), ...
  uint32_t configSize = 0;     // ... its size and ...
  uint64_t configHash = 0;     // ... the FNV-1a hash of its bytes
};

struct Module {
  uint16_t slot = 0, layer = 0;
  std::string kind;        // e.g. "T-A06"; a carrier's chip is named after the carrier
  Family family = Family::Orb;
  bool central = false;    // the carrier's own chip
  uint16_t type = 0;
  uint16_t variant = 0;
  uint16_t version = 0x0141;  // high byte number, low byte letter code
  uint16_t info1 = 0, info2 = 0;
  uint32_t serial = 0;
  bool reacts = true;
  Code identifyError = 0;  // 0xC02 / 0x85E1: present but not identified
  bool mddNoHandle = false;  // a fault: loading its driver succeeds without giving a handle
  uint16_t chipVersion = 0x0319;
  uint32_t averaging = 16;  // values a channel averages (channel item 65)
  std::set<int32_t> refusedValues;  // calibration values a channel refuses
  Eeprom eeprom;
  std::optional<Cpu> cpu;
  std::optional<Adapter> adapter;               // the test adapter T-X01 (bench/adapter.h)
  std::map<uint32_t, Calibration> calibration;  // key: channel << 16 | channel kind
  std::map<uint32_t, std::vector<uint8_t>> stamps;  // calibration stamps (28 bytes) by the same key
  bool uncalibrated = false;  // its analog channels have no factory calibration
  // Channels and ranges without factory calibration (channel << 16 | range code; bench file
  // "uncalibratedRanges": {"channel": [range codes]}).
  std::set<uint32_t> withheldCalibration;
  // Signals at the module's channels (millionths of the channel's unit: µV, nA, ...).
  std::map<uint16_t, int32_t> signals;  // applied to analog inputs (bench file, tests)
  std::map<uint16_t, int32_t> held;     // analog outputs: the value last written (read back)
  std::map<uint16_t, int32_t> outputs;  // analog outputs: the value the output really drives
  double gainError = 0;                 // converter error of uncorrected readings and outputs
  int32_t offsetError = 0;
  // The analog converter's resolution: 2^converterBits steps over `span` (millionths of the
  // unit, centred on 0). Raw readings and the codes an output drives are whole steps.
  uint8_t converterBits = 16;
  uint32_t span = 20000000;
  std::vector<int32_t> noiseCounts;     // counts added to successive conversions, repeating (none: no noise)
  int32_t outputLimit = 10000000;       // outputs are clamped to +- this value
  uint64_t digitalIn = 0;               // levels applied to the digital lines (bit = line)
  std::map<uint16_t, double> pulses;    // square waves on digital lines: line -> Hz (bench/pulses.h)
  uint64_t digitalOut = 0;              // levels the module drives
  uint64_t outputLines = 0;             // lines switched to output (controls 171/172)
  uint64_t digitalLatch = 0;            // older family: line levels at the last trigger
  uint64_t inputLatch = 0;              // inputs on a test adapter: what each line's comparator holds
  std::map<uint16_t, uint32_t> controls;  // older family: control registers by index
  std::map<uint16_t, int32_t> sampled;    // older family: converter counts of the last sample trigger
  std::map<uint16_t, uint32_t> counters;  // counter / timer values by channel
  std::map<uint16_t, uint64_t> timerAt;   // a running timer: bench time its count was loaded at
  std::vector<uint8_t> leds = std::vector<uint8_t>(16, 0);  // one byte per LED
  std::vector<uint16_t> rangeCodes;     // answer of a configuration channel's block read
  std::map<uint32_t, uint32_t> ports;   // module ports written (0x40 enable, 0x42 window base)
  std::map<uint32_t, uint32_t> stuckBits;  // module ports whose bits read 0 whatever was written (bench file)
  uint8_t mddId = 0;                    // EEPROM byte 15 (high byte of the variant word)
  std::optional<uint16_t> answersVariant;  // a module that identifies as another variant than it is
  PinSettings pins;                     // its pins on a test adapter (bench/pins.h)
  std::vector<PinLoad> wiring;          // what the operator wired on its connector pins (volatile; bench/pins.h)
  bool watchdogReleased = false;        // digital I/O: the watchdog released the output port
  uint32_t interruptEdges = 0;          // rising edges its interrupt input (line 0) saw on an adapter
  // The edges each input line saw on an adapter that its counters count (rising ones; both
  // with the `bothEdges` fault).
  std::map<uint16_t, uint32_t> lineEdges;
  std::optional<BootMonitorSpec> bootMonitor;  // the ORB-P14's boot monitor
  double noise = 0;                     // standard deviation of its analog inputs' noise (millionths of the unit)
  double temperature = 35;              // T-M02, T-M01: the module's temperature (°C) at its sensor
  uint32_t noiseSeed = 1;               // seed of its noise generator
  bool calibrationErased = false;       // EEPROM word 40 was written 0: the calibration goes at the next reset
  // Its ports' wiring where no adapter is below (bench file "serial", "can", "ethernet": port
  // -> "crossed", "loopback", "open", a bus or segment name) and their faults ("wireFaults").
  std::map<std::string, std::string> portWiring;
  std::map<std::string, PortFaults> wireFaults;
  std::set<std::string> terminators;    // CAN ports whose terminator is on (volatile)
  std::optional<FieldbusMaster> master;  // a V-44's fieldbus master
  bool IsCpu() const { return cpu.has_value(); }
};

struct QuorParams {  // connection details for the board list record
  uint32_t address = 0x300, interrupt = 5, dma = 0, pollCount = 0, busType = 0, controlAddress = 0;
  uint32_t identifier = 0;
  uint32_t port = 1, speed = 115200, pcParam = 0, rtParam = 0, blockSize = 512;
  std::string server;
  uint32_t connectionNumber = 0;
};

// The older family's flash device of a board (read through the driver's flash calls and,
// as board memory, at 0xFFF80000 + offset). Erased bytes read 0xFF; programming clears bits.
// The top 64 KiB hold the board's Zox as it left the factory (a ROM-Zox image carrying the
// board's ROM version, no byte of it erased) until that part is erased.
struct QvxFlash {
  bool present = false;
  std::string romVersion;                // the version text of the factory Zox (the board's ROM version)
  uint8_t maker = 0x01, device = 0xA4;
  uint8_t sizeExp = 19, sectorExp = 16;  // 512 KiB of 64 KiB sectors
  uint8_t organisation = 0;
  std::set<uint16_t> protectedSectors;
  int32_t eraseMs = 0;                   // an erase job is done this long after it started; -1 never
  std::map<uint32_t, std::vector<uint8_t>> sectors;  // absent = as delivered: erased, Zox at the top
  uint8_t softState = 0;                 // 0 idle, 1 erase state, 3 program state
  std::map<uint8_t, uint64_t> jobs;      // erase job -> bench time it is done at (UINT64_MAX never)
  uint8_t lastJob = 0;
  uint32_t Size() const { return 1u << sizeExp; }
  uint32_t SectorSize() const { return 1u << sectorExp; }
  uint8_t ByteAt(uint32_t offset) const;
  // The bytes of a sector, made present (as delivered) for programming.
  std::vector<uint8_t>& Writable(uint32_t sector);
  void EraseSector(uint32_t sector);
  static constexpr uint32_t kZoxSize = 0x10000;
};

// The older family's side of a board: its operating system (Zox), tasks, EEPROM stores,
// memory, ports and flash. Everything here is kept on disk except where noted.
struct QvxBoard {
  // What the bench file fixes.
  std::string romVersion = " 3B.01R", ramVersion = " 3B.01", miniVersion = " 1E.00";
  std::string imageVersion;  // the version the system a reset loaded carries (RAM image, flash ROM Zox); empty: the bench file's
  uint8_t cardKind = 0, cardRevision = 1;  // lab board: kind 0 h, 1 a, 2 d, 3 i; revision 1 A, 2 B
  uint8_t cpuType = 4, cpuRevision = 1, manufacturer = 1, coprocessor = 4, clockMHz = 33;
  uint16_t timerKHz = 119;                 // timer clock / 10
  uint32_t memA = 0x10000, memB = 0x9FFFF, memC = 0x30000;  // lowest, highest, first free
  bool srqBroken = false;                  // SRQ triggers do not reach the PC
  std::map<uint16_t, uint8_t> fpga;        // FPGA version ports
  uint8_t picMask[2] = {0xB8, 0xFF};       // 8259 master / slave interrupt masks
  uint8_t picRequest[2] = {0, 0};          // 8259 master / slave request lines (IRR); tests change them

  // What changes.
  uint8_t os = 1;                 // 0 Mini-Zox, 1 ROM-Zox, 2 RAM-Zox
  std::string zox = "ROM";        // image the board last started from
  bool started = false;           // the driver has started (or reset) the board once
  std::map<uint16_t, Task> tasks; // task 0 is the operating system's own
  std::map<uint16_t, std::vector<uint16_t>> areas;  // EEPROMs beyond the board's and the modules'
  std::map<uint16_t, std::vector<uint16_t>> copy;   // the driver's EEPROM copy per slot
  std::map<uint32_t, std::vector<uint8_t>> ram;     // 4 KiB pages of board memory; absent = 0
  std::map<uint16_t, uint8_t> ports;                // last byte written per port
  uint8_t picRead[2] = {0, 0};    // 8259 read register selected by OCW3 (0 IMR, 0x0A IRR, 0x0B ISR)
  int8_t interruptEdge = -1;      // the edge port set written last: -1 none, 0 positive, 1 negative
  uint32_t srqCount = 0;
  uint8_t srqArmed = 0;           // SRQ trigger sequence seen so far
  std::vector<uint8_t> set4 = std::vector<uint8_t>(104, 0);  // parameter set 4
  std::vector<uint8_t> serialRx[2];                          // lab board serial ports' received bytes
  // Base-board devices behind the module driver's channels.
  uint8_t leds[2] = {0, 0};       // the internal and the external LED
  struct Timer {
    uint32_t interval = 0;        // us, as last written
    bool running = false;         // started by command 166, stopped by 167
  };
  Timer timers[3];                // A, B, C
  // The real-time clock: the host's local time until a write sets it; from then on the
  // time written, running on the bench clock.
  // Serial channels A and B of the module driver (device 0x801): the settings word last
  // applied, what waits to be received (what was sent, looped back, and what a test or the
  // bench file puts on the line) and until when the transmitter is busy. The lab board's
  // ports receive into serialRx; their transmitter is busy until serial[n].busyUntilMs too.
  struct SerialLine {
    uint16_t settings = 0;
    std::vector<uint8_t> rx;
    uint64_t busyUntilMs = 0;
  };
  SerialLine serial[2];
  bool clockSet = false;
  int64_t clockSeconds = 0;       // the time set, in seconds since 1970-01-01 00:00 of its calendar
  uint64_t clockSetAtMs = 0;      // the bench clock when it was set
  QvxFlash flash;
  QvxLabIo lab;                   // the lab board's own I/O (bench/qvx_lab_io.h)
};

struct Board {
  uint16_t number = 0;
  Family family = Family::Orb;
  std::string kind;          // "ORB-238", "QVX-8", ...
  uint16_t type = 0;         // real carrier / board type code
  uint16_t configuredType = 0;  // the type the board list gives (16/32 for generic Tarbus boards)
  int32_t connection = 0;    // board list connection kind (0/3 local, 1/5 serial, 2/4 remote, 6 TCP/IP)
  uint16_t version = 0x0141;
  uint32_t serial = 0;
  bool reacting = true;
  uint32_t resetMs = 0;      // a reset takes this long
  bool pcDrivers = true;     // module drivers can run on the PC for this board
  uint64_t readyAt = 0;      // reacting again from this time on
  uint16_t timeout = 0;      // last orb_set_timeout value
  uint32_t led = 0;
  bool flash = false;        // older family: the board has a flash (EEPROM word 27 = 0x410)
  QuorParams quor;
  Eeprom eeprom;             // the board's own EEPROM (older family slot 0)
  QvxBoard qvx;              // older family only
  std::vector<Module> modules;
  std::optional<BootMonitorSpec> bootMonitor;  // the carrier's boot monitor
  uint32_t cleanBoots = 0;   // clean boots its boot monitor made
  // Its links' ports' wiring and faults (bench file "links": link letter -> the keys of a
  // module's), by "link/port" ("A/CAN0").
  std::map<std::string, std::string> portWiring;
  std::map<std::string, PortFaults> wireFaults;

  Module* ModuleAt(uint16_t slot, uint16_t layer);
  const Module* ModuleAt(uint16_t slot, uint16_t layer) const;
};

// A fault: the next `count` calls of `call` (after `skip` passing ones) on the given place
// fail with `code`. count < 0 fails forever. Unset board/slot/layer match any.
struct Fault {
  std::string call;
  Code code = 0;
  int count = 1;
  int skip = 0;
  std::optional<uint16_t> board, slot, layer;
  uint16_t detail = 0;  // older family: message of a class-5 request, or the driver's diagnosis word
  std::optional<uint32_t> sector;  // flash calls: only those touching this sector
};

// An older-family board's type as the driver reports and starts it: the card type written
// into its parameter set 4 (u32 at byte 16) when not 0, else the bench file's kind.
uint16_t QvxCardType(const Board& board);

// The operating-system version an older-family Zox image carries (its "Zox version: "
// line within the first 4 KB, the text up to the line's end, at most 16 characters), as
// the board reports it once the image runs: with one leading blank. Nothing when the image
// names none.
std::optional<std::string> ZoxImageVersion(std::string_view image);

// The bench clock: milliseconds. Every duration of the bench is "done at time T" on it.
uint64_t NowMs();
void SetClockSource(std::function<uint64_t()> source);  // empty = the real clock

struct WireCache;

class Bench {
 public:
  // The process's bench, loaded at first use from KRT32_BENCH, $KRT32_HOME/bench.json or
  // the installation's default bench. nullptr when that failed; LoadError() says why.
  static Bench* Current();
  static std::string LoadError();

  // Builds a bench from a bench file's text. `origin` names it in messages and identity.
  static std::unique_ptr<Bench> FromText(const std::string& text, const std::string& origin,
                                         std::string* error);
  static std::unique_ptr<Bench> FromFile(const std::string& hostPath, std::string* error);

  // Replaces the process's bench (tests). nullptr forgets it, so the next Current() loads.
  static void Install(std::unique_ptr<Bench> bench);

  ~Bench();

  const std::string& Origin() const { return origin_; }
  const std::string& Identity() const { return identity_; }
  std::string StateDir() const;  // $KRT32_HOME/bench/<identity>

  std::vector<uint16_t> BoardNumbers() const;
  bool HasBoard(uint16_t number) const;

  // Reads a board's current state (reloaded when another process changed it).
  // f gets nullptr when there is no such board.
  template <class F>
  auto View(uint16_t board, F f) {
    std::unique_lock lock(Lock());
    return f(static_cast<const Board*>(Fresh(board)));
  }
  // The same unless another process holds the board's shared state now: then false, f not
  // called (for a reader that holds another board's and must not wait).
  template <class F>
  bool ViewIfFree(uint16_t board, F f) {
    std::unique_lock lock(Lock());
    bool busy = false;
    const Board* b = Fresh(board, &busy);
    if (busy) return false;
    f(b);
    return true;
  }
  // Changes a board's state under the state file's lock, starting from its newest state
  // on disk; the change is written when f returns 0. Returns f's code (kBoardAbsent when
  // there is no such board).
  Code Change(uint16_t board, const std::function<Code(Board&)>& f);
  // The same for a change of volatile hardware state only (relays, DAC and output values,
  // lines, LEDs, counters, timers, ports, signals, the board's time-out and LED): it costs
  // about what a register write costs. What f changes beyond that is not kept. On an error
  // of f the volatile state is as before.
  Code ChangeVolatile(uint16_t board, const std::function<Code(Board&)>& f);

  // Faults. Check() counts the call and answers the code it should fail with, or 0.
  void Inject(const Fault& fault);
  void ClearFaults();
  Code Check(const std::string& call, uint16_t board, std::optional<uint16_t> slot = {},
             std::optional<uint16_t> layer = {}, uint16_t* detail = nullptr);
  // The same for a flash call on sectors first..last: a fault with a sector matches only
  // when that sector lies in the range; one without matches as Check() does.
  Code CheckSectors(const std::string& call, uint16_t board, uint16_t slot, uint16_t layer, uint32_t first,
                    uint32_t last);

  // Versions the older family's driver library and kernel driver report (bench file keys
  // "qvxLibVersion", "qvxDriverVersion"; a driver version 0 means it is not installed).
  uint32_t QvxLibVersion() const;
  uint32_t QvxDriverVersion() const;

  // Service requests raised by simulated hardware (request word, e.g. slot << 8 | x) go to
  // the listener of the older family's driver (one per process), on the raising thread.
  using ServiceListener = std::function<void(uint16_t board, uint32_t request)>;
  void SetServiceListener(ServiceListener listener);
  void RaiseServiceRequest(uint16_t board, uint32_t request);

  // Channels the newer family's driver holds open in this process, with the descriptor
  // bytes each was opened with (tests see what the suite opened and left open).
  void NoteChannelOpened(uint32_t handle, uint16_t board, uint16_t slot, uint16_t layer,
                         std::vector<uint8_t> descriptor);
  void NoteChannelClosed(uint32_t handle);
  void ForgetChannels();
  // The descriptors of the channels open on the module at (board, slot, layer), in the
  // order they were opened.
  std::vector<std::vector<uint8_t>> OpenChannels(uint16_t board, uint16_t slot, uint16_t layer) const;

  // The machine's wires in this process (bench/wires.h), made at first use.
  WireCache& Wires();

  // The driver's pending error of each family (per process).
  void SetPending(Family family, Code code);
  Code Pending(Family family) const;
  void ClearPending(Family family);

 private:
  Bench();
  std::recursive_mutex& Lock();
  Code Match(const std::string& call, uint16_t board, std::optional<uint16_t> slot, std::optional<uint16_t> layer,
             std::optional<std::pair<uint32_t, uint32_t>> sectors, uint16_t* detail);
  Board* Fresh(uint16_t board, bool* busy = nullptr);  // busy: only if the live file's lock is free
  void Sync(uint16_t board, const std::string& dir);
  void Reload(uint16_t board, const std::string& dir);
  Code PublishLive(uint16_t board);
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string origin_, identity_;
};

// The older family's EEPROM stores of a board. Area 0 is the board's own EEPROM, areas 1 to
// 10 the modules' in those slots; a QVX-6 adds its SCC EEPROMs (areas 1 to 3 where no
// module sits) and its J-Port links (32, 34, 35, 36; 37 holds no words). The driver keeps a
// copy of each, loaded when the board is first started and at every reset, and refreshed by
// every direct write, so that what was written to a module is what the copy shows.
int QvxDirectWords(const Board& board, uint16_t area);  // -1: no such EEPROM
bool QvxReadDirect(const Board& board, uint16_t area, uint16_t word, uint16_t* value);
bool QvxWriteDirect(Board& board, uint16_t area, uint16_t word, uint16_t value);
void QvxReloadCopy(Board& board);
// The operating system's parameter area (task 0), from the board's description.
void QvxFillTaskZero(Board& board);

// The installation's base folder (host path): the parent of the folder that holds bench.so.
std::string InstallationBase();

// Test helpers: build the process's bench from a JSON text (throws std::runtime_error with
// the load message when the text is not a valid bench).
Bench& UseBenchJson(const std::string& json);

// Knowledge of the kinds of boards and modules the bench can simulate.
struct ModuleKind {
  const char* name;
  Family family;
  uint16_t type;
  bool cpu;
};
const ModuleKind* FindModuleKind(const std::string& name);
// The resolution of a newer-family module's analog converter by type and variant (bits).
uint8_t DefaultConverterBits(uint16_t type, uint16_t variant);

// Noise of a module's analog inputs: the next sample of its Gaussian series (standard
// deviation `noise`, seeded with `noiseSeed`), 0 for a module without noise. The series is
// kept per process and module position, so it repeats for a fresh process.
double AnalogNoise(const Module& m);
// The next of a newer-family module's `noiseCounts` (converter steps added to its
// successive conversions, repeating), 0 for a module without them; kept as the noise is.
int32_t AnalogNoiseCount(const Module& m);
void ResetAnalogNoise();
// The converter's code that a raw data channel (descriptor flags bit 1) reads for an
// uncorrected value, in the width the module's driver delivers it: T-A06 24 bits and T-A01
// 14 bits, neither sign-extended; T-A07 32 bits; T-A05 16 bits offset binary. `range` is
// the range code of a T-A01 or T-A05 channel. Other modules give the value itself.
uint32_t RawDataCode(const Module& m, uint16_t range, int64_t uncorrected);

// The mixed modules' analog inputs (T-M02 types 44 and 45, T-M01 type 112; mixed_inputs.cpp).
bool MixedModule(const Module& m);
// What an internal measuring point (inputs 4 to 7) reads: the reference, the 3.3 V supply,
// ground and the temperature sensor; none for another input or module.
std::optional<int32_t> MixedInternalPoint(const Module& m, uint16_t index);
// Whether the module's input `index` takes the range code.
bool MixedInputRangeOffered(const Module& m, uint16_t index, uint16_t range);
// The converter's code of an uncorrected reading: T-M02 12 bits, T-M01 14 bits, straight
// binary on the unipolar ranges and two's complement on the bipolar ones, not sign-extended;
// 0 on a range code the module lacks.
uint32_t MixedRawCode(const Module& m, uint16_t range, int64_t uncorrected);
// EEPROM word 40 written 0 erases an analog module's calibration: NoteEepromWrite marks it
// after a write of the module's EEPROM; at the carrier's next reset DropErasedCalibration
// drops its calibration, after which it opens corrected channels no more until it is
// calibrated again.
void NoteEepromWrite(Module& m, uint32_t offset, uint32_t count);
void DropErasedCalibration(Module& m);

// The loader's look at a CPU module's flash when its OS starts: a present version-3 header
// at 0 (and one at its User start) with the install record's values and its INF range below
// the Zox area, the loader image behind it, and for every module driver its INF names the
// program's signature at its flash range. An accepted installation at 0 makes the loader
// task answer the loader image's version characters. Sets cpu.installCheck.
void CheckFlashInstallations(Cpu& cpu);

// The values the driver of this process was last asked to put out on each analog output
// (before the module limited them to its range), by board, slot, layer and output.
void NoteOutputAsked(uint16_t board, uint16_t slot, uint16_t layer, uint16_t output, int64_t value);
std::optional<int64_t> OutputAsked(uint16_t board, uint16_t slot, uint16_t layer, uint16_t output);
void ForgetOutputsAsked();

}  // namespace bench
KRT_END_EXPORTS
