// The V-49 CAN module in a carrier slot, through V049_LIB.
#include "can_module.h"
#include "v049_lib.h"

// KRT1 and QVXW32 after windows.h, whose definitions they share.
#include "krt1.h"
#include "qvxw32.h"

namespace {

// Runs the V-49 in a carrier slot: a library table for the base class, access to the 32 EEPROM
// words, and the search for an interrupt. FindInterrupt reads the EEPROM afresh and leaves its
// choice in interrupt, which InstallTask hands to the board, so the search belongs before the
// installation. Changed settings go through EncodeEeprom into image and from there out with
// WriteEeprom.
constexpr WORD kProgram = 1040;     // v049task.exe
constexpr WORD kInstallFlags = 3978;
constexpr WORD kFunction = 14;      // the driver task's service function
// The interrupts the driver task may take, in the order they are tried.
constexpr WORD kCandidates[] = {123, 124, 125, 126, 127, 121, 2};

bool Free(WORD irq) {
  // Starts as 0, so an owner the call leaves unset reads as taken, not as free.
  WORD owner = 0;
  BYTE level = 0;
  qv8_get_int_task(irq, &owner, &level);
  return owner == 0xFFFF;
}


const CanLibrary kModuleLibrary = {v049_init_internal, v049_start_com, v049_stop_com, v049_clear_configuration,
                                  v049_config_msg_object, v049_set_data, v049_send_data, v049_send_data_request,
                                  v049_set_acceptance_mask, v049_get_diagnosis, v049_get_id, v049_get_data, 0};

}  // namespace

CCanSlotModule::CCanSlotModule() : CCanModule(kModuleLibrary) {
  kind = 1;
  quartz = 8;
  image.assign(32, 0);
}

BYTE CCanSlotModule::InstallTask() {
  return EnsureProgram(driverFolder + "v049task.exe", slot, kProgram, interrupt, kInstallFlags, false);
}

void CCanSlotModule::ReadEeprom() {
  for (WORD a = 0; a < 32; ++a) image[a] = qv8_read_eeprom_copy(slot, a);
}

void CCanSlotModule::WriteEeprom() {
  for (WORD a = 0; a < 32; ++a) qv8_write_eeprom_direct(slot, a, image[a]);
  // ReadEeprom takes its words from the copy, so the copy must be written along with the EEPROM or
  // a later read could return the old settings.
  for (WORD a = 0; a < 32; ++a) qv8_write_eeprom_copy(slot, a, image[a]);
}

void CCanSlotModule::DecodeEeprom() {
  typeId = usBITxy(image[0], 0, 7);
  revision = usBITxy(image[0], 8, 11);
  initAfterReset = usBITxy(image[1], 0, 1);
  tQ = usBITxy(image[2], 0, 12);
  tSEG1 = usBITxy(image[3], 0, 4);
  tSEG2 = usBITxy(image[4], 0, 3);
  tSJW = usBITxy(image[5], 0, 2);
  samples = usBITxy(image[6], 0, 1);
  termination = usBITxy(image[7], 0, 0);
  spare0 = usBITxy(image[8], 0, 0);
  spare1 = usBITxy(image[8], 1, 1);
  idFormat = usBITxy(image[9], 0, 0);
  interrupt = image[10];
}

void CCanSlotModule::EncodeEeprom() {
  // Words 0 to 9 are built anew from the fields, so bits without a field are not kept; words from
  // 10 on stay as they are in image.
  for (WORD a = 0; a < 10; ++a) image[a] = 0;
  usxyBIT(&image[0], 0, 7, typeId);
  usxyBIT(&image[0], 8, 11, revision);
  usxyBIT(&image[0], 13, 15, 1);
  usxyBIT(&image[1], 0, 1, initAfterReset);
  usxyBIT(&image[2], 0, 12, tQ);
  usxyBIT(&image[3], 0, 4, tSEG1);
  usxyBIT(&image[4], 0, 3, tSEG2);
  usxyBIT(&image[5], 0, 2, tSJW);
  usxyBIT(&image[6], 0, 1, samples);
  usxyBIT(&image[7], 0, 0, termination);
  usxyBIT(&image[8], 0, 0, spare0);
  usxyBIT(&image[8], 1, 1, spare1);
  usxyBIT(&image[9], 0, 0, idFormat);
}

WORD CCanSlotModule::FindInterrupt() {
  ReadEeprom();
  DecodeEeprom();
  // Returned only when no candidate is free: 1 when the EEPROM's interrupt is not a candidate, 2
  // when it is one but is taken.
  WORD failure = 1;
  for (WORD c : kCandidates)
    if (c == interrupt) {
      if (Free(interrupt)) return 0;
      failure = 2;
    }
  for (WORD c : kCandidates)
    if (Free(c)) {
      // Only the field changes; image[10] keeps its number, and the next DecodeEeprom brings that
      // one back.
      interrupt = c;
      return 0;
    }
  return failure;
}

void CCanSlotModule::SetOutput(WORD index, WORD value) { v049_set_dout(slot, index, value); }
WORD CCanSlotModule::GetOutput(WORD index) { return WORD(v049_get_dout(slot, index) & 0xFF); }

WORD CCanSlotModule::ConfigModule() {
  WORD parameters[3] = {0, slot, kFunction};
  return v049_config_module(slot, parameters);
}
