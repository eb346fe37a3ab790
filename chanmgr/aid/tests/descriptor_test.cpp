// The type descriptors: one table of cases per type (layout, value lists, defaults, index
// names, driver defaults), and the rules every layout keeps.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "type_descriptor.h"

namespace {

// The parameter operations in slot order.
enum Op {
  // These values index kOps and are cast back from plain loop counters, so the order here and the
  // order of the kOps rows must match. kOpCount has to stay last, because it is both the array
  // size and the loop limit.
  Device, IndexFirst, IndexLast, Flags, ReadMode, WriteMode, Range, Mode, Timeout, Oversampling,
  CounterOutput, CounterInput, CommandInput, Interrupt, Multiple, CanId, Time, kOpCount
};
// Pairs each parameter's name, used in failure traces, with the member function that answers for
// it. The array is sized by kOpCount, so a surplus row does not compile, but a forgotten one does:
// the last entry would then hold a null name and a null function pointer.
const struct {
  const char* name;
  // A pointer to member, so one loop can run the same checks over all parameters. Called with a
  // null list it reports offset and size; called with a list it fills in the allowed values.
  ChmQueryOperation fn;
} kOps[kOpCount] = {
    {"DEVICE", &CTypeDescriptor::QueryDevice},
    {"INDEXFIRST", &CTypeDescriptor::QueryIndexFirst},
    {"INDEXLAST", &CTypeDescriptor::QueryIndexLast},
    {"FLAGS", &CTypeDescriptor::QueryFlags},
    {"READMODE", &CTypeDescriptor::QueryReadMode},
    {"WRITEMODE", &CTypeDescriptor::QueryWriteMode},
    {"RANGE", &CTypeDescriptor::QueryRange},
    {"MODE", &CTypeDescriptor::QueryMode},
    {"TIMEOUT", &CTypeDescriptor::QueryTimeout},
    {"OVERSAMPLING", &CTypeDescriptor::QueryOversampling},
    {"COUNTEROUTPUT", &CTypeDescriptor::QueryCounterOutput},
    {"COUNTERINPUT", &CTypeDescriptor::QueryCounterInput},
    {"COMMANDINPUT", &CTypeDescriptor::QueryCommandInput},
    {"INTERRUPT", &CTypeDescriptor::QueryInterrupt},
    {"MULTIPLE", &CTypeDescriptor::QueryMultiple},
    {"CANID", &CTypeDescriptor::QueryCanId},
    {"TIME", &CTypeDescriptor::QueryTime},
};

using Values = std::vector<DWORD>;

// from, from + 1, ..., to.
Values Run(DWORD from, DWORD to) {
  // Both ends are included: Run(34, 38) gives five values and Run(3, 3) gives one. If from is
  // greater than to, the result is empty. The counter is unsigned, so a limit of 0xFFFFFFFF would
  // wrap around and not end.
  Values v;
  for (DWORD i = from; i <= to; ++i) v.push_back(i);
  return v;
}
// The left operand is taken by value and extended, so a chain such as the one in kVoltages leaves
// the named vectors unchanged. Order is kept, which matters because the lists are compared element
// by element.
Values operator+(Values a, const Values& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// Sixteen codes: 34 to 38, 66 to 70 and 97 to 102. This and the other shared vectors must be
// defined above kTypes, since objects in one source file are initialized in the order of their
// definitions and kTypes copies from them.
const Values kVoltages = Run(34, 38) + Run(66, 70) + Run(97, 102);
const Values kFlagsEU = {1, 4};  // "Exclusive", "Uncorrected"

// No default in the table is negative, so -1 cannot be mistaken for a value that should be
// written. It differs from 0, which requires the bytes to be set to zero.
constexpr int kNotWritten = -1;
// Null is distinct from an empty string: null expects the caller's text to remain, while ""
// expects the call to have cleared it.
const char* const kUnchanged = nullptr;
constexpr int kOther = 0x702;  // a device code no module offers (CALENDAR)
// Used by the two board rows for a code outside their lists. kOther would not do for QVX8, whose
// device list contains 0x702.
constexpr int kUnknown = 0x0BAD;

// One parameter's place in a type's set, in bytes from the start of the set. A parameter missing
// from a layout is one the type must answer 1 for.
struct Placed {
  Op op;
  int offset, size;
};
// One value-list query and the exact list expected. The first index matters mainly for INDEXLAST:
// on V39, device 0x202 has inputs 0 to 7, so a first index of 7 leaves only {7} and a first index
// of 8 leaves nothing.
struct ListCase {
  Op op;
  int device, first, version;
  Values values;
};
// The expected set after SetDefaults for one device and parent version. There must be one value
// for each entry of the row's layout, in the same order, because the test pairs them by position.
struct DefaultCase {
  int device, version;
  std::vector<int> values;  // in layout order; kNotWritten: the bytes stay
};
// The index travels to the descriptor in the query's indexFirst field; there is no separate field
// for it in these tests.
struct NameCase {
  int device, index;
  const char* text;  // kUnchanged: the caller's text stays
};
struct Mdd {
  const char* file;
  int program;
  bool board;  // task 11 instead of the slot
  int irq, dataSize, flags;
};
// Everything expected of one type. The rows of kTypes are filled by position, so a new field must
// go at the same place here and in each row.
struct TypeCase {
  const char* model;
  int typeId, cpsSize;
  std::vector<Placed> layout;
  std::vector<ListCase> lists;
  std::vector<DefaultCase> defaults;
  std::vector<NameCase> names;
  Mdd mdd;
};

// The start shared by most layouts: five 2-byte parameters in bytes 0 to 9, so whatever follows
// begins at offset 10. V49 spells out its own layout because it has CANID at offset 8 instead of
// READMODE.
const std::vector<Placed> kHead = {{Device, 0, 2}, {IndexFirst, 2, 2}, {IndexLast, 4, 2}, {Flags, 6, 2},
                                   {ReadMode, 8, 2}};
// Appends to a copy, so kHead stays as it is for the next row. The order of the result is also the
// order in which a DefaultCase lists its values.
std::vector<Placed> HeadAnd(std::vector<Placed> more) {
  std::vector<Placed> l = kHead;
  l.insert(l.end(), more.begin(), more.end());
  return l;
}
// Six parameters in 12 bytes, shared by the module types that have nothing beyond a write mode
// after the common head.
const std::vector<Placed> kWriteModeLayout = HeadAnd({{WriteMode, 10, 2}});
// The parentheses matter: this is five elements of -1, whereas braces would make a vector of the
// two elements 5 and -1.
const std::vector<int> kNothingBehindDevice(5, kNotWritten);
// Expects the device code to be stored and the other bytes to keep their old content.
// DeviceOnly(0x702) gives 0x702 followed by five times -1, which is six values, so it fits only
// layouts of six parameters.
std::vector<int> DeviceOnly(int device) {
  std::vector<int> v = {device};
  v.insert(v.end(), kNothingBehindDevice.begin(), kNothingBehindDevice.end());
  return v;
}

// Each row gives model, type id, set size, layout, value lists, defaults, index names and driver
// defaults. To read a default, pair it with the layout: for V39 and device 0x201 the sixth value,
// 102, belongs to RANGE at offset 10, so bytes 10 and 11 must become 0x66 and 0x00. An empty list
// of cases makes the matching test pass without checking anything, as with the defaults of V47,
// which have a test of their own.
const TypeCase kTypes[] = {
    {"V39", 39, 12, HeadAnd({{Range, 10, 2}}),
     {{Device, kOther, 0, 0, {0x201, 0x202}},
      {IndexFirst, 0x201, 0, 0, Run(0, 15)},
      {IndexFirst, 0x202, 0, 0, Run(0, 7)},
      {IndexFirst, kOther, 0, 0, {}},
      {IndexLast, 0x201, 3, 0, Run(3, 15)},
      {IndexLast, 0x202, 7, 0, {7}},
      {IndexLast, 0x202, 8, 0, {}},
      {IndexLast, kOther, 0, 0, {}},
      {Flags, 0x202, 0, 0, kFlagsEU},
      {Flags, kOther, 0, 0, {}},
      {ReadMode, kOther, 0, 0, {1}},  // the same for every device
      {Range, kOther, 0, 0, kVoltages + Values{129}}},
     {{0x201, 0, {0x201, 0, 0, 0, 1, 102}}, {0x202, 0, {0x202, 0, 0, 0, 1, 102}}, {kOther, 0, DeviceOnly(kOther)}},
     {{0x201, 15, "AIN-15"}, {0x202, 0, "AIN-0"}, {kOther, 0, kUnchanged}},
     {"qv8d2700.lib", 0x42C, false, 0, 0, 0x800}},

    {"V43", 43, 12, HeadAnd({{Oversampling, 10, 2}}),
     {{Device, 0x202, 0, 0, {0x202}},
      {IndexFirst, kOther, 0, 0, Run(0, 7)},  // every list the same for any device
      {IndexLast, kOther, 5, 0, {5, 6, 7}},
      {IndexLast, 0x202, 8, 0, {}},
      {Flags, kOther, 0, 0, kFlagsEU},
      {ReadMode, kOther, 0, 0, {1, 2}},
      {Oversampling, kOther, 0, 0, {1, 2, 4, 8, 16, 32, 64, 128}}},
     {{0x202, 0, {0x202, 0, 0, 0, 1, 1}}, {kOther, 0, {kOther, 0, 0, 0, 1, 1}}},
     {{0x202, 6, "AIN-6"}, {0x201, 6, ""}},
     {"qv8d2b00.lib", 0x42D, false, 0, 0, 0x800}},

    {"V24", 24, 12, kWriteModeLayout,
     {{Device, 0, 0, 0, {0x401, 0x301, 0x201, 0x203}},
      {IndexFirst, 0x401, 0, 0, {0, 1, 2}},
      {IndexFirst, 0x301, 0, 0, {0, 1}},
      {IndexFirst, 0x201, 0, 0, Run(0, 7)},
      {IndexFirst, 0x203, 0, 0, {0}},
      {IndexFirst, kOther, 0, 0, {}},
      {IndexLast, 0x201, 0, 0, {0, 7}},  // one input or all eight
      {IndexLast, 0x201, 3, 0, {3}},
      {IndexLast, 0x401, 2, 0, {2}},
      {IndexLast, kOther, 0, 0, {}},
      {Flags, 0x301, 0, 0, {1}},
      {Flags, 0x203, 0, 0, kFlagsEU},
      {ReadMode, 0x201, 0, 0, {1}},
      {ReadMode, 0x203, 0, 0, {4}},
      {ReadMode, 0x401, 0, 0, {}},
      {WriteMode, 0x203, 0, 0, {1}},
      {WriteMode, 0x201, 0, 0, {}}},
     {{0x401, 0, {0x401, 0, 0, 0, 0, 0}},
      {0x301, 0, {0x301, 0, 0, 0, 0, 0}},
      {0x201, 0, {0x201, 0, 0, 0, 1, 0}},
      {0x203, 0, {0x203, 0, 0, 0, 4, 1}},
      {kOther, 0, {kOther, 0, 0, 0, 0, 0}}},
     {{0x401, 0, "Initialize module"}, {0x401, 1, "Mode of module"}, {0x401, 2, "Interrupt inputs"},
      {0x301, 0, "Sample-Trigger"}, {0x301, 1, "Hold-Trigger"}, {0x201, 4, "AIN-4"}, {0x203, 3, "AOUT-0"},
      {kOther, 0, ""}},
     {"qv8d1800.lib", 0x42E, false, 0, 0, 0x800}},

    {"V08", 8, 12, kWriteModeLayout,
     {{Device, 0, 0, 0, {0x203}},
      {IndexFirst, 0x203, 0, 0, {0, 1}},
      {IndexFirst, kOther, 0, 0, {0, 1}},
      {IndexLast, 0x203, 0, 0, {0, 1}},
      {IndexLast, 0x203, 1, 0, {1}},
      {IndexLast, kOther, 0, 0, {}},
      {Flags, 0x203, 0, 0, kFlagsEU},
      {Flags, kOther, 0, 0, {}},
      {ReadMode, 0x203, 0, 0, {4}},
      {WriteMode, 0x203, 0, 0, {1}},
      {WriteMode, kOther, 0, 0, {}}},
     {{0x203, 0, {0x203, 0, 0, 0, 4, 1}}, {kOther, 0, {kOther, 0, 0, 0, 4, 1}}},
     {{0x203, 1, "AOUT-1"}, {kOther, 1, ""}},
     {"qv8d0800.lib", 0x42A, false, 0, 0, 0x800}},

    {"V29", 29, 12, kWriteModeLayout,
     {{Device, 0, 0, 0, {0x203}},
      {IndexFirst, 0x203, 0, 0, {0, 1}},
      {IndexFirst, kOther, 0, 0, {}},
      {IndexLast, 0x203, 0, 0, {0, 1}},
      {IndexLast, 0x203, 1, 0, {1}},
      {Flags, 0x203, 0, 0, kFlagsEU},
      {ReadMode, kOther, 0, 0, {}}},
     {{0x203, 0, {0x203, 0, 0, 0, 4, 1}}, {kOther, 0, {kOther, 0, 0, 0, 4, 1}}},
     {{0x203, 0, "AOUT-0"}, {kOther, 0, ""}},
     {"qv8d1d00.lib", 0x428, false, 0, 0, 0x800}},

    {"V09", 9, 12, kWriteModeLayout,
     {{Device, 0, 0, 0, {0x203, 0x102}},
      {IndexFirst, 0x203, 0, 0, Run(0, 3)},
      {IndexFirst, 0x102, 0, 0, {0}},
      {IndexFirst, kOther, 0, 0, {}},
      {IndexLast, 0x203, 1, 0, {1, 2, 3}},
      {IndexLast, 0x203, 4, 0, {}},
      {IndexLast, 0x102, 0, 0, {0}},
      {Flags, 0x203, 0, 0, kFlagsEU},
      {Flags, 0x102, 0, 0, {1}},
      {ReadMode, 0x102, 0, 0, {4}},
      {WriteMode, 0x102, 0, 0, {1}},
      {WriteMode, kOther, 0, 0, {}}},
     {{0x203, 0, {0x203, 0, 0, 0, 4, 1}}, {0x102, 0, {0x102, 0, 0, 0, 4, 1}}, {kOther, 0, {kOther, 0, 0, 0, 4, 1}}},
     {{0x203, 2, "AOUT-2"}, {0x102, 0, "DOUT-0"}, {kOther, 0, ""}},
     {"qv8d0900.lib", 0x42B, false, 0, 0, 0x800}},

    {"V03", 3, 12, kWriteModeLayout,
     {{Device, 0, 0, 0, {0x401, 0x301, 0x103}},
      {IndexFirst, 0x401, 0, 0, {0, 1, 2}},
      {IndexFirst, 0x301, 0, 0, {0}},
      {IndexFirst, 0x103, 0, 0, Run(0, 39)},
      {IndexFirst, kOther, 0, 0, {}},
      {IndexLast, 0x103, 0, 0, {0, 7, 15, 23, 31, 39}},  // whole byte groups from a group's start
      {IndexLast, 0x103, 8, 0, {8, 15, 23, 31, 39}},
      {IndexLast, 0x103, 9, 0, {9}},
      {IndexLast, 0x103, 4, 0, {4}},
      {IndexLast, 0x103, 32, 0, {32, 39}},
      {IndexLast, 0x103, 39, 0, {39}},
      {IndexLast, 0x401, 1, 0, {1}},
      {IndexLast, kOther, 0, 0, {}},
      {Flags, 0x301, 0, 0, {1}},
      {Flags, 0x103, 0, 0, {1}},
      {ReadMode, 0x103, 0, 0, {1, 2}},
      {ReadMode, 0x401, 0, 0, {}},
      {WriteMode, 0x103, 0, 0, {1}}},
     {{0x401, 0, {0x401, 0, 0, 0, 0, 0}},
      {0x301, 0, {0x301, 0, 0, 0, 0, 0}},
      {0x103, 0, {0x103, 0, 0, 0, 1, 1}},
      {kOther, 0, DeviceOnly(kOther)}},
     {{0x401, 0, "Configurate digital outputs"}, {0x401, 1, "Configurate trigger"},
      {0x401, 5, "Configurate interrupt inputs"}, {0x301, 3, "Trigger"}, {0x103, 17, "DIO-17"}, {kOther, 0, ""}},
     {"qv8d0300.lib", 0x420, false, 0, 0, 0x800}},

    {"V06", 6, 12, kWriteModeLayout,
     {{Device, 0, 0, 0, {0x401, 0x101}},
      {IndexFirst, 0x401, 0, 0, {1}},
      {IndexFirst, 0x101, 0, 0, Run(0, 15)},
      {IndexFirst, kOther, 0, 0, {}},
      {IndexLast, 0x401, 1, 0, {1}},
      {IndexLast, 0x101, 14, 0, {14, 15}},
      {Flags, 0x101, 0, 0, {1}},
      {ReadMode, 0x101, 0, 0, {1}},
      {ReadMode, 0x401, 0, 0, {}},
      {WriteMode, 0x101, 0, 0, {}}},
     {{0x401, 0, {0x401, 1, 1, 0, 0, 0}}, {0x101, 0, {0x101, 0, 0, 0, 1, 0}}, {kOther, 0, DeviceOnly(kOther)}},
     {{0x401, 0, "Interrupt inputs"}, {0x101, 3, "DIN-3"}, {kOther, 0, ""}},
     {"qv8d0600.lib", 0x422, false, 0, 0, 0x800}},

    {"V07", 7, 12, kWriteModeLayout,
     {{Device, 0, 0, 0, {0x102, 0x401, 0x301}},
      {IndexFirst, 0x102, 0, 0, Run(0, 15)},
      {IndexFirst, 0x401, 0, 0, {0, 1}},
      {IndexFirst, 0x301, 0, 0, {0}},
      {IndexLast, 0x102, 15, 0, {15}},
      {IndexLast, 0x401, 1, 0, {1}},
      {Flags, 0x401, 0, 0, {1}},
      {ReadMode, 0x102, 0, 0, {4}},
      {ReadMode, 0x301, 0, 0, {}},
      {WriteMode, 0x102, 0, 0, {1}},
      {WriteMode, kOther, 0, 0, {}}},
     {{0x102, 0, {0x102, 0, 0, 0, 4, 1}},
      {0x401, 0, {0x401, 0, 0, 0, 0, 0}},
      {0x301, 0, {0x301, 0, 0, 0, 0, 0}},
      {kOther, 0, DeviceOnly(kOther)}},
     {{0x102, 9, "DOUT-9"}, {0x401, 0, "Control digital outputs"}, {0x401, 1, "Control watchdog"},
      {0x401, 2, kUnchanged}, {0x301, 0, "Trigger watchdog"}, {kOther, 0, ""}},
     {"qv8d0700.lib", 0x423, false, 0, 0, 0x800}},

    {"V13", 13, 12, kWriteModeLayout,
     {{Device, 0, 0, 0, {0x401, 0x301, 0x102}},
      {IndexFirst, 0x401, 0, 0, {0}},
      {IndexFirst, 0x102, 0, 0, Run(0, 7)},
      {IndexLast, 0x102, 3, 0, Run(3, 7)},
      {IndexLast, 0x301, 0, 0, {0}},
      {Flags, 0x102, 0, 0, {1}},
      {ReadMode, 0x102, 0, 0, {4}},
      {WriteMode, 0x102, 0, 0, {1}},
      {WriteMode, 0x401, 0, 0, {}}},
     {{0x401, 0, {0x401, 0, 0, 0, 0, 0}},
      {0x301, 0, {0x301, 0, 0, 0, 0, 0}},
      {0x102, 0, {0x102, 0, 0, 0, 4, 1}},
      {kOther, 0, DeviceOnly(kOther)}},
     {{0x401, 0, "Control DOUT, watchdog and trigger"}, {0x401, 7, "Control DOUT, watchdog and trigger"},
      {0x301, 0, "Trigger watchdog"}, {0x102, 7, "DOUT-7"}, {kOther, 0, ""}},
     {"qv8d0d00.lib", 0x424, false, 0, 0, 0x800}},

    {"V49", 49, 14, {{Device, 0, 2}, {IndexFirst, 2, 2}, {IndexLast, 4, 2}, {Flags, 6, 2}, {CanId, 8, 4}, {Timeout, 12, 2}},
     {{Device, 0, 0, 0, {0xD01, 0xD02, 0x401, 0xF01, 0x102}},
      {IndexFirst, 0xD01, 0, 0, {}},
      {IndexFirst, 0x401, 0, 0, {0, 100}},
      {IndexFirst, 0x102, 0, 0, {0, 1}},
      {IndexLast, 0x401, 0, 0, {28}},
      {IndexLast, 0x401, 100, 0, {100}},
      {IndexLast, 0x102, 1, 0, {1}},
      {IndexLast, 0xD02, 0, 0, {}},
      {Flags, 0x401, 0, 0, {}},
      {CanId, 0xD01, 0, 0, {}},
      {Timeout, 0xD02, 0, 0, {}}},
     {{0xD01, 0, {0xD01, 0, 0, 0, 0, 0}},
      {0x401, 0, {0x401, 100, 0, 0, 0, 0}},
      {0x102, 0, {0x102, 0, 0, 0, 0, 0}},
      {0xF01, 0, {0xF01, 0, 0, 0, 0, 0}},
      {kOther, 0, {kOther, 0, 0, 0, 0, 0}}},
     {{0xD01, 0, kUnchanged}, {0xF01, 3, kUnchanged}, {0x401, 100, "Can Bus control"}, {0x401, 0, "Filter"},
      {0x102, 1, "DOUT-1"}, {kOther, 0, kUnchanged}},
     {"qv8d3100.exe", 0x439, false, 0x79, 0, 0x989}},

    {"V47", 47, 28,
     HeadAnd({{WriteMode, 10, 2}, {Mode, 12, 2}, {CounterInput, 14, 2}, {CounterOutput, 16, 2}, {CommandInput, 18, 2},
              {Interrupt, 20, 2}, {Time, 22, 2}}),
     {{Device, 0, 0, 0, {0x601}},
      {IndexFirst, 0x601, 0, 0, {0, 1, 2}},
      {IndexFirst, 0x201, 0, 0, {}},
      {IndexLast, 0x601, 1, 0, {1, 2}},
      {Flags, 0x601, 0, 0, {1}},
      {ReadMode, 0x601, 0, 0, {1}},
      {WriteMode, 0x601, 0, 0, {1}},
      {Mode, 0x601, 0, 0, {}},
      {Interrupt, 0x601, 0, 0, {}}},
     {},  // the data size behind the layout: V47DefaultsHoldTheDataSize
     {{0x601, 2, "COUNTER-2"}, {kOther, 0, ""}},
     {"qv8d2f00.lib", 0x426, false, 0, 0, 0x800}},

    {"QVX2", static_cast<int>(kChmBoardType2), 16, HeadAnd({{WriteMode, 10, 2}, {Range, 12, 2}, {Mode, 14, 2}}),
     {{Device, 0, 0, 0, {0x201, 0x202, 0x203, 0x101, 0x102, 0x402, 0x501, 0x401}},
      {IndexFirst, 0x201, 0, 0, Run(0, 23)},
      {IndexFirst, 0x201, 0, 1, Run(16, 23)},
      {IndexFirst, 0x201, 0, 4, Run(0, 23)},
      {IndexFirst, 0x202, 0, 0, Run(0, 7)},
      {IndexFirst, 0x203, 0, 0, {0, 1}},
      {IndexFirst, 0x101, 0, 0, Run(0, 15)},
      {IndexFirst, 0x102, 0, 0, Run(0, 7)},
      {IndexFirst, 0x402, 0, 0, {0}},
      {IndexFirst, 0x501, 0, 0, {0, 1}},
      {IndexFirst, 0x401, 0, 0, {0, 1}},
      {IndexFirst, 0x601, 0, 0, {}},
      {IndexLast, 0x201, 14, 0, {14, 15}},  // never across inputs 15 and 16
      {IndexLast, 0x201, 16, 0, Run(16, 23)},
      {IndexLast, 0x201, 24, 0, {}},
      {IndexLast, 0x202, 6, 0, {6, 7}},
      {IndexLast, 0x203, 0, 0, {0, 1}},
      {IndexLast, 0x101, 0, 0, {0, 15}},
      {IndexLast, 0x101, 3, 0, {3}},
      {IndexLast, 0x102, 0, 0, {0, 7}},
      {IndexLast, 0x102, 5, 0, {5}},
      {IndexLast, 0x402, 5, 0, {0}},
      {IndexLast, 0x501, 1, 0, {1}},
      {Flags, 0x201, 0, 0, kFlagsEU},
      {Flags, 0x101, 0, 0, {1}},
      {Flags, 0x402, 0, 0, {1}},
      {Flags, kUnknown, 0, 0, {}},
      {ReadMode, 0x201, 0, 0, {1}},
      {ReadMode, 0x203, 0, 0, {4}},
      {ReadMode, 0x102, 0, 0, {4}},
      {ReadMode, 0x402, 0, 0, {}},
      {WriteMode, 0x203, 0, 0, {1}},
      {WriteMode, 0x102, 0, 0, {1}},
      {WriteMode, 0x201, 0, 0, {}},
      {Range, 0x201, 0, 0, kVoltages},
      {Range, 0x201, 0, 1, {101}},
      {Range, 0x201, 0, 4, {102}},
      {Range, 0x202, 0, 1, {101}},
      {Range, 0x203, 0, 0, {37, 38, 101, 102, 129}},
      {Range, 0x203, 0, 1, {37, 38, 101, 102, 129}},
      {Range, 0x203, 0, 4, {37, 38, 101, 102, 129}},
      {Range, 0x101, 0, 0, {}},
      {Mode, 0x501, 0, 0, {}}},
     {{0x201, 0, {0x201, 0, 0, 0, 1, 0, 102, 0}},
      {0x201, 1, {0x201, 16, 16, 0, 1, 0, 101, 0}},
      {0x201, 4, {0x201, 0, 0, 0, 1, 0, 102, 0}},
      {0x202, 1, {0x202, 0, 0, 0, 1, 0, 101, 0}},
      {0x203, 0, {0x203, 0, 0, 0, 4, 1, 102, 0}},
      {0x203, 1, {0x203, 0, 0, 0, 4, 1, 101, 0}},
      {0x101, 0, {0x101, 0, 0, 0, 1, 0, 0, 0}},
      {0x102, 0, {0x102, 0, 0, 0, 4, 1, 0, 0}},
      {0x402, 0, {0x402, 0, 0, 0, 0, 0, 0, 0}},
      {0x501, 0, {0x501, 0, 0, 0, 0, 0, 0, 0}},
      {0x401, 0, {0x401, 0, 0, 0, 0, 0, 0, 0}},
      {0x601, 0, {0x601, 0, 0, 0, 0, 0, 0, 0}},
      {kUnknown, 0, {0, 0, 0, 0, 0, 0, 0, 0}}},  // names no device at all
     {{0x201, 3, "AIN-3"}, {0x202, 7, "AIN-7"}, {0x203, 1, "AOUT-1"}, {0x101, 15, "DIN-15"}, {0x102, 2, "DOUT-2"},
      {0x402, 4, "LED"}, {0x501, 0, "Timer-A"}, {0x501, 1, "Timer-B"}, {0x501, 2, ""},
      {0x401, 0, "Operation mode of digital outputs"}, {0x401, 1, "Operation mode of digital inputs"},
      {0x401, 2, ""}, {0x601, 0, "Counter"}, {kUnknown, 0, ""}},
     {"qv2d0000.lib", 0x4FF, true, 0, 0, 0x800}},

    {"QVX8", static_cast<int>(kChmBoardType8), 18, HeadAnd({{WriteMode, 10, 2}, {Timeout, 12, 4}, {Mode, 16, 2}}),
     {{Device, 0, 0, 0, {0x402, 0x701, 0x702, 0x501, 0x901, 0xA01}},
      {IndexFirst, 0x402, 0, 0, {0, 1}},
      {IndexFirst, 0x701, 0, 0, {0}},
      {IndexFirst, 0x702, 0, 0, {0}},
      {IndexFirst, 0x501, 0, 0, Run(0, 5)},
      {IndexFirst, 0x901, 0, 0, {0, 1, 2}},
      {IndexFirst, 0xA01, 0, 0, Run(0, 10)},
      {IndexFirst, kUnknown, 0, 0, {}},
      {IndexLast, 0x402, 0, 0, {0, 1}},
      {IndexLast, 0x402, 1, 0, {1}},
      {IndexLast, 0x701, 0, 0, {0}},
      {IndexLast, 0x501, 4, 0, {4}},
      {IndexLast, 0xA01, 10, 0, {10}},
      {IndexLast, kUnknown, 0, 0, {}},
      {Flags, 0x901, 0, 0, {1}},
      {Flags, kUnknown, 0, 0, {}},
      {ReadMode, 0x402, 0, 0, {}},
      {ReadMode, 0xA01, 0, 0, {1, 4}},
      {WriteMode, 0xA01, 0, 0, {1, 4}},
      {WriteMode, 0x501, 0, 0, {}},
      {Timeout, 0x402, 0, 0, {}},
      {Mode, 0x402, 0, 0, {}}},
     {{0x402, 0, {0x402, 0, 0, 0, 1, 1, 0, 0}},  // read and written directly, though no list offers it
      {0x701, 0, {0x701, 0, 0, 0, 0, 0, 0, 0}},
      {0x501, 0, {0x501, 0, 0, 0, 0, 0, 0, 0}},
      {0xA01, 0, {0xA01, 0, 0, 0, 0, 0, 0, 0}},
      {kUnknown, 0, {kUnknown, 0, 0, 0, 0, 0, 0, 0}}},
     {{0x402, 0, "External LED"}, {0x402, 1, "Local LED"}, {0x701, 0, "Clock"}, {0x702, 0, "Calendar"},
      {0x501, 0, "Timer-A"}, {0x501, 4, "Timer-E"}, {0x501, 5, "Timer-F"}, {0x501, 9, "Timer-F"},
      {0x901, 0, "Square Wave Timer-A"}, {0x901, 1, "Square Wave Timer-B"}, {0x901, 2, "Square Wave Timer-C"},
      {0xA01, 0, "EEPROM base board"}, {0xA01, 3, "EEPROM Module-Slot 3"}, {kUnknown, 0, ""}},
     {"qv8d0000.lib", 0x4FF, true, 0x90, 0, 0x802}},
};

// GoogleTest finds this overload through the argument's namespace and prints the model name for a
// parameter instead of a dump of the structure's bytes.
void PrintTo(const TypeCase& t, std::ostream* os) { *os << t.model; }

// Starts from a zeroed structure, so a field not set here reaches the descriptor as 0. Callers
// that ask for an index name pass the index as first.
CHM_PARAM_QUERY Query(int device, int first = 0, int version = 0) {
  CHM_PARAM_QUERY q = {};
  q.device = device;
  q.indexFirst = first;
  q.parentVersion = version;
  return q;
}

// Copies the list into a vector so that EXPECT_EQ can compare and print it. Order and duplicates
// count in that comparison.
Values ToValues(const CDWordArray& a) {
  Values v;
  for (INT_PTR i = 0; i < a.GetSize(); ++i) v.push_back(a[i]);
  return v;
}

// Runs each TEST_P below once per row of kTypes, with a newly created descriptor each time, so no
// state carries over between tests or types.
class Descriptor : public ::testing::TestWithParam<TypeCase> {
 protected:
  void SetUp() override {
    d_.reset(CreateTypeDescriptor(GetParam().typeId));
    // A fatal failure in SetUp keeps the test body from running, so the tests can use d_ without
    // checking it again.
    ASSERT_NE(d_, nullptr);
  }
  int Call(Op op, CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY q) {
    const ChmQueryOperation query = kOps[op].fn;
    // unique_ptr has no ->* operator, so the member pointer has to be applied to the raw pointer
    // from get().
    return (d_.get()->*query)(list, offset, size, q);
  }
  // Returns null when the row's layout lacks the parameter, which LayoutForm takes to mean that
  // the type does not use it. The pointer refers into the test parameter and must not be kept
  // beyond the test.
  const Placed* Find(Op op) const {
    for (const Placed& p : GetParam().layout)
      if (p.op == op) return &p;
    return nullptr;
  }
  // Owns the object that CreateTypeDescriptor returned and deletes it together with the fixture.
  std::unique_ptr<CTypeDescriptor> d_;
};

// Used parameters answer with their place in both forms; the others answer 1 and touch
// neither the out values nor the list.
TEST_P(Descriptor, LayoutForm) {
  EXPECT_EQ(d_->GetCpsSize(), GetParam().cpsSize);
  for (int op = 0; op < kOpCount; ++op) {
    SCOPED_TRACE(kOps[op].name);
    const Placed* placed = Find(Op(op));
    // No offset or size can be -7, so a value still at -7 after a call proves that the call did
    // not write it.
    int offset = -7, size = -7;
    CDWordArray list;
    // A marker element: if an unused parameter's operation emptied or extended the list, the
    // comparison with {99} at the end would fail.
    list.Add(99);
    if (placed) {
      // The layout is asked for with a device code that no type offers, because a parameter's
      // place depends on the type alone.
      EXPECT_EQ(Call(Op(op), nullptr, &offset, &size, Query(kUnknown)), 0);
      EXPECT_EQ(offset, placed->offset);
      EXPECT_EQ(size, placed->size);
      // The markers are set again, because the call above has just overwritten them. With a list
      // given, offset and size must stay untouched even though valid pointers are passed.
      offset = size = -7;
      EXPECT_EQ(Call(Op(op), &list, &offset, &size, Query(kUnknown)), 0);  // also for a device not offered
      EXPECT_EQ(offset, -7);
      EXPECT_EQ(size, -7);
    } else {
      // Both forms are called before the checks that follow, so one set of comparisons covers the
      // call with a null list and the call with a real one.
      EXPECT_EQ(Call(Op(op), nullptr, &offset, &size, Query(0x201)), 1);
      EXPECT_EQ(Call(Op(op), &list, &offset, &size, Query(0x201)), 1);
      EXPECT_EQ(offset, -7);
      EXPECT_EQ(size, -7);
      EXPECT_EQ(ToValues(list), Values{99});
    }
  }
}

TEST_P(Descriptor, ValueLists) {
  for (const ListCase& c : GetParam().lists) {
    SCOPED_TRACE(std::string(kOps[c.op].name) + " device " + std::to_string(c.device) + " first " +
                 std::to_string(c.first) + " version " + std::to_string(c.version));
    CDWordArray list;
    list.Add(99);  // emptied first
    // Null out pointers are passed on purpose: the list form has to work without them. The result
    // is 0 even where the expected list is empty, so an empty list means "no choices" and not
    // "parameter unused".
    EXPECT_EQ(Call(c.op, &list, nullptr, nullptr, Query(c.device, c.first, c.version)), 0);
    EXPECT_EQ(ToValues(list), c.values);
  }
}

// Defaults are written at the layout's offsets and widths; "not written" leaves the bytes,
// and nothing is written past the type's set.
TEST_P(Descriptor, Defaults) {
  for (const DefaultCase& c : GetParam().defaults) {
    SCOPED_TRACE("device " + std::to_string(c.device) + " version " + std::to_string(c.version));
    // The buffer has the size of the largest set, so for a smaller type such as V39 with 12 bytes
    // a write beyond the set still lands inside the array and shows up as a byte that is no longer
    // 0xEE.
    std::array<BYTE, kChmLargestCpsSize> cps;
    cps.fill(0xEE);
    std::array<BYTE, kChmLargestCpsSize> expected = cps;
    // Must be fatal and come before the loop, which uses one index for both vectors; a row with
    // too many values would otherwise read past the end of the layout.
    ASSERT_EQ(c.values.size(), GetParam().layout.size());
    for (size_t i = 0; i < c.values.size(); ++i) {
      const Placed& p = GetParam().layout[i];
      // Leaves 0xEE in the expected bytes, so the test fails if SetDefaults writes anything there,
      // even a zero.
      if (c.values[i] == kNotWritten) continue;
      // Low byte first: device 0x201 in two bytes becomes 0x01, 0x02. The cast to DWORD makes the
      // shift work on an unsigned value.
      for (int b = 0; b < p.size; ++b) expected[p.offset + b] = static_cast<BYTE>(DWORD(c.values[i]) >> (8 * b));
    }
    // The parent version can change the result: QVX2 with device 0x201 starts at index 0 with
    // range 102 for version 0, but at index 16 with range 101 for version 1.
    EXPECT_EQ(d_->SetDefaults(cps.data(), Query(c.device, 0, c.version)), 0);
    EXPECT_EQ(cps, expected);
  }
}

TEST_P(Descriptor, IndexNames) {
  for (const NameCase& c : GetParam().names) {
    SCOPED_TRACE("device " + std::to_string(c.device) + " index " + std::to_string(c.index));
    // The initial text tells an untouched string from one that was cleared; starting with an empty
    // string would make the two look alike.
    CString text = "before";
    EXPECT_EQ(d_->GetIndexName(text, Query(c.device, c.index)), 0);
    EXPECT_STREQ(text, c.text == kUnchanged ? "before" : c.text);
  }
}

// A module's driver runs at the task of its slot, a board's at task 11; the name fills the
// record's buffer as strncpy does.
TEST_P(Descriptor, MddDefaults) {
  const Mdd& m = GetParam().mdd;
  // Two slot numbers are needed to tell a task that follows the slot from a fixed one: V39 must
  // give 2 and then 7, while QVX2 must give 11 both times.
  for (int number : {2, 7}) {
    SCOPED_TRACE(number);
    char name[kChmTextSize];
    // Without this fill the check of the last byte would prove nothing. strncpy pads the rest of
    // the buffer with zeros after a short name, whereas a plain string copy would stop at the
    // terminator and leave the final 'x' in place.
    std::memset(name, 'x', sizeof name);
    // All five start at -1, a result that no row expects, so an expected 0 for irq or dataSize
    // passes only if the call has really stored it.
    int program = -1, task = -1, irq = -1, dataSize = -1, flags = -1;
    // The structure is filled by position and points at the locals above, which receive the
    // results. Its type id, 12345, matches no row, so the answers have to come from the descriptor
    // itself and not from the id in the record.
    CHM_MDD_CONFIG config = {12345, 6, number, name, &program, &task, &irq, &dataSize, &flags};
    EXPECT_EQ(d_->GetMddDefaults(&config), 0);
    EXPECT_STREQ(name, m.file);
    EXPECT_EQ(name[kChmTextSize - 1], '\0');
    EXPECT_EQ(program, m.program);
    EXPECT_EQ(task, m.board ? 11 : number);
    EXPECT_EQ(irq, m.irq);
    EXPECT_EQ(dataSize, m.dataSize);
    EXPECT_EQ(flags, m.flags);
    // The type id is input only and must come back unchanged.
    EXPECT_EQ(config.typeId, 12345);
  }
}

INSTANTIATE_TEST_SUITE_P(Types, Descriptor, ::testing::ValuesIn(kTypes),
                         [](const ::testing::TestParamInfo<TypeCase>& info) { return info.param.model; });

// Every layout: DEVICE first, each used parameter within the type's set and the size
// ChanAid1 allocates for the type, no two overlapping; every FLAGS value a single bit.
TEST(Descriptors, LayoutsFitTheirSetsAndFlagsAreSingleBits) {
  for (const TypeCase& t : kTypes) {
    SCOPED_TRACE(t.model);
    std::unique_ptr<CTypeDescriptor> d(CreateTypeDescriptor(t.typeId));
    ASSERT_NE(d, nullptr);
    const int size = d->GetCpsSize();
    // The size is known in two places, the descriptor and ChanAidCpsSize, and they must agree: a
    // smaller allocation would let the defaults run past its end.
    EXPECT_EQ(size, ChanAidCpsSize(t.typeId));
    EXPECT_LE(size, static_cast<int>(kChmLargestCpsSize));
    // Records which parameter owns each byte of the set, with -1 for a free one. Bytes still free
    // at the end are not an error: the parameters of V47 end at byte 24 of a 28-byte set.
    std::vector<int> owner(size, -1);
    for (int op = 0; op < kOpCount; ++op) {
      int offset = -1, width = -1;
      const ChmQueryOperation query = kOps[op].fn;
      // A result other than 0 means that the type does not use the parameter, so offset and width
      // were not filled in and there is nothing to check.
      if ((d.get()->*query)(nullptr, &offset, &width, CHM_PARAM_QUERY{}) != 0) continue;
      SCOPED_TRACE(kOps[op].name);
      if (op == Device) {
        EXPECT_EQ(offset, 0);
        EXPECT_EQ(width, 2);
      }
      // These three checks are fatal because the loop below uses offset and width to index owner;
      // going on with a bad value would write outside the vector.
      ASSERT_TRUE(width == 2 || width == 4);
      ASSERT_GE(offset, 0);
      ASSERT_LE(offset + width, size);
      for (int b = offset; b < offset + width; ++b) {
        // The streamed message is evaluated only when the comparison fails, and then owner[b] is a
        // real parameter number, so kOps is not indexed with -1.
        EXPECT_EQ(owner[b], -1) << "byte " << b << " also belongs to " << kOps[owner[b]].name;
        owner[b] = op;
      }
    }
    CDWordArray devices, flags;
    d->QueryDevice(&devices, nullptr, nullptr, CHM_PARAM_QUERY{});
    for (INT_PTR i = 0; i < devices.GetSize(); ++i) {
      // The same list serves all devices, which works because a query empties it before filling
      // it.
      d->QueryFlags(&flags, nullptr, nullptr, Query(static_cast<int>(devices[i])));
      // Clearing the lowest set bit must leave nothing: 4 & 3 is 0, while a combined value such as
      // 5 gives 5 & 4, which is 4. A value of 0 would pass as well.
      for (INT_PTR f = 0; f < flags.GetSize(); ++f) EXPECT_EQ(flags[f] & (flags[f] - 1), 0u) << flags[f];
    }
  }
}

// The counter module's set ends in the data size its driver reads: 2 bytes per counter.
TEST(Descriptors, V47DefaultsHoldTheDataSize) {
  // V47 needs a test outside the table because the table can describe only bytes that belong to a
  // parameter, and the data size lies behind the last of them.
  std::unique_ptr<CTypeDescriptor> d(CreateTypeDescriptor(47));
  std::array<BYTE, kChmLargestCpsSize> cps;
  cps.fill(0xEE);
  ASSERT_EQ(d->SetDefaults(cps.data(), Query(0x601)), 0);
  // READMODE, WRITEMODE and MODE are 1 at offsets 8, 10 and 12, and the data size 2 stands at
  // offset 26. First and last index are both 0, so one counter is selected. The bytes between,
  // including the unowned 24 and 25, must be cleared, since any left at 0xEE would differ.
  const std::array<BYTE, kChmLargestCpsSize> expected = {0x01, 0x06, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0,
                                                        0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0};
  EXPECT_EQ(cps, expected);
}

TEST(Descriptors, OnlyTheDescribedTypesHaveOne) {
  // The casts give the list a single element type, without which the loop over the braces would
  // not compile.
  for (int type : {0, 1, 41, static_cast<int>(kChmBoardType6), static_cast<int>(kChmBoardType7), 20, -1}) {
    SCOPED_TRACE(type);
    std::unique_ptr<CTypeDescriptor> d(CreateTypeDescriptor(type));
    // Null is the answer for an unknown type, so a caller has to test the result before using it.
    // Holding it in a unique_ptr also frees a descriptor that is returned unexpectedly.
    EXPECT_EQ(d, nullptr);
  }
}

}  // namespace
