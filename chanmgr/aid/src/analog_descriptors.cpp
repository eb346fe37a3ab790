/*
 * Supplies the choices, names and starting values behind a channel's parameter set for the analog
 * modules. The Query methods hand Answer a field's offset and width with a lambda that adds the
 * values on offer, and a device code the lambda does not name leaves the list without additions.
 * Choices build on each other: the device decides the first indexes, and the first index usually
 * decides the last ones, so a caller settles the fields in that order and passes the results in
 * the query. SetDefaults and GetMddDefaults fill a set and a driver record, and their values have
 * to stay in step with the lists.
 */
#include "analog_descriptors.h"

#include "descriptor_layout.h"

using namespace chm_layout;

// ---------------------------------------------------------------- V-39

int CTypeDescriptor39::QueryDevice(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY) {
  // MDDCheckDevice reads this list to tell whether the driver serves a device. It passes null for
  // offset and size and a default query, so the list must not depend on the query.
  return Answer(list, offset, size, kDevice, 2, [](CDWordArray& l) { Add(l, {kDevAinSe, kDevAinDiff}); });
}

// The last field, RANGE, starts at 10 and is 2 bytes wide, hence 12. Text parsing must not touch a
// byte of the block from this size on.
int CTypeDescriptor39::GetCpsSize() { return 12; }

int CTypeDescriptor39::SetDefaults(CHM_CPS* cps, CHM_PARAM_QUERY q) {
  // DEVICE is stored before the check, so even a code this type does not offer ends up in the set.
  Put(cps, kDevice, 2, static_cast<DWORD>(q.device));
  if (q.device != kDevAinSe && q.device != kDevAinDiff) return 0;  // the rest stays
  Put(cps, kIndexFirst, 2, 0);
  Put(cps, kIndexLast, 2, 0);
  Put(cps, kFlags, 2, 0);
  // The only read mode QueryReadMode offers, so a fresh set already holds a listed value.
  Put(cps, kReadMode, 2, kModeDirect);
  Put(cps, kTenth, 2, 102);
  return 0;
}

int CTypeDescriptor39::GetMddDefaults(CHM_MDD_CONFIG* c) {
  // The record's own number is passed on, so the caller has to fill it in before asking for the
  // defaults.
  PutMdd(c, "qv8d2700.lib", 0x42C, c->number, 0, 0, 0x800);
  return 0;
}

int CTypeDescriptor39::GetIndexName(CString& text, CHM_PARAM_QUERY q) {
  // For other devices the text keeps what the caller had in it; the V-43 and later types clear it
  // instead.
  if (q.device == kDevAinSe || q.device == kDevAinDiff) text = IndexText("AIN-%lu", q.indexFirst);
  return 0;
}

int CTypeDescriptor39::QueryIndexFirst(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kIndexFirst, 2, [&](CDWordArray& l) {
    // Sixteen single-ended inputs against eight differential ones, so an index that fits one
    // device may not fit the other after a change of device.
    if (q.device == kDevAinSe) AddRun(l, 0, 15);
    if (q.device == kDevAinDiff) AddRun(l, 0, 7);
  });
}

int CTypeDescriptor39::QueryIndexLast(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kIndexLast, 2, [&](CDWordArray& l) {
    // The last index never lies before the first: single-ended with first index 12 leaves 12 to
    // 15, differential with first index 5 leaves 5 to 7.
    if (q.device == kDevAinSe) FirstTo(l, q.indexFirst, 15);
    if (q.device == kDevAinDiff) FirstTo(l, q.indexFirst, 7);
  });
}

int CTypeDescriptor39::QueryFlags(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kFlags, 2, [&](CDWordArray& l) {
    if (q.device == kDevAinSe || q.device == kDevAinDiff) Add(l, {kFlagExclusive, kFlagUncorrected});
  });
}

// The same for every device code.
int CTypeDescriptor39::QueryReadMode(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY) {
  return Answer(list, offset, size, kReadMode, 2, [](CDWordArray& l) { Add(l, {kModeDirect}); });
}

int CTypeDescriptor39::QueryRange(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY) {
  return Answer(list, offset, size, kTenth, 2, [](CDWordArray& l) {
    // The shared voltage ranges come first and 129 is added for this type; the device plays no
    // part, unlike in the index lists.
    AddVoltageRanges(l);
    Add(l, {129});
  });
}

