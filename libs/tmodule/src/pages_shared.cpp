// What a_tmodule's pages share: KRT1's calls, EEPROM image files, the file dialogs and the
// value editor.
#include <afxwin.h>

#include <cstdio>
#include <cstring>

#include "commdlg.h"
#include "pages_internal.h"
#include "tmodule_resource.h"
#include "win32/module.h"

namespace tmodule {

namespace {

constexpr char kKrt1[] = "krt1.dll";
// Each LazyProc is tested before it is called, because the DLL or the function may be absent; the
// functions below then fall back to a neutral result.
const w32::LazyProc<WORD()> GetUserMode(kKrt1, "GetUserMode");
const w32::LazyProc<WORD(char*)> GetKrt32Path(kKrt1, "GetKrt32Path");
const w32::LazyProc<WORD(const char*, const char*, DWORD)> ShowHelpFile(kKrt1, "ShowHelpFile");

constexpr size_t kHeaderBytes = 8;

// Stores the value with its low byte first whatever the host's byte order: 0x11223344 becomes 44
// 33 22 11.
void Put32(BYTE* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = BYTE(v >> (8 * i));
}

}  // namespace

WORD UserMode() { return GetUserMode ? GetUserMode() : 0; }

CString Krt32Path() {
  if (!GetKrt32Path) return CString();
  // The buffer starts zeroed and its last byte is set to zero after the call, so the text is
  // terminated, and a call that writes nothing yields an empty path.
  char buffer[MAX_PATH + 1] = {};
  GetKrt32Path(buffer);
  buffer[MAX_PATH] = 0;
  return buffer;
}

void ShowHelp(const char* topic) {
  if (ShowHelpFile) ShowHelpFile("krt32.chm", topic, 0);
}

// The result tells whether the file could be opened, not whether it was complete. A short file or
// a read error still returns true with the bytes read so far, so the caller must check
// bytes.size() before using the header or the words.
bool ReadImageFileBytes(const CString& path, DWORD limit, std::vector<BYTE>& bytes) {
  CFile file;
  if (!file.Open(path, CFile::modeRead | CFile::typeBinary | CFile::shareDenyWrite)) return false;
  // Nothing past the largest image that could be accepted is needed.
  const size_t wanted = kHeaderBytes + 2 * size_t(limit);
  // The vector gets its full size first so Read can write into it, and is cut to the bytes really
  // read at the end. A limit of 64 words asks for 8 + 2 * 64 = 136 bytes.
  bytes.assign(wanted, 0);
  size_t got = 0;
  try {
    // Read may deliver less than asked, so the loop goes on until the buffer is full or a read of
    // 0 bytes marks the end of the file.
    while (got < wanted) {
      UINT n = file.Read(bytes.data() + got, UINT(wanted - got));
      if (n == 0) break;
      got += n;
    }
  } catch (CFileException* e) {
    e->Delete();
  }
  bytes.resize(got);
  // Abort closes the file without throwing, which matters because a failed read may have come just
  // before.
  file.Abort();
  return true;
}

// The file is the area and the word count, four bytes each, followed by the words, all low byte
// first. The word 0x1234 is stored as 34 12, and a count of 0 gives a file of just the 8 header
// bytes.
bool WriteImageFile(const CString& path, DWORD area, const WORD* words, DWORD count) {
  CFile file;
  if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary)) return false;
  std::vector<BYTE> bytes(kHeaderBytes + 2 * size_t(count));
  Put32(bytes.data(), area);
  Put32(bytes.data() + 4, count);
  for (DWORD i = 0; i < count; ++i) {
    bytes[kHeaderBytes + 2 * i] = LOBYTE(words[i]);
    bytes[kHeaderBytes + 2 * i + 1] = HIBYTE(words[i]);
  }
  try {
    file.Write(bytes.data(), UINT(bytes.size()));
    // Close stands inside the try because it can throw too, and a failure there has to count as a
    // failed write. Abort then releases the handle without throwing.
    file.Close();
  } catch (CFileException* e) {
    e->Delete();
    file.Abort();
    return false;
  }
  return true;
}

