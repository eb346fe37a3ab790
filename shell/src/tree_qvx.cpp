// The older family's board trees (board types 2, 6, 7, 8).
#include "krt32_app.h"
#include "main_frame.h"
#include "qvx_error_text.h"
#include "shell_resource.h"

// A_QVX and KRT1 after windows.h, whose definitions they share.
#include "a_qvx.h"
#include "krt1.h"

namespace {

const char kErrorHandlerCaption[] = "Error Handler - (KRT32.EXE)";

// What differs between the four board types.
struct QvxBoardKind {
  int type;
  const char* name;       // root text and Mini-Zox prompt
  const char* errorLine;  // first line of the start/reset error box
  const char* oldestMddZox;  // null: no check
  NodeCode fpgaCode;         // 0: no FPGA item
};

// The top hex digit of an FPGA code is the board type, as in the other node codes. The low part
// differs between types, 0x10C for type 2 and 0x10B for 6 and 7, so it is listed here instead of
// being computed.
const QvxBoardKind kQvxKinds[] = {
    {2, "QVX-2", "Board %hu: QVX-2\r\n", "1E.00", 0x2000010Cu},
    {6, "QVX-6", "Board %hu: QVX-6\r\n", "1", 0x6000010Bu},
    {7, "QVX-7", "Board %hu: QVX-8\r\n", nullptr, 0x7000010Bu},
    {8, "QVX-8", "Board %hu: QVX-8\r\n", "3B.01R", 0},
};

// Null for an unknown type, which makes BuildQvxTree leave the tree empty.
const QvxBoardKind* FindKind(int type) {
  for (const auto& k : kQvxKinds)
    if (k.type == type) return &k;
  return nullptr;
}

// Asked after a group of driver calls instead of after each one; a true result makes most callers
// clear the tree and stop.
bool ErrorShown() { return GetErrorHandler(kErrorHandlerCaption, 0, 0) != 0; }

}  // namespace

// Mode 2 resets the board; any other value starts it.
void CMainFrame::BuildQvx2Tree(int mode) { BuildQvxTree(2, mode); }
void CMainFrame::BuildQvx6Tree(int mode) { BuildQvxTree(6, mode); }
void CMainFrame::BuildQvx7Tree(int mode) { BuildQvxTree(7, mode); }
void CMainFrame::BuildQvx8Tree(int mode) { BuildQvxTree(8, mode); }

