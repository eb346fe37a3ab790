// The system-driver wizard's pages.
#include "sysdrv_wizard.h"

#include "cpu_module.h"
#include "orb_calls.h"
#include "tcpu_resource.h"

namespace {

// Must stay the same text as the separator in sysdrv_ins.cpp, where a line equal to it starts a
// new entry. The user-commands page refuses it in its fields for that reason.
constexpr char kSeparator[] = "' #-#-#-#-#-#-#-#-#-#-#-#-#-#-#";
constexpr UINT kCommandsLimit = 1000000;
constexpr WORD kOrbP12 = 12;
constexpr WORD kTn02 = 81;

// Each page calls this while it becomes active, because the buttons belong to the sheet and would
// otherwise stay as the page before left them. Without a property sheet as parent nothing happens.
void SetButtons(CWnd* page, DWORD flags) {
  if (auto* sheet = dynamic_cast<CPropertySheet*>(page->GetParent())) sheet->SetWizardButtons(flags);
}

// The type of the module answering at (slot, layer), or false (the driver's error cleared).
bool ModuleType(DWORD board, WORD slot, WORD layer, WORD* type) {
  // Only the first two bytes are used, the low byte first: 0C 00 gives 12, 51 00 gives 81.
  BYTE record[12] = {};
  if (orbcall::Call(orbcall::orb_get_module_info, WORD(board), slot, layer, static_cast<void*>(record)) != 0) {
    // An empty position is an ordinary result of the host pages' scan, so its error must not stay
    // pending for a later driver call.
    orbcall::Call(orbcall::orb_clear_error);
    return false;
  }
  *type = WORD(record[0] | record[1] << 8);
  return true;
}

// Null for every other type: the scan then leaves the module out of the list, and Finish stores an
// empty description.
const char* ModuleName(WORD type) { return type == kOrbP12 ? "ORB-P12" : type == kTn02 ? "T-N02" : nullptr; }

// The kind travels as the combo box's item data, so the position of a row in the list has no
// meaning.
struct KindRow {
  int kind;
  const char* name;
  const char* explanation;
};
// The numbers are the kinds of SystemDriverEntry, the same ones that WriteSystemDriverIns switches
// on. A new row also needs a case in OnWizardNext, or Next stays on the selection page.
const KindRow kKinds[] = {
    {1, "Ethernet Host Connection Driver (no MDD support)",
     " Ethernet Host Connection with MDD:\n\r host connection without support for\n\r custom TCP sockets; Installed as "
     "TI-task\n\r per default, installation as NI-task is\n\r recommended if jitter in other TI-tasks is\n\r observed."},
    {5, "Ethernet Host Connection Driver (using MDD support)",
     " Ethernet Host Connection with MDD:\n\r allow host connection and custom\n\r TCP sockets."},
    {2, "Interrupt Manager", " IRQ Manager: necessary to process\n\r MDD-channels with callbacks."},
    {3, "Message Module-Device-Driver", " Message MDD: necessary to process\n\r MDD-channels with callbacks."},
    {4, "User Commands", " Install custom commands."},
    {6, "WLAN Host Connection Driver",
     " WLAN Host Connection:\n\r Wireless LAN host connection without support for\n\r custom TCP sockets; Installed as "
     "TI-task\n\r per default, installation as NI-task is\n\r recommended if jitter in other TI-tasks is\n\r observed."},
};

}  // namespace

