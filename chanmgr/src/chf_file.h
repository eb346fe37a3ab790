// The channel-configuration file (*.chf): the configuration's header values and one
// section per board, module and channel, as 8-bit text with CR LF line ends.
//
// Reading is done in two steps, so that a damaged file changes nothing: the whole text is
// parsed and checked first, and only a file that parses replaces the configuration.
#pragma once

#include <afx.h>

#include <deque>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "chm_model.h"

// What a file holds, in file order. Each record is the reader's reused record of its kind
// as it stood at the section's end, so a key missing from a section keeps the value the
// previous section of that kind gave it. The records (3 KB each) are kept in blocks, not
// in one block of them all: such a block would be fresh memory from the system at each
// read, never copied again as the file grows.
struct ChfContents {
  CString user, date, description;
  std::deque<std::variant<CHM_BOARD_INFO, CHM_MODULE_INFO, CHM_CHANNEL_INFO>> records;
};

// Parses the text of a file as text mode reads it (CR LF already turned into LF). Module
// sections without an MDD name get their type's MDD defaults from the model's registry.
// FALSE, with the reason in error, for a file that is not a whole, readable configuration.
BOOL ChfParse(std::string_view text, CChmModel& model, ChfContents& out, CString& error);

// Replaces the model's configuration by the parsed contents: every record appended in
// file order, each channel given a parameter-set buffer and configured silently. A
// channel whose name is taken already is renamed with a number appended.
void ChfApply(CChmModel& model, ChfContents& contents);

// The whole text of the file for the model, date being the date line's value.
std::string ChfFormat(const CChmModel& model, const CString& date);

// chm_init_config's work after the error callback is registered: empties the model and
// reads the file at path (nothing for an empty path). 0, or 7 with a box: a file that
// cannot be opened leaves an empty configuration named path; a damaged one leaves the
// configuration as it was.
int ChmReadConfig(CChmModel& model, LPCSTR path);

// chm_save_config: writes the model to path. 0, or 7 with a box (the file on disk is then
// unchanged). The date written becomes the configuration's date; the modified flag clears.
int ChmWriteConfig(CChmModel& model, LPCSTR path);
