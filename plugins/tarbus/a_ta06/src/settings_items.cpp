// The T-A06's items of the channel settings dialog, by sub type.
#include "tarbus/ain.h"

namespace tarbus {

// Pairs each text with the code the channel record stores. The lists must include the values
// OnInitDialog sets for the same sub type, such as mode 4 for sub type 2 or 8 for sub type 4.
std::vector<SettingsItem> SettingsItems(int combo, DWORD sub, DWORD, DWORD sampleMode) {
  if (combo == kSettingsIds.sampleMode) {
    if (sub == 0 || sub == 1 || sub == 2 || sub == 7) return {{"Actual value", 4}};
    if (sub == 4) return {{"New value", 8}};
    if (sub == 5) return {{"New value", 8}, {"Actual value", 4}};
    return {{"New value", 8}, {"Actual value", 4}, {"Trigger", 1}, {"Continuous", 2}};
  }
  if (combo == kSettingsIds.filter) {
    if (sub == 4) return {{"No filter", 42000}};
    return {{"No filter", 42000}, {"50 Hz filter", 50}, {"60 Hz filter", 60}};
  }
  if (combo == kSettingsIds.oversampling) return NumberItems(1, 64);
  if (combo == kSettingsIds.trigger) {
    // Edges can be chosen only in sample mode 1 (Trigger); any other mode leaves the single entry
    // with code 0.
    if (sampleMode != 1) return {{"No trigger", 0}};
    return {{"No trigger", 0}, {"Pos. edge at DIN", 2}, {"Neg. edge at DIN", 4}, {"Pos. and neg. edge at DIN", 6}};
  }
  if (combo == kSettingsIds.sensor) {
    if (sub == 0) return {{"undefined", 0}};
    if (sub == 1)
      return {{"Resistor", 0},        {"PT100", 14},          {"PT1000", 15},         {"Thermocouple K", 6},
              {"Thermocouple J", 5},  {"Thermocouple T", 7},  {"Thermocouple E", 8},  {"Thermocouple R", 9},
              {"Thermocouple S", 10}, {"Thermocouple B", 11}, {"Thermocouple C", 12}, {"Thermocouple N", 13}};
    if (sub == 2 || sub == 7) return {{"Resistor", 0}, {"PT100", 14}, {"PT1000", 15}, {"NTC 5K", 16}};
  }
  // Reached for an unknown combo id and for the sensor combo of sub types without a sensor choice,
  // such as 4 and 5.
  return {};
}

}  // namespace tarbus
