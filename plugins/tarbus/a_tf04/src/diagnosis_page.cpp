// The T-F04's "Internal Diagnosis" page: the 256 registers of either channel's controller,
// 16 to a row.
#include <afxwin.h>

#include "orbw32.h"
#include "tarbus/loading_dialog.h"
#include "tf04.h"
#include "win32/module.h"

namespace {

// Shows a controller's 256 registers as a hex table, read only when the user presses Update.
// Opening the page opens a diagnosis channel for each of the two controllers and keeps the handles
// in the module context. The combo box then merely picks which handle a reading uses.
constexpr char kOrb[] = "orbw32.dll";
const w32::LazyProc<decltype(::orb_read_channel_block)> orb_read_channel_block_(kOrb, "orb_read_channel_block");
constexpr WORD kLibraryMissing = 0x0101;

}  // namespace

BEGIN_MESSAGE_MAP(CProppageInternalDiagnosis, CPropertyPage)
ON_BN_CLICKED(IDC_UPDATE, OnUpdate)
END_MESSAGE_MAP()

CProppageInternalDiagnosis::CProppageInternalDiagnosis(CModuleContext* moduleContext)
    : CPropertyPage(IDD_PROPPAGE_DIAGNOSIS), context(moduleContext) {}

void CProppageInternalDiagnosis::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, IDC_REGISTER_LIST, registerList);
  DDX_Control(dx, IDC_DIAG_CHANNEL, channelCombo);
}

BOOL CProppageInternalDiagnosis::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // The size is in tenths of a point, so 90 is 9 points. The list only borrows the font, which is
  // why it is a member and not a local.
  if (font.CreatePointFont(90, "courier new")) registerList.SetFont(&font);
  channelCombo.AddString("0");
  channelCombo.AddString("1");
  channelCombo.SetCurSel(0);
  if (!tarbus::LoadDriver(this, context)) return TRUE;
  for (WORD c = 0; c < 2; ++c) {
    // The 0 and 255 match the 256 registers that OnUpdate reads in one block.
    context->diagnosisRecord[c] = tf04::MakeRecord(0x0A02, 0, 255, c);
    if (WORD code = tarbus::OpenChannel(context->mddHandle, 16, context->diagnosisRecord[c].bytes,
                                        &context->diagnosisHandle[c])) {
      context->ShowError(code);
      return TRUE;
    }
  }
  registerList.InsertColumn(0, "Register (hex)", LVCFMT_LEFT, 110);
  registerList.InsertColumn(1, "Data (hex)", LVCFMT_LEFT, 370);
  return TRUE;
}

void CProppageInternalDiagnosis::OnUpdate() {
  // Anything but the second row, even no selection, means channel 0.
  const int c = channelCombo.GetCurSel() == 1 ? 1 : 0;
  registerList.DeleteAllItems();
  // Zeroed first, so registers the driver does not fill show as 00.
  BYTE registers[256] = {};
  DWORD count = sizeof registers;
  const WORD code = orb_read_channel_block_ ? WORD(orb_read_channel_block_(context->diagnosisHandle[c], &count, registers))
                                            : kLibraryMissing;
  if (code) {
    context->ShowError(code);
    return;
  }
  for (int r = 0; r < 16; ++r) {
    CString head, data, one;
    // Row 1 is headed "10 ... 1F" and shows registers 16 to 31.
    head.Format("%02hX ... %02hX", WORD(16 * r), WORD(16 * r + 15));
    for (int i = 0; i < 16; ++i) {
      one.Format("%02hX ", WORD(registers[16 * r + i]));
      data += one;
    }
    const int at = registerList.InsertItem(r, head);
    registerList.SetItemText(at, 1, data);
  }
}
