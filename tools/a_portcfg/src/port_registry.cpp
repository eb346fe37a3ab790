// The assistant's registry operations on the serial driver's configuration.
#include "port_registry.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "registry_values.h"

namespace portcfg {

namespace {

// ReadProgramKey calls it between its two passes, so that a test can change the key at that
// moment.
ProgramKeyHook g_programKeyHook = nullptr;

void Show(const std::string& text) { ::MessageBoxA(nullptr, text.c_str(), kMessageTitle, MB_OK); }

using regval::QueryDword;
using regval::QueryString;
bool StartsWith(const char* name, const char* prefix) { return regval::NameBeginsWith(name, prefix); }

bool SetDword(HKEY key, const char* name, DWORD value) {
  return ::RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
         ERROR_SUCCESS;
}

// A fixed-size text field as REG_SZ with its zero byte (a field filled to its end is cut
// before its last character, as a reader's buffer of that size would hold it).
bool SetString(HKEY key, const char* name, const char* field, size_t fieldSize) {
  std::string text(field, strnlen(field, fieldSize - 1));
  return ::RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

// Clearing the handle lets the function be called again without closing a key twice.
void Close(HKEY& key) {
  if (key) ::RegCloseKey(key);
  key = nullptr;
}

// One ParBlock value of a program key, as both passes see it.
struct BlockValue {
  LONG rc;  // ERROR_SUCCESS, ERROR_MORE_DATA (too long a name or data), or the end
  bool isBlock;
  DWORD length;
  BYTE data[kMaxParBlockBytes];
};

// A block value holds two bytes of start offset and then its data. One of two bytes or fewer has
// no data and is not a block, so an empty block written by WriteProgramKey does not come back.
BlockValue EnumBlock(HKEY key, DWORD index) {
  BlockValue v{};
  // Room for 32 characters and the zero byte; a longer name yields ERROR_MORE_DATA just as
  // oversized data does.
  char name[33];
  DWORD nameLength = sizeof name, type = 0;
  v.length = sizeof v.data;
  v.rc = ::RegEnumValueA(key, index, name, &nameLength, nullptr, &type, v.data, &v.length);
  v.isBlock = v.rc == ERROR_SUCCESS && StartsWith(name, "ParBlock") && v.length > 2;
  return v;
}

}  // namespace

void SetProgramKeyHookForTesting(ProgramKeyHook hook) { g_programKeyHook = hook; }

// The record, its block array and the data bytes share one zeroed allocation, so a single
// std::free releases them all. Null means that memory ran out.
ProgramRecord* AllocProgramRecord(uint32_t blocks, uint32_t dataBytes) {
  const size_t size = sizeof(ProgramRecord) + size_t{blocks} * sizeof(ProgramBlock) + dataBytes;
  auto* record = static_cast<ProgramRecord*>(std::calloc(1, size));
  if (!record) return nullptr;
  record->size = static_cast<uint32_t>(size);
  record->blockCount = blocks;
  return record;
}

uint8_t* ProgramRecordData(ProgramRecord& record) {
  // The position depends on blockCount, so it is right only while that still has the value used
  // for the allocation.
  return reinterpret_cast<uint8_t*>(record.Blocks() + record.blockCount);
}

// Leaves an empty list when the key cannot be opened, and then tries to create the key for later.
// If the key exists but its value is missing, too large or of the wrong type, the list is the
// single name "Quorva".
void ReadConfigurationList(PortInterface& ifc) {
  char* list = ifc.configurationList;
  const DWORD size = sizeof ifc.configurationList;
  std::memset(list, 0, size);
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kComConfKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kComConfKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) ==
        ERROR_SUCCESS)
      ::RegCloseKey(key);
    return;
  }
  DWORD type = 0, cb = size;
  if (::RegQueryValueExA(key, "Configurations", nullptr, &type, reinterpret_cast<BYTE*>(list), &cb) !=
          ERROR_SUCCESS ||
      type != REG_MULTI_SZ) {
    // A failed or mistyped query may have left bytes behind; clearing again ensures that the
    // default name is followed by the empty one.
    std::memset(list, 0, size);
    std::strcpy(list, "Quorva");
  }
  // A list that fills the buffer without its terminating empty name still ends in it.
  list[size - 2] = list[size - 1] = 0;
  ::RegCloseKey(key);
}

