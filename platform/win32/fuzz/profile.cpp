// Feeds INI files to the profile reader: the section names, each section's keys and their
// values and numbers; then one key is written and must read back, and every other value
// must read as before.
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_input_file.h"
#include "win32/path.h"
#include "win32/profile.h"

namespace {

const std::string& TempFile() {
  static const std::string path = fuzzing::NewTempFile("profile", ".ini");
  return path;
}

std::vector<std::string> List(const char* section, const std::string& file) {
  std::vector<char> buf(65536);
  DWORD n = GetPrivateProfileStringA(section, nullptr, "", buf.data(), DWORD(buf.size()), file.c_str());
  if (n >= buf.size()) std::abort();
  std::vector<std::string> names;
  for (size_t at = 0; at < n && buf[at];) {
    std::string name(buf.data() + at);
    at += name.size() + 1;
    names.push_back(name);
  }
  return names;
}

std::string Value(const std::string& section, const std::string& key, const std::string& file) {
  char buf[4096];
  DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), "(none)", buf, sizeof buf, file.c_str());
  if (n >= sizeof buf) std::abort();
  (void)GetPrivateProfileIntA(section.c_str(), key.c_str(), -1, file.c_str());
  return std::string(buf, n);
}

// Up to 8 keys of up to 8 sections, each with its value.
std::vector<std::string> Values(const std::string& file) {
  std::vector<std::string> out;
  std::vector<std::string> sections = List(nullptr, file);
  for (size_t s = 0; s < sections.size() && s < 8; ++s) {
    std::vector<std::string> keys = List(sections[s].c_str(), file);
    for (size_t k = 0; k < keys.size() && k < 8; ++k)
      out.push_back(sections[s] + "\n" + keys[k] + "\n" + Value(sections[s], keys[k], file));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::WriteInput(TempFile(), data, size);
  const std::string file = w32::HostToWindows(TempFile());
  const std::vector<std::string> before = Values(file);
  if (!WritePrivateProfileStringA("FuzzSection", "FuzzKey", "written", file.c_str())) return 0;
  if (Value("FuzzSection", "FuzzKey", file) != "written") std::abort();
  for (const std::string& v : before) {
    const size_t a = v.find('\n'), b = v.find('\n', a + 1);
    const std::string section = v.substr(0, a), key = v.substr(a + 1, b - a - 1);
    if (strcasecmp(section.c_str(), "FuzzSection") == 0) continue;
    if (Value(section, key, file) != v.substr(b + 1)) std::abort();
  }
  return 0;
}
