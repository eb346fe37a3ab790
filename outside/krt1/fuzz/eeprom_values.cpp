// Feeds EEPROM value files to KRT1's loader, for three keys and word counts. A refused file
// leaves the caller's words as they were; a loaded one saves and loads back the same words.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_input_file.h"
#include "krt1.h"
#include "user/dialog_files.h"
#include "win32/path.h"

namespace {

// KRT1 asks the platform's file dialog for the file; without a display the dialog asks
// this responder, which names the file of the moment.
std::string g_chosen;
class Chooser final : public user::FileDialogResponder {
 public:
  user::FileDialogAnswer Respond(const user::FileDialogQuestion&) override { return {true, g_chosen, 0}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string input = fuzzing::NewTempFile("eeprom_values"), again = fuzzing::NewTempFile("eeprom_again");
  static Chooser chooser;
  static const bool installed = (user::SetFileDialogResponder(&chooser), true);
  (void)installed;

  fuzzing::WriteInput(input, data, size);
  static const struct {
    WORD count;
    const char* key;
  } kKeys[] = {{32, "[0027]"}, {64, "[004C]"}, {1, "[0009]"}};
  for (const auto& k : kKeys) {
    WORD words[100], before[100], back[100];
    for (int i = 0; i < 100; ++i) words[i] = before[i] = WORD(0xA5A5 ^ i);
    char name[200] = {};
    g_chosen = w32::HostToWindows(input);
    const WORD result = LoadEepromValues(k.count, words, k.key, "", name);
    if (result != 0) {
      if (std::memcmp(words, before, sizeof words) != 0) std::abort();
      continue;
    }
    g_chosen = w32::HostToWindows(again);
    if (SaveEepromValues(k.count, words, k.key, "", name) != 0) std::abort();
    if (LoadEepromValues(k.count, back, k.key, "", name) != 0) std::abort();
    if (std::memcmp(words, back, k.count * sizeof(WORD)) != 0) std::abort();
  }
  return 0;
}