namespace tcpu {

// The table must have kSystemDriverCount entries. The lowest free index wins, so a gap left by a
// removed entry is filled before the end of the table.
int FirstFreeEntry(const SystemDriverEntry* table) {
  for (int i = 0; i < CCpuModule::kSystemDriverCount; ++i)
    if (!table[i].used) return i;
  return -1;
}

// For example "a\n\rb\n\nc" becomes a, CR LF, b, CR LF, CR LF, c: the LF CR counts as one line
// end, the two LFs as two.
CString WithCrLf(const CString& text) {
  CString out;
  const char* p = text;
  const int n = text.GetLength();
  for (int i = 0; i < n; ++i) {
    const char c = p[i];
    if (c == '\r' || c == '\n') {
      out += "\r\n";
      // The second character must differ from the first, otherwise an empty line between two LFs
      // would be lost.
      if (i + 1 < n && (p[i + 1] == '\r' || p[i + 1] == '\n') && p[i + 1] != c) ++i;  // a CR LF or LF CR pair
    } else {
      out += c;
    }
  }
  return out;
}

// The pages write straight into the module's table, and only in their OnWizardFinish. Nothing is
// returned, so the caller can't tell Finish from Cancel here. An entry of 0 or more must be a
// valid index of the table.
void RunDriverWizard(CWnd* parent, CCpuModule* module, int entry) {
  SystemDriverEntry* table = module->systemDrivers;
  CPropertySheet sheet("", parent);
  sheet.SetWizardMode();
  // The sheet starts with the selection page alone; its OnWizardNext adds the detail page once the
  // kind is known.
  if (entry < 0) {
    CProppageSysdrvSelect select;
    select.table = table;
    select.cpuModule = module;
    sheet.AddPage(&select);
    sheet.DoModal();
    return;
  }
  const SystemDriverEntry& e = table[entry];
  // All detail pages are built on the stack, but only the one that fits the entry is added. They
  // must live until DoModal returns, since the sheet works with pointers to them.
  CProppageSysdrvEthhost ethernet;
  CProppageSysdrvWlanHost wlan;
  CProppageSysdrvIntdisp interrupts;
  CProppageSysdrvUsercmd user;
  CPropertyPage* page = nullptr;
  switch (e.kind) {
    case SystemDriverEntry::kEthernetHost:
    case SystemDriverEntry::kEthernetMddHost:
    case SystemDriverEntry::kWlanHost: {
      // The casts give both branches the common base type, so one block can fill either page.
      CProppageSysdrvHost& host = e.kind == SystemDriverEntry::kWlanHost
                                      ? static_cast<CProppageSysdrvHost&>(wlan)
                                      : static_cast<CProppageSysdrvHost&>(ethernet);
      host.table = table;
      host.cpuModule = module;
      host.mode = kSysdrvEdit;
      host.entry = entry;
      // One Ethernet page serves the kinds with and without MDD. Finish writes this kind back, so
      // an edit doesn't turn one into the other.
      host.kind = e.kind;
      page = &host;
      break;
    }
    case SystemDriverEntry::kInterruptManager:
      interrupts.table = table;
      interrupts.mode = kSysdrvEdit;
      interrupts.entry = entry;
      page = &interrupts;
      break;
    case SystemDriverEntry::kUserCommands:
      user.table = table;
      user.mode = kSysdrvEdit;
      user.entry = entry;
      page = &user;
      break;
    default:
      return;  // a message MDD has nothing to edit
  }
  sheet.AddPage(page);
  sheet.DoModal();
}

}  // namespace tcpu

// ---- Selection page ----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CProppageSysdrvSelect, CPropertyPage)
ON_CBN_SELCHANGE(IDC_SYSDRV_KIND, OnKindChange)
END_MESSAGE_MAP()

CProppageSysdrvSelect::CProppageSysdrvSelect() : CPropertyPage(IDD_SYSDRV_SELECT) {}

// The control is attached at the first exchange, so kindCombo can't be used before the base
// class's OnSetActive has run one.
void CProppageSysdrvSelect::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_SYSDRV_KIND, kindCombo);
  DDX_Text(pDX, IDC_SYSDRV_EXPLANATION, explanation);
}

// Returns 0, which is no driver kind, when nothing is selected; OnWizardNext and OnWizardFinish
// then both keep the page open.
int CProppageSysdrvSelect::SelectedKind() {
  const int at = kindCombo.GetCurSel();
  return at == CB_ERR ? 0 : int(kindCombo.GetItemData(at));
}