// ---------------------------------------------------------------- V-43
// Every list and default is the same for any device code.

int CTypeDescriptor43::QueryDevice(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY) {
  return Answer(list, offset, size, kDevice, 2, [](CDWordArray& l) { Add(l, {kDevAinDiff}); });
}

int CTypeDescriptor43::GetCpsSize() { return 12; }

int CTypeDescriptor43::SetDefaults(CHM_CPS* cps, CHM_PARAM_QUERY q) {
  // All six fields are written whatever the device, where the V-39 stops after DEVICE for a code
  // it does not know.
  Put(cps, kDevice, 2, static_cast<DWORD>(q.device));
  Put(cps, kIndexFirst, 2, 0);
  Put(cps, kIndexLast, 2, 0);
  Put(cps, kFlags, 2, 0);
  Put(cps, kReadMode, 2, kModeDirect);
  // Offset 10 holds OVERSAMPLING here, not a range; 1 is the first value QueryOversampling lists.
  Put(cps, kTenth, 2, 1);
  return 0;
}

int CTypeDescriptor43::GetMddDefaults(CHM_MDD_CONFIG* c) {
  PutMdd(c, "qv8d2b00.lib", 0x42D, c->number, 0, 0, 0x800);
  return 0;
}

int CTypeDescriptor43::GetIndexName(CString& text, CHM_PARAM_QUERY q) {
  // The index lists ignore the device but the name does not: any code except the differential
  // input gives an empty text.
  text = q.device == kDevAinDiff ? IndexText("AIN-%lu", q.indexFirst) : CString();
  return 0;
}

int CTypeDescriptor43::QueryIndexFirst(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY) {
  return Answer(list, offset, size, kIndexFirst, 2, [](CDWordArray& l) { AddRun(l, 0, 7); });
}

int CTypeDescriptor43::QueryIndexLast(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  // Depends on the chosen first index alone; first index 6 leaves 6 and 7.
  return Answer(list, offset, size, kIndexLast, 2, [&](CDWordArray& l) { FirstTo(l, q.indexFirst, 7); });
}

int CTypeDescriptor43::QueryFlags(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY) {
  return Answer(list, offset, size, kFlags, 2,
                [](CDWordArray& l) { Add(l, {kFlagExclusive, kFlagUncorrected}); });
}

int CTypeDescriptor43::QueryReadMode(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY) {
  // The V-43 is the one type here with a second read mode; the default stays the direct one.
  return Answer(list, offset, size, kReadMode, 2, [](CDWordArray& l) { Add(l, {kModeDirect, kModeLatch}); });
}

int CTypeDescriptor43::QueryOversampling(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY) {
  return Answer(list, offset, size, kTenth, 2, [](CDWordArray& l) {
    // Doubling from 1 gives the eight values 1, 2, 4, 8, 16, 32, 64 and 128; the next, 256, ends
    // the loop.
    for (DWORD n = 1; n <= 128; n *= 2) l.Add(n);
  });
}

// ---------------------------------------------------------------- V-24

int CTypeDescriptor24::QueryDevice(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY) {
  // Four kinds of device share this module, so the methods below branch on the device, and a new
  // entry here needs a case in each of them.
  return Answer(list, offset, size, kDevice, 2,
                [](CDWordArray& l) { Add(l, {kDevControl, kDevTrigger, kDevAinSe, kDevAout}); });
}

int CTypeDescriptor24::GetCpsSize() { return 12; }

int CTypeDescriptor24::SetDefaults(CHM_CPS* cps, CHM_PARAM_QUERY q) {
  // The modes follow the device: an input reads directly and has no write mode, the output reads
  // from RAM and writes directly, and control and trigger channels get 0 for both. These match
  // what QueryReadMode and QueryWriteMode list.
  const DWORD read = q.device == kDevAinSe ? kModeDirect : q.device == kDevAout ? kModeRam : DWORD{0};
  PutStandard(cps, q.device, 0, 0, read, q.device == kDevAout ? kModeDirect : DWORD{0});
  return 0;
}

int CTypeDescriptor24::GetMddDefaults(CHM_MDD_CONFIG* c) {
  PutMdd(c, "qv8d1800.lib", 0x42E, c->number, 0, 0, 0x800);
  return 0;
}

