/* Compiled as C with warnings as errors and only the two headers' own folders on the
 * include path: the programming interface and the driver library's header serve a user
 * program written in plain C, without the platform's headers. */
#include "chm_api.h"
#include "qvxw32.h"

typedef int (*OpenFn)(const char*, int*);

int chm_c_headers_check(void);
int chm_c_headers_check(void) {
  char text[CHM_TEXT_SIZE];
  OpenFn open = chm_open_channel;
  DWORD handle = 0;
  QvxErrorCallback callback = 0;
  (void)open;
  (void)handle;
  (void)callback;
  text[0] = 0;
  return (int)sizeof text + CHM_OK + CHM_BOARD_ERROR + CHM_DEVICE_UNKNOWN;
}
