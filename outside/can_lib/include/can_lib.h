// What V049_LIB (the V-49 CAN module) and JP64_LIB (the CAN link J-F03 of a QVX-6) have in
// common: their result codes, the diagnosis words and the message-object descriptor.
//
// Both libraries work on the board QVXW32 has selected, through the bench. A unit is a V-49
// in slot 0 to 10 (its driver task at task = slot) or a J-F03 link 0 to 5 (link A = 0; its
// driver task at task = link + 1). Every call answers
//  - 0: done;
//  - CAN_ERR_DIAGNOSIS (0x42): refused or failed; the unit's diagnosis word (the library's
//    get_diagnosis) says why, until the unit's next call;
//  - another code: no bench or no board selected, a null pointer, a unit number out of
//    range, or a code the bench's faults give for the call (fault name = the call's name).
// A call that succeeds leaves the diagnosis word 0, or a warning (1 to 5) it names.
#ifndef CAN_LIB_H
#define CAN_LIB_H

#include "win32/types.h"

#define CAN_ERR_NO_BOARD 0x0001   // no bench, no board selected, or it is no older-family board
#define CAN_ERR_PARAMETER 0x0002  // a null pointer where the call reads or writes
#define CAN_ERR_UNIT 0x0003       // a slot above 10 (V-49) or a link above 5 (J-F03)
#define CAN_ERR_DIAGNOSIS 0x0042  // see the diagnosis word

// Diagnosis words.
#define CAN_DIAG_NONE 0x00
#define CAN_DIAG_DATA_COUNT 0x01       // warning: more than 8 data bytes given; 8 were taken
#define CAN_DIAG_SEND_PENDING 0x03     // warning: the bus was busy; nothing was sent
#define CAN_DIAG_NOT_SENT 0x06         // the node is bus off: the frame could not be sent
#define CAN_DIAG_NO_MEMORY 0x21        // no room for another message object
#define CAN_DIAG_NO_REACTION 0x22      // no unit there, or its driver task (program 1040) does not run
#define CAN_DIAG_EEPROM_RANGE 0x24     // the EEPROM's bus timing is out of range
#define CAN_DIAG_PARAMETER 0x25        // a parameter out of range (identifier, mask mode, output index)
#define CAN_DIAG_EXCLUSIVE_FULL 0x27   // already 13 exclusive message objects
#define CAN_DIAG_ID_IN_USE 0x28        // another message object of the unit has this identifier
#define CAN_DIAG_HANDLE 0x2A           // no message object of the unit has this handle
#define CAN_DIAG_READ_ONLY 0x2C        // a passive receive object
#define CAN_DIAG_SEQUENCE 0x2D         // out of sequence: configure, start, then message objects
#define CAN_DIAG_EEPROM_WORD12 0x31    // J-F03: EEPROM word 12 holds no BCD quartz clock
#define CAN_DIAG_INTERRUPT_MANAGER 0x32  // J-F03: the interrupt manager (program 1280) does not run

// Message-object descriptor flags (V049_LIB: byte 4; JP64_LIB: the word at byte 4).
#define CAN_OBJ_EXCLUSIVE 0x01
#define CAN_OBJ_SEND 0x02     // clear: a receive object
#define CAN_OBJ_ACTIVE 0x08   // sends of its own: data frames (send object), remote frames (receive object)
#define CAN_OBJ_PASSIVE 0x10  // a send object that only answers remote frames of its identifier

#define CAN_MAX_EXCLUSIVE 13
#define CAN_DRIVER_PROGRAM 1040      // v049task.exe, jp64task.exe
#define CAN_INTERRUPT_MANAGER 1280   // qv6p0500.lib, at task 769 (links 0, 1), 770 (2, 3), 771 (4, 5)

#endif
