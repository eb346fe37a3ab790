// Feeds REGEDIT4 files to the registry as the user's hive: the tree read from them, one
// value set (which writes the file, keeping any damaged rest), and the written file read
// back to the same tree plus that value.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "win32/error.h"
#include "win32/registry.h"

namespace {

std::string g_hive;

void WriteFile(const std::string& path, const void* data, size_t size) {
  const std::string temp = path + ".new";
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) std::abort();
  const char* p = static_cast<const char*>(data);
  for (size_t done = 0; done < size;) {
    ssize_t n = write(fd, p + done, size - done);
    if (n <= 0) std::abort();
    done += size_t(n);
  }
  close(fd);
  if (rename(temp.c_str(), path.c_str()) != 0) std::abort();  // a new file: the cache reloads
}

std::string ReadFile(const std::string& path) {
  std::string text;
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return text;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
  close(fd);
  return text;
}

// Every key and value below key, in the order the registry enumerates them.
void Dump(HKEY key, const std::string& path, std::string& out, int depth) {
  std::string name(16384, '\0'), data(65536, '\0');
  for (DWORD i = 0;; ++i) {
    DWORD nameLength = DWORD(name.size()), type = 0, dataLength = DWORD(data.size());
    LONG rc = RegEnumValueA(key, i, name.data(), &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                            &dataLength);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    out += path + "|" + name.substr(0, nameLength) + "|" + std::to_string(type) + "|";
    if (rc == ERROR_SUCCESS) out.append(data.data(), dataLength);
    else out += "rc" + std::to_string(rc);
    out += "\n";
  }
  if (depth > 64) return;
  for (DWORD i = 0;; ++i) {
    DWORD nameLength = DWORD(name.size());
    if (RegEnumKeyExA(key, i, name.data(), &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    const std::string sub = name.substr(0, nameLength);
    out += path + "\\" + sub + "\n";
    HKEY subKey = nullptr;
    if (RegOpenKeyExA(key, sub.c_str(), 0, KEY_READ, &subKey) == ERROR_SUCCESS) {
      Dump(subKey, path + "\\" + sub, out, depth + 1);
      RegCloseKey(subKey);
    }
  }
}

std::string Tree() {
  std::string out;
  Dump(HKEY_CURRENT_USER, "", out, 0);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool home = [] {  // the caller's home for the run, never the user's own
    const char* given = std::getenv("KRT32_HOME");
    std::string dir = given && *given ? given : "";
    if (dir.empty()) {
      char made[] = "/tmp/registry_fuzz_XXXXXX";
      if (!mkdtemp(made)) std::abort();
      dir = made;
      setenv("KRT32_HOME", made, 1);
    }
    g_hive = dir + "/user.reg";
    return true;
  }();
  (void)home;
  WriteFile(g_hive, data, size);
  (void)Tree();

  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Fuzz", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return 0;
  static const BYTE kValue[] = "set";
  const LONG set = RegSetValueExA(key, "Value", 0, REG_SZ, kValue, sizeof kValue);
  RegCloseKey(key);
  if (set != ERROR_SUCCESS) return 0;
  const std::string after = Tree();

  const std::string written = ReadFile(g_hive);
  WriteFile(g_hive, written.data(), written.size());
  if (Tree() != after) std::abort();  // what was written reads back as it was
  return 0;
}
