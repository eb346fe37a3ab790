// A_QVX's exports.
#include <windows.h>

KRT_API DWORD WINAPI a_qvx_init(DWORD) { return 0; }
