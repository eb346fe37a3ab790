// The bit button's value and caption.
#include "qvx_module/bit_button.h"

// Keeps a check button's state and its "1" or "0" caption in step; a third, indeterminate state
// would read as 0.
WORD qvxmod::BitValue(CWnd* dialog, int id) { return dialog->IsDlgButtonChecked(id) == BST_CHECKED ? 1 : 0; }

void qvxmod::SetBitValue(CWnd* dialog, int id, WORD value) {
  dialog->CheckDlgButton(id, value ? BST_CHECKED : BST_UNCHECKED);
  dialog->SetDlgItemText(id, value ? "1" : "0");
}

// For use after a click, when only the caption lags behind.
WORD qvxmod::ShowBitValue(CWnd* dialog, int id) {
  const WORD value = BitValue(dialog, id);
  dialog->SetDlgItemText(id, value ? "1" : "0");
  return value;
}
