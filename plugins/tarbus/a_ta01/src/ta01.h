// The T-A01 family's plug-in (module type 36: T-A01/F, /M, /S, T-A04/M, T-A03/F, /S,
// T-A02/L, /5, T-A01/F/i, /F50): its row for the shared sheet, AIN page and input calibration
// (tarbus/ain.h), and the ids of its AIN template.
#pragma once

#include "tarbus/ain_row.h"

// Resources.
#define IDD_PROPPAGE_AIN 109
#define IDI_TA01 8001
#define IDC_CALIBRATION 8008
#define IDC_HINT 8011
#define IDC_RESET_CALIBRATION 8016
#define IDC_REPETITION 8018

// Twenty single-ended inputs (ten differential), 14-byte records.
inline constexpr tarbus::AinRow kAinRow = {tarbus::AinModule::kTA01, {0x90CA0000u, tarbus::Identify::kAfterAllPages, true, true},
                                            20, 14};

// The channel settings dialog.
inline constexpr tarbus::SettingsIds kSettingsIds = {
    .dialog = 8000, .kind = 8002, .range = 8003, .hwOversampling = 8014, .swOversampling = 8015, .reset = 8017};
