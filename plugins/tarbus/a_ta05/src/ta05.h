// The T-A05 plug-in's row for the shared AIN page and input calibration (tarbus/ain.h), and
// the ids of its AIN template.
#pragma once

#include "tarbus/ain_row.h"

// Resources.
#define IDD_PROPPAGE_AIN 1006
#define IDI_TA05 4000
#define IDC_CALIBRATION 4000
#define IDC_RESET_CALIBRATION 4001
#define IDC_REPETITION 4009

// Four differential inputs at the ranges the module is set to, 14-byte records (also the
// configuration channel's).
inline constexpr tarbus::AinRow kAinRow = {tarbus::AinModule::kTA05, {0x90CA0000u, tarbus::Identify::kBeforePages, true, true},
                                            4, 14};

// The channel settings dialog.
inline constexpr tarbus::SettingsIds kSettingsIds = {
    .dialog = 4001, .oversampling = 4005, .readMode = 4003, .rangeText = 4006, .reset = 3};
