/*
 * Builds the channel configuration sheet and runs its general page and the parameter page for
 * channels without a special one. The sheet's constructor chooses one parameter page from the
 * parent type and device type and places it behind the general page. All pages work on the same
 * CChannelContext, so the general page must initialise first: it gives a new channel its defaults,
 * which the parameter page then reads. CPage2 asks the type descriptor which values a parameter
 * allows, fills a list with them, selects the stored one or else the first, and writes the
 * selections back in OnOK. CChannelPage supplies the helpers for controls and parameters that the
 * parameter pages build on.
 */
#include "sheet_config.h"

#include <cstring>

#include "chanaid_resource.h"
#include "chm_api.h"

// May be null, so OnChangeName tests it before setting the title.
CSheetConfig* g_currentSheet = nullptr;
const char kSheetCaption[] = "Quorva Channel Configuration";

namespace {

struct ModeText {
  DWORD value;
  const char* text;
};
const ModeText kModeTexts[] = {{kModeDirect, "Direct"}, {kModeLatch, "Latch"}, {kModeRam, "Ram"}, {kModeRamLatch, "Ram-Latch"}};

// Gives null for a value without a text; FillMode then leaves that value out of its list.
const char* ModeName(DWORD value) {
  for (const ModeText& m : kModeTexts)
    if (m.value == value) return m.text;
  return nullptr;
}

const char* RangeName(DWORD code) {
  for (const ChmRangeCode& r : kChmRangeCodes)
    if (r.code == code) return r.text;
  return nullptr;
}

}  // namespace

// The same descriptor method appears twice because it has two uses: called with a list it reports
// the allowed values, and called with offset and size it tells where the parameter is stored.
const CPage2::ModeGroup CPage2::kReadModeGroup = {&CTypeDescriptor::QueryReadMode, 9, IDC_COMBO_READMODE, IDC_LABEL_READMODE,
                                                  &CTypeDescriptor::QueryReadMode};
const CPage2::ModeGroup CPage2::kWriteModeGroup = {&CTypeDescriptor::QueryWriteMode, 10, IDC_COMBO_WRITEMODE,
                                                   IDC_LABEL_WRITEMODE, &CTypeDescriptor::QueryWriteMode};

namespace {

// strncpy adds no terminator when the text fills the space, so the last byte is set by hand and
// longer texts are cut. The target must have room for kChmTextSize characters.
void CopyText(char* to, const CString& text) {
  std::strncpy(to, text, kChmTextSize - 1);
  to[kChmTextSize - 1] = '\0';
}

}  // namespace

// ---------------------------------------------------------------- the sheet

CSheetConfig::CSheetConfig(CChannelContext* context)
    : CPropertySheet(kSheetCaption),
      m_page1(context),
      m_page2(context),
      m_pageQv2Counter(context),
      m_pageV47Counter(context),
      m_pageV49Can(context) {
  // Removes the Apply button, so pages write their values through OnOK. The flag has to be set
  // before the sheet is created.
  m_psh.dwFlags |= PSH_NOAPPLYNOW;
  // The first page is the one the sheet opens with, so its OnInitDialog runs before that of the
  // parameter page, which is created later.
  AddPage(&m_page1);
  const CHM_CHANNEL_CONFIG& c = *context->config;
  const DWORD parent = static_cast<DWORD>(c.parentType);
  // The device type is tested along with the parent, so another device on the same board falls
  // through to CPage2.
  if (parent == kChmBoardType2 && c.deviceType == kDevCounter)
    AddPage(&m_pageQv2Counter);
  else if (parent == 47 && c.deviceType == kDevCounter)
    AddPage(&m_pageV47Counter);
  else if (parent == 49 && (c.deviceType == kDevBusOut || c.deviceType == kDevBusIn))
    AddPage(&m_pageV49Can);
  else
    AddPage(&m_page2);
}

// ---------------------------------------------------------------- General

BEGIN_MESSAGE_MAP(CPage1, CPropertyPage)
ON_EN_CHANGE(IDC_EDIT_NAME, OnChangeName)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CPage1::CPage1(CChannelContext* context) : CPropertyPage(IDD_PAGE_GENERAL), m_context(context) {}

