// The T-A01 family's input calibration: the AIN page's "Calibration ..." runs a_tmodule's
// input wizard with a channel page and a range page of its own; the range page opens the
// channel to calibrate, raw, in the chosen range, and the wizard's end closes it again.
#include <afxcmn.h>
#include <afxdlgs.h>
#include <afxwin.h>

#include <vector>

#include "calib_sheets.h"
#include "orbw32.h"
#include "ta01.h"
#include "tarbus/frame.h"
#include "user/resource.h"
#include "win32/module.h"

namespace {

// Each dialog id ties a page's constructor to its template in kDialogs, and each combo id ties a
// template's control to the GetDlgItem calls; a change to one side alone leaves a page without its
// dialog or its combo.
constexpr UINT kSelchaDialog = 106, kSelranDialog = 8001;
constexpr UINT kChannelCombo = 8009, kRangeCombo = 8010;

constexpr char kOrb[] = "orbw32.dll";
const w32::LazyProc<decltype(::orb_clear_error)> orb_clear_error_(kOrb, "orb_clear_error");

// Resets orbw32's error state after a failed driver call. The call is skipped when the entry point
// could not be resolved.
void ClearError() {
  if (orb_clear_error_) orb_clear_error_();
}

// ---- The two pages' templates.
using namespace user::dlg;
const user::DialogItem kSelchaItems[] = {
    LText("Select the channel:", -1, {20, 10, 100, 8}),
    ComboBox(kChannelCombo, {20, 22, 100, 120}, 0x0003u | 0x00200000u),
};
const user::DialogItem kSelranItems[] = {
    LText("Select the range:", -1, {20, 10, 100, 8}),
    ComboBox(kRangeCombo, {20, 22, 100, 120}, 0x0003u | 0x00200000u),
};
const user::DialogTemplate kSelchaPage = {
    .style = 0x40000000u | 0x08000000u | 0x00C00000u | 0x40u,
    .rect = {0, 0, 280, 160},
    .caption = "Channel",
    .font = {.pointSize = 8, .face = "MS Sans Serif"},
    .items = kSelchaItems,
};
const user::DialogTemplate kSelranPage = {
    .style = 0x40000000u | 0x08000000u | 0x00C00000u | 0x40u,
    .rect = {0, 0, 280, 160},
    .caption = "Range",
    .font = {.pointSize = 8, .face = "MS Sans Serif"},
    .items = kSelranItems,
};
const user::DialogEntry kDialogs[] = {{kSelchaDialog, &kSelchaPage}, {kSelranDialog, &kSelranPage}};
const user::ResourceTable kResources = {.dialogs = kDialogs};
KRT_RESOURCES(kResources);

const char kInstruction[] =
    "To calibrate an input channel please perform the following steps:\r\n"
    "\225 Select the analog input channel you want to calibrate\r\n"
    "\225 Select the range you want to calibrate\r\n"
    "\225 Apply a first reference input signal on the selected channel\r\n"
    "\225 Apply a second reference input signal on the selected channel\r\n"
    "\225 Finish calibration";

// pszTitle points into the page's own CString, so pageTitle must stay alive and unchanged while
// the sheet uses the page.
template <class Page>
void Title(Page* page, int n) {
  page->pageTitle.Format("Step %d of 6", n);
  page->m_psp.pszTitle = page->pageTitle;
  page->m_psp.dwFlags |= PSP_USETITLE;
}

// One choice of the range page: `code` becomes the combo's item data, then goes to SetRange and
// into the channel record's range.
struct RangeItem {
  const char* text;
  WORD code;
};

// The input ranges offered for a sub type. The order matters: Fill preselects the first entry when
// the sheet's present range code is not in the list, so sub type 7 with code 101 starts at "-10
// ... +10V".
std::vector<RangeItem> Ranges(DWORD sub) {
  switch (sub) {
    case 9: return {{"0 ... 20mA", 129}};
    case 7: return {{"-10 ... +10V", 102}, {"-2.5 ... +2.5V", 100}};
    case 8: return {{"-5 ... +5V", 101}, {"-2.5 ... +2.5V", 100}};
    case 13: return {{"-50 ... +50V", 108}, {"-25 ... +25V", 109}, {"-10 ... +10V", 102}, {"-5 ... +5V", 101}};
    default:
      return {{"-10 ... +10V", 102}, {"-5 ... +5V", 101},     {"-2.5 ... +2.5V", 100},   {"-2 ... +2V", 103},
              {"-1.25 ... +1.25V", 99}, {"-1 ... +1V", 104}, {"-0.5 ... +0.5V", 105}, {"-0.25 ... +0.25V", 106}};
  }
}

// Fills a combo with texts and item data, selecting the first item, then the one whose data is `want`.
void Fill(HWND combo, const std::vector<std::pair<CString, DWORD>>& items, DWORD want) {
  ::SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (const auto& [text, data] : items) {
    // The item data goes to the index the combo returned, so text and data stay paired wherever
    // the combo placed the string.
    const int i = int(::SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(LPCSTR(text))));
    ::SendMessageA(combo, CB_SETITEMDATA, WPARAM(i), LPARAM(data));
  }
  ::SendMessageA(combo, CB_SETCURSEL, 0, 0);
  for (int i = 0; i < int(items.size()); ++i)
    if (DWORD(::SendMessageA(combo, CB_GETITEMDATA, WPARAM(i), 0)) == want) ::SendMessageA(combo, CB_SETCURSEL, WPARAM(i), 0);
}

