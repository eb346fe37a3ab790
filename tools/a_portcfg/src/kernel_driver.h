// The kernel driver QVXCOM.SYS as the assistant installs, starts and asks it: its service,
// its control device and the description it gives of a device.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "device_description.h"
#include "port_registry.h"
#include "win32/device_io.h"
#include "win32/services.h"

namespace portcfg {

inline constexpr const char* kDriverServiceName = "QvxCom";
inline constexpr const char* kDriverControlDevice = "\\\\.\\QvxCom";

inline constexpr DWORD IOCTL_QVXCOM_GET_DEVICE = CTL_CODE(0x9C42, 0x801, METHOD_BUFFERED, FILE_READ_ACCESS);
inline constexpr DWORD IOCTL_QVXCOM_REMOVE_DEVICE = CTL_CODE(0x9C42, 0x803, METHOD_BUFFERED, FILE_READ_ACCESS);
inline constexpr DWORD IOCTL_QVXCOM_GET_VERSION = CTL_CODE(0x9C42, 0x804, METHOD_BUFFERED, FILE_READ_ACCESS);
inline constexpr DWORD IOCTL_QVXCOM_PREPARE_STOP = CTL_CODE(0x9C42, 0x805, METHOD_BUFFERED, FILE_READ_ACCESS);
static_assert(IOCTL_QVXCOM_GET_DEVICE == 0x9C426004 && IOCTL_QVXCOM_REMOVE_DEVICE == 0x9C42600C);
static_assert(IOCTL_QVXCOM_GET_VERSION == 0x9C426010 && IOCTL_QVXCOM_PREPARE_STOP == 0x9C426014);


// Run when the sheet opens: rights, the driver service (installed on request, started),
// then its control device. False when the sheet cannot open.
bool CheckKernelDriver(PortInterface& ifc);
// Installs the driver from the installation, or from a file the user chooses, and starts
// it. The manager may be null.
bool InstallKernelDriver(SC_HANDLE manager, PortInterface& ifc);
// Opens the control device of a running driver and asks it for its version and the
// interface's device.
void OpenDriverDevice(PortInterface& ifc);
// Drops the interface's device from the running driver (device known to both); the device
// counts as removed whatever the driver answers. The driver's answer.
bool RemoveDeviceFromDriver(PortInterface& ifc);
// Asks the driver to prepare for its stop (closing its control device), then stops it.
// False, and the driver left running, when it refuses.
bool StopKernelDriver(SC_HANDLE service, PortInterface& ifc);
// Stops the driver and deletes its service.
bool RemoveKernelDriver(PortInterface& ifc);
// Stops and starts the driver, so that it reads its device subkeys again, and opens its
// control device.
bool RestartKernelDriver(PortInterface& ifc);
// Restarts the machine when the process may shut it down.
bool RebootSystem();

}  // namespace portcfg
