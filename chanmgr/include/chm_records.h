// The channel manager's records: the configured boards, modules and channels, and the
// records exchanged with the module-description library ChanAid1.
//
// The records that cross into ChanAid1 keep their field order; only pointer fields are
// pointer-sized, and the offsets are asserted below. They are never stored on disk.
#pragma once

#include <windows.h>

#include <cstddef>

// Every text of a record: at most 999 characters and a terminating zero.
constexpr int kChmTextSize = 1000;

// Record statuses.
constexpr DWORD CHM_STATUS_NEW = 256;
constexpr DWORD CHM_STATUS_CONFIGURED = 257;
constexpr DWORD CHM_STATUS_OPEN = 258;

// Id kinds (GetIdKind) and the id ranges of the three tables.
constexpr int CHM_ID_BOARD = 500;
constexpr int CHM_ID_MODULE = 501;
constexpr int CHM_ID_CHANNEL = 502;
constexpr DWORD kChmBoardIdBase = 0x10000000;
constexpr DWORD kChmModuleIdBase = 0x20000000;
constexpr DWORD kChmChannelIdBase = 0x30000000;
constexpr DWORD kChmIdSpan = 0x0FFFFFFF;  // the last id of a range is base + span

// Board type ids and the extender's module type.
constexpr DWORD kChmBoardType2 = 0xF0000002;
constexpr DWORD kChmBoardType6 = 0xF0000006;
constexpr DWORD kChmBoardType7 = 0xF0000007;
constexpr DWORD kChmBoardType8 = 0xF0000008;
constexpr DWORD kChmExtenderType = 41;

// The largest channel parameter set of any board or module type (module 47), in bytes.
// A parameter-set buffer is never smaller, whatever size a file gives.
constexpr DWORD kChmLargestCpsSize = 28;

// One configured board.
struct CHM_BOARD_INFO {
  char name[kChmTextSize];
  char description[kChmTextSize];
  DWORD id;
  DWORD type;
  DWORD version;
  char mddName[kChmTextSize];
  DWORD mddProgNumber;
  DWORD mddTaskNumber;
  DWORD mddIrqNumber;
  DWORD mddDataSize;
  DWORD mddFlags;
  DWORD status;
  DWORD number;   // card number
  DWORD started;  // 1 after a successful start
};

// One configured module: the board's layout; number is the slot and the last field the
// carrier board's id.
struct CHM_MODULE_INFO {
  char name[kChmTextSize];
  char description[kChmTextSize];
  DWORD id;
  DWORD type;
  DWORD version;
  char mddName[kChmTextSize];
  DWORD mddProgNumber;
  DWORD mddTaskNumber;
  DWORD mddIrqNumber;
  DWORD mddDataSize;
  DWORD mddFlags;
  DWORD status;
  DWORD number;  // slot
  DWORD boardId;
};

// One configured channel. The parameter set is a block of cpsSize bytes from malloc,
// owned by the record (freed with free when the channel is deleted).
struct CHM_CHANNEL_INFO {
  char name[kChmTextSize];
  char description[kChmTextSize];
  DWORD id;
  DWORD type;  // device type code
  DWORD parentId;
  DWORD cpsSize;
  void* cps;
  char cpsText[kChmTextSize];
  DWORD status;
  DWORD handle;
};

// What ChanAid1's RegisterModule fills for one board or module type.
struct CHM_REGISTER_INFO {
  int typeId;
  int variant;  // 0 none; n shown as the letter 0x60 + n
  char name[kChmTextSize];
  int kind;         // 1 board, 2 module
  int carrierType;  // board type of a module; 0 for boards
  int slot;         // the only slot a module may sit in; -1 any
};

// ChanAid1's view of a board's or module's MDD settings, pointing into its record.
struct CHM_MDD_CONFIG {
  int typeId;
  int version;
  int number;  // card number of a board, slot of a module
  char* mddName;
  int* program;
  int* task;
  int* irq;
  int* dataSize;
  int* flags;
};

// ChanAid1's view of one channel record for ConfigChannel.
struct CHM_CHANNEL_CONFIG {
  CHM_CHANNEL_INFO* channel;
  char* description;
  char* cpsText;
  char* parentTypeName;
  void* cps;     // null: ConfigChannel allocates the block (malloc) and stores it here
  int* cpsSize;  // written when ConfigChannel allocates
  int* status;
  int parentType;
  int parentVersion;  // -1 when there is no parent
  int deviceType;
};

// ChanAid1's exports.
typedef int(WINAPI* ChmRegisterModuleFn)(int command, CHM_REGISTER_INFO* record);
typedef int(WINAPI* ChmConfigChannelFn)(int silent, CHM_CHANNEL_CONFIG* config);
typedef int(WINAPI* ChmConfigMddFn)(int ignored, CHM_MDD_CONFIG* config);
typedef int(WINAPI* ChmMddCheckDeviceFn)(int deviceType, CHM_MDD_CONFIG* config, int* supported);

constexpr int kChmRegisterCount = 768;  // RegisterModule: the number of records
constexpr int kChmRegisterNext = 769;   // RegisterModule: fill the next record

static_assert(offsetof(CHM_BOARD_INFO, id) == 2000 && offsetof(CHM_BOARD_INFO, mddName) == 2012 &&
              offsetof(CHM_BOARD_INFO, mddProgNumber) == 3012 && offsetof(CHM_BOARD_INFO, started) == 3040 &&
              sizeof(CHM_BOARD_INFO) == 3044);
static_assert(sizeof(CHM_MODULE_INFO) == sizeof(CHM_BOARD_INFO) &&
              offsetof(CHM_MODULE_INFO, boardId) == offsetof(CHM_BOARD_INFO, started));
static_assert(offsetof(CHM_CHANNEL_INFO, cpsSize) == 2012 && offsetof(CHM_CHANNEL_INFO, cps) == 2016 &&
              offsetof(CHM_CHANNEL_INFO, cpsText) == 2024 && offsetof(CHM_CHANNEL_INFO, status) == 3024 &&
              offsetof(CHM_CHANNEL_INFO, handle) == 3028 && sizeof(CHM_CHANNEL_INFO) == 3032);
static_assert(offsetof(CHM_REGISTER_INFO, name) == 8 && offsetof(CHM_REGISTER_INFO, kind) == 1008 &&
              offsetof(CHM_REGISTER_INFO, slot) == 1016 && sizeof(CHM_REGISTER_INFO) == 1020);
static_assert(offsetof(CHM_MDD_CONFIG, number) == 8 && offsetof(CHM_MDD_CONFIG, mddName) == 16 &&
              offsetof(CHM_MDD_CONFIG, flags) == 56 && sizeof(CHM_MDD_CONFIG) == 64);
static_assert(offsetof(CHM_CHANNEL_CONFIG, cps) == 32 && offsetof(CHM_CHANNEL_CONFIG, status) == 48 &&
              offsetof(CHM_CHANNEL_CONFIG, parentType) == 56 && offsetof(CHM_CHANNEL_CONFIG, deviceType) == 64 &&
              sizeof(CHM_CHANNEL_CONFIG) == 72);