BOOL CProppageSysdrvSelect::OnSetActive() {
  CPropertyPage::OnSetActive();
  // The page can be activated more than once, and without the reset each activation would append
  // the rows again.
  kindCombo.ResetContent();
  int interrupts = 0;
  for (const KindRow& row : kKinds) {
    const int at = kindCombo.AddString(row.name);
    kindCombo.SetItemData(at, DWORD_PTR(row.kind));
    if (row.kind == SystemDriverEntry::kInterruptManager) interrupts = at;
  }
  kindCombo.SetCurSel(interrupts);
  // SetCurSel sends no CBN_SELCHANGE, so OnKindChange doesn't run and the text for the preselected
  // kind is set here.
  explanation = "IRQ Manager: Necessary to process\n\rMDD-channels with callbacks";
  UpdateData(FALSE);
  SetButtons(this, PSWIZB_NEXT);
  return TRUE;
}

// A kind without a row leaves the explanation as it was.
void CProppageSysdrvSelect::OnKindChange() {
  const int kind = SelectedKind();
  for (const KindRow& row : kKinds)
    if (row.kind == kind) explanation = row.explanation;
  UpdateData(FALSE);
  // A message MDD has no settings, so it is finished on this page; the other kinds need their
  // detail page first.
  SetButtons(this, kind == SystemDriverEntry::kMessageMdd ? PSWIZB_FINISH : PSWIZB_NEXT);
}

// The result steers the sheet: -1 stays on this page, 0 goes to the following page, and a template
// id jumps to that page.
LRESULT CProppageSysdrvSelect::OnWizardNext() {
  auto* sheet = dynamic_cast<CPropertySheet*>(GetParent());
  if (!sheet) return -1;
  CPropertyPage* next = nullptr;
  switch (const int kind = SelectedKind()) {
    case SystemDriverEntry::kEthernetHost:
    case SystemDriverEntry::kEthernetMddHost:
    case SystemDriverEntry::kWlanHost: {
      // The detail pages are members, because the sheet still uses them after this method has
      // returned. Their entry index isn't set: in kSysdrvNew mode Finish looks for a free entry
      // itself.
      CProppageSysdrvHost& host = kind == SystemDriverEntry::kWlanHost ? static_cast<CProppageSysdrvHost&>(wlanPage)
                                                                        : static_cast<CProppageSysdrvHost&>(ethernetPage);
      host.table = table;
      host.cpuModule = cpuModule;
      host.mode = kSysdrvNew;
      host.kind = kind;
      next = &host;
      break;
    }
    case SystemDriverEntry::kInterruptManager:
      interruptPage.table = table;
      interruptPage.mode = kSysdrvNew;
      next = &interruptPage;
      break;
    case SystemDriverEntry::kUserCommands:
      userPage.table = table;
      userPage.mode = kSysdrvNew;
      next = &userPage;
      break;
    // Reached for a message MDD, which has no detail page, and for no selection.
    default:
      return -1;
  }
  // A page is added once at most. The first detail page gets index 1 behind the active page 0, so
  // the result is 0; one added at index 2 is reached through its template id, past the page
  // between.
  if (sheet->GetPageIndex(next) < 0) sheet->AddPage(next);
  return sheet->GetPageIndex(next) == sheet->GetActiveIndex() + 1 ? 0 : LRESULT(next->GetTemplateID());
}