int CTypeDescriptor24::GetIndexName(CString& text, CHM_PARAM_QUERY q) {
  const int i = q.indexFirst;
  switch (q.device) {
    // Any control index other than 0 and 1 gets the last name, which fits because QueryIndexFirst
    // offers only 0 to 2. The trigger names work the same way with 0 and 1.
    case kDevControl: text = i == 0 ? "Initialize module" : i == 1 ? "Mode of module" : "Interrupt inputs"; break;
    case kDevTrigger: text = i == 0 ? "Sample-Trigger" : "Hold-Trigger"; break;
    case kDevAinSe: text = IndexText("AIN-%lu", i); break;
    // The name is fixed because the output has the single index 0.
    case kDevAout: text = "AOUT-0"; break;
    default: text.Empty();
  }
  return 0;
}

int CTypeDescriptor24::QueryIndexFirst(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kIndexFirst, 2, [&](CDWordArray& l) {
    switch (q.device) {
      case kDevControl: AddRun(l, 0, 2); break;
      case kDevTrigger: AddRun(l, 0, 1); break;
      case kDevAinSe: AddRun(l, 0, 7); break;
      case kDevAout: Add(l, {0}); break;
    }
  });
}

// An input channel is one input or, from input 0, all eight.
int CTypeDescriptor24::QueryIndexLast(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kIndexLast, 2, [&](CDWordArray& l) {
    switch (q.device) {
      case kDevControl:
      case kDevTrigger:
      case kDevAout: FirstOnly(l, q.indexFirst); break;
      case kDevAinSe:
        // The two values are alternatives, not a run: from input 0 a channel ends at 0 or at 7,
        // while first index 3 allows only 3.
        if (q.indexFirst == 0)
          Add(l, {0, 7});
        else
          FirstOnly(l, q.indexFirst);
        break;
    }
  });
}

int CTypeDescriptor24::QueryFlags(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kFlags, 2, [&](CDWordArray& l) {
    if (q.device == kDevControl || q.device == kDevTrigger) Add(l, {kFlagExclusive});
    // Only the analog devices can be read or written uncorrected; control and trigger channels
    // offer the exclusive flag alone.
    if (q.device == kDevAinSe || q.device == kDevAout) Add(l, {kFlagExclusive, kFlagUncorrected});
  });
}

int CTypeDescriptor24::QueryReadMode(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kReadMode, 2, [&](CDWordArray& l) {
    if (q.device == kDevAinSe) Add(l, {kModeDirect});
    if (q.device == kDevAout) Add(l, {kModeRam});
  });
}

int CTypeDescriptor24::QueryWriteMode(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kTenth, 2, [&](CDWordArray& l) {
    // Inputs, control and trigger channels get no write mode, in line with the 0 SetDefaults
    // stores for them.
    if (q.device == kDevAout) Add(l, {kModeDirect});
  });
}

// ---------------------------------------------------------------- V-08 (and V-29)

int CTypeDescriptor8::QueryDevice(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY) {
  // CTypeDescriptor29 inherits this answer and the others it does not override, so a change to
  // them alters the V-29 as well.
  return Answer(list, offset, size, kDevice, 2, [](CDWordArray& l) { Add(l, {kDevAout}); });
}

int CTypeDescriptor8::GetCpsSize() { return 12; }

// The same defaults behind DEVICE for every device code.
int CTypeDescriptor8::SetDefaults(CHM_CPS* cps, CHM_PARAM_QUERY q) {
  // Index 0 for both ends selects a single output, read back from RAM and written directly.
  PutStandard(cps, q.device, 0, 0, kModeRam, kModeDirect);
  return 0;
}

int CTypeDescriptor8::GetMddDefaults(CHM_MDD_CONFIG* c) {
  PutMdd(c, "qv8d0800.lib", 0x42A, c->number, 0, 0, 0x800);
  return 0;
}

int CTypeDescriptor8::GetIndexName(CString& text, CHM_PARAM_QUERY q) {
  text = q.device == kDevAout ? IndexText("AOUT-%lu", q.indexFirst) : CString();
  return 0;
}

int CTypeDescriptor8::QueryIndexFirst(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY) {
  // Listed for any device code; the V-29 overrides this method to list them for the analog output
  // only.
  return Answer(list, offset, size, kIndexFirst, 2, [](CDWordArray& l) { Add(l, {0, 1}); });
}

