// Resource and control ids of A_QV2, shared by its dialogs and their tests.
#pragma once

namespace qv2 {

// Dialogs.
constexpr int IDD_DOUT = 129, IDD_DIN = 130, IDD_AOUT = 131, IDD_AIN = 133;

// Strings.
constexpr int IDS_OUTPUTS_ENABLED = 1, IDS_OUTPUTS_DISABLED = 2;

// "E&xit" of the digital and analog-output dialogs.
constexpr int IDC_EXIT = 1009;

// Digital outputs: DOUT-n is 1000 + n.
constexpr int IDC_DOUT0 = 1000, IDC_DOUT_ENABLE = 1008;

// Digital inputs: DIN-n is 1011 + n.
constexpr int IDC_DIN0 = 1011, IDC_DIN_READ = 1027, IDC_DIN_AUTO = 1028;

// Analog outputs, one of each per output n = 0, 1.
constexpr int IDC_AOUT_RANGE0 = 1032, IDC_AOUT_CORRECTION0 = 1034, IDC_AOUT_CORRECTION_LABEL0 = 1036,
              IDC_AOUT_VALUE0 = 1001, IDC_AOUT_FORMAT0 = 1090, IDC_AOUT_SLIDER0 = 1005, IDC_AOUT_SET = 1008;

// Analog inputs, per input n = 0 to 15 (pairs k = 0 to 7 for "Differential").
constexpr int AinLabel(int n) { return n < 8 ? 1057 + n : 1043 + n - 8; }
constexpr int AinValue(int n) { return n == 0 ? 1002 : 1020 + n; }
constexpr int AinFormat(int n) { return 1081 + n; }
constexpr int AinRange(int n) { return n == 0 ? 1004 : 1005 + n; }
constexpr int AinDifferential(int k) { return k == 0 ? 1005 : 1035 + k; }
constexpr int IDC_AIN_AUTO = 1051, IDC_AIN_READ = 1052, IDC_AIN_EXIT = 1056, IDC_AIN_PERIOD = 1065;

}  // namespace qv2
