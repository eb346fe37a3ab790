// QVXCOM: the serial-interface kernel driver. Started, it makes one device per device
// subkey of its service key, "\Device\QvxCom<n>", with its DOS name and its entry under
// HARDWARE\DEVICEMAP\SERIALCOMM, and serves its control device "\\.\QvxCom". The devices
// are the machine's (kept under $KRT32_HOME), so every process that opens the driver sees
// the same ones.
#include <windows.h>

#include <cstring>
#include <optional>
#include <string>

#include "bench/bench.h"
#include "bench/interface_lines.h"
#include "device_table.h"
#include "win32/atomic_file.h"
#include "win32/dos_devices.h"
#include "win32/kernel_driver.h"
#include "win32/path.h"

namespace qvxcom {
namespace {

constexpr DWORD IOCTL_QVXCOM_GET_DEVICE = 0x9C426004;
constexpr DWORD IOCTL_QVXCOM_REMOVE_DEVICE = 0x9C42600C;
constexpr DWORD IOCTL_QVXCOM_GET_VERSION = 0x9C426010;
constexpr DWORD IOCTL_QVXCOM_PREPARE_STOP = 0x9C426014;
constexpr size_t kVersionBytes = 64;
constexpr const char* kSerialComm = "HARDWARE\\DEVICEMAP\\SERIALCOMM";

std::string TablePath() { return w32::Krt32Home() + "/drivers/qvxcom.devices"; }

// No value means the table can't be read, which callers take as the driver not running: Start
// writes the file and Stop deletes it.
std::optional<DeviceTable> ReadTable() {
  std::string text;
  if (!w32::ReadWholeFile(TablePath(), text)) return std::nullopt;
  return Parse(text);
}

std::string DevicePath(const Device& d) { return "\\Device\\QvxCom" + std::to_string(d.number); }

// The device's DOS name and SERIALCOMM entry, made or dropped.
void Publish(const Device& d, bool on) {
  if (d.dosName.empty()) return;
  // The device path is both the target of the DOS name and the name of the SERIALCOMM value, for
  // example \Device\QvxCom12 with the data COM5. On removal the exact match spares a definition of
  // the same DOS name that leads elsewhere.
  const std::string target = DevicePath(d);
  if (on)
    DefineDosDeviceA(DDD_RAW_TARGET_PATH, d.dosName.c_str(), target.c_str());
  else
    DefineDosDeviceA(DDD_RAW_TARGET_PATH | DDD_REMOVE_DEFINITION | DDD_EXACT_MATCH_ON_REMOVE, d.dosName.c_str(),
                     target.c_str());
  HKEY map = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSerialComm, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &map, nullptr) !=
      ERROR_SUCCESS)
    return;
  if (on)
    RegSetValueExA(map, target.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(d.dosName.c_str()),
                   DWORD(d.dosName.size() + 1));
  else
    RegDeleteValueA(map, target.c_str());
  RegCloseKey(map);
}

// The devices the service key's subkeys describe.
DeviceTable ReadDevices(const std::string& service, const std::string& version) {
  // A service key that can't be opened gives a table without devices, and the driver still starts.
  DeviceTable table{service, version, {}};
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, ("System\\CurrentControlSet\\Services\\" + service).c_str(), 0, KEY_READ,
                    &key) != ERROR_SUCCESS)
    return table;
  char name[260];
  for (DWORD i = 0;; ++i) {
    // Reset on every round, because RegEnumKeyExA replaces it with the length of the name it
    // found.
    DWORD length = sizeof name;
    const LONG rc = RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
    // A name too long for the buffer is passed over; ending the loop here would lose the subkeys
    // after it.
    if (rc == ERROR_MORE_DATA) continue;
    if (rc != ERROR_SUCCESS) break;
    Device d;
    if (!DeviceNumber(name, d.number)) continue;
    d.subkey = name;
    HKEY sub = nullptr;
    if (RegOpenKeyExA(key, name, 0, KEY_READ, &sub) != ERROR_SUCCESS) continue;
    char dos[16] = "";
    // One byte is held back so the text stays terminated even if the stored value has no closing
    // zero. A value over 15 bytes fails the query and leaves the device without a DOS name. So
    // does a name with a space, since the table separates its fields by spaces.
    DWORD size = sizeof dos - 1, type = 0;
    if (RegQueryValueExA(sub, "DosDevices", nullptr, &type, reinterpret_cast<BYTE*>(dos), &size) == ERROR_SUCCESS &&
        type == REG_SZ && !std::strchr(dos, ' '))
      d.dosName = dos;
    DWORD board = 0;
    size = sizeof board;
    if (RegQueryValueExA(sub, "QvxCardNumber", nullptr, &type, reinterpret_cast<BYTE*>(&board), &size) ==
            ERROR_SUCCESS &&
        type == REG_DWORD)
      d.board = static_cast<uint16_t>(board);
    RegCloseKey(sub);
    // The dash also keeps the table line at four fields; with an empty name Parse would drop the
    // device.
    if (d.dosName.empty()) d.dosName = "-";  // reachable only by its device path
    table.devices.push_back(d);
  }
  RegCloseKey(key);
  return table;
}

