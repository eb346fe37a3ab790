// The configuration files of the fieldbus plug-ins (.ccf, .pcf): records of a fixed size one
// after another, without header or count. A file is read and checked whole before anything
// of the page changes, and saved whole, replacing the old file only once the new one is
// written.
#pragma once

#include <afx.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarbus {

// The path a save dialog's choice is stored under: the file name cut before its first '.'
// (when that is not its first character) and `extension` (".ccf") appended. Only the file
// name is cut: a folder with a dot in its name stays the folder.
CString ConfigSaveName(const CString& chosen, const char* extension);

// The records of a configuration file's contents: as many whole records of `recordSize`
// bytes as it holds (a shorter tail is ignored). Each record is given to `check` first;
// false when one fails (then `records` is left empty).
bool SplitConfigRecords(std::string_view contents, size_t recordSize,
                        const std::function<bool(const uint8_t* record)>& check,
                        std::vector<std::vector<uint8_t>>& records);

// Reads the file at a Windows path whole; false when it cannot be opened.
bool ReadConfigBytes(const CString& path, std::string& contents);

enum class ConfigRead { kOk, kCannotOpen, kRefused };
// Reads the file at a Windows path whole and splits it as SplitConfigRecords does.
ConfigRead ReadConfigFile(const CString& path, size_t recordSize,
                          const std::function<bool(const uint8_t* record)>& check,
                          std::vector<std::vector<uint8_t>>& records);

// Writes the file at a Windows path whole (a new file replaces the old one once written);
// false when it cannot be written, the old file then unchanged.
bool WriteConfigFile(const CString& path, std::string_view contents);

}  // namespace tarbus
