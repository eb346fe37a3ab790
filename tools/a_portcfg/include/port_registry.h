// The serial interfaces' configuration in the registry, as the assistant reads and writes
// it: the suite's COMCONF key (the program folder and the configuration names) and the
// serial driver's service key with one device subkey per configured interface and the
// program subkeys of the board-side programs that the interface needs.
//
// Every operation works on the interface record of one interface position. Failures that
// the user must see are shown where they happen, in a box titled kMessageTitle; missing or
// mistyped device values are gathered in the record's state bits and reported once.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace portcfg {

inline constexpr const char* kComConfKey = "Software\\Quorva\\KRT32\\COMCONF";
inline constexpr const char* kServiceKey = "System\\CurrentControlSet\\Services\\QvxCom";
inline constexpr const char* kSerialCommKey = "HARDWARE\\DEVICEMAP\\SERIALCOMM";
inline constexpr const char* kMessageTitle = "Quorva Communication";

// The largest ParBlock value (start offset and data) of the configuration.
inline constexpr size_t kMaxParBlockBytes = 256;

// State bits of an interface record.
enum PortState : uint32_t {
  kRegistryWritable = 0x0001,   // the driver's service key opened for writing
  kDeviceKnown = 0x0002,        // the interface's device subkey is open
  kMayInstallDrivers = 0x0004,  // the service manager opens with create rights
  kDriverServiceExists = 0x0008,
  kDriverRuns = 0x0010,
  kDriverOpen = 0x0020,         // the driver's control device is open
  kParameterError = 0x0040,     // a device parameter is missing or wrong
  kConfigPresent = 0x0080,      // "Config" present
  kComNamePresent = 0x0100,     // "DosDevices" present
  kDriverKnowsDevice = 0x0200,
  kChanged = 0x0400,            // changed and not yet installed
  kDeviceRemoved = 0x0800,
  kCloseQuietly = 0x1000,
  kProgramsRunning = 0x2000,
  kWizard = 0x4000,
};

// One interface position (board, slot, interface index) and what is known of it. Allocated
// zero-filled by the assistant's entry and owned by its sheet.
struct PortInterface {
  uint32_t board;
  uint32_t slot;            // 0: the board's own interface
  uint32_t interfaceIndex;
  uint32_t boardType;       // 6, 7 or 8
  uint32_t commTask;        // "QvxSerLoop"
  uint32_t commProgram;     // "ProgNr" of "QvxProg0"
  uint32_t state;           // PortState bits
  uint32_t interfaceKey;    // board * 0x10000 + slot * 0x100 + interface index ("IfcKey")
  uint32_t sccType;         // 0 unknown, 1 SCC 8530, 2 ESCC 85130, 3 ESCC 85230
  uint32_t clockWord;
  uint32_t moduleId;        // EEPROM word 0 of the slot; 0 for the board's own interface
  uint32_t revision;
  uint32_t configVersion;   // "ConfigVersion"
  uint32_t physicalKind;
  uint32_t autoload;        // "QvxComLd"
  HKEY serviceKey;          // "Services\QvxCom", opened by ReadDeviceConfig
  HKEY deviceKey;           // the interface's device subkey, while known
  HANDLE driver;            // the driver's control device, or invalid
  char deviceName[16];      // "Device%d"
  char comName[8];          // "DosDevices"
  char configuration[16];   // "Config"
  char commProgramName[16]; // "ProgName" of "QvxProg0"
  char driverVersion[64];
  char configurationList[256];  // "Configurations": zero-terminated names, then an empty one
  const char* physicalName;
  HANDLE port;              // the terminal test's open COM device, or invalid
};

// One parameter block of a program: `length` bytes for the task's parameter area from
// `start` on.
struct ProgramBlock {
  uint32_t length;
  uint32_t start;
  uint8_t* data;
};

// One program subkey in memory: this head, `blockCount` block entries right behind it, then
// the data bytes of all blocks, in one allocation of `size` bytes (std::calloc; the holder
// frees it with std::free). The record held 32-bit pointers once; only the data pointer is
// widened, so the entries begin at 56 and are 16 bytes each.
struct alignas(8) ProgramRecord {
  uint32_t size;
  char progName[16];
  uint32_t progNr;
  uint32_t taskNr;
  uint32_t dataSize;
  uint32_t flags;
  uint32_t intNr;
  uint32_t shareTask;
  uint32_t setParIfLoaded;
  uint32_t blockCount;

  ProgramBlock* Blocks() { return reinterpret_cast<ProgramBlock*>(this + 1); }
  const ProgramBlock* Blocks() const { return reinterpret_cast<const ProgramBlock*>(this + 1); }
};
static_assert(offsetof(ProgramRecord, progName) == 4);
static_assert(offsetof(ProgramRecord, progNr) == 20);
static_assert(offsetof(ProgramRecord, setParIfLoaded) == 44);
static_assert(offsetof(ProgramRecord, blockCount) == 48);
static_assert(sizeof(ProgramRecord) == 56, "the block entries follow at 56");
static_assert(sizeof(ProgramBlock) == 16 && offsetof(ProgramBlock, data) == 8);

// A zero-filled record for `blocks` entries and `dataBytes` bytes of block data, its size
// and block count set; null when the allocation fails. Each entry's data pointer is left
// null for the caller to place.
ProgramRecord* AllocProgramRecord(uint32_t blocks, uint32_t dataBytes);
// Where the data bytes of a record begin (behind its block entries).
uint8_t* ProgramRecordData(ProgramRecord& record);

// Reads "Configurations" into the record's list: a missing COMCONF key is created and the
// list left empty; a missing or mistyped value gives the one entry "Quorva".
void ReadConfigurationList(PortInterface& ifc);
// Writes the record's list back as REG_MULTI_SZ.
void WriteConfigurationList(const PortInterface& ifc);

// Opens the driver's service key and finds, reads and checks the interface's device
// subkey. A missing service key is success with no device known; a key that cannot be
// opened otherwise is failure, after a box.
bool ReadDeviceConfig(PortInterface& ifc);
// Creates the device subkey when needed (the first free "Device%d") and writes its seven
// values; false when any write failed (the others are still written).
bool WriteDeviceKey(PortInterface& ifc);
// Creates or opens a program subkey of the device key and writes all its values.
bool WriteProgramKey(const PortInterface& ifc, const char* subkey, const ProgramRecord& record);
// Reads a program subkey of the device key into a new record (the caller frees it).
bool ReadProgramKey(const PortInterface& ifc, const char* subkey, ProgramRecord** out);
// Deletes the program subkeys, then the device subkey; the device name stays.
bool DeleteDeviceKey(PortInterface& ifc);
// The lowest task number in [low, high] that no other interface of the board uses.
bool FindFreeTaskNumber(const PortInterface& ifc, uint16_t low, uint16_t high, uint16_t* out);
// The COM numbers below 128 that the system knows, as a 128-bit set; the highest of them.
uint32_t ScanSerialPorts(uint32_t used[4]);

// For tests: called by ReadProgramKey with the open program key between counting the
// parameter blocks and copying them (another process changing the key there). Null: none.
using ProgramKeyHook = void (*)(HKEY programKey);
void SetProgramKeyHookForTesting(ProgramKeyHook hook);

}  // namespace portcfg
