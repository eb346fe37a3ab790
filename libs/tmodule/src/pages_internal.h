// What a_tmodule's pages share: KRT1's calls, the EEPROM image files, the file dialogs and
// the value editor.
#pragma once

#include <afxwin.h>

#include <cstddef>
#include <vector>

#include "eeprom_image.h"
#include "win32/types.h"

namespace tmodule {

// KRT1, bound by name at first use: the user level (0 without KRT1), the installation
// folder (empty without KRT1) and a help topic of krt32.chm.
WORD UserMode();
CString Krt32Path();
void ShowHelp(const char* topic);

// The bytes of a file that matter for an image of at most `limit` words; false when the
// file cannot be opened.
bool ReadImageFileBytes(const CString& path, DWORD limit, std::vector<BYTE>& bytes);
// Writes an image file; false when the file cannot be opened or written.
bool WriteImageFile(const CString& path, DWORD area, const WORD* words, DWORD count);

// The pages' file dialogs for *.tpe files; an empty text when the user cancelled.
CString AskImageFile(CWnd* owner, bool save, const char* title);

// The editor of one EEPROM value (dialog 7204); valueKind is an EEPROM item code
// (1 to 9 the header values, 1000 + i word i).
class CDialogEepromValue : public CDialog {
 public:
  explicit CDialogEepromValue(CWnd* parent = nullptr);

  CEdit valueEdit;
  CComboBox choiceCombo;
  DWORD valueKind = 0;
  DWORD value = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
};

// Item codes of the EEPROM page's rows.
enum EepromItem : DWORD {
  kItemOrganization = 1,
  kItemDefinition = 2,
  kItemIdentifier = 3,
  kItemSize = 4,
  kItemCategory = 5,
  kItemType = 6,
  kItemRevision = 7,
  kItemVariant = 8,
  kItemMddId = 9,
  kItemWord = 1000,
};

}  // namespace tmodule
