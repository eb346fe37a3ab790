// Resource ids of a_tcpu.
#pragma once

#define IDI_CPU_PLUGIN 1020

// The OS page.
#define IDD_PROPPAGE_OS 108
#define IDC_OS_VERSION 1007
#define IDC_OS_DATE 1009
#define IDC_OS_TYPE 1010
#define IDC_LOAD_ZOX 1015
#define IDC_ROM_ZOX 1016
