// The CAN unit of A_V49: one interface for the V-49 module in a carrier slot (through
// V049_LIB) and the CAN link of the serial-interface board (through JP64_LIB). The
// dialogs work on a unit only through these operations; each that talks to the unit
// returns the library's result (0 = success), which callers pass to GetDiagnosisText.
#pragma once

#include <afxwin.h>

#include <vector>

#include "can_record.h"

using can::CanObjectRecord;

// The calls the two units' libraries have in one form, and where their descriptor starts
// in a record (the flags it reads follow from that).
struct CanLibrary {
  WORD(WINAPI* init)();
  WORD(WINAPI* startCom)(WORD unit);
  WORD(WINAPI* stopCom)(WORD unit);
  WORD(WINAPI* clearConfiguration)(WORD unit);
  WORD(WINAPI* configMsgObject)(WORD unit, DWORD* handle, const void* descriptor);
  WORD(WINAPI* setData)(WORD unit, DWORD handle, const BYTE* data, BYTE length);
  WORD(WINAPI* sendData)(WORD unit, DWORD handle);
  WORD(WINAPI* sendDataRequest)(WORD unit, DWORD handle);
  WORD(WINAPI* setAcceptanceMask)(WORD unit, const DWORD* mask, WORD mode, WORD task, WORD function);
  WORD(WINAPI* getDiagnosis)(WORD unit);
  WORD(WINAPI* getId)(WORD unit, DWORD handle, DWORD* identifier);
  WORD(WINAPI* getData)(WORD unit, DWORD handle, BYTE* data, BYTE* length);
  size_t descriptorOffset;
};

class CCanModule {
 public:
  explicit CCanModule(const CanLibrary& library) : lib_(library) {}
  virtual ~CCanModule() = default;
  CCanModule(const CCanModule&) = delete;
  CCanModule& operator=(const CCanModule&) = delete;

  // ---- the unit's operations
  // The message the driver task announced: its state, identifier, length and data (data
  // appended to what the caller passed); `extra` is not filled. 1 when the node reports a
  // bus error (state tells which), else 0.
  WORD ReadMessage(WORD slot, CString& state, CString& id, CString& length, CString& data, CString& extra);
  // Makes sure the driver task runs (and, for a link, its interrupt manager): 0, or 1 when
  // that failed and has been reported.
  virtual BYTE InstallTask() = 0;
  WORD GetWord(WORD index) const { return index < image.size() ? image[index] : 0; }
  void SetWord(WORD index, WORD value) {
    if (index < image.size()) image[index] = value;
  }
  virtual void WriteEeprom() = 0;
  virtual void ReadEeprom() = 0;
  virtual void DecodeEeprom() = 0;
  virtual void EncodeEeprom() = 0;
  // The library started, the unit configured from its EEPROM and its communication started.
  WORD InitAndStart();
  WORD StartCommunication() { return lib_.startCom(slot); }
  WORD StopCommunication() { return lib_.stopCom(slot); }
  // Configures object `index` of the list (its handle written back); a send object gets
  // its data too.
  WORD ConfigureObject(WORD index);
  WORD ClearConfiguration() { return lib_.clearConfiguration(slot); }
  // An active receive object sends a request, an active send object its data; a passive
  // one only says it is no active object.
  WORD SendObject(WORD index);
  WORD SetObjectData(WORD index);
  // Mode 0 first; when the unit refuses it, the diagnosis read and mode 1.
  WORD SetAcceptanceMask(DWORD mask);
  virtual void SetOutput(WORD index, WORD value) = 0;
  virtual WORD GetOutput(WORD index) = 0;
  WORD CallProcedure();
  // 0 when the interrupt field holds a free interrupt for the driver task.
  virtual WORD FindInterrupt() = 0;