BOOL CProppageSysdrvSelect::OnWizardFinish() {
  // FALSE keeps the wizard open.
  if (SelectedKind() != SystemDriverEntry::kMessageMdd) return FALSE;
  const int free = tcpu::FirstFreeEntry(table);
  // With a full table the wizard closes and the table stays as it was. The detail pages do the
  // same.
  if (free < 0) return TRUE;
  SystemDriverEntry& e = table[free];
  e.kind = SystemDriverEntry::kMessageMdd;
  e.used = 1;
  // The INS text of this kind has a fixed slot and layer and no task, so no value from the entry's
  // former use may remain.
  e.moduleType = e.task = e.slot = e.layer = 0;
  // In capitals because the installed text is upper-cased; the description then reads back
  // unchanged.
  e.description = "MESSAGE MODULE-DEVICE-DRIVER";
  return TRUE;
}

// ---- Host pages --------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CProppageSysdrvHost, CPropertyPage)
ON_CBN_SELCHANGE(IDC_SYSDRV_MODULE, OnModuleChange)
END_MESSAGE_MAP()

CProppageSysdrvHost::CProppageSysdrvHost(UINT templateId, UINT defaultTask)
    : CPropertyPage(templateId), defaultTask_(defaultTask) {}

// The default tasks differ by driver: 256 here, 257 for the interrupt manager and 258 for WLAN, so
// one of each can be added without changing a number.
CProppageSysdrvEthhost::CProppageSysdrvEthhost() : CProppageSysdrvHost(IDD_SYSDRV_ETHHOST, 256) {}

CProppageSysdrvWlanHost::CProppageSysdrvWlanHost() : CProppageSysdrvHost(IDD_SYSDRV_WLANHOST, 258) {}

void CProppageSysdrvHost::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_SYSDRV_LAYER, layerCombo);
  DDX_Control(pDX, IDC_SYSDRV_SLOT, slotCombo);
  DDX_Control(pDX, IDC_SYSDRV_MODULE, moduleCombo);
  // Read before the number, so the check box is already taken over when the number can't be
  // converted and the exchange ends.
  DDX_Check(pDX, IDC_SYSDRV_NI_TASK, niTask);
  DDX_Text(pDX, IDC_SYSDRV_HOST_TASK, taskNumber);  // last: an empty field keeps the number shown before
}

// Searches by item data, not by text or position. CB_ERR can go straight into SetCurSel, which
// then clears the selection.
int CProppageSysdrvHost::FindData(CComboBox& combo, DWORD data) {
  for (int i = 0; i < combo.GetCount(); ++i)
    if (DWORD(combo.GetItemData(i)) == data) return i;
  return CB_ERR;
}

// Fills the lists, then the fields: from the entry when editing, from the last module found and
// the default task when new. The scan asks the driver about 15 slots with 16 layers each, so 240
// positions at every activation.
BOOL CProppageSysdrvHost::OnSetActive() {
  CPropertyPage::OnSetActive();
  slotCombo.ResetContent();
  layerCombo.ResetContent();
  moduleCombo.ResetContent();
  CString s;
  for (WORD n = 1; n <= 15; ++n) {
    s.Format("%hu", n);
    // AddString returns where the text really went, which in a sorted list isn't n - 1: "10" comes
    // before "2".
    slotCombo.SetItemData(slotCombo.AddString(s), n);
  }
  for (WORD n = 0; n <= 15; ++n) {
    s.Format("%hu", n);
    layerCombo.SetItemData(layerCombo.AddString(s), n);
  }
  const SystemDriverEntry* e = mode == kSysdrvEdit ? &table[entry] : nullptr;
  int last = CB_ERR;
  for (WORD slot = 1; slot <= 15; ++slot)
    for (WORD layer = 0; layer <= 15; ++layer) {
      WORD type = 0;
      if (!ModuleType(cpuModule->board, slot, layer, &type)) continue;
      const char* name = ModuleName(type);
      if (!name) continue;
      s.Format("%s (Slot:%hu Layer:%hu)", name, slot, layer);
      last = moduleCombo.AddString(s);
      // Slot in the high word, layer in the low one: slot 3, layer 2 is stored as 0x30002.
      moduleCombo.SetItemData(last, DWORD(slot) << 16 | layer);
      // Compared by type only, because the entry's slot and layer describe the target system and
      // needn't match this bus. If no module fits, none is selected and Finish asks for one.
      if (e && type == e->moduleType) moduleCombo.SetCurSel(last);
    }
  if (e) {
    // Taken from the entry, not from the module selected above. A slot that isn't listed, such as
    // 0, leaves the box empty, and Finish then asks for it.
    slotCombo.SetCurSel(FindData(slotCombo, e->slot));
    layerCombo.SetCurSel(FindData(layerCombo, e->layer));
    taskNumber = e->task;
    niTask = e->taskType != SystemDriverEntry::kTiTask;  // the entry's own task type
  } else {
    moduleCombo.SetCurSel(last);
    // Called by hand, since SetCurSel doesn't notify the page; it puts the module's position into
    // the slot and layer boxes.
    if (last != CB_ERR) OnModuleChange();
    taskNumber = defaultTask_;
    niTask = FALSE;
  }
  UpdateData(FALSE);
  SetButtons(this, PSWIZB_FINISH);
  return TRUE;
}

