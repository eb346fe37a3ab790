// The EEPROM page: the decoded header of a module's EEPROM and, for supervisors, every
// word, with the value editor, saving to and restoring from image files.
#include <afxwin.h>
#include <malloc.h>

#include <algorithm>
#include <cstdlib>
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

// DisplayData drives the page: on every call it reads the 128 header bytes from the module,
// decodes them into the module object and sizes the word buffer from them. When UserMode is not
// zero it also fills that buffer, but only while imageRead is 0. Edits and restores write through
// the module object, clear imageRead if a write fails so that the buffer is read again, and end in
// DisplayData. The header copy, the decoded values and the word buffer all live in the module
// object, so moduleInfo must be set before the page's window is made.
const w32::LazyProc<decltype(::orb_read_eeprom)> orb_read_eeprom_("orbw32.dll", "orb_read_eeprom");

constexpr DWORD kHeaderBytes = 128;
// Bytes per read call. An 8192-byte image takes 81 full chunks and a last one of 92 bytes.
constexpr DWORD kChunk = 100;
constexpr DWORD kMaxImageBytes = 10000;
// Stands in lastCode where a library code would, so a failed allocation is reported by the same
// ShowError call.
constexpr WORD kNoMemory = 258;

// Joins two bytes, low byte first, and n counts words, not bytes: for n = 1, bytes 2 and 3 holding
// 0x34 and 0x12 give 0x1234.
WORD Word(const BYTE* header, int n) { return WORD(header[2 * n] | header[2 * n + 1] << 8); }

// The mask keeps the index within the four texts whatever value is passed.
const char* OrganizationText(WORD organization) {
  static const char* const kTexts[] = {"Byte", "Word", "DWord", "unknown"};
  return kTexts[organization & 3];
}

// The rows of the header in the order the page lists them.
const DWORD kHeaderRows[] = {kItemOrganization, kItemDefinition, kItemIdentifier, kItemSize, kItemType,
                             kItemVariant,      kItemRevision,   kItemCategory,   kItemMddId};

// The MDD row has no case of its own and takes the default, so a new row code needs its own case
// here or it gets that label.
const char* RowText(DWORD code) {
  switch (code) {
    case kItemOrganization: return "EEPROM organization";
    case kItemDefinition: return "EEPROM definition";
    case kItemIdentifier: return "EEPROM identifier";
    case kItemSize: return "EEPROM size [KB]";
    case kItemCategory: return "Module category";
    case kItemType: return "Module type";
    case kItemRevision: return "Module revision";
    case kItemVariant: return "Module variant";
    default: return "MDD identifier";
  }
}

// Appends at the end, so the order of calls is the order on the page. The code is kept as the
// row's item data, from which the double-click handler learns what the row stands for.
void AddRow(CListCtrl& list, const CString& description, const CString& value, DWORD code) {
  const int row = list.InsertItem(LVIF_TEXT | LVIF_PARAM, list.GetItemCount(), description, 0, 0, 0, LPARAM(code));
  list.SetItemText(row, 1, value);
}

}  // namespace

IMPLEMENT_DYNCREATE(CProppageEeprom, CPropertyPage)

BEGIN_MESSAGE_MAP(CProppageEeprom, CPropertyPage)
ON_COMMAND(ID_HELP, OnHelp)
ON_NOTIFY(NM_DBLCLK, IDC_LIST_EEPROM, OnDblclkListEepromReport)
ON_BN_CLICKED(IDC_BUTTON_SAVE_EEPROM, OnSaveEepromToFile)
ON_BN_CLICKED(IDC_BUTTON_RESTORE_EEPROM, OnRestoreEepromFromFile)
END_MESSAGE_MAP()

CProppageEeprom::CProppageEeprom() : CPropertyPage(IDD_PROPPAGE_EEPROM) {}

CProppageEeprom::~CProppageEeprom() = default;

void CProppageEeprom::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PROGRESS_EEPROM, progress);
  DDX_Control(pDX, IDC_LIST_EEPROM, wordList);
}

