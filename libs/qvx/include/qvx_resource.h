// A_QVX's resource ids.
#pragma once

#define IDS_NOT_IMPLEMENTED 1000

// The INS editor's strings.
#define IDS_INS_FILE_ERROR 29
#define IDS_INS_TITLE_NEW 30
#define IDS_INS_TITLE_FILE 31
