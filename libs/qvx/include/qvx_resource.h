// A_QVX's resource ids.
#pragma once

#define IDS_NOT_IMPLEMENTED 1000