// Hides the image buttons and the progress bar when UserMode is 0. The list stays visible then,
// which is why the double-click handler checks UserMode again.
BOOL CProppageEeprom::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  wordList.InsertColumn(0, "Description", LVCFMT_LEFT, 200);
  wordList.InsertColumn(1, "Value", LVCFMT_LEFT, 150);
  wordList.SetExtendedStyle(wordList.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
  const int show = UserMode() != 0 ? SW_SHOW : SW_HIDE;
  for (int id : {IDC_BUTTON_SAVE_EEPROM, IDC_BUTTON_RESTORE_EEPROM, IDC_PROGRESS_EEPROM})
    if (CWnd* control = GetDlgItem(id)) control->ShowWindow(show);
  DisplayData();
  return TRUE;
}

// The size in the header counts units of 1024 times unitSize bytes. Unit 2 and size 4 give 8192
// bytes; unit 4 and size 4 would give 16384 and are cut to 10000. Both values come from
// DisplayData, so the result is meaningful only after the header has been decoded.
DWORD CProppageEeprom::HeaderImageBytes() const {
  const DWORD bytes = DWORD(moduleInfo->unitSize) * moduleInfo->headerValues[3] * 1024;
  return std::min(bytes, kMaxImageBytes);
}

// Bounds the header's size by what the buffer really holds, so loops over the words stay inside it
// even if the header claims more. Without a buffer the result is 0, and an odd count is rounded
// down to whole words.
DWORD CProppageEeprom::ImageBytes() const {
  const WORD* buffer = moduleInfo->eepromWords;
  const size_t capacity = buffer ? malloc_usable_size(const_cast<WORD*>(buffer)) : 0;
  return DWORD(std::min<size_t>(HeaderImageBytes(), capacity)) & ~1u;
}

// Makes the shared buffer at least this many bytes long and never shrinks it. On failure it
// returns false with the old buffer still in place.
bool CProppageEeprom::EnsureBuffer(DWORD bytes) {
  CModuleInfo& m = *moduleInfo;
  if (m.eepromWords && malloc_usable_size(m.eepromWords) >= bytes) return true;
  // A larger image than the buffer holds (its size word was edited, or an earlier page
  // knew a smaller one): the buffer grows, and what it lists must be read anew.
  const size_t had = m.eepromWords ? malloc_usable_size(m.eepromWords) : 0;
  // The result goes to a separate pointer first because a failed realloc leaves the old block
  // allocated; assigning it directly would lose that block.
  void* grown = realloc(m.eepromWords, bytes);
  if (!grown) return false;
  // A chunk that fails to read keeps what the buffer held: never undefined bytes.
  memset(static_cast<BYTE*>(grown) + had, 0, bytes > had ? bytes - had : 0);
  m.eepromWords = static_cast<WORD*>(grown);
  // The larger buffer has a part that was never read from the module, so the next listing must not
  // take it as current.
  imageRead = 0;
  return true;
}

