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
