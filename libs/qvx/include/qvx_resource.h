// A_QVX's resource ids.
#pragma once

#define IDS_NOT_IMPLEMENTED 1000

// The INS editor's strings.
#define IDS_INS_FILE_ERROR 29
#define IDS_INS_TITLE_NEW 30
#define IDS_INS_TITLE_FILE 31

// The task tree's images.
#define IDI_TASK_NI 133
#define IDI_TASK_II 134
#define IDI_TASK_DI 135
#define IDI_TASK_ROOT 136
#define IDI_TASK_PDT 137
#define IDI_TASK_TDT 138
#define IDI_TASK_DATA 139
#define IDI_TASK_PARAMETER 140
#define IDI_TASK_TI 141

// The EEPROM editor's titles and boxes.
#define IDS_EEPROM_TITLE_QVX8 38
#define IDS_EEPROM_TITLE_QVX6 39
#define IDS_EEPROM_TITLE_QVX2 40
#define IDS_EEPROM_FILE_ERROR 57346
#define IDS_EEPROM_WRONG_FILE 57347