// Only proposes the position found on the bus. The user may change slot and layer afterwards, and
// Finish takes what those two boxes show.
void CProppageSysdrvHost::OnModuleChange() {
  const int at = moduleCombo.GetCurSel();
  if (at == CB_ERR) return;
  const DWORD place = DWORD(moduleCombo.GetItemData(at));
  slotCombo.SetCurSel(FindData(slotCombo, place >> 16));
  layerCombo.SetCurSel(FindData(layerCombo, place & 0xFFFF));
}

// All checks come before the first write to the table, so a refused Finish leaves the entry
// untouched.
BOOL CProppageSysdrvHost::OnWizardFinish() {
  UpdateData(TRUE);
  const int module = moduleCombo.GetCurSel();
  if (module == CB_ERR) {
    AfxMessageBox("Please select ethernet module!");
    return FALSE;
  }
  const DWORD place = DWORD(moduleCombo.GetItemData(module));
  WORD type = 0;
  // The list keeps only the position, so the type is asked for again. This also fails when the
  // module has stopped answering since the scan.
  if (!ModuleType(cpuModule->board, WORD(place >> 16), WORD(place & 0xFFFF), &type)) {
    AfxMessageBox("Internal error!");
    return FALSE;
  }
  const int slotAt = slotCombo.GetCurSel();
  if (slotAt == CB_ERR) {
    AfxMessageBox("Please select ethernet module slot!");
    return FALSE;
  }
  const int layerAt = layerCombo.GetCurSel();
  if (layerAt == CB_ERR) {
    AfxMessageBox("Please select ethernet module layer!");
    return FALSE;
  }
  // An edit overwrites its own entry; a new driver takes the first free one.
  const int target = mode == kSysdrvEdit ? entry : tcpu::FirstFreeEntry(table);
  if (target < 0) return TRUE;
  SystemDriverEntry& e = table[target];
  e.kind = kind;
  e.used = 1;
  e.task = WORD(taskNumber);
  e.moduleType = type;
  e.slot = WORD(slotCombo.GetItemData(slotAt));
  e.layer = WORD(layerCombo.GetItemData(layerAt));
  // Zero is the NI task. WriteSystemDriverIns follows this value for the hosts without MDD and for
  // WLAN; for the MDD host it writes ORB_NI_TASK in any case.
  e.taskType = niTask ? 0 : SystemDriverEntry::kTiTask;
  // The text names the chosen slot and layer, for example "WLAN HOST CONNECTION DRIVER (T-N02
  // SLOT:3 LAYER:0)".
  const char* name = ModuleName(type);
  if (!name) {
    e.description.Empty();
  } else if (kind == SystemDriverEntry::kWlanHost) {
    e.description.Format("WLAN HOST CONNECTION DRIVER (%s SLOT:%hu LAYER:%hu)", name, e.slot, e.layer);
  } else {
    e.description.Format("ETHERNET HOST CONNECTION DRIVER (%s SLOT:%hu LAYER:%hu)%s", name, e.slot, e.layer,
                         kind == SystemDriverEntry::kEthernetMddHost ? "[using MDD]" : "[no MDD support]");
  }
  return TRUE;
}

