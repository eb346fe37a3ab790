// The T-A07's items of the channel settings dialog, by sub type (and, on the T-A07/T, the
// thermocouple or PT100 input).
#include "tarbus/ain.h"

namespace tarbus {

// Gives the text and value pairs for one combo of the settings dialog, chosen by the combo's id
// and then by sub type, channel or sample mode. Special sub types return first, so the last return
// of a branch serves the rest; an unknown id gives an empty list.
std::vector<SettingsItem> SettingsItems(int combo, DWORD sub, DWORD channel, DWORD sampleMode) {
  if (combo == kSettingsIds.sampleMode) {
    if (sub == 1) return {{"New value", 8}, {"Actual value", 4}, {"Continuous", 2}};
    if (sub == 2 || sub == 4 || sub == 7) return {{"New value", 8}};
    if (sub == 5) return {{"New value", 8}, {"Actual value", 4}};
    return {{"New value", 8}, {"Actual value", 4}, {"Trigger", 1}, {"Continuous", 2}};
  }
  // The frequency sits in the upper 16 bits: 50 is 0x32, which gives 0x320000.
  if (combo == kSettingsIds.filter) return {{"No filter", 0}, {"50 Hz filter", 0x320000}, {"60 Hz filter", 0x3C0000}};
  if (combo == kSettingsIds.oversampling) return NumberItems(1, 64);
  if (combo == kSettingsIds.trigger) {
    // Sample mode 1 is "Trigger" in the list above; only there do edges apply.
    if (sampleMode != 1) return {{"No trigger", 0}};
    return {{"No trigger", 0}, {"Pos. edge at DIN", 1}, {"Neg. edge at DIN", 2}, {"Pos. and neg. edge at DIN", 3}};
  }
  if (combo == kSettingsIds.sensor) {
    if (sub == 1 && channel >= 4) return {{"PT100", 14}};
    if (sub == 1)
      return {{"Undefined", 0}, {"Thermocouple J", 5}, {"Thermocouple K", 6}, {"Thermocouple T", 7}, {"Thermocouple S", 10}};
    if (sub == 2) return {{"Undefined", 0}, {"PT100", 14}};
    if (sub == 7) return {{"Undefined", 0}, {"PT100", 14}, {"PT1000", 15}, {"NTC 5K", 16}};
    return {{"Undefined", 0}};
  }
  return {};
}

}  // namespace tarbus