// The order matters: the board is started or reset first, then asked for its Zox, revision and
// modules, and only with all answers in hand is the tree filled. Each early return leaves the tree
// empty, except that type 8 with a Mini-Zox gets the small tree. On the way the frame's Zox texts,
// driver flags and module tables are updated.
void CMainFrame::BuildQvxTree(int boardType, int mode) {
  const QvxBoardKind* kind = FindKind(boardType);
  const int ti = QvxTypeIndex(boardType);
  CKrt32App* app = Krt32App();
  QvxProcs& q = app->qvx;
  if (!kind || ti < 0 || !app->qvxw32 || !q.qv8_clear_error) {
    ClearTree();
    return;
  }
  CWaitCursor wait;
  const WORD board = currentBoard;
  // The board type becomes the top hex digit of the node codes: 6 gives 0x60000000 and 8 gives
  // 0x80000000. The cast comes before the shift because 8 << 28 does not fit a signed 32-bit int.
  const NodeCode family = NodeCode(boardType) << 28;

  SetPaneText(2, "");
  SetPaneText(1, mode == 2 ? "Reset board ..." : "Start board ...");

  // Start or reset.
  q.qv8_clear_error();
  WORD result = 0;
  if (mode == 2) {
    // The reset gets the Zox image to load, the plain start does not; both get the time-out stored
    // for this type.
    auto reset = boardType == 2 ? q.qv2_reset : boardType == 6 ? q.qv6_reset : boardType == 7 ? q.qv7_reset : q.qv8_reset;
    result = reset(board, 0, 1, 0, 0, Krt32ErrorHandler, zoxImage[ti].GetString(), timeout[ti]);
  } else {
    auto start = boardType == 2 ? q.qv2_start : boardType == 6 ? q.qv6_start : boardType == 7 ? q.qv7_start : q.qv8_start;
    result = start(board, 0, 1, 0, 0, Krt32ErrorHandler, timeout[ti]);
  }
  if (boardType == 6) Sleep(1000);
  // For types 6, 7 and 8 the result 262, which is class 1 and code 6, counts as success. It has to
  // be cleared before the split below, or it would raise the error box and end the build further
  // down.
  if (boardType != 2 && result == 262) result = 0;

  // The high byte is the class and the low byte the code: 0x0203 is class 2, code 3.
  const BYTE errClass = BYTE(result >> 8);
  const BYTE errCode = BYTE(result & 0xFF);
  CString resultText;
  if (boardType == 2) {
    char text[1000] = {};
    GetErrorMessage(text, errClass, errCode);
    resultText = text;
  } else {
    char text[kQvxErrorTextSize + 1] = {};
    qvx_error_text(text, errClass, errCode);
    resultText = text;
  }
  SetPaneText(1, resultText);
  if (result != 0) {
    CString box;
    box.Format(kind->errorLine, board);
    MessageBox(box + resultText, nullptr, MB_ICONSTOP);
  }
  // A code in class 0 ends the build at once. With another class the Zox is still asked for, so
  // that the Mini-Zox prompt can appear; after that, types other than 2 stop on any result.
  if (errClass == 0 && errCode != 0) {
    ClearTree();
    return;
  }

  // Which Zox runs.
  CString version;
  if (boardType == 2) {
    char text[260] = {};
    q.qv8_get_os_version(text);
    zoxVersionText = text;
  } else {
    const WORD zox = q.qv8_type_check();
    // 1 is a Zox from ROM and 2 one from RAM; any other answer is taken as the Mini-Zox, which is
    // not asked for a version.
    if (zox == 1 || zox == 2) {
      char text[260] = {};
      q.qv8_get_os_version(text);
      zoxKindText = zox == 1 ? "ROM-Zox" : "RAM-Zox";
      zoxVersionText = text;
    } else {
      zoxKindText = "Mini-Zox";
      zoxVersionText = "Mini-Zox";
    }
  }
  version = zoxVersionText;
  // The version is later compared as text, where a leading blank sorts before every digit and
  // would make a new Zox look old.
  version.TrimLeft(' ');
  SetPaneText(2, "Zox: " + version);

  if (ErrorShown()) {
    ClearTree();
    return;
  }

  if (boardType != 2 && zoxKindText == "Mini-Zox") {
    CString box;
    box.Format("%s - Board No. %hu\r\n", kind->name, board);
    // The reset command is posted, not sent, so this build returns before the next one begins.
    if (MessageBox(box + LoadShellString(IDS_MINI_ZOX_RESET), nullptr, MB_YESNO | MB_ICONQUESTION) == IDYES)
      PostMessage(WM_COMMAND, IDC_RESET);
    if (boardType == 8)
      BuildMiniZoxTree();
    else
      ClearTree();
    return;
  }

  if (boardType != 2 && result != 0) {
    ClearTree();
    return;
  }

  // Module drivers need a recent enough Zox.
  mddUsable = 1;
  // A comparison of text, character by character, not of numbers: on type 2 "1D.05" is below
  // "1E.00" and brings up the message. The build goes on without the module driver.
  if (installMdd[ti] && kind->oldestMddZox && version.Compare(kind->oldestMddZox) < 0) {
    MessageBox(LoadShellString(IDS_ZOX_NO_MDD), nullptr, MB_ICONEXCLAMATION);
    mddUsable = 0;
  }

  // Revision.
  BoardEntry outOfRange;  // a board number beyond the table changes no other board's entry
  BoardEntry& entry = board < kBoardCount ? app->boards[board] : outOfRange;
  CString rootText = kind->name;
  BYTE cardKind = 0;
  if (boardType == 2) {
    BYTE present = 0, revision = 0;
    q.qv2_card_check(&present, &cardKind, &revision);
    static const char* const kVariants[] = {"h", "a", "d", "i"};
    // The table has four entries, so a larger card kind gives no letter. Kind 1 with revision 2
    // makes the root text "QVX-2a (Rev. B)".
    entry.variantText = cardKind < 4 ? kVariants[cardKind] : "";
    entry.revisionText = revision == 1 ? "A" : revision == 2 ? "B" : "";
    rootText += entry.variantText + " (Rev. " + entry.revisionText + ")";
  } else {
    // Revisions count from 1, and 1 + 64 is the character code of 'A', so 2 shows as " (Rev. B)".
    // Modules use the same rule.
    entry.revisionText.Format(" (Rev. %c)", char(q.qv8_read_par_byte(0, 5) + 64));
    rootText += entry.revisionText;
  }

  if (ErrorShown()) {
    ClearTree();
    return;
  }

  // The base board's module driver.
  if (!installMdd[ti] || !mddUsable) {
    mddInstalled = 0;
  } else {
    CString folder = (driverFolder + "\\").Left(299);
    const DWORD installed = a_qvx_install_mdd(WORD(boardType), mddTask[ti], folder);
    // The answer is deliberately unused here: a failed installation only leaves mddInstalled at 0,
    // and the tree is built without the items that need the driver.
    ErrorShown();
    mddInstalled = installed == 0;
  }

  // Modules and link channels.
  ModuleSlotEntry* table = nullptr;
  // The table is used from index 1 to tableLast, so the index equals the slot or channel number.
  // For type 2 it stays null and the module steps are skipped.
  int tableLast = 0;
  if (boardType == 7 || boardType == 8) {
    table = boardType == 7 ? moduleTable7 : moduleTable8;
    tableLast = boardType == 7 ? 2 : 10;
    for (int k = 1; k <= tableLast; ++k) {
      ModuleSlotEntry& m = table[k];
      m.displayName.Empty();
      m.library.Empty();
      m.entry.Empty();
      // Each slot has a word four further on: slot 1 at 104, slot 2 at 108, slot 10 at 140. Zero
      // means an empty slot, whose EEPROM is then not read.
      if (q.qv8_read_par_word(0, WORD(104 + 4 * (k - 1))) != 0) {
        // The low byte is the module type and the next four bits are the revision: 0x0221 is type
        // 0x21, revision 2, shown as " (Rev. B)".
        const WORD word = q.qv8_read_eeprom_copy(WORD(k), 0);
        m.moduleType = word & 0xFF;
        m.revision = (word >> 8) & 0x0F;
        m.revisionText.Format(" (Rev. %c)", char(m.revision + 64));
      } else {
        m.moduleType = 0;
        m.revision = 0;
        m.revisionText = " (Rev. )";
      }
    }
  } else if (boardType == 6) {
    table = linkChannels;
    tableLast = 6;
    // Cleared beforehand because the loop below skips channels without a valid status and would
    // otherwise leave the previous board's values.
    for (int k = 1; k <= 6; ++k) {
      ModuleSlotEntry& m = linkChannels[k];
      m.moduleType = 0;
      m.revision = 0;
      m.revisionText.Empty();
      m.displayName.Empty();
      m.library.Empty();
      m.entry.Empty();
    }
    for (WORD s = 1; s <= 3; ++s) {
      for (int c = 0; c < 2; ++c) {
        const WORD status = q.qv8_read_eeprom_copy(s, c == 0 ? 9 : 13);
        if ((status >> 8) != 0) continue;
        // Two channels for each s, numbered from 1: s = 2 with c = 1 gives (2 - 1) * 2 + 1 + 1 =
        // 4, the tree's channel D.
        ModuleSlotEntry& m = linkChannels[(s - 1) * 2 + c + 1];
        m.moduleType = q.qv8_read_eeprom_copy(s, c == 0 ? 8 : 12);
        m.revision = status & 0xFF;
        m.revisionText.Format(" (Rev. %c)", char(m.revision + 64));
      }
    }
  }

  // The names come from a file and are matched by module type, so this must follow the reading of
  // the hardware.
  if (table) {
    if (ErrorShown()) {
      ClearTree();
      return;
    }
    if (boardType == 6)
      ReadQvxTableFile(jportTablePath, IDS_JPORT_FILE_ERROR, table, 1, tableLast);
    else
      ReadQvxTableFile(boardType == 7 ? moduleTablePath7 : moduleTablePath8, IDS_MODULE_FILE_ERROR, table, 1,
                       tableLast);
  }

  // The tree.
  ClearTree();
  const bool mdd = mddInstalled == 1;
  const bool supervisor = GetUserMode() != 0;
  // True for types 6, 7 and 8, which share most items; type 2 has its own set.
  const bool qvxm = boardType != 2;
  HTREEITEM root = AddTreeItem(TVI_ROOT, rootText, 0, kNodeRoot);
  HTREEITEM hardware = AddTreeItem(root, "Hardware", 1, family | 0x100);
  HTREEITEM software = AddTreeItem(root, "Software", 2, family | 0x200);
  HTREEITEM diagnosis = AddTreeItem(root, "Diagnosis", 22, family | 0x300);

  AddTreeItem(hardware, "CPU", 4, family | 0x101);
  if (kind->fpgaCode) AddTreeItem(hardware, "FPGA", 36, kind->fpgaCode);
  if (mdd) AddTreeItem(hardware, "Timer", 5, family | 0x102);
  if (mdd && qvxm) AddTreeItem(hardware, "Time / Date", 11, family | 0x103);
  if (mdd) AddTreeItem(hardware, "LED", 8, family | 0x104);
  AddTreeItem(hardware, "Memory", 9, family | 0x105);
  if (qvxm) AddTreeItem(hardware, "Interrupts", 10, family | 0x106);
  // The low part of a code has no fixed meaning across families: 0x108 is the EEPROM here but the
  // analog inputs on type 2. Code that handles a node has to look at the top digit too.
  if (qvxm)
    AddTreeItem(hardware, "EEPROM", 15, family | 0x108);
  else if (cardKind != 1 && cardKind != 2)
    AddTreeItem(hardware, "EEPROM", 15, 0x20000107u);
  if (!qvxm && mdd) {
    AddTreeItem(hardware, "Analog inputs", 28, 0x20000108u);
    AddTreeItem(hardware, "Analog outputs", 29, 0x20000109u);
    AddTreeItem(hardware, "Digital inputs", 30, 0x2000010Au);
    AddTreeItem(hardware, "Digital outputs", 31, 0x2000010Bu);
  }
  if (qvxm && q.qv8_read_eeprom_copy(0, 27) == 0x410) AddTreeItem(hardware, "Flash", 20, family | 0x10A);
  if (!qvxm && supervisor) AddTreeItem(hardware, "Serial interface", 16, 0x2000010Du);
  if (qvxm && mdd) AddTreeItem(hardware, boardType == 6 ? "Serial Interface" : "Serial interface", 16, family | 0x109);
  HTREEITEM tableParent = nullptr;
  if (boardType == 6) tableParent = AddTreeItem(hardware, "J-Ports", 6, 0x60000107u);
  if (boardType == 7 || boardType == 8) tableParent = AddTreeItem(hardware, "LVB-Modules", 6, family | 0x107);

  AddTreeItem(software, "Task information", 13, family | 0x201);
  HTREEITEM qvxcom = nullptr;
  // If this item is not added, qvxcom stays null and the serial channels at the end are left out
  // as well.
  if (qvxm && entry.connectionKind == 0)
    qvxcom = AddTreeItem(software, "Communication Driver QVXCOM", 17, family | 0x203);
  // The communication driver takes 0x203 on types 6, 7 and 8, so the two items after it are one
  // number higher there than on type 2.
  AddTreeItem(software, "Macro", 21, qvxm ? family | 0x204 : 0x20000203u);
  AddTreeItem(software, "Debugging", 32, qvxm ? family | 0x205 : 0x20000204u);

  AddTreeItem(diagnosis, "SRQ Test", 23, family | 0x301);
  AddTreeItem(diagnosis, "Log", 33, kNodeLog);
  if (supervisor) AddTreeItem(diagnosis, "PC Debug", 35, family | 0x302);

  if (tableParent) {
    for (int k = 1; k <= tableLast; ++k) {
      const ModuleSlotEntry& m = table[k];
      CString text;
      if (boardType == 6) {
        text = LoadShellString(IDS_CHANNEL);
        text.AppendFormat("%c: ", char('A' + k - 1));
      } else {
        text = LoadShellString(IDS_SLOT);
        text.AppendFormat("%hu: ", WORD(k));
      }
      // Without a name from the table file the item gets image 7 and the string for an empty
      // place.
      const bool named = !m.displayName.IsEmpty();
      text += named ? m.displayName + m.revisionText : LoadShellString(boardType == 6 ? IDS_CHANNEL_EMPTY : IDS_SLOT_EMPTY);
      // The place number is added to 0x900: slot 10 of type 8 becomes 0x8000090A.
      AddTreeItem(tableParent, text, named ? 6 : 7, family | NodeCode(0x900 + k));
    }
  }

  // Serial interfaces of the communication driver.
  for (auto& s : serialInterfaces) s = SerialInterfaceEntry();
  if (qvxcom) {
    // All channel items share one node code, so the slot and channel are packed into the last
    // argument: slot 2, channel 1 adds 0x0201.
    auto addChannel = [&](HTREEITEM parent, int slot, int channel, char letter) {
      CString text;
      text.Format("Channel %c", letter);
      AddTreeItem(parent, text, 34, kNodeSerialChannel, slot, channel,
                  LPARAM(kNodeSerialChannel | DWORD(slot & 0xFF) << 8 | DWORD(channel & 0xFF)));
    };
    if (boardType == 6) {
      serialInterfaces[0] = {1, "QVX-6", 6};
      addChannel(qvxcom, 1, 0, 'A');
      addChannel(qvxcom, 1, 1, 'B');
      addChannel(qvxcom, 2, 0, 'C');
    } else {
      // Entry 0 stands for the base board itself; entries from 1 on belong to the slots of the
      // same number.
      serialInterfaces[0] = {1, "QVX-8", 2};
      for (int k = 1; k <= tableLast; ++k) {
        // Only a slot that holds a module has an EEPROM to ask; its type was read above.
        switch (table[k].moduleType) {
          case 0x20: serialInterfaces[k] = {1, "V-32", 2}; break;
          case 0x21: serialInterfaces[k] = {1, "V-33/P", 2}; break;
          case 0x30: serialInterfaces[k] = {1, "V-48", 8}; break;
          default: break;
        }
      }
      // Type 0x30 in slot 3 gives the item "V-48 (Slot 3)" with channels A to H below it. Entry 0
      // gets no slot text.
      for (int k = 0; k <= tableLast; ++k) {
        const SerialInterfaceEntry& s = serialInterfaces[k];
        if (!s.present) continue;
        CString text = s.displayName;
        if (k >= 1) text.AppendFormat(" (Slot %hu)", WORD(k));
        // The code is the same as that of the driver item above it; the slot number passed last
        // tells the interfaces apart.
        HTREEITEM item = AddTreeItem(qvxcom, text, 6, family | 0x203, k);
        for (int c = 0; c < s.channels; ++c) addChannel(item, k, c, char('A' + c));
      }
    }
  }

  ExpandAllItems();
}

