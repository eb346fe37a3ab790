// JP64_LIB: the J-F03 link's calls, on the shared implementation (outside/can_lib).
#include "jp64_lib.h"

#include "can_unit.h"

namespace {
// These exports are a thin layer over the shared CAN implementation: each call hands this link
// type's constant variant and its own arguments to canlib and returns canlib's result unchanged.
// Nothing is kept here between calls.
constexpr canlib::Variant kJF03{true, "jp064_"};
}

WORD WINAPI jp064_init_internal(void) { return canlib::InitInternal(kJF03); }
WORD WINAPI jp064_config_module(WORD link, WORD, WORD) { return canlib::ConfigModule(kJF03, link); }
WORD WINAPI jp064_start_com(WORD link) { return canlib::StartCom(kJF03, link); }
WORD WINAPI jp064_stop_com(WORD link) { return canlib::StopCom(kJF03, link); }
WORD WINAPI jp064_clear_configuration(WORD link) { return canlib::ClearConfiguration(kJF03, link); }
WORD WINAPI jp064_config_msg_object(WORD link, DWORD* handle, const void* descriptor) {
  return canlib::ConfigMsgObject(kJF03, link, handle, descriptor);
}
WORD WINAPI jp064_set_data(WORD link, DWORD handle, const BYTE* data, BYTE length) {
  return canlib::SetData(kJF03, link, handle, data, length);
}
WORD WINAPI jp064_send_data(WORD link, DWORD handle) { return canlib::SendData(kJF03, link, handle, false); }
// Shares canlib::SendData with jp064_send_data; only the last argument differs, true selecting the
// request and false the data.
WORD WINAPI jp064_send_data_request(WORD link, DWORD handle) { return canlib::SendData(kJF03, link, handle, true); }
WORD WINAPI jp064_set_acceptance_mask(WORD link, const DWORD* mask, WORD mode, WORD, WORD) {
  return canlib::SetAcceptanceMask(kJF03, link, mask, mode);
}
WORD WINAPI jp064_get_diagnosis(WORD link) { return canlib::GetDiagnosis(kJF03, link); }
WORD WINAPI jp064_get_id(WORD link, DWORD handle, DWORD* identifier) {
  return canlib::GetId(kJF03, link, handle, identifier);
}
WORD WINAPI jp064_get_data(WORD link, DWORD handle, BYTE* data, BYTE* length) {
  return canlib::GetData(kJF03, link, handle, data, length);
}
WORD WINAPI jp064_set_led(WORD link, WORD value) { return canlib::SetOutput(kJF03, link, 0, value); }
// Reads the same output index 0 that jp064_set_led writes. Result and LED come back packed in one
// word, so nonzero alone does not mean the LED is on: 0x0001 is on, 0x4200 is a call that failed
// with 0x42.
WORD WINAPI jp064_get_led(WORD link) { return canlib::GetOutput(kJF03, link, 0); }
