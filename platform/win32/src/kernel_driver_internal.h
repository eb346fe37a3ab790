// What the service manager and the process's device handles share of the kernel drivers.
#pragma once

#include <string>
#include <vector>

#include "win32/kernel_driver.h"

namespace w32::svc {

// The driver an image names, its library loaded into the process once; null with the
// error (ERROR_BAD_EXE_FORMAT for a file that is no driver image of ours).
const KrtKernelDriver* LoadKernelDriver(const std::string& imagePath, std::string* version, DWORD& error);
// The image paths of the kernel drivers that run on the machine.
std::vector<std::string> RunningKernelDriverImages();

}  // namespace w32::svc
