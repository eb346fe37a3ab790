// The descriptors of the boards whose own resources carry channels: the lab board QVX-2
// (16-byte parameter sets: DEVICE 0, INDEXFIRST 2, INDEXLAST 4, FLAGS 6, READMODE 8,
// WRITEMODE 10, RANGE 12, MODE 14) and the CPU board QVX-8 (18 bytes: the same head,
// TIMEOUT 12 of 4 bytes, MODE 16). Both are served by the board's base driver at task 11.
#pragma once

#include "type_descriptor.h"

// The only descriptor that reads the query's parentVersion: versions 1 and 4 are
// special, every other version gets the general answers.
class CTypeDescriptorBoard2 : public CTypeDescriptor {
 public:
  CHM_DESCRIPTOR_COMMON;
  CHM_DESCRIPTOR_PARAM(ReadMode);
  CHM_DESCRIPTOR_PARAM(WriteMode);
  CHM_DESCRIPTOR_PARAM(Range);
  CHM_DESCRIPTOR_PARAM(Mode);
};

class CTypeDescriptorBoard8 : public CTypeDescriptor {
 public:
  CHM_DESCRIPTOR_COMMON;
  CHM_DESCRIPTOR_PARAM(ReadMode);
  CHM_DESCRIPTOR_PARAM(WriteMode);
  CHM_DESCRIPTOR_PARAM(Timeout);
  CHM_DESCRIPTOR_PARAM(Mode);
};