void WriteConfigurationList(const PortInterface& ifc) {
  const char* list = ifc.configurationList;
  const size_t size = sizeof ifc.configurationList;
  // For "A" and "BC" the loop counts 2 and then 3 bytes; with the last zero byte 6 are written. An
  // empty list is written as one zero byte.
  size_t length = 0;  // every name with its zero byte, then the empty name's
  while (length < size - 1 && list[length]) length += strnlen(list + length, size - 1 - length) + 1;
  std::string bytes(list, length);
  bytes.push_back(0);
  HKEY key = nullptr;
  if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kComConfKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  ::RegSetValueExA(key, "Configurations", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(bytes.data()),
                   static_cast<DWORD>(bytes.size()));
  ::RegCloseKey(key);
}

// Finds the subkey whose IfcKey matches the interface and loads its values into ifc. Wrong values
// still give true and show only in the state flags; false means that the service key could not be
// read.
bool ReadDeviceConfig(PortInterface& ifc) {
  // Handles from an earlier reading are closed first, otherwise each reading would leak two.
  Close(ifc.deviceKey);
  Close(ifc.serviceKey);
  // Each reading judges the device afresh.
  ifc.state &= ~(kRegistryWritable | kDeviceKnown | kParameterError | kConfigPresent | kComNamePresent);
  // Full access is tried first, and its success is what later permits writing; read access is
  // enough for display.
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kServiceKey, 0, KEY_ALL_ACCESS, &ifc.serviceKey) == ERROR_SUCCESS) {
    ifc.state |= kRegistryWritable;
  } else {
    LONG rc = ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kServiceKey, 0, KEY_READ, &ifc.serviceKey);
    if (rc == ERROR_FILE_NOT_FOUND) {
      ifc.serviceKey = nullptr;
      return true;  // no driver installed yet
    }
    if (rc != ERROR_SUCCESS) {
      ifc.serviceKey = nullptr;
      Show("You do not have the appropriate rights\nto access the registry!");
      return false;
    }
  }

  regval::ForEachSubkey(ifc.serviceKey, "Device", 1024, [&](const char* name) {
    HKEY device = nullptr;
    if (::RegOpenKeyExA(ifc.serviceKey, name, 0, KEY_READ, &device) != ERROR_SUCCESS) return true;
    DWORD ifcKey = 0;
    if (!QueryDword(device, "IfcKey", ifcKey)) {
      Show(w32::Format("The 'IfcKey' value in\nsubkey '%s' is missing!", name));
      ::RegCloseKey(device);
      return true;
    }
    if (ifcKey != ifc.interfaceKey) {
      ::RegCloseKey(device);
      return true;
    }
    // The first match stays in use, and a later one is only reported.
    if (ifc.state & kDeviceKnown) {
      Show(w32::Format("The 'IfcKey' value in\nsubkey '%s' is not unique!", name));
      ::RegCloseKey(device);
      return true;
    }
    ifc.state |= kDeviceKnown;
    // The handle is kept in ifc and not closed here; the next reading, writing or deletion closes
    // it. It allows reading only.
    ifc.deviceKey = device;
    std::memset(ifc.deviceName, 0, sizeof ifc.deviceName);
    std::strncpy(ifc.deviceName, name, sizeof ifc.deviceName - 1);

    DWORD v = 0;
    if (!QueryDword(device, "QvxCardNumber", v) || v != ifc.board) ifc.state |= kParameterError;
    // The load flag and the configuration version may be missing and then count as 0, whereas a
    // missing card number, task, configuration or COM name sets kParameterError.
    ifc.autoload = QueryDword(device, "QvxComLd", v) ? v : 0;
    if (QueryDword(device, "QvxSerLoop", v)) {
      ifc.commTask = v;
    } else {
      ifc.commTask = 0;
      ifc.state |= kParameterError;
    }
    ifc.state |= QueryString(device, "Config", ifc.configuration, sizeof ifc.configuration) ? kConfigPresent
                                                                                             : kParameterError;
    ifc.configVersion = QueryDword(device, "ConfigVersion", v) ? v : 0;
    ifc.state |= QueryString(device, "DosDevices", ifc.comName, sizeof ifc.comName) ? kComNamePresent
                                                                                     : kParameterError;
    // A missing QvxProg0 is no error, but once present its TaskNr must equal the device's
    // QvxSerLoop.
    HKEY prog = nullptr;
    if (::RegOpenKeyExA(device, "QvxProg0", 0, KEY_READ, &prog) == ERROR_SUCCESS) {
      if (!QueryDword(prog, "TaskNr", v) || v != ifc.commTask) ifc.state |= kParameterError;
      if (QueryDword(prog, "ProgNr", v))
        ifc.commProgram = v;
      else
        ifc.state |= kParameterError;
      if (!QueryString(prog, "ProgName", ifc.commProgramName, sizeof ifc.commProgramName))
        ifc.state |= kParameterError;
      ::RegCloseKey(prog);
    }
    return true;
  });
  // The faults are collected and reported in one message. The flag is set only after a device was
  // found, so deviceName is filled.
  if (ifc.state & kParameterError)
    Show(w32::Format("Some parameters of\n'%s' are wrong or missing!\n", ifc.deviceName));
  return true;
}

