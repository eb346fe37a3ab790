// The save of a user's file: the new contents replace the old file whole, or nothing
// changes. It writes a temporary file beside the target, syncs it, renames it over the
// target and syncs the folder; on any failure the temporary file is removed and the old
// file stays as it was. Nothing else is left beside the file (no lock file): a user's file
// has one writer, the user's save.
#pragma once

#include <string>
#include <string_view>

#include "win32/export.h"

KRT_BEGIN_EXPORTS
namespace w32 {

// False with a message in `error` when the file could not be replaced. A target that is
// a symbolic link is replaced by a file (the link's target stays as it was); the new file
// keeps the old one's permissions.
bool SaveWholeFile(const std::string& hostPath, std::string_view contents, std::string* error = nullptr);

}  // namespace w32
KRT_END_EXPORTS
