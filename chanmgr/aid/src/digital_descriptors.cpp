/*
 * Tells, for each module type here, where a parameter lies in the block, which values may be
 * chosen for it and what a new block holds. The Query methods give Answer a fixed place and a
 * lambda that fills the list, or call NoValues where there is nothing to choose from. The choices
 * build on each other: the device decides the first indexes, and device and first index together
 * decide the last ones, so a caller asks in that order and passes on what was chosen. The methods
 * work from their arguments alone and keep nothing between calls.
 */
#include "digital_descriptors.h"

#include "descriptor_layout.h"

using namespace chm_layout;

// ---------------------------------------------------------------- V-03

int CTypeDescriptor3::QueryDevice(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY) {
  return Answer(list, offset, size, kDevice, 2,
                [](CDWordArray& l) { Add(l, {kDevControl, kDevTrigger, kDevDio}); });
}

// Six 2-byte parameters, the last of them at offset 10, make 12 bytes.
int CTypeDescriptor3::GetCpsSize() { return 12; }

int CTypeDescriptor3::SetDefaults(CHM_CPS* cps, CHM_PARAM_QUERY q) {
  switch (q.device) {
    case kDevControl:
    // After the device come first index, last index, read mode and write mode. Control and trigger
    // channels have no modes to choose, hence the zeros.
    case kDevTrigger: PutStandard(cps, q.device, 0, 0, 0, 0); break;
    case kDevDio: PutStandard(cps, q.device, 0, 0, kModeDirect, kModeDirect); break;
    default: Put(cps, kDevice, 2, static_cast<DWORD>(q.device));  // the rest stays
  }
  return 0;
}

int CTypeDescriptor3::GetMddDefaults(CHM_MDD_CONFIG* c) {
  // The module number is taken from the record itself, so it must be set before this call.
  PutMdd(c, "qv8d0300.lib", 0x420, c->number, 0, 0, 0x800);
  return 0;
}

int CTypeDescriptor3::GetIndexName(CString& text, CHM_PARAM_QUERY q) {
  const int i = q.indexFirst;
  switch (q.device) {
    case kDevControl:
      // The three names belong to the indexes 0 to 2 that QueryIndexFirst offers; any other index
      // would also be named as interrupt inputs.
      text = i == 0 ? "Configurate digital outputs" : i == 1 ? "Configurate trigger" : "Configurate interrupt inputs";
      break;
    case kDevTrigger: text = "Trigger"; break;
    case kDevDio: text = IndexText("DIO-%lu", i); break;
    default: text.Empty();
  }
  return 0;
}

int CTypeDescriptor3::QueryIndexFirst(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  // An unknown device matches none of the tests and leaves the list without entries, while offset
  // and size are passed on regardless of the device. CChannelContext depends on that when it
  // locates a parameter with an empty query.
  return Answer(list, offset, size, kIndexFirst, 2, [&](CDWordArray& l) {
    if (q.device == kDevControl) AddRun(l, 0, 2);
    if (q.device == kDevTrigger) Add(l, {0});
    if (q.device == kDevDio) AddRun(l, 0, 39);
  });
}

// The 40 lines form five byte groups: from a line that starts a group, the line itself and
// the last line of each group from there on; from any other line that line alone.
int CTypeDescriptor3::QueryIndexLast(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kIndexLast, 2, [&](CDWordArray& l) {
    const int first = q.indexFirst;
    switch (q.device) {
      case kDevControl:
      case kDevTrigger: FirstOnly(l, first); break;
      case kDevDio:
        FirstOnly(l, first);
        if (first >= 0 && first <= 32 && first % 8 == 0)
          for (int last = first + 7; last <= 39; last += 8) l.Add(static_cast<DWORD>(last));
        break;
    }
  });
}

int CTypeDescriptor3::QueryFlags(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kFlags, 2, [&](CDWordArray& l) {
    if (q.device == kDevControl || q.device == kDevTrigger || q.device == kDevDio) Add(l, {kFlagExclusive});
  });
}

int CTypeDescriptor3::QueryReadMode(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kReadMode, 2, [&](CDWordArray& l) {
    // Lines can be read directly or latched, but QueryWriteMode offers direct writing alone.
    if (q.device == kDevDio) Add(l, {kModeDirect, kModeLatch});
  });
}