bool WriteDeviceKey(PortInterface& ifc) {
  if (!(ifc.state & kRegistryWritable) || !ifc.serviceKey) return false;
  // A handle left by ReadDeviceConfig is for reading only, so the key is opened again below with
  // full access.
  Close(ifc.deviceKey);
  // A new device takes the first free number: if Device0 and Device1 exist it becomes Device2. An
  // existing name is kept and its key updated.
  if (!ifc.deviceName[0]) {
    for (int n = 0; n < 256 && !ifc.deviceName[0]; ++n) {
      std::string name = w32::Format("Device%d", n);
      HKEY probe = nullptr;
      if (::RegOpenKeyExA(ifc.serviceKey, name.c_str(), 0, KEY_READ, &probe) == ERROR_SUCCESS)
        ::RegCloseKey(probe);
      else
        std::strcpy(ifc.deviceName, name.c_str());
    }
    if (!ifc.deviceName[0]) return false;  // Device0 to Device255 all exist
  }
  ifc.deviceName[sizeof ifc.deviceName - 1] = 0;
  if (::RegCreateKeyExA(ifc.serviceKey, ifc.deviceName, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &ifc.deviceKey,
                        nullptr) != ERROR_SUCCESS) {
    ifc.deviceKey = nullptr;
    return false;
  }
  ifc.state |= kDeviceKnown;
  HKEY key = ifc.deviceKey;
  bool ok = SetDword(key, "QvxCardNumber", ifc.board);
  // The call stands before "&& ok" so that it runs even after a failure; the other way round, one
  // failed value would stop the rest from being written.
  ok = SetDword(key, "QvxComLd", ifc.autoload) && ok;
  ok = SetDword(key, "QvxSerLoop", ifc.commTask) && ok;
  if (SetString(key, "Config", ifc.configuration, sizeof ifc.configuration))
    ifc.state |= kConfigPresent;
  else
    ok = false;
  ok = SetDword(key, "ConfigVersion", ifc.configVersion) && ok;
  if (SetString(key, "DosDevices", ifc.comName, sizeof ifc.comName))
    ifc.state |= kComNamePresent;
  else
    ok = false;
  // ReadDeviceConfig recognizes the device by this value.
  ok = SetDword(key, "IfcKey", ifc.interfaceKey) && ok;
  return ok;
}