BOOL CPage1::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  CHM_CHANNEL_CONFIG& c = *m_context->config;
  // A new channel starts from its device's defaults, before the parameter page reads them.
  if (*c.status == static_cast<int>(CHM_STATUS_NEW)) m_context->ApplyDeviceDefaults();
  // Zeroed, so the field is simply empty if no name gets written.
  char type[kChmTextSize] = {};
  chm_get_device_name(c.deviceType, type);
  // Filling this edit field also raises its change notification, so OnChangeName puts the name
  // into the title as soon as the page opens.
  SetDlgItemText(IDC_EDIT_NAME, c.channel->name);
  SetDlgItemText(IDC_EDIT_DESCRIPTION, c.description);
  SetDlgItemText(IDC_EDIT_TYPE, type);
  SetDlgItemText(IDC_EDIT_FROM, c.parentTypeName);
  return TRUE;
}

void CPage1::OnChangeName() {
  CString name;
  GetDlgItemText(IDC_EDIT_NAME, name);
  if (g_currentSheet) g_currentSheet->SetTitle(CString(kSheetCaption) + " - [" + name + "]");
}

// Writes straight into the channel's own buffers; CopyText cuts whatever doesn't fit.
void CPage1::OnOK() {
  CString text;
  GetDlgItemText(IDC_EDIT_NAME, text);
  CopyText(m_context->config->channel->name, text);
  GetDlgItemText(IDC_EDIT_DESCRIPTION, text);
  CopyText(m_context->config->description, text);
  CPropertyPage::OnOK();
}

void CPage1::OnHelp() { chm_show_help("chm.chm", "channeldlg_general.htm", 0); }

// ---------------------------------------------------------------- parameter pages

BEGIN_MESSAGE_MAP(CChannelPage, CPropertyPage)
ON_COMMAND(ID_HELP, OnHelp)
END_MESSAGE_MAP()

CChannelPage::CChannelPage(UINT templateId, CChannelContext* context, const char* helpTopic)
    : CPropertyPage(templateId), m_context(context), m_helpTopic(helpTopic) {}

void CChannelPage::OnHelp() { chm_show_help("chm.chm", m_helpTopic, 0); }

// A missing control is ignored, so the helper can be called for ids the template doesn't contain.
// Visibility and enabling must stay in step: IsShown looks at the first and CPage2::OnOK at the
// second.
void CChannelPage::Show(int id, BOOL show) {
  CWnd* w = GetDlgItem(id);
  if (!w) return;
  w->ShowWindow(show ? SW_SHOW : SW_HIDE);
  w->EnableWindow(show);
}

// Shown on the page, whether or not the page itself is in view.
BOOL CChannelPage::IsShown(int id) {
  // Reads the control's own style bit. IsWindowVisible would also require the page to be visible
  // and would report false for each control when the user presses OK with the general tab in
  // front.
  HWND w = ::GetDlgItem(m_hWnd, id);
  return w && (::GetWindowLong(w, GWL_STYLE) & WS_VISIBLE) != 0;
}

BOOL CChannelPage::Ticked(int id) { return IsDlgButtonChecked(id) == BST_CHECKED; }

void CChannelPage::Tick(int id, BOOL ticked) { CheckDlgButton(id, ticked ? BST_CHECKED : BST_UNCHECKED); }

void CChannelPage::AddItem(int id, const char* text, DWORD data) {
  const ComboRef combo = Combo(id);
  // AddString returns the position of the new item, or a negative value on failure, in which case
  // there is nothing to attach the data to.
  const int item = combo.AddString(text);
  if (item >= 0) combo.SetItemData(item, data);
}

// A miss clears the selection instead of keeping the old one. Callers build on that: they test the
// result or let FallBack look for an empty selection.
BOOL CChannelPage::SelectData(int id, DWORD data) {
  const ComboRef combo = Combo(id);
  for (int i = 0; i < combo.GetCount(); ++i)
    if (combo.GetItemData(i) == data) {
      combo.SetCurSel(i);
      return TRUE;
    }
  combo.SetCurSel(-1);
  return FALSE;
}

