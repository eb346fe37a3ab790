// The flash library's application object and its two entries, which run under the
// library's own module state: the Flash Assistant and the unattended installation.
#include "flash_api.h"
#include "flash_dialogs.h"
#include "flash_internal.h"
#include "krt1.h"
#include "qvxw32.h"

namespace flash {

namespace {

CFlashApp theApp;
CFlashApp* g_app = nullptr;

}  // namespace

BEGIN_MESSAGE_MAP(CFlashApp, CWinApp)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

// The title comes from the library's string table.
CFlashApp::CFlashApp() : CWinApp(nullptr) { g_app = this; }

CFlashApp& CFlashApp::Get() { return *g_app; }

// The INS folder: the installation's folder, or the registry's "ins_file_path".
BOOL CFlashApp::InitInstance() {
  char text[MAX_PATH + 1] = {};
  GetKrt32Path(text);
  m_insFolder = text;
  HKEY key = nullptr;
  if (CreateReg("SOFTWARE\\Quorva\\KRT32\\SETTINGS", &key) == 1) {
    char value[MAX_PATH + 1] = {};
    if (ReadRegString(key, "ins_file_path", value) == 1) m_insFolder = value;
    ::RegCloseKey(key);
  }
  return TRUE;
}

void CFlashApp::OnHelp() { ShowHelpFile("krt32.chm", "krt32_help_flash.htm", 0); }

}  // namespace flash

using namespace flash;

DWORD WINAPI a_flash(WORD boardType, BYTE, const char*) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  Selection& sel = CurrentSelection();
  switch (boardType) {
    case 6:
    case 7: sel = {0, 6}; break;
    case 8: sel = {0, 0x11}; break;
    default: return 0;
  }
  if (qv8_read_eeprom_direct(0, 27) != 0x410) {
    Box("There is no flash present.");
    return 0;
  }
  if (qv8_exclusive_lock(2))
    Box("Warning!\r\nAssistant can't lock board for exclusive usage!\r\nPlease ensure that no other process is "
        "accessing your Quorva board!\r\nFlash programming possibly will not be successful!",
        MB_ICONEXCLAMATION);
  GetErrorHandler("Error Handler - Flash Assistant", 0, 0);
  FlashInfo info;
  qv8_get_flash_info_struct(sel.selector, sel.id, &info);
  if (GetErrorHandler("Error Handler - Flash Assistant", 0, 0)) {
    qv8_exclusive_lock(0);
    return 0;
  }
  CFlashAssistantDialog dialog;
  const INT_PTR result = dialog.DoModal();
  qv8_exclusive_lock(0);
  return static_cast<DWORD>(result);
}

WORD WINAPI a_flash_program(WORD boardType, WORD board, const char* image, const char* insPath, const char* comment) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return flash::ProgramFlash(boardType, board, image, insPath, comment);
}
