// The INS file of a configuration: run by the board tools' INS interpreter, it selects each
// configured board, installs the module drivers its channels need and the board-side
// channel-manager task, and hands that task one record per channel and the
// configuration's name.
#pragma once

#include <afx.h>

#include <functional>
#include <string>

#include "chm_model.h"

// The identifier of a board for its DEVICE line, from its card number.
using ChmBoardIdentifierFn = std::function<DWORD(DWORD card)>;

// The identifier the board library keeps for the card (the word at byte 16 of its
// configuration record); the card number itself when the library knows no such board, which
// the interpreter then takes as a board number.
DWORD ChmBoardIdentifier(DWORD card);

// Composes the file's text (CR LF line ends) for the model with the channel manager's task
// at task: 0, or -1 at the first board of a type without a prefix, text then holding
// everything before that board's block.
int ChmFormatInsFile(const CChmModel& model, DWORD task, const ChmBoardIdentifierFn& identifier, std::string& text);

// chm_create_insfile: writes the file whole at path. 0; -1 after the box "Configuration
// Error" for a board of unknown type (the blocks before it are written); 7 after the box
// "Couldn't create file: " and the reason when it cannot be written (an existing file is
// then kept as it was); -1 after "Configuration Error" for a task number beyond 16 bits,
// with nothing written.
int ChmCreateInsFile(const CChmModel& model, LPCSTR path, DWORD task);

// The INS file name offered for a configuration: the configuration name with the
// extension of its file-name part replaced by ".ins"; empty when that part has none.
CString ChmDefaultInsName(const CString& configName);
