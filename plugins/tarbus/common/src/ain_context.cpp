// The input modules' context: their channel records in the module's form, and the
// analog-input, raw, test-adapter and configuration channels.
#include <cstring>

#include "orbw32.h"
#include "tarbus/ain.h"
#include "tarbus/frame.h"
#include "win32/module.h"

using tarbus::AinModule;
using tarbus::AinRecord;

namespace {

// Both are compile-time constants, so every test of kModule below has one fixed outcome per build.
constexpr AinModule kModule = tarbus::kAinModule;
constexpr int kChannels = tarbus::kAinChannels;

// The context's handles of a list closed at its end; the T-A05 clears the driver's error
// state after each.
void CloseAll(DWORD* handles, size_t count) {
  if (kModule != AinModule::kTA05) {
    tarbus::CloseChannels(handles, count);
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    // Zero marks a handle with nothing to close; skipping it also keeps ClearError to real closes.
    if (handles[i] == 0) continue;
    tarbus::CloseChannel(&handles[i]);
    tarbus::ClearError();
  }
}

// Low byte first, whatever the alignment of at: 0x1234 at 4 gives out[4] = 0x34 and out[5] = 0x12.
void Put16(BYTE* out, DWORD at, WORD v) {
  out[at] = BYTE(v);
  out[at + 1] = BYTE(v >> 8);
}
void Put32(BYTE* out, DWORD at, DWORD v) {
  Put16(out, at, WORD(v));
  Put16(out, at + 2, WORD(v >> 16));
}

}  // namespace

namespace tarbus {

// The sizes follow from Pack's last field: a word at 36 ends at 38, a word at 12 ends at 14.
static_assert(kAinRow.recordSize == (kModule == AinModule::kTA06 || kModule == AinModule::kTA07 ? 38 : 14));

DWORD Pack(const AinRecord& r, BYTE* out) {
  // Clears the gaps the long form leaves at 10 and 32 to 35. It writes kAinRecordMax bytes
  // whatever size is returned, so the buffer must be that large.
  std::memset(out, 0, kAinRecordMax);
  if (kModule == AinModule::kTA06 || kModule == AinModule::kTA07) {
    Put16(out, 0, r.format);
    Put16(out, 2, r.kind);
    Put16(out, 4, r.first);
    Put16(out, 6, r.last);
    Put16(out, 8, r.readMode);
    Put32(out, 12, r.flags);
    Put32(out, 16, r.sampleMode);
    Put32(out, 20, r.filter);
    Put32(out, 24, r.sensor);
    Put32(out, 28, r.trigger);
    Put16(out, 36, r.oversampling);
    return kAinRow.recordSize;
  }
  Put16(out, 0, r.kind);
  Put16(out, 2, r.first);
  Put16(out, 4, r.last);
  // The short form carries only the low 16 bits of the flags.
  Put16(out, 6, WORD(r.flags));
  Put16(out, 8, r.readMode);
  Put16(out, 10, r.range);
  Put16(out, 12, kModule == AinModule::kTA05 ? r.oversampling : r.settleTime);
  return kAinRow.recordSize;
}

}  // namespace tarbus

CModuleContext::CModuleContext() = default;

CModuleContext::~CModuleContext() {
  CloseAll(handles, kChannels);
  CloseAll(&configurationHandle, 1);
  CloseAll(rawHandles, kChannels);
  CloseAll(adapterHandles, 3);
}

SHORT CModuleContext::Control(DWORD command) {
  return kModule == AinModule::kTA01 ? CModuleInfo::Control(command) : SHORT(0);
}

WORD CModuleContext::GetChannelHandle(WORD channel, DWORD, DWORD* handle) {
  // A channel out of range also returns 0 and leaves *handle as the caller set it.
  if (channel < kChannels && handle) *handle = handles[channel];
  return 0;
}

WORD CModuleContext::GetChannelHandle(WORD channel, DWORD, DWORD* handle, CString* rangeText, double* minimum,
                                      double* maximum) {
  if (channel >= kChannels) return 1;
  // Stored before the range test, so the caller has the handle even when 1 is returned for a range
  // other than 102.
  if (handle) *handle = handles[channel];
  if (records[channel].range != 102) return 1;
  if (rangeText) *rangeText = "-10V ... +10V";
  if (minimum) *minimum = -10.0;
  if (maximum) *maximum = 10.0;
  return 0;
}

WORD CModuleContext::OpenRecord(const AinRecord& record, DWORD* handle) {
  BYTE bytes[tarbus::kAinRecordMax];
  const DWORD size = tarbus::Pack(record, bytes);
  return tarbus::OpenChannel(mddHandle, size, bytes, handle);
}

// The T-A01 family's context keeps the open flags itself.
WORD CModuleContext::OpenChannel(DWORD index) {
  // Taken over ahead of the index check, so even a call with an index out of range refreshes them.
  testAdapter = onTestAdapter;
  adapterRevision = adapterVersion;
  if (index >= DWORD(kChannels)) return 0;
  if (handles[index] == 0xCDCDCDCDu) handles[index] = 0;  // never opened
  const WORD code = OpenRecord(records[index], &handles[index]);
  // For the other modules the page sets openFlags from the returned code.
  if (kModule == AinModule::kTA01 && code == 0) openFlags[index] = 1;
  return code;
}

WORD CModuleContext::OpenWithFallback(DWORD index) {
  WORD code = OpenChannel(index);
  if (code && index < DWORD(kChannels)) {
    tarbus::ClearError();
    // The flag stays in the record after the retry; the page reads it there to show the
    // calibration as "off". The code returned is the second attempt's.
    records[index].flags |= tarbus::kUncorrected;
    code = OpenChannel(index);
  }
  return code;
}

WORD CModuleContext::CloseChannel(DWORD index) {
  if (index >= DWORD(kChannels)) return 0;
  // Cleared before the close, so the channel counts as closed even if the driver reports a
  // failure.
  if (kModule == AinModule::kTA01) openFlags[index] = 0;
  return tarbus::CloseChannel(&handles[index]);
}

WORD CModuleContext::OpenRawChannel(DWORD index) {
  if (index >= DWORD(kChannels)) return 0;
  // The caller fills rawRecords[index] first; the page copies the channel's record and sets its
  // flags to kRawData.
  const WORD code = OpenRecord(rawRecords[index], &rawHandles[index]);
  if (kModule == AinModule::kTA01 && code == 0) rawOpenFlags[index] = 1;
  return code;
}

WORD CModuleContext::CloseRawChannel(DWORD index) {
  if (index >= DWORD(kChannels)) return 0;
  if (kModule == AinModule::kTA01) rawOpenFlags[index] = 0;
  return tarbus::CloseChannel(&rawHandles[index]);
}

WORD CModuleContext::OpenAdapterChannel(DWORD index) {
  if (index >= 3) return 0;
  // All three adapter channels open from the one adapterRecord, so it must hold the wanted
  // settings at each call. It goes to the driver as it lies in memory, without Pack.
  return tarbus::OpenChannel(adapterMddHandle, sizeof(tarbus::AdapterRecord), &adapterRecord, &adapterHandles[index]);
}

WORD CModuleContext::CloseAdapterChannel(DWORD index) {
  if (index >= 3) return 0;
  return tarbus::CloseChannel(&adapterHandles[index]);
}

WORD CModuleContext::OpenConfiguration() { return OpenRecord(configuration, &configurationHandle); }
