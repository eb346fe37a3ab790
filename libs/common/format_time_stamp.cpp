// The time stamp of the bus logs.
#include "format_time_stamp.h"

CString FormatTimeStamp() { return CTime::GetCurrentTime().Format("%H:%M:%S"); }