int CTypeDescriptor3::QueryWriteMode(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kTenth, 2, [&](CDWordArray& l) {
    if (q.device == kDevDio) Add(l, {kModeDirect});
  });
}

// ---------------------------------------------------------------- V-06/A

int CTypeDescriptor6::QueryDevice(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY) {
  return Answer(list, offset, size, kDevice, 2, [](CDWordArray& l) { Add(l, {kDevControl, kDevDin}); });
}

int CTypeDescriptor6::GetCpsSize() { return 12; }

// Control starts at index 1 instead of 0, since that is the one index QueryIndexFirst offers for
// it. An unknown device has its number stored and the rest of the block left alone.
int CTypeDescriptor6::SetDefaults(CHM_CPS* cps, CHM_PARAM_QUERY q) {
  switch (q.device) {
    case kDevControl: PutStandard(cps, q.device, 1, 1, 0, 0); break;  // the interrupt inputs are index 1
    case kDevDin: PutStandard(cps, q.device, 0, 0, kModeDirect, 0); break;
    default: Put(cps, kDevice, 2, static_cast<DWORD>(q.device));
  }
  return 0;
}

int CTypeDescriptor6::GetMddDefaults(CHM_MDD_CONFIG* c) {
  PutMdd(c, "qv8d0600.lib", 0x422, c->number, 0, 0, 0x800);
  return 0;
}

int CTypeDescriptor6::GetIndexName(CString& text, CHM_PARAM_QUERY q) {
  // The index plays no part in the control name, as there is one control index. An unknown device
  // clears the text.
  text = q.device == kDevControl ? CString("Interrupt inputs")
         : q.device == kDevDin   ? IndexText("DIN-%lu", q.indexFirst)
                                 : CString();
  return 0;
}

int CTypeDescriptor6::QueryIndexFirst(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kIndexFirst, 2, [&](CDWordArray& l) {
    if (q.device == kDevControl) Add(l, {1});
    if (q.device == kDevDin) AddRun(l, 0, 15);
  });
}

int CTypeDescriptor6::QueryIndexLast(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kIndexLast, 2, [&](CDWordArray& l) {
    if (q.device == kDevControl) FirstOnly(l, q.indexFirst);
    // Unlike the byte groups of the V-03, a channel may end at any input from its first on: 12
    // offers 12, 13, 14 and 15.
    if (q.device == kDevDin) FirstTo(l, q.indexFirst, 15);
  });
}

int CTypeDescriptor6::QueryFlags(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kFlags, 2, [&](CDWordArray& l) {
    if (q.device == kDevControl || q.device == kDevDin) Add(l, {kFlagExclusive});
  });
}

int CTypeDescriptor6::QueryReadMode(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kReadMode, 2, [&](CDWordArray& l) {
    if (q.device == kDevDin) Add(l, {kModeDirect});
  });
}

int CTypeDescriptor6::QueryWriteMode(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY) {
  // The parameter has a place but no choices. Since the query still succeeds, WRITEMODE appears in
  // the text form and SetWriteMode stores it.
  return NoValues(list, offset, size, kTenth, 2);
}

// ---------------------------------------------------------------- V-07/B

int CTypeDescriptor7::QueryDevice(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY) {
  return Answer(list, offset, size, kDevice, 2,
                [](CDWordArray& l) { Add(l, {kDevDout, kDevControl, kDevTrigger}); });
}

int CTypeDescriptor7::GetCpsSize() { return 12; }

int CTypeDescriptor7::SetDefaults(CHM_CPS* cps, CHM_PARAM_QUERY q) {
  switch (q.device) {
    // Outputs start with kModeRam for reading and kModeDirect for writing, the one value each mode
    // query offers.
    case kDevDout: PutStandard(cps, q.device, 0, 0, kModeRam, kModeDirect); break;
    case kDevControl:
    case kDevTrigger: PutStandard(cps, q.device, 0, 0, 0, 0); break;
    default: Put(cps, kDevice, 2, static_cast<DWORD>(q.device));
  }
  return 0;
}

int CTypeDescriptor7::GetMddDefaults(CHM_MDD_CONFIG* c) {
  PutMdd(c, "qv8d0700.lib", 0x423, c->number, 0, 0, 0x800);
  return 0;
}

