// The CAN link of the serial-interface board, through JP64_LIB.
#include "can_module.h"
#include "jp64_lib.h"
#include "v49_ids.h"

// KRT1 and QVXW32 after windows.h, whose definitions they share.
#include "krt1.h"
#include "qvxw32.h"

namespace {

// Fits a link of the serial-interface board into the shared unit interface: a table of library
// calls for the base class, plus the steps that are different for a link. InstallTask puts the
// driver task and then the pair's interrupt manager in place. Settings travel from the board
// through ReadEeprom into image and through DecodeEeprom into the fields, and back through
// EncodeEeprom and WriteEeprom.
constexpr WORD kProgram = 1040;  // jp64task.exe
constexpr WORD kInstallFlags = 3976;
constexpr WORD kManager = 1280;  // qv6p0500.lib, the interrupt manager of a link pair
constexpr WORD kManagerFlags = 2057;
constexpr WORD kFunction = 14;
constexpr WORD kLastLink = 5;  // links above have no interrupt manager


const CanLibrary kLinkLibrary = {jp064_init_internal, jp064_start_com, jp064_stop_com, jp064_clear_configuration,
                                  jp064_config_msg_object, jp064_set_data, jp064_send_data, jp064_send_data_request,
                                  jp064_set_acceptance_mask, jp064_get_diagnosis, jp064_get_id, jp064_get_data, can::kLinkDescriptor};

}  // namespace

CCanSerialBoardModule::CCanSerialBoardModule() : CCanModule(kLinkLibrary) {
  kind = 2;
  image.assign(64, 0);
}

BYTE CCanSerialBoardModule::InstallTask() {
  if (slot > kLastLink) {
    StopBox(v49::IDS_NOT_INSTALLED);
    return 1;
  }
  if (EnsureProgram(driverFolder + "jp64task.exe", task, kProgram, interrupt, kInstallFlags, true) != 0) return 1;
  // Two neighbouring links share one manager: slots 4 and 5 both give pair 2, hence task 771 and
  // interrupt 124.
  const WORD pair = WORD(slot / 2);
  return EnsureProgram(driverFolder + "qv6p0500.lib", WORD(769 + pair), kManager, WORD(126 - pair), kManagerFlags,
                       false);
}

void CCanSerialBoardModule::ReadEeprom() {
  for (WORD a = 0; a < 63; ++a) image[a] = qv8_read_eeprom_direct(WORD(slot + 32), a);
}

void CCanSerialBoardModule::WriteEeprom() {
  for (WORD a = 0; a < 63; ++a) qv8_write_eeprom_direct(WORD(slot + 32), a, image[a]);
}

void CCanSerialBoardModule::DecodeEeprom() {
  typeId = usBITxy(image[1], 0, 7);
  revision = image[2];
  // Two decimal digits in one byte, the tens in the high half: 0x16 gives 10 * 1 + 6 = 16.
  quartz = WORD(10 * usBITxy(image[12], 4, 7) + usBITxy(image[12], 0, 3));
  termination = usBITxy(image[13], 3, 3);
  idFormat = usBITxy(image[14], 0, 0);
  tQ = usBITxy(image[15], 0, 12);
  tSEG1 = usBITxy(image[16], 0, 4);
  tSEG2 = usBITxy(image[17], 0, 3);
  tSJW = usBITxy(image[18], 0, 2);
  samples = usBITxy(image[19], 0, 1);
}

// Replaces only the bits of the settings below; type, revision and quartz stay in image as they
// were read or loaded.
void CCanSerialBoardModule::EncodeEeprom() {
  usxyBIT(&image[13], 3, 3, termination);
  usxyBIT(&image[14], 0, 0, idFormat);
  usxyBIT(&image[15], 0, 12, tQ);
  usxyBIT(&image[16], 0, 4, tSEG1);
  usxyBIT(&image[17], 0, 3, tSEG2);
  usxyBIT(&image[18], 0, 2, tSJW);
  usxyBIT(&image[19], 0, 1, samples);
}

WORD CCanSerialBoardModule::FindInterrupt() {
  interrupt = 0;
  return 0;
}

void CCanSerialBoardModule::SetOutput(WORD, WORD value) { jp064_set_led(slot, value); }
WORD CCanSerialBoardModule::GetOutput(WORD) { return WORD(jp064_get_led(slot) & 0xFF); }

WORD CCanSerialBoardModule::ConfigModule() { return jp064_config_module(slot, task, kFunction); }