// Leaves *data untouched when nothing is selected, so callers set their default beforehand.
BOOL CChannelPage::SelectedData(int id, DWORD* data) {
  const ComboRef combo = Combo(id);
  const int item = combo.GetCurSel();
  if (item < 0) return FALSE;
  *data = static_cast<DWORD>(combo.GetItemData(item));
  return TRUE;
}

// Passes no list and asks for the parameter's place in the stored data instead. The return values
// are the reverse of the descriptor's: the descriptor reports success with 0, this method with 1.
// On failure *value keeps what the caller put there.
int CChannelPage::GetParam(ChmQueryOperation parameter, int* value) {
  int offset = 0, size = 0;
  CTypeDescriptor* d = m_context->descriptor;
  if ((d->*parameter)(nullptr, &offset, &size, CHM_PARAM_QUERY{}) != 0) return 0;
  *value = m_context->GetCpsValue(offset, size);
  return 1;
}

// Looks up the place in the same way as GetParam, so a parameter unknown to the descriptor is
// skipped and nothing is written.
int CChannelPage::SetParam(ChmQueryOperation parameter, int value) {
  int offset = 0, size = 0;
  CTypeDescriptor* d = m_context->descriptor;
  if ((d->*parameter)(nullptr, &offset, &size, CHM_PARAM_QUERY{}) != 0) return 0;
  m_context->SetCpsValue(offset, size, value);
  return 1;
}

void CChannelPage::Complain(const char* text) { AfxMessageBox(text, MB_ICONSTOP); }

// ---------------------------------------------------------------- Advanced

BEGIN_MESSAGE_MAP(CPage2, CChannelPage)
ON_CBN_SELCHANGE(IDC_COMBO_FIRST, OnSelchangeFirst)
END_MESSAGE_MAP()

CPage2::CPage2(CChannelContext* context) : CChannelPage(IDD_PAGE_ADVANCED, context, "channeldlg_advanced.htm") {}

// The counterpart of GetParam: it passes a list but no offset or size, and so receives the allowed
// values. It hands on the descriptor's result, where 0 means success. Only FillLast supplies a
// first index, since the possible last devices depend on it.
int CPage2::Query(ChmQueryOperation operation, int request, CDWordArray* list, int indexFirst) {
  CHM_PARAM_QUERY q = {};
  q.request = request;
  q.parentType = Config().parentType;
  q.parentVersion = Config().parentVersion;
  q.device = Config().deviceType;
  q.indexFirst = indexFirst;
  CTypeDescriptor* d = m_context->descriptor;
  return (d->*operation)(list, nullptr, nullptr, q);
}

BOOL CPage2::OnInitDialog() {
  CChannelPage::OnInitDialog();
  // Lets FillIndexes select the stored index. FillFirst must run before FillLast, which reads the
  // selection of the first list.
  m_initialising = TRUE;
  for (int id : {IDC_COMBO_FIRST, IDC_COMBO_LAST, IDC_COMBO_READMODE, IDC_COMBO_WRITEMODE}) Combo(id).ResetContent();
  FillFlags();
  FillFirst();
  FillLast();
  FillMode(kReadModeGroup);
  FillMode(kWriteModeGroup);
  FillRange();
  FillOversampling();
  m_initialising = FALSE;
  return TRUE;
}

// Each value names its first bit of "Exclusive", "Hardware format" and "Uncorrected".
void CPage2::FillFlags() {
  CDWordArray list;
  if (Query(&CTypeDescriptor::QueryFlags, 6, &list) != 0) return;
  int flags = 0;
  m_context->GetFlags(&flags);
  const struct {
    DWORD bit;
    int id;
  } boxes[] = {{kFlagExclusive, IDC_CHECK_EXCLUSIVE}, {kFlagHardwareFormat, IDC_CHECK_HARDWARE},
               {kFlagUncorrected, IDC_CHECK_UNCORRECTED}};
  // The inner loop stops at the first match, so a value with two known bits shows one box only;
  // two boxes need two values in the list.
  for (INT_PTR i = 0; i < list.GetSize(); ++i)
    for (const auto& b : boxes)
      if (list[i] & b.bit) {
        Show(b.id, TRUE);
        Tick(b.id, (static_cast<DWORD>(flags) & b.bit) != 0);
        break;
      }
}

