// What ChanAid1 knows of a board or module type: the devices a channel on it may be, the
// layout of its channel parameter set, the values each parameter may take, the defaults
// of a new channel, the module driver that serves the type and the names of its indexes.
//
// One stateless descriptor class per type; CreateTypeDescriptor gives a new object for a
// type id (or null), which the caller deletes after use. The layouts are a contract with
// the board-side drivers: the block built from them is what a driver receives when a
// channel is opened.
#pragma once

#include <afx.h>
#include <afxcoll.h>

#include "chm_records.h"

// A channel parameter set: a block of little-endian 2- and 4-byte values at the offsets
// of its parent type's layout. Every block either library allocates holds at least
// kChmLargestCpsSize bytes, and every layout lies within its type's GetCpsSize.
typedef BYTE CHM_CPS;

// The question every parameter operation, SetDefaults and GetIndexName receive.
struct CHM_PARAM_QUERY {
  int request;        // the caller's own code; read by no descriptor
  int parentType;     // type id of the board or module; read by no descriptor
  int parentVersion;  // version of the board or module (QVX-2 only)
  int device;         // device type code asked about
  int indexFirst;     // the chosen first index, or the index to be named
  int reserved[4];
};

// Device type codes (the DEVICE value of every parameter set).
enum : int {
  kDevDin = 0x101,
  kDevDout = 0x102,
  kDevDio = 0x103,
  kDevAinSe = 0x201,
  kDevAinDiff = 0x202,
  kDevAout = 0x203,
  kDevTrigger = 0x301,
  kDevControl = 0x401,
  kDevLed = 0x402,
  kDevTimer = 0x501,
  kDevCounter = 0x601,
  kDevClock = 0x701,
  kDevCalendar = 0x702,
  kDevSqrWave = 0x901,
  kDevEeprom = 0xA01,
  kDevBusIn = 0xD01,
  kDevBusOut = 0xD02,
  kDevAlarm = 0xF01,
};

// FLAGS bits and READMODE/WRITEMODE codes.
constexpr DWORD kFlagExclusive = 0x0001;
constexpr DWORD kFlagHardwareFormat = 0x0002;
constexpr DWORD kFlagUncorrected = 0x0004;
constexpr DWORD kModeDirect = 1;
constexpr DWORD kModeLatch = 2;
constexpr DWORD kModeRam = 4;
constexpr DWORD kModeRamLatch = 6;

// Range codes and the text the channel page shows for each.
struct ChmRangeCode {
  DWORD code;
  const char* text;
};
extern const ChmRangeCode kChmRangeCodes[17];

class CTypeDescriptor {
 public:
  virtual ~CTypeDescriptor() = default;

  // Each parameter operation has two forms. Layout form (list null): stores the
  // parameter's byte offset and width (2 or 4) and returns 0. Value form: empties list,
  // appends the values allowed for the query and returns 0, leaving offset and size
  // alone. A parameter the type does not use answers 1 in either form and touches nothing.
  virtual int QueryDevice(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY query) = 0;
  virtual int GetCpsSize() = 0;
  // Writes the default parameter set of the query's device.
  virtual int SetDefaults(CHM_CPS* cps, CHM_PARAM_QUERY query) = 0;
  // Writes the type's module-driver settings into the record (task: the slot of a module,
  // 11 for a board).
  virtual int GetMddDefaults(CHM_MDD_CONFIG* config) = 0;
  virtual int QueryIndexFirst(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY query);
  virtual int QueryIndexLast(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY query);
  virtual int QueryFlags(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY query);
  virtual int QueryReadMode(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY query);
  virtual int QueryWriteMode(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY query);
  virtual int QueryRange(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY query);
  virtual int QueryMode(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY query);
  virtual int QueryTimeout(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY query);
  virtual int QueryOversampling(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY query);
  virtual int QueryCounterOutput(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY query);
  virtual int QueryCounterInput(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY query);
  virtual int QueryCommandInput(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY query);
  virtual int QueryInterrupt(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY query);
  virtual int QueryMultiple(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY query);
  virtual int QueryCanId(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY query);
  virtual int QueryTime(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY query);
  // Sets text to the display name of the query's indexFirst of its device.
  virtual int GetIndexName(CString& text, CHM_PARAM_QUERY query) = 0;

 protected:
  // The answer of a used parameter at offset `at`, `width` bytes wide: the layout form, or
  // the value form with the list filled by fill(list).
  template <class Fill>
  static int Answer(CDWordArray* list, int* offset, int* size, int at, int width, Fill&& fill) {
    if (list == nullptr) {
      if (offset) *offset = at;
      if (size) *size = width;
      return 0;
    }
    list->RemoveAll();
    fill(*list);
    return 0;
  }
  // A used parameter that offers no values.
  static int NoValues(CDWordArray* list, int* offset, int* size, int at, int width) {
    return Answer(list, offset, size, at, width, [](CDWordArray&) {});
  }

  // Appends values.
  static void Add(CDWordArray& list, std::initializer_list<DWORD> values);
  // Appends from, from + 1, ..., to (nothing when from > to).
  static void AddRun(CDWordArray& list, int from, int to);
  // The last-index rule "first to N": first up to n; nothing when first is above n (or
  // not an index at all).
  static void FirstTo(CDWordArray& list, int first, int n) { AddRun(list, first < 0 ? n + 1 : first, n); }
  // The last-index rule "first only".
  static void FirstOnly(CDWordArray& list, int first) { list.Add(static_cast<DWORD>(first)); }
  // The range codes 34 to 38, 66 to 70 and 97 to 102.
  static void AddVoltageRanges(CDWordArray& list);

  // Writes a little-endian value of width 2 or 4 at offset.
  static void Put(CHM_CPS* cps, int offset, int width, DWORD value);
  // Writes the six parameters at the head of most layouts: DEVICE 0, INDEXFIRST 2,
  // INDEXLAST 4, FLAGS 6 (always 0 in a default set), READMODE 8 and WRITEMODE 10.
  static void PutStandard(CHM_CPS* cps, int device, DWORD first, DWORD last, DWORD readMode, DWORD writeMode);
  // Writes the module-driver settings.
  static void PutMdd(CHM_MDD_CONFIG* config, const char* file, int program, int task, int irq, int dataSize,
                     int flags);
  // A format applied to an index, such as "AIN-%lu".
  static CString IndexText(const char* format, int index);
};

// The declarations every concrete descriptor carries, and one used parameter more.
#define CHM_DESCRIPTOR_COMMON                                                                     \
  int QueryDevice(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY query) override;   \
  int GetCpsSize() override;                                                                     \
  int SetDefaults(CHM_CPS* cps, CHM_PARAM_QUERY query) override;                                 \
  int GetMddDefaults(CHM_MDD_CONFIG* config) override;                                           \
  int GetIndexName(CString& text, CHM_PARAM_QUERY query) override;                               \
  int QueryIndexFirst(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY query) override; \
  int QueryIndexLast(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY query) override;  \
  int QueryFlags(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY query) override

#define CHM_DESCRIPTOR_PARAM(Name) \
  int Query##Name(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY query) override

// The parameter operation of a descriptor: one of QueryDevice and the sixteen Query...
// operations.
typedef int (CTypeDescriptor::*ChmQueryOperation)(CDWordArray* list, int* offset, int* size,
                                                  CHM_PARAM_QUERY query);

// A new descriptor for the type id, or null for a type ChanAid1 has none for.
CTypeDescriptor* CreateTypeDescriptor(int typeId);

// The byte size of the parameter set of a channel on the type, 0 for a type that carries
// no channels.
int ChanAidCpsSize(int typeId);