// The item data of the selection, or 0 when nothing is selected.
DWORD SelectedData(HWND combo) {
  const int sel = int(::SendMessageA(combo, CB_GETCURSEL, 0, 0));
  return sel < 0 ? 0 : DWORD(::SendMessageA(combo, CB_GETITEMDATA, WPARAM(sel), 0));
}

}  // namespace

// The wizard's channel page: single-ended inputs and differential channels.
class CProppageAincalibSelcha : public CPropertyPage {
 public:
  CProppageAincalibSelcha() : CPropertyPage(kSelchaDialog) {}

  CPropsheetAinCalib* calibSheet = nullptr;
  CModuleContext* context = nullptr;
  CString pageTitle;

 protected:
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
};

BOOL CProppageAincalibSelcha::OnSetActive() {
  ::PostMessageA(calibSheet->GetSafeHwnd(), PSM_SETWIZBUTTONS, 0, PSWIZB_BACK | PSWIZB_NEXT);
  const DWORD sub = context->subType;
  std::vector<std::pair<CString, DWORD>> items;
  CString text;
  // Sub type 9 gets no single-ended entries. Types 7 and 8 skip 8, 9, 18 and 19, which leaves
  // AIN-0 to 7 and AIN-10 to 17; the others list 0 to 19.
  for (WORD n = 0; n < 20 && sub != 9; ++n) {
    if ((sub == 7 || sub == 8) && n % 10 >= 8) continue;
    text.Format("AIN-%hu SE", n);
    // Device code in the high word, channel number in the low word: one DWORD identifies the
    // entry, and OnWizardNext splits it again.
    items.emplace_back(text, DWORD(kSingleEnded) << 16 | n);
  }
  for (WORD n = 0; n < (sub == 7 || sub == 8 ? 8 : 10); ++n) {
    text.Format("AIN-%hu DIFF", n);
    items.emplace_back(text, DWORD(kDifferential) << 16 | n);
  }
  // The shift binds tighter than the OR, so this rebuilds the packed key from the sheet's two
  // fields, and a user who comes back to the page finds the earlier choice selected.
  Fill(::GetDlgItem(GetSafeHwnd(), kChannelCombo), items, calibSheet->channelIndex | calibSheet->deviceCode << 16);
  return CPropertyPage::OnSetActive();
}

// Only stores the choice in the sheet; the channel is opened when the range page is left, once the
// range is known too.
LRESULT CProppageAincalibSelcha::OnWizardNext() {
  const DWORD data = SelectedData(::GetDlgItem(GetSafeHwnd(), kChannelCombo));
  calibSheet->channelIndex = data & 0xFFFF;
  calibSheet->deviceCode = data >> 16;
  return CPropertyPage::OnWizardNext();
}

// The wizard's range page; leaving it opens the channel to calibrate.
class CProppageAincalibSelran : public CPropertyPage {
 public:
  CProppageAincalibSelran() : CPropertyPage(kSelranDialog) {}

  CPropsheetAinCalib* calibSheet = nullptr;
  CModuleContext* context = nullptr;
  CString pageTitle;

 protected:
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
};

BOOL CProppageAincalibSelran::OnSetActive() {
  ::PostMessageA(calibSheet->GetSafeHwnd(), PSM_SETWIZBUTTONS, 0, PSWIZB_BACK | PSWIZB_NEXT);
  std::vector<std::pair<CString, DWORD>> items;
  for (const RangeItem& r : Ranges(context->subType)) items.emplace_back(r.text, r.code);
  Fill(::GetDlgItem(GetSafeHwnd(), kRangeCombo), items, calibSheet->rangeCode);
  return CPropertyPage::OnSetActive();
}

