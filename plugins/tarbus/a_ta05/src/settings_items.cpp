// The T-A05's items of the channel settings dialog.
#include "tarbus/ain.h"

namespace tarbus {

std::vector<SettingsItem> SettingsItems(int combo, DWORD, DWORD, DWORD) {
  if (combo == kSettingsIds.readMode) return {{"Direct", 1}};
  if (combo == kSettingsIds.oversampling) return NumberItems(1, 128);
  return {};
}

}  // namespace tarbus
