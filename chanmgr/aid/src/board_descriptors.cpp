/*
 * Describes the channels that the two boards carry themselves: the devices on offer, the values
 * that fit each parameter and the defaults of a new set. Queries branch on the device and, for
 * last indexes, on the first index already chosen; the QVX-2 also varies its analog inputs by
 * board version. Defaults start from a cleared block, because the boards have fields beyond the
 * ones PutStandard receives. Parameters without a list of choices still report through NoValues,
 * with their offset and width.
 */
#include "board_descriptors.h"

#include <cstring>

#include "descriptor_layout.h"

using namespace chm_layout;

namespace {

// Takes the place in PutMdd where the modules pass the record's own number, so a board's driver
// always gets this task.
constexpr int kBoardTask = 11;
// The offsets from 12 on differ per board: the QVX-2 has a 2-byte RANGE there, the QVX-8 a 4-byte
// TIMEOUT, which moves MODE from 14 to 16.
constexpr int kBoard2Range = 12;
constexpr int kBoard2Mode = 14;
constexpr int kBoard8Timeout = 12;  // 4 bytes
constexpr int kBoard8Mode = 16;

bool IsAnalogInput(int device) { return device == kDevAinSe || device == kDevAinDiff; }

}  // namespace

// ---------------------------------------------------------------- QVX-2

int CTypeDescriptorBoard2::QueryDevice(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY) {
  return Answer(list, offset, size, kDevice, 2, [](CDWordArray& l) {
    // The counter is left out, so MDDCheckDevice reports it as not served although SetDefaults and
    // GetIndexName know the code.
    Add(l, {kDevAinSe, kDevAinDiff, kDevAout, kDevDin, kDevDout, kDevLed, kDevTimer, kDevControl});
  });
}

// MODE at 14 plus its 2 bytes. SetDefaults clears the same number of bytes, so the two have to
// change together.
int CTypeDescriptorBoard2::GetCpsSize() { return 16; }

int CTypeDescriptorBoard2::SetDefaults(CHM_CPS* cps, CHM_PARAM_QUERY q) {
  // Version 1 offers only inputs 16 to 23 and range 101, so its defaults must differ: a
  // single-ended channel starts as first 16, last 16, range 101, where other versions get 0, 0 and
  // 102.
  const bool version1 = q.parentVersion == 1;
  const DWORD range = version1 ? 101 : 102;
  // Has to come before the Put calls. It gives RANGE and MODE a defined 0 for the devices that do
  // not set them.
  std::memset(cps, 0, 16);
  switch (q.device) {
    case kDevAinSe:
      PutStandard(cps, q.device, version1 ? 16 : 0, version1 ? 16 : 0, kModeDirect, 0);
      Put(cps, kBoard2Range, 2, range);
      break;
    case kDevAinDiff:
      PutStandard(cps, q.device, 0, 0, kModeDirect, 0);
      Put(cps, kBoard2Range, 2, range);
      break;
    case kDevAout:
      PutStandard(cps, q.device, 0, 0, kModeRam, kModeDirect);
      Put(cps, kBoard2Range, 2, range);
      break;
    // Digital channels have no range, so offset 12 keeps its 0.
    case kDevDin: PutStandard(cps, q.device, 0, 0, kModeDirect, 0); break;
    case kDevDout: PutStandard(cps, q.device, 0, 0, kModeRam, kModeDirect); break;
    case kDevLed:
    case kDevTimer:
    case kDevControl:
    case kDevCounter:  // not offered here: the counters have a page of their own
      Put(cps, kDevice, 2, static_cast<DWORD>(q.device));
      break;
    default: break;  // a set that names no device
  }
  return 0;
}

int CTypeDescriptorBoard2::GetMddDefaults(CHM_MDD_CONFIG* c) {
  PutMdd(c, "qv2d0000.lib", 0x4FF, kBoardTask, 0, 0, 0x800);
  return 0;
}

int CTypeDescriptorBoard2::GetIndexName(CString& text, CHM_PARAM_QUERY q) {
  const int i = q.indexFirst;
  switch (q.device) {
    case kDevAinSe:
    // Both input kinds produce the same AIN names, so the text alone does not tell single-ended
    // from differential.
    case kDevAinDiff: text = IndexText("AIN-%lu", i); break;
    case kDevAout: text = IndexText("AOUT-%lu", i); break;
    case kDevDin: text = IndexText("DIN-%lu", i); break;
    case kDevDout: text = IndexText("DOUT-%lu", i); break;
    case kDevLed: text = "LED"; break;
    // Indexes other than 0 and 1 give an empty text, here and for the control device.
    case kDevTimer: text = i == 0 ? "Timer-A" : i == 1 ? "Timer-B" : ""; break;
    case kDevControl:
      text = i == 0 ? "Operation mode of digital outputs" : i == 1 ? "Operation mode of digital inputs" : "";
      break;
    case kDevCounter: text = "Counter"; break;
    default: text.Empty();
  }
  return 0;
}

