// The CAN unit of A_V49: one interface for the V-49 module in a carrier slot (through
// V049_LIB) and the CAN link of the serial-interface board (through JP64_LIB). The
// dialogs work on a unit only through these operations; each that talks to the unit
// returns the library's result (0 = success), which callers pass to GetDiagnosisText.
#pragma once

#include <afxwin.h>

#include <vector>

#include "can_record.h"

using can::CanObjectRecord;

class CCanModule {
 public:
  CCanModule() = default;
  virtual ~CCanModule() = default;
  CCanModule(const CCanModule&) = delete;
  CCanModule& operator=(const CCanModule&) = delete;

  // ---- the unit's operations
  // The message the driver task announced: its state, identifier, length and data (data
  // appended to what the caller passed); `extra` is not filled. 1 when the node reports a
  // bus error (state tells which), else 0.
  virtual WORD ReadMessage(WORD slot, CString& state, CString& id, CString& length, CString& data, CString& extra);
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
  WORD StartCommunication() { return StartCom(); }
  WORD StopCommunication() { return StopCom(); }
  // Configures object `index` of the list (its handle written back); a send object gets
  // its data too.
  WORD ConfigureObject(WORD index);
  WORD ClearConfiguration() { return ClearConfig(); }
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
  // ---- the unit's library, call by call
  virtual WORD Init() = 0;
  virtual WORD ConfigModule() = 0;
  virtual WORD StartCom() = 0;
  virtual WORD StopCom() = 0;
  virtual WORD ClearConfig() = 0;
  virtual WORD ConfigMsgObject(DWORD* handle, BYTE* descriptor) = 0;
  virtual WORD SetData(DWORD handle, BYTE* data, BYTE count) = 0;
  virtual WORD SendDataRequest(DWORD handle) = 0;
  virtual WORD SendData(DWORD handle) = 0;
  virtual WORD SetMask(DWORD* mask, WORD mode) = 0;
  virtual WORD Diagnosis() = 0;
  virtual WORD GetId(DWORD handle, DWORD* identifier) = 0;
  virtual WORD GetData(DWORD handle, BYTE* buffer, BYTE* count) = 0;
  // Where the library's descriptor starts in a record, and the flags it reads.
  virtual size_t DescriptorOffset() const = 0;
  virtual BYTE Flags(const CanObjectRecord& r) const = 0;
  // The task whose parameter area carries the announced message.
  virtual WORD MessageTask() const = 0;

  // Shows string `id` in a task-modal stop box.
  static void StopBox(UINT id);
  // Makes sure `program` runs at `onTask`, installing `file` with `irq` and `flags` when
  // none does: 0, or 1 after a box (a pending board error: 1 without one). `plainBox`
  // shows another program's refusal in a plain box titled with the error title.
  BYTE EnsureProgram(const CString& file, WORD onTask, WORD program, WORD irq, WORD flags, bool plainBox);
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
  WORD Init() override;
  WORD ConfigModule() override;
  WORD StartCom() override;
  WORD StopCom() override;
  WORD ClearConfig() override;
  WORD ConfigMsgObject(DWORD* handle, BYTE* descriptor) override;
  WORD SetData(DWORD handle, BYTE* data, BYTE count) override;
  WORD SendDataRequest(DWORD handle) override;
  WORD SendData(DWORD handle) override;
  WORD SetMask(DWORD* mask, WORD mode) override;
  WORD Diagnosis() override;
  WORD GetId(DWORD handle, DWORD* identifier) override;
  WORD GetData(DWORD handle, BYTE* buffer, BYTE* count) override;
  size_t DescriptorOffset() const override { return 0; }
  BYTE Flags(const CanObjectRecord& r) const override { return r.flags; }
  WORD MessageTask() const override { return slot; }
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
  WORD Init() override;
  WORD ConfigModule() override;
  WORD StartCom() override;
  WORD StopCom() override;
  WORD ClearConfig() override;
  WORD ConfigMsgObject(DWORD* handle, BYTE* descriptor) override;
  WORD SetData(DWORD handle, BYTE* data, BYTE count) override;
  WORD SendDataRequest(DWORD handle) override;
  WORD SendData(DWORD handle) override;
  WORD SetMask(DWORD* mask, WORD mode) override;
  WORD Diagnosis() override;
  WORD GetId(DWORD handle, DWORD* identifier) override;
  WORD GetData(DWORD handle, BYTE* buffer, BYTE* count) override;
  size_t DescriptorOffset() const override { return can::kLinkDescriptor; }
  BYTE Flags(const CanObjectRecord& r) const override { return BYTE(r.linkFlags); }
  WORD MessageTask() const override { return WORD(slot + 1); }
};

// The plug-in's texts and rules the dialogs share.
namespace v49 {
// String `id` of the plug-in's table.
CString Text(UINT id);
// "Tile-Bay 3: " for a module, "Tile-Bay A: " for a link, then `tail`.
CString UnitCaption(const CCanModule& unit, const CString& moduleTail, const CString& linkTail);
}  // namespace v49
