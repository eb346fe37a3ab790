// The carrier types and where their central chips answer.
#include "tarbus/carrier_info.h"

namespace {

struct CarrierRow {
  WORD type;
  const char* name;
  WORD chipSlot;
  bool slotPresettable;  // a kit board: the caller picks one of its two chips
  WORD chipId;
};

const CarrierRow kCarriers[] = {
    {238, "ORB-238", 9, false, 33006},   {240, "ORB-240", 9, false, 34288},
    {241, "ORB-241", 9, false, 0},       {242, "ORB-242/x", 9, false, 33010},
    {243, "ORB-243", 12, false, 33011},  {244, "ORB-244", 12, false, 33012},
    {768, "ORB-768", 12, true, 0},       {1024, "ORB-1024", 12, true, 0},
    {1536, "ORB-1536", 0, false, 0},
};

// Null for a type not in the table; the pointer otherwise refers to static data and stays valid.
const CarrierRow* FindCarrier(WORD type) {
  for (const CarrierRow& row : kCarriers)
    if (row.type == type) return &row;
  return nullptr;
}

}  // namespace

CCarrierInfo::CCarrierInfo(WORD presetSlot) : presetSlot_(presetSlot) { slot = presetSlot; }

// An unknown type returns before any field is changed. For a known one the fields are filled in
// first, and the result is that of ReadModuleInfo.
WORD CCarrierInfo::SetCarrierType(WORD boardNo, WORD carrierType) {
  const CarrierRow* row = FindCarrier(carrierType);
  if (!row) return kUnknownCarrier;
  carrierName = row->name;
  chipId = row->chipId;
  // With a preset of 9, type 768 uses slot 9 and type 243 still uses its own 12; without a preset,
  // 768 falls back to 12.
  slot = row->slotPresettable && presetSlot_ != kNoSlot ? presetSlot_ : row->chipSlot;
  layer = 0;
  board = boardNo;
  boardNumber = boardNo;
  return ReadModuleInfo();
}
