// Kernel drivers in the process: their images read, their libraries loaded once, their
// devices opened as handles and controlled through DeviceIoControl.
#include "win32/kernel_driver.h"

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "file_internal.h"
#include "kernel_driver_internal.h"
#include "serial_internal.h"
#include "win32/device_io.h"
#include "win32/dos_devices.h"
#include "win32/error.h"
#include "win32/handle.h"
#include "win32/module.h"
#include "win32/path.h"

namespace w32 {
namespace {

// Turns driver image files into loaded driver tables and exposes their devices as handles.
// LoadKernelDriver reads an image, loads the library it names and caches the table in g_drivers
// under g_mutex. OpenKernelDevice offers a device name to each running driver until one accepts
// it, then wraps the device in a DeviceObject behind a new handle. DeviceIoControl finds that
// object again and passes the request to the driver's control function.
std::mutex g_mutex;
std::map<std::string, const KrtKernelDriver*> g_drivers;  // by library name, lower case

// Owns an open device: the driver's close runs when the last reference to the object goes away, so
// duplicated handles share one device.
class DeviceObject : public KernelObject {
 public:
  DeviceObject(const KrtKernelDriver* driver, void* device) : driver_(driver), device_(device) {}
  ~DeviceObject() override { driver_->close(device_); }
  DWORD Control(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned) {
    return driver_->control(device_, code, in, inSize, out, outSize, returned);
  }

 private:
  const KrtKernelDriver* driver_;
  void* device_;
};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

namespace svc {

const KrtKernelDriver* LoadKernelDriver(const std::string& imagePath, std::string* version, DWORD& error) {
  std::ifstream image(WindowsToHost(imagePath), std::ios::binary);
  if (!image) {
    error = ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  std::string header, library, text;
  std::getline(image, header);
  std::getline(image, library);
  std::getline(image, text);
  // Images saved with CRLF line ends must compare equal to the expected header too.
  for (std::string* line : {&header, &library, &text})
    if (!line->empty() && line->back() == '\r') line->pop_back();
  // The library must be a bare file name; a path separator makes the image invalid.
  if (header != kKernelDriverImageHeader || library.empty() || library.find_first_of("/\\") != std::string::npos) {
    error = ERROR_BAD_EXE_FORMAT;
    return nullptr;
  }
  // Filled in as soon as the image parses, even if loading the library then fails.
  if (version) *version = text;
  // Held across the load, so two threads cannot both load and register the same library. The mutex
  // is not recursive: a driver's entry function must not come back here.
  std::lock_guard lock(g_mutex);
  auto it = g_drivers.find(Lower(library));
  if (it != g_drivers.end()) return it->second;
  HMODULE module = LoadLibraryA(library.c_str());
  if (!module) {
    error = GetLastError();
    return nullptr;
  }
  auto entry = reinterpret_cast<KrtKernelDriverEntry>(GetProcAddress(module, "krt_kernel_driver"));
  const KrtKernelDriver* driver = entry ? entry() : nullptr;
  if (!driver) {
    // A library without the entry point, or whose entry returns null, is no driver. Nothing is
    // cached, so a later call tries again.
    FreeLibrary(module);
    error = ERROR_BAD_EXE_FORMAT;
    return nullptr;
  }
  g_drivers[Lower(library)] = driver;  // loaded for the process's lifetime, as a driver stays
  return driver;
}

}  // namespace svc

// "\\.\Name" opened as a device of a running driver; nullptr when none has it (the name
// then opens as it did before, a COM port or a file).
HANDLE OpenKernelDevice(const char* name, DWORD access, DWORD flags) {
  if (std::strncmp(name, "\\\\.\\", 4) != 0 || !name[4]) return nullptr;
  std::string target = name + 4;
  char targets[1024];
  if (QueryDosDeviceA(target.c_str(), targets, sizeof targets) && std::strncmp(targets, "\\Device\\", 8) == 0)
    target = targets;
  for (const std::string& image : svc::RunningKernelDriverImages()) {
    DWORD error = 0;
    const KrtKernelDriver* driver = svc::LoadKernelDriver(image, nullptr, error);
    // A driver that fails to load does not stop the search through the others.
    if (!driver) continue;
    void* device = driver->open(target.c_str());
    if (!device) continue;
    // open_port is optional. When it yields a port handle, that handle stands in for the device,
    // which is closed here; otherwise the device gets an ordinary handle.
    if (driver->open_port) {
      if (HANDLE port = driver->open_port(device, access, flags)) {
        driver->close(device);
        return port;
      }
    }
    return NewHandle(std::make_shared<DeviceObject>(driver, device));
  }
  return nullptr;
}

}  // namespace w32

BOOL WINAPI DeviceIoControl(HANDLE device, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize,
                            LPDWORD returned, LPOVERLAPPED) {
  DWORD got = 0;
  if (returned) *returned = 0;
  auto object = w32::LookupHandle<w32::DeviceObject>(device);
  // A handle that is no driver device may be a serial port. A true result means the request was
  // handled there, with error 0 for success.
  if (DWORD error = 0; !object && w32::SerialDeviceControl(device, code, &error)) {
    SetLastError(error);
    return error ? FALSE : TRUE;
  }
  if (!object) {
    // A live handle of another kind is told apart from one that does not exist.
    SetLastError(w32::LookupHandleObject(device) ? ERROR_INVALID_FUNCTION : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if ((inSize && !in) || (outSize && !out)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD error = object->Control(code, in, inSize, out, outSize, &got);
  if (returned) *returned = error ? 0 : got;
  // Also stores 0 on success, replacing an older error.
  SetLastError(error);
  return error ? FALSE : TRUE;
}
