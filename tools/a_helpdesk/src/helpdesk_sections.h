// The sections of the support report and the lines around them. Each writer writes into
// the open report file (text mode: every "\n" is stored as CR LF) and shows its step in the
// progress dialog.
#pragma once

#include <afxwin.h>

#include "win32/types.h"

namespace helpdesk {

// The values of a board's central chip that its block shows.
struct CarrierFacts {
  CString name;
  DWORD serialNumber = 0;
  CString version, productionState, productionDate;
};

// Offsets in QUORINFO's 250-byte board record.
constexpr DWORD kBoardRecordSize = 250;

// The block of board n in the boards section, from its board record (kBoardRecordSize
// bytes) and the carrier type found for it; empty for a connection kind above 6, which
// leaves the board out.
CString BoardBlock(DWORD board, WORD carrierType, const CarrierFacts& facts, const BYTE* record);

CString Separator();
CString FramedTitle(const CString& title);

void WriteHeader(CStdioFile& file, const CTime& start);
void WriteEndLines(CStdioFile& file, const CTime& end);
void WriteBoardSection(CStdioFile& file);
void WriteSystemSection(CStdioFile& file);
void WriteFileVersionSection(CStdioFile& file, DWORD options);
void WriteRegistrySection(CStdioFile& file);

}  // namespace helpdesk
