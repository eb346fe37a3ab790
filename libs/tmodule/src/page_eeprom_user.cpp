// The EEPROM-user page: the user area (area 11) of a module's EEPROM, created, deleted,
// edited word by word, saved to and restored from image files.
#include <afxwin.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "module_info.h"
#include "orbw32.h"
#include "pages_internal.h"
#include "tmodule_pages.h"
#include "tmodule_resource.h"
#include "win32/module.h"

using namespace tmodule;

namespace {

// The page works on areaWords, its copy of the user area, with areaSize counting words while the
// library counts bytes; sizes and offsets are doubled on the way out and halved on the way in.
// DisplayData refills the copy when areaRead is 0, then sets the list and the controls to match.
// The handlers change the module, clear areaRead wherever copy and module may differ, and finish
// with DisplayData. OnInitDialog opens the EEPROM before the first read and the destructor closes
// it.
constexpr char kOrb[] = "orbw32.dll";
const w32::LazyProc<decltype(::orb_open_eeprom)> orb_open_eeprom_(kOrb, "orb_open_eeprom");
const w32::LazyProc<decltype(::orb_close_eeprom)> orb_close_eeprom_(kOrb, "orb_close_eeprom");
const w32::LazyProc<decltype(::orb_get_free_eeprom_block)> orb_get_free_eeprom_block_(kOrb,
                                                                                      "orb_get_free_eeprom_block");
const w32::LazyProc<decltype(::orb_create_eeprom_area)> orb_create_eeprom_area_(kOrb, "orb_create_eeprom_area");
const w32::LazyProc<decltype(::orb_delete_eeprom_area)> orb_delete_eeprom_area_(kOrb, "orb_delete_eeprom_area");
const w32::LazyProc<decltype(::orb_clear_error)> orb_clear_error_(kOrb, "orb_clear_error");

constexpr WORD kArea = 11;
constexpr const char kNoArea[] = "No EEPROM user area is defined yet.";
constexpr const char kAreaTooLarge[] = "The EEPROM user area is too large to be listed.";

void Box(const CString& text, UINT type) { AfxMessageBox(text, type); }

}  // namespace

IMPLEMENT_DYNCREATE(CProppageEepromUser, CPropertyPage)

BEGIN_MESSAGE_MAP(CProppageEepromUser, CPropertyPage)
ON_COMMAND(ID_HELP, OnHelp)
ON_NOTIFY(NM_DBLCLK, IDC_LIST_EEPROM, OnDblclkListEeprom)
ON_BN_CLICKED(IDC_BUTTON_CREATE_AREA, OnButtonCreate)
ON_BN_CLICKED(IDC_BUTTON_DELETE_AREA, OnButtonDelete)
ON_BN_CLICKED(IDC_BUTTON_SAVE_AREA, OnSaveAreaToFile)
ON_BN_CLICKED(IDC_BUTTON_RESTORE_AREA, OnRestoreAreaFromFile)
END_MESSAGE_MAP()

CProppageEepromUser::CProppageEepromUser() : CPropertyPage(IDD_PROPPAGE_EEPROM_USER) {
  std::memset(areaWords, 0, sizeof areaWords);
}

// Closing needs the board, slot and layer from the module object. The sheet deletes its pages in
// its destructor's body, before its own moduleObject member is destroyed, so the pointer still
// holds here.
CProppageEepromUser::~CProppageEepromUser() {
  if (moduleInfo) orb_close_eeprom_(LOWORD(moduleInfo->board), LOWORD(moduleInfo->slot), LOWORD(moduleInfo->layer), 0);
}

void CProppageEepromUser::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_LIST_EEPROM, wordList);
  DDX_Control(pDX, IDC_LABEL_AREA_SIZE, desiredSizeLabel);
  DDX_Control(pDX, IDC_TEXT_AREA_INFO, areaInfoText);
  DDX_Control(pDX, IDC_TEXT_AREA_MAX, maxInfoText);
  DDX_Control(pDX, IDC_BUTTON_CREATE_AREA, createButton);
  DDX_Control(pDX, IDC_BUTTON_DELETE_AREA, deleteButton);
  DDX_Control(pDX, IDC_EDIT_AREA_SIZE, sizeEdit);
}