int CTypeDescriptor7::GetIndexName(CString& text, CHM_PARAM_QUERY q) {
  switch (q.device) {
    case kDevDout: text = IndexText("DOUT-%lu", q.indexFirst); break;
    case kDevControl:  // another index leaves the text as it was
      if (q.indexFirst == 0) text = "Control digital outputs";
      if (q.indexFirst == 1) text = "Control watchdog";
      break;
    case kDevTrigger: text = "Trigger watchdog"; break;
    default: text.Empty();
  }
  return 0;
}

int CTypeDescriptor7::QueryIndexFirst(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kIndexFirst, 2, [&](CDWordArray& l) {
    if (q.device == kDevDout) AddRun(l, 0, 15);
    // Index 0 is the control of the outputs and index 1 that of the watchdog, matching
    // GetIndexName.
    if (q.device == kDevControl) Add(l, {0, 1});
    if (q.device == kDevTrigger) Add(l, {0});
  });
}

int CTypeDescriptor7::QueryIndexLast(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kIndexLast, 2, [&](CDWordArray& l) {
    if (q.device == kDevDout) FirstTo(l, q.indexFirst, 15);
    // Control and trigger indexes stand for separate functions, not for lines in a row, so a
    // channel cannot span two of them.
    if (q.device == kDevControl || q.device == kDevTrigger) FirstOnly(l, q.indexFirst);
  });
}

int CTypeDescriptor7::QueryFlags(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kFlags, 2, [&](CDWordArray& l) {
    if (q.device == kDevDout || q.device == kDevControl || q.device == kDevTrigger) Add(l, {kFlagExclusive});
  });
}

int CTypeDescriptor7::QueryReadMode(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kReadMode, 2, [&](CDWordArray& l) {
    // Control and trigger channels get no entry, which agrees with the zero modes that SetDefaults
    // gives them.
    if (q.device == kDevDout) Add(l, {kModeRam});
  });
}

int CTypeDescriptor7::QueryWriteMode(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kTenth, 2, [&](CDWordArray& l) {
    if (q.device == kDevDout) Add(l, {kModeDirect});
  });
}

// ---------------------------------------------------------------- V-13

int CTypeDescriptor13::QueryDevice(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY) {
  return Answer(list, offset, size, kDevice, 2,
                [](CDWordArray& l) { Add(l, {kDevControl, kDevTrigger, kDevDout}); });
}

int CTypeDescriptor13::GetCpsSize() { return 12; }

int CTypeDescriptor13::SetDefaults(CHM_CPS* cps, CHM_PARAM_QUERY q) {
  switch (q.device) {
    case kDevDout: PutStandard(cps, q.device, 0, 0, kModeRam, kModeDirect); break;
    case kDevControl:
    case kDevTrigger: PutStandard(cps, q.device, 0, 0, 0, 0); break;
    default: Put(cps, kDevice, 2, static_cast<DWORD>(q.device));
  }
  return 0;
}

int CTypeDescriptor13::GetMddDefaults(CHM_MDD_CONFIG* c) {
  PutMdd(c, "qv8d0d00.lib", 0x424, c->number, 0, 0, 0x800);
  return 0;
}

int CTypeDescriptor13::GetIndexName(CString& text, CHM_PARAM_QUERY q) {
  switch (q.device) {
    // One control index serves outputs, watchdog and trigger together, where the V-07/B splits
    // control over two indexes.
    case kDevControl: text = "Control DOUT, watchdog and trigger"; break;
    case kDevTrigger: text = "Trigger watchdog"; break;
    case kDevDout: text = IndexText("DOUT-%lu", q.indexFirst); break;
    default: text.Empty();
  }
  return 0;
}

int CTypeDescriptor13::QueryIndexFirst(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kIndexFirst, 2, [&](CDWordArray& l) {
    if (q.device == kDevControl || q.device == kDevTrigger) Add(l, {0});
    // Eight outputs, half as many as on the V-07/B; the limit 7 appears again in QueryIndexLast
    // and the two must agree.
    if (q.device == kDevDout) AddRun(l, 0, 7);
  });
}

int CTypeDescriptor13::QueryIndexLast(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kIndexLast, 2, [&](CDWordArray& l) {
    if (q.device == kDevControl || q.device == kDevTrigger) FirstOnly(l, q.indexFirst);
    if (q.device == kDevDout) FirstTo(l, q.indexFirst, 7);
  });
}