// Reads UTF-16 little-endian up to a zero unit or the end of the input, so 43 00 4F 00 4D 00 35 00
// gives COM5. Units outside ASCII become '?', an odd last byte is ignored, and a size of 0 or 1
// gives an empty string.
std::string Narrow(const void* in, DWORD inSize) {
  std::string out;
  const auto* units = static_cast<const uint8_t*>(in);
  for (DWORD i = 0; i + 1 < inSize; i += 2) {
    const char16_t c = char16_t(units[i] | (units[i + 1] << 8));
    if (!c) break;
    out += c < 0x80 ? char(c) : '?';
  }
  return out;
}

bool SameName(const std::string& a, const std::string& b) { return w32::NamesEqualNoCase(a, b); }

// ---------------------------------------------------------------- the driver's calls

DWORD Start(const char* service, const char* version) {
  const DeviceTable table = ReadDevices(service, version);
  // The table is stored before any name is published, so a failed write leaves no DOS name behind,
  // and a name that can be found already has its table.
  if (!w32::AtomicWrite(TablePath(), Serialize(table))) return ERROR_ACCESS_DENIED;
  for (const Device& d : table.devices) Publish(d, true);
  return 0;
}

void Stop(const char*) {
  // Works from the stored table, not the registry, so it drops the names that were published even
  // if the service key has changed since the start. Devices taken out by RemoveDevice are no
  // longer listed. The file goes last, as the list is needed until then.
  if (std::optional<DeviceTable> table = ReadTable())
    for (const Device& d : table->devices) Publish(d, false);
  std::remove(TablePath().c_str());
}

// Holds just the device number, not a copy of the device. Later calls look it up in the stored
// table again and so notice a removal or a stop. Open allocates it and Close deletes it.
struct Handle {
  bool control = false;
  uint32_t device = 0;
};

void* Open(const char* name) {
  // Read before the name is compared, so the control device can't be opened either while the
  // driver is stopped.
  std::optional<DeviceTable> table = ReadTable();
  if (!table) return nullptr;
  if (SameName(name, "QvxCom")) return new Handle{true, 0};
  // Devices are matched by their device path, such as \Device\QvxCom12, ignoring case; the DOS
  // name is not compared here.
  for (const Device& d : table->devices)
    if (SameName(name, DevicePath(d))) return new Handle{false, d.number};
  return nullptr;
}

void Close(void* device) { delete static_cast<Handle*>(device); }

// A device is its interface's serial line on the board: the one its subkey's "IfcKey"
// names, carried by the programs at its "QvxSerLoop" task. An interface without a line on
// the bench leaves the device a plain one.
HANDLE OpenPort(void* context, DWORD access, DWORD flags) {
  const Handle& h = *static_cast<Handle*>(context);
  // The control device has no serial line behind it.
  if (h.control) return nullptr;
  std::optional<DeviceTable> table = ReadTable();
  if (!table) return nullptr;
  for (const Device& d : table->devices) {
    // The device may have been removed since the handle was opened; the loop then finds nothing
    // and no port is returned.
    if (d.number != h.device) continue;
    DWORD interfaceKey = 0, task = 0;
    HKEY key = nullptr;
    const std::string path = "System\\CurrentControlSet\\Services\\" + table->service + "\\" + d.subkey;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
      DWORD type = 0, size = sizeof interfaceKey;
      // A missing value or one of another type counts as 0. The reset matters because a query for
      // a wrong type may already have filled the variable.
      if (RegQueryValueExA(key, "IfcKey", nullptr, &type, reinterpret_cast<BYTE*>(&interfaceKey), &size) != ERROR_SUCCESS ||
          type != REG_DWORD)
        interfaceKey = 0;
      size = sizeof task;
      if (RegQueryValueExA(key, "QvxSerLoop", nullptr, &type, reinterpret_cast<BYTE*>(&task), &size) != ERROR_SUCCESS ||
          type != REG_DWORD)
        task = 0;
      RegCloseKey(key);
    }
    // The key packs three numbers: the high 16 bits, then two single bytes. 0x00020401 is passed
    // on as 2, 4 and 1.
    return bench::OpenInterfaceLine(uint16_t(interfaceKey >> 16), uint16_t((interfaceKey >> 8) & 0xFF),
                                    uint16_t(interfaceKey & 0xFF), uint16_t(task), access, flags);
  }
  return nullptr;
}