BOOL CProppageEepromUser::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  wordList.InsertColumn(0, "Description", LVCFMT_LEFT, 200);
  wordList.InsertColumn(1, "Value", LVCFMT_LEFT, 150);
  wordList.SetExtendedStyle(wordList.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
  orb_open_eeprom_(LOWORD(moduleInfo->board), LOWORD(moduleInfo->slot), LOWORD(moduleInfo->layer), 0);
  // Four characters allow a size of up to 9999 words to be typed; OnButtonCreate checks it against
  // largestArea.
  sizeEdit.LimitText(4);
  largestArea = 0;
  areaExists = 0;
  DisplayData();
  return TRUE;
}

// Puts the page into one of three states: no area, with the controls for creating one; an area too
// large to list, shown by its size; or an area listed word by word.
void CProppageEepromUser::DisplayData() {
  CWaitCursor wait;
  CModuleInfo& m = *moduleInfo;
  wordList.DeleteAllItems();

  if (!areaRead) {
    // Goes in as the room in areaWords, in bytes, and is taken afterwards as the area's size in
    // bytes, so 20 becomes 10 words. The size alone decides what is shown, with 0 meaning no area,
    // and the library's error state is cleared after the read.
    areaSize = 2 * kMaxWords;
    m.ReadUserArea(areaWords, &areaSize);
    orb_clear_error_();
    areaSize = areaSize / 2;
    areaRead = 1;
  }

  CString text;
  CWnd* save = GetDlgItem(IDC_BUTTON_SAVE_AREA);
  if (areaSize == 0) {
    areaExists = 0;
    if (save) save->EnableWindow(FALSE);
    areaInfoText.SetWindowText(kNoArea);
    // This row is only a message. The double-click handler ignores it because areaExists is 0.
    wordList.InsertItem(0, kNoArea);
    DWORD freeBytes = 0;
    orb_get_free_eeprom_block_(LOWORD(m.board), LOWORD(m.slot), LOWORD(m.layer), &freeBytes);
    // Converts free bytes to whole words, so 301 bytes give 150, and caps the result at kMaxWords.
    // An area created on this page therefore fits into areaWords.
    largestArea = WORD(std::min<DWORD>(freeBytes / 2, kMaxWords));
    text.Format("(maximum possible: %d WORDS)", int(largestArea));
    maxInfoText.SetWindowText(text);
    deleteButton.EnableWindow(FALSE);
    createButton.EnableWindow(TRUE);
    // A size can be entered only while there is no area; the branch for an existing area hides the
    // same three controls.
    for (CWnd* w : {static_cast<CWnd*>(&desiredSizeLabel), static_cast<CWnd*>(&maxInfoText), static_cast<CWnd*>(&sizeEdit)})
      w->ShowWindow(SW_SHOW);
    return;
  }

  areaExists = 1;
  // An area larger than the page's copy is shown by its size only; it can be deleted or
  // replaced from a file, not saved or edited.
  if (save) save->EnableWindow(!TooLarge());
  text.Format("Current EEPROM user area size: %d WORDS", int(areaSize));
  areaInfoText.SetWindowText(text);
  deleteButton.EnableWindow(TRUE);
  createButton.EnableWindow(FALSE);
  for (CWnd* w : {static_cast<CWnd*>(&desiredSizeLabel), static_cast<CWnd*>(&maxInfoText), static_cast<CWnd*>(&sizeEdit)})
    w->ShowWindow(SW_HIDE);
  if (TooLarge()) {
    // Also a message row, which the double-click handler skips through its TooLarge check.
    wordList.InsertItem(0, kAreaTooLarge);
    return;
  }
  for (int i = 0; i < areaSize; ++i) {
    CString description, value;
    description.Format("EEPROM User Area WORD %hu", WORD(i));
    value.Format("%.4hXh", areaWords[i]);
    // The item data is the word's index in areaWords, which the double-click handler reads back.
    const int row = wordList.InsertItem(LVIF_TEXT | LVIF_PARAM, i, description, 0, 0, 0, LPARAM(i));
    wordList.SetItemText(row, 1, value);
  }
}

