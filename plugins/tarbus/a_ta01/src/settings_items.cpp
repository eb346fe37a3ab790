// The T-A01 family's items of the channel settings dialog, by model.
#include "tarbus/ain.h"

namespace tarbus {

// Supplies the choices for the settings dialog's combo boxes as pairs of shown text and code.
// Channels 10 and up get no differential entry, and the ranges depend on the sub type, with the
// eight-range list for those not named. An unknown combo id gives an empty list.
std::vector<SettingsItem> SettingsItems(int combo, DWORD sub, DWORD channel, DWORD) {
  if (combo == kSettingsIds.kind) {
    if (channel <= 9) return {{"AIN-SE", 0x0201}, {"AIN-DIFF", 0x0202}};
    return {{"AIN-SE", 0x0201}};
  }
  if (combo == kSettingsIds.range) {
    if (sub == 7) return {{"-10 ... 10 V", 102}, {"-2.5 ... 2.5 V", 100}};
    if (sub == 8) return {{"-5 ... 5 V", 101}, {"-2.5 ... 2.5 V", 100}};
    if (sub == 13) return {{"-50 ... 50 V", 108}, {"-25 ... 25 V", 109}, {"-10 ... 10 V", 102}, {"-5 ... 5 V", 101}};
    return {{"-10 ... 10 V", 102},     {"-5 ... 5 V", 101},      {"-2.5 ... 2.5 V", 100},  {"-2 ... 2 V", 103},
            {"-1.25 ... 1.25 V", 99},  {"-1 ... 1 V", 104},      {"-500 ... 500 mV", 105}, {"-250 ... 250 mV", 106}};
  }
  if (combo == kSettingsIds.hwOversampling) return NumberItems(1, 32, 2);
  return {};
}

}  // namespace tarbus