// Takes the subkey's name, such as Device12, where the query for a description takes the DOS name.
// Search and removal both work on the text handed to the callback, not on a table read earlier, so
// they act on the same state. Without a table or a match the callback returns no new text, and the
// caller gets ERROR_FILE_NOT_FOUND.
DWORD RemoveDevice(const std::string& subkey) {
  std::optional<Device> removed;
  w32::AtomicUpdate(TablePath(), [&](const std::string& current, bool exists) -> std::optional<std::string> {
    if (!exists) return std::nullopt;
    DeviceTable table = Parse(current);
    for (auto it = table.devices.begin(); it != table.devices.end(); ++it)
      if (SameName(it->subkey, subkey)) {
        removed = *it;
        table.devices.erase(it);
        return Serialize(table);
      }
    return std::nullopt;
  });
  if (!removed) return ERROR_FILE_NOT_FOUND;
  // Uses the copy taken before the erase, as the table no longer holds the DOS name and number
  // needed here.
  Publish(*removed, false);
  return 0;
}

// Serves the control device and returns a Win32 error code, 0 for success. The returned count
// starts at 0 and is raised only by the two requests that fill the output buffer. The table is
// read anew on each call, so changes made by other processes count.
DWORD Control(void* device, DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned) {
  *returned = 0;
  if (!static_cast<Handle*>(device)->control) return ERROR_INVALID_FUNCTION;  // a port's bytes come later
  std::optional<DeviceTable> table = ReadTable();
  if (!table) return ERROR_INVALID_HANDLE;  // the driver stopped under the handle
  switch (code) {
    case IOCTL_QVXCOM_GET_DEVICE: {
      // Describe clears and fills the full 512 bytes without knowing the buffer's size, so the
      // check has to come first.
      if (outSize < kDescriptionBytes) return ERROR_INSUFFICIENT_BUFFER;
      const std::string dos = Narrow(in, inSize);
      for (const Device& d : table->devices)
        if (!dos.empty() && SameName(d.dosName, dos)) {
          Describe(d, "QvxCom", static_cast<uint8_t*>(out));  // the key as the assistant names it
          *returned = kDescriptionBytes;
          return 0;
        }
      return ERROR_FILE_NOT_FOUND;
    }
    case IOCTL_QVXCOM_REMOVE_DEVICE:
      return RemoveDevice(Narrow(in, inSize));
    case IOCTL_QVXCOM_GET_VERSION: {
      if (outSize < kVersionBytes) return ERROR_INSUFFICIENT_BUFFER;
      std::memset(out, 0, kVersionBytes);
      // Copies at most 63 bytes, so the zeroed buffer always ends the text; a longer version is
      // cut.
      std::memcpy(out, table->version.c_str(), std::min(table->version.size(), kVersionBytes - 1));
      *returned = kVersionBytes;
      return 0;
    }
    case IOCTL_QVXCOM_PREPARE_STOP: {
      // The request needs at least four input bytes holding the value 1; further bytes are
      // ignored. They are copied out because the buffer's alignment is unknown.
      uint32_t value = 0;
      if (inSize < sizeof value) return ERROR_INVALID_PARAMETER;
      std::memcpy(&value, in, sizeof value);
      if (value != 1) return ERROR_INVALID_PARAMETER;
      // The bench file's fault "qvxcomPrepareStop" makes the driver refuse to stop.
      if (bench::Bench* b = bench::Bench::Current(); b && b->Check("qvxcomPrepareStop", 0)) return ERROR_BUSY;
      // Only gives consent: the devices and their names stay until Stop runs.
      return 0;
    }
    default:
      return ERROR_INVALID_FUNCTION;
  }
}

// Filled by position, so the order must match the fields of KrtKernelDriver.
const KrtKernelDriver kDriver{Start, Stop, Open, Close, Control, OpenPort};

}  // namespace
}  // namespace qvxcom

// C linkage keeps the exported name unmangled, so it can be looked up by name. The result points
// to a static object that the caller must not free.
extern "C" KRT_API const KrtKernelDriver* krt_kernel_driver() { return &qvxcom::kDriver; }