// Needs the key handle that WriteDeviceKey opened, since subkeys are created below it. A failure
// does not undo the values already written.
bool WriteProgramKey(const PortInterface& ifc, const char* subkey, const ProgramRecord& record) {
  if (!ifc.deviceKey || !subkey) return false;
  HKEY key = nullptr;
  if (::RegCreateKeyExA(ifc.deviceKey, subkey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  bool ok = SetString(key, "ProgName", record.progName, sizeof record.progName);
  ok = SetDword(key, "ProgNr", record.progNr) && ok;
  ok = SetDword(key, "TaskNr", record.taskNr) && ok;
  ok = SetDword(key, "DataSize", record.dataSize) && ok;
  ok = SetDword(key, "Flags", record.flags) && ok;
  ok = SetDword(key, "IntNr", record.intNr) && ok;
  ok = SetDword(key, "SetParIfLoaded", record.setParIfLoaded) && ok;
  ok = SetDword(key, "ShareTask", record.shareTask) && ok;
  const ProgramBlock* blocks = record.Blocks();
  for (uint32_t i = 0; i < record.blockCount; ++i) {
    const ProgramBlock& b = blocks[i];
    // A block beyond the configuration's limit is refused, not cut.
    if (b.length > kMaxParBlockBytes - 2 || (b.length && !b.data)) {
      ok = false;
      // The remaining blocks are still written, and each keeps the number of its place in the
      // record.
      continue;
    }
    BYTE bytes[kMaxParBlockBytes];
    // The offset is stored low byte first: 0x1234 becomes 34 12, followed by the data. Only its
    // low 16 bits are kept.
    bytes[0] = static_cast<BYTE>(b.start);
    bytes[1] = static_cast<BYTE>(b.start >> 8);
    if (b.length) std::memcpy(bytes + 2, b.data, b.length);
    std::string name = w32::Format("ParBlock%d", static_cast<int>(i));
    ok = ::RegSetValueExA(key, name.c_str(), 0, REG_BINARY, bytes, b.length + 2) == ERROR_SUCCESS && ok;
  }
  ::RegCloseKey(key);
  return ok;
}

// Counts first and copies second, because the record is allocated in one piece. On success the
// caller owns the record and frees it with std::free; on failure *out is null.
bool ReadProgramKey(const PortInterface& ifc, const char* subkey, ProgramRecord** out) {
  if (!out) return false;
  *out = nullptr;
  if (!(ifc.state & kDeviceKnown) || !ifc.deviceKey || !subkey) return false;
  HKEY key = nullptr;
  if (::RegOpenKeyExA(ifc.deviceKey, subkey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;

  // First pass: how many blocks, how many data bytes.
  uint32_t count = 0, bytes = 0;
  for (DWORD i = 0;; ++i) {
    BlockValue v = EnumBlock(key, i);
    if (v.rc == ERROR_MORE_DATA) continue;
    if (v.rc != ERROR_SUCCESS) break;
    if (!v.isBlock) continue;
    ++count;
    // The two offset bytes are not part of the data.
    bytes += v.length - 2;
  }
  ProgramRecord* record = AllocProgramRecord(count, bytes);
  if (!record) {
    ::RegCloseKey(key);
    return false;
  }
  if (g_programKeyHook) g_programKeyHook(key);

  // Second pass: copy the blocks, no more of them and no more bytes than were counted (a
  // value added in between stays out of the record).
  bool ok = true;
  uint32_t copied = 0, used = 0;
  // Must be taken before blockCount is lowered below, which would move the computed start of the
  // data.
  uint8_t* data = ProgramRecordData(*record);
  for (DWORD i = 0;; ++i) {
    BlockValue v = EnumBlock(key, i);
    if (v.rc == ERROR_NO_MORE_ITEMS) break;
    // Unlike in the first pass, a value too large for the buffers ends the reading here, and the
    // whole key is refused.
    if (v.rc != ERROR_SUCCESS) {
      ok = false;
      break;
    }
    if (!v.isBlock) continue;
    const uint32_t length = v.length - 2;
    // used never exceeds bytes, so the subtraction cannot wrap. If 10 bytes were counted and 6 are
    // used, a block that has grown to 5 is left out.
    if (copied == count || length > bytes - used) continue;
    ProgramBlock& b = record->Blocks()[copied++];
    b.length = length;
    b.start = static_cast<uint32_t>(v.data[0] | v.data[1] << 8);
    // The block points into the record's own allocation, so copying the record's bytes elsewhere
    // would leave the pointers on the old one.
    b.data = data + used;
    std::memcpy(b.data, v.data + 2, length);
    used += length;
  }
  // Fewer blocks than counted may have been copied if values vanished in between.
  record->blockCount = copied;

  if (ok) {
    // The name and these five numbers are required; the two values read after them default to 0.
    DWORD values[5] = {};
    ok = QueryString(key, "ProgName", record->progName, sizeof record->progName);
    const char* names[] = {"ProgNr", "TaskNr", "DataSize", "Flags", "IntNr"};
    for (int n = 0; n < 5; ++n) ok = QueryDword(key, names[n], values[n]) && ok;
    record->progNr = values[0];
    record->taskNr = values[1];
    record->dataSize = values[2];
    record->flags = values[3];
    record->intNr = values[4];
    DWORD v = 0;
    record->setParIfLoaded = QueryDword(key, "SetParIfLoaded", v) ? v : 0;
    record->shareTask = QueryDword(key, "ShareTask", v) ? v : 0;
  }
  ::RegCloseKey(key);
  if (!ok) {
    std::free(record);
    return false;
  }
  *out = record;
  return true;
}

bool DeleteDeviceKey(PortInterface& ifc) {
  if (!(ifc.state & kDeviceKnown) || !ifc.deviceKey) return false;
  char name[1025];
  for (;;) {
    DWORD length = sizeof name;
    // Index 0 is asked for each time, because deleting a subkey moves the others down. The subkeys
    // must go first, since RegDeleteKey refuses a key that still has any.
    if (::RegEnumKeyExA(ifc.deviceKey, 0, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    if (::RegDeleteKeyA(ifc.deviceKey, name) != ERROR_SUCCESS) return false;
  }
  // Our own handle is closed before the key itself is deleted. From here on the device counts as
  // unknown, even if that deletion fails.
  Close(ifc.deviceKey);
  ifc.state &= ~kDeviceKnown;
  return ifc.serviceKey && ::RegDeleteKeyA(ifc.serviceKey, ifc.deviceName) == ERROR_SUCCESS;
}

// Finds the lowest number from low to high that no other interface on the same board uses. The
// interface's own tasks are not counted, so its present number can be returned again.
bool FindFreeTaskNumber(const PortInterface& ifc, uint16_t low, uint16_t high, uint16_t* out) {
  // One bit of used stands for each number, so the range may span 32 at most.
  if (high < low || high - low > 31 || !(ifc.state & kRegistryWritable) || !ifc.serviceKey || !out) return false;
  uint32_t used = 0;
  regval::ForEachSubkey(ifc.serviceKey, "Device", 32, [&](const char* name) {
    HKEY device = nullptr;
    if (::RegOpenKeyExA(ifc.serviceKey, name, 0, KEY_READ, &device) != ERROR_SUCCESS) return true;
    DWORD ifcKey = 0, card = 0;
    // A device without IfcKey is passed over, while one without a card number is treated as being
    // on this board.
    const bool other = QueryDword(device, "IfcKey", ifcKey) && ifcKey != ifc.interfaceKey;
    const bool otherBoard = QueryDword(device, "QvxCardNumber", card) && card != ifc.board;
    if (other && !otherBoard)
      regval::ForEachSubkey(device, "QvxProg", 32, [&](const char* prog) {
        HKEY key = nullptr;
        if (::RegOpenKeyExA(device, prog, 0, KEY_READ, &key) != ERROR_SUCCESS) return true;
        DWORD task = 0;
        // With low 3, task 5 sets bit 2; numbers outside the range are ignored before the shift.
        if (QueryDword(key, "TaskNr", task) && task >= low && task <= high) used |= 1u << (task - low);
        ::RegCloseKey(key);
        return true;
      });
    ::RegCloseKey(device);
    return true;
  });
  // With low 3 and tasks 3 and 4 taken, bits 0 and 1 are set and the answer is 5.
  for (uint32_t bit = 0; bit <= static_cast<uint32_t>(high - low); ++bit)
    if (!(used & 1u << bit)) {
      *out = static_cast<uint16_t>(low + bit);
      return true;
    }
  return false;
}

// Returns the highest COM number entered in the registry, or 0 if there is none. If the caller
// passes used, it also receives one bit for each number from 0 to 127.
uint32_t ScanSerialPorts(uint32_t used[4]) {
  if (used) std::memset(used, 0, 4 * sizeof used[0]);
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSerialCommKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  uint32_t highest = 0;
  for (DWORD i = 0;; ++i) {
    char name[256], data[256];
    // One byte is held back for the zero added below, because registry strings need not end in
    // one.
    DWORD nameLength = sizeof name, type = 0, cb = sizeof data - 1;
    LONG rc = ::RegEnumValueA(key, i, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data), &cb);
    if (rc == ERROR_MORE_DATA) continue;
    if (rc != ERROR_SUCCESS) break;
    data[cb] = 0;
    if (type != REG_SZ || cb < 4 || _strnicmp(data, "COM", 3) != 0) continue;
    const uint64_t number = std::strtoull(data + 3, nullptr, 10);
    // The four 32-bit words have no place for 128 and above, so such ports do not count towards
    // the highest number either.
    if (number >= 128) continue;
    const uint32_t n = static_cast<uint32_t>(number);
    // COM37 sets bit 5 of word 1.
    if (used) used[n / 32] |= 1u << (n % 32);
    if (n > highest) highest = n;
  }
  ::RegCloseKey(key);
  return highest;
}

}  // namespace portcfg