// Writes the first count words of areaWords to the area. Offsets are in bytes, so word 5 goes to
// offset 10. The first failure ends the loop and its code is returned, with the earlier words
// already written; 0 means success.
WORD CProppageEepromUser::WriteWords(DWORD count) {
  for (DWORD i = 0; i < count; ++i)
    if (WORD code = moduleInfo->WriteUserAreaWord(2 * i, areaWords[i])) return code;
  return 0;
}

// Creates the area, fills it with zeros and lists what the module then reports. largestArea must
// be current, which it is because DisplayData sets it whenever it enables the Create button.
void CProppageEepromUser::OnButtonCreate() {
  CModuleInfo& m = *moduleInfo;
  CString text;
  sizeEdit.GetWindowText(text);
  text = text.Left(7);
  if (text.IsEmpty()) {
    Box("Please insert the desired size of the EEPROM user area !", MB_ICONINFORMATION);
    return;
  }
  DWORD words = 0;
  sscanf(text, "%lu", &words);
  // Only Yes goes on, with the size lowered to the maximum. Past this check words is at most
  // largestArea, and so at most kMaxWords, which keeps the zero fill below inside areaWords.
  if (words > largestArea) {
    CString question;
    question.Format(
        "The size you have entered (%d WORDS) is too large !\nDo you want to use the maximum possible size instead "
        "(%d WORDS)?",
        int(words), int(largestArea));
    if (AfxMessageBox(question, MB_ICONINFORMATION | MB_YESNOCANCEL) != IDYES) return;
    words = largestArea;
  }
  {
    CWaitCursor wait;
    const WORD board = LOWORD(m.board), slot = LOWORD(m.slot), layer = LOWORD(m.layer);
    WORD code = LOWORD(orb_create_eeprom_area_(board, slot, layer, kArea, 2 * words, 1));
    // These three codes lead to one more try with 0 as the last argument, after the error state is
    // cleared. Any other failure is reported straight away.
    if (code == 0xB0E0 || code == 0xB1E0 || code == 0xB2E0) {
      orb_clear_error_();
      code = LOWORD(orb_create_eeprom_area_(board, slot, layer, kArea, 2 * words, 0));
    }
    if (code != 0) {
      m.ShowError(code);
    } else {
      // The new area is zero-filled; the fill stops at the first word that fails.
      std::fill(areaWords, areaWords + words, WORD(0));
      if (WORD failed = WriteWords(words)) m.ShowError(failed);
    }
  }
  // areaSize has not been set here, so the read from the module supplies it, whether the creation
  // worked or not.
  areaRead = 0;
  DisplayData();
}

void CProppageEepromUser::OnButtonDelete() {
  if (AfxMessageBox("Delete current EEPROM user area?", MB_ICONQUESTION | MB_YESNO) == IDNO) return;
  {
    CWaitCursor wait;
    CModuleInfo& m = *moduleInfo;
    WORD code = LOWORD(orb_delete_eeprom_area_(LOWORD(m.board), LOWORD(m.slot), LOWORD(m.layer), kArea, 0));
    if (code != 0) m.ShowError(code);
  }
  // The module is asked again even after a failed delete, so the page shows the area that is
  // really there.
  areaRead = 0;
  DisplayData();
}

// Edits one word of the area. After a successful write the list is rebuilt from areaWords, with no
// new read from the module.
void CProppageEepromUser::OnDblclkListEeprom(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  if (!areaExists || TooLarge()) return;
  const int row = reinterpret_cast<NMITEMACTIVATE*>(pNMHDR)->iItem;
  if (row < 0) return;
  const DWORD i = DWORD(wordList.GetItemData(row));
  if (i >= areaSize) return;

  CDialogEepromValue editor;
  // Word codes start at kItemWord, as on the EEPROM page, so the shared editor gets the same kind
  // of code from both.
  editor.valueKind = kItemWord + i;
  editor.value = areaWords[i];
  if (editor.DoModal() != IDOK) return;
  {
    CWaitCursor wait;
    // The copy changes before the module does. If the write fails, clearing areaRead makes the
    // next listing replace the copy with the module's contents.
    areaWords[i] = WORD(editor.value);
    if (WORD code = moduleInfo->WriteUserAreaWord(2 * i, areaWords[i])) {
      moduleInfo->ShowError(code);
      areaRead = 0;  // list what the module holds
    }
  }
  DisplayData();
}

