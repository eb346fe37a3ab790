// The module object of one open slot: slot number, driver folder, error caption, the
// module's 32-word EEPROM image and its MDD channel handles. It wraps every call into the
// driver library (the slot is the module driver's task number) and into KRT1. Created by
// the entry, owned and deleted by the slot's main dialog; the child dialogs borrow it.
#pragma once

#include <afxwin.h>

#include <vector>

class CConfigDialog;
class CInOutDialog;

namespace qvxmod {

// Which words the library writes on OK and how: words first..last directly into the
// module's EEPROM, then (copyPass) the same words into the driver's copy.
struct EepromWrite {
  BYTE first = 1, last = 31;
  bool copyPass = true;
};
constexpr EepromWrite kWriteEeprom{1, 31, true};         // word 0 is never written
constexpr EepromWrite kWriteEepromAll{0, 31, true};
constexpr EepromWrite kWriteEepromDirect{0, 31, false};  // no second pass

constexpr int kEepromWords = 32;

// The revision text of a revision index: "" for 0, "A" to "O" for 1 to 15.
CString RevisionText(int revision);

}  // namespace qvxmod

class CSlotModule {
 public:
  // handleCount: the size of the module's channel-handle table.
  explicit CSlotModule(int handleCount = 0);
  virtual ~CSlotModule() = default;
  CSlotModule(const CSlotModule&) = delete;
  CSlotModule& operator=(const CSlotModule&) = delete;

  WORD configOpen = 0;
  WORD ioOpen = 0;
  HWND mainWindow = nullptr;
  HWND configWindow = nullptr;
  WORD openChannels = 0;
  BYTE slot = 0;
  WORD image[qvxmod::kEepromWords] = {};
  CString mddDir;  // ends in a backslash; a folder of any length
  CString title;   // e.g. "Slot 3: Error V-39"

  // Decoded common fields.
  WORD typeId = 0;
  WORD revision = 0;
  WORD resetInit = 0;  // "Initialize module after hardware reset with eeprom values"

  // MDD channel handles, 0 when not open.
  std::vector<DWORD> handle;

  // The calibration state while a wizard runs: the chosen input or output, its range and
  // use, the channel opened for it, the two pairs of raw values and the result.
  BYTE calibChannel = 0;
  BYTE calibRange = 0;
  BYTE calibDifferential = 0;
  DWORD calibHandle = 0;
  short reference1 = 0, reference2 = 0;  // inputs: measured; outputs: written
  short true1 = 0, true2 = 0;            // inputs: entered; outputs: measured
  int gain = 0, offset = 0;              // judged before they become bytes

  void SetTitle(CString caption) { title = caption; }
  // 0 when the module's driver program runs under the slot's task (installed now or
  // before), 1 after a box told why not.
  WORD InstallDriver();

  // The image from the driver's EEPROM copy (the library's word range).
  void ReadEeprom();
  void WriteEeprom() { WriteWords(qvxmod::kWriteEeprom); }
  void WriteEepromAll() { WriteWords(qvxmod::kWriteEepromAll); }
  void WriteEepromDirect() { WriteWords(qvxmod::kWriteEepromDirect); }
  void WriteWords(const qvxmod::EepromWrite& how);
  // The library's write routine on OK.
  void WriteImage();

  // The common words; a module part decodes and encodes its own after calling these.
  virtual void DecodeEeprom();
  virtual void EncodeEeprom();
  // Word 0 as the modules that rebuild it write it: type id, revision, bits 13-15 = 1.
  void RebuildWord0();

  // 1 when a driver error was pending and has just been shown in a box titled `title`
  // (a module part may ask KRT1 another way).
  virtual WORD EndAccess();
  // A module part may also forget its handles, which the reset releases.
  virtual WORD ResetDriver();
  WORD ReadOpenChannels();
  short ReadChannelShort(BYTE index);
  WORD WriteChannelShort(BYTE index, short value);
  WORD WriteControlByte(BYTE value);
  WORD WriteChannelByte(BYTE index, BYTE value);
  BYTE ReadChannelByte(BYTE index);
  WORD WriteOutput(short value);
  void OpenOutputChannels();
  // Closes channel `index` (its handle becomes 0); the driver's result.
  WORD CloseChannel(int index);
  // Closes the calibration channel when it is open.
  void CloseCalibChannel();

  // The module part's child dialog objects (their windows are made by the main dialog).
  virtual CConfigDialog* NewConfigDialog() = 0;
  virtual CInOutDialog* NewInOutDialog() = 0;

  // What a module part adds to the framework's course; by default nothing:
  // - the channels it closes before the object goes (a failed installation, the main
  //   dialog's end);
  virtual void CloseAllChannels() {}
  // - the register channels it opens (and sets) when the main dialog starts and after each
  //   Reset MDD, granted or refused;
  virtual void OpenRegisterChannels() {}
  // - the section key of its EEPROM value files, by default the library's;
  virtual const char* EepromKey() const;
  // - the main dialog's model name, description and title ending by the module it found
  //   (true; an empty model or description keeps the template's text), or false for the
  //   library's strings;
  virtual bool MainTexts(CString* model, CString* description, CString* ending) const { return false; }
  // - a window of its own for the input/output button (true), instead of its input/output
  //   dialog (false).
  virtual bool OpenOwnInOut(CWnd* mainDialog) { return false; }

 protected:
  // The handle at `index`, 0 for an index outside the table (the driver refuses it).
  DWORD Handle(int index) const;
};
