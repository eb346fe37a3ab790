/*
 * Holds what the type descriptors share: the answers for parameters a type does not use, helpers
 * that build value lists and parameter blocks, and two lookups by type id. The default answers
 * return 1 and leave list, offset and size alone, so a caller has to test the result before using
 * them. CreateTypeDescriptor and ChanAidCpsSize are separate switches, and a new type with
 * channels needs a case in both.
 */
#include "type_descriptor.h"

#include <cstring>

#include "analog_descriptors.h"
#include "board_descriptors.h"
#include "digital_descriptors.h"

// The codes have gaps, so an entry has to be found by its code, not its position. The literals are
// split after \xB1 because a hex escape would take the digits that follow as its own.
const ChmRangeCode kChmRangeCodes[17] = {
    {34, "0 ... 625mV"},  {35, "0 ... 1.25V"},  {36, "0 ... 2.5V"},     {37, "0 ... 5V"},
    {38, "0 ... 10V"},    {66, "0 ... -625mV"}, {67, "0 ... -1.25V"},   {68, "0 ... -2.5V"},
    {69, "0 ... -5V"},    {70, "0 ... -10V"},   {97, "\xB1" "312.5mV"}, {98, "\xB1" "625mV"},
    {99, "\xB1" "1.25V"}, {100, "\xB1" "2.5V"}, {101, "\xB1" "5V"},     {102, "\xB1" "10V"},
    {129, "20mA"},
};

// The parameters a type does not use.
int CTypeDescriptor::QueryIndexFirst(CDWordArray*, int*, int*, CHM_PARAM_QUERY) { return 1; }
int CTypeDescriptor::QueryIndexLast(CDWordArray*, int*, int*, CHM_PARAM_QUERY) { return 1; }
int CTypeDescriptor::QueryFlags(CDWordArray*, int*, int*, CHM_PARAM_QUERY) { return 1; }
int CTypeDescriptor::QueryReadMode(CDWordArray*, int*, int*, CHM_PARAM_QUERY) { return 1; }
int CTypeDescriptor::QueryWriteMode(CDWordArray*, int*, int*, CHM_PARAM_QUERY) { return 1; }
int CTypeDescriptor::QueryRange(CDWordArray*, int*, int*, CHM_PARAM_QUERY) { return 1; }
int CTypeDescriptor::QueryMode(CDWordArray*, int*, int*, CHM_PARAM_QUERY) { return 1; }
int CTypeDescriptor::QueryTimeout(CDWordArray*, int*, int*, CHM_PARAM_QUERY) { return 1; }
int CTypeDescriptor::QueryOversampling(CDWordArray*, int*, int*, CHM_PARAM_QUERY) { return 1; }
int CTypeDescriptor::QueryCounterOutput(CDWordArray*, int*, int*, CHM_PARAM_QUERY) { return 1; }
int CTypeDescriptor::QueryCounterInput(CDWordArray*, int*, int*, CHM_PARAM_QUERY) { return 1; }
int CTypeDescriptor::QueryCommandInput(CDWordArray*, int*, int*, CHM_PARAM_QUERY) { return 1; }
int CTypeDescriptor::QueryInterrupt(CDWordArray*, int*, int*, CHM_PARAM_QUERY) { return 1; }
int CTypeDescriptor::QueryMultiple(CDWordArray*, int*, int*, CHM_PARAM_QUERY) { return 1; }
int CTypeDescriptor::QueryCanId(CDWordArray*, int*, int*, CHM_PARAM_QUERY) { return 1; }
int CTypeDescriptor::QueryTime(CDWordArray*, int*, int*, CHM_PARAM_QUERY) { return 1; }

void CTypeDescriptor::Add(CDWordArray& list, std::initializer_list<DWORD> values) {
  for (DWORD v : values) list.Add(v);
}

// FirstTo relies on the empty run: a first index of -1 with n = 7 becomes 8 to 7 and adds nothing.
void CTypeDescriptor::AddRun(CDWordArray& list, int from, int to) {
  for (int v = from; v <= to; ++v) list.Add(static_cast<DWORD>(v));
}

// Adds 5 + 5 + 6 = 16 of the 17 codes in kChmRangeCodes; 129 is not among them.
void CTypeDescriptor::AddVoltageRanges(CDWordArray& list) {
  AddRun(list, 34, 38);
  AddRun(list, 66, 70);
  AddRun(list, 97, 102);
}

// Stores the low byte first whatever the host's byte order: 0x12345 with width 4 becomes 45 23 01
// 00. Width 2 drops the upper half of the value.
void CTypeDescriptor::Put(CHM_CPS* cps, int offset, int width, DWORD value) {
  for (int i = 0; i < width; ++i) cps[offset + i] = static_cast<BYTE>(value >> (8 * i));
}

void CTypeDescriptor::PutStandard(CHM_CPS* cps, int device, DWORD first, DWORD last, DWORD readMode,
                                  DWORD writeMode) {
  Put(cps, 0, 2, static_cast<DWORD>(device));
  Put(cps, 2, 2, first);
  Put(cps, 4, 2, last);
  Put(cps, 6, 2, 0);
  Put(cps, 8, 2, readMode);
  Put(cps, 10, 2, writeMode);
}

void CTypeDescriptor::PutMdd(CHM_MDD_CONFIG* config, const char* file, int program, int task, int irq,
                             int dataSize, int flags) {
  // strncpy fills the rest with zeros, so the target must hold kChmTextSize bytes, and the name
  // has to be shorter than that to stay terminated.
  std::strncpy(config->mddName, file, kChmTextSize);
  *config->program = program;
  *config->task = task;
  *config->irq = irq;
  *config->dataSize = dataSize;
  *config->flags = flags;
}

CString CTypeDescriptor::IndexText(const char* format, int index) {
  CString text;
  text.Format(format, static_cast<DWORD>(index));
  return text;
}

CTypeDescriptor* CreateTypeDescriptor(int typeId) {
  // Board ids such as f0000008 are negative as int, so the labels are matched against the unsigned
  // value.
  switch (static_cast<DWORD>(typeId)) {
    case 3: return new CTypeDescriptor3;
    case 6: return new CTypeDescriptor6;
    case 7: return new CTypeDescriptor7;
    case 8: return new CTypeDescriptor8;
    case 9: return new CTypeDescriptor9;
    case 13: return new CTypeDescriptor13;
    case 24: return new CTypeDescriptor24;
    case 29: return new CTypeDescriptor29;
    case 39: return new CTypeDescriptor39;
    case 43: return new CTypeDescriptor43;
    case 47: return new CTypeDescriptor47;
    case 49: return new CTypeDescriptor49;
    case kChmBoardType2: return new CTypeDescriptorBoard2;
    case kChmBoardType8: return new CTypeDescriptorBoard8;
    default: return nullptr;
  }
}

int ChanAidCpsSize(int typeId) {
  switch (static_cast<DWORD>(typeId)) {
    case 3:
    case 6:
    case 7:
    case 8:
    case 9:
    case 13:
    case 24:
    case 29:
    case 39:
    case 43: return 12;
    case 47: return 28;
    case 49: return 14;
    case kChmBoardType2: return 16;
    // kChmBoardType7 has a size here but no descriptor above, so a size other than 0 does not
    // promise an object from CreateTypeDescriptor.
    case kChmBoardType7:
    case kChmBoardType8: return 18;
    default: return 0;
  }
}
