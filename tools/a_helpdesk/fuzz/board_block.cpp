// Feeds board records to the boards section's block writer: any 250 bytes give a block
// (or none for an unknown connection kind) whose server name stays within its 200 bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "helpdesk_sections.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BYTE record[helpdesk::kBoardRecordSize] = {};
  if (size) std::memcpy(record, data, size < sizeof record ? size : sizeof record);
  helpdesk::CarrierFacts facts;
  facts.name = "ORB-238";
  CString block = helpdesk::BoardBlock(7, 238, facts, record);
  const uint32_t kind = uint32_t(record[8]) | uint32_t(record[9]) << 8 | uint32_t(record[10]) << 16 |
                        uint32_t(record[11]) << 24;
  if ((kind > 6) != block.IsEmpty()) std::abort();
  if (!block.IsEmpty() && block.Find("BOARD NO. 007 (ORB-238):\n") != 0) std::abort();
  if (block.GetLength() > 2000) std::abort();
  return 0;
}
