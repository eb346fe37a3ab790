// The CAN unit's operations common to both kinds, and the diagnosis texts.
#include "can_module.h"

#include "v49_ids.h"

// KRT1 and QVXW32 after windows.h, whose definitions they share.
#include "krt1.h"
#include "qvxw32.h"

namespace {

// Carries out what module and link have in common, reaching the unit through the function table in
// lib_ and the driver task through its number in task. The InstallTask versions rely on
// EnsureProgram; InitAndStart then configures the unit and starts it. An object gets its handle
// from ConfigureObject, and sending or changing its data uses that handle. GetDiagnosisText turns
// results into text and into the decision whether they count as errors.
struct DiagnosisEntry {
  WORD code;
  const char* text;
};
const DiagnosisEntry kDiagnosis[] = {
    {0x01, "Warning (01 hex): Wrong number of data inputs."},
    {0x02, "Warning (02 hex): Service routine is not implemented."},
    {0x03, "Warning (03 hex): Last send request is not finished."},
    {0x04, "Warning (04 hex): Frame is received but not handled by interrupt."},
    {0x05, "Warning (05 hex): Received message is lost."},
    {0x06, "Error (06 hex): Message could not sent."},
    {0x21, "Error (21 hex): Not enough memory."},
    {0x22, "Error (22 hex): Module does not react."},
    {0x23, "Error (23 hex): Wrong IRQ of driver task."},
    {0x24, "Error (24 hex): EEPROM configuration is out of range."},
    {0x25, "Error (25 hex): One parameter is out of range."},
    {0x26, "Error (26 hex)"},
    {0x27, "Error (27 hex): There are already 13 exclusive message objects in use."},
    {0x28, "Error (28 hex): ID is already in use."},
    {0x29, "Error (29 hex)"},
    {0x2A, "Error (2a hex): Handle invalid."},
    {0x2B, "Error (2b hex): FIFO buffer is full."},
    {0x2C, "Error (2c hex): Read only buffer.\r\nIt is not possible to configurate passive send and receive objects."},
    {0x2D, "Error (2d hex): Wrong configuaration sequence."},
    {0x2E, "Error (2e hex): Error at reset of J-Port."},
    {0x2F, "Error (2f hex): Error at init of J-Port."},
    {0x30, "Error (30 hex): Error at init of J-Port."},
    {0x31, "Error (31 hex): EEPROM word 12 is wrong."},
    {0x32, "Error (32 hex): Installation error of interrupt manager QV6P0500."},
    {0x33, "Error (33 hex): Error message of interrupt manager QV6P0500.\r\n(See parameter 0 for error message.)"},
    {0x35, "Error (35 hex): Wrong SCC frequency in EEPROM word 3."},
};

CString UnknownError(WORD code) {
  CString text;
  text.Format("Unknown error: (%hx hex)", code);
  return text;
}

}  // namespace

