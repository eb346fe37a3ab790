// The T-A07 plug-in's row for the shared AIN page and input calibration (tarbus/ain.h), and
// the ids of its AIN template.
#pragma once

#include "tarbus/ain_row.h"

// Resources.
#define IDD_PROPPAGE_AIN 1006
#define IDI_TA07 4000
#define IDC_CALIBRATION 4000
#define IDC_RESET_CALIBRATION 4010
#define IDC_REPETITION 4068

// Eight differential inputs (four on most sub types), 38-byte records; its readings run
// on a worker thread of their own.
inline constexpr tarbus::AinRow kAinRow = {tarbus::AinModule::kTA07, {0x90CF0000u, tarbus::Identify::kBeforePages, true, true},
                                            8, 38};

// The channel settings dialog.
inline constexpr tarbus::SettingsIds kSettingsIds = {
    .dialog = 4001, .sampleMode = 4003, .filter = 4004, .oversampling = 4005, .trigger = 4006, .sensor = 4007, .reset = 4012};
