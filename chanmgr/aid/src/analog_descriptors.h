// The descriptors of the analog modules V-39, V-43, V-24, V-08, V-09 and V-29. All six
// have 12-byte parameter sets: DEVICE 0, INDEXFIRST 2, INDEXLAST 4, FLAGS 6, READMODE 8,
// and at 10 RANGE (V-39), OVERSAMPLING (V-43) or WRITEMODE (the others).
#pragma once

#include "type_descriptor.h"

class CTypeDescriptor39 : public CTypeDescriptor {
 public:
  CHM_DESCRIPTOR_COMMON;
  CHM_DESCRIPTOR_PARAM(ReadMode);
  CHM_DESCRIPTOR_PARAM(Range);
};

class CTypeDescriptor43 : public CTypeDescriptor {
 public:
  CHM_DESCRIPTOR_COMMON;
  CHM_DESCRIPTOR_PARAM(ReadMode);
  CHM_DESCRIPTOR_PARAM(Oversampling);
};

class CTypeDescriptor24 : public CTypeDescriptor {
 public:
  CHM_DESCRIPTOR_COMMON;
  CHM_DESCRIPTOR_PARAM(ReadMode);
  CHM_DESCRIPTOR_PARAM(WriteMode);
};

class CTypeDescriptor8 : public CTypeDescriptor {
 public:
  CHM_DESCRIPTOR_COMMON;
  CHM_DESCRIPTOR_PARAM(ReadMode);
  CHM_DESCRIPTOR_PARAM(WriteMode);
};

// The V-08's answers, but no first index for other devices and a driver of its own.
class CTypeDescriptor29 : public CTypeDescriptor8 {
 public:
  int QueryIndexFirst(CDWordArray* list, int* offset, int* size, CHM_PARAM_QUERY query) override;
  int GetMddDefaults(CHM_MDD_CONFIG* config) override;
};

class CTypeDescriptor9 : public CTypeDescriptor {
 public:
  CHM_DESCRIPTOR_COMMON;
  CHM_DESCRIPTOR_PARAM(ReadMode);
  CHM_DESCRIPTOR_PARAM(WriteMode);
};