// Takes the range into the sheet and opens the channel chosen on the page before, so the reference
// pages that follow find it in channelHandle.
LRESULT CProppageAincalibSelran::OnWizardNext() {
  const DWORD code = SelectedData(::GetDlgItem(GetSafeHwnd(), kRangeCombo));
  // A nonzero result means the range was refused. Returning -1 keeps the wizard on this page, and
  // a channel opened earlier is still untouched at this point.
  if (calibSheet->SetRange(code)) {
    AfxMessageBox("Wrong range", MB_OK);
    return -1;
  }
  // After Back and Next again a channel from the previous pass may still be open; it is closed
  // before its handle is overwritten.
  if (calibSheet->channelHandle && tarbus::CloseChannel(&calibSheet->channelHandle)) ClearError();
  AinRecord record = {};
  record.kind = WORD(calibSheet->deviceCode);
  // First and last are the same, so the record covers just the one channel being calibrated.
  record.first = record.last = WORD(calibSheet->channelIndex);
  record.flags = kRawData;
  record.readMode = 1;
  record.range = WORD(code);
  record.settleTime = 10000;
  if (tarbus::OpenChannel(context->mddHandle, kRecordSize, &record, &calibSheet->channelHandle)) ClearError();
  return CPropertyPage::OnWizardNext();
}

// The input wizard; its calibration channel is closed whichever way it ends, and after
// Finish each uncorrected channel is reopened, corrected where the module now allows it.
// Every way out frees the sheet and its pages.
void CProppageAin::OnCalibration() {
  auto* sheet = new CPropsheetAinCalib;
  auto* start = new CProppageAincalibStart;
  auto* channel = new CProppageAincalibSelcha;
  auto* range = new CProppageAincalibSelran;
  auto* ref1 = new CProppageAincalibRefval1;
  auto* ref2 = new CProppageAincalibRefval2;
  auto* finished = new CProppageAincalibFinished;
  sheet->SetWizardMode();
  // The pages use these pointers without a null check as soon as they become active, so they must
  // be set before DoModal.
  start->calibSheet = channel->calibSheet = range->calibSheet = ref1->calibSheet = ref2->calibSheet =
      finished->calibSheet = sheet;
  channel->context = range->context = context;
  start->instructionText = kInstruction;
  Title(start, 1);
  Title(channel, 2);
  Title(range, 3);
  Title(ref1, 4);
  Title(ref2, 5);
  Title(finished, 6);
  // The order here is the wizard's page order and has to agree with the step numbers given to
  // Title.
  const std::vector<CPropertyPage*> pages{start, channel, range, ref1, ref2, finished};
  for (CPropertyPage* p : pages) sheet->AddPage(p);
  const INT_PTR result = sheet->DoModal();
  // The handle lives in the sheet, so the channel has to be closed before the sheet is deleted.
  if (sheet->channelHandle && tarbus::CloseChannel(&sheet->channelHandle)) ClearError();
  delete sheet;
  for (CPropertyPage* p : pages) delete p;
  // Cancel and the other ways out end here, with the module's open channels left as they were.
  if (result != ID_WIZFINISH) return;

  // Finds the row by its item data, the channel index, not by its position; a channel without a
  // row changes nothing.
  auto show = [this](int i, const char* text) {
    for (int row = 0; row < channelList.GetItemCount(); ++row)
      if (int(channelList.GetItemData(row)) == i) channelList.SetItemText(row, 5, text);
  };
  for (int i = 0; i < kChannels; ++i) {
    // Only channels open with flag 1 and marked uncorrected are touched; those already corrected
    // keep running.
    if (context->openFlags[i] != 1 || !(context->records[i].flags & kUncorrected)) continue;
    // A failed close ends the whole pass: the error is shown, this channel reads "off", and the
    // channels after it are not tried.
    if (WORD code = context->CloseChannel(DWORD(i), kSingleEnded)) {
      ClearError();
      context->ShowError(code);
      show(i, "off");
      return;
    }
    // With the flags cleared the first attempt asks for corrected data. If the module refuses,
    // kUncorrected is set again and the channel is opened as it was before the wizard, showing
    // "off" instead of "on".
    context->records[i].flags = 0;
    if (context->OpenChannel(DWORD(i), kSingleEnded) != 0) {
      ClearError();
      context->records[i].flags |= kUncorrected;
      context->OpenChannel(DWORD(i), kSingleEnded);
      show(i, "off");
    } else {
      show(i, "on");
    }
  }
}
