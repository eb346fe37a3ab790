// Resource ids of the mixed modules' DIO and AIN pages, their settings dialog and the input
// wizard's channel and range pages (T-M02 and T-M01).
#pragma once

// The DIO page
#define IDD_DIO 106
#define IDC_TM02_DIO_BOX0 20000    // .. 20017, the channels' check boxes
#define IDC_TM02_DIO_LABEL0 20019  // .. 20036
#define IDC_TM02_DIO_DOUT0 20106   // .. 20111, per group
#define IDC_TM01_DIO_BOX0 20300    // .. 20317
#define IDC_TM01_DIO_LABEL0 20400  // .. 20417
#define IDC_TM01_DIO_DOUT0 20200   // .. 20217, per channel
#define IDC_DIO_DIN0 20100         // per group (T-M02) or channel (T-M01)
#define IDC_DIO_READ 20037
#define IDC_DIO_AUTO_READ 20038

// The AIN page
#define IDD_MIXED_AIN 20002
#define IDC_MIXED_AIN_LIST 20039
#define IDC_MIXED_AIN_GRAPH_CHANNEL 20041
#define IDC_MIXED_AIN_SINGLE_READ 20042
#define IDC_MIXED_AIN_CONTINUOUS_READ 20043
#define IDC_MIXED_AIN_GRAPH 8004
#define IDC_MIXED_AIN_CALIBRATION 20051
#define IDC_TM02_AIN_RESET_ALL 20055
#define IDC_TM01_AIN_RESET_ALL 20052
#define IDC_MIXED_AIN_REPETITION 20066

// The settings dialog
#define IDD_MIXED_AIN_SETTINGS 8000
#define IDC_TM02_SETTINGS_RANGE 8003
#define IDC_TM02_SETTINGS_RESET 20056
#define IDC_TM01_SETTINGS_RANGE 20056
#define IDC_TM01_SETTINGS_RESET 3

// The input wizard's own pages
#define IDD_AIN_SELCHA 20006
#define IDD_AIN_SELRAN 20007
#define IDC_AIN_SELCHA_LIST 8009
#define IDC_AIN_SELRAN_LIST 8010
#define IDC_AIN_SELRAN_TEXT 20052