// An output channel is output 1 alone or, from output 0, one or both outputs.
int CTypeDescriptor8::QueryIndexLast(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kIndexLast, 2, [&](CDWordArray& l) {
    // The return leaves only the lambda, so another device simply adds no last index.
    if (q.device != kDevAout) return;
    if (q.indexFirst == 0)
      Add(l, {0, 1});
    else
      Add(l, {1});
  });
}

int CTypeDescriptor8::QueryFlags(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kFlags, 2, [&](CDWordArray& l) {
    if (q.device == kDevAout) Add(l, {kFlagExclusive, kFlagUncorrected});
  });
}

int CTypeDescriptor8::QueryReadMode(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kReadMode, 2, [&](CDWordArray& l) {
    if (q.device == kDevAout) Add(l, {kModeRam});
  });
}

int CTypeDescriptor8::QueryWriteMode(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kTenth, 2, [&](CDWordArray& l) {
    if (q.device == kDevAout) Add(l, {kModeDirect});
  });
}

int CTypeDescriptor29::QueryIndexFirst(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kIndexFirst, 2, [&](CDWordArray& l) {
    // The list is otherwise the base class's, and the last index still comes from the V-08's
    // method.
    if (q.device == kDevAout) Add(l, {0, 1});
  });
}

int CTypeDescriptor29::GetMddDefaults(CHM_MDD_CONFIG* c) {
  PutMdd(c, "qv8d1d00.lib", 0x428, c->number, 0, 0, 0x800);
  return 0;
}

// ---------------------------------------------------------------- V-09

int CTypeDescriptor9::QueryDevice(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY) {
  // Analog and digital outputs on one module: the index ranges and flags differ between them, the
  // modes do not.
  return Answer(list, offset, size, kDevice, 2, [](CDWordArray& l) { Add(l, {kDevAout, kDevDout}); });
}

int CTypeDescriptor9::GetCpsSize() { return 12; }

int CTypeDescriptor9::SetDefaults(CHM_CPS* cps, CHM_PARAM_QUERY q) {
  // One call serves both devices because they share the read and write mode.
  PutStandard(cps, q.device, 0, 0, kModeRam, kModeDirect);
  return 0;
}

int CTypeDescriptor9::GetMddDefaults(CHM_MDD_CONFIG* c) {
  PutMdd(c, "qv8d0900.lib", 0x42B, c->number, 0, 0, 0x800);
  return 0;
}

int CTypeDescriptor9::GetIndexName(CString& text, CHM_PARAM_QUERY q) {
  // Both kinds of output number from 0, so the prefix is what tells them apart; other devices get
  // an empty text.
  text = q.device == kDevAout   ? IndexText("AOUT-%lu", q.indexFirst)
         : q.device == kDevDout ? IndexText("DOUT-%lu", q.indexFirst)
                                : CString();
  return 0;
}

int CTypeDescriptor9::QueryIndexFirst(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kIndexFirst, 2, [&](CDWordArray& l) {
    if (q.device == kDevAout) AddRun(l, 0, 3);
    // The digital side has the single index 0, so a digital channel always starts and ends there.
    if (q.device == kDevDout) Add(l, {0});
  });
}

int CTypeDescriptor9::QueryIndexLast(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kIndexLast, 2, [&](CDWordArray& l) {
    // An analog channel may span several outputs: first index 2 leaves 2 and 3.
    if (q.device == kDevAout) FirstTo(l, q.indexFirst, 3);
    if (q.device == kDevDout) Add(l, {0});
  });
}

int CTypeDescriptor9::QueryFlags(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kFlags, 2, [&](CDWordArray& l) {
    // As on the V-24, the uncorrected flag goes with the analog device only.
    if (q.device == kDevAout) Add(l, {kFlagExclusive, kFlagUncorrected});
    if (q.device == kDevDout) Add(l, {kFlagExclusive});
  });
}

int CTypeDescriptor9::QueryReadMode(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kReadMode, 2, [&](CDWordArray& l) {
    // Outputs are read from RAM for both devices; adding a mode for one of them means splitting
    // this condition and the matching one in QueryWriteMode.
    if (q.device == kDevAout || q.device == kDevDout) Add(l, {kModeRam});
  });
}

int CTypeDescriptor9::QueryWriteMode(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kTenth, 2, [&](CDWordArray& l) {
    if (q.device == kDevAout || q.device == kDevDout) Add(l, {kModeDirect});
  });
}
