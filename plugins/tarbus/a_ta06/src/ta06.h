// The T-A06 plug-in's row for the shared AIN page and input calibration (tarbus/ain.h), and
// the ids of its AIN template, with the T-X01 supply readout below the list.
#pragma once

#include "tarbus/ain_row.h"

// The sheet has the "Frequ. resp." page (src/frequency_response.cpp).
#define TARBUS_FREQUENCY_RESPONSE 1

// Resources.
#define IDD_PROPPAGE_AIN 1006
#define IDI_TA06 4000
#define IDC_CALIBRATION 4000
#define IDC_RESET_CALIBRATION 4001
#define IDC_REPETITION 4035
#define IDC_POWER_3V3 4037
#define IDC_POWER_12V 4038
#define IDC_POWER_M12V 4039
#define IDC_POWER_GROUP 4040
#define IDC_POWER_FIRST_LABEL 4041
#define IDC_POWER_LAST_LABEL 4046

// Eight differential inputs (four on most sub types), 38-byte records.
inline constexpr tarbus::AinRow kAinRow = {tarbus::AinModule::kTA06, {0x90CB0000u, tarbus::Identify::kBeforePages, true, true},
                                            8, 38};

// The channel settings dialog.
inline constexpr tarbus::SettingsIds kSettingsIds = {
    .dialog = 4001, .sampleMode = 4003, .filter = 4004, .oversampling = 4005, .trigger = 4006, .sensor = 4007, .reset = 3};