// ---- Interrupt-manager page --------------------------------------------------------------

CProppageSysdrvIntdisp::CProppageSysdrvIntdisp() : CPropertyPage(IDD_SYSDRV_INTDISP) {}

void CProppageSysdrvIntdisp::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_SYSDRV_INT_TASK, taskNumber);
}

BOOL CProppageSysdrvIntdisp::OnSetActive() {
  CPropertyPage::OnSetActive();
  // In kSysdrvNew mode the entry index means nothing, so the table is read only when editing.
  taskNumber = mode == kSysdrvEdit ? table[entry].task : 257;
  UpdateData(FALSE);
  SetButtons(this, PSWIZB_FINISH);
  return TRUE;
}

BOOL CProppageSysdrvIntdisp::OnWizardFinish() {
  UpdateData(TRUE);
  const int target = mode == kSysdrvEdit ? entry : tcpu::FirstFreeEntry(table);
  if (target < 0) return TRUE;
  SystemDriverEntry& e = table[target];
  e.kind = SystemDriverEntry::kInterruptManager;
  e.used = 1;
  e.task = WORD(taskNumber);
  // The INS block of this kind has bare comment lines where a host's module line would be, so
  // these fields stay zero.
  e.moduleType = e.slot = e.layer = 0;
  e.description = "INTERRUPT MANAGER";
  return TRUE;
}

// ---- User-commands page ------------------------------------------------------------------

CProppageSysdrvUsercmd::CProppageSysdrvUsercmd() : CPropertyPage(IDD_SYSDRV_USERCMD) {}

void CProppageSysdrvUsercmd::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_SYSDRV_CMD_DESCRIPTION, descriptionEdit);
  DDX_Control(pDX, IDC_SYSDRV_COMMANDS, commandsEdit);
}

BOOL CProppageSysdrvUsercmd::OnSetActive() {
  CPropertyPage::OnSetActive();
  // Raises the edit control's much lower default limit, which would cut off long typed command
  // lists.
  commandsEdit.SetLimitText(kCommandsLimit);
  if (mode == kSysdrvEdit) {
    // Commands read from an INS text are joined with a lone LF, which an edit control doesn't show
    // as a line break.
    commandsEdit.SetWindowText(tcpu::WithCrLf(table[entry].userCommands));
    descriptionEdit.SetWindowText(table[entry].description);
  }
  SetButtons(this, PSWIZB_FINISH);
  return TRUE;
}

BOOL CProppageSysdrvUsercmd::OnWizardFinish() {
  CString commands, description;
  commandsEdit.GetWindowText(commands);
  descriptionEdit.GetWindowText(description);
  // Found anywhere in the text, not just as a whole line: lines are trimmed on installation, so an
  // indented separator would also end the entry when the text is read back.
  if (commands.Find(kSeparator) >= 0 || description.Find(kSeparator) >= 0) {
    AfxMessageBox(CString("Error: string \"") + kSeparator + "\" is not allowed");
    return FALSE;
  }
  const int target = mode == kSysdrvEdit ? entry : tcpu::FirstFreeEntry(table);
  if (target < 0) return TRUE;
  SystemDriverEntry& e = table[target];
  e.kind = SystemDriverEntry::kUserCommands;
  e.used = 1;
  e.task = e.moduleType = e.slot = e.layer = 0;
  // Holds the edit control's CR LF line ends, whereas an entry read from the module has LF;
  // WithCrLf takes both when the entry is edited again.
  e.userCommands = commands;
  e.description = description;
  return TRUE;
}