// The codes are fixed to family 8, since BuildQvxTree calls this only for that type. The items
// hang directly at the root.
void CMainFrame::BuildMiniZoxTree() {
  ClearTree();
  AddTreeItem(TVI_ROOT, "Memory", 9, 0x80000105u);
  if (GetUserMode() != 0) AddTreeItem(TVI_ROOT, "PC-Debug", 35, 0x80000302u);
}

// Each line holds a decimal type, a name, a library and an entry, separated by blanks, so a name
// cannot contain one. Type 33 fits modules of type 0x21. Every place with that type is filled, and
// a later line for the same type replaces an earlier one. If the file cannot be read, the names
// stay empty and the tree shows the places as unnamed.
void CMainFrame::ReadQvxTableFile(const CString& path, UINT errorString, ModuleSlotEntry* entries, int first,
                                  int last) {
  CStringArray lines;
  if (!ReadTableLines(path, lines)) {
    MessageBox(LoadShellString(errorString), nullptr, MB_OK);
    return;
  }
  CString fields[4];
  for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
    SplitFields(lines[i], fields, 4);
    WORD type = 0;
    // Lines that do not begin with a number, such as blank lines or headings, are passed over.
    if (!ReadTableNumber(fields[0], 10, &type)) continue;
    for (int k = first; k <= last; ++k) {
      if (entries[k].moduleType != type) continue;
      entries[k].displayName = fields[1];
      entries[k].library = fields[2];
      entries[k].entry = fields[3];
    }
  }
}
