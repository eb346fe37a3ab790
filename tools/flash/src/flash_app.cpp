// The flash library's application object and the entry of the unattended installation,
// which runs under the library's own module state.
#include "flash_api.h"
#include "flash_internal.h"

namespace {

CWinApp theApp("flash");

}  // namespace

WORD WINAPI a_flash_program(WORD boardType, WORD board, const char* image, const char* insPath, const char* comment) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return flash::ProgramFlash(boardType, board, image, insPath, comment);
}