int CTypeDescriptorBoard2::QueryIndexFirst(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kIndexFirst, 2, [&](CDWordArray& l) {
    switch (q.device) {
      // The lower bound must agree with the version 1 default in SetDefaults; the upper bound is
      // 23 for every version.
      case kDevAinSe: AddRun(l, q.parentVersion == 1 ? 16 : 0, 23); break;
      case kDevAinDiff: AddRun(l, 0, 7); break;
      case kDevAout: AddRun(l, 0, 1); break;
      case kDevDin: AddRun(l, 0, 15); break;
      case kDevDout: AddRun(l, 0, 7); break;
      case kDevLed: Add(l, {0}); break;
      case kDevTimer:
      case kDevControl: AddRun(l, 0, 1); break;
    }
  });
}

// An analog-input channel spans inputs within 0 to 15 or within 16 to 23; a digital
// channel is one line or, from line 0, the whole port.
int CTypeDescriptorBoard2::QueryIndexLast(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kIndexLast, 2, [&](CDWordArray& l) {
    const int first = q.indexFirst;
    switch (q.device) {
      case kDevAinSe:
        // Splitting at 16 keeps a channel from crossing the two groups: first index 10 leaves 10
        // to 15, first index 18 leaves 18 to 23. A first index outside 0 to 23 adds nothing.
        if (first >= 0 && first <= 15) FirstTo(l, first, 15);
        if (first >= 16 && first <= 23) FirstTo(l, first, 23);
        break;
      case kDevAinDiff: FirstTo(l, first, 7); break;
      case kDevAout: FirstTo(l, first, 1); break;
      case kDevDin:
        if (first == 0)
          Add(l, {0, 15});
        else
          FirstOnly(l, first);
        break;
      case kDevDout:
        if (first == 0)
          Add(l, {0, 7});
        else
          FirstOnly(l, first);
        break;
      case kDevLed: Add(l, {0}); break;
      case kDevTimer:
      case kDevControl: FirstOnly(l, first); break;
    }
  });
}

int CTypeDescriptorBoard2::QueryFlags(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kFlags, 2, [&](CDWordArray& l) {
    switch (q.device) {
      case kDevAinSe:
      case kDevAinDiff:
      // Only analog devices add the uncorrected flag; the remaining devices offer exclusive use
      // alone.
      case kDevAout: Add(l, {kFlagExclusive, kFlagUncorrected}); break;
      case kDevDin:
      case kDevDout:
      case kDevLed:
      case kDevTimer:
      case kDevControl: Add(l, {kFlagExclusive}); break;
    }
  });
}

int CTypeDescriptorBoard2::QueryReadMode(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kReadMode, 2, [&](CDWordArray& l) {
    // Inputs are read directly and outputs from RAM. LED, timer and control channels list no mode,
    // matching the zeros SetDefaults leaves.
    if (IsAnalogInput(q.device) || q.device == kDevDin) Add(l, {kModeDirect});
    if (q.device == kDevAout || q.device == kDevDout) Add(l, {kModeRam});
  });
}

int CTypeDescriptorBoard2::QueryWriteMode(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kTenth, 2, [&](CDWordArray& l) {
    if (q.device == kDevAout || q.device == kDevDout) Add(l, {kModeDirect});
  });
}

// Versions 1 and 4 have one input range each; the output ranges are the same for all.
int CTypeDescriptorBoard2::QueryRange(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kBoard2Range, 2, [&](CDWordArray& l) {
    if (IsAnalogInput(q.device)) {
      // The single ranges for versions 1 and 4 are the ones SetDefaults stores, so a default set
      // stays within its list.
      if (q.parentVersion == 1)
        Add(l, {101});
      else if (q.parentVersion == 4)
        Add(l, {102});
      else
        AddVoltageRanges(l);
    }
    if (q.device == kDevAout) Add(l, {37, 38, 101, 102, 129});
  });
}

int CTypeDescriptorBoard2::QueryMode(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY) {
  // No values are listed for MODE; a default set holds the 0 from the clearing.
  return NoValues(list, offset, size, kBoard2Mode, 2);
}

// ---------------------------------------------------------------- QVX-8

int CTypeDescriptorBoard8::QueryDevice(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY) {
  return Answer(list, offset, size, kDevice, 2, [](CDWordArray& l) {
    Add(l, {kDevLed, kDevClock, kDevCalendar, kDevTimer, kDevSqrWave, kDevEeprom});
  });
}

