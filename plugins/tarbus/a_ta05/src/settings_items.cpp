// The T-A05's items of the channel settings dialog.
#include "tarbus/ain.h"

namespace tarbus {

std::vector<SettingsItem> SettingsItems(int combo, DWORD, DWORD, DWORD) {
  if (combo == kSettingsIds.readMode) return {{"Direct", 1}};
  if (combo == kSettingsIds.oversampling) {
    std::vector<SettingsItem> items;
    for (DWORD n = 1; n <= 128; ++n) items.push_back({std::to_string(n), n});
    return items;
  }
  return {};
}

}  // namespace tarbus