int CTypeDescriptor13::QueryFlags(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kFlags, 2, [&](CDWordArray& l) {
    if (q.device == kDevControl || q.device == kDevTrigger || q.device == kDevDout) Add(l, {kFlagExclusive});
  });
}

int CTypeDescriptor13::QueryReadMode(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kReadMode, 2, [&](CDWordArray& l) {
    if (q.device == kDevDout) Add(l, {kModeRam});
  });
}

int CTypeDescriptor13::QueryWriteMode(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kTenth, 2, [&](CDWordArray& l) {
    if (q.device == kDevDout) Add(l, {kModeDirect});
  });
}

// ---------------------------------------------------------------- V-49

namespace {
// The identifier takes bytes 8 to 11, where the other layouts here keep READMODE and WRITEMODE, so
// this type must not use kReadMode or kTenth.
constexpr int kCanId = 8;     // 4 bytes
constexpr int kCanTimeout = 12;
}  // namespace

int CTypeDescriptor49::QueryDevice(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY) {
  return Answer(list, offset, size, kDevice, 2,
                [](CDWordArray& l) { Add(l, {kDevBusIn, kDevBusOut, kDevControl, kDevAlarm, kDevDout}); });
}

int CTypeDescriptor49::GetCpsSize() { return 14; }

// DEVICE, then zeros for every device; a control channel starts at the bus control (100).
int CTypeDescriptor49::SetDefaults(CHM_CPS* cps, CHM_PARAM_QUERY q) {
  // The fields are put one by one because PutStandard takes read and write modes, which this block
  // does not have. No device is singled out, so an unknown one gets a cleared block as well.
  Put(cps, kDevice, 2, static_cast<DWORD>(q.device));
  Put(cps, kIndexFirst, 2, q.device == kDevControl ? 100 : 0);
  Put(cps, kIndexLast, 2, 0);
  Put(cps, kFlags, 2, 0);
  Put(cps, kCanId, 4, 0);
  Put(cps, kCanTimeout, 2, 0);
  return 0;
}

int CTypeDescriptor49::GetMddDefaults(CHM_MDD_CONFIG* c) {
  PutMdd(c, "qv8d3100.exe", 0x439, c->number, 0x79, 0, 0x989);
  return 0;
}

// The bus and alarm channels and other devices leave the text as it was.
int CTypeDescriptor49::GetIndexName(CString& text, CHM_PARAM_QUERY q) {
  // Index 100 names the bus control; 0, the other index on offer, stands for the filters.
  if (q.device == kDevControl) text = q.indexFirst == 100 ? "Can Bus control" : "Filter";
  if (q.device == kDevDout) text = IndexText("DOUT-%lu", q.indexFirst);
  return 0;
}

int CTypeDescriptor49::QueryIndexFirst(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kIndexFirst, 2, [&](CDWordArray& l) {
    if (q.device == kDevControl) Add(l, {0, 100});
    if (q.device == kDevDout) Add(l, {0, 1});
  });
}

// A control channel from index 0 covers the filters up to 28.
int CTypeDescriptor49::QueryIndexLast(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kIndexLast, 2, [&](CDWordArray& l) {
    if (q.device == kDevControl) {
      // The filters form one block: first index 0 leaves 28 as the sole last index, while 100 ends
      // at 100.
      if (q.indexFirst == 0)
        Add(l, {28});
      else
        FirstOnly(l, q.indexFirst);
    }
    if (q.device == kDevDout) FirstOnly(l, q.indexFirst);
  });
}

int CTypeDescriptor49::QueryFlags(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY) {
  return NoValues(list, offset, size, kFlags, 2);
}

int CTypeDescriptor49::QueryCanId(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY) {
  // Size 4 makes CChannelContext move all 32 bits; with 2, an identifier of 0x12345678 would be
  // cut to 0x5678.
  return NoValues(list, offset, size, kCanId, 4);
}

int CTypeDescriptor49::QueryTimeout(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY) {
  // Two bytes limit the time-out to 65535; SetCpsValue keeps the low 16 bits of a larger one, so
  // 70000 becomes 4464.
  return NoValues(list, offset, size, kCanTimeout, 2);
}

