// The descriptors of the digital modules V-03, V-06/A, V-07/B and V-13 (12-byte parameter
// sets: DEVICE 0, INDEXFIRST 2, INDEXLAST 4, FLAGS 6, READMODE 8, WRITEMODE 10) and of the
// CAN module V-49 (14 bytes: DEVICE 0, INDEXFIRST 2, INDEXLAST 4, FLAGS 6, CANID 8 of 4
// bytes, TIMEOUT 12).
#pragma once

#include "type_descriptor.h"

class CTypeDescriptor3 : public CTypeDescriptor {
 public:
  CHM_DESCRIPTOR_COMMON;
  CHM_DESCRIPTOR_PARAM(ReadMode);
  CHM_DESCRIPTOR_PARAM(WriteMode);
};

class CTypeDescriptor6 : public CTypeDescriptor {
 public:
  CHM_DESCRIPTOR_COMMON;
  CHM_DESCRIPTOR_PARAM(ReadMode);
  CHM_DESCRIPTOR_PARAM(WriteMode);
};

class CTypeDescriptor7 : public CTypeDescriptor {
 public:
  CHM_DESCRIPTOR_COMMON;
  CHM_DESCRIPTOR_PARAM(ReadMode);
  CHM_DESCRIPTOR_PARAM(WriteMode);
};

class CTypeDescriptor13 : public CTypeDescriptor {
 public:
  CHM_DESCRIPTOR_COMMON;
  CHM_DESCRIPTOR_PARAM(ReadMode);
  CHM_DESCRIPTOR_PARAM(WriteMode);
};

// FLAGS, CANID and TIMEOUT are used but offer no values: the module's CAN page sets them.
class CTypeDescriptor49 : public CTypeDescriptor {
 public:
  CHM_DESCRIPTOR_COMMON;
  CHM_DESCRIPTOR_PARAM(CanId);
  CHM_DESCRIPTOR_PARAM(Timeout);
};

// The counter module V-47 (28 bytes: DEVICE 0, INDEXFIRST 2, INDEXLAST 4, FLAGS 6,
// READMODE 8, WRITEMODE 10, MODE 12, COUNTERINPUT 14, COUNTEROUTPUT 16, COMMANDINPUT 18,
// INTERRUPT 20, TIME 22, two bytes kept 0, and the channel's data size at 26), the set its
// driver (program 1062) takes. Only COUNTER channels; its own page sets the fields from
// MODE on, which offer no values here.
class CTypeDescriptor47 : public CTypeDescriptor {
 public:
  CHM_DESCRIPTOR_COMMON;
  CHM_DESCRIPTOR_PARAM(ReadMode);
  CHM_DESCRIPTOR_PARAM(WriteMode);
  CHM_DESCRIPTOR_PARAM(Mode);
  CHM_DESCRIPTOR_PARAM(CounterInput);
  CHM_DESCRIPTOR_PARAM(CounterOutput);
  CHM_DESCRIPTOR_PARAM(CommandInput);
  CHM_DESCRIPTOR_PARAM(Interrupt);
  CHM_DESCRIPTOR_PARAM(Time);
};

// The offset of the V-47's data size, and the size: 2 bytes per counter of the channel.
constexpr int kV47DataSizeOffset = 26;
constexpr int V47DataSize(int first, int last) { return last >= first ? 2 * (last - first + 1) : 2; }