void CProppageEepromUser::OnHelp() { ShowHelp("krt32_help_tmodule_eeprom.htm"); }

void CProppageEepromUser::OnSaveAreaToFile() {
  // areaWords holds only part of an area this large, so there is no full image to save.
  if (TooLarge()) return;
  const CString path = AskImageFile(this, true, "Save EEPROM user area");
  if (path.IsEmpty()) return;
  CWaitCursor wait;
  if (!WriteImageFile(path, EepromImage::kUserArea, areaWords, areaSize)) {
    CString text;
    text.Format("Unable to open file %s", path);
    Box(text, MB_ICONEXCLAMATION);
  }
}

// Checks the file completely before it touches the module, then fits the area's size to the file
// and writes the words. Every failure once the file has been read ends in reread, so the list
// shows the module's state and not the file's.
void CProppageEepromUser::OnRestoreAreaFromFile() {
  const CString path = AskImageFile(this, false, "Restore EEPROM user area");
  if (path.IsEmpty()) return;
  std::vector<BYTE> bytes;
  if (!ReadImageFileBytes(path, kMaxWords, bytes)) {
    CString text;
    text.Format("Unable to open file %s", path);
    Box(text, MB_ICONEXCLAMATION);
    return;
  }
  CWaitCursor wait;
  CModuleInfo& m = *moduleInfo;
  // Ends the restore with the module's area listed again.
  auto reread = [this] {
    areaRead = 0;
    DisplayData();
  };

  EepromImage image;
  switch (ParseEepromImage(bytes.data(), bytes.size(), kMaxWords, image)) {
    case ImageResult::kTooLarge: Box("File content is too large", MB_ICONSTOP); return reread();
    case ImageResult::kIncomplete: Box("File content is incomplete", MB_ICONSTOP); return reread();
    case ImageResult::kOk: break;
  }
  if (image.area != EepromImage::kUserArea) {
    Box("File content is not a user area", MB_ICONSTOP);
    return reread();
  }

  const WORD board = LOWORD(m.board), slot = LOWORD(m.slot), layer = LOWORD(m.layer);
  // An area of the same size is overwritten in place; otherwise it is replaced. With 80 words
  // present and 50 in the file, the user is asked, the area is deleted and a new one of 100 bytes
  // is created. With no area yet, it is created without a question.
  if (image.count != areaSize) {
    if (areaSize != 0) {
      if (AfxMessageBox("File content size does not match current area\nAdjust area size?",
                        MB_ICONQUESTION | MB_YESNO) == IDNO)
        return reread();
      // Once this delete succeeds the old contents are gone from the module, and a later failure
      // does not bring them back.
      if (WORD code = LOWORD(orb_delete_eeprom_area_(board, slot, layer, kArea, 0))) {
        m.ShowError(code);
        return reread();
      }
    }
    WORD code = LOWORD(orb_create_eeprom_area_(board, slot, layer, kArea, 2 * image.count, 0));
    // The final DisplayData runs with areaRead set and does not ask the module for the size, so it
    // must be right here. If the creation failed, reread replaces it.
    areaSize = WORD(image.count);
    if (code != 0) {
      m.ShowError(code);
      return reread();
    }
  }

  // WriteWords sends what areaWords holds, so the copy has to come first.
  std::copy(image.words.begin(), image.words.end(), areaWords);
  if (WORD code = WriteWords(image.count)) {
    m.ShowError(code);
    return reread();
  }
  // Copy and module now match, so the listing is built without another read.
  areaRead = 1;
  DisplayData();
}