// ---------------------------------------------------------------- V-47

namespace {
// Counter fields follow WRITEMODE in steps of two bytes. Bytes 24 and 25 have no name here, and
// the data size at 26 completes the 28 bytes.
constexpr int kV47Mode = 12, kV47CounterInput = 14, kV47CounterOutput = 16, kV47CommandInput = 18,
              kV47Interrupt = 20, kV47Time = 22;
}  // namespace

int CTypeDescriptor47::QueryDevice(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY) {
  return Answer(list, offset, size, kDevice, 2, [](CDWordArray& l) { Add(l, {kDevCounter}); });
}

int CTypeDescriptor47::GetCpsSize() { return 28; }

// One counter, counting up, read and written directly.
int CTypeDescriptor47::SetDefaults(CHM_CPS* cps, CHM_PARAM_QUERY q) {
  // Leaves early so that a device other than a counter changes nothing but DEVICE.
  if (q.device != kDevCounter) {
    Put(cps, kDevice, 2, static_cast<DWORD>(q.device));
    return 0;
  }
  PutStandard(cps, q.device, 0, 0, kModeDirect, kModeDirect);
  Put(cps, kV47Mode, 2, 1);
  // Clears the words at 14, 16, 18, 20, 22 and 24 and stops short of the data size, which is set
  // next.
  for (int o = kV47CounterInput; o < kV47DataSizeOffset; o += 2) Put(cps, o, 2, 0);
  // Two bytes for the single counter 0, as V47DataSize(0, 0) gives. No query reports this field,
  // so the text form does not carry it; counters 0 to 2 would need 6.
  Put(cps, kV47DataSizeOffset, 2, 2);
  return 0;
}

int CTypeDescriptor47::GetMddDefaults(CHM_MDD_CONFIG* c) {
  PutMdd(c, "qv8d2f00.lib", 0x426, c->number, 0, 0, 0x800);
  return 0;
}

int CTypeDescriptor47::GetIndexName(CString& text, CHM_PARAM_QUERY q) {
  text = q.device == kDevCounter ? IndexText("COUNTER-%lu", q.indexFirst) : CString();
  return 0;
}

int CTypeDescriptor47::QueryIndexFirst(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kIndexFirst, 2, [&](CDWordArray& l) {
    if (q.device == kDevCounter) AddRun(l, 0, 2);
  });
}

// Counters cascade upwards: from the first up to counter 2.
int CTypeDescriptor47::QueryIndexLast(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kIndexLast, 2, [&](CDWordArray& l) {
    // Starting at counter 1 offers 1 and 2; counter 2 can only end at itself.
    if (q.device == kDevCounter) FirstTo(l, q.indexFirst, 2);
  });
}

int CTypeDescriptor47::QueryFlags(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kFlags, 2, [&](CDWordArray& l) {
    if (q.device == kDevCounter) Add(l, {kFlagExclusive});
  });
}

int CTypeDescriptor47::QueryReadMode(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kReadMode, 2, [&](CDWordArray& l) {
    if (q.device == kDevCounter) Add(l, {kModeDirect});
  });
}

int CTypeDescriptor47::QueryWriteMode(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kTenth, 2, [&](CDWordArray& l) {
    if (q.device == kDevCounter) Add(l, {kModeDirect});
  });
}

// This query and the five after it offer no choices but still report a place. Without them
// BuildCpsText would omit the fields and a reload from text would lose them.
int CTypeDescriptor47::QueryMode(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY) {
  return NoValues(list, offset, size, kV47Mode, 2);
}
int CTypeDescriptor47::QueryCounterInput(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY) {
  return NoValues(list, offset, size, kV47CounterInput, 2);
}
int CTypeDescriptor47::QueryCounterOutput(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY) {
  return NoValues(list, offset, size, kV47CounterOutput, 2);
}
int CTypeDescriptor47::QueryCommandInput(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY) {
  return NoValues(list, offset, size, kV47CommandInput, 2);
}
int CTypeDescriptor47::QueryInterrupt(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY) {
  return NoValues(list, offset, size, kV47Interrupt, 2);
}
int CTypeDescriptor47::QueryTime(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY) {
  return NoValues(list, offset, size, kV47Time, 2);
}
