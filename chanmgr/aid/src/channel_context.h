// One channel while ChanAid1 configures it: its record, its parameter-set block and text,
// and the descriptor of its parent type, through which every parameter of the block is
// read and written.
//
// The text form holds one piece per used parameter, "(offset,size)NAME:value" in
// lowercase hexadecimal, separated by ";", in the order DEVICE, INDEXFIRST, INDEXLAST,
// FLAGS, READMODE, WRITEMODE, RANGE, MODE, TIMEOUT, OVERSAMPLING, COUNTERINPUT,
// COUNTEROUTPUT, COMMANDINPUT, INTERRUPT, TIME, MULTIPLE, CANID.
#pragma once

#include "type_descriptor.h"

class CChannelContext {
 public:
  // Takes the block and the text from the record and creates the descriptor of its
  // parent type (null for a type without one: then nothing below may be called).
  explicit CChannelContext(CHM_CHANNEL_CONFIG* config);
  ~CChannelContext();
  CChannelContext(const CChannelContext&) = delete;
  CChannelContext& operator=(const CChannelContext&) = delete;

  CHM_CHANNEL_CONFIG* config;
  void* cps;
  char* cpsText;
  CTypeDescriptor* descriptor;

  // The value at offset: size 2 zero-extended, size 4 whole, any other size (or a place
  // outside the kChmLargestCpsSize bytes every block holds) 0.
  int GetCpsValue(int offset, int size);
  // Stores the low 16 bits (size 2) or all 32 bits (size 4); stores nothing otherwise. 0.
  int SetCpsValue(int offset, int size, int value);

  // One getter and one setter per parameter: 1 when the type uses it (the value read or
  // stored), 0 when it does not (nothing touched).
  int GetDevice(int* value);
  int GetIndexFirst(int* value);
  int GetIndexLast(int* value);
  int GetFlags(int* value);
  int GetReadMode(int* value);
  int GetWriteMode(int* value);
  int GetRange(int* value);
  int GetMode(int* value);
  int GetTimeout(int* value);
  int GetOversampling(int* value);
  int GetCounterOutput(int* value);
  int GetCounterInput(int* value);
  int GetCommandInput(int* value);
  int GetInterrupt(int* value);
  int GetMultiple(int* value);
  int GetCanId(int* value);
  int GetTime(int* value);
  int SetDevice(int value);
  int SetIndexFirst(int value);
  int SetIndexLast(int value);
  int SetFlags(int value);
  int SetReadMode(int value);
  int SetWriteMode(int value);
  int SetRange(int value);
  int SetMode(int value);
  int SetTimeout(int value);
  int SetOversampling(int value);
  int SetCounterOutput(int value);
  int SetCounterInput(int value);
  int SetCommandInput(int value);
  int SetInterrupt(int value);
  int SetMultiple(int value);
  int SetCanId(int value);
  int SetTime(int value);

  // Writes the default block of the channel's device for its parent's version.
  void ApplyDeviceDefaults();
  // Writes the text from the block.
  void BuildCpsText();
  // Writes the block from the text. A piece without ":", with an unknown name or one the
  // type does not use, or whose value is not a hexadecimal number of at most 32 bits is
  // skipped; the numbers in parentheses are not read (the layout is the descriptor's).
  // Parameters without a piece keep their bytes.
  void ParseCpsText();

 private:
  int Get(ChmQueryOperation operation, int* value);
  int Set(ChmQueryOperation operation, int value);
};
