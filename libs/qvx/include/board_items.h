// The modeless items of an older-family board (CPU, FPGA, memory, tasks, LEDs, time/date,
// timers, serial interfaces, interrupt controller): each keeps one window at a time.
#pragma once

#include <afxwin.h>

#include "board.h"

// What one item keeps while its dialog is open.
struct ModelessItem {
  WORD open = 0;
  HWND window = nullptr;
};

// An item's window titles for types 2, 6, 7 and 8 (null: the type is not served), the
// operation run on the board before the dialog opens (null: none) and whether a type the
// item does not serve is told with a box.
struct ItemSpec {
  const char* titles[4];
  void (CBoard::*opening)();
  bool wrongTypeBox;
};

extern const ItemSpec kCpuItem, kFpgaItem, kMemoryItem, kTaskItem, kLedItem, kTimeDateItem, kTimerItem,
    kSerialItem, kInterruptItem;

// Creates the item's dialog modeless without a parent and returns it, or null.
using ItemDialogFactory = CWnd* (*)();

// The one-window rule: an open item returns its window and does nothing else. Otherwise
// the board object is chosen for the type (0 for a type the item does not serve), the
// opening operation runs and a board error it leaves is shown (0 and no window then), and
// the dialog is created, titled and recorded.
HWND OpenModelessItem(ModelessItem& item, WORD type, const ItemSpec& spec, ItemDialogFactory create);

// Called by an item's dialog when its window is destroyed.
inline void ItemClosed(ModelessItem& item) {
  item.open = 0;
  item.window = nullptr;
}
