// A_V49: the plug-in of the older family's CAN module V-49 in a carrier slot and of the CAN
// link J-F03 of the serial-interface board. It takes the framework's application object,
// slot tables, help and filter; its unit, dialogs and resources are its own.
#include <afxwin.h>

#include <mutex>

#include "qvx_module/plugin_app.h"
#include "v49_dialogs.h"
#include "v49_ids.h"

namespace {

using namespace v49;

const qvxmod::PluginConstants kV49 = {.helpTopic = "krt32_help_v49.htm"};
CPluginApp g_app(kV49);

// The test dialogs that take service requests, by slot. The callback may come on any
// thread, so the table is guarded; it only forwards the request to the registered window.
struct Registration {
  DWORD handle = 0;
  HWND window = nullptr;
};
std::mutex g_requestsMutex;
Registration g_requests[qvxmod::kSlots];

// The oldest driver tasks each kind takes: version > minimum, or the minimum with a
// revision from the letter on.
bool RecentEnough(const CCanModule& unit, WORD version, WORD revision) {
  const WORD minimum = unit.kind == 2 ? 49 : 50;
  const WORD letter = unit.kind == 2 ? 0x42 : 0x45;
  return version > minimum || (version == minimum && revision >= letter);
}

}  // namespace

namespace v49 {

void RegisterTestWindow(WORD slot, DWORD registration, HWND window) {
  if (slot >= qvxmod::kSlots) return;
  std::lock_guard lock(g_requestsMutex);
  g_requests[slot] = {registration, window};
}

void UnregisterTestWindow(WORD slot, HWND window) {
  if (slot >= qvxmod::kSlots) return;
  std::lock_guard lock(g_requestsMutex);
  if (g_requests[slot].window == window) g_requests[slot] = {};
}

void CALLBACK ServiceRequest(DWORD request, DWORD registration) {
  const WORD slot = WORD((request >> 8) & 0xFF);
  if (slot >= qvxmod::kSlots) return;
  HWND window = nullptr;
  {
    std::lock_guard lock(g_requestsMutex);
    if (g_requests[slot].handle != registration || registration == 0) return;
    window = g_requests[slot].window;
  }
  // A window that has gone gets nothing (a send to it returns 0).
  if (window && ::IsWindow(window)) ::SendMessageA(window, WM_CAN_REQUEST, WPARAM(request & 0xFFFF), LPARAM(slot));
}

}  // namespace v49

KRT_API HWND WINAPI a_v49_start(WORD boardType, DWORD slotArg, const char* driverFolder, DWORD, DWORD) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  const WORD slot = WORD(slotArg & 0xFFFF);
  if (slot > 10) return nullptr;
  CPluginApp& app = CPluginApp::Get();
  if (app.slotOpen[slot]) return app.slotWindow[slot];

  CCanModule* unit = nullptr;
  if (boardType == 6)
    unit = new CCanSerialBoardModule;
  else
    unit = new CCanSlotModule;
  unit->slot = slot;
  unit->task = unit->kind == 2 ? WORD(slot + 1) : slot;
  unit->boardType = boardType;
  unit->driverFolder = driverFolder ? driverFolder : "";
  CString title = Text(IDS_SLOT_WORD);
  title.AppendFormat(" %hu: ", slot);
  unit->SetTitle(title + Text(IDS_ERROR_TITLE));

  if (unit->FindInterrupt() != 0) {
    AfxMessageBox("No interrupt for MDD task available!", MB_OK | MB_ICONSTOP);
    delete unit;
    return nullptr;
  }
  if (unit->InstallTask() == 1) {
    delete unit;
    return nullptr;
  }
  WORD version = 0, revision = 0;
  unit->ReadTaskVersion(unit->task, &version, &revision);
  if (!RecentEnough(*unit, version, revision)) {
    ::MessageBoxA(nullptr, "Old version of driver task!", AfxGetApp()->m_pszAppName, MB_OK);
    delete unit;
    return nullptr;
  }

  app.slotOpen[slot] = 1;
  auto* dialog = new CMainDialog(slot, unit);
  if (!dialog->Create(UINT(IDD_MAIN), nullptr)) {
    app.slotOpen[slot] = 0;
    delete unit;
    delete dialog;
    return nullptr;
  }
  app.slotWindow[slot] = dialog->m_hWnd;
  return dialog->m_hWnd;
}

KRT_API BOOL WINAPI a_v49_filter_msg(MSG* msg) { return CPluginApp::FilterMessage(msg); }

// ---------------------------------------------------------------- the main dialog

BEGIN_MESSAGE_MAP(CMainDialog, CDialog)
ON_WM_CLOSE()
ON_BN_CLICKED(IDC_CONFIGURATION, OnConfiguration)
ON_BN_CLICKED(IDC_TEST, OnTest)
END_MESSAGE_MAP()

CMainDialog::CMainDialog(WORD slot, CCanModule* unit) : CDialog(UINT(IDD_MAIN)), slot_(slot), unit_(unit) {}

BOOL CMainDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(UnitCaption(*unit_, Text(IDS_ASSISTANT), Text(IDS_LINK_ASSISTANT)));
  if (picture_.LoadBitmap(UINT(unit_->kind == 2 ? IDB_LINK : IDB_MODULE)))
    SendDlgItemMessage(IDC_PICTURE, STM_SETIMAGE, IMAGE_BITMAP, LPARAM(HBITMAP(picture_)));
  SetDlgItemText(IDC_DESCRIPTION, Text(IDS_DESCRIPTION));
  if (font_.CreatePointFont(200, "Arial"))
    if (CWnd* model = GetDlgItem(IDC_MODEL)) model->SetFont(&font_);
  SetDlgItemText(IDC_MODEL, unit_->kind == 2 ? "J-F03" : "V-49");
  unit_->mainOpen = 1;
  return TRUE;
}

void CMainDialog::OnConfiguration() {
  if (unit_->testOpen || unit_->configOpen) return;
  unit_->ReadEeprom();
  unit_->DecodeEeprom();
  if (unit_->ReportBoardErrors() != 0) return;
  new CCanConfigDialog(this, slot_, unit_);
}

void CMainDialog::OnTest() {
  if (unit_->testOpen || unit_->configOpen) return;
  const WORD r = unit_->InitAndStart();
  if (unit_->GetDiagnosisText(r, 3) != 0) return;
  new CTestDialog(this, slot_, unit_);
}

void CMainDialog::PostNcDestroy() {
  CPluginApp::Get().slotOpen[slot_] = 0;  // the stored handle stays
  delete unit_;
  delete this;
}