// Rebuilds the whole list. The order matters: the header gives the image size, the size decides
// the buffer, and only then can the words be read and listed.
void CProppageEeprom::DisplayData() {
  CWaitCursor wait;
  CModuleInfo& m = *moduleInfo;
  const WORD board = LOWORD(m.board), slot = LOWORD(m.slot), layer = LOWORD(m.layer);
  wordList.DeleteAllItems();

  WORD lastCode = LOWORD(orb_read_eeprom_(board, slot, layer, 0, kHeaderBytes, m.eepromHeader));

  // The header: a size of 0 or 0xFFFF stands for 4.
  WORD size = Word(m.eepromHeader, 1);
  // The replacement goes into the header copy only, not to the module. It also keeps the image
  // size from being 0 further down.
  if (size == 0 || size == 0xFFFF) {
    size = 4;
    m.eepromHeader[2] = 4;
    m.eepromHeader[3] = 0;
  }
  // Word 0 packs three fields. 0x2101 gives organization 1 (Word, 2-byte units), definition 1 and
  // identifier 2, which is listed as valid.
  const WORD word0 = Word(m.eepromHeader, 0);
  const WORD organization = word0 & 3;
  static const WORD kUnitSizes[] = {1, 2, 4, 1};
  m.unitSize = kUnitSizes[organization];
  m.headerValues[0] = organization;
  m.headerValues[1] = (word0 >> 8) & 15;
  m.headerValues[2] = word0 >> 12;
  m.headerValues[3] = size;
  // Bytes 10, 14, 15 and 16 are halves of words 5, 7, 7 and 8, the same words the double-click
  // handler writes for these rows.
  m.headerValues[4] = m.eepromHeader[10];
  m.headerValues[5] = Word(m.eepromHeader, 6);
  m.headerValues[6] = m.eepromHeader[16];
  m.headerValues[7] = m.eepromHeader[14];
  m.headerValues[8] = m.eepromHeader[15];

  // A header row's code also locates its value, at headerValues[code - 1]. The assignments above
  // and the double-click handler depend on the same order.
  for (DWORD code : kHeaderRows) {
    CString value;
    if (code == kItemOrganization)
      value = OrganizationText(organization);
    else if (code == kItemIdentifier)
      value = m.headerValues[2] == 2 ? "valid" : "invalid";
    else if (code == kItemSize)
      value.Format("%hu", WORD(m.unitSize * size));
    else
      value.Format("%hu", m.headerValues[code - 1]);
    AddRow(wordList, RowText(code), value, code);
  }

  const bool buffered = EnsureBuffer(HeaderImageBytes());
  if (!buffered) lastCode = kNoMemory;
  const DWORD imageBytes = ImageBytes();
  if (buffered && UserMode() != 0) {
    BYTE* buffer = reinterpret_cast<BYTE*>(m.eepromWords);
    // With imageRead set the words are listed from the buffer without touching the module, so an
    // edit of one word does not cost a full read.
    if (!imageRead) {
      progress.SetRange32(0, int(imageBytes));
      progress.SetPos(0);
      for (DWORD offset = 0; offset < imageBytes; offset += kChunk) {
        const DWORD n = std::min(kChunk, imageBytes - offset);
        lastCode = LOWORD(orb_read_eeprom_(board, slot, layer, offset, n, buffer + offset));
        progress.SetPos(int(offset + n));
      }
      imageRead = 1;
    }
    progress.SetRange32(0, int(imageBytes / 2));
    for (DWORD i = 0; i < imageBytes / 2; ++i) {
      CString description, value;
      description.Format("EEPROM Word %hu", WORD(i));
      value.Format("%.4hxh", m.eepromWords[i]);
      // Word rows carry kItemWord plus the word's index, which sets them apart from the header
      // rows.
      AddRow(wordList, description, value, kItemWord + i);
      progress.SetPos(int(i));
    }
  } else if (buffered) {
    // Without the supervisor view just the header is put into the buffer. It fits: the smallest
    // image, unit 1 and size 1, has 1024 bytes.
    memcpy(m.eepromWords, m.eepromHeader, kHeaderBytes);
  }

  if (lastCode != 0) m.ShowError(lastCode);
}

void CProppageEeprom::OnDblclkListEepromReport(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  if (UserMode() == 0) return;
  const int row = reinterpret_cast<NMITEMACTIVATE*>(pNMHDR)->iItem;
  // The index is negative when the double-click hit no row.
  if (row < 0) return;
  CModuleInfo& m = *moduleInfo;

  CDialogEepromValue editor;
  editor.valueKind = DWORD(wordList.GetItemData(row));
  const DWORD code = editor.valueKind;
  // The size is edited in KB, as it is listed, while headerValues holds it in units.
  if (code == kItemSize)
    editor.value = DWORD(m.unitSize) * m.headerValues[3];
  else if (code >= kItemOrganization && code < kItemSize + 6)
    editor.value = m.headerValues[code - 1];
  else if (code >= kItemWord)
    editor.value = m.eepromWords[code - kItemWord];
  if (editor.DoModal() != IDOK) return;

  const DWORD v = editor.value;
  const WORD* words = m.eepromWords;
  DWORD index = 0;
  WORD word = 0;
  // The module is written in whole words, so a field narrower than a word is merged into the
  // current one. Setting definition 5 in 0x2101 keeps 0x2001 and adds 0x0500, giving 0x2501.
  switch (code) {
    case kItemOrganization: index = 0, word = WORD((words[0] & ~0x0003) | (v & 3)); break;
    case kItemDefinition: index = 0, word = WORD((words[0] & 0xF0FF) | ((v & 15) << 8)); break;
    case kItemIdentifier: index = 0, word = WORD((words[0] & 0x0FFF) | (v << 12)); break;
    // Turns KB back into units, rounding down: 16 KB with 2-byte units is stored as 8.
    case kItemSize: index = 1, word = WORD((v & 0xFFFF) / m.unitSize); break;
    case kItemCategory: index = 5, word = WORD(v); break;
    case kItemType: index = 6, word = WORD(v); break;
    case kItemRevision: index = 8, word = WORD((words[8] & 0xFF00) | (v & 0xFF)); break;
    case kItemVariant: index = 7, word = WORD((words[7] & 0xFF00) | (v & 0xFF)); break;
    case kItemMddId: index = 7, word = WORD((words[7] & 0x00FF) | ((v & 0xFF) << 8)); break;
    default:
      if (code >= kItemWord && code - kItemWord < ImageBytes() / 2) {
        index = code - kItemWord;
        word = WORD(v);
        break;
      }
      AfxMessageBox("Error!\r\n\r\nThis EEPROM value could not be changed!", MB_ICONSTOP);
      return;
  }
  if (WORD failed = m.WriteEepromWord(index, word)) {
    // The module may hold anything now: show the error and what it holds.
    m.ShowError(failed);
    imageRead = 0;
  } else {
    // The buffer follows only after the module took the word; imageRead can then stay set.
    m.eepromWords[index] = word;
  }
  DisplayData();
}

