// The one implementation of V049_LIB and JP64_LIB (can_lib.h): a unit's controller, its
// message objects and the service requests of its driver task, for either kind of unit.
// Each library compiles it in with its own state, as each has its own on Windows.
#pragma once

#include "can_lib.h"

namespace canlib {

struct Variant {
  bool link;           // a J-F03 link (task = link + 1), else a V-49 (task = slot)
  const char* prefix;  // of the calls' names ("v049_", "jp064_"), the bench's fault names
};

WORD InitInternal(const Variant& v);
WORD ConfigModule(const Variant& v, WORD unit);
WORD StartCom(const Variant& v, WORD unit);
WORD StopCom(const Variant& v, WORD unit);
WORD ClearConfiguration(const Variant& v, WORD unit);
WORD ConfigMsgObject(const Variant& v, WORD unit, DWORD* handle, const void* descriptor);
WORD SetData(const Variant& v, WORD unit, DWORD handle, const BYTE* data, BYTE length);
WORD SendData(const Variant& v, WORD unit, DWORD handle, bool request);
WORD SetAcceptanceMask(const Variant& v, WORD unit, const DWORD* mask, WORD mode);
WORD GetDiagnosis(const Variant& v, WORD unit);
WORD GetId(const Variant& v, WORD unit, DWORD handle, DWORD* identifier);
WORD GetData(const Variant& v, WORD unit, DWORD handle, BYTE* data, BYTE* length);
// The V-49's DOUT-index or the link's LED (index 0).
WORD SetOutput(const Variant& v, WORD unit, WORD index, WORD value);
WORD GetOutput(const Variant& v, WORD unit, WORD index);

}  // namespace canlib