  // The driver task's version and revision (a letter code).
  void ReadTaskVersion(WORD task, WORD* version, WORD* revision);
  // 1 when a pending board error has been shown, else 0.
  WORD ReportBoardErrors();
  // The text of a library result; flags bit 0: a stop box with the text when the result is
  // non-zero; bit 1: warnings count as errors. The result: the code, the diagnosis word, or 0.
  WORD GetDiagnosisText(WORD code, BYTE flags, CString& text);
  WORD GetDiagnosisText(WORD code, BYTE flags) {
    CString scratch;
    return GetDiagnosisText(code, flags, scratch);
  }
  void SetTitle(const CString& text) { errorTitle = text; }
  // The number of EEPROM words the value files carry: 32 or 64.
  WORD EepromWords() const { return WORD(image.size()); }

  WORD mainOpen = 0, testOpen = 0, configOpen = 0;
  WORD kind = 0;       // 1 slot module, 2 serial-board link
  WORD boardType = 0;
  WORD slot = 0;       // the slot 0..10, or the link number
  CString driverFolder;  // ends with "\"; any length
  CString errorTitle;    // "Tile-Bay 3: Error V-49"
  WORD task = 0;
  WORD quartz = 0;     // MHz
  WORD typeId = 0, revision = 0, initAfterReset = 0;
  WORD tQ = 0, tSEG1 = 0, tSEG2 = 0, tSJW = 0, samples = 0, termination = 0;
  WORD spare0 = 0, spare1 = 0;  // EEPROM word 8, kept as read
  WORD idFormat = 0;   // 0 11-bit, 1 29-bit identifiers
  WORD interrupt = 0;
  std::vector<CanObjectRecord> objects;
  std::vector<WORD> image;

 protected:
  // The unit's configuration from its EEPROM, by the library's own call.
  virtual WORD ConfigModule() = 0;

  // Shows string `id` in a task-modal stop box.
  static void StopBox(UINT id);
  // Makes sure `program` runs at `onTask`, installing `file` with `irq` and `flags` when
  // none does: 0, or 1 after a box (a pending board error: 1 without one). `plainBox`
  // shows another program's refusal in a plain box titled with the error title.
  BYTE EnsureProgram(const CString& file, WORD onTask, WORD program, WORD irq, WORD flags, bool plainBox);
  // The flags of the library's descriptor.
  BYTE Flags(const CanObjectRecord& r) const { return lib_.descriptorOffset ? BYTE(r.linkFlags) : r.flags; }
  WORD Diagnosis() { return lib_.getDiagnosis(slot); }

  const CanLibrary& lib_;
};

// The V-49 in a carrier slot: V049_LIB, v049task.exe at the slot's task, 32 EEPROM words.
class CCanSlotModule : public CCanModule {
 public:
  CCanSlotModule();
  BYTE InstallTask() override;
  void WriteEeprom() override;
  void ReadEeprom() override;
  void DecodeEeprom() override;
  void EncodeEeprom() override;
  void SetOutput(WORD index, WORD value) override;
  WORD GetOutput(WORD index) override;
  WORD FindInterrupt() override;

 protected:
  WORD ConfigModule() override;
};

// The CAN link of the serial-interface board: JP64_LIB, jp64task.exe at the link's number
// + 1 and the interrupt manager at the link pair's task, a 64-word EEPROM of which words
// 0 to 62 are read and written.
class CCanSerialBoardModule : public CCanModule {
 public:
  CCanSerialBoardModule();
  BYTE InstallTask() override;
  void WriteEeprom() override;
  void ReadEeprom() override;
  void DecodeEeprom() override;
  void EncodeEeprom() override;
  void SetOutput(WORD index, WORD value) override;
  WORD GetOutput(WORD index) override;
  WORD FindInterrupt() override;

 protected:
  WORD ConfigModule() override;
};

// The plug-in's texts and rules the dialogs share.
namespace v49 {
// String `id` of the plug-in's table.
CString Text(UINT id);
// "Tile-Bay 3: " for a module, "Tile-Bay A: " for a link, then `tail`.
CString UnitCaption(const CCanModule& unit, const CString& moduleTail, const CString& linkTail);
}  // namespace v49