void CProppageEeprom::OnHelp() { ShowHelp("krt32_help_tmodule_eeprom.htm"); }

void CProppageEeprom::OnSaveEepromToFile() {
  const CString path = AskImageFile(this, true, nullptr);
  if (path.IsEmpty()) return;
  CWaitCursor wait;
  if (!WriteImageFile(path, EepromImage::kWholeEeprom, moduleInfo->eepromWords, ImageBytes() / 2)) {
    CString text;
    text.Format("Unable to open file %s", path);
    AfxMessageBox(text, MB_ICONEXCLAMATION);
  }
}

// Writes the buffer's first count words to the module in order. It stops at the first failure and
// returns that code, with the words before it already written; 0 means all went through.
WORD CProppageEeprom::WriteWords(DWORD count) {
  progress.SetRange32(0, int(count));
  for (DWORD i = 0; i < count; ++i) {
    if (WORD code = moduleInfo->WriteEepromWord(i, moduleInfo->eepromWords[i])) return code;
    progress.SetPos(int(i + 1));
  }
  return 0;
}

// Accepts only a whole-EEPROM image with exactly as many words as the current one. A refused file
// leaves the module unwritten, and the page is then read anew.
void CProppageEeprom::OnRestoreEepromFromFile() {
  const CString path = AskImageFile(this, false, nullptr);
  if (path.IsEmpty()) return;
  const DWORD imageWords = ImageBytes() / 2;
  std::vector<BYTE> bytes;
  if (!ReadImageFileBytes(path, imageWords, bytes)) {
    CString text;
    text.Format("Unable to open file %s", path);
    AfxMessageBox(text, MB_ICONEXCLAMATION);
    return;
  }
  EepromImage image;
  const char* refusal = nullptr;
  switch (ParseEepromImage(bytes.data(), bytes.size(), imageWords, image)) {
    case ImageResult::kTooLarge: refusal = "File content is too large"; break;
    case ImageResult::kIncomplete: refusal = "File content is incomplete"; break;
    case ImageResult::kOk:
      if (image.area != EepromImage::kWholeEeprom)
        refusal = "File content is not a EEPROM image";
      else if (image.count != imageWords)
        refusal = "File content size does not match EEPROM size";
      break;
  }
  if (refusal) {
    AfxMessageBox(refusal, MB_ICONSTOP);
    imageRead = 0;
    DisplayData();
    return;
  }

  {
    CWaitCursor wait;
    // WriteWords takes its data from the buffer, so the image has to be copied there first.
    std::copy(image.words.begin(), image.words.end(), moduleInfo->eepromWords);
    if (WORD code = WriteWords(image.count)) {
      moduleInfo->ShowError(code);
      imageRead = 0;
    } else {
      // Buffer and module now agree, so the words need no new read. If the restored header asks
      // for a larger buffer, EnsureBuffer clears the flag again.
      imageRead = 1;
    }
  }
  DisplayData();
}