// The items of an index list, named by the descriptor; an unnamed index keeps the text of
// the one before.
void CPage2::FillIndexes(int comboId, int labelId, const CDWordArray& list, int stored) {
  Show(comboId, TRUE);
  Show(labelId, TRUE);
  CString text;
  for (INT_PTR i = 0; i < list.GetSize(); ++i) {
    CHM_PARAM_QUERY q = {};
    q.request = 37;
    q.parentType = Config().parentType;
    q.parentVersion = Config().parentVersion;
    q.device = Config().deviceType;
    q.indexFirst = static_cast<int>(list[i]);
    // If the lookup fails, the item shows its position in the list rather than the index itself:
    // the third entry would read "2". The item data still holds the real index.
    if (m_context->descriptor->GetIndexName(text, q) != 0) text.Format("%lu", static_cast<DWORD>(i));
    AddItem(comboId, text, list[i]);
    // The item just added is the last one, so its position is the count minus 1. After a change of
    // the first device nothing is selected here, and the caller's FallBack picks the first item.
    if (m_initialising && list[i] == static_cast<DWORD>(stored)) Combo(comboId).SetCurSel(Combo(comboId).GetCount() - 1);
  }
}

void CPage2::FillFirst() {
  CDWordArray list;
  // Returning early leaves the list hidden, which FillLast takes as the sign to hide its own
  // controls as well.
  if (Query(&CTypeDescriptor::QueryIndexFirst, 2, &list) != 0 || list.GetSize() == 0) return;
  int stored = -1;
  m_context->GetIndexFirst(&stored);
  FillIndexes(IDC_COMBO_FIRST, IDC_LABEL_FIRST, list, stored);
  FallBack(IDC_COMBO_FIRST, &CTypeDescriptor::QueryIndexFirst);
}

void CPage2::FillLast() {
  Combo(IDC_COMBO_LAST).ResetContent();
  DWORD first = 0;
  if (!IsShown(IDC_COMBO_FIRST) || !SelectedData(IDC_COMBO_FIRST, &first)) {
    Show(IDC_COMBO_LAST, FALSE);
    Show(IDC_LABEL_LAST, FALSE);
    return;
  }
  CDWordArray list;
  Query(&CTypeDescriptor::QueryIndexLast, 3, &list, static_cast<int>(first));
  int stored = -1;
  m_context->GetIndexLast(&stored);
  FillIndexes(IDC_COMBO_LAST, IDC_LABEL_LAST, list, stored);
  // When the user has changed the first device, the list has no selection yet, so this selects the
  // first permitted last device and stores it immediately.
  FallBack(IDC_COMBO_LAST, &CTypeDescriptor::QueryIndexLast);
}

// One value is stored without a list; two or more are offered by their names.
void CPage2::FillMode(const ModeGroup& group) {
  const int comboId = group.comboId, labelId = group.labelId;
  CDWordArray list;
  if (Query(group.operation, group.request, &list) != 0 || list.GetSize() == 0) return;
  // The only possible value is written at once. Its list remains disabled, so OnOK passes over it.
  if (list.GetSize() == 1) {
    SetParam(group.parameter, static_cast<int>(list[0]));
    return;
  }
  Show(comboId, TRUE);
  Show(labelId, TRUE);
  for (INT_PTR i = 0; i < list.GetSize(); ++i)
    if (const char* name = ModeName(list[i])) AddItem(comboId, name, list[i]);
  // If the parameter can't be read, -1 turns into 0xFFFFFFFF, which is meant to match no mode, and
  // FallBack takes the first item.
  int stored = -1;
  GetParam(group.parameter, &stored);
  SelectData(comboId, static_cast<DWORD>(stored));
  FallBack(comboId, group.parameter);
}

