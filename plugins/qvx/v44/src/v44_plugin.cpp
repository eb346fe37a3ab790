// a_v44: the plug-in of the older family's PROFIBUS DP master module V-44 (module type id
// 44). It holds only the framework's application object and filter: one modeless dialog per
// slot installs the module's board-side task, starts V044_MDD for the slot, shows the FPGA's
// and the firmware's versions, downloads a master configuration file and resets the master.
#include "v44_plugin.h"

#include <afxdlgs.h>

#include "qvx_module/plugin_app.h"
#include "v044_mdd.h"
#include "v44_ids.h"

// KRT1 and QVXW32 after windows.h, whose definitions they share.
#include "krt1.h"
#include "qvxw32.h"

namespace {

using namespace v44;

// No module object, no EEPROM, no help topic: only the slot tables and the filter are used.
const qvxmod::PluginConstants kV44 = {};
CPluginApp g_app(kV44);

// A version byte as two characters, '0' + high nibble and '0' + low nibble.
CString VersionText(BYTE b) {
  CString text;
  text.Format("%c.%c", char('0' + (b >> 4)), char('0' + (b & 0x0F)));
  return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CMainDialog, CDialog)
ON_WM_CLOSE()
ON_BN_CLICKED(IDC_DOWNLOAD, OnDownload)
ON_BN_CLICKED(IDC_RESET_MASTER, OnResetMaster)
END_MESSAGE_MAP()

CMainDialog::CMainDialog(BYTE slot) : CDialog(UINT(IDD_V44_MAIN)), slot_(slot) {}

BOOL CMainDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  CString description;
  description.LoadString(IDS_DESCRIPTION);
  SetDlgItemText(IDC_DESCRIPTION, description);
  if (font_.CreatePointFont(200, "Arial"))
    if (CWnd* model = GetDlgItem(IDC_MODEL)) model->SetFont(&font_);
  SetDlgItemText(IDC_MODEL, "V-44");

  // The board-side task, installed at every opening under the slot's task number.
  char base[MAX_PATH] = {};
  GetKrt32Path(base);
  CString task = CString(base) + "\\driver\\v044task.exe";
  const WORD r = qv8_transfer_and_install(task, 0, slot_, WORD(kProgram), 0, 384, 0);
  if (r != 0) {
    CString text;
    text.Format("Error %Xh installing V044TASK.EXE", unsigned(r));
    AfxMessageBox(text, MB_OK | MB_ICONSTOP);
    return TRUE;
  }
  if (v044_bib_startup() == 0) v044_configure(slot_);
  SetDlgItemText(IDC_FPGA_VERSION, VersionText(v044_get_fpga_version(slot_)));
  // The record starts zeroed: a failed read shows "0.0".
  BYTE status[8] = {};
  v044_get_master_status_struct(slot_, status);
  SetDlgItemText(IDC_FIRMWARE_VERSION, VersionText(status[4]));
  return TRUE;
}

void CMainDialog::OnDownload() {
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY,
                     "Configuration File (*.2bf) |*.2bf|All Files (*.*)|*.*||", this);
  dialog.m_ofn.lpstrTitle = "V-44 Configuration File ...";
  if (dialog.DoModal() != IDOK) return;
  const CString path = dialog.GetPathName();
  if (path.IsEmpty()) return;
  CWaitCursor wait;
  DownloadConfiguration(slot_, path);
}

void CMainDialog::OnResetMaster() {
  WORD r = 0;
  {
    CWaitCursor wait;
    r = v044_reset_master(slot_);
  }
  if (r != 0) {
    CString text;
    text.Format("Error at reseting master: %hxh", r);
    AfxMessageBox(text, MB_OK | MB_ICONSTOP);
  }
}

void CMainDialog::PostNcDestroy() {
  CPluginApp::Get().slotOpen[slot_] = 0;  // the stored handle stays
  delete this;
}

void DownloadConfiguration(BYTE slot, const char* path) {
  auto fail = [](const char* text) { AfxMessageBox(text, MB_OK | MB_ICONSTOP); };
  BYTE mode = 0;
  if (v044_hard_reset(slot) != 0) return fail("Error initializing module");
  ::Sleep(500);
  if (v044_get_master_mode(slot, &mode) != 0) return fail("Error initializing module");
  if (mode != 0x40) return fail("Master ist not in Stop mode");
  BYTE unused = 0;
  if (v044_download_file(slot, path, &unused) != 0) return fail("Error downloading configuration file");
  ::Sleep(500);
  if (v044_reset_master(slot) != 0) return fail("Error initializing module");
  ::Sleep(500);
  if (v044_get_master_mode(slot, &mode) != 0) return fail("Error initializing module");
  if (mode != 0x40) return fail("Master ist not in Stop mode after download");
  CString text;
  text.Format("Configuration file\r\n%s\r\ndownloaded successfully. \nMaster in Stop Mode.", path);
  AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
}

KRT_API HWND WINAPI a_v44_start(WORD, int slotArg, const char*, int, int) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  const WORD slot = WORD(slotArg);
  if (slot > 10) return nullptr;
  CPluginApp& app = CPluginApp::Get();
  if (app.slotOpen[slot]) return app.slotWindow[slot];
  app.slotOpen[slot] = 1;
  auto* dialog = new CMainDialog(BYTE(slot));
  if (!dialog->Create(UINT(IDD_V44_MAIN), nullptr)) {
    app.slotOpen[slot] = 0;
    delete dialog;
    return nullptr;
  }
  app.slotWindow[slot] = dialog->m_hWnd;
  return dialog->m_hWnd;
}

KRT_API BOOL WINAPI a_v44_filter_msg(MSG* msg) { return CPluginApp::FilterMessage(msg); }