CString AskImageFile(CWnd* owner, bool save, const char* title) {
  // The dialog expects the filter list to end in two zero characters: one is written out here and
  // the string literal adds the other.
  static const char kFilter[] = "Tarbus EEPROM file (*.tpe)\0*.tpe\0";
  // The first character must be zero, since the dialog takes this buffer as the initial file name
  // as well as for its answer.
  char file[1024] = {};
  char fileTitle[80] = {};
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner ? owner->GetSafeHwnd() : nullptr;
  ofn.lpstrFilter = kFilter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrFileTitle = fileTitle;
  ofn.nMaxFileTitle = sizeof fileTitle;
  ofn.lpstrTitle = title;
  ofn.lpstrDefExt = "tpe";
  ofn.Flags = OFN_HIDEREADONLY | (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
  const BOOL ok = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
  file[sizeof file - 1] = 0;
  return ok ? CString(file) : CString();
}

// ---------------------------------------------------------------- the value editor

CDialogEepromValue::CDialogEepromValue(CWnd* parent) : CDialog(IDD_DIALOG_EEPROM_VALUE, parent) {}

void CDialogEepromValue::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_EDIT_EEPROM_VALUE, valueEdit);
  DDX_Control(pDX, IDC_COMBO_EEPROM_VALUE, choiceCombo);
}

// Fills and enables one of the two controls according to valueKind. OnOK later finds out from the
// enabled state which control holds the answer, so the two methods must agree.
BOOL CDialogEepromValue::OnInitDialog() {
  CDialog::OnInitDialog();
  valueEdit.ShowWindow(SW_SHOW);
  choiceCombo.ShowWindow(SW_SHOW);
  // Four hex digits reach FFFF, which is the full range of one EEPROM word.
  valueEdit.LimitText(4);

  struct Choice {
    const char* text;
    DWORD data;
  };
  static const Choice kOrganizations[] = {{"Byte", 0}, {"Word", 1}, {"DWord", 2}, {"unknown", 3}};
  static const Choice kIdentifiers[] = {{"valid", 2}, {"invalid", 0}};
  auto offer = [this](const Choice* choices, int n) {
    int selected = -1;
    for (int i = 0; i < n; ++i) {
      int index = choiceCombo.AddString(choices[i].text);
      choiceCombo.SetItemData(index, choices[i].data);
      if (choices[i].data == value) selected = index;
    }
    // A value that matches no choice selects the last one: an organization of 7 shows as "unknown"
    // and an identifier of 5 as "invalid". OK then returns that entry's data, not the old value.
    choiceCombo.SetCurSel(selected >= 0 ? selected : n - 1);
    choiceCombo.EnableWindow(TRUE);
  };

  CString text;
  if (valueKind == kItemOrganization) {
    offer(kOrganizations, 4);
  } else if (valueKind == kItemIdentifier) {
    offer(kIdentifiers, 2);
  } else if (valueKind >= kItemWord) {
    // Words are shown in hexadecimal and the header values below in decimal, and OnOK reads them
    // back in the same bases. A word of 255 appears as 00ff, a revision of 12 as 0012.
    text.Format("%.4lx", value);
    valueEdit.SetWindowText(text);
    valueEdit.EnableWindow(TRUE);
  } else if (valueKind == kItemDefinition || (valueKind >= kItemSize && valueKind <= kItemMddId)) {
    text.Format("%.4lu", value);
    valueEdit.SetWindowText(text);
    valueEdit.EnableWindow(TRUE);
  }
  return TRUE;
}

// The controls are read directly and the dialog closes with IDOK in each case. Text that doesn't
// parse as a number leaves value as it was.
void CDialogEepromValue::OnOK() {
  CString text;
  valueEdit.GetWindowText(text);
  DWORD read = 0;
  if (valueKind >= kItemWord) {
    if (sscanf(text, "%lx", &read) == 1) value = read;
  } else if (valueEdit.IsWindowEnabled()) {
    if (sscanf(text, "%lu", &read) == 1) value = read;
  } else if (choiceCombo.IsWindowEnabled()) {
    int index = choiceCombo.GetCurSel();
    if (index >= 0) value = DWORD(choiceCombo.GetItemData(index));
  } else {
    AfxMessageBox("Error");
  }
  EndDialog(IDOK);
}

}  // namespace tmodule
