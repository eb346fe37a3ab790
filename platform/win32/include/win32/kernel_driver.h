// Kernel drivers. A kernel-driver service's image is a small driver image of ours, a text
// file: the line "KRT32 kernel driver", the name of the library that holds the driver, and
// the driver's version text. Starting the service loads that library into the process and
// calls its start; the stop control calls its stop. A driver is the machine's: what it
// keeps lives on disk, so that every process that loads it serves the same devices.
// "\\.\Name" opens a device of a running driver (its library loaded at first use).
#pragma once

#include "win32/types.h"

inline constexpr const char* kKernelDriverImageHeader = "KRT32 kernel driver";

// What a driver library hands the platform (its one export, krt_kernel_driver).
struct KrtKernelDriver {
  // Starts the driver of the service: 0, or the error the start fails with.
  DWORD (*start)(const char* service, const char* version);
  // Stops it: its devices, their names and entries are gone.
  void (*stop)(const char* service);
  // Opens a device ("QvxCom" for "\\.\QvxCom", or a device path "\Device\..." that a DOS
  // name led to): a context, or null when the driver has no such device.
  void* (*open)(const char* name);
  void (*close)(void* device);
  // Device control: 0 with *returned set, or the error.
  DWORD (*control)(void* device, DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
                   DWORD* returned);
  // A device that is a serial line opens as a serial port (win32/serial.h) with
  // CreateFile's access and flags: the port's handle, INVALID_HANDLE_VALUE with the error
  // set, or null for a device that is no line. Null when no device of the driver is one.
  HANDLE (*open_port)(void* device, DWORD access, DWORD flags) = nullptr;
};

typedef const KrtKernelDriver* (*KrtKernelDriverEntry)();