// MODE at 16 plus 2 bytes; the clearing in SetDefaults uses the same number.
int CTypeDescriptorBoard8::GetCpsSize() { return 18; }

// DEVICE and zeros, except the LEDs, which are read and written directly.
int CTypeDescriptorBoard8::SetDefaults(CHM_CPS* cps, CHM_PARAM_QUERY q) {
  // Clears TIMEOUT and MODE too, which PutStandard is not given.
  std::memset(cps, 0, 18);
  const DWORD mode = q.device == kDevLed ? kModeDirect : DWORD{0};
  PutStandard(cps, q.device, 0, 0, mode, mode);
  return 0;
}

int CTypeDescriptorBoard8::GetMddDefaults(CHM_MDD_CONFIG* c) {
  PutMdd(c, "qv8d0000.lib", 0x4FF, kBoardTask, 0x90, 0, 0x802);
  return 0;
}

int CTypeDescriptorBoard8::GetIndexName(CString& text, CHM_PARAM_QUERY q) {
  const int i = q.indexFirst;
  switch (q.device) {
    case kDevLed: text = i == 0 ? "External LED" : "Local LED"; break;
    case kDevClock: text = "Clock"; break;
    case kDevCalendar: text = "Calendar"; break;
    case kDevTimer:
      text = "Timer-";
      // Indexes 0 to 4 give A to E and anything else F, so index 3 reads Timer-D and the letter
      // never runs past the six timers. The sum is an int, and the cast makes it a single
      // character.
      text += static_cast<char>('A' + (i >= 0 && i <= 4 ? i : 5));
      break;
    case kDevSqrWave:
      text = "Square Wave Timer-";
      // Same scheme with three timers: 0 is A, 1 is B, anything else C.
      text += static_cast<char>('A' + (i >= 0 && i <= 1 ? i : 2));
      break;
    // Index 0 is the base board's own EEPROM, so the other indexes equal the slot number: 3 gives
    // EEPROM Module-Slot 3.
    case kDevEeprom: text = i == 0 ? CString("EEPROM base board") : IndexText("EEPROM Module-Slot %lu", i); break;
    default: text.Empty();
  }
  return 0;
}

int CTypeDescriptorBoard8::QueryIndexFirst(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kIndexFirst, 2, [&](CDWordArray& l) {
    switch (q.device) {
      case kDevLed: AddRun(l, 0, 1); break;
      case kDevClock:
      case kDevCalendar: Add(l, {0}); break;
      // The upper bounds here and for the square wave match the letters GetIndexName can form, A
      // to F and A to C.
      case kDevTimer: AddRun(l, 0, 5); break;
      case kDevSqrWave: AddRun(l, 0, 2); break;
      case kDevEeprom: AddRun(l, 0, 10); break;
    }
  });
}

int CTypeDescriptorBoard8::QueryIndexLast(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kIndexLast, 2, [&](CDWordArray& l) {
    switch (q.device) {
      case kDevLed:
        // From the first LED a channel covers that one or both; from the second only itself.
        if (q.indexFirst == 0)
          Add(l, {0, 1});
        else
          FirstOnly(l, q.indexFirst);
        break;
      case kDevClock:
      case kDevCalendar: Add(l, {0}); break;
      case kDevTimer:
      case kDevSqrWave:
      // Timers and EEPROMs are configured one per channel, so the last index equals the first.
      case kDevEeprom: FirstOnly(l, q.indexFirst); break;
    }
  });
}

int CTypeDescriptorBoard8::QueryFlags(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kFlags, 2, [&](CDWordArray& l) {
    switch (q.device) {
      case kDevLed:
      case kDevClock:
      case kDevCalendar:
      case kDevTimer:
      case kDevSqrWave:
      // The cases repeat the list in QueryDevice; a device added there needs one here to get its
      // flag.
      case kDevEeprom: Add(l, {kFlagExclusive}); break;
    }
  });
}

int CTypeDescriptorBoard8::QueryReadMode(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kReadMode, 2, [&](CDWordArray& l) {
    // The EEPROM is the only device with a choice of modes; the LED's direct modes come from
    // SetDefaults alone.
    if (q.device == kDevEeprom) Add(l, {kModeDirect, kModeRam});
  });
}

int CTypeDescriptorBoard8::QueryWriteMode(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
  return Answer(list, offset, size, kTenth, 2, [&](CDWordArray& l) {
    if (q.device == kDevEeprom) Add(l, {kModeDirect, kModeRam});
  });
}

int CTypeDescriptorBoard8::QueryTimeout(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY) {
  // The width is 4 here, unlike the 2-byte fields around it.
  return NoValues(list, offset, size, kBoard8Timeout, 4);
}

int CTypeDescriptorBoard8::QueryMode(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY) {
  return NoValues(list, offset, size, kBoard8Mode, 2);
}