namespace v49 {

CString Text(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

CString UnitCaption(const CCanModule& unit, const CString& moduleTail, const CString& linkTail) {
  CString caption = Text(1);
  if (unit.kind == 2) {
    caption.AppendFormat(" %c: ", char('A' + unit.slot));
    return caption + linkTail;
  }
  caption.AppendFormat(" %hu: ", unit.slot);
  return caption + moduleTail;
}

}  // namespace v49

void CCanModule::ReadTaskVersion(WORD onTask, WORD* version, WORD* rev) {
  DWORD value = 0;
  // The upper half of value holds both numbers: 0x41030000 gives version 3 and revision 0x41, the
  // letter A.
  qv8_get_task_info(onTask, 4, &value);
  *version = WORD(ulBITxy(value, 16, 23));
  *rev = WORD(ulBITxy(value, 24, 31));
}

WORD CCanModule::ReportBoardErrors() { return GetErrorHandler(errorTitle, 0, 0) == 1 ? 1 : 0; }

WORD CCanModule::GetDiagnosisText(WORD code, BYTE flags, CString& text) {
  WORD result = 0;
  // With 0 and 0x42 the unit's diagnosis word decides. Any other code is returned as it is, with
  // the unknown-error text, because kDiagnosis is searched for diagnosis words only.
  if (code != 0 && code != 0x42) {
    text = UnknownError(code);
    result = code;
  } else {
    const WORD d = Diagnosis();
    if (d != 0) {
      text = UnknownError(d);
      for (const DiagnosisEntry& e : kDiagnosis)
        if (e.code == d) text = e.text;
    }
    // Words 2 to 5 count only with flag bit 1, word 1 never does, and words above 5 always do: d =
    // 3 gives 0 with flags 1 but 3 with flags 3. The text is set even when the result is 0, so
    // callers must go by the result.
    result = ((flags & 2) != 0 || d > 5) && d != 1 ? d : 0;
  }
  if ((flags & 1) != 0 && result != 0) AfxMessageBox(text, MB_OK | MB_ICONSTOP);
  return result;
}

void CCanModule::StopBox(UINT id) { AfxMessageBox(v49::Text(id), MB_OK | MB_ICONSTOP | MB_TASKMODAL); }

BYTE CCanModule::EnsureProgram(const CString& file, WORD onTask, WORD program, WORD irq, WORD flags, bool plainBox) {
  const WORD r = qv8_get_pgm_installed(onTask);
  // Pending board errors are looked at before r, so that a failed query is not taken for an empty
  // task and answered with an installation.
  if (ReportBoardErrors() == 1) return 1;
  if (r == program) return 0;
  if (r == 0) {
    if (qv8_transfer_and_install(file, 0, onTask, program, irq, flags, 0) == 0) return 0;
    StopBox(v49::IDS_NOT_INSTALLED);
    return 1;
  }
  if (plainBox)
    ::MessageBoxA(nullptr, v49::Text(v49::IDS_ANOTHER_PROGRAM), errorTitle, MB_OK | MB_ICONSTOP);
  else
    StopBox(v49::IDS_ANOTHER_PROGRAM);
  return 1;
}

WORD CCanModule::ReadMessage(WORD, CString& state, CString& id, CString& length, CString& data, CString&) {
  const WORD t = task;
  const BYTE s = qv8_read_par_byte(t, 6);
  DWORD handle = 0;
  qv8_read_par_dword(t, 2, &handle);
  if (s != 0) {
    state = s == 1 ? "Error: Bus damaged" : s == 2 ? "Error: Bus off" : "Error";
    return 1;
  }
  // Without a handle there is no message to fetch: the strings stay as the caller passed them, and
  // the result is the same 0 as for a message that was read.
  if (handle == 0) return 0;
  state = "OK";
  DWORD identifier = 0;
  lib_.getId(slot, handle, &identifier);
  if (GetDiagnosisText(0, 3) != 0) return 0;
  id.Format("%lX", identifier);
  BYTE buffer[8] = {};
  BYTE n = 8;
  lib_.getData(slot, handle, buffer, &n);
  if (GetDiagnosisText(0, 3) != 0) return 0;
  length.Format("%hu", WORD(n));
  // The second bound keeps the loop inside buffer if the library reports more than 8 bytes; length
  // still shows the reported number.
  for (BYTE i = 0; i < n && i < 8; ++i) data.AppendFormat("%.2hX ", WORD(buffer[i]));
  return 0;
}

WORD CCanModule::InitAndStart() {
  lib_.init();
  const WORD r = ConfigModule();
  // Communication starts only on a configured unit: a non-zero result of ConfigModule is returned
  // and startCom is not called.
  return r != 0 ? r : lib_.startCom(slot);
}

WORD CCanModule::ConfigureObject(WORD index) {
  if (index >= objects.size()) return 0;
  CanObjectRecord& record = objects[index];
  // The library gets the packed bytes, not the struct, whose padding would shift the fields. The
  // offset picks the descriptor at byte 0 for a module and at byte 10 for a link. Since bytes is a
  // copy, a handle the library fills in has to be carried back into the record by hand.
  auto bytes = record.Bytes();
  DWORD handle = record.handle;
  const WORD r = lib_.configMsgObject(slot, &handle, bytes.data() + lib_.descriptorOffset);
  record.handle = handle;
  if (r != 0) return r;
  if ((Flags(record) & can::kSendObject) == 0) return 0;
  // The length is passed on as it stands, so it must not exceed the 8 bytes of data; Bound ensures
  // that for records from a file.
  return lib_.setData(slot, record.handle, record.data.data(), BYTE(record.length));
}

WORD CCanModule::SendObject(WORD index) {
  if (index >= objects.size()) return 0;
  const CanObjectRecord& record = objects[index];
  const BYTE f = Flags(record);
  if ((f & can::kActive) != 0)
    return (f & can::kSendObject) != 0 ? lib_.sendData(slot, record.handle) : lib_.sendDataRequest(slot, record.handle);
  // An object with neither the active nor the passive bit is skipped without a box.
  if ((f & can::kPassive) != 0) AfxMessageBox("This is no active message object!", MB_OK | MB_ICONSTOP);
  return 0;
}

WORD CCanModule::SetObjectData(WORD index) {
  if (index >= objects.size()) return 0;
  CanObjectRecord& record = objects[index];
  return lib_.setData(slot, record.handle, record.data.data(), BYTE(record.length));
}

// The mask's service function is the driver task's (for a module its task is its slot).
WORD CCanModule::SetAcceptanceMask(DWORD mask) {
  if (lib_.setAcceptanceMask(slot, &mask, 0, task, 14) == 0) return 0;
  Diagnosis();
  return lib_.setAcceptanceMask(slot, &mask, 1, task, 14);
}

WORD CCanModule::CallProcedure() {
  qv8_call_proc(task, 1);
  return 0;
}
