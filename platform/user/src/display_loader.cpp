// Loading the display driver: platform/display's plat_display.so, beside this library,
// only when a display exists, so that headless programs never load Qt.
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "internal.h"
#include "user/driver.h"

namespace user {
namespace {

bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

bool DisplayExists() {
  if (Set("KRT32_HEADLESS")) return false;
  const char* qpa = std::getenv("QT_QPA_PLATFORM");
  if (qpa && std::strncmp(qpa, "offscreen", 9) == 0) return true;
  return Set("DISPLAY") || Set("WAYLAND_DISPLAY");
}

// The folder this library was loaded from.
const char kHere = 0;  // an address inside this library

std::string OwnFolder() {
  Dl_info info{};
  if (!dladdr(&kHere, &info) || !info.dli_fname) return {};
  std::string path = info.dli_fname;
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::mutex& LoadMutex() {
  static auto* m = new std::mutex;
  return *m;
}

}  // namespace

bool NoDisplayFound() { return !Set("KRT32_HEADLESS") && !DisplayExists(); }

bool LoadDisplayDriver() {
  std::lock_guard<std::mutex> g(LoadMutex());
  if (GetDisplayDriver()) return true;
  if (!DisplayExists()) return false;
  std::string path = OwnFolder() + "/plat_display.so";
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!lib) {
    std::fprintf(stderr, "display: %s; running without a display\n", dlerror());
    return false;
  }
  using Create = DisplayDriver* (*)();
  void* symbol = dlsym(lib, "krt_display_driver_create");
  Create create = nullptr;
  if (symbol) std::memcpy(&create, &symbol, sizeof create);
  DisplayDriver* driver = create ? create() : nullptr;
  if (!driver) return false;  // the driver said why (no connection to the display ...)
  SetDisplayDriver(std::shared_ptr<DisplayDriver>(driver));
  return true;
}

void AutoLoadDisplay() {
  static std::atomic<bool> tried{false};
  if (tried.exchange(true)) return;
  LoadDisplayDriver();
}

}  // namespace user