void CPage2::FillRange() {
  CDWordArray list;
  if (Query(&CTypeDescriptor::QueryRange, 7, &list) != 0 || list.GetSize() == 0) return;
  Show(IDC_COMBO_RANGE, TRUE);
  Show(IDC_LABEL_RANGE, TRUE);
  Combo(IDC_COMBO_RANGE).ResetContent();
  // Codes without a text in kChmRangeCodes are dropped, so the list can be shorter than the
  // descriptor's.
  for (INT_PTR i = 0; i < list.GetSize(); ++i)
    if (const char* name = RangeName(list[i])) AddItem(IDC_COMBO_RANGE, name, list[i]);
  int stored = -1;
  m_context->GetRange(&stored);
  SelectData(IDC_COMBO_RANGE, static_cast<DWORD>(stored));
  FallBack(IDC_COMBO_RANGE, &CTypeDescriptor::QueryRange);
}

void CPage2::FillOversampling() {
  CDWordArray list;
  if (Query(&CTypeDescriptor::QueryOversampling, 8, &list) != 0 || list.GetSize() == 0) return;
  Show(IDC_COMBO_OVERSAMPLING, TRUE);
  Show(IDC_LABEL_OVERSAMPLING, TRUE);
  Combo(IDC_COMBO_OVERSAMPLING).ResetContent();
  CString text;
  for (INT_PTR i = 0; i < list.GetSize(); ++i) {
    text.Format("%lu", list[i]);
    AddItem(IDC_COMBO_OVERSAMPLING, text, list[i]);
  }
  int stored = -1;
  m_context->GetOversampling(&stored);
  SelectData(IDC_COMBO_OVERSAMPLING, static_cast<DWORD>(stored));
  FallBack(IDC_COMBO_OVERSAMPLING, &CTypeDescriptor::QueryOversampling);
}

// Does nothing if an item is selected or the list is empty. Otherwise it selects the first item
// and stores its value too, so that display and configuration agree even before OnOK.
void CPage2::FallBack(int comboId, ChmQueryOperation parameter) {
  const ComboRef combo = Combo(comboId);
  if (combo.GetCurSel() >= 0 || combo.GetCount() == 0) return;
  combo.SetCurSel(0);
  SetParam(parameter, static_cast<int>(combo.GetItemData(0)));
}

void CPage2::OnSelchangeFirst() { FillLast(); }

void CPage2::OnOK() {
  m_context->SetDevice(Config().deviceType);
  // Built from zero, so a flag is cleared when its box is unticked or was never shown.
  int flags = 0;
  if (Ticked(IDC_CHECK_EXCLUSIVE)) flags |= static_cast<int>(kFlagExclusive);
  if (Ticked(IDC_CHECK_HARDWARE)) flags |= static_cast<int>(kFlagHardwareFormat);
  if (Ticked(IDC_CHECK_UNCORRECTED)) flags |= static_cast<int>(kFlagUncorrected);
  m_context->SetFlags(flags);
  const struct {
    int id;
    ChmQueryOperation parameter;
    const char* message;
  } lists[] = {
      {IDC_COMBO_FIRST, &CTypeDescriptor::QueryIndexFirst, "Wrong index first!"},
      {IDC_COMBO_LAST, &CTypeDescriptor::QueryIndexLast, "Wrong index last"},
      {IDC_COMBO_READMODE, &CTypeDescriptor::QueryReadMode, "Wrong read mode"},
      {IDC_COMBO_WRITEMODE, &CTypeDescriptor::QueryWriteMode, "Wrong write mode"},
      {IDC_COMBO_RANGE, &CTypeDescriptor::QueryRange, "Wrong range"},
      {IDC_COMBO_OVERSAMPLING, &CTypeDescriptor::QueryOversampling, "Wrong oversampling data"},
  };
  for (const auto& l : lists) {
    // Disabled means that no fill method has offered this parameter, so its stored value is left
    // as it is.
    if (!GetDlgItem(l.id)->IsWindowEnabled()) continue;
    DWORD value = 0;
    // An enabled list without a selection brings up its message and writes nothing for that
    // parameter; the loop then goes on with the next list.
    if (SelectedData(l.id, &value))
      SetParam(l.parameter, static_cast<int>(value));
    else
      Complain(l.message);
  }
  CChannelPage::OnOK();
}
