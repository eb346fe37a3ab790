// The one-window rule of the modeless items and their titles.
#include "board_items.h"

// Ties a window item to its titles, to an optional board method that prepares it and to a flag for
// a wrong-type message, then opens the item at most once at a time. OpenModelessItem takes one of
// these specs together with the item's open record and a dialog factory. It picks the title by
// board type, chooses the board, runs the preparing method and creates the dialog. The record is
// filled in last, and a later call returns the window stored there.
const ItemSpec kCpuItem = {{"QVX-2 - CPU information", "QVX-6 - CPU information", "QVX-8 - CPU information", "QVX-8 - CPU information"},
                           &CBoard::CpuInfo, false};
// The null title for type 8 means that this item is refused on that board: Title returns null and
// no board method runs.
const ItemSpec kFpgaItem = {{"QVX-2 FPGA information", "QVX-6 FPGA information", "QVX-8 FPGA information", nullptr},
                            &CBoard::FpgaInfo, false};
const ItemSpec kMemoryItem = {
    {"QVX-2 - Memory informations", "QVX-6 - Memory informations", "QVX-8 - Memory informations", "QVX-8 - Memory informations"}, nullptr, false};
// The true flag makes an unserved type, such as 5, show "Wrong parameter"; the items with false
// fail silently.
const ItemSpec kTaskItem = {{"QVX-2 - Task informations", "QVX-6 - Task informations", "QVX-8 - Task informations", "QVX-8 - Task informations"},
                            nullptr, true};
const ItemSpec kLedItem = {{"QVX-2 - LED", "QVX-6 - LED", "QVX-8 - LED", "QVX-8 - LED"}, &CBoard::OpenLed, false};
const ItemSpec kTimeDateItem = {{"QVX-2 - Time / Date", "QVX-6 - Time / Date", "QVX-8 - Time / Date", "QVX-8 - Time / Date"},
                                &CBoard::OpenClock, false};
const ItemSpec kTimerItem = {{"QVX-2 - Timer", "QVX-6 - Timer", "QVX-8 - Timer", "QVX-8 - Timer"}, &CBoard::OpenTimer, false};
const ItemSpec kSerialItem = {
    {"QVX-2 - Serial Interfaces", "QVX-6 - Serial Interfaces", "QVX-8 - Serial Interfaces", "QVX-8 - Serial Interfaces"}, nullptr, false};
const ItemSpec kInterruptItem = {{nullptr, "QVX-6 - Interrupt informations", "QVX-8 - Interrupt informations",
                                  "QVX-8 - Interrupt informations"},
                                 nullptr, false};

namespace {

// The title of the item for the type; null when the item does not serve it.
const char* Title(const ItemSpec& spec, WORD type) {
  // Types 7 and 8 have separate title slots, 2 and 3, so an item can serve one and refuse the
  // other even where both titles read alike.
  switch (type) {
    case 2: return spec.titles[0];
    case 6: return spec.titles[1];
    case 7: return spec.titles[2];
    case 8: return spec.titles[3];
    default: return nullptr;
  }
}

}  // namespace

HWND OpenModelessItem(ModelessItem& item, WORD type, const ItemSpec& spec, ItemDialogFactory create) {
  if (item.open) return item.window;
  const char* title = Title(spec, type);
  if (!title) {
    if (spec.wrongTypeBox) AfxMessageBox("Wrong parameter");
    return nullptr;
  }
  CBoard* board = ChooseBoard(type);
  if (!board->DriverLoaded()) return nullptr;
  // The preparing method must run before the dialog is created, because the dialog's own
  // initialisation already works with the board. A result of 1 from ShowBoardErrors stops here,
  // with no window made.
  if (spec.opening) {
    (board->*spec.opening)();
    if (board->ShowBoardErrors() == 1) return nullptr;
  }
  CWnd* dialog = create ? create() : nullptr;
  if (!dialog || !dialog->m_hWnd) return nullptr;
  dialog->SetWindowText(title);
  // The record is written after the window is known to exist, so a failed attempt leaves the item
  // closed and the next call starts afresh.
  item.open = 1;
  item.window = dialog->m_hWnd;
  return item.window;
}
