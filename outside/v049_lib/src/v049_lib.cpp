// V049_LIB: the V-49's calls, on the shared implementation (outside/can_lib).
#include "v049_lib.h"

#include "can_unit.h"

namespace {
// Every wrapper below hands this one constant to canlib, so a change to it reaches all the calls
// of this library at once.
constexpr canlib::Variant kV49{false, "v049_"};
}

WORD WINAPI v049_init_internal(void) { return canlib::InitInternal(kV49); }
WORD WINAPI v049_config_module(WORD slot, const WORD* params) {
  // Only a null pointer is refused here, before the slot is considered. The three words themselves
  // are neither read nor passed on, so their values cannot change the result.
  if (!params) return CAN_ERR_PARAMETER;
  return canlib::ConfigModule(kV49, slot);
}
WORD WINAPI v049_start_com(WORD slot) { return canlib::StartCom(kV49, slot); }
WORD WINAPI v049_stop_com(WORD slot) { return canlib::StopCom(kV49, slot); }
WORD WINAPI v049_clear_configuration(WORD slot) { return canlib::ClearConfiguration(kV49, slot); }
WORD WINAPI v049_config_msg_object(WORD slot, DWORD* handle, const void* descriptor) {
  return canlib::ConfigMsgObject(kV49, slot, handle, descriptor);
}
WORD WINAPI v049_set_data(WORD slot, DWORD handle, const BYTE* data, BYTE length) {
  return canlib::SetData(kV49, slot, handle, data, length);
}
// The last argument is all that separates the two send calls: false here for a data frame, true in
// v049_send_data_request for a remote frame.
WORD WINAPI v049_send_data(WORD slot, DWORD handle) { return canlib::SendData(kV49, slot, handle, false); }
WORD WINAPI v049_send_data_request(WORD slot, DWORD handle) { return canlib::SendData(kV49, slot, handle, true); }
// Task and function are unnamed because they are dropped here; mask and mode go on unchecked.
WORD WINAPI v049_set_acceptance_mask(WORD slot, const DWORD* mask, WORD mode, WORD, WORD) {
  return canlib::SetAcceptanceMask(kV49, slot, mask, mode);
}
WORD WINAPI v049_get_diagnosis(WORD slot) { return canlib::GetDiagnosis(kV49, slot); }
WORD WINAPI v049_get_id(WORD slot, DWORD handle, DWORD* identifier) {
  return canlib::GetId(kV49, slot, handle, identifier);
}
WORD WINAPI v049_get_data(WORD slot, DWORD handle, BYTE* data, BYTE* length) {
  return canlib::GetData(kV49, slot, handle, data, length);
}
WORD WINAPI v049_set_dout(WORD slot, WORD index, WORD value) { return canlib::SetOutput(kV49, slot, index, value); }
WORD WINAPI v049_get_dout(WORD slot, WORD index) { return canlib::GetOutput(kV49, slot, index); }
