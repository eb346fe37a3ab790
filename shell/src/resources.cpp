// KRT32's resources: dialogs, the main menu and accelerators, strings, bitmaps and icons.
#include "shell_resource.h"
#include "user/resource.h"
