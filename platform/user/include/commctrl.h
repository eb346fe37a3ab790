// The common controls: one include for every control's styles, messages and records.
#pragma once

#include "winuser.h"
#include "user/cc_notify.h"
#include "user/cc_datetime.h"
#include "user/cc_ipaddress.h"
#include "user/cc_progress.h"
#include "user/cc_status.h"
#include "user/cc_tab.h"
#include "user/cc_tooltip.h"
#include "user/cc_trackbar.h"
#include "user/cc_updown.h"
